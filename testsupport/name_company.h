// Test support for the lookups: a company database with the lookups' tables and a few names
// filed the way the add screens file them, and the calling thread's work space standing on a
// prompt whose text a lookup reads, as a running screen's would.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/get.h"
#include "testsupport/company_db.h"

// Kinds a test name has (bits), as the name's links and the kind bits of its flag word.
constexpr uint32_t tn_customer = 0x1;
constexpr uint32_t tn_vendor = 0x2;
constexpr uint32_t tn_employee = 0x4;

// A name as a test gives it; empty texts are left out.
struct test_name {
  const char *id;
  const char *name1;
  uint32_t kinds = 0;
  uint16_t flags = 0;  // further bits of the flag word (dormancy)
  const char *city = "";
  const char *state = "";
  const char *zip = "";
  const char *phone = "";
  const char *status = "";
  const char *address = "";
  const char *note = "";
};

// Files the name, with a customer, vendor or employee record for each of its kinds linked both
// ways: the name's address, 0 when it could not be filed.
int64_t file_test_name(int16_t db, const test_name &n);
// Files a record of table with the fields given as (field, element, text) and 64-bit values as
// (field, element, value); raw items through set_raw. Its address, 0 on failure.
struct test_field {
  int16_t field, element;
  const char *text;
};
struct test_link {
  int16_t field, element;
  int64_t value;
};
struct test_raw {
  int16_t item, width;
  int64_t value;
};
int64_t file_test_record(int16_t db, const char *table, std::initializer_list<test_field> texts,
                         std::initializer_list<test_link> links = {},
                         std::initializer_list<test_raw> raws = {});
// Changes the customer record a name links to (its field 1): texts, 64-bit values and raw
// items as file_test_record takes them. false when it could not be read or written.
bool change_test_customer(int16_t db, int64_t name, std::initializer_list<test_field> texts,
                          std::initializer_list<test_link> links = {},
                          std::initializer_list<test_raw> raws = {});

// A G/L account or center as a test gives it (a number beginning with '.' is a center).
struct test_account {
  const char *number;
  const char *description;
  uint32_t flags = 0;                 // further bits of the flag word (get_acct_*)
  std::vector<int64_t> allowed = {};  // the centers the account may be used with
  const char *note = "";
};
// Files the account: its address, 0 when it could not be filed.
int64_t file_test_account(int16_t db, const test_account &a);
// A job as a test gives it.
struct test_job {
  const char *number;
  const char *description;
  int64_t parent = 0;                 // the job it is filed under
  std::vector<int64_t> centers = {};  // its profit centers
  uint16_t flags = 0;                 // get_job_*
};
int64_t file_test_job(int16_t db, const test_job &j);

// A company with the lookups' tables; the thread's work space stands on prompt 1, line 1 of a
// screen value record of its own.
class NameCompany : public CompanyDb {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types text into the prompt (as the prompt editor leaves it) and runs getnam.
  int64_t lookup(const std::string &text, uint32_t flags = 0, int32_t kind = 0);
  // The prompt's text now.
  std::string prompt_text() const;
  void set_prompt_text(const std::string &text);
  // The ID number of the name at dma, "" when none.
  std::string id_of(int64_t dma) const;
};

// The company with a small chart of accounts and a job tree four levels deep:
//   accounts 4000 Sales; 4100 Service (only with center .10); 5000 Payroll (needs a center);
//   6000 Totals (non-postable); 7000 Old sales (dormant); centers .10 East, .20 West, .30 North,
//   .40 South, .50 Central;
//   jobs ROOT (centers .10) > MID (.20, .30) > SUB (none) > LEAF (.30, .40); CLOSED (closed),
//   STORE, and the job class CLASSA.
class GlCompany : public NameCompany {
 protected:
  void SetUp() override;

  // Types text into the prompt and runs getgl; *gl gets the links.
  int64_t gl_lookup(const std::string &text, uint32_t flags, RelGL *gl);
  // The address of an account, center or job of the chart by its number.
  int64_t at(const std::string &number) const;
  // The numbers of the links, "-" for an empty one: "4000 .10 - - - LEAF".
  std::string numbers(const RelGL &gl) const;

  std::map<std::string, int64_t> chart_;
};
