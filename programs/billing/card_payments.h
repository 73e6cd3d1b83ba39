// Card payments on an invoice: what the seven card exports need of the invoice they work on. In a
// seed installation that is the seed sales invoice shown in the work space, else the sales
// invoice; the exports reach either one through card_invoice.
#pragma once
#include <cstdint>
#include <string>

#include "billing.h"
#include "common/get.h"

struct card_request;
struct printer_state;

// The invoice a card export works on, as found when the export starts.
struct card_invoice {
  PWS *pws = nullptr;
  bool seed = false;              // the seed sales invoice: no point-of-sale amount selection,
                                  // no card_file_mode, handlers run by name on "_seedinv"
  const char *library = nullptr;  // the program whose handlers are run by name
  // Prompt numbers on the running screen, by label (0: not on this screen). DS and TX are the
  // description and taxable columns ("DE" and "TA" on the seed screen).
  uint16_t GT = 0, SI = 0, TR = 0, DS = 0, UP = 0, AM = 0, TX = 0, AC = 0, TEN = 0, AN = 0, CTR = 0,
           BY = 0, BN = 0, CCT = 0, CCN = 0, AD = 0, ZC = 0, CB = 0, EX = 0, CN = 0, TT = 0;
  uint16_t CV = 0;                     // the verification code (cleared after every request)
  uint16_t sale_terms = 0;             // where a credit sale puts its terms "CC"
  uint16_t doc_flags = 0;              // the stored invoice's flag word: 0x1 voided, 0x2 paid
  uint16_t up_decimals = 2;            // 2 or 4
  uint16_t *card_file_mode = nullptr;  // the filing mark of the invoice's block; may be null
  uint16_t *save_request = nullptr;    // set to 2 for a void's filing where the build asks it
  uint16_t *force_mark = nullptr;      // the seed block's card_force: 1 while a sale is forced
  bool pos_mode = false;               // the counter's screen
  RelGL cash_account{};                // the default cash account
  const char *cash_account_text = "";  // and its text form
};

// The invoice shown in pws: the seed invoice in a seed installation (seed_card_invoice), else
// the sales invoice. False when there is none to work on.
bool card_invoice_of(PWS *pws, card_invoice *out);
// The seed sales invoice shown in pws, from its block and its screen's prompt numbers.
bool seed_card_invoice(PWS *pws, card_invoice *out);
// Runs one of the invoice's handlers ("did_it_change", "terms", "quantity", "file", "delet"):
// by name on its program, or the sales invoice's did_it_change directly.
void card_run(const card_invoice &invoice, const char *handler);

// Inside the card functions
//
// Values of the invoice's running screen by prompt number: prompt 0 reads "" and takes no
// writes; lines count from 1, line 0 is the whole value.
std::string card_prompt_text(uint16_t prompt, int16_t line = 1);
void card_prompt_put(uint16_t prompt, const std::string &text, int16_t line = 1);
int16_t card_prompt_lines(uint16_t prompt);

// The point-of-sale block of the printers library in pws (card settings and `card_amount`),
// null without one.
printer_state *card_printer_block(PWS *pws);

// Amounts in whole hundredths: a prompt's scaled text ("1234", "-500"; blanks around it) ->
// false when it is not an optional '-' and digits only, or too large.
bool card_hundredths(const std::string &text, int64_t *out);
// The text the request block carries: "12.34", "-0.05".
std::string card_money_text(int64_t hundredths);
// The amount field of a block ("12.34") as hundredths; false when it is no such text.
bool card_block_hundredths(const std::string &text, int64_t *out);

// Clears the request block and fills it from the card settings and the invoice's prompts; the
// amount is `card_amount` when set (cleared once copied), else "GT" element 1, with its point.
// False when the amount is no whole number of hundredths that fits its field (the user is
// told); the block is then wiped.
bool card_request_setup(const card_invoice &invoice, card_request *block);
// Puts an amount into the block, range- and format-checked; false (said) when it does not fit.
bool card_request_amount(card_request *block, int64_t hundredths);

// The card charges an earlier run of this station left open in the pending card log, settled as
// far as can be when the invoice screen starts (card_pending_recover): an approved one counts as
// filed when the invoice of its number on file holds its reference.
void si_card_recover(PWS *pws);
