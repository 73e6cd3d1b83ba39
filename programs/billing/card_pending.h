// The pending-card log: the state of every card charge, written before the processor is asked
// and settled after, so that no charge is lost with the station. A charge is asked ("ASKED"),
// then answered ("APPROVED", "REFUSED", "NOT CHARGED") or left without an answer ("NO ANSWER");
// an approved charge is then filed with its invoice ("FILED") or kept because its invoice could
// not be filed ("KEPT", until it is settled by hand). A station that starts again finds the
// charges another run of it left open: it asks the processor what became of each one that has
// no answer, and shows the user every approved charge whose invoice is not on file. The log is
// kept in the company's folder; it holds no full card number, no expiry and no password: only the
// last four digits and what the charge's receipt may show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/biz/cardpay.h"
#include "common/pws.h"

constexpr char card_pending_file_name[] = "CARDPEND.LOG";

// A charge's states, as the log writes them.
constexpr char card_state_asked[] = "ASKED";
constexpr char card_state_approved[] = "APPROVED";
constexpr char card_state_refused[] = "REFUSED";
constexpr char card_state_not_charged[] = "NOT CHARGED";
constexpr char card_state_no_answer[] = "NO ANSWER";
constexpr char card_state_filed[] = "FILED";
constexpr char card_state_kept[] = "KEPT";

// One charge, as its last line in the log has it.
struct card_pending_entry {
  int64_t time = 0;         // when its state was written: seconds since 1970, UTC
  std::string register_id;  // cash register id
  std::string invoice;      // invoice number
  std::string reference;    // the processor's reference of the charge (once approved)
  std::string amount;       // amount charged, with its decimal point ("25.00")
  std::string card_type;    // "VISA", ...
  std::string last_four;    // last four digits of the card number
  std::string state;        // card_state_...; "KEPT" for an entry of a log of before states
  std::string transaction;  // "PURCHASE", ...
  uint32_t sequence = 0;    // the processor's key: register id, invoice and this sequence
  std::string owner;        // the station and process that asked it ("STATION:pid")
};

// Keeps an approved charge whose invoice could not be filed ("KEPT"): appends it to the log of
// the current database's company folder (made readable by its owner only) and tells the user so.
// card_number may be the masked or the typed number: only its last four digits are kept. Texts
// lose their control characters; time 0 = now; sequence: the charge's key (0: none known). True
// when it was kept; when it could not be written the user is shown every detail to note by hand,
// and the result is false.
bool card_pending_add(const char *register_id, const char *invoice, const char *reference,
                      const char *amount, const char *card_type, const char *card_number,
                      int64_t time, uint32_t sequence = 0);
// The charges of database db's company whose state is not settled (asked, approved, without an
// answer, kept), oldest first, into out (none when there is no log). False when the log is there
// but cannot be read.
bool card_pending_read(int32_t db, std::vector<card_pending_entry> *out);
// The log's file of database db, "" when its company folder is not known.
std::string card_pending_path(int32_t db);

// While a card function runs: every request it sends is written to the log ("ASKED", with its
// key) before it goes, or not sent when the log cannot be written; answered() settles it.
class card_pending_watch {
 public:
  card_pending_watch();
  ~card_pending_watch();
  card_pending_watch(const card_pending_watch &) = delete;
  card_pending_watch &operator=(const card_pending_watch &) = delete;
  // The key of the last request that went out (0: none).
  uint32_t sequence() const { return sequence_; }
  // The answer in block, written as the charge's state: approved, refused, not charged (the
  // processor never took it) or without an answer.
  void answered(const card_request *block);
  // The approved charge is filed with its invoice.
  void filed(const card_request *block);

 private:
  static bool on_send(void *context, const card_request *block, uint32_t sequence);
  uint32_t sequence_ = 0;
};

// A station starting its invoice screen: the charges other runs of this station left open are
// settled as far as can be: one without an answer is asked about again (card_outcome), an
// approved one whose invoice holds its reference is filed, and each approved one whose invoice is
// not on file is kept and shown to the user. Charges of other stations, and of processes still
// running, are left to them. filed_with(invoice, reference) tells whether the invoice of that
// number is on file with the charge.
void card_pending_recover(int32_t db, bool (*filed_with)(int32_t db, const std::string &invoice,
                                                         const std::string &reference));
