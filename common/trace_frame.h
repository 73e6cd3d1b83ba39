// Trace frames: the per-thread call trace of sysbase. Every exported function pushes its
// system-wide function number and the caller's step marker, writes step markers as it goes and
// pops both on every way out; the frame also carries the thread's current work space.
#pragma once
#include <atomic>
#include <cstdint>

struct PWS;

// Entries of a frame's stack (the original's thread frames hold 197; the lock-refresh thread
// 202). A push beyond the last entry still counts in depth, so pops stay balanced.
constexpr int trace_stack_entries = 256;

struct trace_frame {
  int16_t depth;                          // 0: u16 entries in use on the stack
  uint16_t marker;                        // 2: current step marker
  uint32_t zero;                          // 4: always 0
  std::atomic<PWS *> pws;                 // 8: the thread's work space (set by the export preamble)
  uint16_t *stack;                        // 12: the stack (entries below)
  uint16_t entries[trace_stack_entries];  // 16: function numbers and saved markers
};

// System-wide function numbers of traced functions.
namespace trace_id {
constexpr uint16_t screen_thread = 254;
constexpr uint16_t scrnexec = 265;
constexpr uint16_t swap_page = 266;
constexpr uint16_t start_entries = 267;  // start-of-screen entries
constexpr uint16_t sreentryfnc = 268;
constexpr uint16_t enter_entries = 269;   // entering-prompt entries
constexpr uint16_t prompt_entries = 270;  // current prompt's entries
constexpr uint16_t end_entries = 271;     // end-of-screen entries
constexpr uint16_t loadscrfuncs = 272;
constexpr uint16_t loadpmtfuncs = 277;
constexpr uint16_t nav_step = 279;  // navigation step
constexpr uint16_t pmtfunc = 280;
constexpr uint16_t near_vertical = 292;    // nearest prompt above or below
constexpr uint16_t near_horizontal = 293;  // nearest prompt left or right
constexpr uint16_t screen = 566;
constexpr uint16_t load_screen_mods = 567;
constexpr uint16_t cleanup_pws = 643;
constexpr uint16_t activate_next = 644;  // activation of the next window
constexpr uint16_t create_pws = 648;
constexpr uint16_t put_pws = 649;
constexpr uint16_t preamble = 650;     // the work-space lookup of the export preamble
constexpr uint16_t copy_blocks = 651;  // copying of state blocks to a child
constexpr uint16_t destroy_pws = 676;
}  // namespace trace_id

extern "C" {

// Entering and leaving a traced function.
//
// sb_trace_enter pushes the function number and the current marker and returns the calling
// thread's frame (made on first use for a thread that has none). Never null. The caller saves
// the marker, writes its own step numbers and, on every way out, calls sb_trace_leave with the
// saved marker (trace_scope does both).
trace_frame *sb_trace_enter(uint16_t function_number);
// Pops the two entries (never below depth 0) and restores the saved marker.
void sb_trace_leave(trace_frame *frame, uint16_t saved_marker);

// Frames of thread routines: a thread that a library starts calls trace_thread_begin first
// and trace_thread_end last. begin puts the frame into the first free registry slot (none free:
// the thread still runs, its frame is kept per thread only) and, when the global TLS index is
// nonzero, under that index (a failed store sets the index word to 0); the frame then holds
// function_number and marker 1 at depth 2. Null when out of memory.
trace_frame *trace_thread_begin(uint16_t function_number);
// Stores null under the TLS index, clears the registry slot and frees the frame; a failed free
// is reported with "HeapFree memory error.".
void trace_thread_end(trace_frame *frame);

// Work spaces seen from the frames.
//
// The calling thread's frame, or null when the thread has none yet.
trace_frame *trace_current_frame();
// The work space in the calling thread's frame (null when none).
PWS *trace_current_pws();
// Every live frame of the process whose work space is pws gets null there (the work space is
// being destroyed).
void trace_forget_pws(PWS *pws);

}  // extern "C"

// Traces one function: pushes on construction, pops and restores the marker on every way out.
class trace_scope {
 public:
  explicit trace_scope(uint16_t function_number)
      : frame_(sb_trace_enter(function_number)), saved_(frame_->marker) {}
  ~trace_scope() { sb_trace_leave(frame_, saved_); }
  trace_scope(const trace_scope &) = delete;
  trace_scope &operator=(const trace_scope &) = delete;

  void step(uint16_t marker) { frame_->marker = marker; }  // a new step marker
  trace_frame *frame() const { return frame_; }

 private:
  trace_frame *frame_;
  uint16_t saved_;
};
