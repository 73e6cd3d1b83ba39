// A stand-in of the seed sales invoice (`_seedinv`) for the card tests, until that program is
// built: its ini makes the seed invoice's block from the running screen's labels, and its
// did_it_change, terms, quantity, file and delet handlers note that they ran. Registered under
// the seed invoice's library id, so that calls by name and screens reach it as they would the
// program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace seedinv_standin {

// Registers the handlers (before a company's screens naming them are made) / takes them out.
void install();
void remove();

// One handler run, in the order they ran.
struct run {
  std::string handler;
  bool card_terms_free = false;  // pws_flags11 bit 0x200 was set when it ran
  int card_file_mode = -1;       // the sales invoice's card_file_mode in that work space; -1 none
  int seed_file_mode = -1;       // the seed block's card filing mark when it ran; -1 no block
  int seed_save_request = -1;    // and its save request
  int seed_card_force = -1;      // and its forced-sale mark
};
std::vector<run> runs();
std::vector<std::string> handlers_run();  // just the names
void clear_runs();

// The source of a seed invoice screen named `name` and numbered `number`: its ini names the
// stand-in, and a prompt stands for every label the card functions address ("AC" followed by
// its five further links), with a line list of ten lines for the columns and the tenders.
std::string screen_source(const char *name, int number);

}  // namespace seedinv_standin
