/*
 * Files a customer as two records that point at each other. Neither address is known until its
 * record is written, so both are filed first, and then each is read again, given the other's
 * address and written back. A failed write is recorded under the id without stopping the test, so
 * callers get an address back in either case.
 */
#include "order_company.h"

#include <gtest/gtest.h>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"

namespace ordbatch_test {

int64_t linked_customer(int16_t db, const char *id, std::initializer_list<test_field> name_texts,
                        std::initializer_list<test_field> texts,
                        std::initializer_list<test_link> links) {
  const int64_t name =
      file_test_record(db, get_name_table, name_texts, {}, {{-2, 2, get_name_customer}});
  EXPECT_NE(name, 0) << id;
  const int64_t own = file_test_record(db, get_customer_table, texts, links);
  EXPECT_NE(own, 0) << id;
  memory_module *c = rcredl(db, low_word(own), high_word(own));
  fld_put_dint(c, 1, 1, low_word(name), high_word(name));
  EXPECT_NE(rcwrtd(db, c), 0);
  memory_module *n = rcredl(db, low_word(name), high_word(name));
  fld_put_dint(n, 1, 1, low_word(own), high_word(own));
  EXPECT_NE(rcwrtd(db, n), 0);
  return name;
}

}  // namespace ordbatch_test
