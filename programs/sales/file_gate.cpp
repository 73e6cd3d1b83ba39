// The right to file: the first step of both file handlers.
#include "common/rt/error.h"
#include "common/rt/userprefs.h"
#include "sales.h"

namespace {

constexpr uint32_t rights_class = 4;
constexpr uint32_t right_add = 0x0002;   // file a new document
constexpr uint32_t right_edit = 0x0004;  // file a change to a stored one

}  // namespace

bool sales_may_file(PWS *w, uint32_t rights_item, bool editing) {
  if (!w) return false;
  w->pws_flags1 |= pws1_quiet;
  const bool allowed =
      up_has_right(rights_class, rights_item, editing ? right_edit : right_add) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  // A refusal says so and keeps what was typed, so that a user with the right can file it.
  if (!allowed) {
    msg_show(msg_plain, editing ? "You have insufficient privileges to edit this record."
                                : "You have insufficient privileges to add this record.");
    w->pws_flags1 |= pws1_stay;
    return false;
  }
  return true;
}
