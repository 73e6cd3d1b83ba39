// The launch screen of a report program: the screen on which the user fills in the report's own
// prompts before it runs. The program builds it for each run from its put_scr_title and
// put_scr_pmt calls; it is held in memory and, as a screen record, compiled under the name
// "RG_REPORT" (the designer's screen of that name is never touched). Its keys drive the
// program's event routine: build, load defaults, run the report, a prompt left.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct scr_output;

namespace script {

// The texts of a launch prompt, in the order put_scr_pmt gives them after the prompt's reference.
enum launch_text : int {
  lt_patch_row,  // the prompt text's cell
  lt_patch_col,
  lt_patch_width,
  lt_patch_depth,
  lt_patch_text,  // the prompt text
  lt_mask_row,    // the input's cell
  lt_mask_col,
  lt_mask_width,
  lt_mask_depth,
  lt_mask,  // the input picture: '#' a digit's place, other characters stand as given
  lt_scroll_width,
  lt_patch_display,  // display flags of the text and of the input
  lt_mask_display,
  lt_action,   // the prompt action
  lt_allowed,  // characters that may be typed ("0-9" a range); empty: any
  lt_default,  // the default shown when the screen opens
  lt_help_row,
  lt_help_col,
  lt_help_text,
  lt_count  // 19
};

struct launch_prompt {
  std::string label;            // "01", "02", ...: the NN of "$prompt NN of rg_report$"
  std::string texts[lt_count];  // as put_scr_pmt gave them
  std::string value;            // what the prompt holds now
  bool last = false;            // marked "-" in put_scr_pmt: Enter here runs the report
};

// A key the launch screen takes. Text is typed into the prompt under the cursor.
enum class launch_key_kind { text, backspace, enter, tab, back, f10, esc };
struct launch_key {
  launch_key_kind kind;
  std::string text;  // kind text: the characters typed
};

// Where the keys of a running launch screen come from (the window's user, a test). next() false:
// no further key, and the screen closes as on Esc.
class launch_keys {
 public:
  virtual ~launch_keys() = default;
  virtual bool next(launch_key *key) = 0;
  // After every key the screen took, with the screen as it now stands (nothing by default).
  virtual void shown(const class launch_screen &) {}
};

// The program's side of a running launch screen: enter(n) runs the screen's event routine from
// its n-th jump (1 build, 2 load defaults, 3 run the report, 3 + l prompt l left); false stops
// the screen (the program faulted or ended).
class launch_events {
 public:
  virtual ~launch_events() = default;
  virtual bool enter(int32_t n) = 0;
};

// Ordinals of the launch screen's exports in library 80, as its record's entries name them.
constexpr uint16_t launch_export_leave = 1;  // argument NN: launch prompt NN was left
constexpr uint16_t launch_export_run = 2;    // run the report (argument NN: prompt NN left first)

class launch_screen {
 public:
  // Building (put_scr_title, put_scr_pmt): a prompt given again under its label is replaced.
  void put_title(std::string_view title) { title_ = std::string(title); }
  // false when the reference's NN is no number of 1 to 510 (the prompt is not put).
  bool put_prompt(std::string_view label, bool last, const std::vector<std::string> &texts);
  // fdput: the prompt's value; false when the screen has no prompt of that label.
  bool put_value(std::string_view label, std::string_view text);
  // The value of prompt label, "" when there is none.
  const std::string &value(std::string_view label) const;

  const std::string &title() const { return title_; }
  const std::vector<launch_prompt> &prompts() const { return prompts_; }
  // The prompt under the cursor (0-based), and the text being typed into it.
  size_t cursor() const { return cursor_; }
  const std::string &typing() const { return typing_; }
  bool ran() const { return runs_ > 0; }
  int32_t runs() const { return runs_; }

  // Opens the screen for the run: enters the build and default routines, then takes keys until
  // Esc (or no key is left). F10, or Enter on the last prompt, runs the report; leaving prompt l
  // enters its routine. false when an event stopped the screen.
  bool run(launch_events *events, launch_keys *keys);
  // The same in the calling work space's window: the build and default routines entered, the
  // record compiled and opened as a modal screen whose entries (the exports of library 80)
  // enter the routines of the prompts left and of the run. Returns when the screen has ended;
  // false when an event stopped it or the record could not be made (said with msg_show).
  bool show(launch_events *events);

  // The screen as source text of a screen record named "RG_REPORT": a title prompt and one
  // prompt per launch prompt, labelled with its NN, its value as the default.
  std::string source() const;
  // Compiles source() into out (set up by scr_output_init): 0 when the record was made, else
  // the compiler's result (its faults in out->errors).
  int record(scr_output *out) const;

 private:
  launch_prompt *find(std::string_view label);
  bool leave(launch_events *events);
  void type(std::string_view text);
  friend struct launch_shown;

  std::string title_;
  std::vector<launch_prompt> prompts_;
  size_t cursor_ = 0;
  std::string typing_;  // typed into the prompt under the cursor since it was entered
  bool typed_ = false;  // something was typed (or rubbed out) there
  int32_t runs_ = 0;    // times the report was run from the screen
};

// True when the calling thread's work space, or one it was made under, has a window: the
// launch screen is then shown as a screen of its own, taking the window's keys.
bool launch_window_here();

// Name of the record the launch screen is built under.
constexpr const char *launch_screen_name = "RG_REPORT";

}  // namespace script
