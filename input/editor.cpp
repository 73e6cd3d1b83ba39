// The field editor's key table: what each key does to a field (an edit operation, an exit code,
// or an ordinary character), and the rules for ordinary characters: the allowed list and the
// template's character classes, case rules, yes/no, time and implied-decimal fields.
#include "input/editor.h"
#include "input/upper.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/screen.h"
#include "global_block.h"
#include "input/entry.h"
#include "input/field_display.h"
#include "input_block.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/string.h"

#include "input/auto_keys.h"
#include "input/clipboard_io.h"

namespace {

int value_length(const input_control *ic) {
  return ic->value ? static_cast<int>(std::strlen(ic->value)) : 0;
}

bool letter(int c) {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 165) || (c >= 224 && c <= 239);
}
bool capital(int c) {
  return (c >= 65 && c <= 90) || (c >= 142 && c <= 146) || c == 153 || c == 154 || c == 165 ||
         (c >= 224 && c <= 239);
}
bool digit(int c) {
  return c >= '0' && c <= '9';
}
int lower(int c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Whether a character fits a template position's class.
bool class_takes(uint8_t attr, int c) {
  switch (attr & inp_attr_class) {
    case 7:
      return true;
    case 3:
      return letter(c) || digit(c);
    case 1:
      return digit(c) || c == '-' || c == '.';
    case 2:
      return letter(c);
    case 4:
      return !letter(c) && !digit(c);
    default:
      return false;
  }
}

// The attribute at the display caret, at the end the last one; 0 when there are none.
uint8_t attribute_at_caret(const input_control *ic) {
  if (!ic->attributes || !ic->attributes[0]) return 0;
  int n = 0;
  while (n < inp_attr_bytes && ic->attributes[n]) ++n;
  int at = std::max<int>(ic->display_caret, 1) - 1;
  return ic->attributes[std::min(at, n - 1)];
}

// The allowed list and the template class decide whether c may be typed.
int32_t checked(input_control *ic, PWS *w, int c) {
  if (!char_allowed(c, ic)) return ed_refused;
  const uint8_t a = attribute_at_caret(ic);
  bool takes = a == 0 || class_takes(a, c);
  if (!takes && value_length(ic) == 0 && ic->attributes && (ic->attributes[0] & 7) == 7)
    takes = true;
  if (!takes) return ed_refused;
  w->char_to_type = static_cast<uint8_t>(c);
  return ed_type;
}

int caret_of(const input_control *ic) {
  const int len = value_length(ic);
  if (ic->caret == 0) return 1;
  if (ic->caret == 0xFFFF || ic->caret > len + 1) return len + 1;
  return ic->caret;
}

// A leading sign character toggled: put in front, or taken away when it is there. The value
// never grows past the field's maximum (the caller's buffer holds no more).
void toggle_leading(input_control *ic, char sign) {
  char *v = ic->value;
  const int len = value_length(ic);
  const int limit = ic->maximum ? std::min<int>(ic->maximum, inp_free_text) : inp_free_text;
  if (len && v[0] == sign) {
    std::memmove(v, v + 1, len);
    if (ic->caret > 1 && ic->caret != 0xFFFF) --ic->caret;
  } else if (len < limit) {
    std::memmove(v + 1, v, len + 1);
    v[0] = sign;
    if (ic->caret != 0xFFFF) ++ic->caret;
  }
}

bool only_zeros(const char *v) {
  for (; *v; ++v)
    if (*v != '0') return false;
  return true;
}

// Past the point the value holds the field's decimals, typed over from the caret: a digit
// after the last would be one decimal too many (10.0000 in a two-decimal field would become
// a thousand), so it is refused.
bool past_decimals(const input_control *ic, int c) {
  return (ic->edit_state & inp_es_point_passed) && digit(c) && caret_of(ic) > value_length(ic);
}

// Implied-decimal numbers: the value holds the digits without the point ("525" is 5.25 with
// two decimals); d is the number of decimals.
int32_t implied_decimal_char(input_control *ic, PWS *w, int c, int d) {
  char *v = ic->value;
  w->sel_start_col = 0;
  // A number takes no letters: toggled in front as signs, "BOX" would become "XOB" and the
  // prompt a price no one typed.
  if (letter(c)) return ed_refused;
  const bool whole_numbers = globals_block()->system_flags & ed_gopt_whole_numbers;
  const int caret = caret_of(ic);
  if (whole_numbers) {
    if (v[0] && only_zeros(v) && (c == '.' || c == '-' || d < caret)) v[0] = 0;
    if (c == '-' && v[0]) {
      toggle_leading(ic, '-');
      return ed_changed;
    }
    if (!digit(c) && c != '.' && ic->allowed && ic->allowed[0] && char_allowed(c, ic)) {
      if (!v[0]) {
        if (ic->maximum && d > ic->maximum) return ed_refused;
        std::memset(v, '0', d);
        v[d] = 0;
      }
      toggle_leading(ic, static_cast<char>(c));
      return ed_changed;
    }
    if (!v[0] && c != '.') {
      if (ic->maximum && d > ic->maximum) return ed_refused;
      std::memset(v, '0', d);
      v[d] = 0;
      ic->options |= inp_opt_insert;
      ic->caret = 1;
      fld_put(nullptr, static_cast<int16_t>(w->cur_prompt),
              static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1)), v);
    }
    if (c == '.') {
      int len = value_length(ic);
      if (len < d) {
        std::memmove(v + (d - len), v, len + 1);
        std::memset(v, '0', d - len);
        len = d;
      }
      ic->caret = static_cast<uint16_t>(len - d + 1);
      ic->options &= ~inp_opt_insert;
      ic->edit_state |= inp_es_point_passed;
      editor_sync_display(ic, w);
      return ed_moved;
    }
    if (past_decimals(ic, c)) return ed_refused;
    const int len = value_length(ic);
    if (len && len < d) {
      std::memmove(v + (d - len), v, len + 1);
      std::memset(v, '0', d - len);
      if (ic->caret != 0xFFFF) ic->caret = static_cast<uint16_t>(ic->caret + (d - len));
    }
    return checked(ic, w, c);
  }

  // Decimal-point style: digits go in before the point until "." is typed.
  if (ic->edit_state & inp_es_point_passed) {
    if (past_decimals(ic, c)) return ed_refused;
    if (c != '-') return checked(ic, w, c);
  }
  if (!v[0] || only_zeros(v)) {
    if (ic->maximum && d > ic->maximum) return ed_refused;
    std::memset(v, '0', d);
    v[d] = 0;
    ic->caret = static_cast<uint16_t>(d + 1);
  }
  if (c == '.') {
    const int len = value_length(ic);
    if (ic->maximum && len + d > ic->maximum) return ed_refused;
    // "-00" and "00" before the point become "-" and "".
    int lead = v[0] == '-' ? 1 : 0, zeros = 0;
    while (v[lead + zeros] == '0') ++zeros;
    std::memmove(v + lead, v + lead + zeros, len - lead - zeros + 1);
    const int kept = value_length(ic);
    std::memset(v + kept, '0', d);
    v[kept + d] = 0;
    ic->caret = static_cast<uint16_t>(kept + 1);
    ic->edit_state |= inp_es_point_passed;
    ic->options &= ~inp_opt_insert;
    return ed_changed;
  }
  if (digit(c) || !char_allowed(c, ic) || !v[0]) {
    if (v[0] == '-' && v[1] == '0') std::memmove(v + 1, v + 2, std::strlen(v + 2) + 1);
    return checked(ic, w, c);
  }
  toggle_leading(ic, static_cast<char>(c));
  return ed_changed;
}

// Time fields: a leading "A" or "P" toggled by the letters, ":" (also typed as ".") for minutes.
int32_t time_char(input_control *ic, PWS *w, int c) {
  if (c == '.') {
    c = ':';
    w->pws_flags9 |= pws9_time_point;
  }
  if (c == ':' || c == ';') {
    w->pws_flags9 |= pws9_time_colon;
    return checked(ic, w, ':');
  }
  const int up = c >= 'a' && c <= 'z' ? c - 32 : c;
  if (up == 'A' || up == 'P') {
    char *v = ic->value;
    if (v[0] == 'A' || v[0] == 'P') {
      const bool same = v[0] == up;
      toggle_leading(ic, v[0]);
      if (!same) toggle_leading(ic, static_cast<char>(up));
    } else {
      toggle_leading(ic, static_cast<char>(up));
    }
    return value_length(ic) >= 2 ? inp_exit_enter : 28;
  }
  return checked(ic, w, c);
}

// Case rules of options 0x8, 0x10 and 0x8000000.
int apply_case(const input_control *ic, const PWS *w, int c) {
  if (ic->options & inp_opt_upper) return str_upper_char(c);
  const bool automatic = !(globals_block()->system_flags & ed_gopt_no_case);
  const char *v = ic->value;
  const int caret = caret_of(ic);
  if ((ic->options & inp_opt_capitalise_words) && automatic && letter(c)) {
    const char before = caret > 1 ? v[caret - 2] : 0;
    if (caret <= 1 || before == ' ' || before == ',' || before == '.' || before == ':' ||
        before == ';')
      return w->shift_held ? lower(c) : str_upper_char(c);
  }
  if ((ic->options & inp_opt_capitalise) && automatic && letter(c)) {
    int i = caret - 2;
    while (i >= 0 && (v[i] == ' ' || v[i] == '\t')) --i;
    if (i < 0 || v[i] == '!' || v[i] == '.' || v[i] == '?') {
      if (capital(c) && w->shift_held) return lower(c);
      return str_upper_char(c);
    }
  }
  return c;
}

int32_t character_rules(input_control *ic, PWS *w, int c);

int32_t ordinary_char(input_control *ic, PWS *w, uint16_t key, bool first_key) {
  if (w->pmt_ctl.exit_code == 59) return 59;
  // Function keys and codes that are no character end the input with the key.
  if ((w->key_mods & key_mod_function) || key > 255) {
    ic->end_key = key;
    return ed_exit_function_key;
  }
  if (ic->options & inp_opt_read_only) return ed_refused;
  if (key == 0) return ed_refused;  // a NUL cannot be part of a value
  if (!ic->value) return ed_refused;
  if (!first_key) {
    editor_remove_selection(ic, w);
    return character_rules(ic, w, key);
  }
  // The first character replaces the value, but only once it is taken: a refused key leaves
  // the value as it was and the field still waiting for its first character.
  std::string kept(ic->value);
  const uint16_t caret = ic->caret, display_caret = ic->display_caret;
  clear_value(ic, w);
  const int32_t r = character_rules(ic, w, key);
  if (r == ed_refused) {
    std::strcpy(ic->value, kept.c_str());
    ic->caret = caret;
    ic->display_caret = display_caret;
    w->shown_length = static_cast<uint16_t>(kept.size());
    ic->edit_state &= ~inp_es_entered;
  }
  return r;
}

int32_t character_rules(input_control *ic, PWS *w, int c) {
  const uint32_t special = inp_opt_upper | inp_opt_capitalise_words | inp_opt_date |
                           inp_opt_yes_no | inp_opt_implied_decimals | inp_opt_capitalise;
  if (!(ic->options & special) && !(ic->options2 & (inp_opt2_time | inp_opt2_jump)))
    return checked(ic, w, c);

  if ((ic->options2 & inp_opt2_jump) && (c == '+' || c == '.')) {
    const char *v = ic->value;
    const char *next = std::strchr(v + std::min(caret_of(ic) - 1, value_length(ic)), c);
    if (next) ic->caret = static_cast<uint16_t>(next - v + 2);
    editor_sync_display(ic, w);
    return ed_changed;
  }
  if ((ic->options & inp_opt_date) && (c == '/' || c == '-')) return ed_refused;
  if (ic->options2 & inp_opt2_time) return time_char(ic, w, c);
  c = apply_case(ic, w, c);
  if (ic->options & inp_opt_yes_no) {
    if (c == '1')
      c = 'Y';
    else if (c == '0')
      c = 'N';
    else
      c = str_upper_char(c);
    if (c != 'A' && c != 'N' && c != 'Q' && c != 'Y') return ed_refused;
    w->char_to_type = static_cast<uint8_t>(c);
    return ed_type;
  }
  if (ic->options & inp_opt_implied_decimals) {
    if (const int d = editor_decimals(ic)) return implied_decimal_char(ic, w, c, d);
  }
  return checked(ic, w, c);
}

// Shift with up or down: the selection grows one line (a new one starts at the caret).
void grow_selection(input_control *ic, PWS *w, int lines) {
  const uint16_t line = std::max<uint16_t>(w->cur_line, 1);
  if (!w->sel_start_col || w->drag_prompt != w->cur_prompt) {
    w->drag_prompt = w->cur_prompt;
    w->sel_start_col = w->sel_end_col = static_cast<uint16_t>(caret_of(ic) + ic->fixed_before);
    w->sel_start_line = w->sel_end_line = line;
  }
  const int count =
      std::max<int32_t>(fld_text_count(nullptr, static_cast<int16_t>(w->cur_prompt)), 1);
  int end = w->sel_end_line + lines;
  if (end < 1 || end > count) w->pws_flags1 |= pws1_stay;
  w->sel_end_line = static_cast<uint16_t>(std::clamp(end, 1, count));
}

int page_rows(const PWS *w) {
  const prompt_rec *p = w->cur_prompt <= pws_prompts ? w->prompt_recs[w->cur_prompt] : nullptr;
  return p && p->page_lines ? p->page_lines : 1;
}

// The key map: pairs of (typed, replacement) bytes. Only character codes are mapped: a special
// key's code is no byte and passes as it is.
uint16_t mapped(const input_control *ic, uint16_t key) {
  const auto *m = reinterpret_cast<const unsigned char *>(ic->key_map);
  if (!m || key > 255) return key;
  for (; m[0] && m[0] < 128 && m[1]; m += 2)
    if (m[0] == key) return m[1];
  return key;
}

bool arrow_key(uint16_t k) {
  return (k >= 300 && k <= 303) || (k >= 439 && k <= 442) || (k >= 451 && k <= 454) ||
         (k >= 463 && k <= 466);
}

bool in_list(const char *list, uint16_t key) {
  if (!list || key == 0 || key > 255) return false;
  for (const auto *p = reinterpret_cast<const unsigned char *>(list); *p && *p < 128; ++p)
    if (*p == key) return true;
  return false;
}

}  // namespace

extern "C" {

int32_t edit_key(input_control *ic, PWS *w) {
  input_data *d = input_block_of(w);
  w->pws_flags1 &= ~pws1_page_mode;
  const bool first_key = !(ic->edit_state & inp_es_entered);
  ic->edit_state |= inp_es_entered;
  uint16_t key = mapped(ic, w->mouse_code);
  w->mouse_code = key;
  if (key == 302 || key == 303 || key == 530 || key == 531) {
    if (!w->caret_x_kept) w->caret_x_kept = w->caret_x;
  } else {
    w->caret_x_kept = 0;
  }
  if (key == 443) return ed_exit_previous;
  // A screen whose prompts are moved rather than typed into (the report designer's
  // launch-screen sample) takes every arrow key itself, with or without Shift, Ctrl or Alt.
  if ((w->pws_flags4 & pws4_arrows_out) && arrow_key(key)) {
    ic->end_key = key;
    return ed_exit_function_key;
  }
  if (!ic->value) return ed_none;
  w->shown_length = static_cast<uint16_t>(value_length(ic));
  const bool read_only = ic->options & inp_opt_read_only;
  const bool calc = d && d->calc_on;

  if (in_list(ic->exit_keys, key)) {
    if (key == '*' && first_key) {
      clear_value(ic, w);
      w->pws_flags1 |= pws1_value_changed;
    }
    return ed_exit_exit_key;
  }
  switch (key) {
    case 0:
      if (calc) return ed_refused;
      break;
    case 2:
      return read_only ? ed_refused : 12;
    case 3:
      if ((ic->options & inp_opt_hidden) && (ic->options & inp_opt_hidden_stars)) return ed_refused;
      copy_to_clipboard(ic, 0);
      return ed_none;
    case 4:
    case 309:
      return read_only ? ed_refused : delete_key(ic, w);
    case 6:
      return 58;
    case 7:
      return read_only ? ed_refused : 21;
    case 8:
      return read_only ? ed_refused : backspace_key(ic, w);
    case 9:
      return ed_exit_next;
    case 13:
      if (d) d->status_pair2 = inp_status_pair_lower;
      if ((ic->options & inp_opt_multi_line) && (ic->options2 & inp_opt2_list_editing) &&
          !read_only) {
        // Splits the line at the caret: the rest becomes a new line below it, and the value
        // (which the prompt stores into the current line) keeps what stood before the caret.
        const int16_t p = static_cast<int16_t>(w->cur_prompt);
        const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
        const int at = std::min(caret_of(ic), value_length(ic) + 1) - 1;
        if (at == 0) {
          fld_put(nullptr, p, line, ic->value);
          fld_ins_text(nullptr, p, line, "");
        } else {
          fld_put(nullptr, p, line, std::string(ic->value, at).c_str());
          fld_ins_text_after(nullptr, p, line, ic->value + at);
        }
        ic->value[at] = 0;
        ic->display_caret = 1;
      }
      return inp_exit_enter;
    case 15:
      return read_only ? ed_refused : 16;
    case 17:
      return toggle_insert(ic, w);
    case 18:
      return read_only ? ed_refused : 22;
    case 22:
      if (read_only) return ed_refused;
      if (w->pws_flags6 & pws6_queue_paste) {
        put_auto_spec_key(w, 22);
        return inp_exit_esc;
      }
      copy_from_clipboard(0);
      if (w->pws_flags9 & pws9_paste_no_store) {
        std::memset(ic->attributes, 0, inp_attr_bytes);
        build_field_template(ic, w);
      }
      return ed_none;
    case 24:
      if ((ic->options & inp_opt_hidden) && (ic->options & inp_opt_hidden_stars)) return ed_refused;
      copy_to_clipboard(ic, read_only ? 0 : 1);
      return ed_none;
    case 25:
      return read_only ? ed_refused : delete_to_end(ic, w);
    case 27:
      return inp_exit_esc;
    case 300:
      return caret_left(ic, w);
    case 301:
      return caret_right(ic, w);
    case 302:
      return 3;
    case 303:
      return 2;
    case 441:
      grow_selection(ic, w, -1);
      return 3;
    case 442:
      grow_selection(ic, w, 1);
      return 2;
    case 304:
      if (w->pws_flags3 & pws3_home_end_exit) return 7;
      return caret_home(ic, w);
    case 305:
      if (w->pws_flags3 & pws3_home_end_exit) return 10;
      return caret_end(ic, w);
    case 306:
      return 8;
    case 307:
      return 9;
    case 446:
    case 447:
      if (w->pws_flags9 & pws9_shift_page_select) {
        w->pws_flags1 |= pws1_page_mode;
        return key == 446 ? 24 : 23;
      }
      grow_selection(ic, w, key == 446 ? -page_rows(w) : page_rows(w));
      return key == 446 ? 8 : 9;
    case 311:
      if (d && d->auto_special) return ed_exit_help;
      break;
    case 451:
      return word_left(ic, w);
    case 452:
      return word_right(ic, w);
    case 454:
      if (ic->options & inp_opt_list_button) {
        if (w->lbx_held) return inp_exit_esc;
        inp_screen().paint_lbx_button(1, w->cur_prompt, w->cur_line);
        return 52;
      }
      [[fallthrough]];
    case 463:
    case 464:
    case 465:
    case 466: {
      if (w->lbx_held) return inp_exit_esc;
      w->pws_flags1 |= pws1_page_mode;
      static const int32_t codes[] = {20, 19, 17, 18};
      return codes[(key == 454 ? 466 : key) - 463];
    }
    case 455:
    case 459:
      w->pws_flags1 |= pws1_page_mode;
      return 23;
    case 456:
      return 7;
    case 457:
      return 10;
    case 458:
      w->pws_flags1 |= pws1_page_mode;
      return 24;
    case 460:
      if (d) {
        d->markup_view = !d->markup_view;
        if (d->markup_view)
          w->pws_flags4 |= pws4_markup_view;
        else
          w->pws_flags4 &= ~pws4_markup_view;
      }
      return ed_moved;  // shown at once, and no refusal signal
    case 461:
      return read_only ? ed_refused : 11;
    case 480:
      return 30;
    case 481:
      return 39;
    default:
      break;
  }
  return ordinary_char(ic, w, key, first_key);
}

}  // extern "C"
