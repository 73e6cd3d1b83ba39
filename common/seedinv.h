// The seed sales invoice's data block (`_seedinv`), as other programs read it through the work
// space: the sales invoice's card functions work on the seed invoice shown in their work space
// and find its prompts and its stored invoice here. The seed program makes the block in its `ini`
// (from its work space's private heap) and keeps these members first, in this order.
#pragma once
#include <cstdint>

#include "pws.h"

struct memory_module;

// The labels of the seed invoice's screen that the card functions address, in cache order;
// seedinv_block::pmt_cache holds their prompt numbers on the running screen.
enum seedinv_label : uint16_t {
  seedinv_GT,   // grand total, hundredths (a leading '-' for a credit invoice)
  seedinv_SI,   // invoice number
  seedinv_TR,   // terms
  seedinv_DE,   // line description
  seedinv_UP,   // line unit price
  seedinv_AM,   // line amount, hundredths
  seedinv_TA,   // line taxable flag
  seedinv_AC,   // line account (followed by its five further links)
  seedinv_TEN,  // tender amounts
  seedinv_AN,   // tender answers (the processor's status)
  seedinv_CTR,  // card reference
  seedinv_BY,   // tender kinds
  seedinv_BN,   // tender references
  seedinv_CCT,  // card type
  seedinv_CCN,  // card number (masked to its last four digits)
  seedinv_AD,   // card holder's address
  seedinv_ZC,   // card holder's zip code
  seedinv_CB,   // debit cash back, hundredths
  seedinv_EX,   // card expiry (never kept)
  seedinv_CN,   // card holder's name
  seedinv_TE,   // terms, as the seed invoice's own handlers show them
  seedinv_label_count
};

// The labels' texts on the screen, by seedinv_label.
inline constexpr const char *seedinv_label_text[seedinv_label_count] = {
    "GT", "SI", "TR",  "DE",  "UP", "AM", "TA", "AC", "TEN", "AN", "CTR",
    "BY", "BN", "CCT", "CCN", "AD", "ZC", "CB", "EX", "CN",  "TE"};

struct seedinv_block {
  uint16_t pmt_cache[seedinv_label_count];  // prompt numbers by label; 0 = not on the screen
  uint16_t up_mode;                         // decimals of the "UP" prompt: 2 or 4
  memory_module *doc_rec;                   // the stored invoice shown; null for a new one
  // Set by a card function around the seed invoice's filing it runs: 1 a refile after an
  // approval, 2 the filing and deleting after a void.
  uint16_t card_file_mode;
  // The seed invoice files although the last key was not the file key while this is nonzero.
  uint16_t save_request;
};

// The stored invoice's flag word: its fixed-width 16-bit raw item -14.
constexpr int16_t seedinv_item_flags = -14;
constexpr uint16_t seedinv_flag_void = 0x1;  // voided
constexpr uint16_t seedinv_flag_paid = 0x2;  // paid

// The seed invoice's block of work space w (its data-block slot), null when none was made.
inline seedinv_block *seedinv_of(PWS *w) {
  return w ? static_cast<seedinv_block *>(w->lib_data[lib_slot::seedinv]) : nullptr;
}
