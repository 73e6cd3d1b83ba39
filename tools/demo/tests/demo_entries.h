// The journal entry a sale posted, as the demo tests check it: whether it balances and what
// went to one account.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/get.h"
#include "common/record.h"
#include "common/rt/transact.h"
#include "get/accounts.h"

namespace demo_env {

struct entry_totals {
  int64_t sum = 0;         // of every line: 0 when the entry balances
  int64_t to_account = 0;  // of the lines of the account asked for
};

// Reads entry entry of database db; totals gets its sum and what went to the G/L account of
// number account.
inline ::testing::AssertionResult read_entry(int16_t db, int64_t entry, const char *account,
                                             entry_totals *totals) {
  trn_entry head{};
  if (trn_read(db, entry, &head, nullptr, 0) != 0)
    return ::testing::AssertionFailure() << "no entry " << entry;
  std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
  if (trn_read(db, entry, &head, lines.data(), head.line_count) != 0)
    return ::testing::AssertionFailure() << "the lines of entry " << entry;
  const int64_t wanted = get_exact_number(db, dadfil(db, get_gl_table), account);
  *totals = {};
  for (const trn_line &l : lines) {
    totals->sum += l.amount;
    if (l.account == wanted) totals->to_account += l.amount;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace demo_env
