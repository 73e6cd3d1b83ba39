// The purchasing tests' session fixture: a company made in a folder of the test's own (TMPDIR
// pointed there), a session started on it with the store, lookup and purchasing tables, the
// System Defaults of a small business (its payable, cash, freight and line accounts, terms
// "NET 30"), the clerk signed on with the purchase invoice's access and right, and readers and
// writers of a screen's prompts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/session.h"
#include "purchinv.h"
#include "testsupport/company_session.h"
#include "testsupport/script_guard.h"
#include "testsupport/session_screens.h"

namespace purch_test {

constexpr const char *clerk = company_session::clerk;
constexpr uint32_t invoice_access = 0x2, invoice_class = 2, invoice_item = 20;

struct start_options {
  uint32_t access = invoice_access;
  uint32_t rights = 0xFFFF;
  const char *company_text = "ACME SUPPLY";  // System Defaults field 2 element 45
  const char *terms = "NET 30";              // System Defaults field 2 element 1
  const char *const *sources = nullptr;
  uint32_t source_count = 0;
};

class purch_session_test : public ::testing::Test, protected session_screens {
 protected:
  void start(const char *prefix, const start_options &o = {});
  void stop();
  void TearDown() override;

  // The screens open, leave and are read through session_screens; put and put_link write a
  // prompt line's text and 64-bit value.
  void put(PWS *w, const char *label, const char *text, uint16_t line = 1);
  void put_link(PWS *w, const char *label, int64_t v, uint16_t line = 1);
  // Runs fn on the test's thread with the screen's work space as its own (the screen held);
  // questions are answered with `answer`.
  void as_screen(PWS *w, const std::function<void()> &fn, const char *answer = "N");

  // Records of the company.
  int64_t account(const char *number, const char *name, uint32_t flags = 0);
  int64_t record(const char *table, std::initializer_list<std::pair<int16_t, const char *>> texts,
                 std::initializer_list<std::pair<int16_t, int64_t>> links = {},
                 std::initializer_list<std::tuple<int16_t, int32_t, int64_t>> raws = {});
  std::vector<int64_t> links_of(int64_t dma, int16_t field);

  ScriptGuard guard_;
  company_session company_;
  // The System Defaults' accounts.
  int64_t payable_ = 0, cash_ = 0, freight_ = 0, expense_ = 0;
};

}  // namespace purch_test
