// The card functions of the invoice screen: a credit-card sale, refund, void, adjustment and
// pre-authorisation, a debit-card sale and the card terminal's set-up. Each checks the invoice,
// sends one request to the card library, and when it is approved records the card tender and
// files the invoice again. Only the last four digits of a card number and the processor's
// reference stay on the invoice; an approved charge whose invoice then cannot be filed goes into
// the pending card log.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "billing.h"
#include "card_payments.h"
#include "card_pending.h"
#include "common/biz/cardpay.h"
#include "common/get.h"
#include "common/report_blocks.h"
#include "common/trace_frame.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

constexpr uint32_t access_cards = 0x4;  // the card terminal's set-up: access and right
constexpr uint32_t rights_class = 4, invoice_item = 9, pos_item = 22, right_setup = 0x8000;
constexpr uint16_t file_mode_refile = 1, file_mode_void = 2;
constexpr uint16_t save_request_void = 2;  // the box build's filing keeps the invoice for delet
constexpr uint16_t trace_credit_sale = 678;
constexpr size_t description_max = 99;
constexpr int16_t lines_max = 0x7FFF;

constexpr char unpaid_line_text[] = "!!! INVOICE NOT PAID !!!";
constexpr char pre_auth_terms[] = ";PRE-AUTH";
constexpr char code_credit[] = "2", code_debit[] = "3";
constexpr char approved_reply[] = "ACCEPT";

// The messages of the three charging functions.
struct wording {
  const char *paid, *voided, *nothing;
};
constexpr wording sale_words{"Invoice is paid. Nothing to charge on credit card.",
                             "Invoice is voided. Nothing to charge on credit card.",
                             "Nothing to charge on credit card"};
constexpr wording pre_auth_words{"Invoice is paid. Nothing to pre-authorize on credit card.",
                                 "Invoice is voided. Nothing to pre-authorize on credit card.",
                                 "Nothing to pre-authorize on credit card"};
constexpr wording debit_words{"Invoice is paid. Nothing to charge on debit card.",
                              "Invoice is voided. Nothing to charge on debit card.",
                              "Nothing to charge on debit card"};
constexpr char not_card_paid[] = "This invoice wasn't paid by credit card";

// The request of one call, wiped however the call ends: it held the credentials and the card.
struct held_request {
  card_request block{};
  ~held_request() { card_wipe(&block); }
};

// One line of the tender list: its columns "TEN", "BY", "AN" and "BN".
struct tender {
  std::string amount, code, reply, reference;
};

// What one card function works on.
struct card_call {
  // Every request of the call is in the pending card log before it goes out.
  card_pending_watch watch;
  struct card_invoice inv;
  printer_state *ps = nullptr;
  int16_t line = 1;             // the tender line the reply goes on
  std::vector<size_t> charged;  // point of sale: the tender lines the charge takes in (from 0)
};

bool approved(const tender &t) {
  return str_compare_nocase(t.reply.c_str(), approved_reply) == 0;
}

std::vector<tender> read_tenders(const struct card_invoice &inv) {
  int16_t n = 0;
  for (uint16_t p : {inv.TEN, inv.BY, inv.AN, inv.BN}) n = std::max(n, card_prompt_lines(p));
  std::vector<tender> list;
  for (int16_t i = 1; i <= n; ++i)
    list.push_back({card_prompt_text(inv.TEN, i), card_prompt_text(inv.BY, i),
                    card_prompt_text(inv.AN, i), card_prompt_text(inv.BN, i)});
  while (!list.empty() && list.back().amount.empty() && list.back().code.empty() &&
         list.back().reply.empty() && list.back().reference.empty())
    list.pop_back();
  return list;
}

// The list as the whole value of each column.
void write_tenders(const struct card_invoice &inv, const std::vector<tender> &list) {
  const uint16_t prompts[] = {inv.TEN, inv.BY, inv.AN, inv.BN};
  for (int c = 0; c < 4; ++c) {
    const auto column = [c](const tender &t) -> const std::string & {
      return c == 0 ? t.amount : c == 1 ? t.code : c == 2 ? t.reply : t.reference;
    };
    size_t last = 0;
    for (size_t i = 0; i < list.size(); ++i)
      if (!column(list[i]).empty()) last = i + 1;
    std::string text;
    for (size_t i = 0; i < last; ++i) {
      if (i) text += '\xFF';
      text += column(list[i]);
    }
    card_prompt_put(prompts[c], text, 0);
  }
}

int64_t hundredths_of(const std::string &text) {
  int64_t v = 0;
  return card_hundredths(text, &v) ? v : 0;
}

si_block *sales_block(const card_call &c) {
  return c.inv.seed ? nullptr : si_block_of(c.inv.pws);
}

void clear_card_amount(const card_call &c) {
  if (c.ps) std::memset(c.ps->card_amount, 0, sizeof c.ps->card_amount);
}

void set_card_amount(const card_call &c, int64_t hundredths) {
  if (c.ps) si_copy_text(c.ps->card_amount, sizeof c.ps->card_amount, std::to_string(hundredths));
}

void set_file_mode(const card_call &c, uint16_t mode) {
  if (c.inv.card_file_mode) *c.inv.card_file_mode = mode;
}

bool pre_authorised(const struct card_invoice &inv) {
  return card_prompt_text(inv.TR, 1).find(pre_auth_terms) != std::string::npos;
}

bool begin(card_call *c) {
  PWS *w = pws_preamble();
  if (!card_invoice_of(w, &c->inv)) return false;
  c->ps = card_printer_block(c->inv.pws);
  return true;
}

// A paid or voided stored invoice takes no charge.
bool refused_as_stored(const card_call &c, const wording &words) {
  if (c.inv.doc_flags & 0x2) {
    msg_show(si_styled(msg_refusal), words.paid);
    return true;
  }
  if (c.inv.doc_flags & 0x1) {
    msg_show(si_styled(msg_refusal), words.voided);
    return true;
  }
  return false;
}

// A stored invoice is taken for change (under its record lock) before money moves for it, and
// must then pass the checks of filing: what is charged is filed with the invoice. False when
// the function stops (the user was told).
bool ready_to_charge(card_call &c) {
  si_block *b = sales_block(c);
  if (!b) return true;
  if (b->doc_dma && !b->edit_mode) {
    card_run(c.inv, "did_it_change");
    if (!b->edit_mode) {
      msg_show(msg_plain, "The invoice cannot be changed now; nothing was charged.");
      return false;
    }
    // Taken for change, the invoice was read again.
    card_invoice_of(c.inv.pws, &c.inv);
  }
  return !si_filing_refused(c.inv.pws, b);
}

// Point of sale: the tender lines of this kind (or cash, or of no kind) make the amount charged,
// each marked with the code; with no tenders and an amount due, the grand total. False when
// there is nothing to charge (said). Elsewhere the reply goes on a new tender line.
bool pos_amount(card_call &c, const char *code, bool sale, const char *nothing) {
  const struct card_invoice &inv = c.inv;
  std::vector<tender> list = read_tenders(inv);
  c.line = static_cast<int16_t>(std::min<size_t>(list.size() + 1, lines_max));
  c.charged.clear();
  if (inv.seed || !inv.pos_mode) return true;

  int64_t total = 0;
  const bool forced = sale && pre_authorised(inv);
  if (list.size() == 1 && !forced && !approved(list[0])) {
    total = hundredths_of(list[0].amount);
    list[0].code = code;
    c.charged.push_back(0);
  } else {
    if (list.size() == 1 && forced) {
      // The pre-authorisation's line gives its amount to the sale that completes it.
      total = hundredths_of(list[0].amount);
      card_run(inv, "did_it_change");
      list[0].amount = "000";
    }
    for (size_t i = 0; i < list.size(); ++i) {
      tender &t = list[i];
      // A card tender already approved is money taken: it is never charged again.
      if (approved(t) || !(t.code == code || t.code == "0" || t.code.empty())) continue;
      total += hundredths_of(t.amount);
      t.code = code;
      c.charged.push_back(i);
    }
    if (total == 0 && hundredths_of(card_prompt_text(inv.TT, 1)) / 100 != 0) {
      const std::string grand = card_prompt_text(inv.GT, 1);
      list.push_back({grand, code, "", ""});
      c.charged.push_back(list.size() - 1);
      card_prompt_put(inv.TT, "", 0);
      total = hundredths_of(grand);
    }
  }
  write_tenders(inv, list);
  if (total <= 0) {
    c.charged.clear();
    msg_show(msg_plain, nothing);
    return false;
  }
  set_card_amount(c, total);
  return true;
}

// Every digit of a card number but the last four masked.
std::string masked(const std::string &number) {
  std::string s = number;
  int digits = 0;
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (*it < '0' || *it > '9') continue;
    if (++digits > 4) *it = 'X';
  }
  return s;
}

// After any answer the screen keeps no more of the card than the processor's masked number:
// the expiry and the verification code are gone.
void forget_card(const card_call &c, const card_request *block) {
  const std::string reply = card_get(block, card_number);
  const std::string number = reply.empty() ? card_prompt_text(c.inv.CCN, 1) : reply;
  card_prompt_put(c.inv.CCN, masked(number), 1);
  card_prompt_put(c.inv.EX, "", 0);
  card_prompt_put(c.inv.CV, "", 0);
}

// An approved tender: on the line the charge took in (the lines it summed become that one), or
// on a new line; the card's reference, type and masked number, the holder and address as told.
void record_tender(const card_call &c, const card_request *block, const char *code, bool holder,
                   bool address, int64_t amount) {
  const struct card_invoice &inv = c.inv;
  std::vector<tender> list = read_tenders(inv);
  const std::string reference = card_get(block, card_reference);
  const tender t{si_number_text(amount), code, card_get(block, card_status), reference};
  if (!c.charged.empty() && c.charged.back() < list.size()) {
    std::vector<tender> merged;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i == c.charged.front())
        merged.push_back(t);
      else if (std::find(c.charged.begin(), c.charged.end(), i) == c.charged.end())
        merged.push_back(list[i]);
    }
    list = merged;
  } else {
    const size_t at = static_cast<size_t>(std::max<int16_t>(c.line, 1)) - 1;
    if (list.size() <= at) list.resize(at + 1);
    list[at] = t;
  }
  write_tenders(inv, list);
  card_prompt_put(inv.CTR, reference, 1);
  card_prompt_put(inv.CCT, card_get(block, card_type), 1);
  card_prompt_put(inv.CCN, masked(card_get(block, card_number)), 1);
  if (holder) card_prompt_put(inv.CN, card_get(block, card_holder), 1);
  if (address) {
    card_prompt_put(inv.AD, card_get(block, card_address), 1);
    card_prompt_put(inv.ZC, card_get(block, card_zip), 1);
  }
}

// A refused answer of a charge: its text on the tender line it was for.
void record_refusal(const card_call &c, const card_request *block) {
  const int16_t line = c.charged.empty() ? c.line : static_cast<int16_t>(c.charged.front() + 1);
  card_prompt_put(c.inv.AN, card_get(block, card_status), line);
}

// A charge that was not approved is said in the window: the sale stays unpaid on the screen.
// The library's own refusals say that the processor was not reached or did not answer.
void say_not_charged(const card_request *block, const char *what) {
  const std::string status = card_get(block, card_status);
  std::string text;
  if (status == "NO LINK")
    text =
        "The card processor could not be reached: nothing was charged, and the sale is "
        "not paid by card.";
  else if (status == "NO ANSWER" || status == "TIMED OUT")
    text = "The card processor did not answer (" + status +
           "): the sale is not recorded as paid by card.";
  else
    text = "The " + std::string(what) + " was declined (" + status + "): nothing was charged.";
  msg_show(si_styled(msg_refusal), text.c_str());
}

// The line after the last one that holds a description or an amount.
int16_t next_line(const struct card_invoice &inv) {
  int16_t last = 0;
  for (uint16_t p : {inv.DS, inv.AM}) {
    for (int16_t i = card_prompt_lines(p); i > last; --i) {
      if (!card_prompt_text(p, i).empty()) {
        last = i;
        break;
      }
    }
  }
  return static_cast<int16_t>(std::min<int32_t>(last + 1, lines_max));
}

int16_t add_description(const struct card_invoice &inv, const std::string &text) {
  const int16_t line = next_line(inv);
  card_prompt_put(inv.DS, text.substr(0, description_max), line);
  return line;
}

std::string card_text(const char *what, const card_request *block, const std::string &amount) {
  return std::string(what) + amount + " " + card_get(block, card_type) + " " +
         masked(card_get(block, card_number));
}

// The account prompt and its five links emptied on a line.
void clear_account(uint16_t prompt, int16_t line) {
  if (!prompt) return;
  card_prompt_put(prompt, "", line);
  for (uint16_t k = 0; k < 6; ++k) si_prompt_put_link(static_cast<uint16_t>(prompt + k), line, 0);
}

// The block's amount as hundredths (0 when the processor sent none that reads).
int64_t reply_amount(const card_request *block) {
  int64_t v = 0;
  return card_block_hundredths(card_get(block, card_amount_text), &v) ? v : 0;
}

// Runs the invoice's filing and tells whether the invoice now stands on file with this
// approval: a filing that stopped (refused, or a failure part way) leaves the approval in the
// pending card log, so that the money taken is not lost. -> the filed invoice, 0 when not filed
// (or, in a seed installation, not known).
int64_t refile(card_call &c, const card_request *block) {
  PWS *w = c.inv.pws;
  if (c.inv.seed) {
    // The seed invoice files on its own thread: the charge stays in the log as approved, and
    // the station's next start looks for it on file.
    card_run(c.inv, "file");
    return 0;
  }
  const std::string reference = card_get(block, card_reference);
  w->last_doc_flag = 0;
  w->last_doc_key[0] = 0;
  card_run(c.inv, "file");
  int64_t dma = 0;
  if (w->last_doc_flag) {
    const auto db = static_cast<int16_t>(w->db_number);
    si_module_ptr index = si_number_index(db);
    dma = index ? si_number_holder(db, index.get(), w->last_doc_key) : 0;
    const si_module_ptr filed = dma ? si_read(db, dma, si_invoice_file(db)) : nullptr;
    constexpr int16_t field_reference = 58;  // "CTR" as the invoice record keeps it
    if (!filed || si_field_text(filed.get(), field_reference, 1) != reference) dma = 0;
  }
  if (!dma) {
    const std::string number = card_get(block, card_invoice);
    card_pending_add(card_get(block, card_register_id).c_str(), number.c_str(), reference.c_str(),
                     card_get(block, card_amount_text).c_str(), card_get(block, card_type).c_str(),
                     masked(card_get(block, card_number)).c_str(), 0, c.watch.sequence());
  } else {
    c.watch.filed(block);
  }
  return dma;
}

// The handlers that price the invoice again and file it, with card terms taken without the
// supervisor's password.
int64_t price_and_file(card_call &c, const card_request *block, bool price) {
  PWS *w = c.inv.pws;
  w->pws_flags11 |= pws11_card_free;
  card_run(c.inv, "terms");
  if (price) card_run(c.inv, "quantity");
  w->pws_flags11 &= ~pws11_card_free;
  const int64_t filed = refile(c, block);
  set_file_mode(c, 0);
  return filed;
}

// The invoice of that number is on file with the charge's reference.
bool invoice_filed_with(int32_t database, const std::string &invoice,
                        const std::string &reference) {
  const auto db = static_cast<int16_t>(database);
  si_module_ptr index = si_number_index(db);
  const int64_t dma = index ? si_number_holder(db, index.get(), invoice.c_str()) : 0;
  const si_module_ptr filed = dma ? si_read(db, dma, si_invoice_file(db)) : nullptr;
  constexpr int16_t field_reference = 58;  // "CTR" as the invoice record keeps it
  return filed && !reference.empty() && si_field_text(filed.get(), field_reference, 1) == reference;
}

}  // namespace

void si_card_recover(PWS *pws) {
  if (!pws) return;
  card_pending_recover(pws->db_number, invoice_filed_with);
}

extern "C" {

int16_t credit_sale() {
  trace_scope trace(trace_credit_sale);
  card_call c;
  if (!begin(&c)) return 0;
  const struct card_invoice &inv = c.inv;
  if (card_prompt_text(inv.GT, 1).starts_with("-")) {
    msg_show(si_styled(msg_refusal), "Invoice total must be greater than zero for sale.");
    return 0;
  }
  clear_card_amount(c);
  if (refused_as_stored(c, sale_words) || !ready_to_charge(c)) return 0;
  if (!pos_amount(c, code_credit, true, sale_words.nothing)) return 0;
  // The customer sees the tax and the amount due while the card is charged.
  if (inv.pos_mode && !inv.seed) si_pole_message(2);

  held_request r;
  if (!card_request_setup(inv, &r.block)) return 0;
  const bool forced = pre_authorised(inv);
  // The invoice's block is marked while the forced sale runs, the mark taken off on every way out.
  struct force_marked {
    uint16_t *mark;
    ~force_marked() {
      if (mark) *mark = 0;
    }
  } marked{forced ? inv.force_mark : nullptr};
  if (marked.mark) *marked.mark = 1;
  if (reply_amount(&r.block) <= 0 && !forced) {
    msg_show(si_styled(msg_refusal), "Invoice total must be greater than zero for sale.");
    return 0;
  }
  int16_t unpaid = 0;
  if (forced) {
    card_run(inv, "did_it_change");
    card_prompt_put(inv.TEN, "000", 1);
    card_put(&r.block, card_reference, card_prompt_text(inv.CTR, 1).c_str());
    card_put(&r.block, card_transaction, "FORCE");
    for (int16_t i = 1; i <= card_prompt_lines(inv.DS); ++i) {
      const std::string d = card_prompt_text(inv.DS, i);
      if (d.empty()) break;
      if (d == unpaid_line_text) {
        unpaid = i;
        break;
      }
    }
    if (unpaid) {
      std::string am = card_prompt_text(inv.AM, unpaid);
      if (am.starts_with("-")) am.erase(0, 1);
      int64_t v = 0;
      if (!card_hundredths(am, &v) || v <= 0) {
        msg_show(si_styled(msg_refusal), "Invoice total must be greater than zero for sale.");
        return 0;
      }
      if (!card_request_amount(&r.block, v)) return 0;
    }
  } else {
    card_put(&r.block, card_transaction, "PURCHASE");
  }

  card_sale(&r.block);
  c.watch.answered(&r.block);
  forget_card(c, &r.block);
  if (!card_approved(&r.block)) {
    record_refusal(c, &r.block);
    set_file_mode(c, 0);
    say_not_charged(&r.block, "card");
    return 0;
  }
  card_run(inv, "did_it_change");
  const int64_t amount = reply_amount(&r.block);
  record_tender(c, &r.block, code_credit, true, true, amount);
  const std::string paid = card_text("Paid $", &r.block, card_money_text(amount));
  if (unpaid) {
    card_prompt_put(inv.DS, paid.substr(0, description_max), unpaid);
    for (uint16_t p : {inv.UP, inv.AM, inv.TX}) card_prompt_put(p, "", unpaid);
    clear_account(inv.AC, unpaid);
  } else {
    add_description(inv, paid);
  }
  card_prompt_put(inv.sale_terms, "CC", 1);
  set_file_mode(c, file_mode_refile);
  price_and_file(c, &r.block, true);
  return 0;
}

int16_t credit_return() {
  card_call c;
  if (!begin(&c)) return 0;
  const struct card_invoice &inv = c.inv;
  if (!card_prompt_text(inv.GT, 1).starts_with("-")) {
    msg_show(si_styled(msg_refusal), "Invoice total must be less than zero for refund.");
    return 0;
  }
  clear_card_amount(c);
  if (!ready_to_charge(c)) return 0;
  c.line = static_cast<int16_t>(std::min<size_t>(read_tenders(inv).size() + 1, lines_max));

  held_request r;
  if (!card_request_setup(inv, &r.block)) return 0;
  // The processor is told the refund by its type; its amount goes as the money handed back.
  const int64_t refund = -reply_amount(&r.block);
  if (refund <= 0 || !card_request_amount(&r.block, refund)) return 0;
  card_put(&r.block, card_transaction, "RETURN");
  card_return(&r.block);
  c.watch.answered(&r.block);
  forget_card(c, &r.block);
  if (!card_approved(&r.block)) return 0;

  card_run(inv, "did_it_change");
  const int64_t amount = reply_amount(&r.block);
  record_tender(c, &r.block, code_credit, false, false, -amount);
  add_description(inv, card_text("Refund $", &r.block, card_money_text(amount)));
  set_file_mode(c, file_mode_refile);
  refile(c, &r.block);
  set_file_mode(c, 0);
  return 0;
}

}  // extern "C"

namespace {

// The void and the adjustment of the card payment the invoice holds.
void void_or_adjust(bool is_void) {
  card_call c;
  if (!begin(&c)) return;
  const struct card_invoice &inv = c.inv;
  clear_card_amount(c);
  std::vector<tender> list = read_tenders(inv);
  c.line = static_cast<int16_t>(std::min<size_t>(list.size() + 1, lines_max));
  if (inv.pos_mode && !inv.seed) {
    int64_t total = 0;
    for (const tender &t : list)
      if (t.code.starts_with("2")) total += hundredths_of(t.amount);
    if (total == 0) {
      msg_show(msg_plain, not_card_paid);
      return;
    }
    set_card_amount(c, total);
  }
  if (card_prompt_text(inv.CTR, 1).empty()) {
    clear_card_amount(c);
    msg_show(msg_plain, not_card_paid);
    return;
  }
  if (!ready_to_charge(c)) {
    clear_card_amount(c);
    return;
  }

  held_request r;
  if (!card_request_setup(inv, &r.block)) return;
  card_put(&r.block, card_transaction, is_void ? "VOID" : "ADJUSTMENT");
  card_put(&r.block, card_reference, card_prompt_text(inv.CTR, 1).c_str());
  if (is_void)
    card_void(&r.block);
  else
    card_adjust(&r.block);
  c.watch.answered(&r.block);
  forget_card(c, &r.block);
  if (!card_approved(&r.block)) return;

  card_run(inv, "did_it_change");
  const int64_t amount = reply_amount(&r.block);
  record_tender(c, &r.block, code_credit, false, false, amount);
  add_description(inv,
                  card_text(is_void ? "Void $" : "Adjust $", &r.block, card_money_text(amount)));
  set_file_mode(c, is_void ? file_mode_void : file_mode_refile);
  if (is_void && inv.save_request) *inv.save_request = save_request_void;
  const int64_t filed = refile(c, &r.block);
  // A filing that stopped leaves no save request behind for the next file key to act on.
  if (inv.save_request) *inv.save_request = 0;
  if (is_void) {
    si_block *b = sales_block(c);
    if (b && filed && !(b->doc_rec && b->doc_dma == filed)) {
      // Filed with the void's line, the invoice is shown again to be voided: the record of the
      // payment and of its void stays on file.
      if (b->doc_rec) sb_free_module(b->doc_rec);
      b->doc_rec = nullptr;
      b->doc_dma = filed;
      b->edit_mode = 0;
      si_show_invoice(inv.pws, inv.pws->db_number);
    }
    if (inv.seed || filed) card_run(inv, "delet");
  }
  set_file_mode(c, 0);
}

}  // namespace

extern "C" {

int16_t credit_void() {
  void_or_adjust(true);
  return 0;
}

int16_t credit_adjust() {
  void_or_adjust(false);
  return 0;
}

int16_t credit_authorize() {
  card_call c;
  if (!begin(&c)) return 0;
  const struct card_invoice &inv = c.inv;
  clear_card_amount(c);
  if (refused_as_stored(c, pre_auth_words) || !ready_to_charge(c)) return 0;
  if (!pos_amount(c, code_credit, false, pre_auth_words.nothing)) return 0;

  held_request r;
  if (!card_request_setup(inv, &r.block)) return 0;
  // Less than a whole unit of money is not pre-authorised.
  if (reply_amount(&r.block) < 100) {
    msg_show(msg_plain, pre_auth_words.nothing);
    return 0;
  }
  card_put(&r.block, card_transaction, "PREAUTH");
  card_put(&r.block, card_reference, card_prompt_text(inv.CTR, 1).c_str());
  card_preauth(&r.block);
  c.watch.answered(&r.block);
  forget_card(c, &r.block);
  if (!card_approved(&r.block)) {
    say_not_charged(&r.block, "pre-authorization");
    return 0;
  }

  card_run(inv, "did_it_change");
  const int64_t amount = reply_amount(&r.block);
  record_tender(c, &r.block, code_credit, true, false, amount);
  const int16_t m =
      add_description(inv, card_text("Pre-authorize $", &r.block, card_money_text(amount)));
  const int16_t unpaid = static_cast<int16_t>(std::min<int32_t>(m + 1, lines_max));
  card_prompt_put(inv.DS, unpaid_line_text, unpaid);
  card_prompt_put(inv.TR, "CC;PRE-AUTH", 1);
  PWS *w = inv.pws;
  w->pws_flags11 |= pws11_card_free;
  card_run(inv, "terms");
  w->pws_flags11 &= ~pws11_card_free;

  // The line that keeps the invoice unpaid until the sale: the amount taken off again.
  card_prompt_put(inv.AM, si_number_text(-amount), unpaid);
  const int64_t price = inv.up_decimals == 4 ? -amount * 100 : -amount;
  const std::string price_text = si_number_text(price);
  card_prompt_put(inv.UP, price_text, unpaid);
  card_prompt_put(inv.TX, "N", unpaid);
  si_copy_text(w->input_buf, sizeof w->input_buf, price_text);
  if (inv.UP) {
    w->cur_prompt = inv.UP;
    w->cur_line = static_cast<uint16_t>(unpaid);
  }
  set_file_mode(c, file_mode_refile);
  card_run(inv, "quantity");
  refile(c, &r.block);
  set_file_mode(c, 0);
  msg_show(si_styled(msg_refusal),
           "!!! ATTENTION !!! This merchandise is not yet paid for.\rDo a Credit Sale on this "
           "invoice to complete and pay it.");
  return 0;
}

int16_t debit_sale() {
  card_call c;
  if (!begin(&c)) return 0;
  const struct card_invoice &inv = c.inv;
  clear_card_amount(c);
  if (refused_as_stored(c, debit_words) || !ready_to_charge(c)) return 0;
  if (!pos_amount(c, code_debit, false, debit_words.nothing)) return 0;

  held_request r;
  if (!card_request_setup(inv, &r.block)) return 0;
  const int64_t charge = reply_amount(&r.block);
  if (charge <= 0) {
    msg_show(msg_plain, debit_words.nothing);
    return 0;
  }
  int64_t cash_back = 0;
  const std::string cb = card_prompt_text(inv.CB, 1);
  if (cb.find_first_not_of(' ') != std::string::npos) {
    if (!card_hundredths(cb, &cash_back) || cash_back < 0 ||
        card_money_text(cash_back).size() > card_cash_back.length - 1u) {
      msg_show(si_styled(msg_refusal), "The cash back is not a valid amount.");
      return 0;
    }
    if (cash_back) card_put(&r.block, card_cash_back, card_money_text(cash_back).c_str());
  }
  card_put(&r.block, card_transaction, "DEBITPURCHASE");
  card_debit_sale(&r.block);
  c.watch.answered(&r.block);
  forget_card(c, &r.block);
  if (!card_approved(&r.block)) {
    if (card_get(&r.block, card_status) == "NO LINK")
      say_not_charged(&r.block, "debit card");
    else
      msg_show(msg_beep | msg_refusal, "Debit card transaction was declined");
    return 0;
  }

  card_run(inv, "did_it_change");
  const int64_t amount = reply_amount(&r.block);
  record_tender(c, &r.block, code_debit, true, false, amount);
  add_description(inv, "Paid $" + card_money_text(amount + cash_back) + " DebitCard " +
                           masked(card_get(&r.block, card_number)));
  const std::string back = card_money_text(cash_back);
  if (cash_back) {
    const int16_t line = add_description(inv, "Received Cash Back $" + back);
    if (!inv.seed) {
      card_prompt_put(inv.AM, si_number_text(cash_back), line);
      card_prompt_put(inv.UP, si_number_text(inv.up_decimals == 4 ? cash_back * 100 : cash_back),
                      line);
      if (inv.AC) {
        card_prompt_put(inv.AC, inv.cash_account_text ? inv.cash_account_text : "", line);
        PutRelGL(get_relgl_all, nullptr, inv.AC, static_cast<uint16_t>(line), &inv.cash_account);
      }
      card_prompt_put(inv.TX, "N", line);
    }
  }
  card_prompt_put(inv.TR, "CC", 1);
  set_file_mode(c, file_mode_refile);
  price_and_file(c, &r.block, true);
  if (cash_back) msg_show(msg_beep | msg_note | msg_stop, ("Cash Back Due:\r\r$" + back).c_str());
  return 0;
}

int16_t cc_setup() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  card_call c;
  if (!card_invoice_of(w, &c.inv)) c.inv.pws = w;
  c.ps = card_printer_block(w);
  // The right is asked as the user sees it: without it, the screen says so and stays as it is.
  const uint32_t item = c.inv.pos_mode ? pos_item : invoice_item;
  if (!up_has_access(access_cards) || !up_has_right(rights_class, item, right_setup)) return 0;
  held_request r;
  if (!card_request_setup(c.inv, &r.block)) return 0;
  clear_card_amount(c);
  card_put(&r.block, card_transaction, "SETUP");
  card_setup(&r.block);
  if (!card_approved(&r.block))
    msg_show(msg_plain,
             ("The card terminal was not set up: " + card_get(&r.block, card_status)).c_str());
  return 0;
}

}  // extern "C"
