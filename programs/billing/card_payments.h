// Card payments on an invoice: what the seven card exports need of the invoice they work on. In a
// seed installation that is the seed sales invoice shown in the work space, else the sales
// invoice; the exports reach either one through card_invoice.
#pragma once
#include <cstdint>

#include "billing.h"
#include "common/get.h"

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
  uint16_t doc_flags = 0;              // the stored invoice's flag word: 0x1 voided, 0x2 paid
  uint16_t up_decimals = 2;            // 2 or 4
  uint16_t *card_file_mode = nullptr;  // the sales invoice's; null for the seed invoice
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
