// The posting of a seed invoice: the invoice record filled from the posting image, its sales
// orders, paid state, G/L transaction and open-order links; the numbering of pallet tags.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/seedinv.h"
#include "common/trace_frame.h"
#include "seed_gl.h"
#include "seed_held.h"
#include "seed_lots.h"
#include "seed_orders.h"
#include "seed_post.h"
#include "seed_stock.h"
#include "seedinv.h"
#include "seedinv_start.h"

// The amounts are texts of whole cents, and a null one counts as zero. Bits 0x2, 0x4 and 0x10 of
// the flag list are settled here whatever it says, except that 0x4 stays as given when not
// refiling. seed_post stores the two words and the paid amount.
seed_paid_state seed_invoice_paid_state(const char *flags, const char *total, const char *cash,
                                        const char *paid, bool refiling, bool counter_mode) {
  const auto money = [](const char *t) { return t ? std::strtod(t, nullptr) / 100.0 : 0.0; };
  const double t = money(total) + money(cash), p = money(paid);
  uint32_t bits = acc_flags_to_bits(flags ? flags : "");
  // Nothing owed and nothing paid is paid; otherwise both must be non-zero and the payment reach
  // the total. With total "5000" and cash "0", paid "5000" sets 0x2 and "4999" clears it. A
  // payment against a zero total also leaves it clear.
  const bool is_paid = (p == 0 && t == 0) || (p != 0 && t != 0 && p >= t);
  bits = is_paid ? (bits | 0x2) : (bits & ~0x2u);
  seed_paid_state s;
  if (p != 0) {
    s.paid_set = true;
    // Dividing by 100 can leave a fraction just under the cent, so the way back rounds instead of
    // truncating.
    s.paid_cents = static_cast<int64_t>(std::llround(p * 100.0));
  }
  if (refiling) bits |= 0x4;
  bits &= ~0x10u;
  s.flags = static_cast<uint16_t>(bits);
  // The second word is worked out only beside a non-zero first one, the same test under which
  // seed_post writes the pair. Bits 0x42 on a counter sale give flags 0x42 and flags2 0x11.
  if (s.flags)
    s.flags2 = static_cast<uint16_t>(((bits & 0x40) ? 1 : 0) | (counter_mode ? 0x10 : 0));
  return s;
}

// The last character of a tag is its check digit: it is dropped, the rest counted up, and a new
// digit made for the result. An empty string means no next tag: the input was empty or too long,
// or one of the two helpers returned non-zero. Callers test for it.
std::string seed_next_pallet_tag(const std::string &tag) {
  if (tag.empty()) return {};
  char buf[64];
  const std::string head = tag.substr(0, tag.size() - 1);
  // At most 60 characters may stand before the check digit.
  if (head.size() + 3 >= sizeof buf) return {};
  std::strcpy(buf, head.c_str());
  // The limit of 62 keeps two bytes of the buffer free, for the "0" appended below and the
  // terminator.
  if (acc_next_number(buf, static_cast<int32_t>(sizeof buf - 2)) != 0) return {};
  std::strcat(buf, "0");
  if (acc_check_digit(buf) != 0) return {};
  return buf;
}

// The first tag goes in whatever the count, so a count of 0 or 1 gives one tag and a count of 3
// gives three. The list stops at 100 tags, or earlier when no next tag can be made.
std::vector<std::string> seed_pallet_tags(const std::string &first, int64_t count, char mark) {
  std::vector<std::string> tags;
  std::string tag = first;
  // The mark replaces the third character before the loop, so the following tags are counted up
  // from the marked one. Shorter tags have no such position and stay as they are.
  if (mark && tag.size() >= 3) tag[2] = mark;
  tags.push_back(tag);
  for (int64_t k = 1; k < count && k < 100; ++k) {
    tag = seed_next_pallet_tag(tag);
    if (tag.empty()) break;
    tags.push_back(tag);
  }
  return tags;
}

// The posting step of a filing: the invoice record filled from the posting image, the sales
// orders drawn, the paid state, the G/L transaction and the open-order links.

namespace {

// Row counts come as 32-bit numbers and the loops count in int16_t; capping at 4000 before the
// cast keeps the counters from overflowing.
constexpr int16_t lines_max = 4000;

// A null text gives an empty string. The text ends at its first 0xFF byte, and the length limit
// applies after that.
std::string cut(const char *t, size_t max = 1999) {
  std::string s = t ? t : "";
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  if (s.size() > max) s.resize(max);
  return s;
}

bool printable_start(const std::string &t) {
  return !t.empty() && static_cast<unsigned char>(t[0]) > ' ' &&
         static_cast<unsigned char>(t[0]) < 0x7F;
}

// The posting image's prompts by label (the image null: the screen's record).
struct image_view {
  const seedinv_block *b;
  memory_module *image;
  // Zero means the screen has no prompt for the label; the readers below then answer with an empty
  // text or 0 without touching the record.
  uint16_t pmt(seedinv_label l) const { return b->pmt_cache[l]; }
  std::string text(seedinv_label l, int16_t line = 1, size_t max = 1999) const {
    const uint16_t p = pmt(l);
    return p ? cut(fld_text(image, static_cast<int16_t>(p), line), max) : std::string();
  }
  int64_t link(uint16_t p, int16_t line = 1) const {
    return p ? fld_dint(image, static_cast<int16_t>(p), line) : 0;
  }
  int64_t link(seedinv_label l, int16_t line = 1) const { return link(pmt(l), line); }
  int32_t rows(seedinv_label l) const {
    const uint16_t p = pmt(l);
    return p ? fld_text_count(image, static_cast<int16_t>(p)) : 0;
  }
  int32_t links(seedinv_label l) const {
    const uint16_t p = pmt(l);
    return p ? fld_dint_count(image, static_cast<int16_t>(p)) : 0;
  }
  // A line's lot link sits in the field right after the "IN" prompt. The test for zero matters:
  // without it a screen lacking "IN" would read field 1.
  int64_t lot(int16_t line) const {
    const uint16_t in = pmt(seedinv_IN);
    return in ? link(static_cast<uint16_t>(in + 1), line) : 0;
  }
};

void put_word(memory_module *r, int16_t item, uint16_t v) {
  fld_put_dint(r, item, 2, v, 0);
}
uint16_t word_of(memory_module *r, int16_t item) {
  return static_cast<uint16_t>(fld_dint(r, item, 2));
}
// Record fields take a 64-bit link as two halves, low word first.
void put_link(memory_module *r, int16_t field, int16_t element, int64_t v) {
  fld_put_dint(r, field, element, low_word(v), high_word(v));
}

// The line count of the image: the most lines any of "QO", "DE" and "UP" has.
int16_t line_count(const image_view &im) {
  int32_t n = std::max({im.rows(seedinv_QO), im.rows(seedinv_DE), im.rows(seedinv_UP)});
  return static_cast<int16_t>(std::min<int32_t>(n, lines_max));
}

// "WV": each line a number of its own; a repeated number and a missing one get the next number
// above all the numbers kept.
void number_lines(const image_view &im, int16_t lines) {
  const uint16_t wv = im.pmt(seedinv_WV);
  if (!wv) return;
  std::vector<int64_t> numbers;
  std::set<int64_t> seen;
  // Two passes are needed, since the highest number kept must be known before a new one is given.
  // Texts "5", "5", "" become 5, 6, 7: the first 5 stays, the repeat and the blank count on from
  // it.
  int64_t highest = 0;
  size_t bytes = 0;
  for (int16_t n = 1; n <= lines; ++n) {
    const std::string t = im.text(seedinv_WV, n);
    bytes += t.size() + 1;
    // The texts are budgeted at 4000 bytes, one extra counted per line. Lines past that are read
    // as missing and numbered anew, as are negative numbers.
    int64_t v = bytes <= 4000 ? std::atoll(t.c_str()) : 0;
    if (v < 0 || (v && !seen.insert(v).second)) v = 0;
    highest = std::max(highest, v);
    numbers.push_back(v);
  }
  for (int16_t n = 1; n <= lines; ++n) {
    int64_t &v = numbers[static_cast<size_t>(n - 1)];
    if (!v) v = ++highest;
    fld_put(im.image, static_cast<int16_t>(wv), n, std::to_string(v).c_str());
  }
}

// "SC": each line that starts with a printable character rewritten.
void rewrite_comments(const image_view &im) {
  const uint16_t sc = im.pmt(seedinv_SC);
  if (!sc) return;
  const int32_t rows = std::min<int32_t>(im.rows(seedinv_SC), lines_max);
  for (int16_t n = 1; n <= rows; ++n) {
    // The limit of 199 matches the buffer below, which needs one more byte for the terminator.
    const std::string t = im.text(seedinv_SC, n, 199);
    if (!printable_start(t)) continue;
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s", t.c_str());
    sg_rewrite_text(buf, 199);
    fld_put(im.image, static_cast<int16_t>(sc), n, buf);
  }
}

// The header field map: every prompt with a text into its record field.
void copy_header_map(const seedinv_block *b, memory_module *image, memory_module *invoice) {
  // The second bound keeps the index inside the map arrays even if the count is larger. A pair
  // lacking its field or its prompt is passed over.
  for (uint16_t i = 0; i < b->map_count && i < seedinv_map_max; ++i) {
    if (!b->map_field[i] || !b->map_prompt[i]) continue;
    const char *t = fld_text(image, static_cast<int16_t>(b->map_prompt[i]), 0);
    bool any = false;
    // A text made up of nothing but 0xFF bytes counts as empty, and the invoice field then keeps
    // what it had.
    for (const char *p = t; *p && !any; ++p) any = static_cast<unsigned char>(*p) != 0xFF;
    if (any) fld_put_copy(invoice, static_cast<int16_t>(b->map_field[i]), 0, t);
  }
}

// The memorized document the invoice was started from counts one more use.
void count_memorized(seedinv_block *b, const image_view &im, int16_t db, memory_module *invoice) {
  const int64_t memo = b->memo_dma;
  // Cleared before anything can return, so another posting from the same block does not count the
  // use twice.
  b->memo_dma = 0;
  if (memo <= 0) return;
  // Records that are changed here are read with rcredl and handed to rcwrtd through release();
  // those merely looked at are read with rcred.
  held m(rcredl(db, low_word(memo), high_word(memo)));
  if (!m.m) return;
  put_link(invoice, 16, 0, memo);
  const uint16_t used = static_cast<uint16_t>(word_of(m.m, -6) + 1);
  put_word(m.m, -6, used);
  const uint16_t limit = word_of(m.m, -4);
  // A limit of 0 means none. With a limit of 3 and two earlier uses, this use makes 3 and sets bit
  // 0x1.
  if (limit && used >= limit) put_word(m.m, -2, static_cast<uint16_t>(word_of(m.m, -2) | 0x1));
  put_word(m.m, -10, acc_check_date(im.text(seedinv_DT).c_str()));
  rcwrtd(db, m.release());
}

// A 64-bit list of the image into a record field; zeros left out, or the list ended at the
// first one.
void put_links(const image_view &im, seedinv_label l, memory_module *invoice, int16_t field,
               bool stop_at_zero) {
  // The old list goes first, or a shorter new one would leave its last links behind.
  fld_del_dint(invoice, field, 0);
  const int32_t count = std::min<int32_t>(im.links(l), lines_max);
  int16_t out = 0;
  for (int16_t n = 1; n <= count; ++n) {
    const int64_t v = im.link(l, n);
    if (!v) {
      if (stop_at_zero) break;
      continue;
    }
    // Links are packed as they are copied: 7, 0, 9 is stored as 7, 9, or as 7 alone when the list
    // ends at a zero.
    put_link(invoice, field, ++out, v);
  }
}

// Field 5 keeps the documents that list the invoice in their field 2.
void clean_paying_documents(int16_t db, memory_module *invoice, int64_t invoice_dma) {
  // Walked from the last element down, so that a deletion does not shift the elements still to be
  // looked at.
  for (int32_t k = fld_dint_count(invoice, 5); k >= 1; --k) {
    const auto e = static_cast<int16_t>(k);
    const int64_t at = fld_dint(invoice, 5, e);
    // An element stays only if its record can be read and lists this invoice; a zero or negative
    // link is dropped as well.
    bool keep = false;
    if (at > 0) {
      held r(rcred(db, low_word(at), high_word(at)));
      if (r.m) {
        const int32_t listed = fld_dint_count(r.m, 2);
        for (int16_t i = 1; i <= listed && !keep; ++i) keep = fld_dint(r.m, 2, i) == invoice_dma;
      }
    }
    if (!keep) fld_del_dint(invoice, 5, e);
  }
}

}  // namespace

// Shows one notice for each lot that falls short and returns how many there were. It reads the
// screen's record, not a posting image, and changes no quantity.
int32_t CheckForEnough() {
  PWS *w = seed_preamble();
  const seedinv_block *b = seedinv_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const image_view im{b, nullptr};
  // What the invoice's lines take of each lot, in the lot's own unit.
  std::vector<std::pair<int64_t, double>> wanted;
  const int16_t lines = line_count(im);
  for (int16_t n = 1; n <= lines; ++n) {
    const int64_t lot = im.lot(n);
    const std::string qs = im.text(seedinv_QS, n);
    if (lot <= 0 || qs.empty()) continue;
    double q = std::strtod(qs.c_str(), nullptr), price = 0;
    if (q <= 0) continue;
    // Converts q in place, so that lines sold in different units can be added up for one lot.
    ToLotUOMf(&q, im.text(seedinv_UM, n, 9).c_str(), &price, low_word(lot), high_word(lot), nullptr,
              im.text(seedinv_PK, n).c_str());
    // Summed by lot, because lines may fit singly but not together: two lines of 60 against a lot
    // of 100 want 120.
    auto it = std::find_if(wanted.begin(), wanted.end(), [&](auto &p) { return p.first == lot; });
    if (it == wanted.end())
      wanted.emplace_back(lot, q);
    else
      it->second += q;
  }
  int32_t short_lots = 0;
  for (const auto &[lot, q] : wanted) {
    const double have = sg_lot_quantity(low_word(lot), high_word(lot), nullptr);
    // The threshold is a tolerance: a shortfall no larger than it is not reported.
    if (have + seed_lot_threshold >= q) continue;
    ++short_lots;
    seed_load_lot(w, db, lot, false);
    const seed_lot_entry *e = seed_current_lot(w);
    // The loaded entry is used only if it is really this lot; otherwise, or when its name is
    // empty, the name comes from field 1 of the lot record.
    std::string name = e && e->dma == lot ? cut(e->name, 99) : std::string();
    if (name.empty()) {
      held r(rcred(db, low_word(lot), high_word(lot)));
      name = r.m ? cut(fld_text(r.m, 1, 1), 99) : std::string();
    }
    msg_show(msg_notice, ("Insufficient quantity of lot #" + name).c_str());
  }
  return short_lots;
}

// The steps build on each other. The image is renumbered and rewritten before prompts are copied
// from it, the general header map runs before the steps that set particular fields, and the paid
// state must be in the record before the G/L and order-link steps.
void seed_post(PWS *w, int16_t db, memory_module *invoice, memory_module *image,
               int64_t invoice_dma, memory_module *previous) {
  trace_scope trace(seed_trace_post);
  seedinv_block *b = seedinv_of(w);
  if (!b || !invoice) return;
  const image_view im{b, image};

  trace.step(1);
  // The count is ignored: a shortage is announced, but the posting goes on.
  if (seed_current_settings().auto_receive) CheckForEnough();

  trace.step(2);
  const int16_t lines = line_count(im);
  number_lines(im, lines);

  trace.step(3);
  rewrite_comments(im);

  trace.step(4);
  copy_header_map(b, image, invoice);

  trace.step(5);
  fld_put(invoice, 122, 1, cut(b->tax_code, sizeof b->tax_code - 1).c_str());

  trace.step(6);
  count_memorized(b, im, db, invoice);

  trace.step(7);
  // The line orders into field 3, and (unless the flags keep them) the orders drawn.
  bool asked = false;
  int32_t reopen = 0;
  const uint16_t order_date = seed_draw_orders(w, db, invoice, image, invoice_dma, &asked, &reopen);

  trace.step(8);
  if (order_date) put_word(invoice, -16, order_date);
  for (int16_t n = 1; n <= lines; ++n) {
    char package[200] = "";
    CombineHowpak(im.text(seedinv_PK, n, 199).c_str(), im.text(seedinv_LOC, n, 199).c_str(),
                  package, 199);
    if (package[0]) fld_put(invoice, 34, n, package);
  }

  trace.step(9);
  for (int16_t n = 1; n <= lines; ++n) {
    const int64_t lot = im.lot(n);
    // Field 49 is filled only where it is still empty and field 47 is "Y", so a quantity already
    // recorded stays.
    if (lot <= 0 || !cut(fld_text(invoice, 49, n)).empty() || cut(fld_text(invoice, 47, n)) != "Y")
      continue;
    const double v = sg_lot_quantity(low_word(lot), high_word(lot), nullptr);
    // Kept in ten-thousandths: 12.5 is stored as "125000".
    if (v != 0) fld_put(invoice, 49, n, std::to_string(std::llround(v * 10000.0)).c_str());
  }

  trace.step(10);
  for (const auto &[field, l] :
       {std::pair<int16_t, seedinv_label>{4, seedinv_SA}, {11, seedinv_BR}, {6, seedinv_ST}})
    if (const int64_t v = im.link(l)) put_link(invoice, field, 0, v);
  if (const int64_t pro = im.link(seedinv_PRO); pro > 0) {
    held r(rcredl(db, low_word(pro), high_word(pro)));
    if (r.m) {
      put_link(invoice, 15, 0, pro);
      put_word(r.m, -2, static_cast<uint16_t>(word_of(r.m, -2) | 0x2));
      rcwrtd(db, r.release());
    }
  }
  // The prompt is tested first because put_links empties the field: on a screen without it, the
  // list already in the invoice must survive. The same holds for the lists further down.
  if (im.pmt(seedinv_EU)) put_links(im, seedinv_EU, invoice, 14, false);
  // The profit center: the center of "DP", then the chain the header keeps of it.
  if (const int64_t dp = im.link(seedinv_DP)) {
    fld_del_dint(invoice, 10, 0);
    put_link(invoice, 10, 0, dp);
    const int64_t centers[] = {b->pc_relgl.center1, b->pc_relgl.center2, b->pc_relgl.center3,
                               b->pc_relgl.center4};
    // The chain ends at its first zero center; the centers go into elements 2 to 5, behind the
    // link put at element 0.
    for (int16_t k = 0; k < 4 && centers[k]; ++k)
      put_link(invoice, 10, static_cast<int16_t>(k + 2), centers[k]);
  }
  if (const int64_t gc = im.link(seedinv_GC)) put_link(invoice, 13, 0, gc);
  for (const auto &[it, l] :
       {std::pair<int16_t, seedinv_label>{-22, seedinv_SD}, {-24, seedinv_DD}, {-28, seedinv_DU}})
    if (const uint16_t day = acc_check_date(im.text(l).c_str())) put_word(invoice, it, day);
  if (im.pmt(seedinv_PI)) put_links(im, seedinv_PI, invoice, 12, false);
  // Must come before clean_paying_documents, which prunes this same field 5.
  if (im.pmt(seedinv_CR)) put_links(im, seedinv_CR, invoice, 5, true);
  if (im.pmt(seedinv_TO)) put_links(im, seedinv_TO, invoice, 7, false);

  trace.step(11);
  put_word(invoice, -20, acc_stamp());
  // The last digit is dropped: "1255" gives 125, and a value under 10 writes nothing.
  if (const int64_t xr = std::atoll(im.text(seedinv_XR).c_str()) / 10)
    put_word(invoice, -18, static_cast<uint16_t>(xr));

  trace.step(12);
  // A counter sale is one the screen started as such or one whose flags were given "K" since:
  // the second flag word marks it so that it is shown with "K" again and found by the browse.
  const std::string flag_list = im.text(seedinv_FL);
  const bool counter_sale = b->counter_mode != 0 || str_list_has(flag_list.c_str(), "K");
  const seed_paid_state paid = seed_invoice_paid_state(
      flag_list.c_str(), im.text(seedinv_TT).c_str(), im.text(seedinv_CA).c_str(),
      im.text(seedinv_PD).c_str(), b->refiling != 0, counter_sale);
  if (paid.paid_set)
    fld_put_dint(invoice, -12, 8, low_word(paid.paid_cents), high_word(paid.paid_cents));
  if (paid.flags) {
    put_word(invoice, -14, paid.flags);
    put_word(invoice, -26, paid.flags2);
  }

  trace.step(13);
  clean_paying_documents(db, invoice, invoice_dma);

  trace.step(14);
  // A line posting that is already set is left in place; the standard one is just the default.
  if (!seed_line_posting_set()) seed_set_line_posting(seed_gl_line_posting);
  const seed_gl_posting p{w,           db,          (paid.flags & 0x2) != 0,
                          invoice,     image,       previous,
                          invoice_dma, b->pc_relgl, b->doc_flags};
  seed_gl_transaction(p);

  trace.step(15);
  // Either of bits 0x80 and 0x400 in the stored flag word keeps the open-order links from being
  // run.
  if (!(word_of(invoice, -14) & 0x480)) seed_run_order_links(db, -1, invoice, invoice_dma, 0);

  trace.step(16);
}
