// The seed invoice's line, total and terms handlers in the small form its start, loader and filing
// rely on: the first change of a loaded invoice, the terms prompt, the totals, the pole display,
// the lot quantities checked before posting and the line prompts (item or item.lot, unit,
// package, quantities, price, amount and the line's accounts). The full line pages replace this
// file; the handlers keep their names, so that no caller changes.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "billing.h"
#include "biz/seedget.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/printers.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "price.h"
#include "programs/common/money.h"
#include "pws_flags.h"
#include "record/lock.h"
#include "seed_held.h"
#include "seedinv.h"
#include "seedinv_start.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t key_f2 = 312, key_f4 = 314;  // the browse keys: no change of the invoice
constexpr uint16_t ev_enter = 1, ev_tab = 4, ev_back = 5;  // events of the step (pmt_ctl.exit_code)
constexpr uint32_t doc_cash_65 = 0x1, doc_cash_81 = 0x8;   // the cash-clearing account's choice
constexpr int32_t rate_decimals = 6;
constexpr int32_t text_max = 100;

constexpr char paid_warning[] = "This invoice has been paid. Use caution when editing.";
constexpr char cash_question[] =
    "Invoice shows a {Cash Amount}. Zero\xFE"
    "this out and move it to {A/R}";
constexpr char short_lot[] = "Insufficient quantity of lot #";
constexpr char price_refused[] = "The price of a line may not be changed on this invoice.";

namespace item_fld {
constexpr int16_t number = 1, description = 2, accounts = 4, accounts2 = 5, cost = 5, package = 18,
                  codes = 36;
}
namespace lot_fld {
constexpr int16_t number = 1, package_alt = 2, item = 2, accounts = 5, accounts2 = 6, cost = 8,
                  parent = 14, package = 39;
}
// Elements of the account links of items and lots.
constexpr int16_t acct_inventory = 1, acct_cost = 2, acct_sales = 3;

memory_module *read_at(int16_t db, int64_t at) {
  return at > 0 && db > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

std::string field_text(memory_module *r, int16_t field, int16_t element = 0) {
  std::string s;
  if (!r) return s;
  for (const char *t = fld_text(r, field, element); *t && static_cast<unsigned char>(*t) != 0xFF;
       ++t)
    s += *t;
  return s;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t from = 0;
  while (from < s.size() && s[from] == ' ') ++from;
  return s.substr(from);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// A whole-number text ("5000" is 50.00 where two decimals are implied); 0 when empty.
int64_t whole(const std::string &text) {
  const std::string t = trim(text);
  return t.empty() ? 0 : sb_text_to_int64(t.c_str());
}

std::string whole_text(int64_t v) {
  return std::to_string(static_cast<long long>(v));
}

int16_t line_count(const seedinv_block *b, seedinv_label label) {
  const uint16_t p = b->pmt_cache[label];
  if (!p) return 0;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(p));
  return static_cast<int16_t>(n > 500 ? 500 : n);
}

bool on(const PWS *w, const seedinv_block *b, seedinv_label label) {
  const uint16_t p = b->pmt_cache[label];
  return p && w->cur_prompt.load() == p;
}

// The rate of the invoice as a fraction with six decimals.
int64_t rate_micro(double rate) {
  const double v = rate * 1000000.0;
  return std::isfinite(v) && std::fabs(v) < 1e15 ? std::llround(v) : 0;
}

// The line's quantity shipped with 4 decimals ("20" is 200000); 1 when the prompt is empty.
int64_t shipped(const seedinv_block *b, int16_t line) {
  const std::string t = trim(seed_text(b, seedinv_QS, line));
  return t.empty() ? money_one : si_scaled_quantity(t);
}

// "AM" = "QS" x "UP" in hundredths ("UP" keeps 4 decimals), empty when 0.
void extend_line(const seedinv_block *b, int16_t line) {
  const int64_t price = whole(seed_text(b, seedinv_UP, line));
  const auto amount = money_mul_div(shipped(b, line), price, money_one * 100);
  if (!amount) return;
  seed_put(b, seedinv_AM, *amount ? whole_text(*amount).c_str() : "", line);
}

// The item record of an item number typed, and its address; null when there is none.
memory_module *find_item(int16_t db, const std::string &number, int64_t *at) {
  *at = 0;
  const uint16_t file = dadfil(db, get_item_table);
  if (!file || number.empty()) return nullptr;
  memory_module *index = idx_open(db, static_cast<int16_t>(file), 1);
  if (!index) return nullptr;
  uint8_t element[300] = {};
  const std::string key = upper(number).substr(0, 20);
  std::memcpy(element, key.data(), key.size());
  const int64_t found = ixbest(db, index, element);
  sb_free_module(index);
  memory_module *r = read_at(db, found);
  if (r && upper(trim(field_text(r, item_fld::number))) == key) {
    *at = found;
    return r;
  }
  if (r) sb_free_module(r);
  return nullptr;
}

// The lot of the item whose number is typed: one of the lots the item lists (field 1).
memory_module *find_lot(int16_t db, memory_module *item, const std::string &number, int64_t *at) {
  *at = 0;
  const std::string want = upper(trim(number));
  const int32_t n = fld_dint_count(item, item_fld::number);
  for (int32_t e = 1; e <= n && e < 32767; ++e) {
    const int64_t lot = fld_dint(item, item_fld::number, static_cast<int16_t>(e));
    memory_module *r = read_at(db, lot);
    if (!r) continue;
    if (upper(trim(field_text(r, lot_fld::number))) == want) {
      *at = lot;
      return r;
    }
    sb_free_module(r);
  }
  return nullptr;
}

// The package text of a lot (its own, else its parent's), else the item's.
std::string package_text(int16_t db, memory_module *lot, memory_module *item) {
  if (lot) {
    for (int16_t f : {lot_fld::package, lot_fld::package_alt})
      if (std::string t = trim(field_text(lot, f)); !t.empty()) return t;
    held parent(read_at(db, fld_dint(lot, lot_fld::parent, 0)));
    for (int16_t f : {lot_fld::package, lot_fld::package_alt})
      if (std::string t = trim(field_text(parent.m, f)); !t.empty()) return t;
  }
  return trim(field_text(item, item_fld::package));
}

// An account of the line: the lot's links at element e (fields 5 and 6), else the item's (4 and
// 5).
RelGL line_account(memory_module *lot, memory_module *item, int16_t e, bool lot_first) {
  RelGL gl{};
  if (lot_first && lot && fld_dint(lot, lot_fld::accounts, e)) {
    gl.gl_account = fld_dint(lot, lot_fld::accounts, e);
    gl.center1 = fld_dint(lot, lot_fld::accounts2, e);
    return gl;
  }
  if (item) {
    gl.gl_account = fld_dint(item, item_fld::accounts, e);
    gl.center1 = fld_dint(item, item_fld::accounts2, e);
  }
  return gl;
}

void put_line_account(const seedinv_block *b, seedinv_label label, const RelGL &gl, int16_t line,
                      bool text) {
  if (text) {
    char t[41] = "";
    if (gl.gl_account) dspaccount(&gl, t, 40);
    seed_put(b, label, t, line);
  }
  seed_put_link(b, label, gl.gl_account, line);
}

// The customer record of the invoice's name ("NA"), through its name record's field 1.
memory_module *invoice_customer(const seedinv_block *b, int16_t db) {
  held name(read_at(db, seed_link(b, seedinv_NA)));
  return name.m ? read_at(db, fld_dint(name.m, 1, 0)) : nullptr;
}

// The line's record for the conversions and prices: its lot when it has one, else its item.
struct line_records {
  held item, lot;
  int64_t item_at = 0, lot_at = 0;
  line_records(const seedinv_block *b, int16_t db, int16_t line) {
    item_at = seed_link(b, seedinv_IN, line);
    const uint16_t in = b->pmt_cache[seedinv_IN];
    lot_at = in ? fld_dint(nullptr, static_cast<int16_t>(in + 1), line) : 0;
    item.m = read_at(db, item_at);
    lot.m = read_at(db, lot_at);
  }
  memory_module *record() const { return lot.m ? lot.m : item.m; }
  int64_t at() const { return lot.m ? lot_at : item_at; }
};

// The price of a line that neither a contract nor the breaks price, from the company's price
// table ("USEPRICETABLE" Y; the table "PRICE TABLE" names, "PRICES" when none), converted from
// the table's unit into the line's; 0 when the company keeps no table or the table has none.
double table_price(const line_records &r, const std::string &line_unit,
                   const std::string &package) {
  char use[8] = "", table[64] = "";
  up_setting(nullptr, 0, "USEPRICETABLE", use, sizeof use - 1);
  if (use[0] != 'Y' && use[0] != 'y') return 0;
  up_setting(nullptr, 0, "PRICE TABLE", table, sizeof table - 1);
  const std::string name = trim(table).empty() ? "PRICES" : trim(table);
  double price = 0;
  char unit[10] = "";
  GetPriceFromTable(name.c_str(), r.item.m, r.lot.m, &price, unit, nullptr, nullptr, nullptr, 0, 0);
  if (price == 0 || upper(trim(unit)) == upper(line_unit)) return price;
  // The price of one unit of the table is that of so many of the line's.
  double q = 1, pls = 0;
  to_uomf(&q, unit, line_unit.c_str(), &price, low_word(r.at()), high_word(r.at()), r.record(),
          nullptr, package.c_str(), package.c_str(), &pls);
  return price;
}

// The unit price of the line from the seed prices, into "UP" (4 decimals); nothing without an
// item.
void price_line(PWS *w, const seedinv_block *b, int16_t db, int16_t line) {
  line_records r(b, db, line);
  if (!r.record()) return;
  char unit[10] = "";
  str_copy(trim(seed_text(b, seedinv_UM, line)).c_str(), unit, 3);
  const std::string line_unit = unit;
  const std::string package = seed_text(b, seedinv_PK, line);
  held customer(invoice_customer(b, db));
  const double quantity = static_cast<double>(shipped(b, line)) / money_one;
  double price = GetSeedPrice(w, db, r.record(), low_word(r.at()), high_word(r.at()), customer.m, 0,
                              0, quantity, unit, package.c_str());
  if (price == 0) price = table_price(r, line_unit, package);
  const double scaled = price * money_one;
  seed_put(b, seedinv_UP,
           std::isfinite(scaled) && price != 0 ? whole_text(std::llround(scaled)).c_str() : "",
           line);
}

// The quantity shipped in the lot's own unit is more than the lot holds.
bool lot_short(const seedinv_block *b, int16_t db, int16_t line, std::string *lot_number) {
  line_records r(b, db, line);
  if (!r.lot.m) return false;
  double q = static_cast<double>(shipped(b, line)) / money_one;
  if (q <= 0) return false;
  const std::string unit = trim(seed_text(b, seedinv_UM, line));
  const std::string package = seed_text(b, seedinv_PK, line);
  ToLotUOMf(&q, unit.c_str(), nullptr, low_word(r.lot_at), high_word(r.lot_at), r.lot.m,
            package.c_str());
  const double stock = sg_lot_quantity(low_word(r.lot_at), high_word(r.lot_at), r.lot.m);
  if (q <= stock + 1e-9) return false;
  if (lot_number) *lot_number = trim(field_text(r.lot.m, lot_fld::number));
  return true;
}

// "UC": the unit cost in the line's unit and package, from the lot's (its parent's when it
// keeps none), else the item's.
void cost_line(const seedinv_block *b, int16_t db, int16_t line, memory_module *item,
               memory_module *lot, int64_t lot_at) {
  const std::string unit = trim(seed_text(b, seedinv_UM, line));
  const std::string package = seed_text(b, seedinv_PK, line);
  double cost = 0;
  if (lot) {
    std::string c = trim(field_text(lot, lot_fld::cost));
    if (c.empty() && trim(field_text(lot, lot_fld::cost + 1)).empty()) {
      held parent(read_at(db, fld_dint(lot, lot_fld::parent, 0)));
      c = trim(field_text(parent.m, lot_fld::cost));
    }
    cost = static_cast<double>(whole(c)) / money_one;
    if (cost != 0)
      FromLotCostf(&cost, nullptr, unit.c_str(), low_word(lot_at), high_word(lot_at), lot,
                   package.c_str(), nullptr);
  } else {
    cost = static_cast<double>(whole(field_text(item, item_fld::cost))) / money_one;
    std::string from = trim(field_text(item, 71));
    if (from.empty()) from = "L";
    const int64_t item_at = seed_link(b, seedinv_IN, line);
    double pls = 0, q = 1;
    if (cost != 0)
      to_uomf(&q, from.c_str(), unit.c_str(), &cost, low_word(item_at), high_word(item_at), item,
              nullptr, package.c_str(), package.c_str(), &pls);
  }
  const double cost_scaled = cost * money_one;
  seed_put(
      b, seedinv_UC,
      cost != 0 && std::isfinite(cost_scaled) ? whole_text(std::llround(cost_scaled)).c_str() : "",
      line);
}

// The line filled from its item and lot: unit and package, description, taxable mark, unit
// cost with the cost-of-sales account, the sales and inventory accounts, and its price.
void fill_line(PWS *w, const seedinv_block *b, int16_t db, int16_t line, memory_module *item,
               memory_module *lot, int64_t lot_at) {
  seed_record rec(low_word(lot ? lot_at : 0), high_word(lot ? lot_at : 0), lot ? lot : item, false);
  if (trim(seed_text(b, seedinv_UM, line)).empty()) {
    std::string unit = rec.unit();
    if (unit.empty()) unit = trim(field_text(item, 71));
    seed_put(b, seedinv_UM, unit.empty() ? "L" : unit.c_str(), line);
  }
  if (trim(seed_text(b, seedinv_PK, line)).empty()) {
    const std::string text = package_text(db, lot, item);
    char package[text_max] = "", description[text_max] = "";
    SeparateHowpak(text.c_str(), package, text_max - 1, description, text_max - 1);
    seed_put(b, seedinv_PK, package, line);
    if (description[0] && trim(seed_text(b, seedinv_LOC)).empty())
      seed_put(b, seedinv_LOC, description);
  }
  if (trim(seed_text(b, seedinv_DE, line)).empty())
    seed_put(b, seedinv_DE, field_text(item, item_fld::description).c_str(), line);

  const std::string codes = upper(field_text(item, item_fld::codes));
  const bool taxable = seed_current_settings().all_items_taxable
                           ? codes.find("NTX") == std::string::npos
                           : codes.find("TAX") != std::string::npos;
  seed_put(b, seedinv_TA, taxable ? "Y" : "N", line);

  cost_line(b, db, line, item, lot, lot_at);
  put_line_account(b, seedinv_UC, line_account(lot, item, acct_cost, true), line, false);
  put_line_account(b, seedinv_HI, line_account(lot, item, acct_inventory, true), line, true);
  if (!seed_link(b, seedinv_LG, line))
    put_line_account(b, seedinv_LG, line_account(lot, item, acct_sales, false), line, true);
  price_line(w, b, db, line);
}

// "IN": an item, or an item and one of its lots as "item.lot".
void item_entered(PWS *w, seedinv_block *b, int16_t db, int16_t line) {
  const std::string typed = trim(seed_text(b, seedinv_IN, line));
  const uint16_t in = b->pmt_cache[seedinv_IN];
  if (typed.empty()) {
    seed_put_link(b, seedinv_IN, 0, line);
    fld_put_dint(nullptr, static_cast<int16_t>(in + 1), line, 0, 0);
    return;
  }
  int64_t item_at = 0, lot_at = 0;
  held item(find_item(db, typed, &item_at)), lot;
  if (!item.m) {
    const size_t dot = typed.find('.');
    if (dot != std::string::npos) {
      item.m = find_item(db, trim(typed.substr(0, dot)), &item_at);
      if (item.m) lot.m = find_lot(db, item.m, typed.substr(dot + 1), &lot_at);
      if (item.m && !lot.m) {
        msg_show(msg_note, ("Lot not found: " + trim(typed.substr(dot + 1))).c_str());
        w->pws_flags1 |= pws1_stay;
        return;
      }
    }
  }
  if (!item.m) {
    msg_show(msg_note, ("Item not found: " + typed).c_str());
    w->pws_flags1 |= pws1_stay;
    return;
  }
  seed_put_link(b, seedinv_IN, item_at, line);
  fld_put_dint(nullptr, static_cast<int16_t>(in + 1), line, low_word(lot_at), high_word(lot_at));
  // A new item on the line takes its own unit, package, description, cost and price.
  for (seedinv_label l : {seedinv_UM, seedinv_PK, seedinv_DE, seedinv_UP, seedinv_UC})
    seed_put(b, l, "", line);
  seed_put_link(b, seedinv_LG, 0, line);
  fill_line(w, b, db, line, item.m, lot.m, lot_at);
}

}  // namespace

namespace seedinv {

int16_t did_it_change() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!b) return 0;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key >= key_f2 && key <= key_f4) return 0;
  // Something typed into a new invoice is kept from a quiet leaving too.
  b->entered = 1;
  if (b->inv_dma <= 0 || b->changed) return 0;

  const int16_t db = static_cast<int16_t>(w->db_number);
  const bool paid =
      b->inv_rec &&
      (static_cast<uint16_t>(fld_dint(b->inv_rec, seedinv_item_flags, 2)) & seedinv_flag_paid);
  if (paid) msg_show(msg_refusal, paid_warning);

  // What the user typed survives the reading again: the prompt's whole value and its link.
  const uint16_t p = w->cur_prompt.load();
  const int16_t line = static_cast<int16_t>(w->cur_line.load());
  const std::string value = p ? fld_text(nullptr, static_cast<int16_t>(p), 0) : "";
  const int64_t link = p ? fld_dint(nullptr, static_cast<int16_t>(p), line) : 0;

  // The invoice read again locked; another screen or workstation holding it (the lock test
  // names the holder) leaves the invoice as it was stored, unchanged.
  if (TestLock(db, low_word(b->inv_dma), high_word(b->inv_dma), lock_test_tell, nullptr, 0,
               nullptr) != 0) {
    seed_load_invoice(w, db);
    return 0;
  }
  memory_module *locked = rcredl(db, low_word(b->inv_dma), high_word(b->inv_dma));
  if (!locked) {
    seed_load_invoice(w, db);
    return 0;
  }
  if (b->inv_rec) sb_free_module(b->inv_rec);
  b->inv_rec = locked;
  b->changed = 1;
  seed_show_invoice(w, db);
  b->entered = 1;
  if (p) {
    fld_put_copy(nullptr, static_cast<int16_t>(p), 0, value.c_str());
    fld_put_dint(nullptr, static_cast<int16_t>(p), line, low_word(link), high_word(link));
  }
  return 0;
}

void calc_screen(uint16_t database, uint16_t mode) {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!b) return;
  (void)database;
  money_wide subtotal = 0, taxable = 0;
  const int16_t last = line_count(b, seedinv_AM);
  for (int16_t l = 1; l <= last; ++l) {
    const int64_t amount = whole(seed_text(b, seedinv_AM, l));
    subtotal += amount;
    if (trim(seed_text(b, seedinv_TA, l)) == "Y") taxable += amount;
  }
  std::optional<int64_t> tax;
  if (mode == 1) {
    tax = whole(seed_text(b, seedinv_TM));
  } else {
    const auto base = money_narrow(taxable);
    if (base) tax = money_apply_rate(*base, rate_micro(b->cur_tax_rate), rate_decimals);
    if (tax) seed_put(b, seedinv_TM, *tax ? whole_text(*tax).c_str() : "");
  }
  // Totals past 64 bits leave the prompts as they stand.
  if (const auto total = tax ? money_narrow(subtotal + *tax) : std::nullopt)
    seed_put(b, seedinv_GT, whole_text(*total).c_str());
}

int16_t terms() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!b) return 0;
  const auto db = static_cast<uint16_t>(w->db_number);
  if (b->terms_quiet)
    b->terms_quiet = 0;
  else
    did_it_change();

  const bool lookup = (w->pws_flags11 & pws11_terms_lookup) != 0;
  if (on(w, b, seedinv_TE) || lookup) {
    char code[text_max + 20] = "";
    str_copy(b->cash_sale && !lookup ? "CASH" : trim(seed_text(b, seedinv_TE)).c_str(), code,
             text_max - 1);
    char text[text_max + 20] = "";
    acc_terms(0, code, &b->terms, text, text_max);
    seed_put(b, seedinv_TE, str_upper(text));
    char due[60] = "";
    str_copy(seed_text(b, seedinv_DT).c_str(), due, 50);
    acc_terms_text(&b->terms, due);
    seed_put(b, seedinv_DU, due);
    const int16_t last = line_count(b, seedinv_DS);
    for (int16_t l = 1; l <= last; ++l) {
      if (trim(seed_text(b, seedinv_DS, l)).empty()) continue;
      seed_put(b, seedinv_AM, "", l);
      extend_line(b, l);
    }
  }

  if (b->terms_keep_cc) {
    b->terms_keep_cc = 0;
  } else if (b->doc_flags & doc_cash_81) {
    seed_put_account(b, seedinv_CC, b->dflt_acct_81_text, b->dflt_acct_81);
  } else if (b->doc_flags & doc_cash_65) {
    seed_put_account(b, seedinv_CC, b->dflt_acct_65_text, b->dflt_acct_65);
  }

  if (!(b->doc_flags & (doc_cash_65 | doc_cash_81))) {
    const int64_t cash = whole(seed_text(b, seedinv_CA));
    if (b->changed && (cash == 0 || msg_ask(msg_yes_no, cash_question, 0, 0) != 1)) {
      calc_screen(db, 0);
      return 0;
    }
    const int64_t paid = whole(seed_text(b, seedinv_PD));
    const int64_t left = paid > cash ? paid - cash : 0;
    seed_put(b, seedinv_PD, whole_text(left).c_str());
    seed_put(b, seedinv_CA, "");
  }
  calc_screen(db, 0);
  return 0;
}

void pole_display(int16_t code) {
  PWS *w = pws_preamble();
  const seedinv_block *b = seedinv_of(w);
  const auto *ps =
      w ? static_cast<const printer_state *>(w->lib_data[lib_slot::printers]) : nullptr;
  const size_t width = pole_line_width(w);
  if (!b || !ps || !width) return;
  switch (code) {
    case 3:
      pole_send_lines(w, ps->pole_idle1, ps->pole_idle2);
      return;
    case 1: {
      const auto line = static_cast<int16_t>(w->cur_line.load());
      const std::string description = seed_text(b, seedinv_DE, line);
      if (trim(description).empty()) return;
      const std::string qty = trim(seed_text(b, seedinv_QS, line));
      const std::string price = trim(seed_text(b, seedinv_UP, line));
      std::string text = qty.empty() ? "" : qty + " @ ";
      if (!price.empty()) text += pole_price4_text(price);
      pole_send_lines(w, pole_fill(description, width), pole_right(text, width));
      return;
    }
    case 2:
      pole_send_lines(w,
                      pole_right("Sales Tax " + pole_amount_text(seed_text(b, seedinv_TM)), width),
                      pole_right("Total " + pole_amount_text(seed_text(b, seedinv_GT)), width));
      return;
  }
}

int16_t CheckForEnough() {
  PWS *w = pws_preamble();
  const seedinv_block *b = seedinv_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const int16_t last = line_count(b, seedinv_IN);
  int16_t short_lines = 0;
  for (int16_t l = 1; l <= last; ++l) {
    std::string lot;
    if (!lot_short(b, db, l, &lot)) continue;
    msg_show(msg_note, (std::string(short_lot) + lot).c_str());
    ++short_lines;
  }
  return short_lines;
}

int16_t inventory() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!b || w->cur_line < 1) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const auto line = static_cast<int16_t>(w->cur_line.load());
  item_entered(w, b, db, line);
  extend_line(b, line);
  calc_screen(static_cast<uint16_t>(db), 0);
  pole_display(1);
  return 0;
}

int16_t quantity() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!b || w->cur_line < 1) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const auto line = static_cast<int16_t>(w->cur_line.load());
  if (on(w, b, seedinv_QO) && trim(seed_text(b, seedinv_QS, line)).empty())
    seed_put(b, seedinv_QS, seed_text(b, seedinv_QO, line).c_str(), line);

  if (on(w, b, seedinv_QO) || on(w, b, seedinv_QS) || on(w, b, seedinv_UM) ||
      on(w, b, seedinv_PK)) {
    std::string lot;
    if (!seed_current_settings().allow_negative && lot_short(b, db, line, &lot)) {
      msg_show(msg_note, (std::string(short_lot) + lot).c_str());
      seed_put(b, seedinv_QS, "", line);
      w->pws_flags1 |= pws1_stay;
    }
    if (on(w, b, seedinv_UM) || on(w, b, seedinv_PK)) {
      line_records r(b, db, line);
      if (r.item.m) cost_line(b, db, line, r.item.m, r.lot.m, r.lot_at);
    }
    price_line(w, b, db, line);
  } else if (on(w, b, seedinv_UP) && seed_current_settings().price_locked) {
    msg_show(msg_note, price_refused);
    price_line(w, b, db, line);
    w->pws_flags1 |= pws1_stay;
  }
  if (!on(w, b, seedinv_AM)) extend_line(b, line);
  calc_screen(static_cast<uint16_t>(db), 0);
  pole_display(1);
  return 0;
}

int16_t line_column() {
  PWS *w = pws_preamble();
  const seedinv_block *b = seedinv_of(w);
  if (!b || w->cur_line < 1 || (w->pws_flags1 & pws1_stay)) return 0;
  // The columns of a line in the order they are typed, on the page of the lines and on the page
  // of their orders and pallet tags; the last leads on to the next line.
  static constexpr seedinv_label on_lines[] = {seedinv_IN, seedinv_QO, seedinv_QS, seedinv_UM,
                                               seedinv_PK, seedinv_UP, seedinv_AM};
  static constexpr seedinv_label on_orders[] = {seedinv_SO, seedinv_SL, seedinv_PT};
  const bool orders_page = acc_goto_page(0) == 2;
  const seedinv_label *columns = orders_page ? on_orders : on_lines;
  const int count = orders_page ? 3 : 7;
  const uint16_t event = w->pmt_ctl.exit_code;
  const bool forward = event == ev_enter || event == ev_tab;
  if (!forward && event != ev_back) return 0;
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (on(w, b, columns[i])) at = i;
  if (at < 0) return 0;
  auto line = static_cast<int32_t>(w->cur_line.load());
  int to = forward ? at + 1 : at - 1;
  if (to == count) {
    // An empty line ends the lines: the cursor goes on as the screen leads it.
    if (trim(seed_text(b, seedinv_IN, static_cast<int16_t>(line))).empty()) return 0;
    to = 0;
    ++line;
  }
  if (to < 0 || line > 500 || !b->pmt_cache[columns[to]]) return 0;
  w->cur_prompt = b->pmt_cache[columns[to]];
  w->cur_line = static_cast<uint16_t>(line);
  w->pws_flags1 |= pws1_stay;
  return 0;
}

}  // namespace seedinv
