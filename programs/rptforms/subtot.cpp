// Subtotals of a form: one shown at a time in prompts 62 to 78, all of them packed one per line
// in the store prompt 54 (items separated by 0xFE, lines inside an item by 0xFD); the subtotal
// number prompt's function and the test compile of one data line.
#include <algorithm>
#include <cstring>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "report/script/script.h"
#include "rptforms.h"

namespace {

// Moves a form's subtotals between the editing prompts and one packed line each in the store
// prompt, and test compiles single data lines. rg_store_subtot packs the prompts into the line
// named by the loaded number, and rg_load_subtot spreads a line back over them. get_subtot runs a
// letter command between the two: it stores first, then changes the store's lines and loads the
// chosen subtotal. The shown number may be freshly typed, so the loaded number tells whose data
// the prompts hold.
constexpr char item_sep = '\xFE';
constexpr char line_sep = '\xFD';
constexpr char elem_sep = '\xFF';
constexpr size_t item_max = 5999;
constexpr size_t packed_max = 9999;

// The items of a packed subtotal after the number and the controls' first line.
constexpr uint16_t packed_prompts[] = {63, 64, 65, 66, 67, 68, 70, 71, 72, 73, 74, 75, 76, 77, 78};

// Leading digits alone count: "12a" gives 12, while an empty text or " 5" gives 0, which callers
// take as no subtotal. The cap is tested after each digit, so v cannot overflow: 70000 returns
// 65535.
uint16_t number_in(uint16_t prompt) {
  const std::string t = rg_line(prompt);
  long v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 65535) return 65535;
  }
  return static_cast<uint16_t>(v);
}

std::string lines_of(const std::vector<std::string> &lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += elem_sep;
    out += lines[i];
  }
  return out;
}

void put_number(uint16_t prompt, uint32_t n) {
  rg_set_value(prompt, std::to_string(n));
}

}  // namespace

std::vector<std::string> rg_lines(uint16_t prompt) {
  std::vector<std::string> out;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(prompt));
  for (int32_t i = 1; i <= n; ++i) out.push_back(rg_line(prompt, static_cast<uint16_t>(i)));
  return out;
}

std::string rg_value(uint16_t prompt) {
  return lines_of(rg_lines(prompt));
}

void rg_set_value(uint16_t prompt, const std::string &value) {
  fld_put(nullptr, static_cast<int16_t>(prompt), 0, value.c_str());
}

void rg_clear_subtot() {
  // Prompt 69 lies inside the range but is not part of a packed subtotal, so it keeps its value.
  for (uint16_t p = rg_pmt::sub_controls; p <= rg_pmt::sub_justify; ++p)
    if (p != 69) rg_set_value(p, "");
}

void rg_load_subtot(uint16_t k) {
  if (k == 0) return;
  const std::string line = rg_line(rg_pmt::sub_store, k).substr(0, packed_max);
  if (line.empty()) {
    rg_clear_subtot();
  } else {
    // Must stay in the order in which rg_store_subtot packs: the number, the controls, then
    // packed_prompts.
    static constexpr uint16_t order[] = {53, 62, 63, 64, 65, 66, 67, 68, 70,
                                         71, 72, 73, 74, 75, 76, 77, 78};
    size_t at = 0;
    for (uint16_t p : order) {
      std::string item;
      if (at <= line.size()) {
        // The last item has no separator after it and ends at the line's end. With five characters
        // and separators at 1 and 3, at runs 0, 2, 4, 6; being past the end, 6 leaves the
        // remaining prompts empty instead of keeping the previous subtotal's values.
        const size_t end = std::min(line.find(item_sep, at), line.size());
        item = line.substr(at, end - at);
        at = end + 1;
      }
      if (item.size() > item_max) item.resize(item_max);
      for (char &c : item)
        if (c == line_sep) c = elem_sep;
      rg_set_value(p, item);
    }
  }
  // Written from k after the items, because a pasted line still carries the number of the subtotal
  // it was copied from.
  put_number(rg_pmt::sub_shown, k);
  put_number(rg_pmt::sub_loaded, k);
}

void rg_store_subtot() {
  // The line written is that of the loaded number. With 2 loaded and 5 just typed as shown, the
  // prompts still belong to 2.
  const uint16_t n = number_in(rg_pmt::sub_loaded);
  if (n != 0) {
    const int32_t stored = fld_text_count(nullptr, rg_pmt::sub_store);
    bool empty = true;
    // These six prompts alone decide whether a subtotal not yet stored is empty. One already
    // stored is packed again even when they are all blank.
    for (uint16_t p : {63, 66, 70, 71, 72, 76})
      if (!rg_value(p).empty()) empty = false;
    if (n > stored && empty) {
      rg_put(rg_pmt::sub_store, n, "");
      put_number(rg_pmt::sub_shown, n);
    } else {
      // A printed item with a mask but no row or column is placed at row 1, column 1.
      const std::vector<std::string> masks = rg_lines(76);
      for (size_t i = 0; i < masks.size(); ++i) {
        if (masks[i].empty()) continue;
        const auto line = static_cast<uint16_t>(i + 1);
        for (uint16_t p : {uint16_t(70), uint16_t(71)}) {
          const std::string v = rg_line(p, line);
          if (v.empty() || static_cast<unsigned char>(v[0]) >= 0x80) rg_put(p, line, "1");
        }
      }
      std::string packed = std::to_string(n);
      packed += item_sep;
      packed += rg_line(rg_pmt::sub_controls);
      for (uint16_t p : packed_prompts) {
        std::string v = rg_value(p);
        // 0xFF would end the store line early, since rg_line stops there. Blank lines between
        // filled ones keep their separators, so rows stay aligned across prompts; just the
        // trailing ones are dropped.
        for (char &c : v)
          if (c == elem_sep) c = line_sep;
        while (!v.empty() && v.back() == line_sep) v.pop_back();
        if (v.size() > item_max) v.resize(item_max);
        packed += item_sep;
        packed += v;
      }
      // Two items at their limit already make 11998 characters, so the total needs its own cap.
      // What is cut off at the end loads as empty items.
      if (packed.size() > packed_max) packed.resize(packed_max);
      rg_put(rg_pmt::sub_store, n, packed);
    }
  }
  rg_set_value(rg_pmt::sub_loaded, rg_line(rg_pmt::sub_shown));
}

void get_subtot(PWS *w, char letter) {
  rg_state &s = rg();
  rg_store_subtot();
  auto n = static_cast<int32_t>(number_in(rg_pmt::sub_shown));
  auto c = fld_text_count(nullptr, rg_pmt::sub_store);
  auto insert_empty = [&](int32_t at) {
    fld_ins_text(nullptr, rg_pmt::sub_store, static_cast<int16_t>(at), "");
    if (at > c + 1) rg_put(rg_pmt::sub_store, static_cast<uint16_t>(at), "");
    c = fld_text_count(nullptr, rg_pmt::sub_store);
  };
  switch (letter) {
    case 'N':
      if (rg_line(rg_pmt::sub_shown).empty()) n = 1;
      if (c == 0 || n > c) {
        if (n > c) n = c + 1;
        insert_empty(n);
      }
      break;
    case '1':
      ++n;
      if (n > c) {
        n = c + 1;
        insert_empty(n);
      }
      break;
    case '0':
      if (n > 1) --n;
      break;
    case 'I':
      if (n < 1) n = 1;
      insert_empty(n);
      break;
    case 'D':
      if (n != 0) {
        if (n <= c) fld_del_text(nullptr, rg_pmt::sub_store, static_cast<int16_t>(n));
        c = fld_text_count(nullptr, rg_pmt::sub_store);
        // Deleting 3 of 3 shows 2; deleting 2 of 3 stays at 2, now the former third. Deleting the
        // sole one reaches 0, and the prompts are blanked.
        if (n > c) --n;
        if (n == 0) {
          rg_clear_subtot();
          return;
        }
      }
      break;
    case 'C':
      // The number is kept, not the text, so P pastes what that line holds at the time of pasting.
      s.subtot_copy = static_cast<uint16_t>(n);
      break;
    case 'P':
      if (s.subtot_copy && n > 0) {
        const std::string copied = rg_line(rg_pmt::sub_store, s.subtot_copy);
        rg_put(rg_pmt::sub_store, static_cast<uint16_t>(n), copied);
        c = fld_text_count(nullptr, rg_pmt::sub_store);
      }
      break;
    default:
      break;
  }
  if (n == 0) return;
  put_number(rg_pmt::sub_shown, static_cast<uint32_t>(n));
  put_number(rg_pmt::sub_count, static_cast<uint32_t>(c));
  // While the number prompt is the current one, its input buffer must hold the new number as well.
  if (w && w->cur_prompt == rg_pmt::sub_shown) str_copy(std::to_string(n).c_str(), w->input_buf, 4);
  if (n > c)
    rg_clear_subtot();
  else
    rg_load_subtot(static_cast<uint16_t>(n));
  put_number(rg_pmt::sub_loaded, static_cast<uint32_t>(n));
  s.page_request = 4;
}

// Gives a sort segment's type name and size for the kind bas_evaluate reports. An unlisted kind
// gives a blank name and size 0.
rg_segment rg_segment_of(int16_t kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
      return {"_WORD", 2};
    case 5:
    case 11:
      return {"_LWORD", 4};
    case 6:
      return {"_DOUBLEINT", 8};
    case 7:
      return {"_FLOAT", 4};
    case 8:
      return {"_DOUBLE", 8};
    case 9:
      return {"_STRING", 14};
    case 10:
      return {"_BUFFER", 14};
    default:
      return {"", 0};
  }
}

void test_compil(PWS *w) {
  if (!w) return;
  rg_state &s = rg();
  const uint16_t p = w->cur_prompt;
  const uint16_t line = w->cur_line ? w->cur_line.load() : uint16_t(1);
  std::string text;
  auto starts_plain = [](const std::string &t) {
    return !t.empty() && static_cast<unsigned char>(t[0]) >= 1 &&
           static_cast<unsigned char>(t[0]) <= 127;
  };
  if (p == rg_pmt::total_names || p == rg_pmt::sub_total_names) {
    const std::string name = rg_line(p, line);
    if (!name.empty()) text = "double " + name;
  } else if (p == rg_pmt::var_types) {
    // A type or a name compiles just together with its partner on the same line, as in "string"
    // and "x" giving "string x". With the partner blank, text stays empty and nothing is compiled.
    const std::string names = rg_line(rg_pmt::var_names, line);
    if (starts_plain(names)) text = rg_line(p, line) + " " + names;
  } else if (p == rg_pmt::var_names) {
    const std::string types = rg_line(rg_pmt::var_types, line);
    if (starts_plain(types)) text = types + " " + rg_line(p, line);
  } else {
    text = rg_line(static_cast<uint16_t>(p + 1), line);
  }
  if (text.size() > 499) text.resize(499);
  if (text.empty()) {
    s.compile_type = 0;
    s.compile_size = 0;
    return;
  }
  // The flag marks this one compilation as a test and is cleared straight after, before the result
  // is evaluated.
  w->pws_flags6 |= pws6_test_compile;
  bas_compile_line(static_cast<int16_t>(w->db_number), text.c_str(), 3);
  w->pws_flags6 &= ~pws6_test_compile;
  int16_t kind = 0;
  uint16_t size = 0;
  bas_evaluate(&kind, &size);
  s.compile_type = kind;
  s.compile_size = size;
  if (p == rg_pmt::sort_segments) {
    const rg_segment seg = rg_segment_of(kind);
    rg_put(rg_pmt::segment_types, line, seg.type);
    rg_put(rg_pmt::segment_sizes, line, std::to_string(seg.size));
  }
}

void rg_get_subtot() {
  PWS *w = pws_preamble();
  if (!w) return;
  get_subtot(w, w->func_arg[0]);
}

void rg_test_compil() {
  PWS *w = pws_preamble();
  if (!w) return;
  test_compil(w);
}
