// The pending-card log: card charges the processor approved whose invoice could then not be
// filed. Each is kept in the company's folder until it is settled by hand, so that money taken
// from a customer is never lost with the invoice. The log holds no full card number, no expiry
// and no password: only what the charge's receipt may show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr char card_pending_file_name[] = "CARDPEND.LOG";

// One kept charge, as the log holds it.
struct card_pending_entry {
  int64_t time = 0;         // when it was charged: seconds since 1970, UTC
  std::string register_id;  // cash register id
  std::string invoice;      // invoice number
  std::string reference;    // the processor's reference of the charge
  std::string amount;       // amount charged, with its decimal point ("25.00")
  std::string card_type;    // "VISA", ...
  std::string last_four;    // last four digits of the card number
};

// Keeps an approved charge whose invoice could not be filed: appends it to the log of the
// current database's company folder (made readable by its owner only) and tells the user so.
// card_number may be the masked or the typed number: only its last four digits are kept. Texts
// lose their control characters; time 0 = now. True when it was kept; when it could not be
// written the user is shown every detail to note by hand, and the result is false.
bool card_pending_add(const char *register_id, const char *invoice, const char *reference,
                      const char *amount, const char *card_type, const char *card_number,
                      int64_t time);
// The kept charges of database db's company, oldest first, into out (none when there is no log).
// False when the log is there but cannot be read.
bool card_pending_read(int32_t db, std::vector<card_pending_entry> *out);
// The log's file of database db, "" when its company folder is not known.
std::string card_pending_path(int32_t db);
