// The purchase invoice's prompt handlers: the invoice number and the vendor's invoice number
// (which find filed invoices), the dates, the vendor and ship-to names, the terms, the accounts,
// the item lines with their quantities, costs and amounts, the flags, the control amount, and
// the switch into change mode when a shown invoice is altered.
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/screen.h"
#include "common/texts.h"
#include "programs/common/job_block.h"
#include "programs/common/money.h"
#include "purchinv.h"

namespace {

// Events of the current step (pmt_ctl.exit_code).
constexpr uint16_t ev_down = 2, ev_up = 3, ev_tab = 4, ev_back = 5, ev_esc = 6, ev_cleared = 11,
                   ev_opened = 12, ev_exit = 13, ev_keys = 14, ev_click = 20;
// Fixed-point scale with four implied decimals for unit costs and their factors: a cost of 25000
// times a factor of 20000, divided by this, gives 50000.
constexpr int64_t one = 10000;

// Item flags as the item handler works with them: item -2, with item -50 shifted up 15.
constexpr uint32_t item_serialized = 0x400;
constexpr uint32_t item_cost_typed = 0x2000;
// Comes from the second item field: its bit 0x8 shifted up 15 is 0x40000, while the two flags
// above lie below the shift and come from item -2.
constexpr uint32_t item_description_typed = 0x40000;

// G/L account types (item -20).
constexpr uint32_t type_payable = 0x100, type_cash = 0x400;

const std::string line_break(1, static_cast<char>(text_sep_line));

// Ties a record's release to its scope, so the early returns and continues in the handlers cannot
// leak it. The block's doc_rec is a plain pointer and is released by hand instead.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A link of zero or less reads as no record, so callers can chain reads and test just the last
// result. With file 0, which is also what journal_file gives for a bad database, the read goes
// through rcred without a file number.
module_ptr read(int16_t db, int64_t dma, uint16_t file = 0) {
  if (dma <= 0) return nullptr;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file)
                         : rcred(db, low_word(dma), high_word(dma)));
}

// Takes the text up to the first 0xFF byte, so what follows that mark in the field is left out; a
// null text becomes an empty string.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

// The shared word in which getnam, getgl and getinv leave their outcome. Load it straight after
// the call, before another one can overwrite it. It also carries a request between handlers: the
// QO branch of pi_quantity_handler stores 1, and pi_inventory tests the low 16 bits on entry.
std::atomic_ref<int64_t> ui_flags() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}

uint16_t journal_file(int16_t db) {
  // The range test must come first because db indexes file_no below. A zero entry there means the
  // number is not held, and the file is looked up by table name.
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

std::string trimmed(std::string t) {
  const size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t z = t.find_last_not_of(' ');
  return t.substr(a, z - a + 1);
}

std::string cut(std::string t, size_t n) {
  if (t.size() > n) t.resize(n);
  return t;
}

// Reads six consecutive elements starting at first, in the order account, centers 1 to 4, job:
// first = 1 takes elements 1 to 6. pi_account stores its links in the same order.
RelGL links_of(memory_module *r, int16_t field, int16_t first) {
  RelGL gl{};
  int64_t *l[6] = {&gl.gl_account, &gl.center1, &gl.center2, &gl.center3, &gl.center4, &gl.gl_job};
  for (int k = 0; k < 6; ++k) *l[k] = fld_dint(r, field, static_cast<int16_t>(first + k));
  return gl;
}

std::string account_text(const RelGL &gl) {
  char t[201] = {};
  dspaccount(&gl, t, 200);
  return t;
}

// An account that cannot be read has type 0, which matches neither type bit, so pi_account refuses
// it under cash and payable terms.
uint32_t gl_type(int16_t db, int64_t dma) {
  module_ptr gl = read(db, dma, dadfil(db, get_gl_table));
  return gl ? static_cast<uint32_t>(fld_dint(gl.get(), -20, 4)) : 0;
}

// One run of a handler: the work space, its block and the current database.
struct run {
  PWS *w;
  pi_block *b;
  int16_t db;
  // A label the screen does not have gives prompt 0; at() and cursor() test for that.
  uint16_t pmt(pi_label l) const { return b->pmt[l]; }
  int line() const { return w->cur_line ? w->cur_line.load() : 1; }
  std::string text(pi_label l) const { return pi_text(pmt(l), line()); }
  std::string text(pi_label l, int n) const { return pi_text(pmt(l), n); }
  void put(pi_label l, const std::string &t) const { pi_put(pmt(l), t, line()); }
  void put(pi_label l, const std::string &t, int n) const { pi_put(pmt(l), t, n); }
  uint16_t event() const { return w->pmt_ctl.exit_code; }
  uint16_t key() const { return w->pmt_ctl.end_key; }
  // The first test keeps a label missing from the screen from matching when cur_prompt is 0 as
  // well.
  bool at(pi_label l) const { return pmt(l) && w->cur_prompt == pmt(l); }
  // Holds the cursor on the current prompt; pi_name clears the same flag once a name has been
  // read.
  void stay() const { w->pws_flags1 |= pws1_stay; }
  void cursor(pi_label l, int n) const {
    if (!pmt(l)) return;
    w->cur_prompt = pmt(l);
    w->cur_line = static_cast<uint16_t>(n);
  }
  bool scanned() const {
    // A scan_char of 0 means no scan key is set, so nothing matches. The cast keeps characters
    // above 127 from turning negative and missing the unsigned key code.
    return b->kept.scan_char && key() == static_cast<unsigned char>(b->kept.scan_char);
  }
};

// Gives no value when the work space or its invoice block is missing, and the handlers then return
// 0 without touching anything. The pointers are borrowed, not owned.
std::optional<run> begin() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!w || !b) return std::nullopt;
  return run{w, b, static_cast<int16_t>(w->db_number)};
}

void totals(const run &r) {
  pi_totals(r.w, r.db);
}

void line_and_totals(const run &r) {
  // The line comes before the totals, so that they are worked out from its new amount.
  pi_compute_line(r.w);
  totals(r);
}

// The key part of a typed document number: its first 20 characters, zero-padded.
void key_of(const std::string &typed, uint8_t *key) {
  // Clears 40 bytes although at most 20 are filled, because show_found copies the full 40 into
  // key_buffer. The caller's buffer must be that large.
  std::memset(key, 0, 40);
  std::memcpy(key, typed.data(), std::min<size_t>(typed.size(), pi_number_width));
}

// Shows the invoice at dma in select mode; the key goes into key_buffer.
void show_found(const run &r, int64_t dma, const uint8_t *key) {
  // The old record is released and its pointer cleared before doc_dma moves on, so doc_rec cannot
  // go on describing the previous invoice while the new one is shown.
  if (r.b->doc_rec) sb_free_module(r.b->doc_rec);
  r.b->doc_rec = nullptr;
  r.b->doc_dma = dma;
  r.b->edit_mode = 0;
  // Typing a number to find an invoice is not a change to that invoice.
  r.w->pws_flags1 &= ~pws1_value_changed;
  pi_show_invoice(r.w, r.db);
  std::memset(r.b->key_buffer, 0, sizeof r.b->key_buffer);
  std::memcpy(r.b->key_buffer, key, 40);
  r.w->pmt_ctl.exit_code = 1;
}

// The job a new line is charged to: the current job of a job screen in the chain.
void add_current_job(const run &r, RelGL *gl) {
  // A job already in the links wins over the one from the chain, and without a current job the
  // links stay as they are.
  if (gl->gl_job) return;
  if (const int64_t job = job_current_of_chain(r.w)) gl->gl_job = job;
}

// An empty "AC" of the line gets the default account of new lines.
void default_line_account(const run &r) {
  if (!r.text(pl_AC).empty()) return;
  // Works on a copy, so the current job goes into this line without becoming part of the
  // remembered default.
  RelGL gl = r.b->line_account;
  add_current_job(r, &gl);
  // The stored text describes the default without the added job, so it is built anew just when a
  // job was added.
  const std::string text =
      gl.gl_job != r.b->line_account.gl_job ? account_text(gl) : r.b->line_account_text;
  pi_put_account(r.pmt(pl_AC), gl, text.c_str(), r.line());
}

// The ship-to names of the vendor: with several, the "ST" prompt's stored default lists them
// all; with one (and may_fill), "ST" gets it.
void ship_to_choice(const run &r, int64_t name_dma, bool may_fill) {
  const uint16_t st = r.pmt(pl_ST);
  memory_module *scr = r.w->screen_rec;
  if (!st) return;
  // Follows the name to its vendor record, whose field 4 holds the ship-to links; a failed read at
  // either step ends in clear_default below.
  module_ptr name = read(r.db, name_dma, dadfil(r.db, get_name_table));
  module_ptr vendor =
      name ? read(r.db, fld_dint(name.get(), 2, 1), dadfil(r.db, get_vendor_table)) : nullptr;
  // Without this the choices of the vendor entered before would stay on offer for the new one.
  const auto clear_default = [&] {
    if (scr) fld_put(scr, scr_field::default_value, static_cast<int16_t>(st), "");
  };
  if (!vendor) return clear_default();
  const int32_t count = fld_dint_count(vendor.get(), 4);
  // With two or more, the prompt's own content is left alone and a choice is offered. An entry
  // reads like "Dock; - {1 Main St}", and ship-to records that cannot be read are skipped.
  if (count >= 2) {
    std::string list;
    for (int16_t e = 1; e <= count; ++e) {
      module_ptr to = read(r.db, fld_dint(vendor.get(), 4, e));
      if (!to) continue;
      if (!list.empty()) list += static_cast<char>(text_sep_line);
      list += element(to.get(), 1, 1) + "; - {" + element(to.get(), 2, 1) + "}";
    }
    if (scr)
      fld_put(scr, scr_field::default_value, static_cast<int16_t>(st), cut(list, 3999).c_str());
    return;
  }
  if (count == 1 && may_fill) {
    const int64_t at = fld_dint(vendor.get(), 4, 1);
    if (module_ptr to = read(r.db, at)) {
      pi_put(st, element(to.get(), 1, 1));
      pi_put_link(st, at);
    }
  }
  clear_default();
}

void put_terms(const run &r, const char *code) {
  char text[101] = {};
  // Besides the text, this fills terms_block, whose flags and terms pi_name uses afterwards for
  // the due date and the header account. It must therefore run before them.
  acc_terms(0, code, &r.b->terms_block, text, 100);
  str_upper(text);
  r.put(pl_TR, text, 1);
}

void set_header(const run &r, const RelGL &gl) {
  // The links and their text are set together, since pi_name later puts both on the TN prompt.
  r.b->header_account = gl;
  dspaccount(&gl, r.b->header_account_text, sizeof r.b->header_account_text);
}

// The JAM computation from the line amount and the typed operand. No value when the division
// has nothing to divide by.
std::optional<int64_t> job_amount(int64_t amount, int64_t x, char op) {
  // Operand x carries two implied decimals. With an amount of 20000, '*' and 150 give 30000, and
  // '/' and 50 give 40000. Any other key treats x as a percentage of the result: 8000 with 2000
  // gives 8000 * 10000 / 8000 = 10000, so an x of 10000 would divide by zero.
  switch (op) {
    case '+':
      return money_add(amount, x);
    case '*':
      return money_mul_div(x, amount, 100);
    case '/':
      if (!x) return std::nullopt;
      return money_mul_div(amount, 100, x);
    default:
      if (x == 10000) return std::nullopt;
      return money_mul_div(amount, 10000, 10000 - x);
  }
}

// Skips signs, points and operators, so "+12.50" becomes 1250 and the result is never negative.
int64_t digits_of(const std::string &t) {
  int64_t v = 0;
  for (char c : t)
    if (c >= '0' && c <= '9') {
      // Stops before the next digit could overflow and keeps the digits read so far.
      if (v > (INT64_MAX - 9) / 10) break;
      v = v * 10 + (c - '0');
    }
  return v;
}

}  // namespace

int32_t pi_invoice() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  const std::string typed = trimmed(pi_text(r->w->cur_prompt, r->line()));
  if (typed.empty()) {
    // An emptied number prompt also withdraws the mark that a new number was typed.
    b->new_number = 0;
    return 0;
  }
  // Tells the lookups below that a vendor is already on the screen; it is cleared again before the
  // return.
  if (pi_link(r->pmt(pl_NM))) b->vendor_preset = 1;
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  str_copy(typed.c_str(), b->typed_number, 29);
  uint8_t key[40];
  key_of(typed, key);
  if (r->event() == ev_exit && r->key() == '*') {
    // The kind of list is set just for the length of the browse, here 1 and in pi_vendorinvoice 2.
    b->list_kind = 1;
    pi_browse(r->w, r->db, 'G');
    b->list_kind = 0;
    r->w->pmt_ctl.exit_code = 1;
  } else if (const int64_t dma = pi_find_number(r->db, b->typed_number, 0); !dma) {
    b->new_number = 1;
  } else if (module_ptr rec = read(r->db, dma, pi_file(r->db))) {
    // An invoice with the specialized flag is found but not shown: the user gets a message and the
    // screen keeps its content.
    if (static_cast<uint16_t>(fld_dint(rec.get(), pi_item_flags, 2)) & pi_flag_specialized)
      msg_show(msg_plain,
               "This invoice may only be displayed with a specialized purchase invoice screen.");
    else
      show_found(*r, dma, key);
  }
  b->vendor_preset = 0;
  b->typed_number[0] = 0;
  return 0;
}

int32_t pi_vendorinvoice() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  const std::string typed = trimmed(pi_text(r->w->cur_prompt, r->line()));
  // The list can be asked for with nothing typed, so an empty prompt ends the handler just when
  // '*' was not the key.
  const bool list = r->event() == ev_exit && r->key() == '*';
  if (typed.empty() && !list) return 0;
  const int64_t vendor = pi_link(r->pmt(pl_NM));
  if (vendor) b->vendor_preset = 1;
  str_copy(typed.c_str(), b->typed_vendor_invoice, 29);
  uint8_t key[40];
  key_of(typed, key);
  if (list) {
    b->list_kind = 2;
    pi_browse(r->w, r->db, 'G');
    b->list_kind = 0;
  } else if (module_ptr h{pi_open_index(r->db, pi_ix_vendor_invoice)}) {
    // The key as the index holds it: upper case, without blanks.
    std::string want;
    // The text is cut to the number width first and loses its blanks afterwards, so "ab 12" is
    // looked up as "AB12".
    for (char c : cut(typed, pi_number_width))
      if (c != ' ') want += static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
    uint8_t found[300] = {};
    std::memcpy(found, want.data(), want.size());
    const uint16_t tj_file = journal_file(r->db);
    // The buffer goes in as the wanted key and comes back with the key found, and ixstep moves on
    // from it. That is why want is kept apart for the comparison.
    for (int64_t dma = ixbest(r->db, h.get(), found); dma && !want.empty();
         dma = ixstep(r->db, h.get(), found, 1)) {
      // The byte after the match must be zero, or "AB1" would accept "AB12"; a number of full
      // width has no such byte to test. The index is in key order, so the first mismatch ends the
      // search.
      if (std::memcmp(found, want.data(), want.size()) != 0 ||
          (want.size() < pi_number_width && found[want.size()] != 0))
        break;
      // Several vendors may use the same invoice number. With a vendor on the screen, entries
      // whose journal record names another one, or cannot be read, are passed over; without one,
      // the first match is taken.
      if (vendor) {
        module_ptr rec = read(r->db, dma, pi_file(r->db));
        module_ptr tj = rec ? read(r->db, fld_dint(rec.get(), pi_link_tj, 1), tj_file) : nullptr;
        if (!tj || fld_dint(tj.get(), 2, 0) != vendor) continue;
      }
      show_found(*r, dma, key);
      break;
    }
  }
  r->w->pmt_ctl.exit_code = 1;
  b->vendor_preset = 0;
  b->typed_vendor_invoice[0] = 0;
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  return 0;
}

int32_t pi_date_handler() {
  PWS *w = pws_preamble();
  if (!pi_block_of(w)) return 0;
  pi_date(w);
  return 0;
}

int32_t pi_name() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  b->name_error = 0;
  b->hold_flag = 0;
  const bool ship_to = r->at(pl_ST);
  // A ship-to may be a name of any kind, while the other name prompt asks for a vendor.
  const int64_t found = getnam(0x2002, ship_to ? get_kind_any : get_kind_vendor);
  // Saved here because the record reads and dialogs below may change the shared word.
  const int64_t flags = ui_flags().load();
  // The ship-to prompt needs no more than its link; terms, accounts and due date follow from the
  // vendor alone.
  if (ship_to) {
    pi_put_link(r->pmt(pl_ST), found, r->line());
    return 0;
  }
  const uint16_t nm = r->pmt(pl_NM);
  module_ptr name = read(r->db, found, dadfil(r->db, get_name_table));
  // A name that cannot be read is refused: its link is stored as 0 and the cursor stays.
  bool refused = !name;
  if (name) {
    // A name of the wrong kind is not an error. It is taken as a non-vendor and gets cash terms
    // and the cash account further down.
    b->is_vendor = (flags & get_ui_wrong_kind) ? 0 : 1;
    r->w->pws_flags1 &= ~pws1_stay;
    std::string address = element(name.get(), 2, 1) + ", " + element(name.get(), 4, 1) + ", " +
                          element(name.get(), 5, 0) + " " + element(name.get(), 6, 0) + " " +
                          element(name.get(), 7, 0);
    pi_put(r->pmt(pl_address), cut(address, 99));
    if (b->is_vendor) {
      ship_to_choice(*r, found, true);
      // The vendor's defaults apply just when no filed invoice is loaded; a loaded one keeps its
      // own terms, dates and accounts. The ship-to choice above is refreshed in both cases.
      if (!b->doc_rec) {
        module_ptr vendor =
            read(r->db, fld_dint(name.get(), 2, 1), dadfil(r->db, get_vendor_table));
        if (!vendor) {
          refused = true;
        } else if (std::strchr(fld_text(vendor.get(), 31, 0), 'A') &&
                   !msg_ask(msg_account | msg_yes_no,
                            ("?All invoices for this vendor will be flagged 'Hold for" +
                             line_break + "authorization'. Continue with this vendor")
                                .c_str(),
                            10, 20)) {
          refused = true;
        } else {
          if (std::strchr(fld_text(vendor.get(), 31, 0), 'A')) b->hold_flag = 1;
          // The written terms code in field 5 goes first; the numeric one in -12 is turned into a
          // code when that is empty.
          std::string code = element(vendor.get(), 5, 0);
          if (code.empty())
            if (const auto n = static_cast<int32_t>(fld_dint(vendor.get(), -12, 4))) {
              char t[101] = {};
              acc_terms_code(n, t, 100);
              code = t;
            }
          // A vendor without terms of its own keeps the invoice's.
          if (!trimmed(code).empty()) put_terms(*r, code.c_str());
          if (const std::string sv = element(vendor.get(), 12, 0); !sv.empty())
            pi_put(r->pmt(pl_SV), sv);
          // Takes the first ship-to even when the vendor has several. If it cannot be read and the
          // value was changed, the old ship-to is cleared, since it belonged to another vendor.
          const int64_t to = fld_dint(vendor.get(), 4, 1);
          if (module_ptr ship = read(r->db, to)) {
            pi_put(r->pmt(pl_ST), element(ship.get(), 1, 1));
            pi_put_link(r->pmt(pl_ST), to);
          } else if (r->w->pws_flags1 & pws1_value_changed) {
            pi_put(r->pmt(pl_ST), "");
            pi_put_link(r->pmt(pl_ST), 0);
          }
          // The vendor's account becomes the default that default_line_account gives to lines
          // without one.
          if (fld_dint(vendor.get(), 3, 1)) {
            b->line_account = links_of(vendor.get(), 3, 1);
            dspaccount(&b->line_account, b->line_account_text, sizeof b->line_account_text);
          }
          if (pi_text(r->pmt(pl_PR)).empty()) pi_put(r->pmt(pl_PR), element(vendor.get(), 13, 0));
          // One buffer serves both ways: it goes in with the invoice date and comes back as the
          // due date. The terms must be set by now, because the date is worked out from
          // terms_block.
          char due[100] = {};
          str_copy(pi_text(r->pmt(pl_DT)).c_str(), due, 99);
          acc_terms_text(&b->terms_block, due);
          pi_put(r->pmt(pl_DD), due);
          // Card terms decide first, then the vendor's own account, then the general payable
          // account.
          if (b->terms_block.flags & acc_terms_card) {
            set_header(*r, b->alt_account);
          } else if (fld_dint(vendor.get(), 6, 1)) {
            RelGL gl = links_of(vendor.get(), 6, 1);
            int64_t *l[5] = {&gl.center1, &gl.center2, &gl.center3, &gl.center4, &gl.gl_job};
            const int64_t ap[5] = {b->ap_account.center1, b->ap_account.center2,
                                   b->ap_account.center3, b->ap_account.center4,
                                   b->ap_account.gl_job};
            // Centers and job the vendor's account leaves at 0 come from the payable account: with
            // center1 at 0 and the payable account's at 7, the header gets 7. The account itself
            // is not replaced.
            for (int k = 0; k < 5; ++k)
              if (!*l[k]) *l[k] = ap[k];
            set_header(*r, gl);
          } else {
            set_header(*r, b->ap_account);
          }
        }
        if (refused && vendor) {
          // The user would not take the vendor: the cursor stays on it.
          if (r->event() != ev_up) r->stay();
          b->name_error = 1;
        }
      }
    } else {
      put_terms(*r, "CASH");
      b->header_account = b->cash_account;
      str_copy(b->cash_account_text, b->header_account_text, sizeof b->header_account_text - 1);
    }
  }
  // Runs after a refusal too, so TN shows whatever header account is in force.
  pi_put_account(r->pmt(pl_TN), b->header_account, b->header_account_text);
  pi_put_link(nm, refused ? 0 : found);
  if (refused) {
    b->name_error = 1;
    // Moving up is let through, so a refused name cannot trap the user on this prompt.
    if (r->event() != ev_up) r->stay();
  }
  return 0;
}

int32_t pi_terms() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  const std::string typed = r->text(pl_TR, 1);
  std::string text = typed;
  // With a filed invoice is_vendor may not be set yet, so it is worked out from the journal
  // record: its name counts as a vendor when field 2 of the name record holds a link. Other names
  // get the cash prefix before their terms are read.
  if (!b->is_vendor && b->doc_rec) {
    module_ptr tj = read(r->db, fld_dint(b->doc_rec, pi_link_tj, 1), journal_file(r->db));
    module_ptr name = tj ? read(r->db, fld_dint(tj.get(), 2, 0)) : nullptr;
    b->is_vendor = name && fld_dint(name.get(), 2, 1) ? 1 : 0;
    if (!b->is_vendor) text = std::string(acc_terms_cash_prefix) + typed;
  }
  char out[101] = {};
  acc_terms(0, text.c_str(), &b->terms_block, out, 100);
  // Card terms are read again from what was typed, without the cash prefix.
  if ((b->terms_block.flags & acc_terms_card) && !b->is_vendor)
    acc_terms(0, typed.c_str(), &b->terms_block, out, 100);
  r->put(pl_TR, out, 1);
  // Card is tested before cash, so it wins when both flags are set. The text chosen below must
  // follow the same order, or the account and its description would disagree.
  const RelGL &gl = (b->terms_block.flags & acc_terms_card)   ? b->alt_account
                    : (b->terms_block.flags & acc_terms_cash) ? b->cash_account
                                                              : b->ap_account;
  const char *gl_text = (b->terms_block.flags & acc_terms_card)   ? b->alt_account_text
                        : (b->terms_block.flags & acc_terms_cash) ? b->cash_account_text
                                                                  : b->ap_account_text;
  const uint16_t tn = r->pmt(pl_TN);
  // Leaves a matching account alone, because the rewrite below carries just the account and
  // center1 and would drop centers 2 to 4 and the job.
  if (tn && pi_link(tn) == gl.gl_account && pi_link(static_cast<uint16_t>(tn + 1)) == gl.center1)
    return 0;
  RelGL two{};
  two.gl_account = gl.gl_account;
  two.center1 = gl.center1;
  pi_put_account(tn, two, gl_text);
  set_header(*r, two);
  return 0;
}

int32_t pi_account() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  b->account_error = 0;
  const uint16_t p = r->w->cur_prompt;
  const int n = r->line();
  RelGL gl{};
  bool refused = false;
  if (r->at(pl_PC)) {
    getgl(0x2008, &gl);
    if (!(ui_flags().load() & get_ui_failed)) {
      const int64_t l[5] = {gl.center1, gl.center2, gl.center3, gl.center4, gl.gl_job};
      for (int k = 0; k < 5; ++k) pi_put_link(static_cast<uint16_t>(p + k), l[k], 1);
    } else {
      refused = true;
    }
  } else if (r->at(pl_PCS) || r->at(pl_PSA)) {
    getgl(0x2008, &gl);
    if (!(ui_flags().load() & get_ui_failed))
      pi_put_link(p, gl.gl_account, n);
    else
      refused = true;
  } else {
    const bool payable = r->at(pl_TN);
    getgl(payable ? 0 : 0x2000, &gl);
    refused = (ui_flags().load() & get_ui_failed) != 0;
    if (!refused && r->at(pl_AC)) {
      // The last account accepted on a line becomes the default for later lines that have none.
      b->line_account = gl;
      dspaccount(&gl, b->line_account_text, sizeof b->line_account_text);
    }
    // The type is checked for the header account alone, and an emptied prompt passes without
    // changing the header.
    if (!refused && payable && gl.gl_account) {
      const uint32_t terms = b->terms_block.flags;
      const uint32_t type = gl_type(r->db, gl.gl_account);
      if (terms & acc_terms_card) {
        // Card terms take any account.
      } else if (terms & acc_terms_cash) {
        if (!(type & type_cash)) {
          msg_show(msg_account | msg_note, "Account type must be CASH");
          refused = true;
        } else {
          // Remembered, so that pi_terms offers this account again when cash terms are chosen; the
          // payable branch does the same.
          b->cash_account = gl;
          dspaccount(&gl, b->cash_account_text, sizeof b->cash_account_text);
        }
      } else if (!(type & type_payable)) {
        msg_show(msg_account | msg_note, "Account type must be ACCOUNTS PAYABLE");
        refused = true;
      } else {
        b->ap_account = gl;
        dspaccount(&gl, b->ap_account_text, sizeof b->ap_account_text);
      }
      if (!refused) set_header(*r, gl);
    }
    if (!refused) {
      const int64_t l[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
      for (int k = 0; k < 6; ++k) pi_put_link(static_cast<uint16_t>(p + k), l[k], n);
    }
  }
  if (refused) {
    // The prompt is recorded along with the error, since several account prompts share this
    // handler.
    b->account_error = 1;
    b->account_error_prompt = p;
    r->stay();
  }
  return 0;
}

int32_t pi_inventory() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  PWS *w = r->w;
  const int n = r->line();
  const uint16_t in = r->pmt(pl_IN);
  if (!in) return 0;
  b->inventory_error_prompt = 0;
  if (r->scanned()) r->stay();
  // Must be read before getinv, which replaces the shared word with its own outcome.
  const bool refill_asked = (ui_flags().load() & 0xFFFF) != 0;
  const std::string received = r->text(pl_QR);
  // The quantity is passed negated, and an empty one counts as one unit: -10000.
  int64_t quantity = received.empty() ? -one : -pi_quantity(received);
  const int64_t before = pi_link(in, n);
  int64_t links[4] = {before, 0, 0, 0};
  getinv(0x8002800, &links[0], &links[1], &links[2], &links[3], &quantity);
  const int64_t looked = ui_flags().load();
  for (int k = 0; k < 4; ++k) pi_put_link(static_cast<uint16_t>(in + k), links[k], n);
  // An item chosen: from a list, or another item than the line held.
  const bool refill = refill_asked || (looked & (get_ui_list | get_ui_chosen)) ||
                      (links[0] && links[0] != before && !(looked & get_ui_failed));
  const std::string typed = pi_text(in, n);
  // Passing through an empty item prompt without typing leaves the line untouched.
  if (typed.empty() && !(w->pws_flags1 & pws1_value_changed) &&
      !(w->pws_flags3 & pws3_input_changed))
    return 0;
  if (looked & get_ui_failed) {
    b->inventory_error_prompt = w->cur_prompt;
    b->inventory_error_line = static_cast<uint16_t>(n);
    r->stay();
    return 0;
  }
  if (!links[0] && typed.empty()) return 0;
  uint32_t flags = 0;
  module_ptr item = read(r->db, links[0], dadfil(r->db, get_item_table));
  if (item) {
    // The flags are loaded just when the line is refilled. Otherwise they stay 0, and neither the
    // serial step nor the typed-cost and typed-description rules below apply.
    if (refill)
      flags = static_cast<uint32_t>(fld_dint(item.get(), -2, 2)) |
              static_cast<uint32_t>(fld_dint(item.get(), get_item_type, 4)) << 15;
    int64_t aux_account = 0;
    std::string aux_text;
    // The first of the three further links that can be read supplies the account override and the
    // addition to the description; the rest are ignored.
    for (int k = 1; k <= 3; ++k) {
      module_ptr a = read(r->db, links[k], dadfil(r->db, get_aux_table));
      if (!a) continue;
      aux_account = fld_dint(a.get(), 3, 1);
      aux_text = ", " + element(a.get(), 1, 1);
      break;
    }
    const std::string cost_text = r->text(pl_UP);
    if (refill || cost_text.empty() || static_cast<unsigned char>(cost_text[0]) == 0xFF) {
      // On a line tied to an order, the description, cost and account are filled just where they
      // are empty, so the order's values survive.
      const bool order = pi_link(r->pmt(pl_PO)) != 0;
      if (!order || r->text(pl_DS).empty())
        r->put(pl_DS, cut(element(item.get(), 2, 1) + aux_text, 199));
      if (!order || cost_text.empty()) {
        int64_t cost = fld_dint(item.get(), get_item_cost, 8);
        // The cost is scaled by the item's factor: 50000 with 12000 gives 60000. A factor of 0
        // means no scaling, and a result that cannot be computed leaves the cost as it was.
        if (const int64_t factor = fld_dint(item.get(), get_item_divisor, 4))
          cost = money_mul_div(cost, factor, one).value_or(cost);
        r->put(pl_UP, std::to_string(cost));
        // The amount follows the item's cost.
        r->put(pl_AM, "");
        line_and_totals(*r);
      }
      if (!order || r->text(pl_AC).empty()) {
        // Starting from the inventory account keeps its centers 2 to 4 and job where the item
        // names just an account and center1.
        RelGL gl = b->inventory_account;
        gl.gl_account = fld_dint(item.get(), 1, 1);
        gl.center1 = fld_dint(item.get(), 1, 2);
        // The second account lookup takes over center1 and, if the item has no account, brings in
        // the inventory account's.
        if (aux_account) {
          gl.center1 = aux_account;
          if (!gl.gl_account) gl.gl_account = b->inventory_account.gl_account;
        }
        std::string text;
        if (!gl.gl_account) {
          gl = b->inventory_account;
          text = b->inventory_account_text;
        }
        const int64_t job_before = gl.gl_job;
        add_current_job(*r, &gl);
        if (text.empty() || gl.gl_job != job_before) text = account_text(gl);
        pi_put_account(r->pmt(pl_AC), gl, text.c_str(), n);
      }
      if (const int64_t pcs = fld_dint(item.get(), 1, 3)) pi_put_link(r->pmt(pl_PCS), pcs, n);
      if (const int64_t psa = fld_dint(item.get(), 1, 5)) pi_put_link(r->pmt(pl_PSA), psa, n);
    }
  }
  // A serialized item with none of the three further links goes straight to the serial step, which
  // then decides where the cursor goes.
  if (refill && (flags & item_serialized) && !links[1] && !links[2] && !links[3])
    return pi_serial();
  // These events already carry the user somewhere, so the shortcuts below must not move the
  // cursor.
  const uint16_t ev = r->event();
  if (ev == ev_down || ev == ev_tab || ev == ev_keys) return 0;
  if (r->scanned()) return 0;
  // A known cost lets the cursor skip UP. It stops at an empty or typed description, then at a
  // missing account, and otherwise goes to QO on the next line. A value below 10000 counts as no
  // cost here.
  if (pi_amount(r->text(pl_UP)) / one != 0 && !(flags & item_cost_typed)) {
    if (r->text(pl_DS).empty() || (flags & item_description_typed))
      r->cursor(pl_DS, n);
    else if (pi_link(r->pmt(pl_AC), n))
      r->cursor(pl_QO, n + 1);
    else
      r->cursor(pl_AC, n);
  } else {
    r->cursor(pl_UP, n);
  }
  return 0;
}

int32_t pi_quantity_handler() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  PWS *w = r->w;
  const int n = r->line();
  const uint16_t ev = r->event();
  if (ev == ev_cleared && !r->at(pl_FA) && !r->at(pl_PD)) {
    // Comes before the blanking: switching a shown invoice into change mode reloads it and would
    // bring back the amount and cost cleared below.
    pi_did_it_change();
    r->put(pl_AM, "");
    r->put(pl_UP, "");
    line_and_totals(*r);
    return 0;
  }
  if (r->at(pl_QO)) {
    // A line past the limit is emptied and the cursor goes back to the last permitted one.
    if (n > pi_max_lines) {
      msg_show(msg_note, "Invoice can't have more than 500 lines");
      pi_put(r->pmt(pl_QO), "", n);
      w->cur_line = static_cast<uint16_t>(n - 1);
    } else {
      // The received quantity follows the ordered one until QR is typed separately.
      r->put(pl_QR, r->text(pl_QO));
      ui_flags().store(1);
      // A changed quantity keeps the unit cost: the amount follows it.
      if (!r->text(pl_UP).empty()) r->put(pl_AM, "");
      line_and_totals(*r);
    }
  } else if (r->at(pl_QR)) {
    // Without a unit cost there is nothing to work the amount from, so a typed amount stands.
    if (!r->text(pl_UP).empty()) {
      r->put(pl_AM, "");
      line_and_totals(*r);
    }
  } else if (r->at(pl_IN)) {
    line_and_totals(*r);
  } else if (r->at(pl_UP)) {
    if (ui_flags().load()) r->put(pl_AM, "");
    if (pi_amount(r->text(pl_UP)) / one != 0)
      default_line_account(*r);
    else if (ev != ev_up && ev != ev_back && ev != ev_click)
      r->cursor(pl_AM, n);
    line_and_totals(*r);
  } else if (r->at(pl_AM)) {
    if (!r->text(pl_AM).empty()) default_line_account(*r);
    line_and_totals(*r);
  } else if (r->at(pl_AD)) {
    r->put(pl_AM, "");
    line_and_totals(*r);
  } else if (r->at(pl_FA)) {
    if (pi_amount(r->text(pl_FA, 1)) / 100 != 0 && ev != ev_up && ev != ev_back)
      r->cursor(pl_FC, 1);
    totals(*r);
  } else if (r->at(pl_PD)) {
    // A typed paid amount no longer counts as computed.
    b->paid_computed = 0;
    totals(*r);
  } else if (r->at(pl_JAM)) {
    const std::string typed = trimmed(r->text(pl_JAM));
    char op = static_cast<char>(r->key());
    // An operator typed in front wins over the ending key: "+1250" adds 1250 whichever key ended
    // the prompt.
    if (!typed.empty() && (typed[0] == '+' || typed[0] == '*' || typed[0] == '/')) op = typed[0];
    const int64_t amount = pi_amount(r->text(pl_AM));
    if (const std::optional<int64_t> v = job_amount(amount, digits_of(typed), op))
      r->put(pl_JAM, std::to_string(*v));
    else
      // Nothing to divide by: the job amount stays the line's amount.
      r->put(pl_JAM, std::to_string(amount));
  } else {
    totals(*r);
  }
  // After a scan the cursor returns to the item prompt of the same line, overriding moves made
  // above.
  if (r->scanned()) r->cursor(pl_IN, n);
  return 0;
}

int32_t pi_flag() {
  auto r = begin();
  if (!r) return 0;
  const uint32_t bits = acc_flags_to_bits(r->text(pl_FL, 1).c_str());
  // The void flag is accepted when the stored invoice already has it, so altering other flags of a
  // voided invoice raises no message.
  const bool void_shown =
      r->b->doc_rec &&
      (static_cast<uint16_t>(fld_dint(r->b->doc_rec, pi_item_flags, 2)) & pi_flag_void);
  if ((bits & pi_flag_void) && !void_shown) {
    msg_show(msg_plain, "You must use F8 to void a document");
    char letters[40] = {};
    // Takes out the void bit alone and writes the remaining letters back.
    acc_bits_to_flags(bits & ~uint32_t{pi_flag_void}, letters, sizeof letters - 1);
    r->put(pl_FL, letters, 1);
  }
  return 0;
}

int32_t pi_checksum() {
  auto r = begin();
  if (!r) return 0;
  const std::string typed = trimmed(pi_text(r->w->cur_prompt, 1));
  if (typed.empty()) return 0;
  r->b->control_total = pi_amount(typed);
  // A separate mark is needed because a typed control amount of 0 is a real value; an empty prompt
  // leaves the earlier amount in force.
  r->b->control_total_set = 1;
  return 0;
}

int32_t pi_did_it_change() {
  auto r = begin();
  if (!r) return 0;
  pi_block *b = r->b;
  PWS *w = r->w;
  // These end keys leave the invoice unmarked and unswitched.
  if (r->key() >= 312 && r->key() <= 314) return 0;
  b->changed = 1;
  // A new invoice, or one already in change mode, needs no more than the mark; the reload below is
  // for a filed invoice shown in select mode.
  if (!b->doc_dma || b->edit_mode) return 0;
  const uint16_t p = w->cur_prompt;
  const int n = r->line();
  // Saves the prompt's text for the whole column along with its links, because the reload writes
  // the filed values over what the user has just typed.
  const std::string whole = p ? cut(fld_text(nullptr, static_cast<int16_t>(p), 0), 9999) : "";
  const int64_t value = pi_link(p, n);
  // The values after the prompt that the reload writes: the links of an account or item.
  int companions = 0, at_line = n;
  if (r->at(pl_FC) || r->at(pl_TN)) {
    companions = 7;
    at_line = 1;
  } else if (r->at(pl_IN)) {
    companions = 1;
  } else if (r->at(pl_AC)) {
    companions = 7;
  }
  int64_t kept[7] = {};
  for (int k = 0; k < companions; ++k) kept[k] = pi_link(static_cast<uint16_t>(p + 1 + k), at_line);

  b->edit_mode = 1;
  // Cleared for the reload and set again after it, so that the loading itself does not pass for
  // the user's change.
  b->changed = 0;
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  pi_show_invoice(w, r->db);
  b->changed = 1;
  w->pws_flags1 |= pws1_value_changed;
  if (p) {
    // Puts the user's entry back over the filed one: text first, then the prompt's own link and
    // those that follow it.
    fld_put(nullptr, static_cast<int16_t>(p), 0, whole.c_str());
    pi_put_link(p, value, n);
    for (int k = 0; k < companions; ++k)
      pi_put_link(static_cast<uint16_t>(p + 1 + k), kept[k], at_line);
  }
  // The reload can take change mode back. The invoice is then shown once more in select mode,
  // which discards the entry, and the cursor is returned to where it was.
  if (!b->edit_mode) {
    pi_show_invoice(w, r->db);
    w->cur_prompt = p;
    w->cur_line = static_cast<uint16_t>(n);
  }
  return 0;
}
