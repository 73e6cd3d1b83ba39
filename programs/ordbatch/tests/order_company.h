// What the order-processing suites set up alike: customers whose name and customer records link
// both ways.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/session.h"
#include "testsupport/name_company.h"

namespace ordbatch_test {

// A customer: a name record of the given texts (flagged a customer) and a customer record of
// texts and links, each linking the other. id names it in failures. -> the name record.
int64_t linked_customer(int16_t db, const char *id, std::initializer_list<test_field> name_texts,
                        std::initializer_list<test_field> texts,
                        std::initializer_list<test_link> links = {});

}  // namespace ordbatch_test
