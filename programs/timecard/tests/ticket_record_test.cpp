// The time-ticket record as the paycheck programs read it: the index by employee, the record
// kind, and the flag word a filing stores.
#include <gtest/gtest.h>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "programs/common/ticket_record.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

// Checks how the stored flag word is put together from four sources: the typed letters, the word
// as it was read, the rate divisor and the final-paycheck mark.
TEST(TicketFlagWord, TheLowBitsAreTheProgramsOwnTheLettersGiveTheRest) {
  struct Case {
    const char *what;
    uint32_t letters, as_read;
    int64_t divisor;
    bool final;
    uint32_t want;
  };
  // The low four bits of the letters are dropped: 0xF | 0x10 | 0x200 is 0x21F and gives 0x210.
  // From the word as read only the paid bit survives, so its 0x30 and its final mark are gone
  // unless the letters or the final argument give them again.
  const Case cases[] = {
      {"nothing", 0, 0, 1, false, 0},
      {"a typed 0 marks no unpaid ticket paid", 0x1, 0, 1, false, 0},
      {"the paid bit stays as read", 0x0, tt_flag_paid, 1, false, tt_flag_paid},
      {"letters 0 to 3 take nothing, 4 and up their bits", 0xF | 0x10 | 0x200, 0, 1, false, 0x210},
      {"three rate decimals", 0, 0, 10, false, tt_flag_rate3},
      {"four rate decimals", 0, 0, 100, false, tt_flag_rate4},
      {"a final paycheck", 0, 0, 1, true, tt_flag_final},
      {"the read word's other bits are the letters' to give", 0, 0x30 | tt_flag_final, 1, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tt_flag_word(c.letters, c.as_read, c.divisor, c.final), c.want);
  }
}

class TicketRecord : public ticket_session_test {
 protected:
  // Files the least a ticket needs here: one line date, and the employee's address in element 0 of
  // the same field, which the index is searched by.
  int64_t ticket_of(int64_t name) {
    memory_module *r = rcalc(db_, tt_ticket_file(db_));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, tt_field::dates, 1, "12222026");
    fld_put_dint(r, tt_field::dates, 0, low_word(name), high_word(name));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
};

TEST_F(TicketRecord, TheIndexByEmployeeFindsTheEmployeesTicketsOnly) {
  const int64_t a = employee("A1", "Ann");
  const int64_t b = employee("B2", "Bob");
  const int64_t c = employee("C3", "Cy");
  // Bob's ticket is filed before Ann's, so a lookup that merely took the first ticket in the file
  // would fail for Ann.
  const int64_t of_b = ticket_of(b);
  const int64_t of_a = ticket_of(a);
  ASSERT_NE(of_a, 0);
  ASSERT_NE(of_b, 0);
  EXPECT_EQ(tt_first_ticket_of(db_, a), of_a);
  EXPECT_EQ(tt_first_ticket_of(db_, b), of_b);
  // An employee without tickets gives 0, not the next employee's ticket.
  EXPECT_EQ(tt_first_ticket_of(db_, c), 0);
  EXPECT_TRUE(tt_is_ticket(db_, of_a));
  EXPECT_FALSE(tt_is_ticket(db_, a)) << "a name record is no ticket";
  EXPECT_FALSE(tt_is_ticket(db_, 0));
  // The table is defined once: defining it again keeps it.
  EXPECT_EQ(tt_define_tables(db_), 0);
  // SetUp had already defined the table, so the call above was a repeat, and the tickets filed
  // before it must still be found.
  EXPECT_EQ(tt_first_ticket_of(db_, a), of_a);
}

}  // namespace
}  // namespace timecard_test
