// The box build's steps of the line handler: a quantity entered for a category item shared out
// over the items of its category in proportion to the stock each has available, and the stock
// check that holds an ordered quantity to what is in stock (off unless switched on).
//
// The shares are worked out in memory: the category item's record is only read, so an invoice
// abandoned after the shares leaves it as it was. The members go into lines inserted below the
// category line, as a kit's components do, and the lines already there move down.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "boxinv.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "line_range.h"
#include "programs/common/money.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "si_prompt.h"

namespace {

constexpr int64_t one = 10000;  // 1 at four implied decimals
constexpr int16_t lines_max = 500;
constexpr int16_t item_category_index = 4;  // "INVENTORY" index 4: category, then number
constexpr size_t category_key_bytes = 12;
constexpr size_t code_max = 39;  // a category's code and a price text as the line keeps them
constexpr uint16_t ev_next = 1;

std::atomic<bool> stock_check_on{false};
std::atomic<bool> stock_check_played{false};

using wide = money_wide;

// Category texts compare without regard to case, as the category index keeps them.
bool same_text(const std::string &a, const std::string &b) {
  return str_compare_nocase(a.c_str(), b.c_str()) == 0;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

uint16_t item_file(int16_t db) {
  return dadfil(db, get_item_table);
}

// The stock on hand of an item: its quantity-table entries (field 8) added up.
int64_t on_hand(memory_module *item) {
  int64_t total = 0;
  const int32_t n = fld_text_count(item, 8);
  for (int16_t e = 1; e <= n; ++e) {
    const std::string t = si_field_text(item, 8, e);
    if (!t.empty()) total += sb_text_to_int64(t.c_str());
  }
  return total;
}

// What the invoice's other lines order of the item.
int64_t ordered_elsewhere(PWS *w, const si_block *b, int16_t line, int64_t item_dma) {
  int64_t total = 0;
  const int16_t last = si_last_line(w, b);
  for (int16_t j = 1; j <= last; ++j)
    if (j != line && si_link(b, si_IN, j) == item_dma)
      total += si_scaled_quantity(si_text(b, si_QO, j));
  return total;
}

// A member of a category with the stock it has available for this line.
struct member {
  int64_t dma;
  std::string code;
  int64_t available;
  int64_t share = 0;
};

// The category index's key of a category: its text upper-cased without blanks, cut to the key.
void category_key(const std::string &category, uint8_t *key) {
  size_t n = 0;
  for (unsigned char c : category) {
    if (n == category_key_bytes) break;
    if (c != ' ') key[n++] = static_cast<uint8_t>(str_upper_char(c));
  }
}

// The items of the category other than the category item itself, in index order.
std::vector<member> members_of(PWS *w, const si_block *b, int16_t db, int16_t line,
                               const std::string &category, int64_t category_dma) {
  std::vector<member> found;
  const uint16_t file = item_file(db);
  if (!file) return found;
  const si_module_ptr index(idx_open(db, static_cast<int16_t>(file), item_category_index));
  if (!index) return found;
  uint8_t want[category_key_bytes] = {};
  category_key(category, want);
  uint8_t key[256] = {};
  std::memcpy(key, want, sizeof want);
  for (int64_t r = ixbest(db, index.get(), key); r; r = ixstep(db, index.get(), key, 1)) {
    if (std::memcmp(key, want, sizeof want) != 0) break;
    if (r == category_dma) continue;
    const si_module_ptr rec = si_read(db, r, file);
    // The key holds the category's first characters only.
    if (!rec || !same_text(trimmed(si_field_text(rec.get(), 26, 1)), category)) continue;
    const int64_t available = on_hand(rec.get()) - ordered_elsewhere(w, b, line, r);
    found.push_back({r, si_field_text(rec.get(), 1, 1), available});
  }
  return found;
}

// The category of the line's item when that item is a category item (its code is its
// category); empty otherwise.
std::string category_of_line(const si_block *b, int16_t db, int16_t line, int64_t *dma) {
  *dma = si_link(b, si_IN, line);
  const si_module_ptr item = si_read(db, *dma, item_file(db));
  if (!item) return "";
  const std::string code = trimmed(si_field_text(item.get(), 1, 1));
  if (code.empty() || code.size() > code_max) return "";
  if (!same_text(trimmed(si_field_text(item.get(), 26, 1)), code)) return "";
  return code;
}

// What the members have available, added up: the category's stock for this line.
int64_t category_stock(const std::vector<member> &members) {
  int64_t s = 0;
  for (const member &m : members)
    if (m.available > 0) s += m.available;
  return s;
}

bool check_applies(PWS *w) {
  if (!stock_check_on.load()) return false;
  return !w->auto_mode.load() || stock_check_played.load();
}

// The quantity of line `line` lowered to what is available, with the reason shown.
void lower_to(PWS *w, const si_block *b, int16_t db, int16_t line, int64_t available) {
  si_put(b, si_QO, si_quantity_text(available).c_str(), line);
  w->cur_prompt = si_pmt(b, si_QO);
  w->cur_line = static_cast<uint16_t>(line);
  w->pws_flags1 |= pws1_stay;
  const si_module_ptr item = si_read(db, si_link(b, si_IN, line), item_file(db));
  const std::string code = item ? si_field_text(item.get(), 1, 1) : si_text(b, si_IN, line);
  const std::string description = item ? si_field_text(item.get(), 2, 1) : si_text(b, si_DS, line);
  msg_show(0, (code + " - " + description + "\rNot enough of this item in inventory").c_str());
}

// Each share: the member's part of the stock, as a fraction with four decimals, of the
// quantity. The rounding is settled on the last share (or on the largest, when the last would
// be left with nothing), so that the shares add up to the quantity. false: nothing to share.
bool work_out_shares(std::vector<member> &members, int64_t stock, int64_t quantity) {
  std::vector<member> shared;
  for (member &m : members) {
    if (m.available <= 0) continue;
    const auto fraction = money_mul_div(m.available, one, stock);
    const auto share = fraction ? money_mul_div(*fraction, quantity, one) : std::nullopt;
    if (!share || *share <= 0) continue;
    m.share = *share;
    shared.push_back(m);
  }
  if (shared.empty()) return false;
  wide sum = 0;
  for (const member &m : shared) sum += m.share;
  const wide off = sum - quantity;
  if (off != 0) {
    member *fix = &shared.back();
    if (fix->share - off <= 0)
      fix = &*std::max_element(shared.begin(), shared.end(),
                               [](const member &a, const member &c) { return a.share < c.share; });
    if (fix->share - off <= 0) return false;
    fix->share = static_cast<int64_t>(fix->share - off);
  }
  members = std::move(shared);
  return true;
}

// Runs the item handler on the member line `at`, then the line handler at its ordered
// quantity, as if each had been typed; the line keeps the category line's price.
void settle_member_line(PWS *w, si_block *b, int16_t at, const member &m,
                        const std::string &price) {
  const std::string shared = si_quantity_text(m.share);
  w->cur_line = static_cast<uint16_t>(at);
  str_copy(m.code.c_str(), w->input_buf, sizeof w->input_buf - 1);
  w->cur_prompt = si_pmt(b, si_IN);
  w->pmt_ctl.exit_code = ev_next;
  globals_block()->shared_result = 1;  // a new item: the line is priced from it
  inventory();
  // The member itself, whatever else its code might find.
  w->cur_line = static_cast<uint16_t>(at);
  if (si_link(b, si_IN, at) != m.dma) {
    si_put(b, si_IN, m.code.c_str(), at);
    si_put_link(b, si_IN, m.dma, at);
    si_line_detail(w, static_cast<uint16_t>(w->db_number), nullptr);
  }
  si_put(b, si_UP, price.c_str(), at);
  si_put(b, si_AM, "", at);
  w->cur_prompt = si_pmt(b, si_QO);
  w->pmt_ctl.exit_code = ev_next;
  str_copy(shared.c_str(), w->input_buf, sizeof w->input_buf - 1);
  str_copy(shared.c_str(), w->entry_value, sizeof w->entry_value - 1);
  b->line_fill_busy = 0;
  quantity();
  b->line_fill_busy = 1;
}

bool share_category(PWS *w, int16_t line) {
  si_block *b = si_block_of(w);
  if (!b || line < 1) return false;
  const auto db = static_cast<int16_t>(w->db_number);
  int64_t category_dma = 0;
  const std::string category = category_of_line(b, db, line, &category_dma);
  if (category.empty()) return false;
  int64_t wanted = si_scaled_quantity(si_text(b, si_QO, line));
  if (wanted <= 0) return false;
  const std::string price = si_cut(si_text(b, si_UP, line), code_max);

  std::vector<member> members = members_of(w, b, db, line, category, category_dma);
  const int64_t stock = category_stock(members);
  if (check_applies(w) && wanted > stock) {
    wanted = stock;
    lower_to(w, b, db, line, stock);
    si_put(b, si_QS, si_quantity_text(stock).c_str(), line);
  }
  if (stock <= 0 || wanted <= 0 || !work_out_shares(members, stock, wanted)) {
    msg_show(msg_note, ("Category " + category + " has no stock to share out").c_str());
    return false;
  }
  if (si_last_line(w, b) + static_cast<int>(members.size()) > lines_max) {
    msg_show(msg_note, "Invoice can't have more than 500 lines");
    return false;
  }

  // What the handler was called with, given back when the member lines are settled.
  const uint16_t event = w->pmt_ctl.exit_code;
  char input[sizeof w->input_buf];
  char entry[sizeof w->entry_value];
  std::memcpy(input, w->input_buf, sizeof input);
  std::memcpy(entry, w->entry_value, sizeof entry);
  const int64_t result = globals_block()->shared_result;
  const uint32_t flags3 = w->pws_flags3;

  for (size_t i = 0; i < members.size(); ++i) {
    const auto at = static_cast<int16_t>(line + 1 + static_cast<int>(i));
    si_line_insert_after(w, b, static_cast<int16_t>(at - 1));
    const std::string q = si_quantity_text(members[i].share);
    si_put(b, si_QO, q.c_str(), at);
    si_put(b, si_QS, q.c_str(), at);
    si_put(b, si_IN, members[i].code.c_str(), at);
    si_put_link(b, si_IN, members[i].dma, at);
    si_put(b, si_UP, price.c_str(), at);
  }
  // The category line stays as the heading of its members: it bills nothing and moves no
  // stock of the category item, whose quantity its members now carry. It keeps a description,
  // since filing takes a line with neither amount nor description for the end of the lines.
  for (si_label l : {si_UP, si_AM, si_UC, si_KP}) si_put(b, l, "", line);
  if (si_text(b, si_DS, line).empty()) {
    const si_module_ptr head = si_read(db, category_dma, item_file(db));
    const std::string d = head ? si_field_text(head.get(), 2, 1) : "";
    si_put(b, si_DS, (d.empty() ? category : d).c_str(), line);
  }
  if (const uint16_t in = si_pmt(b, si_IN))
    for (int k = 0; k < 4; ++k) si_prompt_put_link(static_cast<uint16_t>(in + k), line, 0);

  w->pws_flags3 |= pws3_input_changed;
  for (size_t i = 0; i < members.size(); ++i)
    settle_member_line(w, b, static_cast<int16_t>(line + 1 + static_cast<int>(i)), members[i],
                       price);

  w->pmt_ctl.exit_code = event;
  std::memcpy(w->input_buf, input, sizeof input);
  std::memcpy(w->entry_value, entry, sizeof entry);
  globals_block()->shared_result = result;
  w->pws_flags3 = (w->pws_flags3 & ~pws3_input_changed) | (flags3 & pws3_input_changed);
  w->cur_line = static_cast<uint16_t>(line);
  w->cur_prompt = si_pmt(b, si_IN);
  return true;
}

bool hold_to_stock(PWS *w, int16_t line) {
  si_block *b = si_block_of(w);
  if (!b || line < 1 || !check_applies(w)) return false;
  const auto db = static_cast<int16_t>(w->db_number);
  int64_t item_dma = 0;
  const std::string category = category_of_line(b, db, line, &item_dma);
  int64_t available = 0;
  if (!category.empty()) {
    available = category_stock(members_of(w, b, db, line, category, item_dma));
  } else {
    const si_module_ptr item = si_read(db, item_dma, item_file(db));
    if (!item) return false;
    available = on_hand(item.get()) - ordered_elsewhere(w, b, line, item_dma);
  }
  if (available < 0) available = 0;
  if (si_scaled_quantity(w->input_buf) <= available) return false;
  lower_to(w, b, db, line, available);
  // What follows at "QO" takes the lowered quantity as the one typed.
  str_copy(si_quantity_text(available).c_str(), w->input_buf, sizeof w->input_buf - 1);
  return true;
}

}  // namespace

const si_box_steps box_quantity_steps{share_category, hold_to_stock, box_item_entry,
                                      box_line_cleared};

void box_set_stock_check(bool on, bool also_played) {
  stock_check_on.store(on);
  stock_check_played.store(also_played);
}
