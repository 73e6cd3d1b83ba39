// The invoice the card functions work on: the sales invoice shown in the work space (or, in a
// seed installation, the seed invoice), its prompts by number, its handlers run by name, and
// the amounts as the card request carries them.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "billing.h"
#include "card_payments.h"
#include "common/bytes.h"
#include "common/report_blocks.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/sysbase.h"

namespace {

// A tenth of the 64-bit range caps each parsed amount, so the later change of sign cannot
// overflow.
constexpr int64_t amount_max = std::numeric_limits<int64_t>::max() / 10;

// Without a record the flags are 0, so an invoice not on file reads as neither paid nor voided.
uint16_t flags_of(memory_module *r) {
  uint8_t v[2] = {};
  if (r) fld_raw_copy(r, inv_item_flags, v, 2);
  return get_u16le(v);
}

// Strips spaces at both ends only; a space left inside makes digits_value refuse the text.
std::string trimmed(const std::string &s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Digits only, at least one, as a number below amount_max.
bool digits_value(const std::string &s, int64_t *out) {
  if (s.empty()) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    // Tested before the multiplication, so the running value never passes amount_max, not even for
    // a moment.
    if (v > (amount_max - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

// Fills a snapshot: doc_flags is copied, so a caller must call again once the record has been read
// anew, as ready_to_charge does. card_file_mode and save_request point into the sales block
// itself, and writes through them change it. On false after the reset, the fields hold their
// defaults.
bool card_invoice_of(PWS *pws, card_invoice *out) {
  if (!pws || !out) return false;
  *out = card_invoice{};
  if (acc_is_seed_install(0)) return seed_card_invoice(pws, out);
  si_block *b = si_block_of(pws);
  if (!b) return false;
  out->pws = pws;
  out->seed = false;
  out->library = si_current_profile().library;
  const auto p = [b](si_label l) { return si_pmt(b, l); };
  out->GT = p(si_GT), out->SI = p(si_SI), out->TR = p(si_TR), out->DS = p(si_DS);
  out->UP = p(si_UP), out->AM = p(si_AM), out->TX = p(si_TX), out->AC = p(si_AC);
  out->TEN = p(si_TEN), out->AN = p(si_AN), out->CTR = p(si_CTR), out->BY = p(si_BY);
  out->BN = p(si_BN), out->CCT = p(si_CCT), out->CCN = p(si_CCN), out->AD = p(si_AD);
  out->ZC = p(si_ZC), out->CB = p(si_CB), out->EX = p(si_EX), out->CN = p(si_CN);
  out->TT = p(si_TT), out->CV = p(si_CV);
  out->sale_terms = out->TR;
  out->doc_flags = flags_of(b->doc_rec);
  // Tells callers the scale of a unit price: with 4 decimals they multiply hundredths by 100, so
  // 12.50 goes from 1250 to 125000.
  out->up_decimals = b->up_mode == 4 ? 4 : 2;
  out->card_file_mode = &b->card_file_mode;
  // The box build's filing keeps a voided invoice loaded for the delete that follows.
  if (si_current_profile().features & si_feature_box_cards) out->save_request = &b->savefile_321;
  out->pos_mode = b->pos_mode != 0;
  out->cash_account = b->acct_def_h;
  out->cash_account_text = b->acct_def_h_text;
  return true;
}

// Returns nothing, and without a library a named handler is skipped silently, so callers judge the
// outcome by the state left behind, such as edit_mode or last_doc_flag.
void card_run(const card_invoice &invoice, const char *handler) {
  if (!invoice.seed && std::strcmp(handler, "did_it_change") == 0) {
    did_it_change();
    return;
  }
  if (invoice.library) sb_call_export(invoice.library, handler, "");
}

// Prompt number 0 means the screen has no such prompt: it reads as empty, and card_prompt_put
// ignores it.
std::string card_prompt_text(uint16_t prompt, int16_t line) {
  return prompt ? si_prompt_value(prompt, line) : std::string();
}

void card_prompt_put(uint16_t prompt, const std::string &text, int16_t line) {
  if (prompt) fld_put_copy(nullptr, static_cast<int16_t>(prompt), line, text.c_str());
}

int16_t card_prompt_lines(uint16_t prompt) {
  if (!prompt) return 0;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(prompt));
  return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

printer_state *card_printer_block(PWS *pws) {
  return pws ? static_cast<printer_state *>(pws->lib_data[lib_slot::printers]) : nullptr;
}

// Reads a whole count of hundredths: "-1250" gives -1250, while "12.50" fails on its point. Empty
// text fails too, and *out is then left as it was.
bool card_hundredths(const std::string &text, int64_t *out) {
  std::string s = trimmed(text);
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  int64_t v = 0;
  if (!digits_value(s, &v)) return false;
  *out = negative ? -v : v;
  return true;
}

std::string card_money_text(int64_t hundredths) {
  const bool negative = hundredths < 0;
  // Negated as unsigned, so even the lowest 64-bit value has a magnitude; -1205 becomes "-12.05".
  const uint64_t a = negative ? 0 - static_cast<uint64_t>(hundredths) : hundredths;
  std::string cents = std::to_string(a % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(a / 100) + "." + cents;
}

// Reads money with an optional point: "12" gives 1200 and "-.5" gives -50. "3." and "1.234" are
// refused, since a point needs one or two digits after it. Empty text counts as 0 and succeeds,
// unlike in card_hundredths.
bool card_block_hundredths(const std::string &text, int64_t *out) {
  std::string s = trimmed(text);
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  const size_t point = s.find('.');
  std::string whole = point == std::string::npos ? s : s.substr(0, point);
  std::string cents = point == std::string::npos ? "00" : s.substr(point + 1);
  if (whole.empty()) whole = "0";
  if (cents.size() == 1) cents += '0';
  int64_t w = 0, c = 0;
  if (cents.size() != 2 || !digits_value(whole, &w) || !digits_value(cents, &c)) return false;
  if (w > (amount_max - c) / 100) return false;
  *out = (negative ? -1 : 1) * (w * 100 + c);
  return true;
}
