// Test support for the seed programs: each test on a new company holding the seed records of
// seed_records.h, current in the thread's work space.
#pragma once
#include "testsupport/company_db.h"
#include "testsupport/seed_records.h"

class SeedCompany : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_TRUE(file_seed_records(db_, &seed_));
  }

  seed_records seed_;
};
