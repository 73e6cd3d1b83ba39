// What the order-processing suites set up alike: a company of the test's own in a folder that
// the session's temporary files go to, and customers whose name and customer records link both
// ways.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/session.h"
#include "testsupport/name_company.h"

namespace ordbatch_test {

// Makes a new folder from pattern (ending in "XXXXXX"), points TMPDIR at it (the value it had
// into old_tmpdir, left as it was when there was none), clears the message log and script,
// makes the company "ACME" there and starts a session on it: its database into db. Run under
// ASSERT_NO_FATAL_FAILURE.
void start_company(const char *pattern, std::string &folder, std::string &old_tmpdir, session *&s,
                   int16_t &db);

// A customer: a name record of the given texts (flagged a customer) and a customer record of
// texts and links, each linking the other. id names it in failures. -> the name record.
int64_t linked_customer(int16_t db, const char *id, std::initializer_list<test_field> name_texts,
                        std::initializer_list<test_field> texts,
                        std::initializer_list<test_link> links = {});

}  // namespace ordbatch_test
