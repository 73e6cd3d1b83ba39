// The G/L transaction of a seed invoice: sales, cost of sales and inventory per line (a mix line
// carries the sales, its component lines the cost), fees, tax with its VAT part, the total, the
// discount and the balance, each account line with the posting's default links.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "seed_gl.h"
#include "seed_held.h"
#include "seedinv.h"

namespace {

// Bounds both walks over the invoice's rows, the line walk and the VAT walk, when no blank row
// ends them sooner.
constexpr int16_t lines_max = 500;
constexpr uint16_t cost_none_bits = 0xc80;  // flag word bits: no cost posted
constexpr uint16_t update_bit = 0x80;       // flag word bit: the entry is applied again
constexpr uint16_t short_shipped = 0x10;    // flag word bit written: shipped less than ordered
constexpr uint32_t doc_totals_kept = 0x80000;

seed_line_post_fn line_posting = nullptr;
// Kept per thread, so a caller sees the lines of its own thread's latest posting and not those of
// another work space filing at the same time.
thread_local std::vector<trn_line> last_lines;

memory_module *read_at(int16_t db, int64_t at) {
  return at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

int64_t cents(double amount) {
  // The cast cuts toward zero, so the half is added away from zero: 0.125 gives 13 and -0.125
  // gives -13. Equal amounts of opposite sign therefore cancel to the cent.
  return static_cast<int64_t>(amount * 100.0 + (amount < 0 ? -0.5 : 0.5));
}

bool printable_start(const std::string &t) {
  // A text that starts with a blank or a byte from 0x80 up counts as not entered, even if digits
  // follow.
  return !t.empty() && static_cast<unsigned char>(t[0]) > ' ' &&
         static_cast<unsigned char>(t[0]) < 0x80;
}

double number(const std::string &t) {
  // Empty or non-numeric text gives 0, so a prompt the screen lacks adds nothing to an amount.
  return std::strtod(t.c_str(), nullptr);
}

// The prompt values of the posting image by label.
struct image {
  const seed_gl_posting &p;
  const seedinv_block *b;
  // Zero means the screen has no such prompt; text() then answers empty and link() answers 0.
  uint16_t pmt(seedinv_label l) const { return b->pmt_cache[l]; }
  std::string text(seedinv_label l, int16_t line) const {
    const uint16_t n = pmt(l);
    if (!n) return {};
    std::string s = fld_text(p.image, static_cast<int16_t>(n), line);
    if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
    return s;
  }
  int64_t link(uint16_t prompt, int16_t line) const {
    return prompt ? fld_dint(p.image, static_cast<int16_t>(prompt), line) : 0;
  }
  int64_t link(seedinv_label l, int16_t line) const { return link(pmt(l), line); }
};

std::string classes_of(int16_t db, int64_t item, bool *readable) {
  held r(read_at(db, item));
  *readable = r.m != nullptr;
  // A row without an item lands here too, since read_at answers null for link 0.
  if (!r.m) return "NDP";
  std::string s = fld_text(r.m, 36, 0);
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  return s;
}

bool has(const std::string &classes, const char *code) {
  return str_list_has(classes.c_str(), code) != 0;
}

class block_builder {
 public:
  explicit block_builder(const seed_gl_posting &p) : p_(p) { lines_.reserve(trn_max_lines); }

  // The six links of an account with the posting's defaults for the empty ones.
  void defaults(int64_t (&l)[6]) const {
    // Slot 0 is the account, 1 to 4 the centers, 5 the job. Without an account the other links
    // mean nothing and are cleared.
    if (!l[0]) {
      for (int k = 1; k < 6; ++k) l[k] = 0;
      return;
    }
    if (!l[1]) l[1] = p_.pc.center1 ? p_.pc.center1 : globals_block()->default_profit_center;
    const int64_t pc[] = {p_.pc.center2, p_.pc.center3, p_.pc.center4};
    for (int k = 2; k <= 4; ++k) {
      // A center may not stand below an empty one. With center 1 set, slot 2 empty and no posting
      // default for it, the pass for slot 3 finds slot 2 empty and clears 3 and 4, even if they
      // were filled.
      if (!l[k - 1]) {
        for (int j = k; j <= 4; ++j) l[j] = 0;
        break;
      }
      if (!l[k]) l[k] = pc[k - 2];
    }
    if (!l[5]) l[5] = p_.pc.gl_job;
  }
  int32_t add(int64_t amount, int64_t (&l)[6]) {
    defaults(l);
    trn_line line{};
    line.amount = amount;
    line.account = l[0];
    for (int k = 0; k < 4; ++k) line.center[k] = l[k + 1];
    line.job = l[5];
    lines_.push_back(line);
    // The line's position counted from 1, which the callers store in the invoice to tie each field
    // to its account line. Lines may only be appended, or the stored positions would point
    // elsewhere.
    return static_cast<int32_t>(lines_.size());
  }
  int32_t add_prompt(const image &im, uint16_t prompt, int16_t row, int64_t amount,
                     int64_t fallback = 0) {
    int64_t l[6] = {};
    // The six links sit on six consecutive prompts starting at the given one. The fallback
    // replaces the account alone; defaults() then fills the rest.
    for (int k = 0; k < 6; ++k) l[k] = prompt ? im.link(static_cast<uint16_t>(prompt + k), row) : 0;
    if (!l[0]) l[0] = fallback;
    return add(amount, l);
  }
  int32_t add_block(const RelGL &gl, int64_t amount) {
    int64_t l[6] = {gl.gl_account, gl.center1, gl.center2, gl.center3, gl.center4, gl.gl_job};
    return add(amount, l);
  }
  int32_t count() const { return static_cast<int32_t>(lines_.size()); }
  std::vector<trn_line> &lines() { return lines_; }

 private:
  const seed_gl_posting &p_;
  std::vector<trn_line> lines_;
};

void put_number(memory_module *r, int16_t field, int16_t element, int32_t n) {
  fld_put(r, field, element, std::to_string(n).c_str());
}

// An account of two links from record fields (first link, center) at an element.
bool record_account(int16_t db, int64_t at, int16_t f1, int16_t f2, int16_t element,
                    int64_t (&l)[6]) {
  held r(read_at(db, at));
  if (!r.m) return false;
  // Both links are written even when the answer is false. A center left by a failed try does no
  // harm, as the next source or the default account overwrites both.
  l[0] = fld_dint(r.m, f1, element);
  l[1] = fld_dint(r.m, f2, element);
  return l[0] != 0;
}

}  // namespace

void seed_set_line_posting(seed_line_post_fn fn) {
  line_posting = fn;
}

bool seed_line_posting_set() {
  return line_posting != nullptr;
}

const trn_line *seed_gl_last_lines() {
  // The list ends with the trn_end_of_lines entry. The pointer holds until this thread's next
  // posting replaces the list.
  return last_lines.data();
}

// Credits are negative, debits positive. The function fills fields of p.invoice but does not write
// that record; the caller has to. It answers the journal entry's address, or 0 when nothing was
// posted.
int64_t seed_gl_transaction(const seed_gl_posting &p) {
  seedinv_block *b = seedinv_of(p.w);
  if (!b || !p.invoice) return 0;
  const image im{p, b};
  const int16_t db = p.db;
  uint16_t flags = get_u16le(reinterpret_cast<const uint8_t *>(fld_text(p.invoice, -14, 2)));
  const uint16_t held_flags = flags;

  trn_block head{};
  head.name = im.link(seedinv_NA, 1);
  head.document = p.invoice_dma;
  head.flags = static_cast<uint16_t>(trn_flag_posted | (p.paid ? 2 : 0));
  head.date = acc_check_date(im.text(seedinv_DT, 1).c_str());
  head.type = trn_type_sales_invoice;
  head.previous = p.previous;
  str_copy(im.text(seedinv_DT, 1).c_str(), head.reference, trn_reference_size - 1);

  block_builder out(p);
  // The running balance moves against each sales, tax, total and discount line, so what remains is
  // the amount that brings the entry to zero. Sales 100.00, tax 7.00, discount 2.00 and total
  // 105.00 leave 100 + 7 - 105 - 2 = 0, and no cash line is made.
  double balance = 0, discount_total = 0;
  bool short_ship = false;
  // 0 is outside a mix, 1 the mix line itself, 2 the component lines after it.
  int state = 0;
  const uint16_t in = im.pmt(seedinv_IN);
  for (int16_t u = 1; u <= lines_max; ++u) {
    const std::string am = im.text(seedinv_AM, u), de = im.text(seedinv_DE, u),
                      ds = im.text(seedinv_DS, u);
    // The first row with all three blank ends the invoice; rows below it are not posted.
    if (am.empty() && de.empty() && ds.empty()) break;
    const int64_t item = im.link(seedinv_IN, u);
    // A row of text alone gets no account line, and it closes a mix above it.
    if (!printable_start(im.text(seedinv_UP, u)) && !im.link(seedinv_LG, u) && !item) {
      state = 0;
      continue;
    }
    // Discount.
    if (state != 2 && printable_start(ds) && !(p.doc_flags & doc_totals_kept)) {
      // Cut to the cent twice, not rounded. QS 3 at UP 12345 is 370.35 cents, kept as 3.70; a DS
      // of 5 on that is 18.5 cents, kept as 0.18.
      const double ext =
          static_cast<double>(static_cast<int64_t>(number(im.text(seedinv_QS, u)) *
                                                   number(im.text(seedinv_UP, u)) / 100.0)) /
          100.0;
      discount_total += static_cast<double>(static_cast<int64_t>(number(ds) * ext)) / 100.0;
    }
    // An item that cannot be read counts as non-depleting; it, and a mix, end a mix's lines.
    bool readable = false;
    const std::string classes = classes_of(db, item, &readable);
    if (!readable || has(classes, "OSM")) state = 0;
    // Sales.
    const double sale = state == 2 ? 0 : -number(am) / 100.0;
    balance -= sale;
    // A component row gets a sales line of zero, so field 11 is filled for it as well.
    put_number(p.invoice, 11, u, out.add_prompt(im, im.pmt(seedinv_LG), u, cents(sale)));
    double shipped = 0;
    if (item) {
      if (has(classes, "OSM")) state = 1;
      const std::string qs = im.text(seedinv_QS, u), qo = im.text(seedinv_QO, u);
      // With QS and QO both blank, one unit counts as ordered and shipped. With QO 10 and QS blank
      // nothing shipped: the row gets no cost and marks the invoice short.
      shipped = qs.empty() && !printable_start(qo) ? 1 : number(qs);
      const double ordered = qo.empty() ? 1 : number(qo);
      if (shipped < ordered) short_ship = true;
    }
    double unit_cost = 0;
    if (state == 1 || (flags & cost_none_bits)) {
      fld_put(p.invoice, 31, u, "0");
    } else if (shipped != 0) {
      // Runs before UC is read, so a cost it leaves in the image for this row is the one posted.
      if (line_posting) line_posting(p, u, shipped);
      const std::string uc = im.text(seedinv_UC, u);
      unit_cost = printable_start(uc) ? number(uc) / 10000.0 : 0;
    }
    if (item) fld_put_dint(p.invoice, 2, u, low_word(item), high_word(item));
    // The lot's link is on the prompt right after IN. Without the test, a screen lacking IN would
    // read prompt 1 as a lot.
    const int64_t lot = in ? im.link(static_cast<uint16_t>(in + 1), u) : 0;
    if (lot) fld_put_dint(p.invoice, 8, u, low_word(lot), high_word(lot));
    // A mix line carries no cost: its components do (no zero cost lines for it).
    if (state != 1 && shipped != 0 && !(flags & cost_none_bits) &&
        (unit_cost != 0 || !has(classes, "NDP"))) {
      const double cost = unit_cost * shipped;
      int64_t l[6] = {};
      int32_t n = 0;
      // The account comes from the row's own UC links, else the lot, else the item, else the
      // default block. The inventory side below searches in the same order, with element 0 in
      // place of 2.
      if (im.link(seedinv_UC, u)) {
        n = out.add_prompt(im, im.pmt(seedinv_UC), u, cents(cost));
      } else {
        if (!record_account(db, lot, 5, 6, 2, l) && !record_account(db, item, 4, 5, 2, l))
          l[0] = b->dflt_acct_11.gl_account, l[1] = b->dflt_acct_11.center1;
        n = out.add(cents(cost), l);
      }
      put_number(p.invoice, 12, u, n);
      int64_t h[6] = {};
      if (im.link(seedinv_HI, u)) {
        n = out.add_prompt(im, im.pmt(seedinv_HI), u, cents(-cost));
      } else {
        if (!record_account(db, lot, 5, 6, 0, h) && !record_account(db, item, 4, 5, 0, h))
          h[0] = b->dflt_acct_9.gl_account, h[1] = b->dflt_acct_9.center1;
        // The exact opposite of the cost line: UC 25000 with 4 shipped posts 1000 and -1000 cents.
        // The pair cancels, so the balance is not touched; the fee pair below works alike.
        n = out.add(cents(-cost), h);
      }
      put_number(p.invoice, 13, u, n);
      const std::string tfp = im.text(seedinv_TFP, u);
      if (printable_start(tfp)) {
        const double fee = number(tfp) * shipped / 10000.0;
        put_number(p.invoice, 125, u, out.add_prompt(im, im.pmt(seedinv_TFG), u, cents(-fee)));
        put_number(p.invoice, 126, u, out.add_prompt(im, im.pmt(seedinv_TFE), u, cents(fee)));
      }
    }
    // Moves on only after the cost part, which must still see 1 to leave the mix line without a
    // cost.
    if (state == 1) state = 2;
    // Tested after a whole row, which adds up to five lines, and up to five closing lines and the
    // end mark still follow. The limit needs that much room below the real maximum.
    if (out.count() > seed_gl_line_limit) {
      msg_show(msg_notice, "Too many transaction lines");
      break;
    }
  }

  // Tax, with its VAT part to the tax account.
  double tax = number(im.text(seedinv_TM, 1)) / 100.0;
  if (tax != 0) {
    if (im.pmt(seedinv_VX)) {
      double vat = 0;
      for (int16_t n = 1; n <= lines_max; ++n) {
        const std::string vx = im.text(seedinv_VX, n);
        if (vx.empty() && im.text(seedinv_VT, n).empty()) break;
        if (vx == "Y") vat += number(im.text(seedinv_VT, n)) / 100.0;
      }
      // The VAT part leaves the tax before the rest is posted: TM 700 with 200 marked "Y" posts
      // -2.00 to the tax account and -5.00 to the TG account.
      if (vat != 0) {
        put_number(p.invoice, 116, 0, out.add_block(b->tax_acct, cents(-vat)));
        balance -= -vat;
        tax -= vat;
      }
    }
    put_number(p.invoice, 14, 0, out.add_prompt(im, im.pmt(seedinv_TG), 1, cents(-tax)));
    balance -= -tax;
  }
  // The total to the receivable.
  const double total = number(im.text(seedinv_TT, 1)) / 100.0;
  if (total != 0) {
    put_number(p.invoice, 15, 0,
               out.add_prompt(im, im.pmt(seedinv_TN), 1, cents(total), b->dflt_acct_7.gl_account));
    balance -= total;
  }
  // The discount.
  if (cents(discount_total) != 0) {
    put_number(p.invoice, 39, 0, out.add_block(b->dflt_acct_55, cents(discount_total)));
    balance -= discount_total;
  }
  // What is left balances to the cash account.
  if (cents(balance) != 0)
    put_number(p.invoice, 16, 0, out.add_prompt(im, im.pmt(seedinv_CC), 1, cents(balance)));

  std::vector<trn_line> &lines = out.lines();
  // The end mark takes no position of its own in the invoice, so it goes on after the last real
  // line.
  lines.push_back(trn_line{0, trn_end_of_lines, {}, 0});
  if (short_ship) flags |= short_shipped;
  uint8_t word[2];
  put_u16le(word, flags);
  fld_put(p.invoice, -14, 2, reinterpret_cast<const char *>(word));
  last_lines = lines;
  // Points into the builder's list; nothing may be added after this, since growth could move the
  // lines.
  head.lines = lines.data();
  uint16_t journal = 0;
  if (db >= 1 && db < gb_databases)
    journal = globals_block()->std_files[gb_std_journal].file_no[db];
  if (!journal) journal = dadfil(db, trn_table_name);
  const int64_t entry = trn_post(db, journal, &head);
  // A failed posting leaves tj_dma and the invoice's journal link as they were, though the line
  // positions are already set in the invoice.
  if (!entry) return 0;
  b->tj_dma = entry;
  fld_put_dint(p.invoice, 1, 1, low_word(entry), high_word(entry));
  if (held_flags & update_bit) {
    if (memory_module *e = rcredlf(db, low_word(entry), high_word(entry), journal))
      sb_free_module(e);
    trn_update(db, entry, 1);
  }
  return entry;
}
