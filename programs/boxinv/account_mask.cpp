// The customer's account mask laid over a line's default account, by the box build's rule: an
// account or mask it cannot use leaves the caller's account and text as they were.
#include <cstring>
#include <memory>

#include "boxinv.h"
#include "common/record.h"
#include "programs/common/account_mask.h"
#include "rt/database.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

constexpr int32_t number_max = 100;  // the account number a mask is laid over (99 characters)

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};

}  // namespace

void apply_account_mask(RelGL *account, const char *mask, char *out, int32_t size) {
  if (!account || !mask || !mask[0] || !account->gl_account) return;
  const int64_t dma = account->gl_account;
  const int16_t db = static_cast<int16_t>(db_current());
  std::unique_ptr<memory_module, module_free> record(rcredf(
      db, static_cast<uint32_t>(dma), static_cast<uint32_t>(dma >> 32), dadfil(db, get_gl_table)));
  if (!record) return;
  char number[number_max];
  const char *t = fld_text(record.get(), 1, 1);
  size_t n = 0;
  while (t[n] && static_cast<uint8_t>(t[n]) != 0xFF && n < number_max - 1) ++n;
  std::memcpy(number, t, n);
  number[n] = 0;
  record.reset();

  char masked[number_max];
  mask_account_number(number, mask, masked, sizeof masked);
  RelGL found{};
  if (!defaccount(masked, &found)) return;
  account->gl_account = found.gl_account;
  if (!out || size <= 0) return;
  if (account->center1) {
    found.center1 = account->center1;
    dspaccount(&found, out, size);
  } else {
    str_copy(masked, out, size - 1);
  }
}
