// The card library against the test processor on loopback: approvals and refusals, the key that
// is answered once, time-outs and dropped connections reconciled, the processor's reference rules
// and what its ledger keeps of a card number.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

#include "biz/cardpay.h"
#include "global_block.h"
#include "platform/biz/cardpay/link.h"
#include "platform/biz/cardpay/test_processor.h"
#include "rt/access.h"
#include "testsupport/temp_folder.h"

namespace {

constexpr const char *full_number = "4111111111111111";

card_request request(const char *type, const char *amount, const char *invoice = "1001") {
  card_request b;
  card_wipe(&b);
  card_put(&b, card_transaction, type);
  card_put(&b, card_amount_text, amount);
  card_put(&b, card_merchant_id, "M-4711");
  card_put(&b, card_password, "s3cret-pw");
  card_put(&b, card_user_id, "CLERK1");
  card_put(&b, card_invoice, invoice);
  card_put(&b, card_register_id, "REG1");
  card_put(&b, card_number, full_number);
  card_put(&b, card_type, "VISA");
  card_put(&b, card_expiry, "1229");
  card_put(&b, card_holder, "PAT DOE");
  card_put(&b, card_address, "1 MAIN ST");
  card_put(&b, card_zip, "55555");
  return b;
}

// A message to the processor and its answer, outside the client (to repeat a key at will).
bool exchange(const std::string &address, const card_frame &out, card_frame *in) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int fd = card_link_connect(address, deadline);
  if (fd < 0) return false;
  bool ok = card_link_send(fd, out, deadline) == card_io::ok &&
            card_link_receive(fd, in, deadline) == card_io::ok;
  close(fd);
  return ok;
}

card_frame keyed_request(const card_request &block, uint32_t sequence) {
  card_frame f;
  f.kind = card_message::request;
  f.key = card_key{"REG1", "1001", sequence};
  f.has_block = true;
  f.block = block;
  return f;
}

// Waits (bounded) until the ledger holds n entries.
std::vector<card_test_processor::entry> ledger_of(const card_test_processor &p, size_t n) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto l = p.ledger();
  while (l.size() < n && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    l = p.ledger();
  }
  return l;
}

size_t approvals(const std::vector<card_test_processor::entry> &ledger) {
  size_t n = 0;
  for (const auto &e : ledger) n += e.status == "ACCEPT";
  return n;
}

class CardPay : public ::testing::Test {
 protected:
  void SetUp() override { card_set_processor(processor.address().c_str(), 5000); }
  void TearDown() override { card_set_processor("", 0); }

  card_test_processor processor;
};

TEST_F(CardPay, SaleApprovedAnswersWithReferenceAndMaskedNumber) {
  card_request b = request("PURCHASE", "12.34");
  ASSERT_EQ(card_sale(&b), 0);
  EXPECT_TRUE(card_approved(&b));
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  EXPECT_EQ(card_get(&b, card_reference), "T000001");
  EXPECT_EQ(card_get(&b, card_amount_text), "12.34");
  EXPECT_EQ(card_get(&b, card_type), "VISA");
  EXPECT_EQ(card_get(&b, card_number), "XXXXXXXXXXXX1111");
  EXPECT_EQ(card_get(&b, card_holder), "PAT DOE");
  EXPECT_EQ(card_get(&b, card_address), "1 MAIN ST");
  EXPECT_EQ(card_get(&b, card_zip), "55555");
  // The reply carries no credential and no expiry back into the caller's block.
  EXPECT_EQ(card_get(&b, card_password), "");
  EXPECT_EQ(card_get(&b, card_expiry), "");

  auto l = processor.ledger();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].transaction, "PURCHASE");
  EXPECT_EQ(l[0].status, "ACCEPT");
  EXPECT_EQ(l[0].reference, "T000001");
  EXPECT_EQ(l[0].amount, "12.34");
  EXPECT_EQ(l[0].card, "1111");
  EXPECT_EQ(l[0].invoice, "1001");
  EXPECT_EQ(l[0].register_id, "REG1");
}

TEST_F(CardPay, DeclineIsAnAnswerWithItsTextAndOnlyTheNextRequest) {
  processor.decline_next("DECLINED");
  card_request b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);  // the processor answered
  EXPECT_FALSE(card_approved(&b));
  EXPECT_EQ(card_get(&b, card_status), "DECLINED");

  b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_TRUE(card_approved(&b));
  auto l = processor.ledger();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].status, "DECLINED");
  EXPECT_EQ(approvals(l), 1u);
}

TEST_F(CardPay, MalformedRequestsRefused) {
  struct Case {
    const char *type;
    const char *amount;
    const char *merchant;
    const char *status;
  };
  const Case cases[] = {
      {"PURCHASE", "12", "M-4711", "AMT ERROR"},
      {"PURCHASE", "12.3", "M-4711", "AMT ERROR"},
      {"PURCHASE", "12.345", "M-4711", "AMT ERROR"},
      {"PURCHASE", "-5.00", "M-4711", "AMT ERROR"},
      {"PURCHASE", "0.00", "M-4711", "AMT ERROR"},
      {"RETURN", "1,00", "M-4711", "AMT ERROR"},
      {"PREAUTH", "", "M-4711", "AMT ERROR"},
      {"PURCHASE", ".50", "M-4711", "AMT ERROR"},
      {"PURCHASE", "12.34", "", "MID ERROR"},
      {"SETUP", "", "", "MID ERROR"},
      {"SETUP", "", "M-4711", "ACCEPT"},
      {"PURCHASE", "0.01", "M-4711", "ACCEPT"},
      {"DEBITPURCHASE", "20.00", "M-4711", "ACCEPT"},
  };
  for (const auto &c : cases) {
    card_request b = request(c.type, c.amount);
    card_put(&b, card_merchant_id, c.merchant);
    int32_t (*op)(card_request *) = !std::strcmp(c.type, "SETUP")      ? card_setup
                                    : !std::strcmp(c.type, "RETURN")   ? card_return
                                    : !std::strcmp(c.type, "PREAUTH")  ? card_preauth
                                    : !std::strcmp(c.type, "PURCHASE") ? card_sale
                                                                       : card_debit_sale;
    EXPECT_EQ(op(&b), 0) << c.type << " " << c.amount;
    EXPECT_EQ(card_get(&b, card_status), c.status) << c.type << " '" << c.amount << "'";
  }
  card_request b = request("DEBITPURCHASE", "20.00");
  card_put(&b, card_cash_back, "5");
  card_debit_sale(&b);
  EXPECT_EQ(card_get(&b, card_status), "AMT ERROR");
}

TEST_F(CardPay, OperationRefusesAnotherOperationsTypeWithoutSending) {
  card_request b = request("VOID", "12.34");
  EXPECT_NE(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "BAD TYPE");
  EXPECT_EQ(card_get(&b, card_password), "");
  // No type: the operation's own.
  b = request("", "12.34");
  EXPECT_EQ(card_return(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  auto l = processor.ledger();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].transaction, "RETURN");
}

TEST_F(CardPay, RepeatedKeyAnsweredFromTheRecordAndChargedOnce) {
  card_frame first, again, other;
  ASSERT_TRUE(
      exchange(processor.address(), keyed_request(request("PURCHASE", "12.34"), 1), &first));
  ASSERT_TRUE(
      exchange(processor.address(), keyed_request(request("PURCHASE", "12.34"), 1), &again));
  ASSERT_EQ(first.kind, card_message::answer);
  ASSERT_EQ(again.kind, card_message::answer);
  EXPECT_EQ(card_get(&first.block, card_status), "ACCEPT");
  EXPECT_EQ(std::memcmp(first.block.bytes, again.block.bytes, card_request_size), 0);
  EXPECT_EQ(processor.ledger().size(), 1u);

  // Another request under a key already answered is refused, not answered as the first.
  ASSERT_TRUE(
      exchange(processor.address(), keyed_request(request("PURCHASE", "99.00"), 1), &other));
  EXPECT_EQ(card_get(&other.block, card_status), "KEY USED");
  EXPECT_EQ(approvals(processor.ledger()), 1u);
}

TEST_F(CardPay, ClientStartsAfterTheKeysTheProcessorHasSeen) {
  // An earlier run of this station charged invoice 1001 under sequence 1: a new sale on it is a
  // new charge, not the old answer.
  card_frame earlier;
  ASSERT_TRUE(
      exchange(processor.address(), keyed_request(request("PREAUTH", "50.00"), 1), &earlier));
  card_request b = request("PURCHASE", "12.34");
  ASSERT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  EXPECT_EQ(card_get(&b, card_reference), "T000002");
  auto l = processor.ledger();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].transaction, "PURCHASE");
}

TEST_F(CardPay, TimeOutReconciledToTheRecordedApproval) {
  card_set_processor(processor.address().c_str(), 300);
  processor.delay_next(2000);
  card_request b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  EXPECT_EQ(card_get(&b, card_reference), "T000001");
  EXPECT_EQ(card_get(&b, card_number), "XXXXXXXXXXXX1111");
  auto l = processor.ledger();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(approvals(l), 1u);  // one charge, however late its answer

  // The next sale on the invoice is a charge of its own.
  b = request("PURCHASE", "12.34");
  processor.delay_next(2000);
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_reference), "T000002");
  EXPECT_EQ(approvals(processor.ledger()), 2u);
}

TEST_F(CardPay, RequestThatNeverArrivedIsRefusedAndRefusedWhenItArrivesLate) {
  card_set_processor(processor.address().c_str(), 300);
  processor.stall_next(1500);
  card_request b = request("PURCHASE", "12.34");
  EXPECT_NE(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "TIMED OUT");
  EXPECT_FALSE(card_approved(&b));

  // The request reaches the processor after all: refused, nothing charged.
  auto l = ledger_of(processor, 1);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].status, "CANCELLED");
  EXPECT_EQ(approvals(l), 0u);

  // The next sale is a new key and is charged.
  b = request("PURCHASE", "12.34");
  card_set_processor(processor.address().c_str(), 5000);
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  EXPECT_EQ(approvals(processor.ledger()), 1u);
}

TEST_F(CardPay, DroppedConnectionAfterTheRequestWasRecordedIsReconciled) {
  processor.drop_next();
  card_request b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  EXPECT_EQ(card_get(&b, card_reference), "T000001");
  auto l = processor.ledger();
  EXPECT_EQ(l.size(), 1u);
  EXPECT_EQ(approvals(l), 1u);

  processor.decline_next("DECLINED");
  processor.drop_next();
  b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "DECLINED");
  EXPECT_EQ(approvals(processor.ledger()), 1u);
}

TEST_F(CardPay, SameRequestAfterNoAnswerGoesUnderItsKeyAndIsChargedOnce) {
  card_set_processor(processor.address().c_str(), 300);
  processor.drop_next();
  processor.ignore_questions(3);
  card_request b = request("PURCHASE", "12.34");
  EXPECT_NE(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "NO ANSWER");
  ASSERT_EQ(approvals(processor.ledger()), 1u);  // it did reach the processor

  // The clerk tries the same sale again: the earlier charge's answer, not a second charge.
  b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  EXPECT_EQ(card_get(&b, card_reference), "T000001");
  EXPECT_EQ(processor.ledger().size(), 1u);

  // Settled: the next sale is a charge of its own.
  b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_reference), "T000002");
  EXPECT_EQ(approvals(processor.ledger()), 2u);
}

// A peer that accepts and answers only where to start counting: every request and every
// question about one goes unanswered.
class SilentPeer {
 public:
  SilentPeer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    bind(fd_, reinterpret_cast<sockaddr *>(&at), sizeof at);
    listen(fd_, 16);
    getsockname(fd_, reinterpret_cast<sockaddr *>(&at), &len);
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0 || stop_) {
          if (c >= 0) close(c);
          continue;
        }
        card_frame in;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        if (card_link_receive(c, &in, deadline) == card_io::ok) {
          if (in.kind == card_message::request) requests_++;
          if (in.kind == card_message::outcome) questions_++;
          if (in.kind == card_message::last_sequence) {
            card_frame out;
            out.kind = card_message::sequence;
            out.key = in.key;
            card_link_send(c, out, deadline);
          }
        }
        close(c);
      }
    });
  }
  ~SilentPeer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int requests() const { return requests_; }
  int questions() const { return questions_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0}, questions_{0};
  std::thread thread_;
};

TEST(CardPayLink, UnansweredRequestIsAskedAboutNeverResent) {
  SilentPeer peer;
  card_set_processor(peer.address().c_str(), 300);
  card_request b = request("PURCHASE", "12.34");
  EXPECT_NE(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "NO ANSWER");
  EXPECT_EQ(card_get(&b, card_password), "");
  EXPECT_EQ(peer.requests(), 1);
  EXPECT_GE(peer.questions(), 1);
  card_set_processor("", 0);
}

TEST(CardPayLink, NoProcessorRefusesWithoutSending) {
  card_set_processor("", 0);
  card_request b = request("PURCHASE", "12.34");
  EXPECT_NE(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "NO LINK");

  int closed_port;
  {
    card_test_processor gone;
    closed_port = std::stoi(gone.address().substr(gone.address().find(':') + 1));
  }
  card_set_processor(("127.0.0.1:" + std::to_string(closed_port)).c_str(), 300);
  b = request("PURCHASE", "12.34");
  EXPECT_NE(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "NO LINK");
  card_set_processor("", 0);
}

TEST(CardPayLink, InitReadsTheStationSettings) {
  TempFolder folder;
  acc_set_station_folder(folder.path());
  std::strcpy(globals_block()->station_id, "FRONT");
  card_set_processor(nullptr, 0);
  EXPECT_NE(card_init(nullptr), 0);  // none set: no processor, no crash

  card_test_processor processor;
  ASSERT_EQ(acc_station_set("CARD PROCESSOR", processor.address().c_str()), 0);
  ASSERT_EQ(acc_station_set("CARD TIMEOUT", "2000"), 0);
  EXPECT_EQ(card_init(nullptr), 0);
  card_request b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_init(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  b = request("PURCHASE", "12.34");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");

  // A processor the caller set holds over the station's.
  card_set_processor("", 0);
  EXPECT_NE(card_init(nullptr), 0);
  card_set_processor(nullptr, 0);
  EXPECT_EQ(card_init(nullptr), 0);

  card_set_processor("", 0);
  acc_set_station_folder(nullptr);
  globals_block()->station_id[0] = 0;
}

TEST_F(CardPay, ForceOnlyAgainstAnOpenPreauthAndNotAboveIt) {
  card_request auth = request("PREAUTH", "50.00");
  ASSERT_EQ(card_preauth(&auth), 0);
  ASSERT_EQ(card_get(&auth, card_status), "ACCEPT");
  const std::string ref = card_get(&auth, card_reference);

  struct Case {
    const char *reference;
    const char *amount;
    const char *status;
  };
  const Case cases[] = {
      {"", "10.00", "NO AUTH"},             // no pre-auth named
      {"T999999", "10.00", "NO AUTH"},      // none by that reference
      {ref.c_str(), "50.01", "OVER AUTH"},  // above the pre-auth
      {ref.c_str(), "40.00", "ACCEPT"},     // within it
      {ref.c_str(), "10.00", "NO AUTH"},    // forced already: no longer open
  };
  for (const auto &c : cases) {
    card_request b = request("FORCE", c.amount);
    card_put(&b, card_reference, c.reference);
    card_put(&b, card_number, "XXXXXXXXXXXX1111");  // what the invoice kept of the card
    EXPECT_EQ(card_sale(&b), 0);
    EXPECT_EQ(card_get(&b, card_status), c.status) << c.reference << " " << c.amount;
  }
  // A purchase reference is no pre-auth.
  card_request sale = request("PURCHASE", "5.00");
  card_sale(&sale);
  card_request b = request("FORCE", "5.00");
  card_put(&b, card_reference, card_get(&sale, card_reference).c_str());
  card_sale(&b);
  EXPECT_EQ(card_get(&b, card_status), "NO AUTH");
}

TEST_F(CardPay, VoidOnlyOnceForAKnownReference) {
  card_request sale = request("PURCHASE", "12.34");
  ASSERT_EQ(card_sale(&sale), 0);
  const std::string ref = card_get(&sale, card_reference);
  struct Case {
    const char *reference;
    const char *status;
  };
  const Case cases[] = {{ref.c_str(), "ACCEPT"},
                        {ref.c_str(), "VOIDED"},
                        {"T999999", "REF ERROR"},
                        {"", "REF ERROR"}};
  std::string void_ref;
  for (const auto &c : cases) {
    card_request b = request("VOID", "12.34");
    card_put(&b, card_reference, c.reference);
    EXPECT_EQ(card_void(&b), 0);
    EXPECT_EQ(card_get(&b, card_status), c.status) << c.reference;
    if (void_ref.empty()) void_ref = card_get(&b, card_reference);
  }
  // A void is not itself voided.
  card_request b = request("VOID", "12.34");
  card_put(&b, card_reference, void_ref.c_str());
  card_void(&b);
  EXPECT_EQ(card_get(&b, card_status), "REF ERROR");

  // A voided pre-auth can no longer be forced.
  card_request auth = request("PREAUTH", "20.00");
  card_preauth(&auth);
  b = request("VOID", "20.00");
  card_put(&b, card_reference, card_get(&auth, card_reference).c_str());
  card_void(&b);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  b = request("FORCE", "20.00");
  card_put(&b, card_reference, card_get(&auth, card_reference).c_str());
  card_sale(&b);
  EXPECT_EQ(card_get(&b, card_status), "NO AUTH");
}

TEST_F(CardPay, DebitWithCashBackReturnAndAdjustment) {
  card_request b = request("DEBITPURCHASE", "20.00");
  card_put(&b, card_cash_back, "5.00");
  ASSERT_EQ(card_debit_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  EXPECT_EQ(card_get(&b, card_amount_text), "20.00");
  EXPECT_EQ(card_get(&b, card_cash_back), "5.00");
  const std::string debit_ref = card_get(&b, card_reference);

  b = request("RETURN", "7.50");
  ASSERT_EQ(card_return(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");

  b = request("ADJUSTMENT", "19.00");
  card_put(&b, card_reference, debit_ref.c_str());
  ASSERT_EQ(card_adjust(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  b = request("ADJUSTMENT", "19.00");
  card_put(&b, card_reference, "T999999");
  card_adjust(&b);
  EXPECT_EQ(card_get(&b, card_status), "REF ERROR");

  auto l = processor.ledger();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].transaction, "DEBITPURCHASE");
  EXPECT_EQ(l[0].amount, "20.00");
  EXPECT_EQ(l[0].cash_back, "5.00");
  EXPECT_EQ(l[1].transaction, "RETURN");
}

TEST_F(CardPay, LedgerNeverHoldsMoreThanFourDigitsOfACardNumber) {
  const char *numbers[] = {full_number, "5500 0000 0000 0004", "378282246310005", "12"};
  for (const char *n : numbers) {
    card_request b = request("PURCHASE", "1.00");
    card_put(&b, card_number, n);
    card_sale(&b);
    std::string shown = card_get(&b, card_number);
    EXPECT_LE(std::count_if(shown.begin(), shown.end(), ::isdigit), 4) << shown;
    EXPECT_EQ(shown.substr(0, 12), "XXXXXXXXXXXX") << shown;
  }
  processor.decline_next("DECLINED");
  card_request b = request("PURCHASE", "1.00");
  card_sale(&b);
  for (const auto &e : processor.ledger()) {
    EXPECT_LE(e.card.size(), 4u);
    for (const std::string *f : {&e.transaction, &e.status, &e.reference, &e.amount, &e.cash_back,
                                 &e.card, &e.invoice, &e.register_id}) {
      EXPECT_EQ(f->find("41111"), std::string::npos) << *f;
      EXPECT_EQ(f->find("55000"), std::string::npos) << *f;
      EXPECT_EQ(f->find("37828"), std::string::npos) << *f;
    }
  }
  auto l = processor.ledger();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].card, "1111");
  EXPECT_EQ(l[1].card, "0004");
  EXPECT_EQ(l[2].card, "0005");
  EXPECT_EQ(l[3].card, "12");
}

}  // namespace
