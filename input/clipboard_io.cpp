// Clipboard: copy, cut and paste between the clipboard and the prompt under the cursor, over the
// selection of the work space (start and end column and line, possibly several list lines).
// Every clipboard use of the process runs under the global block's clipboard lock.
#include "input/clipboard_io.h"
#include "input/upper.h"

#include <string>
#include <vector>

#include "common/screen.h"
#include "global_block.h"
#include "input_block.h"
#include "platform/ui/clipboard.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"

namespace {

constexpr uint32_t repaint_line = 0x2004;
// The same bits as repaint_line: 0x2004 is 8196.
constexpr uint32_t repaint_selection = 8196;

// Holds the lock until its scope ends, so each early return after it is made releases the lock
// too.
struct clip_guard {
  std::atomic<uint32_t> *word;
  clip_guard() : word(&globals_block()->clipboard_lock) { win_spin_lock(word); }
  ~clip_guard() { win_spin_unlock(word); }
};

// The input library's current control block when it has one, else the work space's own.
input_control *current_block(PWS *w) {
  auto *d = static_cast<input_data *>(w->lib_data[lib_slot::input]);
  return d && d->current ? d->current : &w->pmt_ctl;
}

// The edited text lies in the control block's buffer or, without one, in input_buf; readers and
// writers go through here so that they agree on which.
char *value_of(PWS *w, input_control *ic) {
  return ic->value ? ic->value : w->input_buf;
}

// The text of a line of the selection's prompt: the value being edited for the current line.
std::string line_text(PWS *w, input_control *ic, uint16_t prompt_no, uint16_t line) {
  // The field may still hold the text from before the edit. Other lines come from the field, up to
  // a NUL or a 0xFF byte.
  if (prompt_no == w->cur_prompt && line == w->cur_line) return value_of(w, ic);
  const char *t = fld_text(nullptr, static_cast<int16_t>(prompt_no), static_cast<int16_t>(line));
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// Fixed (not editable) display positions before a display column.
int fixed_before(const input_control *ic, int column) {
  if (!ic->attributes) return 0;
  int n = 0;
  // The column is 1-based and not counted itself: column 6 looks at bytes 0 to 4, and if the first
  // and last of these are fixed the result is 2. A zero byte ends the attributes early.
  for (int i = 0; i + 1 < column && i < inp_attr_bytes; ++i) {
    if (!ic->attributes[i]) break;
    if (!(ic->attributes[i] & inp_attr_input)) ++n;
  }
  return n;
}

struct selection {
  uint16_t prompt_no;
  uint16_t line1, line2;
  int col1, col2;  // value positions, 1-based; the range is col1 .. col2 - 1
};

// A start column of 0 means no selection, which is how cut and paste clear it; equal start and end
// points select nothing.
bool has_selection(const PWS *w) {
  return w->sel_start_col && w->drag_prompt &&
         !(w->sel_start_col == w->sel_end_col && w->sel_start_line == w->sel_end_line);
}

// Turns the marked display range, dragged in either direction, into value positions running
// forwards. fixed1 hands back what was taken off the first column, for the way back to a display
// column.
selection ordered(PWS *w, input_control *ic, int *fixed1) {
  selection s{w->drag_prompt, w->sel_start_line, w->sel_end_line, w->sel_start_col, w->sel_end_col};
  if (s.line2 < s.line1 || (s.line1 == s.line2 && s.col2 < s.col1)) {
    std::swap(s.line1, s.line2);
    std::swap(s.col1, s.col2);
  }
  if (s.line1 == 0) s.line1 = s.line2 = w->cur_line;
  *fixed1 = fixed_before(ic, s.col1);
  // Display column 6 with 2 fixed positions before it is value position 4.
  s.col1 -= *fixed1;
  s.col2 -= fixed_before(ic, s.col2);
  if (ic->edit_state & inp_es_right_aligned) {
    s.col1 -= ic->left_offset;
    s.col2 -= ic->left_offset;
  }
  // piece_of subtracts 1 and converts to an unsigned size, so positions must not fall below 1.
  if (s.col1 < 1) s.col1 = 1;
  if (s.col2 < 1) s.col2 = 1;
  return s;
}

// Writes the field and, for the line being edited, its buffer as well; otherwise line_text would
// go on returning the old text.
void store_line(PWS *w, input_control *ic, uint16_t prompt_no, uint16_t line,
                const std::string &t) {
  fld_put(nullptr, static_cast<int16_t>(prompt_no), static_cast<int16_t>(line), t.c_str());
  if (prompt_no == w->cur_prompt && line == w->cur_line) {
    size_t room = ic->value ? inp_work_text - 1 : sizeof w->input_buf - 1;
    str_copy(t.c_str(), value_of(w, ic), static_cast<int32_t>(room));
  }
}

// piece_of("ABCDE", 2, 4) is "BC". Ends beyond the text are cut to it, and an empty or reversed
// range gives an empty string.
std::string piece_of(const std::string &t, int from, int to) {  // from .. to - 1, 1-based
  size_t a = static_cast<size_t>(from - 1), b = static_cast<size_t>(to - 1);
  if (a > t.size()) a = t.size();
  if (b > t.size()) b = t.size();
  return b > a ? t.substr(a, b - a) : std::string();
}

}  // namespace

extern "C" {

int32_t copy_to_clipboard(input_control *ic, int32_t mode) {
  PWS *w = pws_preamble();
  if (!w) return clip_nothing;
  if (!ic) ic = current_block(w);
  clip_guard lock;
  // Without a selection, copy and cut both take the whole value and remove nothing.
  if (!has_selection(w)) {
    if (mode == clip_delete) return clip_nothing;
    std::string text = std::string(value_of(w, ic)) + "\r";
    return ui_clipboard_set_text(text.c_str()) == 0 ? clip_ok : clip_no_memory;
  }
  int fixed1 = 0;
  selection s = ordered(w, ic, &fixed1);
  if (mode == clip_delete) ic->caret = static_cast<uint16_t>(s.col1);
  if (mode == clip_copy || mode == clip_cut) {
    std::string text;
    // The second test stops the loop when line2 is 65535 and ++l wraps to 0.
    for (uint16_t l = s.line1; l <= s.line2 && l >= s.line1; ++l) {
      std::string t = line_text(w, ic, s.prompt_no, l);
      int from = l == s.line1 ? s.col1 : 1;
      int to = l == s.line2 ? s.col2 : static_cast<int>(t.size()) + 1;
      std::string piece = piece_of(t, from, to);
      text += piece;
      bool whole = piece.size() == t.size();
      bool ends_cr = piece.size() >= 2 && piece[piece.size() - 2] == '\r';
      // Part of a single line goes out bare, "AB" of "ABC"; a whole line, or any line of a longer
      // selection, gets a break unless its piece has a CR next to last.
      if (!ends_cr && (s.line1 != s.line2 || whole)) text += "\r\n";
    }
    // Leaving here, before the removal, means a cut that could not reach the clipboard loses no
    // text.
    if (ui_clipboard_set_text(text.c_str()) != 0) return clip_no_memory;
  }
  if (mode == clip_cut || mode == clip_delete) {
    for (uint16_t l = s.line1; l <= s.line2 && l >= s.line1; ++l) {
      std::string t = line_text(w, ic, s.prompt_no, l);
      int from = l == s.line1 ? s.col1 : 1;
      int to = l == s.line2 ? s.col2 : static_cast<int>(t.size()) + 1;
      // "ABCDE" with positions 2 to 4 keeps "ADE". Lines selected in full are stored empty, not
      // taken out of the list.
      std::string kept = piece_of(t, 1, from) + piece_of(t, to, static_cast<int>(t.size()) + 1);
      store_line(w, ic, s.prompt_no, l, kept);
    }
    ic->sel_first_row = ic->sel_last_row = 0;
    w->sel_start_col = 0;
    // Kept over the repaint, so that whatever it does to them does not last.
    uint16_t state = ic->edit_state, left = ic->left_offset;
    inp_screen().prompt(repaint_selection, s.prompt_no);
    ic->edit_state = state;
    ic->left_offset = left;
    ic->caret = static_cast<uint16_t>(s.col1 + fixed1);
  }
  return clip_ok;
}

int32_t copy_from_clipboard(int32_t mode) {
  PWS *w = pws_preamble();
  if (!w || !ui_clipboard_has_text()) return clip_nothing;
  input_control *ic = current_block(w);
  clip_guard lock;
  size_t length = 0;
  // Asks for the length only; the buffer then gets one more byte for the NUL, which the resize
  // drops again.
  ui_clipboard_get_text(nullptr, 0, &length);
  std::string clip(length + 1, '\0');
  if (ui_clipboard_get_text(clip.data(), clip.size(), &length) != 0) return clip_nothing;
  clip.resize(length);
  // Pieces end at CR (its LF skipped) or at a lone LF; nothing follows a final break.
  std::vector<std::string> pieces;
  for (size_t i = 0; i < clip.size();) {
    size_t e = clip.find_first_of("\r\n", i);
    if (e == std::string::npos) {
      pieces.push_back(clip.substr(i));
      break;
    }
    pieces.push_back(clip.substr(i, e - i));
    i = e + 1;
    if (clip[e] == '\r' && i < clip.size() && clip[i] == '\n') ++i;
  }
  // Only an empty text gives no pieces; a lone break gives one empty piece.
  if (pieces.empty()) return clip_nothing;

  bool sel = has_selection(w) && w->drag_prompt == w->cur_prompt;
  int fixed1 = 0;
  selection s{};
  if (sel) s = ordered(w, ic, &fixed1);
  int column = sel ? s.col1 : ic->caret;
  // Pending edits reach the field before lines are inserted around them. This comes ahead of the
  // length check, so they stay stored even when the paste is refused.
  if (w->pws_flags1 & pws1_value_changed) {
    fld_put(nullptr, static_cast<int16_t>(w->cur_prompt), static_cast<int16_t>(w->cur_line),
            value_of(w, ic));
    inp_screen().did_it_change();
  }
  prompt_rec *pr = w->cur_prompt <= pws_prompts ? w->prompt_recs[w->cur_prompt] : nullptr;
  bool list_editing = pr && (pr->flags & pr_control) && (pr->flags2 & pr2_list_editing);

  // Work the result out first: a line over its limit refuses the whole paste.
  struct result_line {
    uint16_t line;
    std::string text;
    bool insert;
  };
  std::vector<result_line> out;
  uint16_t j = w->cur_line;
  int caret = ic->caret;
  uint16_t inserted = 0;  // lines inserted so far move the old lines down
  for (size_t k = 0; k < pieces.size(); ++k, ++j) {
    bool last = k + 1 == pieces.size();
    std::string t = line_text(w, ic, w->cur_prompt, static_cast<uint16_t>(j - inserted));
    int col = column < 1 ? 1 : column;
    // In "ABC", column 9 becomes 4, just after the text, and the caret follows.
    if (last && col > static_cast<int>(t.size()) + 1) {
      col = static_cast<int>(t.size()) + 1;
      caret = col;
    }
    // Pasting "x" over positions 2 to 4 of "ABCDE" gives "AxDE". Otherwise, cut-lines mode drops
    // the text from the column on in each line, and a plain paste does so in all lines but the
    // last.
    if (last && sel && s.line1 == s.line2 && s.col2 > s.col1 && j - inserted == s.line1)
      t = piece_of(t, 1, s.col1) + piece_of(t, s.col2, static_cast<int>(t.size()) + 1);
    else if (mode == clip_paste_cut_lines || (mode == clip_paste && !last))
      t = piece_of(t, 1, col);
    std::string tail = piece_of(t, col, static_cast<int>(t.size()) + 1);
    std::string line = piece_of(t, 1, col) + pieces[k] + tail;
    bool insert = !last && list_editing;
    // The current line must fit the work space's edit buffer, where it is copied below.
    int limit = j == w->cur_line ? static_cast<int>(sizeof w->input_buf) - 1 : clip_line_limit;
    if (static_cast<int>(line.size()) > limit) {
      msg_show(0, clip_too_long);
      return clip_refused;
    }
    out.push_back({j, line, insert});
    if (insert) ++inserted;
  }
  if (!(w->pws_flags9 & pws9_paste_no_store)) {
    // Ascending order matters: each line number counts on the insertions before it having been
    // made.
    for (const result_line &r : out) {
      int16_t p = static_cast<int16_t>(w->cur_prompt), l = static_cast<int16_t>(r.line);
      if (r.insert)
        fld_ins_text(nullptr, p, l, r.text.c_str());
      else
        fld_put(nullptr, p, l, r.text.c_str());
      if (r.line == w->cur_line) {
        str_copy(r.text.c_str(), w->input_buf, static_cast<int32_t>(sizeof w->input_buf) - 1);
        // From here the control block edits input_buf, even if it had a buffer of its own, so
        // value_of finds the pasted text.
        ic->value = w->input_buf;
      }
    }
  }
  // Caret and selection are reset even when the flag above kept the lines from being stored.
  ic->caret = static_cast<uint16_t>(caret);
  ic->sel_first_row = ic->sel_last_row = 0;
  w->sel_start_col = 0;
  if (!(w->pws_flags9 & pws9_paste_no_store)) inp_screen().prompt(repaint_line, w->cur_prompt);
  return clip_ok;
}

}  // extern "C"
