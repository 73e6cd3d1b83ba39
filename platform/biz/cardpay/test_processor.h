// A card processor for tests and the demo: deterministic, listening on a loopback TCP port, with a
// ledger of what it was asked and what it answered. Approves every well-formed request unless told
// otherwise; its rules for references (PREAUTH kept, FORCE only against an open pre-auth and not
// above it, VOID only once for a known reference) are its own. Its refusals: "AMT ERROR" (an
// amount that is not a positive "d.dd", or a cash back that is not "d.dd"; SETUP needs none),
// "MID ERROR" (no merchant id), "BAD TYPE", "NO AUTH" (FORCE without an open pre-auth of that
// reference), "OVER AUTH" (FORCE above it), "REF ERROR" (VOID or ADJUSTMENT of an unknown
// reference), "VOIDED" (voided already), "CANCELLED" (a request arriving after its sender gave
// it up) and "KEY USED" (another request under a key already answered). An approval answers
// "ACCEPT", a new reference ("T000001", ...), the amount, cash back, card type, holder, address
// and zip as sent, and the card number as "XXXXXXXXXXXX" and its last four digits.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class card_test_processor {
 public:
  // Starts listening on 127.0.0.1 at an unused port; stops in the destructor.
  card_test_processor();
  ~card_test_processor();
  card_test_processor(const card_test_processor &) = delete;
  card_test_processor &operator=(const card_test_processor &) = delete;

  // "127.0.0.1:port", for card_set_processor.
  std::string address() const;

  struct entry {
    std::string transaction;  // "PURCHASE", "FORCE", ...
    std::string status;       // what it answered: "ACCEPT" or the refusal
    std::string reference;    // the reference it gave (approved) or was given (refused)
    std::string amount;       // "12.34"
    std::string cash_back;    // debit purchase
    std::string card;         // the last four digits of the card number, all it keeps
    std::string invoice;
    std::string register_id;
  };
  // Every request it answered, in order (a repeated request that was answered from the
  // idempotency record is not a new entry).
  std::vector<entry> ledger() const;

  // The next request is refused with this status text.
  void decline_next(const std::string &status);
  // The next request is answered only after ms milliseconds (for time-outs).
  void delay_next(int32_t ms);
  // The next connection is closed without an answer, after the request was recorded.
  void drop_next();
  // The next request is taken in only after ms milliseconds, as if it reached the processor late.
  void stall_next(int32_t ms);
  // The next n questions about a key go unanswered and change nothing (a processor out of reach).
  void ignore_questions(int32_t n);

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};
