// The sales tests' session fixture: a company made in a folder of the test's own (TMPDIR
// pointed there), a session started on it with the store, order and lookup tables defined, the
// clerk signed on with the order and quotation rights asked for, and readers and writers of a
// screen's prompts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/session.h"
#include "sales.h"
#include "testsupport/company_session.h"
#include "testsupport/script_guard.h"
#include "testsupport/session_screens.h"

namespace sales_test {

// The user the fixture signs on.
constexpr const char *clerk = company_session::clerk;
// Rights class and items of the order and the quotation program.
constexpr uint16_t sales_rights_class = 4, order_right_item = 27, quote_right_item = 42;
// The access bits a clerk gets unless a suite asks for others.
constexpr uint32_t default_access = 0x200000;
// The right that limits a clerk to his own salesman's documents.
constexpr uint32_t right_limit_salesman_view = 0x100;

// What a suite's company and clerk differ in.
struct start_options {
  uint32_t access = default_access;
  bool quote_rights = true;   // the rights are given on the quotation program too
  bool lookup_tables = true;  // the lookups' tables (names, items) are defined
  // Screen sources the company is made with (see session_make_company); none by default.
  const char *const *sources = nullptr;
  uint32_t source_count = 0;
};

// One line of a filed document: quantity, 4-decimal unit price, tax letter and open quantity
// (null: not put).
struct doc_line {
  const char *quantity, *price, *tax = nullptr, *open = nullptr;
};

class sales_session_test : public ::testing::Test, protected session_screens {
 protected:
  // Makes the company in a new folder named from prefix ("/tmp/<prefix>_XXXXXX"), starts the
  // session and signs the clerk on with `rights` on the order program (and the quotation
  // program), the work date 28 Dec 2026. Failures are fatal test failures. A test may start
  // again after stop, on a new company.
  void start(const char *prefix, uint32_t rights, const start_options &o = {});
  // Stops the session, when one runs.
  void stop();
  // Stops the session, signs off, puts TMPDIR back and removes every folder made.
  void TearDown() override;

  // Files a document in the order file: an order, or a quotation with quote set; its number
  // is its description too; salesman a name record or 0. -> its record address.
  int64_t file_doc(const char *number, const std::vector<doc_line> &lines = {}, bool quote = false,
                   int64_t salesman = 0, const char *po = nullptr);

  // Puts text (and the 64-bit link, when not negative) into line `line` of the prompt.
  void put(PWS *w, const char *label, uint16_t line, const char *text, int64_t link = -1);
  void put(PWS *w, const char *label, const char *text, int64_t link = -1, uint16_t line = 1) {
    put(w, label, line, text, link);
  }
  // A prompt line's value as shown, its 64-bit link and a column are read through
  // session_screens.

  // Opens the screen ("SO" the order, "QUOTE" the quotation); null when it did not open.
  PWS *open(const char *screen = "SO") { return session_screens::open(screen); }
  // Esc leaves the screen; waits until it has gone.
  void escape(PWS *w);
  // A salesman's name record naming the users who sell as him.
  int64_t salesman(const char *name, const char *user);

  // Starts with limit salesman view on (the right on top of `rights` and the "LSV" setting):
  // the clerk sells as "SAM", "OTTO" sells for another user. -> the two name records.
  struct salesmen {
    int64_t mine = 0, other = 0;
  };
  salesmen start_limited(const char *prefix, uint32_t rights);
  static bool order(PWS *w) { return std::strcmp(w->screen_name, "SO") == 0; }
  static so_block *order_block(PWS *w) {
    return static_cast<so_block *>(w->lib_data[lib_slot::ordering]);
  }
  static quote_block *quote_block_of(PWS *w) {
    return static_cast<quote_block *>(w->lib_data[lib_slot::quote]);
  }
  ScriptGuard guard_;
  company_session company_;
};

}  // namespace sales_test
