// The line-code column "+-" of the invoice lines: a click on a line cycles its markers; a click
// on the column title (with "ALLOW ORDER SUMMARY") hides the detail lines of each group behind a
// summary line and a reversing line, or shows them again. The two lines of a group cancel out,
// so the invoice's total stands as it was.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "billing.h"
#include "common/get.h"
#include "common/record.h"
#include "common/screen.h"
#include "invoice_prompts.h"
#include "line_range.h"
#include "programs/common/line_groups.h"
#include "programs/common/money.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/mouse/mouse.h"
#include "si_prompt.h"

namespace {

constexpr int16_t lines_max = 500;  // the most lines an invoice holds
// Painting: one prompt's value at the current line; every value of the screen.
constexpr uint32_t redraw = 0x2000, redraw_values = 0x1 | 0x2000;
constexpr size_t description_max = 1999;
constexpr size_t account_text_max = 39, tax_text_max = 3;
constexpr int64_t one_million = 1000000;

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string codes_at(const si_block *b, int16_t line) {
  return si_cut(si_text(b, si_plus_minus, line), line_codes_max);
}
void put_codes(const si_block *b, int16_t line, const std::string &codes) {
  si_put(b, si_plus_minus, codes.c_str(), line);
}
std::vector<std::string> all_codes(const si_block *b) {
  std::vector<std::string> codes;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(si_pmt(b, si_plus_minus)));
  for (int16_t i = 1; i <= n && i <= lines_max; ++i) codes.push_back(codes_at(b, i));
  return codes;
}

// Unit prices with four decimals, whatever the "UP" prompt shows; empty when it does not fit.
std::optional<int64_t> unit_price(const si_block *b, int16_t line) {
  const int64_t v = si_number(si_text(b, si_UP, line));
  return b->up_mode == 2 ? money_rescale(v, 2, 4) : v;
}
std::string unit_price_text(const si_block *b, int64_t price4) {
  if (b->up_mode == 2) price4 = money_rescale(price4, 4, 2).value_or(0);
  return si_number_text(price4);
}

// quantity (4 decimals) x price (4 decimals) in hundredths; empty when it does not fit.
std::optional<int64_t> extension(int64_t quantity, std::optional<int64_t> price) {
  if (!price) return std::nullopt;
  return money_mul_div(quantity, *price, one_million);
}

void click_line(PWS *w, const si_block *b) {
  did_it_change();
  const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
  const line_click r =
      line_codes_click(codes_at(b, line), line == 1, line > 1 ? codes_at(b, line - 1) : "",
                       codes_at(b, static_cast<int16_t>(line + 1)), "+");
  if (r.below_changed) put_codes(b, static_cast<int16_t>(line + 1), r.below);
  put_codes(b, line, r.codes);
  prompt(redraw, si_pmt(b, si_plus_minus));
  w->pws_flags1 |= pws1_stay;
}

// Every column of the line emptied, text and 64-bit value.
void blank_line(PWS *w, const si_block *b, int16_t line) {
  const si_line_columns c = si_line_range(w, b);
  for (uint16_t p = c.first; c.first && p <= c.last; ++p) {
    si_prompt_put(p, line, "");
    if (si_prompt_link(p, line)) si_prompt_put_link(p, line, 0);
  }
}

void show_detail(PWS *w, const si_block *b) {
  for (const show_step &s : line_groups_show(all_codes(b))) {
    const auto line = static_cast<int16_t>(s.line);
    switch (s.op) {
      case show_op::unmark:
        put_codes(b, line, line_codes_without(codes_at(b, line), "H-"));
        break;
      case show_op::remove:
        si_line_delete(w, b, line);
        break;
      case show_op::blank:
        blank_line(w, b, line);
        break;
    }
  }
}

// What the two lines of a group take from the group's first line.
struct kept_account {
  std::string text, tax;
  int64_t links[6] = {};
};
kept_account keep_account(const si_block *b, int16_t line) {
  kept_account k;
  k.text = si_cut(si_text(b, si_AC, line), account_text_max);
  k.tax = si_cut(si_text(b, si_TX, line), tax_text_max);
  const uint16_t ac = si_pmt(b, si_AC);
  for (int j = 0; j < 6 && ac; ++j)
    k.links[j] = si_prompt_link(static_cast<uint16_t>(ac + j), line);
  return k;
}
void put_account(const si_block *b, int16_t line, const kept_account &k) {
  const uint16_t ac = si_pmt(b, si_AC);
  si_put(b, si_AC, k.text.c_str(), line);
  for (int j = 0; j < 6 && ac; ++j)
    si_prompt_put_link(static_cast<uint16_t>(ac + j), line, k.links[j]);
  si_put(b, si_TX, k.tax.c_str(), line);
}

// A detail line's piece of the group description: its share of one group, its unit and its
// name; "" for a line without a description.
std::string piece_of(const si_block *b, int16_t db, int16_t line, int64_t groups4,
                     bool use_description) {
  const std::string own = trimmed(si_text(b, si_DS, line));
  if (own.empty()) return "";
  const int64_t dma = si_link(b, si_IN, line);
  const si_module_ptr item = si_read(db, dma, dma > 0 ? dadfil(db, get_item_table) : 0);
  std::string unit = item ? trimmed(si_field_text(item.get(), 36, 1)) : "";
  if (unit.empty()) unit = "ea";
  std::string name = item ? trimmed(si_field_text(item.get(), use_description ? 2 : 1, 1)) : "";
  if (name.empty()) name = own;
  const int64_t shipped = si_scaled_quantity(si_text(b, si_QS, line));
  return trimmed(line_group_share(shipped, groups4) + " " + unit + " " + name);
}

// The box build's group line: each line's share of one group (q, 4 decimals) times its unit
// price gives the price of one group; the amount is that price times the groups. Unit prices
// are taken with four decimals whatever "UP" shows, so the amount is in hundredths either way.
struct group_price {
  int64_t price4 = 0;  // the group line's unit price, 4 decimals
  int64_t amount = 0;  // its amount, hundredths
};
// Empty when a price or the sum does not fit 64 bits.
std::optional<group_price> box_group_price(const si_block *b, int16_t first, int16_t end,
                                           int64_t groups4) {
  money_wide sum = 0;
  for (int16_t g = first; g < end; ++g) {
    if (trimmed(si_text(b, si_DS, g)).empty()) continue;
    const auto q = money_mul_div(si_scaled_quantity(si_text(b, si_QS, g)), money_one, groups4);
    const auto price = unit_price(b, g);
    if (!q || !price || !money_add_product(sum, *price, *q)) return std::nullopt;
  }
  group_price p;
  const auto price4 = money_div_round(sum, money_one);
  const auto amount = price4 ? money_mul_div(*price4, groups4, one_million) : std::nullopt;
  if (!amount) return std::nullopt;
  p.price4 = *price4;
  p.amount = *amount;
  return p;
}

// The number of items the group stands for (4 decimals), asked until it is more than 0: the
// group's price is divided by it. -1 when the user cancels (or, where 0 stops, answers 0).
int64_t ask_groups(const std::string &question, bool zero_stops) {
  for (;;) {
    char answer[64] = "";
    if (!msg_input(msg_default_no | msg_note | msg_typed, question.c_str(), 0, 0, answer, "",
                   sizeof answer - 1))
      return -1;
    const int64_t n = si_scaled_quantity(answer);
    // No group stands for a negative number of items either.
    if (n > 0) return n;
    if (zero_stops) return -1;
    msg_show(si_styled(msg_refusal), "A group must represent more than 0 items");
  }
}

void hide_detail(PWS *w, const si_block *b) {
  // The box build asks for every group, has no 0 to stop, and names items by their field 1.
  const bool box = (si_current_profile().features & si_feature_box_prompts) != 0;
  char setting[8] = "";
  if (!box) up_setting(nullptr, 0, "ASSEMBLY USE DESCRIPTION", setting, sizeof setting - 1);
  const bool use_description = setting[0] == 'Y' || setting[0] == 'y';
  const auto db = static_cast<int16_t>(w->db_number);
  const auto separator = [b](uint16_t g) {
    const auto l = static_cast<int16_t>(g);
    return si_text(b, si_DS, l).empty() && !si_link(b, si_IN, l);
  };
  int16_t last = si_last_line(w, b);
  int32_t count = 0;
  for (int16_t i = 1; i <= last;) {
    // The first group starts at the first line that ships something.
    if (!box && count == 0 && si_text(b, si_QS, i).empty()) {
      ++i;
      continue;
    }
    // A group needs a line of its own: a blank line ends the walk.
    if (separator(static_cast<uint16_t>(i))) break;
    ++count;
    const std::string question = "How many items does the " + std::to_string(count) +
                                 line_group_ordinal(count) +
                                 (box ? " group represent: " : " group represent (0 to stop): ");
    const int64_t n = ask_groups(question, !box);
    if (n <= 0) break;
    const auto s =
        static_cast<int16_t>(line_group_end(static_cast<uint16_t>(i), lines_max, separator));
    // The group's two lines must fit: the walk stops before it marks anything of this group.
    if (s + 1 > lines_max || si_line_in_use(w, b, lines_max)) {
      msg_show(msg_note, "Invoice can't have more than 500 lines");
      break;
    }
    // A group whose price or amount does not fit cannot be summed up: the walk stops before
    // it marks anything of this group, as it does when the lines run out.
    std::optional<int64_t> total = 0, price;
    if (box) {
      if (const std::optional<group_price> p = box_group_price(b, i, s, n))
        price = p->price4, total = p->amount;
    } else {
      for (int16_t g = i; g < s && total; ++g)
        if (const auto e = extension(si_scaled_quantity(si_text(b, si_QS, g)), unit_price(b, g)))
          total = money_add(*total, *e);
        else
          total.reset();
      if (total) price = money_mul_div(*total, one_million, n);
    }
    if (!price || !total) break;
    // The reversing line takes both back.
    const auto back_price = money_sub(0, *price), back_total = money_sub(0, *total);
    if (!back_price || !back_total) break;

    const kept_account account = keep_account(b, i);
    std::string description;
    for (int16_t g = i; g < s; ++g) {
      const std::string piece = piece_of(b, db, g, n, use_description);
      if (!piece.empty()) description += piece + ", ";
      put_codes(b, g, line_codes_with(codes_at(b, g), "H,-"));
    }
    if (description.size() >= 2) description.resize(description.size() - 2);
    description = si_cut(description, description_max);

    // The empty line that ends the group becomes the reversing line, below the summary line.
    si_line_insert_after(w, b, static_cast<int16_t>(s - 1));
    const std::string q = si_quantity_text(n);
    for (const int16_t line : {s, static_cast<int16_t>(s + 1)}) {
      const bool summary = line == s;
      si_put(b, si_QO, q.c_str(), line);
      si_put(b, si_QS, q.c_str(), line);
      si_put(b, si_DS, summary ? description.c_str() : "", line);
      si_put(b, si_UP, unit_price_text(b, summary ? *price : *back_price).c_str(), line);
      si_put(b, si_AM, si_number_text(summary ? *total : *back_total).c_str(), line);
      put_account(b, line, account);
      put_codes(b, line, summary ? "S" : "R,-");
    }
    last = std::max<int16_t>(static_cast<int16_t>(last + 1), static_cast<int16_t>(s + 1));
    i = static_cast<int16_t>(s + 2);
  }
}

void click_title(PWS *w, const si_block *b) {
  if (!b->allow_order_summary) return;
  const bool hidden = line_codes_hidden(all_codes(b));
  w->button_held = 0;
  if (!msg_ask(msg_default_no | msg_yes_no, hidden ? "Show invoice detail" : "Hide invoice detail",
               10, 20))
    return;
  did_it_change();
  if (hidden)
    show_detail(w, b);
  else
    hide_detail(w, b);
  // Lines came and went: every value is painted again.
  prompt(redraw_values, 0);
}

}  // namespace

extern "C" int16_t LineCode() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  const uint16_t codes = si_pmt(b, si_plus_minus);
  if (!codes || w->cur_prompt != codes || w->click_prompt != codes) return 0;
  if (w->press_part == hit_patch_inside)
    click_title(w, b);
  else
    click_line(w, b);
  return 0;
}
