// The account prompts of the invoice ("AC", "TN", "TC", "CC", "GP") and the terms prompt "TR":
// accounts looked up and checked for their kind, the defaults they set, and what the terms
// imply (cash forced on a cash sale, repairs as credit memos, the payment account, the cash
// received moved to receivables, the document flags).
#include <cstring>
#include <string>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t ev_exit = 13;
constexpr int32_t account_width = 40;
constexpr size_t input_max = 2049;
constexpr int32_t terms_max = 100;

// Flags of a G/L account (raw item -20).
constexpr uint32_t acct_receivable = 0x200, acct_cash_in_bank = 0x400;
// Document flags the terms set.
constexpr uint16_t doc_credit = 0x20, doc_customer_terms = 0x80, doc_invoice_kind = 0x100;

// Returns the flags with *read true, or 0 with *read false when there is no file, no address or no
// record. The caller needs *read to tell an account without flags from one that could not be read.
uint32_t account_flags(int16_t db, int64_t dma, bool *read) {
  *read = false;
  const uint16_t file = dadfil(db, get_gl_table);
  if (!file || dma <= 0) return 0;
  si_module_ptr r(rcredf(db, low_word(dma), high_word(dma), file));
  if (!r) return 0;
  *read = true;
  uint8_t b[4] = {};
  fld_raw_copy(r.get(), -20, b, 4);
  // Lowest byte first: 00 02 00 00 gives 0x200, a receivables account. The top byte is widened
  // before its shift, as a value of 0x80 or more would not fit a signed int.
  return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Filing refuses the account of this prompt and line.
int16_t mark_error(PWS *w, si_block *b) {
  // Holds one error, the latest. The 0 lets callers return this call directly; the refusal shows
  // only in these fields.
  b->acct_error = 1;
  b->acct_error_pmt = w->cur_prompt.load();
  b->acct_error_line = w->cur_line.load();
  return 0;
}

// Reads a result shared by all look-ups, so ask right after getgl, before another call can change
// it.
bool lookup_failed() {
  return (globals_block()->shared_result & get_ui_failed) != 0;
}

// The document's flag letters with `add` set and `remove` cleared.
void change_flags(si_block *b, uint16_t add, uint16_t remove) {
  char letters[64];
  str_copy(si_text(b, si_FL).c_str(), letters, sizeof letters - 1);
  // remove is applied last and wins over add. With 0x180 set, adding 0x20 and removing 0x100 gives
  // 0xA0. If the bits cannot be turned back into letters, the prompt keeps its old ones.
  const uint16_t bits = static_cast<uint16_t>((acc_flags_to_bits(letters) | add) & ~remove);
  if (acc_bits_to_flags(bits, letters, sizeof letters - 1)) si_put(b, si_FL, letters);
}

std::string look_up_terms(si_block *b, const std::string &code) {
  char t[terms_max + 20];
  str_copy(code.c_str(), t, terms_max - 1);
  // The same buffer hands the code in and takes the resulting text back, so callers that need the
  // typed code must keep their own copy.
  acc_terms(0, t, &b->terms_block, t, terms_max);
  return t;
}

}  // namespace

extern "C" {

// Looks the account up into r, checks its kind for the current prompt, then stores r on the prompt
// and, for "TC" and "TN", in the block. Refusals return before the storing. The return value is 0
// either way.
int16_t account() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!w || !b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  // An entry ended with the star key becomes an ordinary one with the star as its last character:
  // "12" turns into "12*".
  if (w->pmt_ctl.exit_code == ev_exit && w->pmt_ctl.end_key == '*') {
    w->pmt_ctl.exit_code = 1;
    const size_t n = std::strlen(w->input_buf);
    // Needs room for the star and the closing zero; in a full buffer the star is dropped.
    if (n + 1 < input_max) {
      w->input_buf[n] = '*';
      w->input_buf[n + 1] = 0;
    }
  }
  // Cleared before the early return below, so leaving an empty prompt also lifts an earlier
  // refusal.
  b->acct_error = 0;
  if (!w->input_buf[0] && w->pmt_ctl.exit_code > 1) return 0;

  const uint16_t p = w->cur_prompt.load();
  const int16_t line = static_cast<int16_t>(w->cur_line.load());
  RelGL r{};
  // si_pmt gives 0 for a label the screen lacks, so a prompt number of 0 must not count as a
  // match.
  if (p && p == si_pmt(b, si_GP)) {
    getgl(get_gl_no_fail | get_gl_center_alone, &r);
    if (lookup_failed()) return mark_error(w, b);
    const int64_t *centers = &r.center1;
    // The five centers go to consecutive prompts: from prompt 40 they fill 40 to 44.
    for (int16_t i = 0; i < 5; ++i) si_prompt_put_link(static_cast<uint16_t>(p + i), 1, centers[i]);
    return 0;
  }
  getgl(p == si_pmt(b, si_TN) ? 0 : get_gl_no_fail, &r);
  if (lookup_failed()) return mark_error(w, b);
  // Without an account the kind checks are skipped, and the empty r is still stored below.
  if (r.gl_account) {
    bool read = false;
    const uint32_t flags = account_flags(db, r.gl_account, &read);
    if (!read) return mark_error(w, b);
    if (p == si_pmt(b, si_AC) && !(flags & acct_receivable)) {
      // A sales account typed on a line becomes the account of the lines that follow.
      b->acct_name_c = r;
      b->acct_def_d = r;
      str_copy(si_text(b, si_AC, line).c_str(), b->acct_def_d_text, 39);
    } else if (p == si_pmt(b, si_TN) && !(flags & acct_receivable)) {
      msg_show(msg_account | msg_note, "Account is not accounts receivable");
    } else if (p == si_pmt(b, si_CC) && !(flags & acct_cash_in_bank)) {
      // Unlike the note for "TN", which lets the account through, this one leaves before it is
      // stored.
      msg_show(si_styled(msg_account | msg_refusal), "Account must be cash in bank");
      return mark_error(w, b);
    }
  }
  PutRelGL(get_relgl_all, nullptr, p, static_cast<uint16_t>(line), &r);
  if (p == si_pmt(b, si_TC)) {
    b->acct_def_e = r;
    dspaccount(&r, b->acct_def_e_text, account_width);
  } else if (p == si_pmt(b, si_TN)) {
    b->acct_tn = r;
    dspaccount(&r, b->acct_tn_text, account_width);
  }
  return 0;
}

// Settles the terms text first, as each look-up may change the terms, and only then acts on the
// flags.
int16_t terms() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!w || !b) return 0;
  // Kept without the cash prefix for the second look-up of card terms.
  const std::string typed = si_text(b, si_TR).substr(0, 99);
  std::string t = typed;
  // The supervisor is asked only when cash_sale is 2; 1 forces the prefix without asking.
  if (b->cash_sale == 1 || (b->cash_sale == 2 && !acc_ask_supervisor()))
    t = acc_terms_cash_prefix + t;
  t = look_up_terms(b, t);
  if ((si_terms_flags(b) & acc_terms_card) &&
      (b->cash_sale == 1 || (!(w->pws_flags11 & pws11_card_free) && !acc_ask_supervisor())))
    t = look_up_terms(b, typed);
  if (t.find("REPAIR") != std::string::npos) t = look_up_terms(b, t + acc_terms_credit_suffix);
  si_put(b, si_TR, t.c_str());

  const uint32_t flags = si_terms_flags(b);
  if (flags & acc_terms_customers_only) {
    // Leaves with "TR" already rewritten but the payment account, credit_memo and terms_flag100 as
    // they were.
    if (b->cash_sale) {
      msg_show(msg_refusal, "Name must be a customer");
      return 0;
    }
    change_flags(b, doc_customer_terms, 0);
  }
  // Cash is tested first, so terms with both flags get the cash account.
  if (flags & acc_terms_cash) {
    si_put_account(b, si_CC, b->acct_def_h_text, b->acct_def_h);
  } else if (flags & acc_terms_card) {
    si_put_account(b, si_CC, b->acct_def_g_text, b->acct_def_g);
  } else {
    // Charge terms: cash received on the invoice moves to receivables.
    const std::string paid_text = si_text(b, si_PD);
    int64_t paid = si_number(paid_text);
    const int64_t cash = si_number(si_text(b, si_CA));
    // On a new invoice any text in "PD" is enough, even without cash, and is then rewritten as a
    // number. A stored invoice changes only if it has cash and the user says yes.
    bool move = cash != 0 || !paid_text.empty();
    if (b->edit_mode)
      move = cash != 0 && msg_choose(msg_yes_no,
                                     "Invoice shows a {Cash Amount}. Zero\xFE"
                                     "this out and move it to {A/R}",
                                     0, 0) == 1;
    if (move) {
      // 150 paid with 50 in cash leaves 100; 50 paid with 80 in cash leaves 0, not a negative
      // amount.
      paid = paid > cash ? paid - cash : 0;
      si_put(b, si_CA, "");
      si_put(b, si_PD, si_number_text(paid).c_str());
    }
  }

  b->credit_memo = (flags & acc_terms_credit) ? 1 : 0;
  // Credit wins when the terms carry both flags, so the two fields are never both 1.
  b->terms_flag100 = !b->credit_memo && (flags & acc_terms_invoice_kind) ? 1 : 0;
  // Setting one kind clears the other. With neither, both document flags stay as they are.
  if (b->credit_memo)
    change_flags(b, doc_credit, doc_invoice_kind);
  else if (b->terms_flag100)
    change_flags(b, doc_invoice_kind, doc_credit);
  return 0;
}

}  // extern "C"
