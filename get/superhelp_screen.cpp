// The stand-in search screens' handlers: the screen shows the record the help that opened it
// handed on, and its file key hands the record typed back to that help.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "get/accounts.h"
#include "get/superhelp.h"

namespace {

memory_module *const running_screen = nullptr;

void put(const char *label, const std::string &text) {
  if (const uint16_t p = pmtlbl(label))
    fld_put(running_screen, static_cast<int16_t>(p), 1, text.c_str());
}

}  // namespace

extern "C" {

int32_t get_search_start(const char *table) {
  PWS *w = pws_preamble();
  if (!w || !w->parent_pws) return 0;
  trace_scope t(get_trace::search_help);
  PWS *parent = w->parent_pws;
  const int64_t dma = parent->handoff_dma;
  parent->handoff_dma = 0;
  if (!dma || !table) return 0;
  const int16_t db = static_cast<int16_t>(db_current());
  const uint16_t file = get_table_file(db, table, -1);
  module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  if (!r || !file || acc_rec_fileno(r.get()) != file) return 0;
  put("NUMBER", get_element(r.get(), 1, 1));
  put("DESC", get_element(r.get(), 2, 1));
  return 1;
}

int32_t get_search_pick(const char *table) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::search_help);
  const int16_t db = static_cast<int16_t>(db_current());
  const uint16_t p = pmtlbl("NUMBER");
  const std::string number =
      get_upper_trimmed(p ? get_element(running_screen, static_cast<int16_t>(p), 1) : "");
  const uint16_t file = table ? get_table_file(db, table, -1) : 0;
  const int64_t dma = number.empty() ? 0 : get_exact_number(db, file, number);
  if (!dma) {
    w->pws_flags1 |= pws1_stay;
    msg_show(0,
             number.empty() ? "Type the number." : ("No record numbered " + number + ".").c_str());
    return 0;
  }
  if (PWS *parent = w->parent_pws) {
    parent->handoff_dma = dma;
    str_copy(number.c_str(), parent->func_arg, static_cast<int32_t>(sizeof parent->func_arg - 1));
  }
  w->pws_flags1 |= pws1_end_screen;
  return 1;
}

}  // extern "C"
