// The time-ticket and wage-code tables of a company database, and the index by employee.
#include "programs/common/ticket_record.h"

#include <cstring>
#include <memory>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/index.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"

namespace {

// Lets module_ptr free a record or index handle on every way out of a function, early returns
// included.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

}  // namespace

int32_t tt_define_tables(int16_t db) {
  // Stops at the first failure, so the wage table is not tried when the ticket table could not be
  // defined.
  if (int rc = up_define_table(db, tt_table_name, tt_index_by_employee, nullptr); rc != up_ok)
    return rc;
  return up_define_table(db, tt_wage_table_name, tt_wage_table_index, nullptr);
}

uint16_t tt_ticket_file(int16_t db) {
  return db > 0 ? dadfil(db, tt_table_name) : 0;
}

bool tt_is_ticket(int16_t db, int64_t dma) {
  const uint16_t file = tt_ticket_file(db);
  // An undefined table or an address of 0 or below is answered without reading a record.
  if (!file || dma <= 0) return false;
  module_ptr r(rcredf(db, low_word(dma), high_word(dma), file));
  return r && acc_rec_fileno(r.get()) == file;
}

uint32_t tt_flag_word(uint32_t letter_bits, uint32_t as_read, int64_t rate_divisor, bool final) {
  // Of the word as read, the paid bit alone survives; the others are built afresh. Letters 0x11 on
  // a word read as 0x9, with divisor 100 and not final, give 0x10 + 0x1 + 0x4 = 0x15.
  uint32_t bits = (letter_bits & ~tt_flag_own) | (as_read & tt_flag_paid);
  if (rate_divisor == 10) bits |= tt_flag_rate3;
  if (rate_divisor == 100) bits |= tt_flag_rate4;
  if (final) bits |= tt_flag_final;
  return bits;
}

void tt_employee_element(int64_t name_dma, uint8_t out[tt_employee_key_length + 16]) {
  std::memset(out, 0, tt_employee_key_length + 16);
  // The key keeps the address with bit 0 cleared, as the index builds it from the link.
  put_i64le(out, name_dma & ~int64_t(1));
}

int64_t tt_first_ticket_of(int16_t db, int64_t name_dma) {
  const uint16_t file = tt_ticket_file(db);
  if (!file || name_dma <= 0) return 0;
  module_ptr h(idx_open(db, static_cast<int16_t>(file), 1));
  if (!h) return 0;
  uint8_t element[tt_employee_key_length + 16];
  tt_employee_element(name_dma, element);
  return ixexac(db, h.get(), element);
}
