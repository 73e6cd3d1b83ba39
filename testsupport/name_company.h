// Test support for the lookups: a company database with the lookups' tables and a few names
// filed the way the add screens file them, and the calling thread's work space standing on a
// prompt whose text a lookup reads, as a running screen's would.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
