// Filing a purchase invoice: the rights, the entry's checks, the accounting period, the number
// (stepped to a free one under the invoice file's filing lock), taking back the earlier filing
// of a changed invoice, the record written from the screen with the order it was received
// against, the memorized document, the disbursements and the jobs, the stock received, the
// journal entry posted, the next number, and what the screen does after it (memorize, print,
// copy, hand back, show again).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_print.h"
#include "programs/common/doc_void.h"
#include "programs/common/money.h"
#include "purchinv.h"
#include "record/journal.h"

namespace {

// The end key that still runs the after-filing steps when a filed invoice is on the screen but not
// in change mode.
constexpr uint16_t key_file = 320;
constexpr uint32_t pi_class = 2, pi_item = 20, right_add = 2, right_change = 0x40;
constexpr uint32_t access_make_aux = 0x400000;
constexpr uint32_t stock_in = 4, stock_back = 38;
constexpr uint16_t job_closed = 0x0003;
constexpr int16_t job_fld_invoices = 9, job_fld_wip = 10;
constexpr uint16_t aux_kind_serial = 0x02, aux_kind_lot = 0x04, aux_kind_pallet_lot = 0x14,
                   aux_kind_location = 0x08;
constexpr uint32_t item_type_lot_kind = 0x80;
constexpr int number_steps_max = 100000;
// The highest line number the loops over invoice lines go to. screen_lines caps its count here as
// well, so a stray value far down a prompt can't lengthen the loops.
constexpr int line_limit = pi_max_lines + 2;
constexpr uint16_t order_backordered = 0x08;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// A prompt that is absent from the screen is 0 and stays 0. Adding the offset to it would give a
// small number that could belong to an unrelated prompt.
uint16_t next_prompt(uint16_t p, int k) {
  return p ? static_cast<uint16_t>(p + k) : 0;
}

// Reads one element of a field and cuts it at the first 0xFF byte. A missing element gives an
// empty string, so callers can test for empty and needn't test for null.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

void put_link(memory_module *r, int16_t field, int16_t e, int64_t v) {
  fld_put_dint(r, field, e, low_word(v), high_word(v));
}

// Takes the journal's file number from the global block's table when it is filled in, and looks it
// up by table name otherwise. A database number outside 1 to gb_databases - 1 gives 0 before the
// table is indexed.
uint16_t journal_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

uint16_t day_of(const std::string &text) {
  return text.empty() ? 0 : str_to_date(text.c_str());
}

// A quantity text at four decimals: empty counts as 1.
int64_t quantity_or_one(const std::string &t) {
  return t.empty() ? money_one : pi_quantity(t);
}

// A quantity at four decimals as the order keeps it: "6", "2.5", "0" when nothing is left.
std::string quantity_text(int64_t q) {
  if (q <= 0) return "0";
  // Whole part and decimals are written apart, and the decimals are padded to four digits before
  // trailing zeros go. 25000 gives "2" and "5000", so "2.5"; 20500 gives "0500", so "2.05", where
  // unpadded digits would have read "2.5".
  std::string t = std::to_string(q / money_one);
  int64_t frac = q % money_one;
  if (frac) {
    char d[8];
    std::snprintf(d, sizeof d, "%04lld", static_cast<long long>(frac));
    std::string f = d;
    while (!f.empty() && f.back() == '0') f.pop_back();
    t += "." + f;
  }
  return t;
}

// Whether the line's ordered quantity exceeds its received one, as whole numbers.
bool short_line(const std::string &ordered, const std::string &received) {
  // An empty or negative ordered quantity is not short. The decimals are dropped from both sides
  // before comparing: 5.9 ordered against 5.2 received is 5 against 5, not short, while 3 ordered
  // with the received quantity left empty is 3 against 1, short.
  if (ordered.empty() || ordered[0] == '-') return false;
  return pi_quantity(ordered) / money_one > quantity_or_one(received) / money_one;
}

// The invoice screen's lines: up to the last line of any line prompt that holds something.
int32_t screen_lines(const pi_block *b) {
  int32_t n = 0;
  for (pi_label l : {pl_AM, pl_DS, pl_JAM, pl_QO, pl_QR, pl_IN, pl_UP, pl_AC})
    n = std::max(n, pi_lines(b->pmt[l]));
  return std::min(n, line_limit);
}

void show_mode(pi_block *b, const char *mode) {
  pi_put(b->pmt[pl_mode], mode);
  redisplay();
}

// The account of the work-in-progress lines, from the settings once per work space.
const RelGL &wip_setting(pi_block *b) {
  // -1 marks a setting that hasn't been looked up yet. A lookup that finds nothing leaves 0, so
  // later lines don't read the settings again.
  if (b->wip_account.gl_account == -1) {
    char text[100] = {};
    up_setting(nullptr, 0, "WIP G/L", text, sizeof text - 1);
    if (!text[0]) up_setting(nullptr, 0, "WIP GL", text, sizeof text - 1);
    RelGL gl{};
    if (text[0]) defaccount(text, &gl);
    b->wip_account = gl;
    if (!gl.gl_account) b->wip_account.gl_account = 0;
  }
  return b->wip_account;
}

// The state of the invoice's transaction (0 when none can be read).
uint16_t tj_state(int16_t db, pi_block *b) {
  // The transaction already held in the block is used first. Otherwise it is read through the link
  // in the invoice record, and a missing link or an unreadable record gives 0, which has none of
  // the state bits set.
  if (b->tj_rec) return static_cast<uint16_t>(fld_dint(b->tj_rec, trn_item_state, trn_item_width));
  const int64_t tj = b->doc_rec ? fld_dint(b->doc_rec, pi_link_tj, 1) : 0;
  module_ptr r(tj ? rcredf(db, low_word(tj), high_word(tj), journal_file(db)) : nullptr);
  return r ? static_cast<uint16_t>(fld_dint(r.get(), trn_item_state, trn_item_width)) : 0;
}

uint16_t tj_day(int16_t db, pi_block *b) {
  const int64_t tj = b->doc_rec ? fld_dint(b->doc_rec, pi_link_tj, 1) : 0;
  module_ptr r(tj ? rcredf(db, low_word(tj), high_word(tj), journal_file(db)) : nullptr);
  return r ? static_cast<uint16_t>(fld_dint(r.get(), trn_item_date, trn_item_width)) : 0;
}

// The check of the entry: 0 to file, 1 refused (said, the cursor on the prompt).
int32_t check_invoice(PWS *w, pi_block *b, int16_t db) {
  const bool shown = b->doc_dma != 0;
  if (b->name_error || !pi_link(b->pmt[pl_NM])) return doc_refuse(w, "Name error", b->pmt[pl_NM]);
  if (b->account_error) return doc_refuse(w, "Account error", b->account_error_prompt);
  if (b->inventory_error_prompt)
    return doc_refuse(w, "Inventory error", b->inventory_error_prompt, b->inventory_error_line);
  if (pi_text(b->pmt[pl_PI]).empty()) return doc_refuse(w, "Control number error", b->pmt[pl_PI]);
  const uint16_t flags =
      b->doc_rec ? static_cast<uint16_t>(fld_dint(b->doc_rec, pi_item_flags, 2)) : 0;
  if (shown && (flags & pi_flag_void)) return doc_refuse(w, "Can't alter voided document", 0);
  const uint32_t typed = acc_flags_to_bits(pi_text(b->pmt[pl_FL]).substr(0, 19).c_str());
  if ((typed & pi_flag_void) && (!shown || !(flags & pi_flag_void)))
    return doc_refuse(w, "You must use F8 to void a document", b->pmt[pl_FL]);
  if ((typed & 0x01) &&
      !msg_ask(msg_ask_no, "This is a CASH purchase invoice. File anyway", 0, 0)) {
    w->pws_flags1 |= pws1_stay;
    return 1;
  }
  const uint16_t ac = b->pmt[pl_AC], job_p = next_prompt(ac, 5);
  const int32_t lines = screen_lines(b);
  // Closed jobs are looked for on all lines before the next loop starts to change links and
  // accounts, so this refusal leaves the screen as it was typed.
  for (int n = 1; n <= lines; ++n) {
    const int64_t job = pi_link(job_p, n);
    if (!job) continue;
    module_ptr r(rcredf(db, low_word(job), high_word(job), dadfil(db, get_job_table)));
    if (r && (fld_dint(r.get(), -2, 2) & job_closed))
      return doc_refuse(w,
                        ("Job " + element(r.get(), 1, 1) +
                         " is closed or voided. You can't file or change this purchase invoice")
                            .c_str(),
                        ac, n);
  }
  for (int n = 1; n <= lines; ++n) {
    const int64_t job = pi_link(job_p, n);
    if (!job) continue;
    // Stock lines are never charged to a job: the item's own accounts take them.
    if (pi_link(b->pmt[pl_IN], n)) {
      pi_put_link(job_p, 0, n);
      continue;
    }
    if (!b->kept.use_wip) continue;
    module_ptr r(rcredf(db, low_word(job), high_word(job), dadfil(db, get_job_table)));
    if (!r) continue;
    // The job's own work-in-progress account comes before the one from the settings. It replaces
    // the account on the screen line itself, because the posting later takes its account from that
    // prompt. When neither gives an account above 0, the typed one stays.
    int64_t wip = fld_dint(r.get(), job_fld_wip, 0);
    if (!wip) wip = wip_setting(b).gl_account;
    if (wip > 0) pi_put_link(ac, wip, n);
  }
  // Every amount the posting makes needs its account: the journal would take none.
  for (int n = 1; n <= lines; ++n) {
    // The first line with no amount, description or JAM text ends the check. post_invoice stops on
    // the same test, so the lines checked for an account are the ones it posts; the two conditions
    // have to stay alike.
    if (pi_text(b->pmt[pl_AM], n).empty() && pi_text(b->pmt[pl_DS], n).empty() &&
        pi_text(b->pmt[pl_JAM], n).empty())
      break;
    if (pi_amount(pi_text(b->pmt[pl_AM], n)) && !pi_link(ac, n))
      return doc_refuse(w, "Account error", ac, n);
  }
  if (pi_amount(pi_text(b->pmt[pl_FA])) && !pi_link(b->pmt[pl_FC]))
    return doc_refuse(w, "Account error", b->pmt[pl_FC]);
  if (!pi_link(b->pmt[pl_TN])) return doc_refuse(w, "Account error", b->pmt[pl_TN]);
  // A declined question leaves the invoice on the screen, and nothing has been written at this
  // point.
  if (shown && (tj_state(db, b) & trn_state_exported) &&
      !msg_ask(msg_yes_no, "Transaction has been exported - change anyway", 0, 0)) {
    w->pws_flags1 |= pws1_stay;
    return 1;
  }
  return ck_required() ? 1 : 0;
}

// The period check of filing: true when the invoice may be filed.
bool in_period(PWS *w, pi_block *b, int16_t db) {
  uint16_t last = 0;
  const uint16_t first = acc_period_start(&last);
  // No start and no end means there is no period to keep to. With a start alone, the end becomes
  // the highest day number, so later dates pass.
  if (!first && !last) return true;
  if (!last) last = 0xFFFF;
  auto inside = [&](uint16_t day) { return day >= first && day <= last; };
  const char *outside = nullptr;
  if (!inside(day_of(pi_text(b->pmt[pl_DT])))) {
    outside = "Document date is outside current period";
  } else if (b->doc_dma) {
    // A changed invoice also alters what was posted on the transaction's old date, so that day has
    // to lie in the period too. A day of 0 means the transaction couldn't be read and is not held
    // against the invoice.
    const uint16_t day = tj_day(db, b);
    if (day && !inside(day)) outside = "Original document date is outside current period";
  }
  if (!outside || doc_outside_period_files(outside, b->period_override != 0)) return true;
  w->pws_flags1 |= pws1_stay;
  return false;
}

// The transaction block's lines and the running total of its debits.
struct posting {
  std::vector<trn_line> lines;
  int64_t debits = 0;
  // Returns the line's number counted from 1. The invoice record keeps these numbers to point at
  // its postings, which leaves 0 free to mean a line that posted nothing.
  int32_t add(const trn_line &l) {
    lines.push_back(l);
    return static_cast<int32_t>(lines.size());
  }
};

// The links of an account prompt at a line, each zero link after the account given the "PC"
// prompt's default.
trn_line line_of(pi_block *b, uint16_t p, int line, int64_t amount) {
  trn_line l{amount, pi_link(p, line), {0, 0, 0, 0}, 0};
  static constexpr int16_t defaults[5] = {0, 2, 3, 4, 5};
  const uint16_t pc = b->pmt[pl_PC];
  int64_t links[5];
  // The five prompts after the account hold the four centers and then the job, and links[4] is
  // that job.
  for (int k = 0; k < 5; ++k) {
    links[k] = pi_link(next_prompt(p, 1 + k), line);
    if (!links[k] && pc) links[k] = fld_dint(nullptr, static_cast<int16_t>(pc), defaults[k]);
  }
  for (int k = 0; k < 4; ++k) {
    // The centers stop at the first zero, since a lower one has no meaning without the one above
    // it. Links 7, 0, 9, 0 become centers 7, 0, 0, 0. The job doesn't depend on the centers and is
    // copied regardless.
    if (k > 0 && !l.center[k - 1]) break;
    l.center[k] = links[k];
  }
  l.job = links[4];
  return l;
}

// The text of the "IN" line after its first '.' up to the next one.
std::string aux_number(const std::string &in) {
  // "PUMP.A17.X" and "PUMP.A17" both give "A17"; a text without a dot gives an empty string, and
  // the caller then makes no record.
  const size_t dot = in.find('.');
  if (dot == std::string::npos) return "";
  const size_t end = in.find('.', dot + 1);
  return in.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
}

bool has_marker(const std::string &text, const char *marker) {
  // The text is raised to capitals before the search, so a typed "s/n:" counts as well; the marker
  // itself must be passed in capitals.
  std::string u = text;
  for (char &c : u) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return u.find(marker) != std::string::npos;
}

// The posting routine: the lines, the stock received, the freight, the payable, the split by
// profit center, and the entry posted. False when the journal refused it.
bool post_invoice(pi_block *b, int16_t db, bool paid) {
  memory_module *doc = b->doc_rec;
  posting p;
  trn_block head{};
  head.name = pi_link(b->pmt[pl_NM]);
  head.document = b->doc_dma;
  head.flags = static_cast<uint16_t>(trn_flag_posted | (paid ? 2 : 0));
  head.date = day_of(pi_text(b->pmt[pl_DT]));
  head.type = trn_type_purchase_invoice;
  // The earlier transaction, if pi_take_back left one in the block, is handed to the posting as
  // the entry being replaced. The block's pointer is cleared so that the record has one holder
  // during the call.
  head.previous = b->tj_rec;
  b->tj_rec = nullptr;

  const uint16_t ac = b->pmt[pl_AC], in = b->pmt[pl_IN];
  const int32_t lines = screen_lines(b);
  int last_line = 0;
  for (int n = 1; n <= lines; ++n) {
    const std::string am = pi_text(b->pmt[pl_AM], n);
    if (am.empty() && pi_text(b->pmt[pl_DS], n).empty() && pi_text(b->pmt[pl_JAM], n).empty())
      break;
    // Remembered so that the profit center split covers just the lines posted here, not anything
    // standing below an empty line.
    last_line = n;
    const int64_t amount = pi_amount(am);
    int32_t k = 0;
    // A line with an account but a zero amount still makes a posting line. A line with neither is
    // text: it keeps k at 0, and that 0 is stored in the invoice.
    if (amount || pi_link(ac, n)) {
      k = p.add(line_of(b, ac, n, amount));
      p.debits += amount;
    }
    fld_put(doc, pi_fld_tj_line, static_cast<int16_t>(n), std::to_string(k).c_str());

    int64_t item = pi_link(in, n);
    if (!item) continue;
    const std::string in_text = pi_text(in, n), ds = pi_text(b->pmt[pl_DS], n);
    struct marker {
      const char *text;
      int slot;
    };
    // A description that contains a marker asks for a serial, lot or location record where the
    // line has none linked yet. The number comes from the item text: "PUMP.A17" with "S/N:" in the
    // description links serial A17.
    for (const marker &m : {marker{"S/N:", 0}, marker{"LOT:", 1}, marker{"LOC:", 2}}) {
      const uint16_t ap = next_prompt(in, 1 + m.slot);
      if (pi_link(ap, n) || !has_marker(ds, m.text)) continue;
      uint16_t kind = aux_kind_serial;
      // A lot's kind depends on the item: the item's type bits decide between a pallet lot and a
      // plain one. An item that can't be read counts as a plain lot.
      if (m.slot == 1) {
        module_ptr it(rcredf(db, low_word(item), high_word(item), dadfil(db, get_item_table)));
        kind = it && (fld_dint(it.get(), get_item_type, 2) & item_type_lot_kind)
                   ? aux_kind_pallet_lot
                   : aux_kind_lot;
      } else if (m.slot == 2) {
        kind = aux_kind_location;
      }
      const std::string number = aux_number(in_text);
      // Without the right to make such records, or without a number after the dot, the link stays
      // 0 and the line is received without one.
      const int64_t aux = up_has_access(access_make_aux) && !number.empty()
                              ? pi_find_or_create_aux(item, number.c_str(), kind, db)
                              : 0;
      pi_put_link(ap, aux, n);
    }
    int64_t aux[3];
    // Read only after the loop above, so that records just made are passed to the stock movement.
    for (int a = 0; a < 3; ++a) aux[a] = pi_link(next_prompt(in, 1 + a), n);
    // invmod takes these links by address. Lot and location are therefore stored in the invoice as
    // they stood before the call, while the serial is stored as it stands after it.
    const int64_t kept_lot = aux[1], kept_location = aux[2];
    int64_t received = quantity_or_one(pi_text(b->pmt[pl_QR], n));
    // Ordered less received, held at 0 when more came than was ordered. 5 ordered and 3 received
    // leaves 2 backordered; 3 ordered and 5 received leaves 0.
    int64_t backordered =
        std::max<int64_t>(quantity_or_one(pi_text(b->pmt[pl_QO], n)) - received, 0);
    int64_t unit_cost = pi_amount(pi_text(b->pmt[pl_UP], n));
    const int64_t added = pi_amount(pi_text(b->pmt[pl_AD], n));
    // The added cost is spread over the quantity received. The quantity carries four decimals, so
    // the factor of 1000000 leaves the result with two decimals more than the amount: 1200 over 4
    // units is 1200 * 1000000 / 40000 = 30000, or 300.00 each. A received quantity of 0 or less
    // gives 0 and avoids the division.
    int64_t added_unit = received > 0 ? money_mul_div(added, 1000000, received).value_or(0) : 0;
    int64_t zero = 0;
    const int64_t moved =
        invmod(stock_in, &item, &aux[0], &aux[1], &aux[2], &received, &backordered, &zero,
               &unit_cost, &added_unit, nullptr, low_word(b->doc_dma), high_word(b->doc_dma));
    const auto e = static_cast<int16_t>(n);
    // The link the stock movement returns is stored; when it returns 0, the item typed on the
    // screen is kept so that the line still names its item.
    put_link(doc, pi_link_item, e, moved ? moved : pi_link(in, n));
    if (aux[0]) put_link(doc, pi_link_serial, e, aux[0]);
    if (kept_lot) put_link(doc, pi_link_lot, e, kept_lot);
    if (kept_location) put_link(doc, pi_link_location, e, kept_location);
  }

  const uint16_t fc = b->pmt[pl_FC], tn = b->pmt[pl_TN];
  const int64_t freight = pi_amount(pi_text(b->pmt[pl_FA]));
  if (freight) {
    const int32_t k = p.add(line_of(b, fc, 1, freight));
    p.debits += freight;
    fld_put(doc, pi_fld_freight_line, 0, std::to_string(k).c_str());
  }
  // The payable is the debits with the sign turned, which makes the entry balance. Lines of 100
  // and 50 with freight of 10 give -160. It has to follow the freight, which is part of the total.
  const trn_line payable = line_of(b, tn, 1, -p.debits);
  fld_put(doc, pi_fld_payable_line, 0, std::to_string(p.add(payable)).c_str());

  // Splits freight and payable by profit center with added lines that sum to zero. Take centers A
  // with 100 and B with 300, and freight 40 without a center; the base is 400. A gets freight 10
  // and payable -110, B gets 30 and -330. The lines without a center are then reversed by freight
  // -40 and payable 440.
  if (b->split_by_profit_center && !payable.center[0]) {
    // Freight that already has a profit center belongs there and is not shared out. With
    // split_freight at 0 the shares are 0, and just the payable is split.
    const int64_t split_freight = pi_link(next_prompt(fc, 1)) ? 0 : freight;
    const int64_t base = p.debits - split_freight;
    const int64_t freight_account = pi_link(fc), payable_account = pi_link(tn);
    // A base of 0 has nothing to share the freight by: it stays on its own line.
    if (base) {
      std::vector<int64_t> met;
      int64_t shares = 0, groups = 0;
      for (int n = 1; n <= last_line; ++n) {
        const int64_t center = pi_link(next_prompt(ac, 1), n);
        // A center is handled once, at its first line, and the inner loop adds up its later lines
        // from there. Lines without a center stay in the unsplit part.
        if (!center || std::find(met.begin(), met.end(), center) != met.end()) continue;
        met.push_back(center);
        int64_t sum = 0;
        for (int m = n; m <= last_line; ++m)
          if (pi_link(next_prompt(ac, 1), m) == center) sum += pi_amount(pi_text(b->pmt[pl_AM], m));
        int64_t share = 0;
        if (split_freight) {
          share = money_mul_div(sum, split_freight, base).value_or(0);
          p.add(trn_line{share, freight_account, {center, 0, 0, 0}, 0});
        }
        if (sum) p.add(trn_line{-(sum + share), payable_account, {center, 0, 0, 0}, 0});
        shares += share;
        groups += sum;
      }
      // The reversal uses the sum of the shares actually posted rather than the freight itself, so
      // rounding in the divisions can't put the entry out of balance.
      if (shares) p.add(trn_line{-shares, freight_account, {0, 0, 0, 0}, 0});
      if (!met.empty()) p.add(trn_line{shares + groups, payable_account, {0, 0, 0, 0}, 0});
    }
  }
  // The posting gets no line count, so this line marks the end. Nothing may be added after it, and
  // the pointer to the lines is taken only now because adding to the vector can move them.
  p.lines.push_back(trn_line{0, trn_end_of_lines, {0, 0, 0, 0}, 0});
  head.lines = p.lines.data();
  const int64_t entry = trn_post(db, journal_file(db), &head);
  // If the posting hands the earlier transaction back, the block holds it again, and its callers
  // free it with the block's other records.
  if (head.previous) b->tj_rec = head.previous;
  if (!entry) return false;
  b->tj_dma = entry;
  // The link goes into the record's buffer only. The caller's write after write_invoice puts it in
  // the file, and the next change finds its postings through it.
  put_link(doc, pi_link_tj, 1, entry);
  return true;
}

// The order's line k matches an invoice line with this item and serial (item 0: by description).
bool order_line_matches(memory_module *order, int k, int64_t item, int64_t serial,
                        const std::string &description, bool exact) {
  const po_line_links l = po_line(order, k);
  // A line without an item has nothing but its text to go by, so the whole description must be the
  // same.
  if (!item) return element(order, po_fld_description, static_cast<int16_t>(k)) == description;
  if (l.item != item || (l.aux[0] && l.aux[0] != serial)) return false;
  // With exact set, the invoice's description must also begin with the order line's own. This
  // tells apart order lines that share one item and serial but differ in text.
  if (!exact) return true;
  const std::string d = element(order, po_fld_description, static_cast<int16_t>(k));
  return description.compare(0, d.size(), d) == 0;
}

// The write routine's purchase order: its cycles, the quantities still due, the backorder and
// its closing. Messages to show once filing is over go into notes.
void update_order(pi_block *b, int16_t db, std::vector<std::string> &notes) {
  const int64_t order_dma = pi_link(b->pmt[pl_PO]);
  if (!order_dma) return;
  module_ptr order(rcredlf(db, low_word(order_dma), high_word(order_dma), po_file(db)));
  if (!order) return;
  memory_module *o = order.get();
  memory_module *doc = b->doc_rec;
  put_link(doc, pi_link_order, 0, order_dma);
  fld_put_dint(o, po_item_last_invoiced, 2, day_of(pi_text(b->pmt[pl_DT])), 0);
  uint16_t flags = static_cast<uint16_t>(fld_dint(o, po_item_flags, 2));
  const std::string cycles = element(o, po_fld_cycles, 0);
  if (!cycles.empty()) {
    // Counts down one cycle for the invoice. "3" becomes "2"; "1" becomes "0" and closes the order
    // unless it is marked to stay open. Zero, negative and 0xFFFF counts are left alone.
    const int32_t c = str_to_int(cycles.c_str());
    if (c != 0 && c != 0xFFFF && c > 0) {
      fld_put(o, po_fld_cycles, 0, std::to_string(c - 1).c_str());
      if (c - 1 == 0 && !(flags & po_flag_keep_open)) flags |= po_flag_closed;
    }
  }
  // An order with a cycle code keeps its due quantities, so just its date, cycles and flags are
  // written. pi_take_back passes over such orders as well, which keeps it from adding back
  // quantities that were never taken off.
  if (!element(o, po_fld_cycle_code, 0).empty()) {
    fld_put_dint(o, po_item_flags, 2, flags, 0);
    rcwrt(db, o);
    return;
  }
  bool is_short = false;
  const int32_t order_lines = po_line_count(o);
  for (int n = 1; n <= line_limit; ++n) {
    const std::string qr = pi_text(b->pmt[pl_QR], n);
    if (qr.empty() && pi_text(b->pmt[pl_IN], n).empty() && pi_text(b->pmt[pl_UP], n).empty()) break;
    int64_t q = quantity_or_one(qr);
    const int64_t item = pi_link(b->pmt[pl_IN], n);
    const int64_t serial = pi_link(next_prompt(b->pmt[pl_IN], 1), n);
    const std::string ds = pi_text(b->pmt[pl_DS], n);
    // Set when the order has a line with this same item and serial. The matching below then
    // compares descriptions too, and no longer settles for item and serial alone.
    bool exact = false;
    for (int k = 1; item && k <= order_lines && !exact; ++k) {
      const po_line_links l = po_line(o, k);
      exact = l.item == item && l.aux[0] == serial;
    }
    // Uses up the received quantity over the matching order lines, from the first. With 5 received
    // against lines due 3 and 4, the first goes to "0" and leaves 2, and the second goes to "2".
    // An empty due quantity ends the order's lines; a negative one is passed over.
    for (int k = 1; q > 0; ++k) {
      const std::string due_text = element(o, po_fld_due, static_cast<int16_t>(k));
      if (due_text.empty()) break;
      if (due_text[0] == '-') continue;
      const int64_t d = pi_quantity(due_text);
      if (d <= 0 || !order_line_matches(o, k, item, serial, ds, exact)) continue;
      int64_t left = d - q;
      if (left < 0) {
        q = -left;
        left = 0;
      } else {
        q = 0;
      }
      fld_put(o, po_fld_due, static_cast<int16_t>(k), quantity_text(left).c_str());
      // The order counts as short only if this order line still has something due and the invoice
      // line itself was ordered for more than was received.
      if (left > 0 && short_line(pi_text(b->pmt[pl_QO], n), qr)) is_short = true;
    }
  }
  bool still_due = false;
  for (int k = 1; k <= po_max_lines; ++k) {
    const std::string due_text = element(o, po_fld_due, static_cast<int16_t>(k));
    if (due_text.empty()) break;
    if (pi_quantity(due_text) > 0) still_due = true;
  }
  if (is_short) flags |= order_backordered;
  // With nothing short and nothing due, the items and their serial, lot and location records stop
  // naming this order. pi_take_back adds those references again when the invoice is taken back.
  if (!is_short && !still_due) {
    if (!(flags & po_flag_keep_open)) flags |= po_flag_closed;
    const uint16_t aux_file = dadfil(db, get_aux_table), item_file = dadfil(db, get_item_table);
    for (int k = 1; k <= order_lines; ++k) {
      const po_line_links l = po_line(o, k);
      if (l.item) pur_remove_reference(db, l.item, item_file, pur_item_orders, 1, order_dma);
      for (int64_t a : l.aux)
        if (a)
          pur_remove_reference(db, a, aux_file, pur_aux_orders, pur_aux_orders_first, order_dma);
    }
  } else if (pi_link(b->pmt[pl_NM]) == fld_dint(o, po_fld_number, 1)) {
    notes.push_back("Purchase Order contains backordered items");
  }
  fld_put_dint(o, po_item_flags, 2, flags, 0);
  rcwrt(db, o);
}

// The write routine: the screen into the invoice record, with everything it names.
bool write_invoice(PWS *w, pi_block *b, int16_t db, std::vector<std::string> &notes) {
  memory_module *doc = b->doc_rec;
  doc_put_columns(doc, b->column_prompt, b->column_field, b->column_count);
  w->pws_flags1 |= pws1_new_record;
  // This first write gives a new invoice its record address. The stock movements, the posting and
  // the job lists below all store that address, so it must exist before them; the fields set
  // afterwards depend on a second write by the caller.
  const int64_t dma = rcwrt(db, doc);
  if (!dma) return false;
  b->doc_dma = dma;

  if (const int64_t memo = b->kept.memo_dma) {
    if (memory_module *m = doc_memorized_locked(db, memo)) {
      put_link(doc, pi_link_memorized, 0, memo);
      doc_memorized_used(db, m, day_of(pi_text(b->pmt[pl_DT])));
    }
    // Cleared even when the memorized document couldn't be locked, so that one use isn't counted
    // again by a later filing.
    b->kept.memo_dma = 0;
  }

  update_order(b, db, notes);
  uint16_t backordered = 0;
  // An invoice with an order leaves the backorder mark to the order. Here a line with no received
  // quantity doesn't count as short, although short_line alone would read it as 1.
  if (!pi_link(b->pmt[pl_PO])) {
    for (int n = 1, last = screen_lines(b); n <= last && !backordered; ++n)
      if (short_line(pi_text(b->pmt[pl_QO], n), pi_text(b->pmt[pl_QR], n)) &&
          !pi_text(b->pmt[pl_QR], n).empty())
        backordered = pi_flag_backordered;
  }

  for (int16_t n = 1; n <= line_limit; ++n) {
    const int64_t v = pi_link(b->pmt[pl_ST], n);
    if (!v) break;
    put_link(doc, pi_link_ship_to, n, v);
  }
  int16_t paid_by = 0;
  for (int16_t n = 1; n <= line_limit; ++n) {
    const int64_t v = pi_link(b->pmt[pl_PB], n);
    if (!v) break;
    module_ptr cd(rcredf(db, low_word(v), high_word(v), cd_file(db)));
    if (!cd) continue;
    // A disbursement is linked only if its own list of paid documents names this invoice. The
    // separate counter closes the gaps: if the second of three doesn't list it, the other two
    // become elements 1 and 2.
    bool lists = false;
    for (int16_t e = 1; e <= fld_dint_count(cd.get(), cd_fld_paid_docs) && !lists; ++e)
      lists = fld_dint(cd.get(), cd_fld_paid_docs, e) == dma;
    if (lists) put_link(doc, pi_link_disbursements, ++paid_by, v);
  }
  if (const uint16_t due = day_of(pi_text(b->pmt[pl_DD])))
    fld_put_dint(doc, pi_item_due, 2, due, 0);

  uint16_t flags = static_cast<uint16_t>(
      acc_flags_to_bits(pi_text(b->pmt[pl_FL]).substr(0, 19).c_str()) | backordered);
  const int64_t paid = pi_amount(pi_text(b->pmt[pl_PD]));
  const int64_t total = pi_amount(pi_text(b->pmt[pl_TT]));
  // The paid mark follows the amounts, not what was typed in the flags: it is set when a total
  // other than 0 equals the amount paid and removed otherwise.
  if (total && total == paid)
    flags |= pi_flag_paid;
  else
    flags &= static_cast<uint16_t>(~pi_flag_paid);
  if (b->refiled) flags |= pi_flag_refiled;
  if (b->hold_flag) flags |= pi_flag_hold;
  if (flags) fld_put_dint(doc, pi_item_flags, 2, flags, 0);
  if (paid) fld_put_dint(doc, pi_item_paid, 8, low_word(paid), high_word(paid));

  const uint16_t ac = b->pmt[pl_AC];
  const int32_t lines = screen_lines(b);
  for (int16_t n = 1; n <= lines; ++n)
    if (const int64_t v = pi_link(b->pmt[pl_JBD], n)) put_link(doc, pi_link_jbd, n, v);
  for (int16_t n = 1; n <= lines; ++n) {
    if (!pi_link(ac, n)) continue;
    // Lines without their own PCS or PSA account take the block's default, so the record says
    // which account applied even if the default changes later.
    const int64_t pcs = pi_link(b->pmt[pl_PCS], n), psa = pi_link(b->pmt[pl_PSA], n);
    put_link(doc, pi_link_pcs, n, pcs ? pcs : b->pcs_account.gl_account);
    put_link(doc, pi_link_psa, n, psa ? psa : b->psa_account.gl_account);
  }

  // The posting comes before the job lists, and a refusal returns at once. What has been written
  // so far is then undone by the caller's record operation, not here.
  if (!post_invoice(b, db, (flags & pi_flag_paid) != 0)) return false;

  std::vector<int64_t> jobs;
  for (int n = 1; n <= lines; ++n) {
    const int64_t job = pi_link(next_prompt(ac, 5), n);
    if (!job || std::find(jobs.begin(), jobs.end(), job) != jobs.end()) continue;
    jobs.push_back(job);
    module_ptr r(rcredlf(db, low_word(job), high_word(job), dadfil(db, get_job_table)));
    if (!r) continue;
    bool listed = false;
    const int32_t count = fld_dint_count(r.get(), job_fld_invoices);
    for (int16_t e = 1; e <= count && !listed; ++e)
      listed = fld_dint(r.get(), job_fld_invoices, e) == dma;
    // The invoice is added once to each job it names. A changed invoice is usually listed already,
    // and without this test each change would add it again.
    if (!listed) {
      put_link(r.get(), job_fld_invoices, static_cast<int16_t>(count + 1), dma);
      rcwrt(db, r.get());
    }
  }
  return true;
}

void after_filing(PWS *w, pi_block *b, int16_t db) {
  global_block *gb = globals_block();
  if (b->memorize_request) {
    // The address and date are passed on here because the invoice's address is cleared further
    // down.
    w->handoff_dma = b->doc_dma;
    gb->open_arg = day_of(pi_text(b->pmt[pl_DT]));
    screen(0x81, 1, 0, "MEMDOCSAVE");
    b->memorize_request = 0;
  }
  b->changed = b->edit_mode = 0;
  char pim[40] = {};
  up_setting(nullptr, -1, "PIM", pim, sizeof pim - 1);
  if (std::strchr(pim, '4')) {
    doc_print_run run;
    run.program = "zrk134";
    run.screen = "ZRK134";
    run.settle_ms = 250;
    doc_print_through(run);
  }
  // The copy keeps the lines on the screen but empties what belonged to the filed invoice: vendor
  // number, dates, payments and flags, with a new control number if there is one. Setting changed
  // matters, since an entry without changes is not written.
  if (b->copy_request) {
    pi_put(b->pmt[pl_mode], "Add:");
    char next[40] = {};
    smod_next_number(db, "pi", "pi", 0, gb->station_id, next, sizeof next - 1);
    if (next[0]) pi_put(b->pmt[pl_PI], next);
    pi_put(b->pmt[pl_VI], "");
    pi_put(b->pmt[pl_DT], b->work_date_text);
    pi_put(b->pmt[pl_DD], "");
    pi_put(b->pmt[pl_PB], "");
    if (b->pmt[pl_PB]) pi_put_link(b->pmt[pl_PB], 0);
    pi_put(b->pmt[pl_PD], "");
    pi_put(b->pmt[pl_FL], "");
    b->copy_request = 0;
    b->changed = 1;
  } else if (doc_hand_back(w, b->doc_dma, pi_text(b->pmt[pl_PI]))) {
    rcclr(nullptr);
    pi_quit();
  } else if (b->reload_request) {
    // Both records are freed before the invoice is read again from the file, so the screen shows
    // what was filed. This branch returns before the clearing below, because the invoice stays
    // shown and its address must remain.
    free_module(b->doc_rec);
    free_module(b->tj_rec);
    w->pws_flags1 &= ~pws1_value_changed;
    pi_show_invoice(w, db);
    w->pws_flags1 |= pws1_stay | pws1_keep_line;
    b->reload_request = 0;
    return;
  } else {
    pi_reset_screen(w, db);
  }
  free_module(b->doc_rec);
  free_module(b->tj_rec);
  // With no address the next entry counts as a new invoice. Left set, the next filing would be
  // taken for a change of this one.
  b->doc_dma = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  b->reload_request = 0;
}

}  // namespace

// Undoes what filing did outside the invoice: stock, order quantities and postings. The record in
// the block must still hold its old links, so callers clear or rewrite it only afterwards. Mode
// 'E' prepares a change, 'V' voids and reports the voiding entry, and other letters delete the
// postings.
void pi_take_back(PWS *w, int16_t db, char mode, int64_t *voiding) {
  if (voiding) *voiding = 0;
  pi_block *b = pi_block_of(w);
  if (!b || !b->doc_rec) return;
  memory_module *doc = b->doc_rec;
  const int64_t tj = fld_dint(doc, pi_link_tj, 1);
  if (!b->tj_rec && tj) b->tj_rec = rcredf(db, low_word(tj), high_word(tj), journal_file(db));
  if (!b->tj_rec) return;
  const int64_t me = b->doc_dma;
  // Skipped for a voided transaction, whose stock and order quantities were given back when it was
  // voided. Deleting such an invoice would otherwise take the stock out twice.
  if (!(fld_dint(b->tj_rec, trn_item_state, trn_item_width) & trn_state_voided)) {
    const int64_t order_dma = fld_dint(doc, pi_link_order, 0);
    module_ptr order(order_dma ? rcredlf(db, low_word(order_dma), high_word(order_dma), po_file(db))
                               : nullptr);
    if (order && !element(order.get(), po_fld_cycle_code, 0).empty()) order.reset();
    memory_module *o = order.get();
    const int32_t order_lines = o ? po_line_count(o) : 0;
    const uint16_t aux_file = dadfil(db, get_aux_table), item_file = dadfil(db, get_item_table);
    for (int16_t n = 1; n <= line_limit; ++n) {
      // An element that is missing ends the lines, while one that holds 0 is a line without an
      // item and is merely passed over. The value alone couldn't tell the two apart.
      int missing = 0;
      int64_t item = fld_dint_chk(doc, pi_link_item, n, &missing);
      if (missing) break;
      if (!item) continue;
      int64_t aux[3] = {fld_dint(doc, pi_link_serial, n), fld_dint(doc, pi_link_lot, n),
                        fld_dint(doc, pi_link_location, n)};
      const int64_t received = quantity_or_one(element(doc, pi_fld_received, n));
      const int64_t backordered =
          std::max<int64_t>(quantity_or_one(element(doc, pi_fld_ordered, n)) - received, 0);
      const int64_t added = pi_amount(element(doc, pi_fld_added, n));
      int64_t added_unit = received > 0 ? money_mul_div(added, 1000000, received).value_or(0) : 0;
      // The same quantities as at filing, worked out from the record and turned negative: 5
      // ordered and 3 received gives -3 received and -2 backordered. The unit cost of added
      // charges keeps its sign and uses the positive quantity. post_invoice has the same
      // arithmetic and must agree with it.
      int64_t q = -received, bo = -backordered, zero = 0, cost = 0;
      invmod(stock_back, &item, &aux[0], &aux[1], &aux[2], &q, &bo, &zero, &cost, &added_unit,
             nullptr, low_word(me), high_word(me));
      if (!o) continue;
      // Puts back the references to this order that update_order removed when it closed the order.
      for (int k = 1; k <= order_lines; ++k) {
        const po_line_links l = po_line(o, k);
        if (l.item == item) pur_add_reference(db, item, item_file, pur_item_orders, 1, order_dma);
        for (int a = 0; a < 3; ++a)
          if (aux[a] && l.aux[a] == aux[a])
            pur_add_reference(db, aux[a], aux_file, pur_aux_orders, pur_aux_orders_first,
                              order_dma);
      }
    }
    if (o) {
      const std::string cycles = element(o, po_fld_cycles, 0);
      if (!cycles.empty()) {
        const int32_t c = str_to_int(cycles.c_str());
        // Gives back the cycle that filing counted off, so "0" becomes "1" again. The 0xFFFF count
        // is left alone here as well.
        if (c != 0xFFFF && c >= 0) fld_put(o, po_fld_cycles, 0, std::to_string(c + 1).c_str());
      }
      for (int16_t n = 1; n <= line_limit; ++n) {
        const std::string received = element(doc, pi_fld_received, n);
        const std::string description = element(doc, pi_fld_description, n);
        if (received.empty() && description.empty()) break;
        // Both an empty and a negative received text stand for a quantity of 1 here.
        int64_t q = received.empty() || received[0] == '-' ? money_one : pi_quantity(received);
        const int64_t item = fld_dint(doc, pi_link_item, n);
        const int64_t serial = fld_dint(doc, pi_link_serial, n);
        auto matches = [&](int k) {
          const std::string due = element(o, po_fld_due, static_cast<int16_t>(k));
          if (due.empty() || due[0] == '-') return false;
          return order_line_matches(o, k, item, serial, description, false);
        };
        // The order line of the same number first, then the order's lines from the first: the
        // lines a serial entry made of one order line all go back to it.
        int found = !element(o, po_fld_due, n).empty() && matches(n) ? n : 0;
        for (int k = 1; !found && k <= po_max_lines; ++k) {
          if (element(o, po_fld_due, static_cast<int16_t>(k)).empty()) break;
          if (matches(k)) found = k;
        }
        if (!found) continue;
        const auto e = static_cast<int16_t>(found);
        // The invoice line's whole quantity is added to the one order line found: a due quantity
        // of "2" with 3 taken back becomes "5".
        fld_put(o, po_fld_due, e,
                quantity_text(pi_quantity(element(o, po_fld_due, e)) + q).c_str());
      }
      // The order has quantities due again, so its closed mark is taken off.
      fld_put_dint(o, po_item_flags, 2,
                   static_cast<uint16_t>(fld_dint(o, po_item_flags, 2)) & ~po_flag_closed, 0);
      rcwrt(db, o);
    }
  }
  switch (mode) {
    // The old transaction record stays in the block for a change, because post_invoice passes it
    // on as the entry to replace.
    case 'E':
      trn_update(db, tj, 0);
      break;
    case 'V': {
      const int64_t v = trn_void(db, tj);
      if (voiding) *voiding = v;
      break;
    }
    default:  // deleting: the postings go with the invoice, whatever letter deleted it
      // The buffer is freed before its record is deleted, so nothing keeps a copy of a transaction
      // that no longer exists.
      free_module(b->tj_rec);
      trn_delete(db, tj);
      break;
  }
}

// Files the entry on the screen, new or changed. Rights, checks and period come first and write
// nothing. The writing then happens inside one lock and one record operation, and after_filing
// follows only if it all succeeded. On failure the screen is put back as it stood before the
// writing began.
int32_t pi_file_invoice() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const bool shown = b->doc_dma != 0;
  constexpr int32_t done = 0xFFFE;
  // An invoice shown without being changed has nothing to write. The after-filing steps run only
  // for a copy, a reload or the file key itself.
  if (shown && !b->edit_mode) {
    if (b->copy_request || b->reload_request || w->pmt_ctl.end_key == key_file)
      after_filing(w, b, db);
    b->reload_request = 0;
    return done;
  }
  // The rights hold for automatic keys too: a played key is no one's right.
  if (!up_has_right(pi_class, pi_item, shown ? right_change : right_add) ||
      (shown && WeBrokeLock(db, low_word(b->doc_dma), high_word(b->doc_dma)))) {
    // Unlike a failed check, which leaves the entry for correction, this drops the record and
    // resets the screen.
    free_module(b->doc_rec);
    pi_reset_screen(w, db);
    return done;
  }
  if (check_invoice(w, b, db)) return done;
  // Comes before the writing because write_invoice compares the total and paid prompts to decide
  // whether the invoice is paid.
  pi_totals(w, db);
  if (!b->changed) {
    free_module(b->doc_rec);
    after_filing(w, b, db);
    return done;
  }
  if (!in_period(w, b, db)) return done;
  show_mode(b, "Filing...");
  // The question about filing again is asked only of a person; automatic mode goes on without it.
  if (shown && !w->auto_mode && doc_refile_declined()) {
    show_mode(b, "Change:");
    w->pws_flags1 |= pws1_stay;
    return done;
  }

  const std::string typed_number = pi_text(b->pmt[pl_PI]);
  const int64_t shown_dma = b->doc_dma;
  // The screen's stock links as typed: the filing fills in the serial, lot and location records
  // it makes, which a filing that fails does not keep.
  std::vector<std::vector<int64_t>> aux_links(3);
  const int32_t lines = screen_lines(b);
  for (int a = 0; a < 3; ++a)
    for (int n = 1; n <= lines; ++n)
      aux_links[a].push_back(pi_link(next_prompt(b->pmt[pl_IN], 1 + a), n));
  // Taken after check_invoice, which may already have removed the jobs of stock lines. A failed
  // filing therefore restores the links as checked.
  std::vector<int64_t> jobs;
  for (int n = 1; n <= lines; ++n) jobs.push_back(pi_link(next_prompt(b->pmt[pl_AC], 5), n));
  doc_refile_copy before;
  std::vector<std::string> notes;
  std::string renumbered;
  bool filed = false;
  {
    // These three end in reverse order: first the record operation, then the filing lock, then the
    // delayed write. The operation is thus settled, kept or undone, before another station can
    // enter.
    doc_delayed_write bracket;
    // Held from the search for a free number until the invoice carrying it is written, so two
    // stations can't settle on the same one.
    doc_filing_lock lock(db, pi_file(db));
    if (lock.held()) {
      // One operation of the record engine: a refusal part way puts back all it wrote.
      rec_op_scope op(db);
      bool ok = true;
      if (shown) {
        // The record is rewritten from a copy read under its lock. Change mode may hold the
        // record's lock without a buffer that carries it: that hold gives way to this one,
        // which goes with the buffer.
        if (memory_module *locked =
                rcredlf(db, low_word(shown_dma), high_word(shown_dma), pi_file(db))) {
          // Worked out before the old buffer is freed, as it reads that buffer's flags.
          const bool bare = !b->doc_rec || !(b->doc_rec->flags & mmd_flag_locked_copy);
          free_module(b->doc_rec);
          b->doc_rec = locked;
          if (bare) rcdunlok(db, low_word(shown_dma), high_word(shown_dma));
        }
        // The copy is made while the record and its transaction are still as filed, because the
        // next step starts to undo them. Without a copy nothing is taken back and the filing
        // fails.
        ok = before.take(db, b->doc_rec, pi_link_tj, journal_file(db));
        if (ok) {
          // Taking back reads the items, order and transaction from the old record, so the record
          // may be cleared only after it.
          pi_take_back(w, db, 'E', nullptr);
          rcclr(b->doc_rec);
          b->refiled = 1;
        }
      } else {
        // A new invoice starts without an earlier transaction. One left in the block would be
        // posted as the entry being replaced.
        free_module(b->doc_rec);
        b->doc_rec = rcalc(db, pi_file(db));
        free_module(b->tj_rec);
        b->refiled = 0;
        ok = b->doc_rec != nullptr;
        if (ok) {
          char number[64] = {};
          module_ptr index(pi_open_index(db, pi_ix_number));
          // The number is compared over as many characters as the index keeps, at most 30, or over
          // pi_number_width when the index can't be opened. Two numbers that differ only beyond
          // that length would look the same to the index.
          const int32_t chars = std::clamp<int32_t>(
              index ? std::min<int32_t>(index_sig(index.get()), 30) : pi_number_width, 1, 30);
          str_copy(typed_number.c_str(), number, chars);
          if (number[0] &&
              doc_free_number(
                  number, chars, [db](const char *n) { return pi_find_number(db, n, 0) != 0; },
                  number_steps_max) == doc_number_step::assigned) {
            pi_put(b->pmt[pl_PI], number);
            // The message is only prepared here and shown after the lock is released, so that an
            // open message box doesn't hold up filing at other stations.
            if (!(w->pws_flags7 & pws7_unattended))
              renumbered = doc_number_used_message(typed_number, number, 200);
          }
        }
      }
      // write_invoice fills in links, flags and posting numbers after its own first write, and
      // this second write stores them. If it fails, the whole filing fails.
      ok = ok && write_invoice(w, b, db, notes) && rcwrt(db, b->doc_rec) != 0;
      if (ok) {
        const std::string filed_number = pi_text(b->pmt[pl_PI]);
        doc_keep_last_key(w, filed_number);
        // The next number moves on for new invoices alone, counted from the number filed, which
        // may be a later one than was typed.
        if (!shown && !filed_number.empty())
          doc_advance_next_number(db, "pi", "pi", filed_number.c_str());
        filed = true;
      } else {
        // Marks the operation as failed, so that when its scope ends the stock, order, posting and
        // invoice writes are put back together.
        op.fail();
      }
    }
  }
  if (!filed) {
    // Nothing of it stays written: the screen keeps what was typed, to be filed again.
    free_module(b->tj_rec);
    before.put_back(b->doc_rec, shown);
    // write_invoice has set the address of the record it wrote. For a new invoice this puts 0
    // back; otherwise the next try would be treated as a change to a record that was undone.
    b->doc_dma = shown_dma;
    for (int a = 0; a < 3; ++a)
      for (int n = 1; n <= lines; ++n)
        pi_put_link(next_prompt(b->pmt[pl_IN], 1 + a), aux_links[a][size_t(n - 1)], n);
    for (int n = 1; n <= lines; ++n)
      pi_put_link(next_prompt(b->pmt[pl_AC], 5), jobs[size_t(n - 1)], n);
    pi_put(b->pmt[pl_PI], typed_number);
    b->refiled = 0;
    msg_show(msg_plain,
             "The invoice could not be filed: nothing of it was written, and it is kept on the "
             "screen to be filed again.");
    show_mode(b, shown ? "Change:" : "Add:");
    w->pws_flags1 |= pws1_stay;
    return done;
  }
  if (!renumbered.empty()) msg_show(msg_plain, renumbered.c_str());
  for (const std::string &n : notes) msg_show(msg_note, n.c_str());
  // Needs both the new record and the copy of the old one, so it runs before either is released.
  if (b->refiled) before.report_filed(db, b->doc_rec, pi_link_tj, journal_file(db), "PI");
  before.release();
  free_module(b->doc_rec);
  after_filing(w, b, db);
  return done;
}

// Writes the screen into the record already in the block, without taking a lock or opening a
// record operation of its own. It moves stock and posts again, so the earlier filing has to be
// taken back before the call.
bool pi_write_again(PWS *w, int16_t db) {
  pi_block *b = pi_block_of(w);
  if (!b || !b->doc_rec) return false;
  rcclr(b->doc_rec);
  b->refiled = 1;
  std::vector<std::string> notes;
  bool ok = write_invoice(w, b, db, notes);
  if (ok) {
    memory_module *doc = b->doc_rec;
    // The block gives up its pointer before the final write, so later code can't reach the record
    // through it. When write_invoice fails, the record stays in the block.
    b->doc_rec = nullptr;
    ok = rcwrtd(db, doc) != 0;
  }
  b->refiled = 0;
  for (const std::string &n : notes) msg_show(msg_note, n.c_str());
  return ok;
}

// Files an invoice that a caller's function fills in, without the screen. It settles a free number
// under the same lock as screen filing, but it posts nothing, moves no stock and doesn't advance
// the next number. A result of 0 means that nothing was filed.
int64_t pi_file_built(int16_t db, std::string &number,
                      const std::function<bool(memory_module *)> &fill) {
  doc_filing_lock lock(db, pi_file(db));
  if (!lock.held()) return 0;
  rec_op_scope op(db);
  module_ptr doc(rcalc(db, pi_file(db)));
  if (!doc) return 0;
  char text[64] = {};
  str_copy(number.c_str(), text, 19);
  if (text[0])
    doc_free_number(
        text, 19, [db](const char *n) { return pi_find_number(db, n, 0) != 0; }, number_steps_max);
  // The caller gets back the number as cut to fit and stepped, even if the filing itself then
  // fails.
  number = text;
  int64_t dma = 0;
  if (fill(doc.get())) {
    // Set after the caller's function has run, so the number checked under the lock replaces any
    // that the function put there.
    fld_put(doc.get(), pi_fld_number, 0, text);
    dma = rcwrt(db, doc.get());
  }
  if (!dma) op.fail();
  return dma;
}
