// The sales-order record's accessor: table definition, index keys, flags, dates, links,
// lines, back-link lists and memorized documents.
#include "programs/common/order_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "record/index_key.h"

// Index 3 is what order processing walks: a key whose first byte is 0 is an open document, so
// the walk stops at the first complete one. The second byte keeps quotations behind the orders.
const char *const ord_index_layouts[ord_ix_count] = {
    "1/4008/20 -14/2/2",          // number, flag word (byte 20 = its low byte)
    "1/b/8 -14/1/1 1/4008/11",    // customer, flag byte, number: 20 bytes
    "-14/e/1 -14/e/5 1/4008/20",  // complete bit, quotation bit, number
    "-14/e/1 11/4008/20",         // complete bit, customer purchase-order number
    "-14/e/5 1/4008/20",          // quotation bit, number
};

namespace {

// Lets module_ptr hand a module back through sb_free_module, so the early returns below need no
// cleanup of their own.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Copies one element up to its terminating 0 or to a 0xFF byte, which ends an element's text as
// well. A null text gives an empty string, so callers need not tell an absent element from an
// empty one.
std::string element_text(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

// Tells whether slot k of the definition already holds this layout. The byte after the match must
// end the element, otherwise "1/4008/2" would pass for "1/4008/20".
bool has_index(memory_module *definition, int16_t k, const char *layout) {
  const char *t = fld_text(definition, idx_def_field, k);
  const size_t n = std::strlen(layout);
  return std::strncmp(t, layout, n) == 0 && (t[n] == 0 || static_cast<unsigned char>(t[n]) == 0xFF);
}

// A zero value deletes the item instead of storing it, so absent and zero mean the same to every
// reader. Flags, dates and the memorized record's counters all rely on this.
void put_u16_item(memory_module *r, int16_t item, uint16_t v) {
  if (v)
    fld_put_dint(r, item, 2, v, 0);
  else
    fld_del_dint(r, item, 0);
}

uint16_t u16_item(memory_module *r, int16_t item) {
  return static_cast<uint16_t>(fld_dint(r, item, 2));
}

// The key of scratch record s for index h into key; its length, 0 when none was built.
int32_t key_of(memory_module *h, memory_module *s, uint8_t *key, int32_t size) {
  const uint8_t *d = h ? ix_handle_desc(h) : nullptr;
  if (!d || !s || !key || size <= 0) return 0;
  const int32_t k = ix_desc_key_length(d);
  // The buffer must hold the key and the 8 bytes of address behind it: a key of 21 bytes needs at
  // least 29.
  if (k + 8 > size) return 0;
  std::memset(key, 0, static_cast<size_t>(size));
  const uint16_t element = 1;
  uint16_t repeat = 0;
  char words[512];
  if (bldkey(s, key, h, &element, &repeat, size, words, sizeof words) != ix_key_built) return 0;
  std::memset(key + k, 0, 8);  // the address part: callers search from the key
  return k;
}

// The temporary record a key is built from. It can be null, which the key builders answer with
// length 0, and it is freed when the builder returns.
module_ptr scratch() {
  return module_ptr(rctmp());
}

void put_number(memory_module *s, const char *number) {
  if (number && *number) fld_put(s, ord_fld_number, 1, number);
}

// Reads a record that the caller means to change and write back. A nonzero file selects the read
// that also takes the file number; an address of 0 or less never reaches the record library.
memory_module *read_locked(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0) return nullptr;
  return file ? rcredlf(db, low_word(dma), high_word(dma), file)
              : rcredl(db, low_word(dma), high_word(dma));
}

}  // namespace

// Table and indexes

int32_t ord_define_table(int16_t db) {
  uint16_t file = 0;
  // This call sets up the table with index 1 only and yields the file number that idx_setup needs
  // for the others.
  if (int rc = up_define_table(db, ord_table_name, ord_index_layouts[0], &file); rc != up_ok)
    return rc;
  for (int16_t k = 2; k <= ord_ix_count; ++k) {
    // The definition is looked up and read afresh for each index, because the previous round gave
    // its copy away to rcwrtd.
    module_ptr found(dadfilEX(db, ord_table_name, nullptr));
    const int64_t at = found ? rec_mldma(found->record) : 0;
    module_ptr d(at ? rcredl(db, low_word(at), high_word(at)) : nullptr);
    if (!d) return up_io_error;
    // Skipping the indexes that are in place makes the call repeatable: a run that stopped at
    // index 4 finds 2 and 3 done and goes on from there.
    if (has_index(d.get(), k, ord_index_layouts[k - 1])) continue;
    if (!idx_describe(d.get(), k, ord_index_layouts[k - 1]) ||
        idx_setup(db, file, d.get(), k, ord_table_name) != idx_ok)
      return up_io_error;
    if (rcwrtd(db, d.release()) == 0) return up_io_error;
  }
  return up_ok;
}

uint16_t ord_file(int16_t db) {
  return db > 0 ? dadfil(db, ord_table_name) : 0;
}

// Yields null without trying to open anything when the table is not defined, since file 0 stands
// for no table.
memory_module *ord_open_index(int16_t db, ord_index index) {
  const uint16_t file = ord_file(db);
  return file ? idx_open(db, static_cast<int16_t>(file), index) : nullptr;
}

// Key builders

int32_t ord_number_key(memory_module *h, const char *number, uint16_t flags, uint8_t *key,
                       int32_t size) {
  module_ptr s = scratch();
  if (!s) return 0;
  put_number(s.get(), number);
  put_u16_item(s.get(), ord_item_flags, flags);
  return key_of(h, s.get(), key, size);
}

int32_t ord_customer_quote_key(memory_module *h, int64_t customer, uint16_t flags,
                               const char *number, uint8_t *key, int32_t size) {
  module_ptr s = scratch();
  if (!s) return 0;
  put_number(s.get(), number);
  // Customer 0 leaves the link out of the scratch record instead of storing a zero element.
  if (customer)
    fld_put_dint(s.get(), ord_link_customer, 1, low_word(customer), high_word(customer));
  put_u16_item(s.get(), ord_item_flags, flags);
  return key_of(h, s.get(), key, size);
}

// Only the complete and quotation bits of flags count in this index. Flags 0 with an empty number
// gives the start of the open orders, and 0x20 with an empty number the start of the open
// quotations behind them.
int32_t ord_open_key(memory_module *h, uint16_t flags, const char *number, uint8_t *key,
                     int32_t size) {
  module_ptr s = scratch();
  if (!s) return 0;
  put_number(s.get(), number);
  put_u16_item(s.get(), ord_item_flags, flags);
  return key_of(h, s.get(), key, size);
}

// The document number is left out because index 4 does not hold it; several documents may
// therefore share one key.
int32_t ord_po_key(memory_module *h, uint16_t flags, const char *po, uint8_t *key, int32_t size) {
  module_ptr s = scratch();
  if (!s) return 0;
  if (po && *po) fld_put(s.get(), ord_fld_po, 1, po);
  put_u16_item(s.get(), ord_item_flags, flags);
  return key_of(h, s.get(), key, size);
}

// Needs no scratch record: r's own fields and flag word supply the values. A null r gives 0
// through the check in key_of.
int32_t ord_document_key(memory_module *h, memory_module *r, uint8_t *key, int32_t size) {
  return key_of(h, r, key, size);
}

// Walks the number index from the given number with flag byte 0, the lowest key that number can
// have, and returns the first document that passes the filters. Several documents can carry one
// number, so a rejected one moves the walk on instead of ending it.
int64_t ord_find_number(int16_t db, const char *number, int32_t which, int64_t except,
                        uint16_t *flags) {
  if (flags) *flags = 0;
  module_ptr h(ord_open_index(db, ord_ix_number));
  uint8_t want[300], at[300];
  const int32_t k = ord_number_key(h.get(), number, 0, want, sizeof want);
  // The key must reach past the 20 characters of the number, because the flag byte is read at
  // offset 20. An empty number finds nothing, although a key could be built for it.
  if (k < ord_number_width + 1 || !number || !*number) return 0;
  // The walk overwrites at with each key it reaches, while want stays as the number to compare
  // with.
  std::memcpy(at, want, sizeof at);
  for (int64_t dma = ixbest(db, h.get(), at); dma; dma = ixstep(db, h.get(), at, 1)) {
    // Keys are sorted by number first, so the first different number ends the search.
    if (std::memcmp(at, want, ord_number_width) != 0) return 0;
    const bool quote = (at[ord_number_width] & ord_flag_quote) != 0;
    if (dma == except || (which == ord_find_orders && quote) ||
        (which == ord_find_quotes && !quote))
      continue;
    if (flags) *flags = at[ord_number_width];
    return dma;
  }
  return 0;
}

ord_kind ord_record_kind(int16_t db, int64_t dma) {
  if (dma <= 0) return ord_kind_none;
  module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  if (!r) return ord_kind_none;
  const int32_t file = acc_rec_fileno(r.get());
  // The test for a nonzero file matters: ord_file gives 0 in a database without the table, and a
  // record with file number 0 must not match that.
  if (file && file == ord_file(db)) return ord_is_quote(r.get()) ? ord_kind_quote : ord_kind_order;
  if (file && file == dadfil(db, ord_memorized_table)) return ord_kind_memorized;
  return ord_kind_none;
}

// Flags, dates and kinds

uint16_t ord_flags(memory_module *r) {
  return r ? u16_item(r, ord_item_flags) : 0;
}

void ord_set_flags(memory_module *r, uint16_t flags) {
  if (r) put_u16_item(r, ord_item_flags, flags);
}

uint16_t ord_date(memory_module *r, int16_t item) {
  return r ? u16_item(r, item) : 0;
}

void ord_set_date(memory_module *r, int16_t item, uint16_t day) {
  if (r) put_u16_item(r, item, day);
}

// Links

int64_t ord_link(memory_module *r, int16_t field, int16_t element) {
  // Element 0 is read as element 1, the same rule ord_set_link applies when storing.
  return r ? fld_dint(r, field, element < 1 ? 1 : element) : 0;
}

void ord_set_link(memory_module *r, int16_t field, int16_t element, int64_t value) {
  if (!r) return;
  if (element < 1) element = 1;
  // With three links stored, a zero for element 2 is written so that element 3 keeps its place,
  // while a zero for element 4 is dropped and the list does not grow.
  if (value) {
    fld_put_dint(r, field, element, low_word(value), high_word(value));
  } else if (element <= fld_dint_count(r, field)) {
    fld_put_dint(r, field, element, 0, 0);  // keeps the places of the later elements
  }
}

namespace {

// Where link n (1..6) of line i's account lives.
void line_place(int32_t line, int n, int16_t *field, int16_t *element) {
  static const int16_t fields[6] = {3, 3, 17, 18, 19, 8};
  *field = fields[n - 1];
  *element = static_cast<int16_t>(n == 1 ? 2 * line - 1 : n == 2 ? 2 * line : line);
}

// Gives the links of a RelGL by number, so that reading and storing can loop over them; n must be
// 1 to 6, in the order line_place uses.
int64_t *link_slot(RelGL &gl, int n) {
  int64_t *links[6] = {&gl.gl_account, &gl.center1, &gl.center2,
                       &gl.center3,    &gl.center4, &gl.gl_job};
  return links[n - 1];
}

}  // namespace

RelGL ord_line_account(memory_module *r, int32_t line) {
  RelGL gl{};
  if (!r || line < 1) return gl;
  for (int n = 1; n <= 6; ++n) {
    int16_t f = 0, e = 0;
    line_place(line, n, &f, &e);
    *link_slot(gl, n) = fld_dint(r, f, e);
  }
  return gl;
}

// Once a link is zero, links up to 5 after it are stored as zero too. With gl_account and center2
// set but center1 zero, only gl_account is kept of the first five; gl_job is stored regardless.
void ord_set_line_account(memory_module *r, int32_t line, const RelGL &gl) {
  if (!r || line < 1) return;
  RelGL g = gl;
  bool chain = true;
  for (int n = 1; n <= 6; ++n) {
    int16_t f = 0, e = 0;
    line_place(line, n, &f, &e);
    const int64_t v = *link_slot(g, n);
    chain = chain && v != 0;
    ord_set_link(r, f, e, n == 6 || chain ? v : 0);
  }
}

// The receivable account lies in elements 1 to 6 of a single list, so it needs no line_place. A
// null record gives an account of zeros.
RelGL ord_receivable(memory_module *r) {
  RelGL gl{};
  for (int n = 1; r && n <= 6; ++n)
    *link_slot(gl, n) = fld_dint(r, ord_link_receivable, static_cast<int16_t>(n));
  return gl;
}

void ord_set_receivable(memory_module *r, const RelGL &gl) {
  if (!r) return;
  RelGL g = gl;
  bool chain = true;
  for (int n = 1; n <= 6; ++n) {
    const int64_t v = *link_slot(g, n);
    chain = chain && v != 0;
    ord_set_link(r, ord_link_receivable, static_cast<int16_t>(n), n == 6 || chain ? v : 0);
  }
}

// Lines

int32_t ord_line_count(memory_module *r) {
  if (!r) return 0;
  int32_t n = fld_dint_count(r, ord_link_item);
  for (int16_t f : {ord_fld_quantity, ord_fld_unit_price, ord_fld_description}) {
    for (int32_t i = fld_text_count(r, f); i > n; --i) {
      if (!element_text(r, f, static_cast<int16_t>(i)).empty()) {
        n = i;
        break;
      }
    }
  }
  return n > ord_max_lines ? ord_max_lines : n;
}

// Blanks around the text are trimmed before the empty test, so a text of blanks only is reported
// as empty. A quantity of "2.5" comes back as 25000.
int64_t ord_line_scaled(memory_module *r, int16_t field, int32_t line, bool *empty) {
  std::string t = r && line >= 1 ? element_text(r, field, static_cast<int16_t>(line)) : "";
  char buf[64];
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  if (empty) *empty = buf[0] == 0;
  if (!buf[0]) return 0;
  str_to_scaled(buf, 4, sizeof buf - 1);
  return sb_text_to_int64(buf);
}

int64_t ord_amount_quantity(memory_module *r, int32_t line) {
  const int64_t q = ord_line_scaled(r, ord_fld_quantity, line, nullptr);
  // Only zero is replaced; a negative quantity passes through with its sign.
  return q ? q : 10000;
}

// Back-link lists

int32_t ord_add_backlink(int16_t db, int64_t dma, uint16_t file, int16_t field, int64_t entry) {
  // A zero entry is refused because zeros count as empty places, which this scan removes.
  if (entry == 0) return 0;
  module_ptr r(read_locked(db, dma, file));
  if (!r) return -1;
  bool changed = false;
  int32_t i = 1;
  while (i <= fld_dint_count(r.get(), field)) {
    const int64_t v = fld_dint(r.get(), field, static_cast<int16_t>(i));
    if (v == entry) {
      if (!changed) return 0;  // released as read
      // The entry was already there, but zero elements before it were dropped, so the shorter list
      // is written and the answer is still 0.
      return rcwrtd(db, r.release()) ? 0 : -1;
    }
    if (v == 0) {
      // The index stays where it is after a deletion, since the next element has moved into place
      // i. For {0, 7, 0, 9} and entry 9 the list becomes {7, 9}.
      fld_del_dint(r.get(), field, static_cast<int16_t>(i));
      changed = true;
      continue;
    }
    ++i;
  }
  // After the full scan i is one past the last element, so this appends.
  if (fld_put_dint(r.get(), field, static_cast<int16_t>(i), low_word(entry), high_word(entry)) !=
      fld_ok)
    return -1;
  return rcwrtd(db, r.release()) ? 1 : -1;
}

// Unlike adding, this scans the whole list and does not stop at the first match, so duplicates go
// too. {7, 0, 7} without 7 ends up empty and returns 1; a list where only zeros were dropped is
// written and returns 0.
int32_t ord_remove_backlink(int16_t db, int64_t dma, uint16_t file, int16_t field, int64_t entry) {
  if (entry == 0) return 0;
  module_ptr r(read_locked(db, dma, file));
  if (!r) return -1;
  bool removed = false, changed = false;
  int32_t i = 1;
  while (i <= fld_dint_count(r.get(), field)) {
    const int64_t v = fld_dint(r.get(), field, static_cast<int16_t>(i));
    if (v == entry || v == 0) {
      removed = removed || v == entry;
      fld_del_dint(r.get(), field, static_cast<int16_t>(i));
      changed = true;
      continue;
    }
    ++i;
  }
  if (!changed) return 0;
  return rcwrtd(db, r.release()) ? (removed ? 1 : 0) : -1;
}

// Quantity on sales orders

namespace {

// Writes a scaled quantity as plain decimal text without trailing zeros; q must not be negative.
// Adding 10000 before cutting the first digit keeps leading zeros: 500 gives "0500" and then
// "0.05", while 12500 gives "1.25".
std::string quantity_text(int64_t q) {
  constexpr int64_t one = 10000;
  std::string t = std::to_string(q / one);
  std::string fraction = std::to_string(q % one + one).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? t : t + "." + fraction;
}

int64_t scaled_text(std::string t) {
  char buf[64];
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  if (!buf[0] || !str_to_scaled(buf, 4, sizeof buf - 1)) return 0;
  return sb_text_to_int64(buf);
}

// An item missing from the list counts as 0, which lets ord_move_on_orders handle items added to
// or taken off a document.
int64_t quantity_of(const ord_open_quantities &list, int64_t item) {
  for (const ord_open_quantity &q : list)
    if (q.item == item) return q.quantity;
  return 0;
}

}  // namespace

ord_open_quantities ord_open_by_item(memory_module *r) {
  ord_open_quantities out;
  if (!r || (ord_flags(r) & (ord_flag_quote | ord_flag_complete))) return out;
  // The open quantities can reach further than the counted lines, so the longer of the two sets
  // the range, within ord_max_lines.
  const int32_t lines =
      std::min(std::max(ord_line_count(r), fld_text_count(r, ord_fld_open_qty)), ord_max_lines);
  for (int32_t i = 1; i <= lines; ++i) {
    const int64_t item = ord_link(r, ord_link_item, static_cast<int16_t>(i));
    if (!item) continue;
    const std::string open = element_text(r, ord_fld_open_qty, static_cast<int16_t>(i));
    // A list marker is no quantity.
    if (!open.empty() && static_cast<unsigned char>(open[0]) >= 0x80) continue;
    const int64_t q = ord_line_scaled(r, ord_fld_open_qty, i, nullptr);
    if (q <= 0) continue;
    bool found = false;
    // Lines of the same item are added up, so open quantities of 3 and 2 give one entry of 50000.
    for (ord_open_quantity &e : out)
      if (e.item == item) e.quantity += q, found = true;
    if (!found) out.push_back({item, q});
  }
  return out;
}

void ord_move_on_orders(int16_t db, const ord_open_quantities &before,
                        const ord_open_quantities &after) {
  // Collects each item of either list once. An item taken off the document is only in before, and
  // its old quantity still has to come off.
  std::vector<int64_t> items;
  for (const auto *list : {&before, &after})
    for (const ord_open_quantity &q : *list)
      if (std::find(items.begin(), items.end(), q.item) == items.end()) items.push_back(q.item);
  for (const int64_t item : items) {
    // Only the difference is applied, as other orders share the same total. An item open for 5
    // before and 2 now moves by -30000, turning "10" into "7".
    const int64_t moved = quantity_of(after, item) - quantity_of(before, item);
    if (!moved) continue;
    module_ptr r(read_locked(db, item, 0));
    if (!r) continue;  // an item gone takes nothing more
    const int64_t was = scaled_text(element_text(r.get(), ord_item_on_orders, 1));
    const int64_t now = std::max<int64_t>(was + moved, 0);
    // Nothing is written when the floor of 0 absorbs the whole change.
    if (now == was) continue;
    fld_put(r.get(), ord_item_on_orders, 1, quantity_text(now).c_str());
    rcwrtd(db, r.release());
  }
}

int64_t ord_on_orders(int16_t db, int64_t item) {
  // Reads through rcred, not read_locked, because nothing is written back.
  module_ptr r(item > 0 ? rcred(db, low_word(item), high_word(item)) : nullptr);
  return r ? scaled_text(element_text(r.get(), ord_item_on_orders, 1)) : 0;
}

// Memorized documents

int64_t ord_memorized_template(memory_module *memo) {
  return memo ? fld_dint(memo, ord_memo_template, 1) : 0;
}

int32_t ord_memorized_used(int16_t db, int64_t dma, uint16_t day) {
  module_ptr m(read_locked(db, dma, 0));
  if (!m) return 0;
  const uint16_t used = static_cast<uint16_t>(u16_item(m.get(), ord_memo_used) + 1);
  const uint16_t limit = u16_item(m.get(), ord_memo_limit);
  put_u16_item(m.get(), ord_memo_used, used);
  // The new use is counted before the test: with a limit of 3 the third use sets the flag. The
  // other flag bits are kept.
  if (limit && used >= limit)
    put_u16_item(m.get(), ord_memo_flags,
                 u16_item(m.get(), ord_memo_flags) | ord_memo_limit_reached);
  put_u16_item(m.get(), ord_memo_last_use, day);
  return rcwrtd(db, m.release()) ? 1 : 0;
}

int32_t ord_memorized_unused(int16_t db, int64_t dma) {
  module_ptr m(read_locked(db, dma, 0));
  if (!m) return 0;
  const uint16_t used = u16_item(m.get(), ord_memo_used);
  // A count of 0 stays 0, where subtracting would wrap the unsigned value to 65535.
  put_u16_item(m.get(), ord_memo_used, used ? static_cast<uint16_t>(used - 1) : 0);
  return rcwrtd(db, m.release()) ? 1 : 0;
}
