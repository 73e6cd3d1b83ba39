// The pallet-tag column "#0" of the invoice lines: a tag typed or scanned on a line is completed
// from the line above, found in the pallet indexes, checked against the line's item and lot, and
// fills the line with what the pallet holds: one line per lot of the pallet, and a line below
// for the next pallet when the line asks for more than this one holds.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/index.h"
#include "invoice_prompts.h"
#include "line_range.h"
#include "programs/common/pallet_tags.h"
#include "pws_flags.h"
#include "record/index_key.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "si_prompt.h"

namespace {

constexpr int16_t lines_max = 500;  // the most lines an invoice holds
constexpr uint16_t ev_entered = 1;
// A pallet index key: the tag in its first 10 bytes, then the element number (2 bytes).
constexpr size_t key_tag_bytes = 10;
constexpr size_t key_element = 10;
constexpr size_t lots_max = 10;      // the most lots a pallet holds
constexpr size_t entries_max = 100;  // records of one tag looked at
constexpr size_t item_text_max = 39;

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A record on a pallet: its address, its quantity there (4 decimals) and what a line shows of it.
struct on_pallet {
  int64_t dma = 0;
  int64_t quantity = 0;
  std::string number;       // field 1: item code or lot number
  std::string description;  // an item's field 2
  int64_t item = 0;         // a lot's item (field 2's link)
};

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The tag's key bytes as the index stores a text: blanks take no byte.
void tag_key(const std::string &tag, uint8_t *key) {
  size_t n = 0;
  for (char c : tag) {
    if (n == key_tag_bytes) break;
    if (c != ' ') key[n++] = static_cast<uint8_t>(str_key_char(static_cast<unsigned char>(c)));
  }
}

// The records of the index that carry the tag, in index order. The key holds only the tag's
// first 10 characters: a record counts when its own tag element is the whole tag.
std::vector<on_pallet> on_tag(int16_t db, uint16_t file, int16_t index_no, int16_t tag_field,
                              int16_t quantity_field, const std::string &tag, size_t max) {
  std::vector<on_pallet> found;
  if (!file) return found;
  module_ptr index(idx_open(db, static_cast<int16_t>(file), index_no));
  if (!index) return found;
  uint8_t want[key_tag_bytes] = {};
  tag_key(tag, want);
  uint8_t key[256] = {};
  std::memcpy(key, want, sizeof want);
  size_t looked = 0;
  for (int64_t r = ixbest(db, index.get(), key); r && looked < entries_max;
       r = ixstep(db, index.get(), key, 1), ++looked) {
    if (std::memcmp(key, want, sizeof want) != 0) break;
    const auto element = static_cast<int16_t>(get_u16le(key + key_element));
    module_ptr rec(rcredf(db, low_word(r), high_word(r), file));
    if (!rec || trimmed(si_field_text(rec.get(), tag_field, element)) != trimmed(tag)) continue;
    on_pallet p;
    p.dma = r;
    p.quantity = sb_text_to_int64(si_field_text(rec.get(), quantity_field, element).c_str());
    p.number = si_field_text(rec.get(), 1, 1);
    p.description = si_field_text(rec.get(), 2, 1);
    p.item = fld_dint(rec.get(), 2, 1);
    found.push_back(p);
    if (found.size() >= max) break;
  }
  return found;
}

const on_pallet *find(const std::vector<on_pallet> &v, int64_t dma) {
  for (const on_pallet &p : v)
    if (p.dma == dma) return &p;
  return nullptr;
}

// Refuses the tag: the line stays as it was and the cursor on the tag. -> the handler's result.
int16_t refuse(PWS *w, uint32_t flags, const char *text) {
  msg_show(si_styled(flags), text);
  w->pws_flags1 |= pws1_stay;
  return 0;
}

// Copies every column of line `from` but the tag to line `to`.
void copy_line(PWS *w, const si_block *b, int16_t from, int16_t to) {
  const si_line_columns c = si_line_range(w, b);
  const uint16_t tag = si_pmt(b, si_n0);
  for (uint16_t p = c.first; c.first && p <= c.last; ++p) {
    if (p == tag) continue;
    si_prompt_put(p, to, si_prompt_value(p, from));
    si_prompt_put_link(p, to, si_prompt_link(p, from));
  }
}

void extend(PWS *w, const si_block *b, int16_t line, int64_t quantity) {
  const std::string q = si_quantity_text(quantity);
  si_put(b, si_QO, q.c_str(), line);
  si_put(b, si_QS, q.c_str(), line);
  si_put(b, si_AM, "", line);
  w->cur_line = static_cast<uint16_t>(line);
  si_line_extension(w, w->db_number);
}

// Fills the line with p from the pallet. A line that asks for more keeps p and opens the line
// below for the rest (a copy of this one, the tag aside); a line that asks for nothing takes
// `whole`, what the pallet gives. -> the rest left on the line below, 0 when none.
int64_t fill_line(PWS *w, si_block *b, int16_t line, int64_t p, int64_t whole) {
  int64_t wanted = si_scaled_quantity(si_text(b, si_QS, line));
  if (wanted <= 0) wanted = whole;
  int64_t rest = wanted - p;
  if (rest <= 0) {
    p = wanted;
    rest = 0;
  }
  extend(w, b, line, p);
  if (!rest) return 0;
  const auto next = static_cast<int16_t>(line + 1);
  const bool taken = !si_text(b, si_QS, next).empty() || !si_text(b, si_DS, next).empty() ||
                     si_link(b, si_IN, next) != 0;
  if (next > lines_max || (taken && si_line_in_use(w, b, lines_max))) {
    msg_show(msg_note, "Invoice can't have more than 500 lines");
    return 0;
  }
  if (taken) si_line_insert_after(w, b, line);
  copy_line(w, b, line, next);
  extend(w, b, next, rest);
  return rest;
}

// The line gets the pallet's lot (and its item).
void put_lot(const si_block *b, int16_t line, const on_pallet &item, const on_pallet &lot,
             const std::string &tag) {
  const std::string text = item.number.substr(0, item_text_max) + "." + lot.number;
  si_put(b, si_IN, text.c_str(), line);
  if (si_text(b, si_DS, line).empty()) si_put(b, si_DS, item.description.c_str(), line);
  const uint16_t in = si_pmt(b, si_IN);
  si_prompt_put_link(in, line, item.dma);
  si_prompt_put_link(static_cast<uint16_t>(in + 2), line, lot.dma);
  si_put(b, si_n0, tag.c_str(), line);
}

}  // namespace

extern "C" int16_t PalletTag() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b || !si_pmt(b, si_n0) || !si_pmt(b, si_IN)) return 0;
  const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
  const pallet_tag_entry e =
      pallet_tag_complete(si_text(b, si_n0, line), line >= 2 ? si_text(b, si_n0, line - 1) : "",
                          line >= 2, w->pmt_ctl.end_key);
  if (e.changed) si_put(b, si_n0, e.tag.c_str(), line);
  if (e.numbered) {
    str_copy(e.tag.c_str(), w->input_buf, sizeof w->input_buf - 1);
    w->pmt_ctl.exit_code = ev_entered;
  }
  if (e.tag.empty()) return 0;

  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t item_file = dadfil(db, get_item_table);
  const uint16_t aux_file = dadfil(db, get_aux_table);
  const uint16_t in = si_pmt(b, si_IN);
  const int64_t line_item = si_link(b, si_IN, line);
  const int64_t line_lot = si_prompt_link(static_cast<uint16_t>(in + 2), line);

  const std::vector<on_pallet> items =
      on_tag(db, item_file, get_item_by_pallet, get_item_pallet_tags, get_item_pallet_quantities,
             e.tag, entries_max);
  if (items.empty()) return refuse(w, msg_plain, "Pallet is empty");
  const on_pallet *item = line_item ? find(items, line_item) : &items.front();
  if (!item) return refuse(w, msg_refusal, "Pallet doesn't contain this item");
  const on_pallet pallet_item = *item;
  const int64_t q = pallet_item.quantity;
  std::vector<on_pallet> lots = on_tag(db, aux_file, get_aux_by_pallet, get_aux_pallet_tags,
                                       get_aux_pallet_quantities, e.tag, entries_max);

  if (line_item && line_lot) {
    const on_pallet *lot = find(lots, line_lot);
    if (!lot) return refuse(w, msg_refusal, "Pallet doesn't contain this lot");
    if (q <= 0) return refuse(w, msg_plain, "Pallet is empty");
    if (lot->quantity <= 0) return refuse(w, msg_refusal, "Pallet doesn't contain this lot");
    if (lot->quantity > q) return refuse(w, msg_refusal, "Pallet tag has invalid lot quantity");
    did_it_change();
    const int64_t l = lot->quantity;
    const int64_t rest = fill_line(w, b, line, l, l);
    w->cur_line = static_cast<uint16_t>(rest ? line + 1 : line);
    si_totals(w->db_number, 0);
    w->pws_flags1 |= pws1_stay;
    return 0;
  }

  // The lots of this item on the pallet; another item's lots have their own quantity.
  std::vector<on_pallet> mine;
  for (const on_pallet &l : lots)
    if ((!l.item || l.item == pallet_item.dma) && mine.size() < lots_max) mine.push_back(l);
  if (mine.empty()) return refuse(w, msg_refusal, "Pallet tag has no lot");
  int64_t sum = 0;
  for (const on_pallet &l : mine) sum += l.quantity;
  if (sum != q)
    return refuse(w, msg_refusal,
                  "This pallet tag's lot quantities\rdon't equal its item quantity"),
           0;
  if (q <= 0) return refuse(w, msg_plain, "Pallet is empty");

  did_it_change();
  // The line for the next pallet asks for the item again, whichever lot that pallet holds.
  const std::string item_text =
      line_item ? si_text(b, si_IN, line) : pallet_item.number.substr(0, item_text_max);
  auto at = line;
  int64_t rest = 0;
  // A line that asks for nothing takes the whole pallet, a line per lot.
  int64_t whole = q;
  for (const on_pallet &l : mine) {
    put_lot(b, at, pallet_item, l, e.tag);
    rest = fill_line(w, b, at, l.quantity, whole);
    whole = 0;
    if (!rest) break;
    at = static_cast<int16_t>(at + 1);
  }
  if (rest) {
    si_put(b, si_IN, item_text.c_str(), at);
    si_prompt_put_link(static_cast<uint16_t>(in + 2), at, 0);
    si_put(b, si_n0, "", at);
  }
  w->cur_line = static_cast<uint16_t>(at);
  si_totals(w->db_number, 0);
  w->pws_flags1 |= pws1_stay;
  return 0;
}
