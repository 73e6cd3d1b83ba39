// The field editor's edit operations: typing a character in insert or overtype mode, moving the
// caret by character, word and end, deleting, clearing, the insert toggle, and the bookkeeping of
// the display caret and of a selection on the current line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/screen.h"
#include "global_block.h"
#include "input/editor.h"
#include "input/entry.h"
#include "input/help.h"
#include "input/upper.h"
#include "input_block.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

#include "input/clipboard_io.h"

namespace {

// Carries out one editing key at a time on the value of an input_control, changing the text in
// place and answering with an ed_ code that says whether it changed, moved, was refused or should
// leave the field. The caret is a 1-based position in the value; the column on screen is derived
// from it by editor_sync_display, which counts through the attribute bytes. Typing, backspace and
// delete first offer the key to editor_remove_selection. Edits finish in after_change and caret
// moves in moved, so the work space's copy of the caret stays in step. The value buffer needs room
// for value_limit characters and the terminator.
constexpr uint32_t join_repaint = 8192;  // prompt(): the list's values again

int value_length(const input_control *ic) {
  return ic->value ? static_cast<int>(std::strlen(ic->value)) : 0;
}

bool right_aligned(const input_control *ic) {
  return ic->edit_state & inp_es_right_aligned;
}

bool markup_view(PWS *w) {
  const auto *d = static_cast<const input_data *>(w->lib_data[lib_slot::input]);
  return d && d->markup_view;
}

bool calculator_on(PWS *w) {
  const auto *d = static_cast<const input_data *>(w->lib_data[lib_slot::input]);
  return d && d->calc_on;
}

// The caret as a position in 1 .. length + 1 (0xFFFF and anything beyond: behind the end).
int caret_at(const input_control *ic) {
  const int len = value_length(ic);
  // Zero means that no position is set and reads as the first one. type_one tests the raw zero
  // before calling this, since the result no longer shows it.
  if (ic->caret == 0) return 1;
  if (ic->caret == 0xFFFF || ic->caret > len + 1) return len + 1;
  return ic->caret;
}

int attribute_count(const input_control *ic) {
  if (!ic->attributes) return 0;
  // A zero byte ends the template. A count of 0 means there is no template, and callers then take
  // display columns and value positions as equal.
  int n = 0;
  while (n < inp_attr_bytes && ic->attributes[n]) ++n;
  return n;
}

bool input_position(uint8_t a) {
  // The markup bit wins: a position with both bits set counts as fixed.
  return (a & inp_attr_input) && !(a & inp_attr_markup);
}

bool free_text(const input_control *ic) {
  return (ic->edit_state & inp_es_free_text) || (ic->layout && ic->layout[0] == '~');
}

// The value index (0-based) that display column col (1-based) stands for.
int value_index_of_column(const input_control *ic, int col) {
  const int n = attribute_count(ic);
  if (n == 0) return std::max(col - 1, 0);
  // Scrolled free text starts at first_shown, so the characters hidden on the left are counted in
  // beforehand.
  int k = free_text(ic) ? std::max<int>(ic->first_shown, 1) - 1 : 0;
  const int start = right_aligned(ic) ? ic->left_offset : 0;
  for (int i = start; i < n && i < col - 1; ++i)
    if (input_position(ic->attributes[i])) ++k;
  return k;
}

// Common end of every caret move.
int32_t moved(input_control *ic, PWS *w) {
  w->pws_flags2 |= pws2_caret_moved;
  w->caret_pos = ic->caret;
  editor_sync_display(ic, w);
  // Must follow the sync, because the selection's end takes the column just computed.
  if (w->sel_extend && w->sel_start_col) w->sel_end_col = ic->display_caret;
  return ed_moved;
}

// Removes count characters at value index at.
void cut_value(input_control *ic, int at, int count) {
  char *v = ic->value;
  const int len = value_length(ic);
  if (at < 0 || at >= len || count <= 0) return;
  count = std::min(count, len - at);
  // The extra 1 carries the terminator along. Cutting 2 at index 1 of "abcde" moves the three
  // bytes "de" and terminator, leaving "ade".
  std::memmove(v + at, v + at + count, len - at - count + 1);
}

// Inserts text at value index at when the value stays within limit characters.
bool insert_value(input_control *ic, int at, const char *text, int limit) {
  char *v = ic->value;
  const int len = value_length(ic), n = static_cast<int>(std::strlen(text));
  // The text goes in whole or not at all. The value pointer is not tested here, so callers must
  // have ruled out null.
  if (len + n > limit || at < 0 || at > len) return false;
  std::memmove(v + at + n, v + at, len - at + 1);
  std::memcpy(v + at, text, n);
  return true;
}

// A template of its own (not the free-text forms "", "~" and "~ "), whether or not its
// attribute bytes are built yet.
bool picture_layout(const input_control *ic) {
  const char *t = ic->layout;
  if (!t || !t[0] || static_cast<unsigned char>(t[0]) == 0xFF) return false;
  return !(t[0] == '~' && (!t[1] || (t[1] == ' ' && !t[2])));
}

// Most characters the value may hold: the template's input positions, within a free-text field.
// A picture without input positions holds none: typing there is refused, never inserted at a
// caret that cannot move on.
int value_limit(const input_control *ic) {
  // The cap at inp_free_text also keeps a value that obeys this limit within the joined buffers of
  // backspace_key and delete_key.
  if (ic->maximum) return std::min<int>(ic->maximum, inp_free_text);
  return attribute_count(ic) || picture_layout(ic) ? 0 : inp_free_text;
}

bool separator(char c) {
  return c == ' ' || c == ',' || c == '.' || c == ':' || c == ';';
}

bool list_line_editing(const input_control *ic) {
  return (ic->options & inp_opt_multi_line) && (ic->options2 & inp_opt2_list_editing);
}

void after_change(input_control *ic, PWS *w) {
  w->pws_flags2 |= pws2_caret_moved;
  w->shown_length = static_cast<uint16_t>(value_length(ic));
  w->caret_pos = ic->caret;
  editor_sync_display(ic, w);
}

// A number typed past what its prompt holds is refused aloud: the digits taken so far stay,
// and the user is told that the number is longer than the prompt takes, never left to find
// it cut.
bool number_typed(const input_control *ic, char ch) {
  // Judges the text already in the field, so an empty value passes: "12.5" followed by 3 is a
  // number, "12a" followed by 3 is not.
  if (ch < '0' || ch > '9' || !ic->value) return false;
  for (const char *p = ic->value; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == ',' || *p == '-' || *p == ' '))
      return false;
  return true;
}

int32_t refuse_longer(const input_control *ic, char ch, int limit) {
  // The quiet option silences only the beep; the message for numbers is shown regardless.
  editor_refusal_beep();
  if (number_typed(ic, ch)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "This number is too long: the field takes at most %d characters. The digit "
                  "typed was not taken.",
                  limit);
    msg_show(msg_refusal, text);
  }
  return ed_refused;
}

int32_t type_one(input_control *ic, PWS *w, char ch) {
  char *v = ic->value;
  if (!v) return ed_refused;
  const bool right = right_aligned(ic);
  if (editor_remove_selection(ic, w) == ed_changed && right && !v[0]) ic->caret = 1;
  int len = value_length(ic);
  if (right && len == 0) ic->caret = 1;
  // Tested on the raw caret, before caret_at turns 0 into 1.
  if (ic->caret == 0) ic->options |= inp_opt_insert;
  int c = caret_at(ic);
  const int limit = value_limit(ic);
  // An empty value has nothing to type over, so it takes the insert path in either mode.
  if ((ic->options & inp_opt_insert) || len == 0) {
    if (len >= limit) return refuse_longer(ic, ch, limit);
    if (ch == '\t') {
      // The test above made sure of room for one character only; a tab needs four. With a limit of
      // 10 and 8 characters present it is refused whole.
      if (!insert_value(ic, c - 1, "    ", limit)) {
        editor_refusal_beep();
        return ed_refused;
      }
      // Together with the step of 1 at the end, the caret passes all four blanks.
      c += 3;
      ic->display_caret = static_cast<uint16_t>(ic->display_caret + 3);
    } else {
      const char one[2] = {ch, 0};
      insert_value(ic, c - 1, one, limit);
      // A right-aligned number loses a leading zero instead of growing to the left.
      if (right) {
        // Typing 5 behind "0" gives "05", which is cut to "5"; c drops from 2 to 1, so the caret
        // ends at 2, behind the digit.
        if (value_length(ic) >= 2 && v[0] == '0') {
          cut_value(ic, 0, 1);
          --c;
        } else {
          // The number grew by one character to the left, so one unused position fewer remains in
          // front of it.
          if (ic->left_offset) --ic->left_offset;
        }
      }
    }
  } else {
    // Overtyping is limited by the caret, not the length: a full field can still be typed over,
    // but not continued behind its end.
    if (c > limit) return refuse_longer(ic, ch, limit);
    if (c <= len) {
      v[c - 1] = ch;
    } else {
      const char one[2] = {ch, 0};
      insert_value(ic, len, one, limit);
    }
    len = value_length(ic);
    if (c >= len) ic->options |= inp_opt_insert;  // typed over the last one: go on inserting
  }
  ic->caret = static_cast<uint16_t>(c + 1);
  after_change(ic, w);
  return ed_changed;
}

}  // namespace

extern "C" {

int32_t editor_decimals(const input_control *ic) {
  if (!(ic->options & inp_opt_implied_decimals)) return 0;
  // The tests run from the largest count down, so the highest one wins when several flags are set.
  if (ic->options2 & inp_opt2_decimals6) return 6;
  if (ic->options & inp_opt_decimals5) return 5;
  if (ic->options & inp_opt_decimals4) return 4;
  if (ic->options & inp_opt_decimals3) return 3;
  if (ic->options & inp_opt_decimals2) return 2;
  if (ic->options & inp_opt_decimals1) return 1;
  return 0;
}

void editor_refusal_beep() {
  if (!(globals_block()->system_flags & ed_gopt_quiet)) sb_beep(0);
}

int32_t char_allowed(int ch, const input_control *ic) {
  const char *list = ic->allowed;
  if (!list || !list[0]) return 1;
  // The list ends at its terminator or at the first byte of 128 or more; nothing behind that byte
  // is compared.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(list); *p && *p < 128; ++p)
    if (*p == static_cast<unsigned char>(ch)) return 1;
  return 0;
}

void editor_sync_display(input_control *ic, PWS *w) {
  const int caret = caret_at(ic);
  const int n = attribute_count(ic);
  if (n == 0) {
    ic->display_caret = static_cast<uint16_t>(caret);
    ic->fixed_before = 0;
    return;
  }
  // k is the caret's ordinal among the input positions on show, with the scrolled-off characters
  // taken away.
  int k = caret - (free_text(ic) ? std::max<int>(ic->first_shown, 1) - 1 : 0);
  const int start = right_aligned(ic) ? std::min<int>(ic->left_offset, n) : 0;
  int fixed = 0, inputs = 0, pos = -1;
  for (int i = start; i < n; ++i) {
    if (input_position(ic->attributes[i])) {
      if (++inputs == k) {
        pos = i;
        break;
      }
    } else {
      ++fixed;
    }
  }
  if (pos < 0) {
    // Behind the last input position.
    int last = start - 1;
    // Counted afresh, because the loop above also counted fixed characters behind the last input
    // position. With inputs at 0, 1, 3 and 4 and caret 5, the column is 6 and one fixed character
    // lies before it.
    fixed = 0;
    for (int i = start; i < n; ++i)
      if (input_position(ic->attributes[i])) last = i;
    for (int i = start; i <= last; ++i)
      if (!input_position(ic->attributes[i])) ++fixed;
    pos = last + 1;
  }
  ic->display_caret = static_cast<uint16_t>(pos + 1);
  ic->fixed_before = static_cast<uint16_t>(fixed);
}

int32_t editor_remove_selection(input_control *ic, PWS *w) {
  if (!ic->value || !w->sel_start_col || w->drag_prompt != w->cur_prompt) return ed_no_selection;
  // Equal ends select nothing, so the key goes on to its normal action.
  if (w->sel_start_col == w->sel_end_col && w->sel_start_line == w->sel_end_line)
    return ed_no_selection;
  const uint16_t line = std::max<uint16_t>(w->cur_line, 1);
  // A selection line of 0 stands for the current line.
  const bool this_line = (w->sel_start_line == 0 || w->sel_start_line == line) &&
                         (w->sel_end_line == 0 || w->sel_end_line == line);
  if (!this_line) {
    copy_to_clipboard(ic, 2);  // selections over several lines: the clipboard deletes them
    after_change(ic, w);
    return ed_changed;
  }
  const int a = std::min(w->sel_start_col, w->sel_end_col);
  const int b = std::max(w->sel_start_col, w->sel_end_col);
  // The end column is not part of the selection. Without a template, columns 2 and 4 in "abcd"
  // give indexes 1 and 3: "bc" goes, and the caret lands at 2.
  const int from = value_index_of_column(ic, a), to = value_index_of_column(ic, b);
  cut_value(ic, from, to - from);
  ic->caret = static_cast<uint16_t>(from + 1);
  w->sel_start_col = w->sel_end_col = 0;
  w->sel_extend = 0;
  after_change(ic, w);
  return ed_changed;
}

int32_t type_char(input_control *ic, PWS *w) {
  int32_t r = type_one(ic, w, static_cast<char>(w->char_to_type));
  auto *d = static_cast<input_data *>(w->lib_data[lib_slot::input]);
  if (r == ed_changed && d && d->pending_char) {
    const char second = static_cast<char>(d->pending_char);
    // Cleared before typing so that the second character is entered once. It follows only when the
    // first was taken, and its result becomes the answer.
    d->pending_char = 0;
    r = type_one(ic, w, second);
  }
  return r;
}

int32_t caret_left(input_control *ic, PWS *w) {
  int c = caret_at(ic);
  // At the first position the key leaves the field, unless a selection is being extended: then the
  // caret just stays.
  if (c <= 1) return w->sel_extend && w->sel_start_col ? ed_moved : ed_exit_previous;
  --c;
  const char *v = ic->value;
  // A whole markup group counts as one step unless the markup is being viewed.
  if (v && !markup_view(w) && c >= 2 && v[c - 1] == '}' && v[c - 2] == '}') {
    for (int i = c - 2; i >= 1; --i)
      if (v[i - 1] == '{' && v[i] == '{') {
        c = i;
        break;
      }
  }
  ic->caret = static_cast<uint16_t>(c);
  // The caret must not lie before the first shown character, or the sync would find no input
  // position for it.
  if (ic->first_shown > c) ic->first_shown = static_cast<uint16_t>(c);
  return moved(ic, w);
}

int32_t caret_right(input_control *ic, PWS *w) {
  const int len = value_length(ic);
  int c = caret_at(ic);
  if (c > len) return w->sel_extend && w->sel_start_col ? ed_moved : ed_exit_next;
  const char *v = ic->value;
  if (!markup_view(w) && v[c - 1] == '{' && v[c] == '{') {
    // Mirrors caret_left: from 2 in "a{{b}}c", c becomes 6 and the caret 7.
    if (const char *end = std::strstr(v + c + 1, "}}")) c = static_cast<int>(end - v) + 2;
  }
  ic->caret = static_cast<uint16_t>(c + 1);
  return moved(ic, w);
}

int32_t word_right(input_control *ic, PWS *w) {
  if (calculator_on(w)) return caret_right(ic, w);
  const int len = value_length(ic);
  int c = caret_at(ic);
  // Passes the rest of the word, then the separators: in "ab, cd" it goes from 1 to 5. At the end
  // it stays in the field, unlike caret_right.
  const char *v = ic->value ? ic->value : "";
  while (c <= len && !separator(v[c - 1])) ++c;
  while (c <= len && separator(v[c - 1])) ++c;
  ic->caret = static_cast<uint16_t>(c);
  if (right_aligned(ic) && c > len) ic->caret = 0xFFFF;
  moved(ic, w);
  return ed_moved;
}

int32_t word_left(input_control *ic, PWS *w) {
  if (calculator_on(w)) return caret_left(ic, w);
  int c = caret_at(ic);
  const char *v = ic->value ? ic->value : "";
  while (c > 1 && separator(v[c - 2])) --c;
  while (c > 1 && !separator(v[c - 2])) --c;
  ic->caret = static_cast<uint16_t>(c);
  if (ic->first_shown > c) ic->first_shown = static_cast<uint16_t>(c);
  return moved(ic, w);
}

int32_t caret_home(input_control *ic, PWS *w) {
  ic->caret = 1;
  ic->first_shown = 1;
  moved(ic, w);
  // Comes after moved, whose sync would overwrite the column. The caret is shown on the first
  // character that is not a blank.
  if (right_aligned(ic) && ic->display) {
    int i = 0;
    while (ic->display[i] == ' ') ++i;
    ic->display_caret = static_cast<uint16_t>(i + 1);
  }
  return ed_moved;
}

int32_t caret_end(input_control *ic, PWS *w) {
  ic->caret = static_cast<uint16_t>(value_length(ic) + 1);
  moved(ic, w);
  // The column goes behind the whole display text, including fixed characters that follow the last
  // input position.
  if (ic->display && ic->display[0])
    ic->display_caret = static_cast<uint16_t>(std::strlen(ic->display) + 1);
  return ed_moved;
}

int32_t backspace_key(input_control *ic, PWS *w) {
  if (editor_remove_selection(ic, w) == ed_changed) return ed_changed;
  if (!ic->value) return ed_refused;
  const int c = caret_at(ic);
  if (c <= 1) {
    if (!list_line_editing(ic) || w->cur_line <= 1) return ed_refused;
    // Joins this line to the end of the one above.
    const int16_t p = static_cast<int16_t>(w->cur_prompt);
    char joined[inp_free_text + 1];
    str_copy(fld_text(nullptr, p, static_cast<int16_t>(w->cur_line - 1)), joined, inp_free_text);
    // The join point: with "abc" above, the caret becomes 4, in front of this line's first
    // character.
    const int caret = static_cast<int>(std::strlen(joined)) + 1;
    // Joined lines that would not fit the field stay apart: nothing of either is cut off.
    if (caret - 1 + value_length(ic) > value_limit(ic)) return ed_refused;
    str_append(inp_free_text, joined, ic->value, nullptr);
    fld_put(nullptr, p, static_cast<int16_t>(w->cur_line - 1), joined);
    // The joined text is stored above before this line is deleted, and cur_line drops only
    // afterwards, as both calls use the old number.
    fld_del_text(nullptr, p, static_cast<int16_t>(w->cur_line));
    str_copy(joined, ic->value, value_limit(ic));
    --w->cur_line;
    if (ic->row > 1) --ic->row;
    ic->caret = static_cast<uint16_t>(caret);
    inp_screen().prompt(join_repaint, w->cur_prompt);
    after_change(ic, w);
    return ed_changed;
  }
  if (ic->options & inp_opt_implied_decimals) ic->options |= inp_opt_insert;
  cut_value(ic, c - 2, 1);
  ic->caret = static_cast<uint16_t>(c - 1);
  after_change(ic, w);
  return ed_changed;
}

int32_t delete_key(input_control *ic, PWS *w) {
  if (editor_remove_selection(ic, w) == ed_changed) return ed_changed;
  if (!ic->value) return ed_refused;
  const int len = value_length(ic);
  const int c = caret_at(ic);
  if (c > len) {
    // Behind the end of a right-aligned value, delete takes the last character, so the key still
    // works where delete_to_end and word_right leave the caret.
    if (right_aligned(ic) && len > 0) {
      ic->value[len - 1] = 0;
      after_change(ic, w);
      return ed_changed;
    }
    const int16_t p = static_cast<int16_t>(w->cur_prompt);
    const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
    if (list_line_editing(ic) && fld_text_count(nullptr, p) > line) {
      // Joins the next line to this one, unless the two would not fit the field.
      if (len + str_length(fld_text(nullptr, p, static_cast<int16_t>(line + 1))) > value_limit(ic))
        return ed_refused;
      char joined[inp_free_text + 1];
      str_copy(ic->value, joined, inp_free_text);
      // The next line must be copied before fld_del_text removes it. The caret needs no change, as
      // it already stands at the join.
      str_append(inp_free_text, joined, fld_text(nullptr, p, static_cast<int16_t>(line + 1)),
                 nullptr);
      fld_del_text(nullptr, p, static_cast<int16_t>(line + 1));
      str_copy(joined, ic->value, value_limit(ic));
      fld_put(nullptr, p, line, ic->value);
      inp_screen().prompt(join_repaint, w->cur_prompt);
      after_change(ic, w);
      return ed_changed;
    }
    return ed_refused;
  }
  cut_value(ic, c - 1, 1);
  if (ic->options & inp_opt_implied_decimals) ic->options |= inp_opt_insert;
  after_change(ic, w);
  return ed_changed;
}

int32_t delete_to_end(input_control *ic, PWS *w) {
  if (!ic->value) return ed_refused;
  const int c = caret_at(ic);
  // Behind the end this only rewrites the terminator, yet the answer is still ed_changed.
  ic->value[c - 1] = 0;
  if (right_aligned(ic)) ic->caret = 0xFFFF;
  after_change(ic, w);
  return ed_changed;
}

int32_t clear_value(input_control *ic, PWS *w) {
  // With the calculator on, the key removes a selection or one character instead of the whole
  // value.
  if (calculator_on(w)) return delete_key(ic, w);
  if (!ic->value) return ed_refused;
  ic->value[0] = 0;
  ic->caret = 1;
  after_change(ic, w);
  if (right_aligned(ic)) {
    int last = -1;
    for (int i = 0; i < attribute_count(ic); ++i)
      if (input_position(ic->attributes[i])) last = i;
    // last is 0-based, so the column behind it is last + 2: 6 for index 4, and 1 when there is no
    // input position.
    ic->display_caret = static_cast<uint16_t>(last + 2);
  }
  return ed_changed;
}

int32_t toggle_insert(input_control *ic, PWS *w) {
  // Overtype is chosen unless both flags already say overtype. After type_one has switched the
  // field back to inserting at its last character, one press therefore returns to overtype.
  if (!(w->pws_flags1 & pws1_overtype) || (ic->options & inp_opt_insert)) {
    w->pws_flags1 |= pws1_overtype;
    ic->options &= ~inp_opt_insert;
  } else {
    w->pws_flags1 &= ~pws1_overtype;
    ic->options |= inp_opt_insert;
  }
  sb_beep(0);
  return ed_nothing;
}

int32_t show_prompt_help(input_control *ic, PWS *w) {
  uint8_t keep[sizeof w->help_keep];
  // Whatever help() does to help_keep is undone, so the work space has the same bytes there as
  // before the call.
  std::memcpy(keep, w->help_keep, sizeof keep);
  help();
  std::memcpy(w->help_keep, keep, sizeof keep);
  return ed_nothing;
}

}  // extern "C"
