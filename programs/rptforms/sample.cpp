// The launch-screen sample: the designer screen opened again and rebuilt from the form's
// launch-screen prompts (prompts 104 to 127 of the calling designer), on which prompts move
// with the arrow keys or the mouse and their new places go back into the form.
#include <algorithm>
#include <cstring>

#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/scriptfn.h"
#include "common/rt/string.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "platform/ui/keys.h"
#include "rptforms.h"

namespace {

namespace f = scr_field;

constexpr uint16_t first_sample = 32;  // launch prompt t is screen prompt t + 32
constexpr char title_font[] = "{{s=16,a=0127A}}";
constexpr const char *sample_entries[] = {
    "when (sn) run,basic/0", "when (sn) rptforms,load_screen", "when (fn9,es) screen,popscreen",
    "when (ar) rptforms,arrow_keys", "when (ldr) rptforms,drag_window"};

// Texts are counted from 1 here, and the result is a copy, so a caller can keep it while the
// record is being rewritten.
std::string text_of(memory_module *r, int16_t field, int16_t element) {
  return rg_text_of(fld_text(r, field, element));
}

int32_t number_of(const std::string &t) {
  return str_to_int(t.c_str());
}

// Copies out a whole column of a prompt's texts. Text 1 lands at index 0 of the vector; at()
// undoes that shift, so callers go on counting from 1.
std::vector<std::string> lines_in(memory_module *r, uint16_t prompt) {
  std::vector<std::string> out;
  const int32_t n = fld_text_count(r, static_cast<int16_t>(prompt));
  for (int32_t i = 1; i <= n; ++i)
    out.push_back(text_of(r, static_cast<int16_t>(prompt), static_cast<int16_t>(i)));
  return out;
}

// Reads a column by its text number, counted from 1. A column shorter than the number of launch
// prompts gives an empty string for its missing texts instead of reading past the end.
std::string at(const std::vector<std::string> &v, size_t t) {
  return t >= 1 && t <= v.size() ? v[t - 1] : std::string();
}

// Has the shape of a using_measure_fn, so rg_title_patch can take it. The first n characters are
// copied because measure_text gets a terminated string and no length; a negative n counts as 0.
int screen_measure(const char *text, int n) {
  const std::string t(text, static_cast<size_t>(std::max(0, n)));
  return measure_text(1, t.c_str(), "ARIAL", 0, 0, 0);
}

// The sample's function entries resolved into fields 2 to 7 of the record.
void put_entries(memory_module *rec) {
  std::string names, lists[5];
  int found = 0;
  for (const char *e : sample_entries) {
    names += (names.empty() ? "" : "\xFF") + std::string(e);
    // The five lists run in parallel: an entry that sfn_find resolves adds one value to each of
    // them, and one it does not find adds to none.
    sfn_entry out{};
    std::string text(e);
    if (text.size() > 39) text.resize(39);
    if (!sfn_find(text.c_str(), &out)) continue;
    const std::string values[5] = {std::to_string(out.numbers[0]), std::to_string(out.numbers[1]),
                                   std::to_string(out.numbers[2]), out.argument,
                                   std::to_string(out.mask)};
    // The separator depends on the number found, not on whether the list is still empty: an empty
    // argument in first place must still be followed by a separator to keep its position.
    for (int k = 0; k < 5; ++k) lists[k] += (found ? "\xFF" : "") + values[k];
    ++found;
  }
  fld_put(rec, f::func_names, 0, names.c_str());
  static const size_t limits[5] = {19, 29, 29, 19, 59};
  static const int16_t fields[5] = {3, 4, 5, 6, 7};
  for (int k = 0; k < 5; ++k) {
    // limits[k] belongs to fields[k]: field 3 takes up to 19 characters, field 7 up to 59. The cut
    // counts characters and separators alike.
    if (lists[k].size() > limits[k]) lists[k].resize(limits[k]);
    fld_put(rec, fields[k], 0, lists[k].c_str());
  }
}

}  // namespace

// Smallest box around all the given ones, with a margin of 25 on every side. One box at row 100,
// column 50, width 200 and depth 30 gives row 75, column 25, width 250 and depth 80.
rg_sample_box rg_sample_frame(const std::vector<rg_sample_box> &boxes) {
  // Without a box the starting extremes would remain, and subtracting them would overflow.
  if (boxes.empty()) return {};
  int32_t top = INT32_MAX, left = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const rg_sample_box &b : boxes) {
    top = std::min(top, b.row);
    left = std::min(left, b.col);
    right = std::max(right, b.col + b.width);
    bottom = std::max(bottom, b.row + b.depth);
  }
  return {top - 25, left - 25, right - left + 50, bottom - top + 50};
}

// Only a quoted literal can be shown as a default: "AB" in quotes gives AB, while anything
// unquoted gives an empty text. The size test keeps a lone quote from counting as both the opening
// and the closing one.
std::string rg_sample_default(const std::string &value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return "";
}

// Builds the heading with the title after it. A title measuring up to 200 goes on its own line
// below; a wider one starts beside the heading, in a width of 124, and continues below in a width
// of 200. What does not fit there is dropped.
std::string rg_title_patch(const std::string &title, using_measure_fn measure) {
  std::string t = std::string(title_font) + title;
  // The limit includes the 16 characters of title_font, so up to 83 characters of the title itself
  // remain.
  if (t.size() > 99) t.resize(99);
  const std::string head = "{{a=17A,c=black}}Print Report";
  if (measure(t.c_str(), static_cast<int>(t.size())) <= 200)
    return head + "{{0,14,s=16,a=0127A,c=base}}" + t;
  // The caller's measure stands in for the installed one during both splits, so they agree with
  // the width test above; the old one must be back before returning.
  const using_measure_fn was = using_set_measure(measure);
  std::vector<char> l1(t.size() + 1), rest(t.size() + 1);
  using_split_width(using_mode_units, t.c_str(), 124, l1.data(), rest.data());
  // The font group stayed with the first piece, so the remainder needs it again to be measured in
  // the same font.
  std::string second = std::string(title_font) + rest.data();
  std::vector<char> l2(second.size() + 1), rest2(second.size() + 1);
  using_split_width(using_mode_units, second.c_str(), 200, l2.data(), rest2.data());
  using_set_measure(was);
  const std::string first = l1.data();
  const std::string line2 = l2.data();
  // The first piece loses its leading braces so that its font settings continue the group opened
  // just before it. The second loses all 16 characters of its font group, as the group written
  // before it already sets that font.
  std::string out = head + "{{76,-1,c=base," + (first.size() > 2 ? first.substr(2) : "") +
                    "{{0,14,s=16,a=0127A,c=base}}" + (line2.size() > 16 ? line2.substr(16) : "");
  if (out.size() > 139) out.resize(139);
  return out;
}

// Opens the sample and holds its flags up just for the length of the screen() call. rg_load_screen
// acts only while sample_wanted is set, and the cleared sample_loaded lets it run once for this
// opening.
void rg_show_screen() {
  PWS *w = pws_preamble();
  if (!w) return;
  if (acc_goto_page(0) != 6) return;
  rg_state &s = rg();
  s.sample_loaded = 0;
  global_block *g = globals_block();
  g->screen_options |= gb_scropt_launch_sample;
  s.sample_wanted = 1;
  screen(0x81, 1, 0, "RG_REPORT");
  g->screen_options &= ~gb_scropt_launch_sample;
  s.sample_wanted = 0;
  s.sample_loaded = 0;
}

// Rebuilds the newly opened screen in place: the parent's screen data is the source, this screen's
// own record the target. It returns without effect if no sample is wanted or one is already
// loaded.
void rg_load_screen() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  if (!s.sample_wanted || s.sample_loaded) return;
  memory_module *rec = w->screen_rec;
  memory_module *form = w->parent_pws ? w->parent_pws->screen_data : nullptr;
  if (!rec || !form) return;
  // The screen is the launch-screen sample from here on (sample_loaded; the work-space bit of
  // the original would abort this screen's next key here).
  s.sample_loaded = 1;
  // Its prompts are moved, not typed into: the arrow keys end the input for arrow_keys.
  w->pws_flags4 |= pws4_arrows_out;
  // Prompt 109 decides how many launch prompts there are. With none, the rebuilding is skipped but
  // the title and the steps after it still run.
  const size_t n = static_cast<size_t>(fld_text_count(form, 109));
  std::map<uint16_t, std::vector<std::string>> launch;
  for (uint16_t p = 104; p <= 127; ++p) launch[p] = lines_in(form, p);
  if (n > 0) {
    // This has to come before the copying, because launch prompt 2 is written to screen prompt 34.
    if (text_of(rec, f::label, 34) == "F2")
      for (int k = 0; k < 3; ++k)
        for (int16_t field = 1; field <= 102; ++field) fld_del_text(rec, field, 34);
    struct copy {
      int16_t field;
      uint16_t from;
    };
    // Each pair is a field of the screen record and the form prompt that fills it: text 3 of
    // prompt 105 goes to field 9 of screen prompt 35. rg_sample_move writes places back through
    // the pairs 9/105, 10/106, 14/110 and 15/111, so both must change together.
    static const copy copies[] = {{8, 109},  {9, 105},  {10, 106}, {48, 107}, {49, 108}, {13, 114},
                                  {14, 110}, {15, 111}, {60, 112}, {61, 113}, {35, 115}, {34, 119},
                                  {29, 120}, {23, 123}, {19, 125}, {20, 126}};
    std::vector<rg_sample_box> boxes;
    for (size_t t = 1; t <= n; ++t) {
      const auto e = static_cast<int16_t>(t + first_sample);
      for (const copy &c : copies) fld_put(rec, c.field, e, at(launch[c.from], t).c_str());
      std::string help = at(launch[127], t);
      for (char &c : help)
        if (c == '\\') c = '\xFE';
      fld_put(rec, f::help, e, help.c_str());
      fld_put(rec, f::default_value, e, rg_sample_default(at(launch[121], t)).c_str());
      fld_put(rec, 56, e, std::to_string(acc_flags_to_bits(at(launch[116], t).c_str())).c_str());
      fld_put(rec, 68, e, std::to_string(acc_flags_to_bits(at(launch[117], t).c_str())).c_str());
      for (int16_t cleared : {57, 58, 59, 69}) fld_put(rec, cleared, e, "");
      // Our designer's own lists, groups and pages do not belong to the sample's prompts.
      for (int16_t cleared : {24, 25, 26, 27, 28, 33, 36, 37, 39, 102})
        fld_put(rec, cleared, e, "");
      fld_put(rec, f::label, e, ("L" + std::to_string(t)).c_str());
      // Two boxes for each launch prompt, the patch and the mask, so that the frame encloses both.
      boxes.push_back({number_of(at(launch[105], t)), number_of(at(launch[106], t)),
                       number_of(at(launch[107], t)), number_of(at(launch[108], t))});
      boxes.push_back({number_of(at(launch[110], t)), number_of(at(launch[111], t)),
                       number_of(at(launch[112], t)), number_of(at(launch[113], t))});
    }
    for (int16_t cleared : {50, 51, 52, 53, 57, 62, 63, 64, 65}) fld_put(rec, cleared, 33, "");
    const rg_sample_box frame = rg_sample_frame(boxes);
    // The frame takes screen prompt 32, directly before the first launch prompt.
    fld_put(rec, 9, 32, std::to_string(frame.row).c_str());
    fld_put(rec, 10, 32, std::to_string(frame.col).c_str());
    fld_put(rec, 48, 32, std::to_string(frame.width).c_str());
    fld_put(rec, 49, 32, std::to_string(frame.depth).c_str());
    for (int16_t cleared : {13, 24, 25, 26, 27, 28, 33, 39, 102}) fld_put(rec, cleared, 32, "");
    // Every other prompt of the designer is hidden: the sample shows the launch screen alone.
    const int32_t total = fld_text_count(rec, f::patch_text);
    // With 4 launch prompts, 3 (the title), 32 (the frame) and 33 to 36 keep their visibility; the
    // others get "1".
    for (int32_t e = 1; e <= std::max<int32_t>(total, first_sample + static_cast<int32_t>(n)); ++e)
      if (e != 3 && (e < first_sample || e > first_sample + static_cast<int32_t>(n)))
        fld_put(rec, f::visibility, static_cast<int16_t>(e), "1");
    put_entries(rec);
    loadscrfuncs(rec);
    // The designer's own first prompt is hidden here: the cursor goes to the first launch
    // prompt once the screen takes its keys.
    put_auto_spec_key(w, static_cast<uint16_t>(ui_key_goto_prompt + first_sample + 1));
  }
  // The title under "Print Report".
  fld_put(rec, f::patch_text, 3, rg_title_patch(text_of(form, 8, 1), screen_measure).c_str());
  fld_put(rec, 9, 3, "20");
  fld_put(rec, 10, 3, "20");
  fld_put(rec, 48, 3, "420");
  fld_put(rec, 49, 3, "60");
  for (int16_t cleared : {13, 39}) fld_put(rec, cleared, 3, "");
  const std::vector<std::string> helps = launch[127];
  // This pass follows the length of prompt 127 itself, so it also runs when prompt 109 is empty.
  // Blank helps are skipped and leave the field as it is.
  for (size_t line = 1; line <= helps.size(); ++line) {
    if (helps[line - 1].empty()) continue;
    std::string help = helps[line - 1];
    for (char &c : help)
      if (c == '\\') c = '\xFE';
    fld_put(rec, f::help, static_cast<int16_t>(line + first_sample), help.c_str());
  }
  global_block *g = globals_block();
  // The option is lowered for the notice alone and raised again, since rg_show_screen is what
  // finally clears it.
  g->screen_options &= ~gb_scropt_launch_sample;
  acc_screen_notice();
  g->screen_options |= gb_scropt_launch_sample;
  w->pws_flags3 |= pws3_popup_computed;
  nullscreenarrays(rec);
  w->pws_flags3 &= ~pws3_popup_computed;
  stop_funcs();
}

// Moves the current prompt by one key step or by the mouse travel. Launch prompts alone can move;
// the title and the frame fail the test on the prompt number.
void rg_sample_move(PWS *w, uint16_t key) {
  rg_state &s = rg();
  memory_module *rec = w->screen_rec;
  memory_module *form = w->parent_pws ? w->parent_pws->screen_data : nullptr;
  const uint16_t p = w->cur_prompt;
  if (!rec || !form || p <= first_sample) return;
  const auto line = static_cast<int16_t>(p - first_sample);
  bool shown = false;
  // The patch moves with the Ctrl arrows and the drag; the mask with them and the Alt arrows.
  for (int part = 0; part < 2; ++part) {
    const bool patch = part == 0;
    if (patch && !(s.sample_drag || (key >= 451 && key <= 454))) continue;
    if (!patch && !(s.sample_drag || (key >= 451 && key <= 454) || (key >= 463 && key <= 466)))
      continue;
    const int16_t col_field = patch ? 10 : 15, row_field = patch ? 9 : 14;
    int32_t col = number_of(text_of(rec, col_field, static_cast<int16_t>(p)));
    int32_t row = number_of(text_of(rec, row_field, static_cast<int16_t>(p)));
    if (s.sample_drag) {
      // Adds the travel since the saved mouse position: saved at 100 and now at 107, the column
      // grows by 7.
      col += w->mouse_x - s.drag_x;
      row += w->mouse_y - s.drag_y;
    } else {
      // Keys 463 to 466 fall onto 451 to 454, so one table of directions serves both sets: 465
      // becomes 453, one row up.
      const uint16_t k = key >= 463 ? static_cast<uint16_t>(key - 12) : key;
      col += k == 451 ? -1 : k == 452 ? 1 : 0;
      row += k == 453 ? -1 : k == 454 ? 1 : 0;
    }
    // A place never goes below 0, but there is no upper limit.
    col = std::max(col, 0);
    row = std::max(row, 0);
    fld_put(rec, col_field, static_cast<int16_t>(p), std::to_string(col).c_str());
    fld_put(rec, row_field, static_cast<int16_t>(p), std::to_string(row).c_str());
    // The screen record feeds the redraw; the form's copy is what remains after the sample closes.
    // Screen prompt 35 writes text 3 of the form's prompt.
    fld_put(form, patch ? 106 : 111, line, std::to_string(col).c_str());
    fld_put(form, patch ? 105 : 110, line, std::to_string(row).c_str());
    shown = shown || col != 0 || row != 0;
  }
  if (shown) {
    prompt(512, p);
    pokescreenarrays(rec);
    prompt(0x1000000, p);
    prompt(0x12004, p);
    // The next drag pass measures from here, otherwise the same travel would be added twice.
    s.drag_x = w->mouse_x;
    s.drag_y = w->mouse_y;
  }
}

void rg_arrow_keys() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  // The key that ended the input: the sample's prompts take the arrow keys as keys of their own.
  const uint16_t c = w->pmt_ctl.end_key;
  if (((c >= 300 && c <= 303) || (c >= 439 && c <= 442)) && !s.sample_drag) {
    static const uint16_t events[] = {5, 4, 3, 2};
    static const uint16_t shifted[] = {20, 19, 17, 18};
    // The position in the key range picks the exit code: 301 gives 4, 441 gives 17. The prompt
    // itself stays where it is.
    w->pmt_ctl.exit_code = c >= 439 ? shifted[c - 439] : events[c - 300];
    ShowCaretInput(0);
    return;
  }
  // The entry also runs for other keys that end the input and for every key press: only the
  // Ctrl and Alt arrows move the prompt.
  if ((c >= 451 && c <= 454) || (c >= 463 && c <= 466)) rg_sample_move(w, c);
}

// Follows the mouse until the button is released. In the sample each pass moves the current
// prompt; in the designer rg_paint_layout does the work, and the loop ends once it leaves dragging
// unset.
void rg_drag_window() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  const uint8_t mouse_was = w->mouse_mode;
  w->mouse_mode = 2;
  s.drag_x = w->mouse_x;
  s.drag_y = w->mouse_y;
  s.dragging = false;
  for (;;) {
    if (s.sample_loaded) {
      // The flag makes rg_sample_move use the mouse instead of the key, hence key 0. It has to
      // drop again at once, or later arrow keys would be taken for a drag.
      s.sample_drag = 1;
      rg_sample_move(w, 0);
      s.sample_drag = 0;
    } else {
      rg_paint_layout(w, 0);
      if (!s.dragging) break;
    }
    uint16_t key = 0;
    // Other keys are swallowed while the button is held. Key 525 goes round for another move; 0,
    // 504 or a released button with any other key ends the drag.
    do {
      key = wait_for_key();
    } while (key != 0 && key != 525 && key != 504 && w->button_held);
    if (key != 525) break;
  }
  // Every way out of the loop is a break, so the caller's mouse mode is put back in each case.
  w->mouse_mode = mouse_was;
  s.drag_x = w->mouse_x;
  s.drag_y = w->mouse_y;
  s.dragging = false;
}
