// Printing a filed document through a report program: started by name, typed into under a
// hold of its work space, and waited for with deadlines.
#include "doc_print.h"

#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/error.h"
#include "common/rt/error_backend.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "input/auto_keys.h"
#include "input/key_wait.h"
#include "report/rptrun/preview.h"
#include "screen/drive/drive.h"

namespace {

constexpr uint16_t key_f3 = 313, key_f9 = 319;
constexpr int question_pause_ms = 100;  // the program puts its question up after F3
constexpr int settle_poll_ms = 10;
constexpr int settled_polls = 3;  // seen at rest this many polls running

std::atomic<uint32_t> deadline_ms{0};

void pause(uint32_t ms) {
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A box of the window's (a message, a question) waits for the user on the thread of the
// program's work space.
bool box_up(PWS *t) {
  const global_block *gb = globals_block();
  for (int i = 0; i < gb_threads; ++i) {
    const uint32_t id = gb->thread_ids[i].load();
    if (id == 0xFFFFFFFFu) break;
    if (id && gb->thread_pws[i].load() == t && msg_box_waiting(id)) return true;
  }
  return false;
}

// The report of the program's work space is up on the screen: its preview is the user's to
// read, as an output-file pop-up it asks in is the user's to answer. Asked of the preview's own
// list, under its lock: the report's state is the program thread's, made and freed there while this
// one looks.
bool previewing(PWS *t) {
  return rpt::preview_seen_of(t).running || rpt::popup_waiting(t) || box_up(t);
}

// The program's screen at rest: every key typed taken, no handler of its own running, its key
// wait waiting. A report it sends to the screen keeps its handler running for as long as the
// preview is up, the preview taking the keys meanwhile: that wait is the user's (Esc closes the
// preview) and has no deadline; only the window going ends it. Any other wait ends at the
// deadline.
int32_t wait_at_rest(scr_drive *d) {
  PWS *t = d->target;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = std::chrono::milliseconds(doc_print_deadline());
  for (int calm = 0;;) {
    if (!t->hwnd.load()) return drive_not_closed;
    const bool at_rest = auto_queue_count(t) == 0 && inp_queue_count(t) == 0 &&
                         t->handler_owner.load() == 0 && (t->pws_flags12 & pws12_waiting);
    calm = at_rest ? calm + 1 : 0;
    if (calm >= settled_polls) return drive_ok;
    if (!previewing(t) && std::chrono::steady_clock::now() - start > deadline)
      return drive_no_key_wait;
    pause(settle_poll_ms);
  }
}

}  // namespace

void doc_print_set_deadline(uint32_t ms) {
  deadline_ms = ms;
}

uint32_t doc_print_deadline() {
  return deadline_ms ? deadline_ms.load() : scr_drive_default_ms;
}

int32_t doc_print_through(const doc_print_run &run) {
  PWS *home = pws_preamble();
  scr_drive_hold child;
  int32_t r =
      scr_drive_run_program(run.program, run.screen, "Y", doc_print_deadline(), child.get());
  if (r != drive_ok) {
    PutPWS(home);
    return r;
  }
  scr_drive *d = child.get();
  if (run.fill) {
    PutPWS(d->target);
    run.fill();
    PutPWS(d->home);
  }
  for (size_t i = 0; i < run.step_count && r == drive_ok; ++i) {
    const doc_print_step &s = run.steps[i];
    r = s.key ? scr_drive_key(d, s.key) : scr_drive_type(d, s.text ? s.text : "");
  }
  if (r == drive_ok) r = scr_drive_key(d, key_f3);
  if (r == drive_ok) {
    pause(question_pause_ms);
    r = wait_at_rest(d);
  }
  if (r == drive_ok && (d->target->pws_flags9 & pws9_no_link_hover)) {  // it asks
    r = scr_drive_type(d, "Y");
    if (r == drive_ok) r = wait_at_rest(d);
  }
  // A window closed by the user while the preview was up is closed: nothing is asked of it.
  if (!d->target->hwnd.load()) return r == drive_not_closed ? drive_ok : r;
  // The program is asked to close even when it did not take every key before.
  const int32_t closed = scr_drive_key(d, key_f9);
  if (r == drive_ok) r = closed;
  const int32_t gone = scr_drive_wait_closed(d);
  if (gone != drive_ok) {
    msg_show(msg_code2, (std::string("Report program ") + run.program + " did not close.").c_str());
    if (r == drive_ok) r = gone;
  } else {
    pause(run.settle_ms);
  }
  // The hold goes back with its scope; the calling screen is current again.
  return r;
}

namespace {

constexpr uint16_t key_down = 303;
constexpr uint32_t list_settle_ms =
    250;  // the program's screen lets go of the report after its window

// The lists: Down to the kind ("I", invoices), Down to the variant.
constexpr doc_print_step picking_list[] = {
    {key_down, nullptr}, {key_down, nullptr}, {0, "I"}, {key_down, nullptr}, {0, "1"}};
constexpr doc_print_step packing_slip[] = {
    {key_down, nullptr}, {key_down, nullptr}, {0, "I"}, {key_down, nullptr}, {0, "2"}};

void keep_range(PWS *w, const std::string &first, const std::string &last) {
  str_copy(first.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);
  str_copy(last.c_str(), w->last_doc_key2, sizeof w->last_doc_key2 - 1);
}

void print_with(PWS *w, const char *program, const char *screen, const doc_print_step *steps,
                size_t count) {
  doc_print_run run;
  run.program = program;
  run.screen = screen;
  run.steps = steps;
  run.step_count = count;
  run.settle_ms = list_settle_ms;
  doc_print_through(run);
  PutPWS(w);
}

}  // namespace

void doc_print_invoices(PWS *w, const std::string &kinds, const std::string &first,
                        const std::string &last, const std::function<void()> &receipt) {
  if (!w || first.empty()) return;
  PutPWS(w);
  if (kinds.find('8') != std::string::npos) {
    keep_range(w, first, last);
    if (receipt)
      receipt();
    else
      print_with(w, "zrk115", "ZRK115", nullptr, 0);
  }
  if (kinds.find('9') != std::string::npos) {
    keep_range(w, first, last);
    print_with(w, "zrk155", "ZRK155", picking_list, std::size(picking_list));
  }
  if (kinds.find('A') != std::string::npos) {
    keep_range(w, first, last);
    print_with(w, "zrk155", "ZRK155", packing_slip, std::size(packing_slip));
  }
}
