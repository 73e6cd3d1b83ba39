// The line-code column "+-" of the order lines: a click on a line cycles its markers; a click on
// the column title (with "ALLOW ORDER SUMMARY") hides the detail lines behind one group line and
// one offsetting line per group, or shows them again. The totals stand as they were: a group
// line and its offsetting line cancel out, and the hidden lines still count.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/line_groups.h"
#include "programs/common/money.h"
#include "sales.h"
#include "screen/mouse/mouse.h"

namespace {

memory_module *const running_screen = nullptr;

// Painting: one prompt's value at the current line; every value of the screen.
constexpr uint32_t redraw = 0x2000, redraw_values = 0x1 | 0x2000;
constexpr int32_t max_lines = 500;
constexpr size_t description_max = 1999;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string cut(const char *t, size_t max) {
  size_t n = 0;
  while (n < max && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}
std::string text(uint16_t p, int line, size_t max = 499) {
  return p ? cut(fld_text(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line)), max)
           : "";
}
void put(uint16_t p, int line, const std::string &t) {
  if (p) fld_put(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), t.c_str());
}
int64_t link(uint16_t p, int line) {
  return p ? fld_dint(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}
void put_link(uint16_t p, int line, int64_t v) {
  if (p)
    fld_put_dint(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}
bool has_link(uint16_t p, int line) {
  int missing = 1;
  if (p)
    fld_dint_chk(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), &missing);
  return !missing;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string ltrim(const std::string &s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// A decimal text read with `decimals` implied decimals.
int64_t scaled(const std::string &t, int32_t decimals) {
  char s[64];
  str_copy(t.c_str(), s, sizeof s - 1);
  str_to_scaled(s, decimals, sizeof s - 1);
  return sb_text_to_int64(s);
}
std::string whole(int64_t v) {
  char t[32];
  return sb_int64_to_text(low_word(v), high_word(v), t, sizeof t - 1);
}
// A 4-decimal quantity as the line shows it.
std::string quantity_text(int64_t q4) {
  char t[40];
  str_copy(whole(q4).c_str(), t, sizeof t - 1);
  str_insert_point(t, 4, sizeof t - 1);
  str_trim_zeros(t);
  if (!t[0] || !std::strcmp(t, "-0")) return "0";
  return t;
}

// The order's line columns: every prompt from the first to the last of them.
struct line_columns {
  uint16_t codes, QO, ND, IN, DS, UP, XP, AC, TX;
  uint16_t first = 0, last = 0;
  bool two_decimals;
};
line_columns columns_of(const so_block *b) {
  line_columns c{b->pmt[so_plus_minus],
                 b->pmt[so_QO],
                 b->pmt[so_ND],
                 b->pmt[so_IN],
                 b->pmt[so_DS],
                 b->pmt[so_UP],
                 b->pmt[so_XP],
                 b->pmt[so_AC],
                 b->pmt[so_TX],
                 0,
                 0,
                 b->up_decimals == 2};
  const uint16_t labels[] = {so_plus_minus, so_QO, so_ND, so_IN, so_DS, so_PC, so_UP, so_XP,
                             so_AC,         so_TX, so_UC, so_KT, so_KP, so_OO, so_n0, so_n9};
  for (uint16_t l : labels) {
    const uint16_t p = b->pmt[l];
    if (!p) continue;
    // The hidden links after "IN" and "AC" are line columns too.
    const uint16_t end = (l == so_AC) ? p + 5 : (l == so_IN) ? p + 3 : p;
    if (!c.first || p < c.first) c.first = p;
    if (end > c.last) c.last = end;
  }
  return c;
}

// Unit prices in four decimals, whatever the screen shows.
int64_t unit_price(const line_columns &c, int line) {
  const std::string t = text(c.UP, line);
  if (t.empty()) return 0;
  const int64_t v = sb_text_to_int64(t.c_str());
  return c.two_decimals ? v * 100 : v;
}
void put_unit_price(const line_columns &c, int line, int64_t price4) {
  put(c.UP, line, whole(c.two_decimals ? sales_money(money_rescale(price4, 4, 2)) : price4));
}

// A line inserted at / removed from every line column (its text and its 64-bit value).
void insert_line(const line_columns &c, int line) {
  for (uint16_t p = c.first; p && p <= c.last; ++p) {
    fld_ins_text(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), "");
    if (fld_dint_count(running_screen, static_cast<int16_t>(p)) >= line)
      fld_ins_dint(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), 0, 0);
  }
}
void remove_line(const line_columns &c, int line) {
  for (uint16_t p = c.first; p && p <= c.last; ++p) {
    fld_del_text(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line));
    if (fld_dint_count(running_screen, static_cast<int16_t>(p)) >= line)
      fld_del_dint(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line));
  }
}
void blank_line(const line_columns &c, int line) {
  for (uint16_t p = c.first; p && p <= c.last; ++p) {
    put(p, line, "");
    if (has_link(p, line)) put_link(p, line, 0);
  }
}
std::vector<std::string> all_codes(const line_columns &c) {
  std::vector<std::string> codes;
  const int32_t n = fld_text_count(running_screen, static_cast<int16_t>(c.codes));
  for (int32_t i = 1; i <= n && i <= max_lines; ++i) codes.push_back(text(c.codes, i));
  return codes;
}

void click_line(const sales_profile &P, PWS *w, const line_columns &c) {
  sales_did_it_change(P);
  const int line = w->cur_line ? static_cast<int>(w->cur_line) : 1;
  const line_click r =
      line_codes_click(text(c.codes, line), line == 1, line > 1 ? text(c.codes, line - 1) : "",
                       text(c.codes, line + 1), "-");
  if (r.below_changed) put(c.codes, line + 1, r.below);
  put(c.codes, line, r.codes);
  prompt(redraw, c.codes);
  w->pws_flags1 |= pws1_stay;
}

void show_detail(const line_columns &c) {
  for (const show_step &s : line_groups_show(all_codes(c))) {
    switch (s.op) {
      case show_op::unmark:
        put(c.codes, s.line, line_codes_without(text(c.codes, s.line), "H-"));
        break;
      case show_op::remove:
        remove_line(c, s.line);
        break;
      case show_op::blank:
        blank_line(c, s.line);
        break;
    }
  }
}

// What a group line takes from the first line of its group.
struct kept_account {
  std::string text, tax;
  int64_t links[6] = {};
};
kept_account keep_account(const line_columns &c, int line) {
  kept_account k;
  k.text = text(c.AC, line, 39);
  k.tax = text(c.TX, line, 3);
  for (int j = 0; j < 6; ++j) {
    // The profit-center links count only as far as they run unbroken; the job always does.
    if (j >= 2 && j <= 4 && !k.links[j - 1]) continue;
    k.links[j] = link(static_cast<uint16_t>(c.AC + j), line);
  }
  return k;
}
void put_account(const line_columns &c, int line, const kept_account &k) {
  put(c.AC, line, k.text);
  for (int j = 0; j < 6 && c.AC; ++j) put_link(static_cast<uint16_t>(c.AC + j), line, k.links[j]);
  put(c.TX, line, k.tax);
}

// A detail line's piece of the group description: its share, unit and description.
std::string piece_of(int16_t db, const line_columns &c, int line, int64_t groups4,
                     bool use_description) {
  const std::string own = rtrim(text(c.DS, line));
  if (own.empty()) return "";
  const int64_t dma = link(c.IN, line);
  const uint16_t file = dma > 0 ? dadfil(db, get_item_table) : 0;
  module_ptr item(file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
  std::string unit = item ? rtrim(cut(fld_text(item.get(), 36, 1), 99)) : "";
  if (unit.empty()) unit = "ea";
  std::string name = item ? rtrim(cut(fld_text(item.get(), use_description ? 2 : 1, 1), 499)) : "";
  if (name.empty()) name = own;
  return ltrim(line_group_share(scaled(text(c.ND, line), 4), groups4) + " " + unit + " " + name);
}

void hide_detail(PWS *w, const line_columns &c) {
  char setting[8] = "";
  up_setting(nullptr, 0, "ASSEMBLY USE DESCRIPTION", setting, sizeof setting - 1);
  const bool use_description = setting[0] == 'Y' || setting[0] == 'y';
  const auto db = static_cast<int16_t>(w->db_number);
  const auto separator = [&c](uint16_t g) { return text(c.DS, g).empty() && !link(c.IN, g); };
  int32_t count = 0;
  for (int i = 1; i <= max_lines;) {
    // A blank separator keeps a 0 in the item column once it has been a line: it ends the
    // walk as a line that never had an item does.
    if (separator(static_cast<uint16_t>(i))) break;
    if (count == 0) {
      std::string nd = text(c.ND, i);
      char t[64];
      str_copy(nd.c_str(), t, sizeof t - 1);
      if (!str_trim_zeros(t)[0]) {
        ++i;
        continue;
      }
    }
    ++count;
    const std::string question = "How many items does the " + std::to_string(count) +
                                 line_group_ordinal(count) + " group represent (0 to stop): ";
    char answer[64] = "";
    if (!msg_input(msg_default_no | msg_note | msg_typed, question.c_str(), 0, 0, answer, "",
                   sizeof answer - 1))
      break;
    const int64_t n = scaled(answer, 4);
    // No group is a negative number of items either.
    if (n <= 0) break;
    const kept_account account = keep_account(c, i);
    const int s = line_group_end(static_cast<uint16_t>(i), max_lines, separator);
    if (s > max_lines) break;
    std::string description;
    int64_t total = 0;
    for (int g = i; g < s; ++g) {
      const std::string piece = piece_of(db, c, g, n, use_description);
      if (!piece.empty()) {
        description += piece + ", ";
        if (description.size() > description_max) description.resize(description_max);
      }
      total +=
          sales_money(money_mul_div(scaled(text(c.ND, g), 4), unit_price(c, g), money_rate_one));
      put(c.codes, g, line_codes_with(text(c.codes, g), "H,-"));
    }
    description = rtrim(description);
    if (!description.empty() && description.back() == ',') description.pop_back();

    insert_line(c, s);
    const std::string q = quantity_text(n);
    const int64_t price = total * 1000000 / n;
    for (int line : {s, s + 1}) {
      const bool group = line == s;
      put(c.QO, line, q);
      put(c.ND, line, q);
      put(c.DS, line, group ? description : "");
      put_unit_price(c, line, group ? price : -price);
      put(c.XP, line, whole(group ? total : -total));
      put_account(c, line, account);
      put(c.codes, line, group ? "S" : "R,-");
    }
    i = s + 2;
  }
}

void click_title(const sales_profile &P, PWS *w, const line_columns &c) {
  const so_block *b = sales_block_of(w, P);
  if (!b->shared.allow_order_summary) return;
  const bool hidden = line_codes_hidden(all_codes(c));
  w->button_held = 0;
  if (!msg_ask(msg_default_no | msg_yes_no, hidden ? "Show order detail" : "Hide order detail", 10,
               20))
    return;
  sales_did_it_change(P);
  if (hidden)
    show_detail(c);
  else
    hide_detail(w, c);
  // The totals are worked out again from the lines as they now stand (they come out the
  // same), and every value is painted again: lines came and went.
  const uint16_t here = w->cur_prompt;
  sales_quantity(P);
  w->cur_prompt = here;
  prompt(redraw_values, 0);
}

}  // namespace

int16_t sales_line_code(const sales_profile &P) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  so_block *b = sales_block_of(w, P);
  if (!b) return 0;
  const line_columns c = columns_of(b);
  if (!c.codes || w->cur_prompt != c.codes || w->click_prompt != c.codes) return 0;
  if (w->press_part == hit_patch_inside)
    click_title(P, w, c);
  else
    click_line(P, w, c);
  return 0;
}
