// The GL add screen's file key: the account typed into the screen filed (a number beginning
// with '.' makes a profit or cost center), its address handed to the screen that opened this
// one, and the screen ended. Jobs are added on the job screen of the job program.
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "get/accounts.h"

namespace {

memory_module *const running_screen = nullptr;

std::string prompt_text(const char *label) {
  const uint16_t p = pmtlbl(label);
  return p ? get_element(running_screen, static_cast<int16_t>(p), 1) : std::string();
}

// The number typed, or "" after saying why it cannot be filed.
std::string new_number(PWS *w, int16_t db, uint16_t file, const char *what) {
  const std::string number = get_upper_trimmed(prompt_text("NUMBER"));
  std::string refusal;
  if (!file) {
    refusal = std::string("This company has no ") + what + " file.";
  } else if (number.empty()) {
    refusal = std::string("Type the ") + what + " number.";
  } else if (get_exact_number(db, file, number)) {
    refusal = std::string("The ") + what + " number " + number + " is already used.";
  }
  if (refusal.empty()) return number;
  w->pws_flags1 |= pws1_stay;
  msg_show(0, refusal.c_str());
  return "";
}

}  // namespace

extern "C" {

int32_t get_file_account(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const int16_t db = static_cast<int16_t>(db_current());
  const uint16_t file = get_table_file(db, get_gl_table, -1);
  const std::string number = new_number(w, db, file, "account");
  if (number.empty()) return 0;
  memory_module *r = rcalc(db, file);
  if (!r) return 0;
  fld_put(r, 1, 1, number.c_str());
  fld_put(r, 2, 1, prompt_text("DESC").c_str());
  fld_put(r, 11, 1, prompt_text("NOTE").c_str());
  const uint32_t flags = number[0] == '.' ? get_acct_center : 0;
  fld_put_dint(r, -20, 4, flags, 0);
  return get_file_and_hand_back(w, db, r);
}

}  // extern "C"
