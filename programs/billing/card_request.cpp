// The card request of an invoice: the 682-byte block the card library takes, filled from the
// station's card settings, the credentials (held by the printers library, never in a block of
// the work space) and the invoice's prompts, with the amount checked into its field.
#include <cctype>
#include <cstring>
#include <string>

#include "card_payments.h"
#include "common/biz/cardpay.h"
#include "common/printers.h"
#include "common/report_blocks.h"
#include "rt/error.h"
#include "rt/userprefs.h"

namespace {

// An element of a prompt into a field of the block.
void from_prompt(card_request *block, card_field field, uint16_t prompt) {
  card_put(block, field, card_prompt_text(prompt, 1).c_str());
}

// A text of up to n characters into a setting holder of size bytes.
void load_setting(const char *key, char *holder, size_t size, int32_t n) {
  const int32_t max = static_cast<int32_t>(size) - 1 < n ? static_cast<int32_t>(size) - 1 : n;
  up_setting(nullptr, 0, key, holder, max);
}

// A seed installation runs no point-of-sale preferences: the card settings are read here, the
// first time a request needs them.
void load_seed_settings(printer_state *ps) {
  if (!ps || ps->cc_clerk[0] || ps->cc_market_type[0] || ps->cash_register_id[0]) return;
  load_setting("CC MARKET TYPE", ps->cc_market_type, sizeof ps->cc_market_type, 3);
  load_setting("CC CLERK", ps->cc_clerk, sizeof ps->cc_clerk, 19);
  char id[11] = "";
  acc_station_get("CASH REGISTER ID", id, 10);
  for (char *c = id; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  for (size_t i = 0; i < sizeof ps->cash_register_id; ++i)
    ps->cash_register_id[i] = i + 1 < sizeof ps->cash_register_id ? id[i] : 0;
  pos_card_reset();
  card_init(nullptr);
}

}  // namespace

bool card_request_amount(card_request *block, int64_t hundredths) {
  const std::string text = card_money_text(hundredths);
  if (text.size() > card_amount_text.length - 1u) {
    msg_show(msg_refusal, "The amount is too large for a card payment.");
    return false;
  }
  card_put(block, card_amount_text, text.c_str());
  return true;
}

bool card_request_setup(const struct card_invoice &invoice, card_request *block) {
  printer_state *ps = card_printer_block(invoice.pws);
  if (invoice.seed) load_seed_settings(ps);
  card_wipe(block);

  pos_card_credentials credentials{};
  pos_card_load(&credentials);
  card_put(block, card_user_id, credentials.user_id);
  card_put(block, card_password, credentials.password);
  card_put(block, card_merchant_id, credentials.merchant_id);
  pos_card_forget(&credentials);
  if (ps) {
    card_put(block, card_market_type, ps->cc_market_type);
    card_put(block, card_clerk, ps->cc_clerk);
    card_put(block, card_register_id, ps->cash_register_id);
  }

  from_prompt(block, card_address, invoice.AD);
  from_prompt(block, card_invoice, invoice.SI);
  from_prompt(block, card_zip, invoice.ZC);
  from_prompt(block, card_number, invoice.CCN);
  from_prompt(block, card_type, invoice.CCT);
  from_prompt(block, card_expiry, invoice.EX);
  from_prompt(block, card_holder, invoice.CN);

  // The amount to charge instead of the total goes with this request only.
  std::string amount = card_prompt_text(invoice.GT, 1);
  if (ps && ps->card_amount[0]) {
    amount.assign(ps->card_amount, strnlen(ps->card_amount, sizeof ps->card_amount));
    for (char &c : ps->card_amount) c = 0;
  }
  int64_t hundredths = 0;
  if (amount.find_first_not_of(' ') == std::string::npos) amount = "0";
  if (!card_hundredths(amount, &hundredths)) {
    card_wipe(block);
    msg_show(msg_refusal, "The amount to charge is not a valid amount.");
    return false;
  }
  if (!card_request_amount(block, hundredths)) {
    card_wipe(block);
    return false;
  }
  return true;
}
