// The stock side of a filed seed invoice: the line postings and reversals (lot stock and the
// customer's allocation) and the reversal of a whole invoice as filed.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/seedinv.h"
#include "seed_gl.h"
#include "seed_held.h"
#include "seed_lots.h"
#include "seed_orders.h"
#include "seed_stock.h"
#include "seedinv.h"

namespace {

// Moves lot stock and customer allocation when a seed invoice is posted, and undoes both when it
// is reversed. A posting runs from seed_gl_line_posting through seed_line_posting, a reversal from
// seed_reverse through seed_line_reversal. Both end in seed_lot_update, which works in the lot's
// own unit and takes a signed quantity: negative ships, positive puts back. Postings read the
// posting image through the block's prompt cache, while reversals read the stored invoice and take
// only the customer from the image. The order links go through a replaceable function that the
// whole process shares.
seed_order_links_fn order_links = seed_open_order_links;

// The paying document is looked up in this table too, so it is read with the same field numbers as
// the invoice it pays.
constexpr char invoice_table[] = "SI";

// The text of an element, cut at the record's end mark; at most max characters.
std::string text_of(memory_module *r, int16_t field, int16_t element, size_t max = 1999) {
  const char *t = fld_text(r, field, element);
  std::string s = t ? t : "";
  // The cut at the mark comes before the length limit, so max counts real characters only.
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  if (s.size() > max) s.resize(max);
  return s;
}

// An empty text, a leading blank or control character and any byte from 0x80 up all count as
// nothing entered. The casts keep high bytes from comparing as negative numbers.
bool printable_start(const std::string &t) {
  return !t.empty() && static_cast<unsigned char>(t[0]) > ' ' &&
         static_cast<unsigned char>(t[0]) < 0x80;
}

// Flag words sit in element 2 of their item; the cast keeps the low 16 bits.
uint16_t word_of(memory_module *r, int16_t item) {
  return static_cast<uint16_t>(fld_dint(r, item, 2));
}

void put_word(memory_module *r, int16_t item, uint16_t v) {
  fld_put_dint(r, item, 2, v, 0);
}

uint16_t journal_file(int16_t db) {
  // The cached file number is used only for a database inside the table's range; a zero there
  // falls back to the lookup by table name.
  const uint16_t f =
      db >= 1 && db < gb_databases ? globals_block()->std_files[gb_std_journal].file_no[db] : 0;
  return f ? f : dadfil(db, trn_table_name);
}

// The posting image's prompt by label (the image null: the screen's record).
std::string image_text(PWS *w, memory_module *image, seedinv_label l, int16_t line) {
  const seedinv_block *b = seedinv_of(w);
  // A cached prompt number of 0 means there is no prompt for the label, which reads as an empty
  // text here and as link 0 in image_link.
  const uint16_t p = b ? b->pmt_cache[l] : 0;
  return p ? text_of(image, static_cast<int16_t>(p), line) : std::string();
}
int64_t image_link(PWS *w, memory_module *image, seedinv_label l, int16_t line) {
  const seedinv_block *b = seedinv_of(w);
  const uint16_t p = b ? b->pmt_cache[l] : 0;
  return p ? fld_dint(image, static_cast<int16_t>(p), line) : 0;
}

// The paying document gives the invoice up: its element goes, the amount is owed on it again.
void release_paying_document(int16_t db, memory_module *invoice, int64_t invoice_dma,
                             int64_t amount) {
  const int64_t doc = fld_dint(invoice, seed_inv_fld_paying, 1);
  if (doc <= 0) return;
  const uint16_t file = dadfil(db, invoice_table);
  held d(file ? rcredlf(db, low_word(doc), high_word(doc), file) : nullptr);
  if (!d.m) return;
  const int32_t count = fld_dint_count(d.m, seed_inv_fld_paying);
  for (int16_t k = 1; k <= count; ++k) {
    // Elements count from 1. Only the first one naming this invoice is removed, and without a
    // match the document is not written at all.
    if (fld_dint(d.m, seed_inv_fld_paying, k) != invoice_dma) continue;
    fld_del_dint(d.m, seed_inv_fld_paying, k);
    // The amount is added to what element 8 holds: 2500 there and 1000 given up make 3500. The
    // paid flag is cleared in the same write, with the other flags kept.
    const int64_t paid = fld_dint(d.m, seed_inv_item_paid, 8) + amount;
    fld_put_dint(d.m, seed_inv_item_paid, 8, low_word(paid), high_word(paid));
    put_word(d.m, seed_inv_item_flags,
             static_cast<uint16_t>(word_of(d.m, seed_inv_item_flags) & ~seed_flag_paid));
    rcwrtd(db, d.release());
    return;
  }
}

}  // namespace

// Null puts the default function back instead of switching the links off.
void seed_set_order_links(seed_order_links_fn fn) {
  order_links = fn ? fn : seed_open_order_links;
}

void seed_run_order_links(int16_t db, int direction, memory_module *invoice, int64_t invoice_dma,
                          char operation) {
  if (order_links) order_links(db, direction, invoice, invoice_dma, operation);
}

void seed_lot_update(PWS *w, int16_t db, int32_t update, int64_t item, int64_t lot, double quantity,
                     double unit_value, const char *unit, const char *package) {
  // The lot is posted to when the line has one, otherwise the item itself; a line with neither
  // changes nothing.
  const int64_t at = lot ? lot : item;
  if (!at) return;
  seed_load_lot(w, db, at, true);
  seed_lot_entry *e = seed_current_lot(w);
  // The rest works on the current entry, so the posting is dropped unless that entry is the record
  // just asked for.
  if (!e || e->dma != at) return;
  double q = quantity, v = unit_value;
  // Quantity and unit value are both converted in place, and everything below must use q and v,
  // not the arguments.
  ToLotUOMf(&q, unit ? unit : "", &v, low_word(at), high_word(at), nullptr, package ? package : "");
  e->line_quantity = q;
  e->line_unit_value = v;
  // The value is spread over the components by share: -100 at 2 with a share of 0.25 gives -50.
  // With no unit value the amounts stay as loaded.
  if (v != 0)
    for (int k = 0; k < seed_lot_components; ++k)
      if (e->share[k] != 0) e->amount[k] = q * v * e->share[k];
  // The stock change is a whole number of ten-thousandths, so 2.5 is passed as 25000.
  const sg_stock_change change{std::llround(q * 10000.0)};
  sg_lot_update(update, item, lot, &change, "", unit ? unit : "", package ? package : "");
}

void seed_line_reversal(PWS *w, int16_t db, memory_module *invoice, int64_t item, int64_t lot,
                        int16_t n, memory_module *image, int64_t invoice_dma) {
  const std::string shipped = text_of(invoice, seed_inv_fld_shipped, n);
  // A line with neither a shipped nor an ordered quantity counts as one unit. With 5 ordered and
  // shipped left blank the result is 0, since nothing left the stock.
  const double q =
      printable_start(shipped) || printable_start(text_of(invoice, seed_inv_fld_ordered, n))
          ? std::strtod(shipped.c_str(), nullptr)
          : 1.0;
  // The stored cost is in ten-thousandths: 25000 is 2.5 a unit.
  const double unit_value =
      std::strtod(text_of(invoice, seed_inv_fld_cost, n).c_str(), nullptr) / 10000.0;
  const std::string unit = text_of(invoice, seed_inv_fld_unit, n, 9);
  const uint16_t flags = word_of(invoice, seed_inv_item_flags);
  const int32_t update = (flags & (seed_flag_no_orders | seed_flag_no_lines)) ? 256 : 0;
  const int64_t customer = image_link(w, image, seedinv_NA, 1);
  // The signs mirror seed_line_posting: the allocation goes down by q here and the lot goes up by
  // it.
  CustAllocation(low_word(item), high_word(item), low_word(customer), high_word(customer), -q,
                 invoice, low_word(invoice_dma), high_word(invoice_dma), unit.c_str());
  seed_lot_update(w, db, update, item, lot, q, unit_value, unit.c_str(),
                  text_of(invoice, seed_inv_fld_package, n).c_str());
}

void seed_line_posting(PWS *w, int16_t db, memory_module *image, int64_t item, int64_t lot,
                       int16_t n, memory_module *invoice, int64_t invoice_dma, double quantity) {
  const double unit_value =
      std::strtod(image_text(w, image, seedinv_UC, n).c_str(), nullptr) / 10000.0;
  std::string unit = image_text(w, image, seedinv_UM, n);
  // The unit is cut to 9 characters, as the reversal cuts the stored one, so both directions
  // convert from the same text.
  if (unit.size() > 9) unit.resize(9);
  const int64_t customer = image_link(w, image, seedinv_NA, 1);
  CustAllocation(low_word(item), high_word(item), low_word(customer), high_word(customer), quantity,
                 invoice, low_word(invoice_dma), high_word(invoice_dma), unit.c_str());
  const int32_t update =
      (acc_flags_to_bits(image_text(w, image, seedinv_FL, 1).c_str()) & 0x80) ? 1 : 0;
  char package[100] = "";
  // The package text is built from the line's PK and LOC prompts, where the reversal reads the one
  // stored on the invoice.
  CombineHowpak(image_text(w, image, seedinv_PK, n).c_str(),
                image_text(w, image, seedinv_LOC, n).c_str(), package, 99);
  seed_lot_update(w, db, update, item, lot, -quantity, unit_value, unit.c_str(), package);
}

// Returns the sum of the invoice's amounts in its journal entry, or 0 when that entry can't be
// read. The caller's entry number wins over the one stored on the invoice.
int64_t seed_reverse(PWS *w, int16_t db, int64_t *journal, memory_module *invoice, char operation,
                     memory_module *image, int64_t invoice_dma, int64_t *new_journal) {
  if (!invoice) return 0;
  const uint16_t flags = word_of(invoice, seed_inv_item_flags);
  int64_t entry = journal ? *journal : 0;
  if (!entry) entry = fld_dint(invoice, seed_inv_fld_journal, 1);
  int64_t amount = 0;
  const uint16_t file = entry > 0 ? journal_file(db) : 0;
  held j(file ? rcredf(db, low_word(entry), high_word(entry), file) : nullptr);
  if (j.m) {
    // An entry already voided, or an invoice flagged as keeping its stock, puts no lines back,
    // which prevents a second return to stock. The amounts below are still added up.
    if (!(word_of(j.m, trn_item_state) & trn_state_voided) && !(flags & seed_flag_kept_stock)) {
      const int32_t lines = fld_dint_count(invoice, seed_inv_fld_item);
      for (int16_t n = 1; n <= lines; ++n) {
        const int64_t item = fld_dint(invoice, seed_inv_fld_item, n);
        if (!item) continue;
        seed_line_reversal(w, db, invoice, item, fld_dint(invoice, seed_inv_fld_lot, n), n, image,
                           invoice_dma);
      }
    }
    // The text of each amount field is an element number in the journal's amounts: "3" adds
    // element 3, while an empty text or 0 adds nothing.
    for (int16_t f : {seed_inv_fld_amount, seed_inv_fld_amount2}) {
      const int e = std::atoi(text_of(invoice, f, 1).c_str());
      if (e > 0)
        amount += sb_text_to_int64(text_of(j.m, trn_fld_amounts, static_cast<int16_t>(e)).c_str());
    }
    sb_free_module(j.release());
    if (operation == 'D') {
      trn_delete(db, entry);
      // A deleted entry is handed back as 0 through journal, so the caller doesn't keep a number
      // that is gone.
      entry = 0;
    } else if (operation == 'V') {
      // Voiding leaves the caller's entry number as it was; the number trn_void returns goes out
      // through new_journal when the caller wants it.
      const int64_t voiding = trn_void(db, entry);
      if (new_journal) *new_journal = voiding;
    } else {
      trn_update(db, entry, 0);
    }
    if (journal) *journal = entry;
  }
  // This has to follow the summing above, because amount is what the paying document gets back. It
  // runs even when the journal could not be read, then with 0.
  if (flags & seed_flag_settled) release_paying_document(db, invoice, invoice_dma, amount);
  if (!(flags & (seed_flag_no_stock | seed_flag_no_orders)) && order_links)
    order_links(db, 1, invoice, invoice_dma, operation);
  // The same field that gives an element number as text gives, as a link, the billed record, whose
  // 0x2 bit is cleared here.
  if (const int64_t billed = fld_dint(invoice, seed_inv_fld_amount, 1); billed > 0) {
    held r(rcredl(db, low_word(billed), high_word(billed)));
    if (r.m) {
      put_word(r.m, -2, static_cast<uint16_t>(word_of(r.m, -2) & ~0x2));
      rcwrtd(db, r.release());
    }
  }
  return amount;
}

void seed_gl_line_posting(const seed_gl_posting &p, int16_t line, double shipped) {
  const seedinv_block *b = seedinv_of(p.w);
  const uint16_t in = b ? b->pmt_cache[seedinv_IN] : 0;
  if (!in) return;
  const int64_t item = fld_dint(p.image, static_cast<int16_t>(in), line);
  // The lot link is kept in the prompt right after the item's.
  const int64_t lot = fld_dint(p.image, static_cast<int16_t>(in + 1), line);
  if (!item && !lot) return;
  seed_line_posting(p.w, p.db, p.image, item, lot, line, p.invoice, p.invoice_dma, shipped);
}
