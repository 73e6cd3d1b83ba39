// The prepayment scan: the receipts of a customer's journal entries with lines not applied to a
// document, named in one message by a thread of its own while the caller goes on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/get.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "testsupport/name_company.h"

namespace {

// The receipt flag letter "4" (hexadecimal digit 4: bit 1 << 4).
constexpr int64_t letter_4 = 0x10;

int count_of(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Holds the scan inside its message until the test lets it go (at most ten seconds).
struct message_gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  bool reached = false;
};
message_gate *gate = nullptr;

int32_t held_backend(msg_request *r) {
  if (!gate || r->kind != msg_kind_show || !r->text ||
      std::string(r->text).rfind("Customer has prepayments", 0) != 0)
    return 0;
  std::unique_lock<std::mutex> g(gate->m);
  gate->reached = true;
  gate->cv.notify_all();
  gate->cv.wait_for(g, std::chrono::seconds(10), [] { return gate->open; });
  return 0;
}

class Prepay : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    uint16_t file = 0;
    ASSERT_EQ(up_define_table(db_, "GLTEST", "1/4008/12", &file), up_ok);
    prepay_account_ = account("1200", 0x2);
    other_account_ = account("4000", 0);
    customer_ = customer_of(file_test_name(db_, {"ACME", "Acme Hardware", tn_customer}));
    ASSERT_NE(customer_, 0);
  }
  void TearDown() override {
    EXPECT_EQ(get_prepay_wait(10000), 1) << "a scan still runs";
    msg_set_backend(nullptr);
    NameCompany::TearDown();
  }

  int64_t account(const char *number, int64_t flags) {
    return file_test_record(db_, "GLTEST", {{1, 1, number}}, {}, {{-20, 2, flags}});
  }
  int64_t customer_of(int64_t name) {
    memory_module *r = rcred(db_, low_word(name), high_word(name));
    const int64_t c = r ? fld_dint(r, 1, 1) : 0;
    if (r) sb_free_module(r);
    return c;
  }
  // A receipt with lines (field 5: the journal element of each line's amount, "" for none) and
  // the documents they were applied to, and its journal entry for customer.
  void receipt(const char *number, int64_t flags, std::initializer_list<test_field> lines,
               std::initializer_list<test_link> applied, int64_t customer,
               std::initializer_list<test_link> accounts) {
    std::vector<test_field> texts{{1, 1, number}};
    texts.insert(texts.end(), lines.begin(), lines.end());
    const uint16_t file = dadfil(db_, get_receipt_table);
    memory_module *r = rcalc(db_, file);
    ASSERT_NE(r, nullptr);
    for (const test_field &t : texts) fld_put(r, t.field, t.element, t.text);
    for (const test_link &l : applied)
      fld_put_dint(r, l.field, l.element, low_word(l.value), high_word(l.value));
    const char bytes[2] = {static_cast<char>(flags & 0xFF), static_cast<char>(flags >> 8)};
    fld_put(r, -2, 2, bytes);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    ASSERT_NE(dma, 0);
    std::vector<test_link> links{{1, 1, dma}, {2, 1, customer}};
    links.insert(links.end(), accounts.begin(), accounts.end());
    const uint16_t jfile = dadfil(db_, get_journal_table);
    memory_module *e = rcalc(db_, jfile);
    ASSERT_NE(e, nullptr);
    for (const test_link &l : links)
      fld_put_dint(e, l.field, l.element, low_word(l.value), high_word(l.value));
    const char kind[2] = {static_cast<char>(get_journal_customer), 0};
    fld_put(e, -2, 2, kind);
    ASSERT_NE(rcwrt(db_, e), 0);
    sb_free_module(e);
  }

  // The scan's message, "" when it gave none.
  std::string scan(int64_t customer) {
    msg_log_clear();
    FindPrepayReceipts(pws_.get(), low_word(customer), high_word(customer));
    EXPECT_EQ(get_prepay_wait(10000), 1);
    const int i = msg_log_find("Customer has prepayments on receipt(s) ");
    return i < 0 ? "" : msg_log_text(i);
  }

  int64_t prepay_account_ = 0, other_account_ = 0, customer_ = 0;
};

TEST_F(Prepay, UnappliedLinesOnPrepaymentAccountsAreNamedOncePerLine) {
  const int64_t a = prepay_account_, b = other_account_, doc = customer_;
  // Two unapplied lines on the prepayment account: named twice.
  receipt("R100", 0, {{5, 1, "1"}, {5, 2, "2"}}, {}, customer_, {{3, 1, a}, {3, 2, a}});
  // Flag letter "4": never named, whatever its lines.
  receipt("R200", letter_4, {{5, 1, "1"}}, {}, customer_, {{3, 1, a}});
  // Applied, or on an account that takes no prepayments: not named.
  receipt("R300", 0, {{5, 1, "1"}, {5, 2, "2"}}, {{2, 1, doc}}, customer_, {{3, 1, a}, {3, 2, b}});
  // An empty line still counts its place: the second line is the unapplied one.
  receipt("R400", 0, {{5, 1, ""}, {5, 2, "1"}}, {{2, 1, doc}}, customer_, {{3, 1, a}});
  // Another customer's receipt.
  const int64_t other = customer_of(file_test_name(db_, {"BAKER", "Baker", tn_customer}));
  receipt("R500", 0, {{5, 1, "1"}}, {}, other, {{3, 1, a}});

  const std::string m = scan(customer_);
  ASSERT_NE(m, "");
  EXPECT_EQ(count_of(m, "R100"), 2) << m;
  EXPECT_EQ(count_of(m, "R400"), 1) << m;
  for (const char *never : {"R200", "R300", "R500"}) EXPECT_EQ(count_of(m, never), 0) << m;
  EXPECT_NE(m.back(), ' ') << "the list loses its last separator";
  EXPECT_NE(m.back(), ',');

  const int64_t lonely = customer_of(file_test_name(db_, {"CASH", "Cash Sale", tn_customer}));
  EXPECT_EQ(scan(lonely), "") << "no journal entries: no message";
}

TEST_F(Prepay, TheListIsCutAt99Characters) {
  for (int i = 10; i < 22; ++i) {
    const std::string n = "RECEIPT-NUMBER-" + std::to_string(i);
    receipt(n.c_str(), 0, {{5, 1, "1"}}, {}, customer_, {{3, 1, prepay_account_}});
  }
  const std::string m = scan(customer_);
  const std::string head = "Customer has prepayments on receipt(s) ";
  ASSERT_EQ(m.rfind(head, 0), 0u) << m;
  EXPECT_EQ(m.size() - head.size(), 97u) << "99 characters less the last two: " << m;
}

TEST_F(Prepay, TheCallerGoesOnWhileTheScanShowsItsMessage) {
  receipt("R100", 0, {{5, 1, "1"}}, {}, customer_, {{3, 1, prepay_account_}});
  message_gate g;
  gate = &g;
  msg_set_backend(held_backend);
  msg_log_clear();
  // Started from a work space of a thread that is gone before the scan speaks.
  PWS *caller = nullptr;
  std::thread([&] {
    caller = pws_preamble();
    caller->db_number = static_cast<uint16_t>(db_);
    FindPrepayReceipts(caller, low_word(customer_), high_word(customer_));
    DestroyPWS(caller, nullptr);
  }).join();
  {
    std::unique_lock<std::mutex> l(g.m);
    ASSERT_TRUE(g.cv.wait_for(l, std::chrono::seconds(10), [&] { return g.reached; }))
        << "the scan did not reach its message";
  }
  // The scan waits inside its message; this thread looks a name up meanwhile.
  EXPECT_EQ(get_prepay_wait(0), 0);
  EXPECT_EQ(lookup("ACME", get_nam_quiet | get_nam_no_card, 1) != 0, true);
  EXPECT_GE(msg_log_find("Customer has prepayments on receipt(s) R100"), 0);
  {
    std::lock_guard<std::mutex> l(g.m);
    g.open = true;
  }
  g.cv.notify_all();
  EXPECT_EQ(get_prepay_wait(10000), 1);
  msg_set_backend(nullptr);
  gate = nullptr;
}

}  // namespace
