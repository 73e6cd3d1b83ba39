// The seed invoice's header prompts: the invoice number (a filed number loads its invoice),
// the date (due date and the period warning), the customer with its status codes, holds, cash
// sales, terms, tax, accounts, profit center and credit figures, the other name prompts
// (salesman, ship-to, end user), the ship-to choices, the name blocks of the third page and
// the open sales-order balance of a customer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "invoice_record.h"
#include "programs/common/customer.h"
#include "pws_flags.h"
#include "seed_held.h"
#include "seed_orders.h"
#include "seedinv.h"
#include "seedinv_header.h"
#include "seedinv_load.h"
#include "seedinv_start.h"

namespace {

constexpr uint32_t hold_class = 4, hold_item = 27, hold_bit = 4;
constexpr int32_t hold_attempts = 2;
constexpr uint32_t doc_no_terms = 0x1;  // the terms have no description: a cash sale
constexpr uint16_t key_first_skipped = 312, key_last_skipped = 316, key_318 = 318, key_319 = 319;
// name() returns at once for keys 312 to 316, 318 and 319, so ending a name prompt with one of
// them starts no lookup and leaves the links as they are.
constexpr uint16_t ev_entering = 0, ev_page = 6, ev_exit = 13, ev_27 = 27;
constexpr int32_t account_width = 40;
constexpr size_t name_text_max = 39;

// An address of zero or less gives null without a read, so callers may pass an unset link straight
// in and need only test the result.
memory_module *read_at(int16_t db, int64_t at) {
  return at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

// A null record gives an empty text, so results of read_at can be passed on untested. The text
// ends at the first 0xFF byte: "AB\xFFCD" gives "AB".
std::string text_of(memory_module *r, int16_t field, int16_t element) {
  if (!r) return {};
  std::string s = fld_text(r, field, element);
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  return s;
}

// Strips spaces only; tabs and other blanks stay. A text of nothing but spaces becomes empty,
// which is how callers test whether a prompt is filled.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The cast to unsigned char keeps bytes above 127 from reaching str_upper_char as negative
// numbers.
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// Trims a copy, so the input buffer itself keeps what was typed.
std::string typed_text(PWS *w) {
  char t[sizeof w->input_buf];
  str_copy(w->input_buf, t, sizeof t - 1);
  str_trim(t);
  return t;
}

void set_input(PWS *w, const std::string &text) {
  str_copy(text.c_str(), w->input_buf, sizeof w->input_buf - 1);
}

// Compares whole comma-separated pieces, not substrings: "4, 24" has the codes "4" and "24" but
// not "2". The loop also runs with start equal to the length, so an empty list is tested once as
// an empty piece and then ends.
bool has_code(const std::string &list, const char *code) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (trimmed(list.substr(start, end - start)) == code) return true;
    start = end + 1;
  }
  return false;
}

// The six links of a customer's account field: the first, the centers while each before is
// set, the job.
RelGL account_of(memory_module *c, int16_t field) {
  RelGL gl{};
  gl.gl_account = fld_dint(c, field, 1);
  int64_t *centers[] = {&gl.center1, &gl.center2, &gl.center3, &gl.center4};
  for (int16_t i = 0; i < 4; ++i) {
    *centers[i] = fld_dint(c, field, static_cast<int16_t>(2 + i));
    // The first empty center ends the chain, so centers after a gap stay zero. Elements 4000, 10,
    // 0, 7, 0, 3 give account 4000, center1 10 and job 3; the 7 is dropped, while the job is read
    // in either case.
    if (!*centers[i]) break;
  }
  gl.gl_job = fld_dint(c, field, 6);
  return gl;
}

// Testing center1 is enough, because account_of stops at the first empty center and center_of
// refuses a record without the first.
bool has_center(const RelGL &gl) {
  return gl.center1 != 0;
}

std::string account_text(const RelGL &gl) {
  char t[account_width + 8] = "";
  dspaccount(&gl, t, account_width);
  return t;
}

// The postal code as the address line writes it: nine digits "12345-6789", six characters
// "K1A 0B1".
std::string postal_text(std::string zip) {
  // Trimmed first, so padding does not count toward the length that picks the format. Other
  // lengths, such as a five-digit code, come back unchanged.
  zip = trimmed(zip);
  if (zip.size() == 9)
    zip.insert(5, "-");
  else if (zip.size() == 6)
    zip.insert(3, " ");
  return zip;
}

// The tax of the customer name and ship-to on the invoice date: the rate, the customer's
// taxable flag and tax code; the jurisdiction's account into *account.
double look_up_tax(seedinv_block *b, int16_t db, int64_t name, int64_t ship_to, RelGL *account) {
  // Callers that want only the rate still change the block: b->taxable and b->tax_code are
  // overwritten here. b->taxable becomes 1 when the lookup reports an exempt customer and 0
  // otherwise. When no tax is found the current rate is returned, so assigning the result leaves
  // the rate as it was.
  const cust_tax t =
      cust_tax_of(db, name, ship_to, acc_check_date(seed_text(b, seedinv_DT).c_str()));
  b->taxable = t.exempt ? 1 : 0;
  str_copy(t.code, b->tax_code, sizeof b->tax_code - 1);
  *account = RelGL{};
  account->gl_account = t.account;
  return t.found ? t.rate : b->cur_tax_rate;
}

void show_rate(seedinv_block *b) {
  char t[32];
  // The prompt holds the rate in whole millionths: 0.0825 is written as "82500". It is rounded
  // rather than truncated because the floating-point product can fall just below the whole number.
  std::snprintf(t, sizeof t, "%lld", static_cast<long long>(std::llround(b->cur_tax_rate * 1e6)));
  seed_put(b, seedinv_XR, t);
}

// The tax account returned, else the default sales-tax account, into "TG" with its links.
void put_tax_account(seedinv_block *b, const RelGL &returned) {
  // When neither account is set, "TG" is left untouched instead of being cleared.
  const RelGL gl = returned.gl_account ? returned : b->dflt_acct_51;
  if (!gl.gl_account) return;
  seed_put_account(b, seedinv_TG, account_text(gl).c_str(), gl);
}

// Fills b->terms as well as the prompt. due_text works from b->terms, so the terms must be set
// before a due date is computed.
void set_terms(seedinv_block *b, const std::string &code) {
  char text[120] = "";
  acc_terms(0, code.c_str(), &b->terms, text, 100);
  seed_put(b, seedinv_TE, str_upper(text));
}

// One buffer serves both ways: it goes in holding the invoice date and comes back holding the due
// text for b->terms.
std::string due_text(seedinv_block *b) {
  char due[60] = "";
  str_copy(seed_text(b, seedinv_DT).c_str(), due, 50);
  acc_terms_text(&b->terms, due);
  return due;
}

// Text and link are cleared together, so no link remains for a name the prompt no longer shows.
void clear_name(seedinv_block *b, seedinv_label label) {
  seed_put(b, label, "");
  seed_put_link(b, label, 0);
}

// Holds the cursor and records the prompt at fault in name_error_prompt, which name() resets
// before each new check.
void stay(PWS *w, seedinv_block *b) {
  w->pws_flags1 |= pws1_stay;
  b->name_error_prompt = w->cur_prompt.load();
}

// A name record's field 1 and address into a name prompt.
void put_name(seedinv_block *b, int16_t db, seedinv_label label, int64_t dma) {
  // A record that can't be read leaves the prompt's text and link as they were.
  held r(read_at(db, dma));
  if (!r.m) return;
  seed_put(b, label, text_of(r.m, 1, 1).c_str());
  seed_put_link(b, label, dma);
}

// The counter's display "DN" of the customer.
void fill_counter_display(seedinv_block *b, int16_t db, int64_t name, memory_module *n) {
  seed_put(b, seedinv_DN, cut(text_of(n, 2, 1), 99).c_str(), 1);
  seed_put(b, seedinv_DN, cut(text_of(n, 4, 1), 99).c_str(), 3);
  int16_t line = 4;
  if (const std::string a2 = text_of(n, 4, 2); !a2.empty())
    seed_put(b, seedinv_DN, cut(a2, 99).c_str(), line++);
  std::string place = text_of(n, 5, 1) + ", " + text_of(n, 6, 1) + " " + text_of(n, 7, 1);
  // With field 5 empty the text starts with the separator: ", IA 50010" loses its comma here and
  // its leading space in trimmed, leaving "IA 50010".
  if (!place.empty() && place[0] == ',') place.erase(0, 1);
  seed_put(b, seedinv_DN, cut(trimmed(place), 99).c_str(), line++);
  if (const std::string phone = text_of(n, 9, 1); !phone.empty()) {
    char t[100] = "";
    // Only a phone of exactly ten digits goes through the mask. Anything else, such as a number
    // stored with its own punctuation, is shown as it stands.
    if (phone.size() == 10 && phone.find_first_not_of("0123456789") == std::string::npos)
      using_format(99, "('  )   -   '", t, phone.c_str(), static_cast<const char *>(nullptr));
    else
      str_copy(phone.c_str(), t, 99);
    seed_put(b, seedinv_DN, t, line);
  }
  char terms_text[120] = "";
  // Cash terms and a zero credit limit are only a starting point: customer_name calls this before
  // it reads the customer record, and a charge customer's own terms and limit then replace them.
  acc_terms(0, "CASH", &b->terms, terms_text, 100);
  b->credit_limit = 0;
  RelGL ignored{};
  const double rate = look_up_tax(b, db, name, seed_link(b, seedinv_ST), &ignored);
  seed_put(b, seedinv_DN, (std::string("Terms: {{c=iblue}}") + cut(terms_text, 16)).c_str(), 7);
  char r[40];
  std::snprintf(r, sizeof r, "Sales tax rate: {{c=iblue}}%7.4f", rate * 100.0);
  seed_put(b, seedinv_DN, r, 8);
}

// The hold on all activity: a user without the hold right is refused; one with it is asked,
// and with "CUSTOMERHOLDPASSWORD" must also give the supervisor's password (two tries).
bool hold_released(PWS *w) {
  // The quiet flag covers the rights test alone and must be off again before the messages below.
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_right(hold_class, hold_item, hold_bit) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  if (!may) {
    msg_show(msg_account | msg_notice,
             "Customer has a hold on all activity.\nYou are not authorized to proceed.");
    return false;
  }
  // Only the answer 1 goes on; any other reply counts as a refusal.
  if (msg_ask(msg_account | msg_yes_no,
              "Customer has a hold on all activity.\376Are you authorized to proceed", 0, 0) != 1)
    return false;
  if (!seed_current_settings().hold_password) return true;
  for (int32_t i = 0; i < hold_attempts; ++i)
    if (acc_ask_supervisor()) return true;
  return false;
}

// The cash-sale step: false when cash sales are refused (the cursor stays on "NA").
bool cash_sale_step(PWS *w, seedinv_block *b) {
  // Cleared before the refusal test, so that even a refused cash sale does not keep the balance
  // and limit of the customer entered before.
  b->cust_balance = b->credit_limit = 0;
  if (!seed_current_settings().allow_cash_sales) {
    msg_show(msg_refusal, (globals_block()->shared_result & get_ui_wrong_kind)
                              ? "Name must be a customer"
                              : "Sales to CASH customers not allowed");
    w->pws_flags1 |= pws1_stay;
    // customer_name may already have moved the cursor to "OO" for an empty name, so a refusal has
    // to send it back to "NA" itself.
    w->cur_prompt = b->pmt_cache[seedinv_NA];
    seed_put_link(b, seedinv_NA, 0);
    return false;
  }
  set_terms(b, "CASH");
  b->cash_sale = 1;
  // A tax account already placed is kept: 2 is still non-zero, so account_step will not put the
  // default over it.
  if (b->tax_acct_set) b->tax_acct_set = 2;
  b->taxable = 0;
  return true;
}

// The account step: "TG" the default tax account when the customer gave none; a new invoice's
// "TN" the customer's own account over the receivable default.
void account_step(seedinv_block *b, const RelGL &second, bool has_second) {
  if (!b->tax_acct_set) seed_put_account(b, seedinv_TG, b->dflt_acct_51_text, b->dflt_acct_51);
  // A filed invoice keeps the "TN" account it was loaded with; the rest is for new invoices.
  if (b->inv_dma) return;
  if (!(b->tn_acct_text[0] && b->tn_acct.gl_account)) {
    b->tn_acct = b->dflt_acct_7;
    str_copy(b->dflt_acct_7_text, b->tn_acct_text, sizeof b->tn_acct_text - 1);
  }
  RelGL tn = b->tn_acct;
  std::string text = b->tn_acct_text;
  if (has_second) {
    // Overlays link by link, so a part the customer leaves empty keeps the default. Default
    // account 1200 with center 10 and an own account 1250 without a center give 1250 with center
    // 10. The loop treats the six links as consecutive 64-bit values from gl_account on, so a
    // member inserted among them in RelGL would break it.
    const int64_t *own = &second.gl_account;
    int64_t *l = &tn.gl_account;
    for (int i = 0; i < 6; ++i)
      if (own[i]) l[i] = own[i];
    text = account_text(tn);
  }
  seed_put_account(b, seedinv_TN, text.c_str(), tn);
}

// The final step of every customer entry. A refused cash sale keeps "NA" without a value (and
// is not remembered as the last customer accepted).
void final_step(PWS *w, seedinv_block *b, int16_t db, int64_t name, bool refused) {
  if (!refused) {
    // A cash sale keeps the typed name as text but gets link 0, even when the name was found. The
    // same zero goes to the currency step.
    seed_put_link(b, seedinv_NA, b->cash_sale ? 0 : name);
    // The invoice is in the currency its customer is billed in.
    seed_open_currency(w, db, b->cash_sale ? 0 : name);
    // This is the text that '+' recalls in customer_name, so it changes only for accepted entries.
    str_copy(cut(seed_text(b, seedinv_NA), name_text_max).c_str(), b->last_name_text,
             static_cast<int32_t>(name_text_max));
  }
  // Tests the text against the stored center, not against the link: a "DP" with something in it
  // but no center1 behind it brings the notice. This runs for refused entries too.
  if (!trimmed(seed_text(b, seedinv_DP)).empty() && !has_center(b->pc_relgl))
    msg_show(msg_notice, "Default Profit Center invalid");
}

// The profit center of the salesman's record: links 2 to 5 of field `field` of the record.
bool center_of(int16_t db, int64_t at, int16_t field, RelGL *out) {
  held r(read_at(db, at));
  if (!r.m) return false;
  // Filled apart and copied to *out only when the first center is set, so a failed try leaves the
  // caller's value untouched and the next field can be tried with the same variable.
  RelGL gl{};
  int64_t *centers[] = {&gl.center1, &gl.center2, &gl.center3, &gl.center4};
  for (int16_t i = 0; i < 4; ++i) *centers[i] = fld_dint(r.m, field, static_cast<int16_t>(2 + i));
  if (!gl.center1) return false;
  *out = gl;
  return true;
}

// Read at every call, and on only when the value starts with a capital Y; a setting that yields no
// text counts as off.
bool pc_from_salesman_on() {
  char v[8] = "";
  up_setting(nullptr, 0, "DEFAULTPCFROMSALESMAN", v, sizeof v - 1);
  return v[0] == 'Y';
}

// The salesman's profit center into "DP" and pc_relgl (the salesman a name record).
void salesman_center(seedinv_block *b, int16_t db, int64_t salesman) {
  held s(read_at(db, salesman));
  if (!s.m) return;
  RelGL gl{};
  // The sources are tried in a fixed order and the first one with a center wins: the record linked
  // from field 2, by its field 3 and then its field 6, then the record linked from field 3, by its
  // field 2. If none has a center, "DP" and pc_relgl keep their values.
  const int64_t by2 = fld_dint(s.m, 2, 1), by3 = fld_dint(s.m, 3, 1);
  if (!(by2 && (center_of(db, by2, 3, &gl) || center_of(db, by2, 6, &gl))) &&
      !(by3 && center_of(db, by3, 2, &gl)))
    return;
  b->pc_relgl = gl;
  RelGL shown = gl;
  shown.gl_account = 0;
  seed_put_account(b, seedinv_DP, account_text(shown).c_str(), gl);
}

// The zone of the end user's transport ("TRA") in a customer's zone lists (fields 46, 39).
bool zone_of(int16_t db, int64_t name, const std::string &transport, std::string *zone) {
  held n(read_at(db, name));
  held c(n.m ? read_at(db, fld_dint(n.m, 1, 1)) : nullptr);
  if (!c.m) return false;
  const int32_t count = fld_text_count(c.m, 46);
  for (int16_t i = 1; i <= count; ++i) {
    // The two lists run in parallel, so the position of the match picks the zone. With field 46
    // holding TRUCK, RAIL and field 39 holding A, B, the transport "rail" gives "B". The first
    // match decides, even with an empty zone, so the caller then tries no further customer.
    if (str_compare_nocase(text_of(c.m, 46, i).c_str(), transport.c_str()) != 0) continue;
    *zone = cut(text_of(c.m, 39, i), 19);
    return true;
  }
  return false;
}

void customer_name(PWS *w, seedinv_block *b, int16_t db, uint16_t event, uint16_t key);

}  // namespace

void seed_take_customer(seedinv_block *b, memory_module *c, bool keep_account) {
  str_copy(cut(text_of(c, 2, 1), 9).c_str(), b->cust_f2, sizeof b->cust_f2 - 1);
  str_copy(cut(text_of(c, 34, 1), 19).c_str(), b->cust_f34, sizeof b->cust_f34 - 1);
  str_copy(cut(text_of(c, 35, 1), 19).c_str(), b->cust_f35, sizeof b->cust_f35 - 1);
  // With keep_account set and an account already present, only the three texts above are
  // refreshed; the account, its default and the profit center stay.
  if (keep_account && b->cust_acct.gl_account) return;
  const RelGL acct = account_of(c, 4);
  str_copy(account_text(acct).c_str(), b->cust_acct_text, sizeof b->cust_acct_text - 1);
  // An account text with a center ("4000.10"): the center alone, the account moved into the
  // center's place when the customer names no center.
  std::string center_text;
  if (std::strchr(b->cust_acct_text, '.')) {
    RelGL pc = acct;
    if (!pc.center1) pc.center1 = pc.gl_account;
    pc.gl_account = 0;
    center_text = account_text(pc);
  }
  b->cust_acct = acct;
  // The first customer account taken becomes this default; later customers do not replace it while
  // it is set.
  if (!b->dflt_acct_13.gl_account) {
    b->dflt_acct_13 = acct;
    str_copy(b->cust_acct_text, b->dflt_acct_13_text, sizeof b->dflt_acct_13_text - 1);
  }
  // A profit center already in place wins over the customer's. Otherwise "DP" gets the center
  // text, which is empty when the account text has no '.'.
  if (!has_center(b->pc_relgl)) {
    seed_put(b, seedinv_DP, center_text.c_str());
    b->pc_relgl.center1 = acct.center1;
    seed_put_link(b, seedinv_DP, acct.center1);
  }
}

// A null name, or a customer without ship-tos, yields an empty list, and that is stored too, so
// the choices of the previous customer disappear from both the ship-to and the end-user prompt.
void build_ship_to_choices(memory_module *name, PWS *w, int16_t mode) {
  seedinv_block *b = seedinv_of(w);
  if (!b) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  // The setting is read once, at the first call, and kept while the program runs; a later change
  // is not noticed.
  static const bool force = [] {
    char v[8] = "";
    up_setting(nullptr, 0, "FORCESHIPTODROPBOX", v, sizeof v - 1);
    return v[0] == 'Y';
  }();
  std::string choices;
  held c(name ? read_at(db, fld_dint(name, 1, 1)) : nullptr);
  const int64_t first = c.m ? fld_dint(c.m, 2, 1) : 0;
  if (first) {
    // Two or more ship-tos, or the setting, give a list to choose from. A single one is put
    // straight into "ST", but only in mode 0, so other modes leave that prompt alone.
    if (fld_dint(c.m, 2, 2) || force) {
      choices = ";\xFE";
      const int32_t n = fld_dint_count(c.m, 2);
      for (int16_t i = 1; i <= n; ++i) {
        held s(read_at(db, fld_dint(c.m, 2, i)));
        if (!s.m) continue;
        choices += text_of(s.m, 1, 1) + "; - {" + text_of(s.m, 2, 1) + ", " + text_of(s.m, 4, 1) +
                   ", " + text_of(s.m, 5, 1) + ", " + text_of(s.m, 6, 1) + "}\xFE";
      }
      // Each entry ends with the 0xFE separator, so the last one is dropped to avoid an empty
      // entry at the end of the list.
      if (!choices.empty() && choices.back() == '\xFE') choices.pop_back();
      if (choices.size() > cust_choices_max) choices.resize(cust_choices_max);
    } else if (mode == 0) {
      put_name(b, db, seedinv_ST, first);
    }
  }
  // Stored as the prompts' default, shown as their choice list.
  for (seedinv_label l : {seedinv_ST, seedinv_EU})
    if (const uint16_t p = b->pmt_cache[l]; p && w->screen_rec)
      cust_put_choices(w, p, choices, choices.empty() ? "" : cust_choice_list);
}

namespace {

// Every entry ends as a charge sale or a cash sale. An empty or unknown name goes straight to the
// cash step; a found one is screened by its status codes, then a charge customer fills tax, terms,
// accounts, salesman and credit figures. account_step and final_step close the work, except that
// an inactive or held customer returns before them with "NA" cleared.
void customer_name(PWS *w, seedinv_block *b, int16_t db, uint16_t event, uint16_t key) {
  b->cash_sale = 0;
  b->line_work2 = 0;
  const bool recall = key == '+' && b->last_name_text[0];
  // A '+' with no remembered name is handled like an empty name, as a cash sale without a
  // customer.
  if ((typed_text(w).empty() && key != '+') || (key == '+' && !b->last_name_text[0])) {
    seed_put(b, seedinv_hash, "");
    seed_put_link(b, seedinv_NA, 0);
    b->cash_sale = 1;
    if (event != 3 && event != 5) {
      w->cur_prompt = b->pmt_cache[seedinv_OO];
      w->cur_line = 1;
      w->pws_flags1 |= pws1_stay;
    }
    const bool refused = !cash_sale_step(w, b);
    if (!refused) account_step(b, RelGL{}, false);
    final_step(w, b, db, 0, refused);
    return;
  }
  // Cleared before the lookup, so an entry that finds nobody is not left with the account of the
  // customer before.
  b->cust_acct = RelGL{};
  b->cust_acct_text[0] = 0;
  if (recall) {
    // The remembered name takes the place of the '+' entry in both the buffer and the prompt
    // before the lookup runs.
    set_input(w, b->last_name_text);
    seed_put(b, seedinv_NA, b->last_name_text);
  }
  int64_t found = 0;
  if (key != key_319 && event != ev_page) found = getnam(0x2002, get_kind_customer);
  held n(read_at(db, found));
  // An unknown name holds the cursor and is still carried through the cash-sale step, with its
  // text kept and no link.
  if (!n.m) {
    stay(w, b);
    seed_put(b, seedinv_hash, "");
    seed_put_link(b, seedinv_NA, 0);
    const bool refused = !cash_sale_step(w, b);
    if (!refused) account_step(b, RelGL{}, false);
    final_step(w, b, db, 0, refused);
    return;
  }
  const seed_settings &set = seed_current_settings();
  if (set.report_prepay) FindPrepayReceipts(w, low_word(found), high_word(found));
  w->pws_flags1 &= ~pws1_stay;
  // A name of the wrong kind gets link 0. No customer record is then read, and the entry goes on
  // as a cash sale.
  const int64_t cust_link =
      (globals_block()->shared_result & get_ui_wrong_kind) ? 0 : fld_dint(n.m, 1, 1);
  if (b->counter_mode) fill_counter_display(b, db, found, n.m);
  seed_put(b, seedinv_hash,
           (text_of(n.m, 1, 1) + ", " + text_of(n.m, 4, 1) + ", " + text_of(n.m, 5, 1) + " " +
            text_of(n.m, 6, 1) + " " + postal_text(text_of(n.m, 7, 1)))
               .c_str());
  build_ship_to_choices(n.m, w, 0);
  sb_free_module(n.m);
  // The record was just released by hand, so the pointer is emptied to keep the holder from
  // releasing it again.
  n.m = nullptr;

  held c(read_at(db, cust_link));
  bool to_cash = c.m == nullptr;
  RelGL second{};
  bool has_second = false;
  if (c.m) {
    const std::string status = text_of(c.m, 63, 0);
    // Tested first, so an inactive customer causes no hold question and no notes. Returning here
    // also skips final_step, so the remembered last name stays as it was.
    if (has_code(status, "0")) {
      clear_name(b, seedinv_NA);
      msg_show(msg_refusal, "Customer is inactive");
      stay(w, b);
      return;
    }
    b->po_required = has_code(status, "4") ? 1 : 0;
    if (has_code(status, "2") && !hold_released(w)) {
      w->pws_flags1 |= pws1_stay;
      clear_name(b, seedinv_NA);
      seed_put(b, seedinv_hash, "");
      return;
    }
    if (has_code(status, "3")) {
      msg_show(msg_plain | msg_account,
               "Customer is prohibited from charging on account.\nThis must be a CASH or "
               "CREDIT/DEBIT CARD sale.");
      if (!acc_site_is("TIMBRO")) to_cash = true;
    }
    const std::pair<const char *, const char *> notes[] = {
        {"4", "Customer requires Purchase Order"},
        {"9", "Customer requires ORGANIC seed when available"},
        {"E", "Customer has Prebuy"},
        {"F", "See special instructions for Delivery Ticket"}};
    for (const auto &[code, text] : notes) {
      if (!has_code(status, code)) continue;
      if (code[0] == 'E' && acc_site_is("HALVERSEN")) continue;
      msg_show(msg_plain, text);
    }
  }
  if (c.m && !to_cash) {
    memory_module *cr = c.m;
    // Tax.
    RelGL tax_account{};
    const double rate = look_up_tax(b, db, found, seed_link(b, seedinv_ST), &tax_account);
    // The lookup above always refreshes the exempt flag and tax code, but a loaded invoice keeps
    // the rate it already has.
    if (!b->inv_rec) {
      b->cur_tax_rate = rate;
      show_rate(b);
    }
    if (tax_account.gl_account || b->dflt_acct_51.gl_account) {
      put_tax_account(b, tax_account);
      b->tax_acct_set = 1;
    }
    // Terms.
    std::string code;
    // The terms come from the loaded invoice if it shows any, else from field 8 of the customer,
    // else from the number stored in the record, turned into a code.
    if (b->inv_rec && !trimmed(seed_text(b, seedinv_TE)).empty()) {
      code = trimmed(seed_text(b, seedinv_TE));
    } else {
      code = trimmed(text_of(cr, 8, 1));
      if (code.empty()) {
        char t[100] = "";
        int32_t number = 0;
        const char *raw = fld_text(cr, -20, 4);
        // Copied byte by byte, because the text pointer need not be aligned for a 32-bit read.
        std::memcpy(&number, raw, 4);
        acc_terms_code(number, t, sizeof t);
        code = t;
      }
      code = upper(code);
    }
    seed_put(b, seedinv_TE, code.c_str());
    char desc[120] = "";
    acc_terms(0, code.c_str(), &b->terms, desc, 100);
    // Terms without a description mark the document, and the test at the end of this block turns a
    // new invoice with that mark into a cash sale.
    if (!desc[0])
      b->doc_flags |= doc_no_terms;
    else
      b->doc_flags &= ~doc_no_terms;
    // Must follow the acc_terms call above, since the due date is worked out from b->terms.
    seed_put(b, seedinv_DU, due_text(b).c_str());
    // Accounts.
    seed_take_customer(b, cr, false);
    // Salesman.
    if (!b->inv_dma) {
      const int64_t rep = fld_dint(cr, 3, 1);
      if (rep) put_name(b, db, seedinv_SA, rep);
      // seed_take_customer has run by now, so a center from the customer's own account comes
      // before the salesman's.
      if (!seed_link(b, seedinv_DP) && pc_from_salesman_on() && rep) salesman_center(b, db, rep);
    }
    // Ship via, credit figures, the second account.
    if (!b->inv_dma)
      if (const std::string via = text_of(cr, 6, 1); !via.empty())
        seed_put(b, seedinv_SV, via.c_str());
    if (const std::string ob = text_of(cr, 10, 1); !ob.empty()) seed_put(b, seedinv_OB, ob.c_str());
    int64_t balance = 0;
    std::memcpy(&balance, fld_text(cr, -16, 8), 8);
    // The stored balance is a whole number of hundredths: 12345 becomes 123.45. The credit limit
    // below is scaled the same way from its text.
    b->cust_balance = static_cast<double>(balance) / 100.0;
    b->credit_limit = static_cast<double>(sb_text_to_int64(text_of(cr, 3, 1).c_str())) / 100.0;
    second = account_of(cr, 9);
    has_second = second.gl_account != 0;
    b->line_work2 = static_cast<double>(sb_text_to_int64(text_of(cr, 9, 1).c_str())) / 1000000.0;
    // Comments marked "^".
    if (trimmed(seed_text(b, seedinv_CO)).empty() && b->pmt_cache[seedinv_CO]) {
      int16_t line = 1;
      const int32_t count = fld_text_count(cr, 7);
      for (int16_t i = 1; i <= count; ++i) {
        const std::string t = text_of(cr, 7, i);
        // The '^' counts only as the first character after any of the leading marks: "&^Call
        // first" is copied, marks included, while "Call ^first" is not. Copied comments fill the
        // lines without gaps.
        const size_t at = t.find_first_not_of("&:>?|~");
        if (at != std::string::npos && t[at] == '^') seed_put(b, seedinv_CO, t.c_str(), line++);
      }
    }
    // Limited to new invoices, so a loaded one is not turned into a cash sale because its terms
    // lack a description.
    to_cash = b->inv_rec == nullptr && b->inv_dma == 0 && (b->doc_flags & doc_no_terms);
  }
  bool refused = false;
  if (to_cash) {
    refused = !cash_sale_step(w, b);
    if (!refused) account_step(b, RelGL{}, false);
  } else {
    account_step(b, second, has_second);
  }
  final_step(w, b, db, found, refused);
}

}  // namespace

namespace seedinv {

// Looks the typed number up in the invoice index and, on an exact hit, replaces the loaded invoice
// with the filed one. A number that is not found is simply kept as typed.
int16_t invoice() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const std::string typed = typed_text(w);
  if (typed.empty()) return 0;
  seed_put(b, seedinv_SI, typed.c_str());
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  const int32_t key_length = seed_number_key_length(db);
  const uint16_t file = dadfil(db, inv_table_name);
  held index(file && key_length ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  if (!index.m) return 0;
  uint8_t element[128] = {};
  const std::string key = cut(cut(typed, 29), static_cast<size_t>(key_length));
  std::memcpy(element, key.data(), key.size());
  const int64_t found = ixbest(db, index.m, element);
  // Entering the number of the invoice already loaded does nothing, so changes made on the screen
  // are not lost to a reload.
  if (!found || found == b->inv_dma) return 0;
  std::string got(reinterpret_cast<const char *>(element), static_cast<size_t>(key_length));
  if (const size_t z = got.find('\0'); z != std::string::npos) got.resize(z);
  // ixbest can land on a neighbouring key, and the entry it reached is left in element. Only an
  // exact match may load: a typed "123" that lands on "1234" stops here.
  if (trimmed(got) != key) return 0;
  if (b->inv_rec) sb_free_module(b->inv_rec);
  b->inv_rec = nullptr;
  b->inv_dma = found;
  b->changed = 0;
  w->pws_flags1 &= ~pws1_value_changed;
  seed_load_invoice(w, db);
  // The check has to follow the load because the salesman link is inside the invoice record. If
  // the salesman can't be read, or the user name is empty, nobody is listed and the screen is
  // cleared again.
  if (b->own_invoices_only && b->inv_rec) {
    held rep(read_at(db, fld_dint(b->inv_rec, 4, 1)));
    bool listed = false;
    const char *user = globals_block()->user_name;
    const int32_t n = rep.m ? fld_text_count(rep.m, 3) : 0;
    for (int16_t i = 1; i <= n && !listed; ++i)
      listed = user[0] && trimmed(text_of(rep.m, 3, i)) == user;
    if (!listed) {
      msg_show(msg_refusal, "This invoice belongs to another\rsalesman. You may not view it.");
      clear();
    }
  }
  return 0;
}

int16_t date() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  // The typed date passes the document check, and the flags do not keep the date ("7").
  if (acc_check_docno(0, w->input_buf) == 0 &&
      seed_text(b, seedinv_FL).find('7') == std::string::npos) {
    str_copy(cut(typed_text(w), 9).c_str(), b->date_text, 9);
    acc_note_date(b->date_text);
    if (b->inv_rec) {
      trn_entry head{};
      const int64_t entry = fld_dint(b->inv_rec, 1, 1);
      // Stays zero without a ledger entry or when the read fails, and zero skips the period check.
      const uint16_t entry_day =
          entry && trn_read(db, entry, &head, nullptr, 0) == 0 ? head.date : 0;
      if (entry_day && b->sys_defaults) {
        const uint16_t first = acc_check_date(text_of(b->sys_defaults, 2, 24).c_str());
        const uint16_t last = acc_check_date(text_of(b->sys_defaults, 2, 25).c_str());
        // A limit that gives no date leaves that end of the period open. The message only informs;
        // the date is still accepted.
        if ((first && entry_day < first) || (last && entry_day > last))
          msg_show(msg_plain, "Original document date is outside current period");
      }
    }
  }
  // The due date is recomputed when it is empty or the cursor is on the date prompt, so a due date
  // entered by hand survives calls made from elsewhere.
  if (trimmed(seed_text(b, seedinv_DU)).empty() ||
      w->cur_prompt.load() == b->pmt_cache[seedinv_DT]) {
    did_it_change();
    seed_put(b, seedinv_DU, due_text(b).c_str());
  }
  if (acc_site_is("R&W")) seed_put(b, seedinv_SD, seed_text(b, seedinv_DT).c_str());
  return 0;
}

// Serves all the name prompts. "NA" goes to customer_name; the others are looked up here, have
// their link stored on the current prompt and line, and then branch by prompt for what depends on
// the name.
int16_t name() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  uint16_t event = w->pmt_ctl.exit_code;
  const uint16_t key = w->pmt_ctl.end_key;
  const uint16_t na = b->pmt_cache[seedinv_NA];
  if ((key >= key_first_skipped && key <= key_last_skipped) || key == key_318 || key == key_319)
    return 0;
  if (event == ev_page) return 0;
  if ((event == ev_entering || event == ev_27) && typed_text(w).empty() && w->click_prompt == na)
    return 0;
  // Here '*' is the key that ended the input, so it is not in the buffer. It is appended, and the
  // exit code becomes 1 both in the control block and in the local event: "SMI" ended by '*' is
  // looked up as "SMI*".
  if (event == ev_exit && key == '*') {
    w->pmt_ctl.exit_code = event = 1;
    set_input(w, typed_text(w) + "*");
  }
  b->name_error_prompt = 0;
  b->po_required = 0;
  const uint16_t p = w->cur_prompt.load();
  if (p == na) {
    customer_name(w, b, db, event, key);
    return 0;
  }
  const bool end_user = p == b->pmt_cache[seedinv_EU];
  const int64_t found = getnam(0x2000, end_user ? 1 : 0);
  if (w->pws_flags1 & pws1_stay) b->name_error_prompt = p;
  // Stored even when nothing was found, so the zero removes the link of an earlier name.
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(w->cur_line.load()),
                 low_word(found), high_word(found));
  if (p == b->pmt_cache[seedinv_SA]) {
    if (!seed_link(b, seedinv_DP) && pc_from_salesman_on() && found) salesman_center(b, db, found);
  } else if (p == b->pmt_cache[seedinv_ST] && found) {
    RelGL account{};
    const double rate = look_up_tax(b, db, seed_link(b, seedinv_NA), found, &account);
    did_it_change();
    b->cur_tax_rate = rate;
    show_rate(b);
    put_tax_account(b, account);
    if (!b->taxable) b->tax_acct_set = 1;
    // Recalculated only after the new rate is in place, so the totals use the tax of this ship-to.
    calc_screen(static_cast<uint16_t>(db), 0);
    held s(read_at(db, found));
    held sc(s.m ? read_at(db, fld_dint(s.m, 1, 1)) : nullptr);
    if (sc.m) {
      std::string wa = text_of(sc.m, 27, 1);
      // An empty value at the ship-to falls back to the customer's; if that record can't be read
      // either, "WA" is cleared.
      if (wa.empty()) {
        held n(read_at(db, seed_link(b, seedinv_NA)));
        held nc(n.m ? read_at(db, fld_dint(n.m, 1, 1)) : nullptr);
        wa = text_of(nc.m, 27, 1);
      }
      seed_put(b, seedinv_WA, wa.c_str());
      if (const int64_t rep = fld_dint(sc.m, 3, 1)) put_name(b, db, seedinv_SA, rep);
      // Terms already shown win; the ship-to's terms fill only an empty prompt.
      if (trimmed(seed_text(b, seedinv_TE)).empty()) {
        const std::string code = upper(trimmed(text_of(sc.m, 8, 1)));
        if (!code.empty()) set_terms(b, code);
      }
    }
  } else if (end_user) {
    const int16_t line = static_cast<int16_t>(w->cur_line.load());
    std::string transport = trimmed(seed_text(b, seedinv_TRA, line));
    if (transport.empty()) {
      held item(read_at(db, seed_link(b, seedinv_IN, line)));
      transport = cut(text_of(item.m, 56, 1), 19);
      if (!transport.empty()) seed_put(b, seedinv_TRA, transport.c_str(), line);
    }
    std::string zone;
    // The first customer that lists the transport decides: the end user, then the ship-to, then
    // the invoice customer. Without a match "ZO" keeps its value.
    if (!transport.empty() && (zone_of(db, found, transport, &zone) ||
                               zone_of(db, seed_link(b, seedinv_ST), transport, &zone) ||
                               zone_of(db, seed_link(b, seedinv_NA), transport, &zone)))
      seed_put(b, seedinv_ZO, zone.c_str(), line);
  }
  return 0;
}

// Works only on page 3 and fills a block only while its prompt is empty, so text changed by hand
// is kept.
int16_t fill_name_blocks() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b || acc_goto_page(0) != 3) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  // The postal code written as on the address line: the masks of a 6- and a 9-character code
  // place fewer characters than the codes have.
  const auto fill = [&](seedinv_label label, memory_module *n) {
    const std::string zip = postal_text(text_of(n, 7, 1));
    const std::string place =
        text_of(n, 5, 1) + ", " + text_of(n, 6, 1) + (zip.empty() ? "" : " " + zip);
    seed_put(b, label, text_of(n, 2, 1).c_str(), 1);
    seed_put(b, label, text_of(n, 4, 1).c_str(), 2);
    seed_put(b, label, place.c_str(), 3);
  };
  if (trimmed(seed_text(b, seedinv_CU)).empty() && seed_link(b, seedinv_NA)) {
    held n(read_at(db, seed_link(b, seedinv_NA)));
    if (n.m) fill(seedinv_CU, n.m);
  }
  if (trimmed(seed_text(b, seedinv_US)).empty() && b->sys_defaults) {
    const std::string key = text_of(b->sys_defaults, 2, 40);
    const uint16_t file = dadfil(db, get_name_table);
    held index(!key.empty() && file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
    if (index.m) {
      uint8_t element[128] = {};
      std::memcpy(element, key.data(), std::min<size_t>(key.size(), 12));
      held n(read_at(db, ixbest(db, index.m, element)));
      if (n.m) fill(seedinv_US, n.m);
    }
  }
  return 0;
}

}  // namespace seedinv

// The sum comes back through *amount; the return value is 0 on every path. *amount is zeroed
// first, so each early return reports no open balance.
int32_t GetOpenSalesOrderBalance(uint32_t cust_lo, uint32_t cust_hi, double *amount,
                                 uint32_t skip_lo, uint32_t skip_hi) {
  if (amount) *amount = 0;
  PWS *w = pws_preamble();
  if (!w || !amount) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const uint64_t customer = (static_cast<uint64_t>(cust_hi) << 32 | cust_lo) & ~uint64_t(1);
  const int64_t excluded = static_cast<int64_t>(static_cast<uint64_t>(skip_hi) << 32 | skip_lo);
  const uint16_t file = dadfil(db, seed_order_table);
  held index(file ? idx_open(db, static_cast<int16_t>(file), seed_order_ix_customer) : nullptr);
  if (!index.m) return 0;
  const uint8_t *d = ix_handle_desc(index.m);
  const uint32_t k = d ? ix_desc_key_length(d) : 0;
  // The loop compares eight bytes of customer and two bytes after them, so a key shorter than ten
  // bytes can't be used.
  if (k < 10) return 0;
  uint8_t element[256] = {};
  put_u64le(element, customer);
  double total = 0;
  // The first pass positions with ixbest and later ones move on with ixstep. Setting step in the
  // loop header lets each continue below advance as well.
  for (int step = 0;; step = 1) {
    const int64_t at = step ? ixstep(db, index.m, element, 1) : ixbest(db, index.m, element);
    if (!at) break;
    // Entries of one customer lie together in the index, so the first key with another customer,
    // or with a non-zero value after it, ends the walk.
    if (get_u64le(element) != customer || get_u16le(element + 8) != 0) break;
    if (at == excluded) continue;
    held order(read_at(db, at));
    if (!order.m) continue;
    const std::string status = text_of(order.m, 83, 0);
    if (has_code(status, "0") || has_code(status, "5") || has_code(status, "A")) continue;
    // The longer of the two lists sets the count, so lines are still visited when one field has
    // fewer elements than the other.
    const int32_t lines = std::max(fld_text_count(order.m, 17), fld_text_count(order.m, 62));
    for (int16_t i = 1; i <= lines; ++i) {
      if (text_of(order.m, 62, i).find('C') != std::string::npos) continue;
      const std::string qty = trimmed(text_of(order.m, 17, i));
      if (qty.empty()) continue;
      const std::string price = trimmed(text_of(order.m, 9, i));
      // The quantity a decimal text, the price with four implied decimals: money units.
      const double q = std::strtod(qty.c_str(), nullptr);
      double p = 1.0;
      if (!price.empty()) {
        p = static_cast<double>(sb_text_to_int64(price.c_str()));
        // A price that reads as zero adds nothing, so the line is skipped.
        if (p == 0) continue;
      }
      // A quantity of "2.5" at a stored price of 125000 adds 2.5 * 125000 / 10000 = 31.25.
      total += q * p / 10000.0;
    }
  }
  *amount = total;
  return 0;
}
