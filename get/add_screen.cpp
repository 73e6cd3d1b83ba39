// "Add it now": when a lookup found nothing, the user may add the record on its add screen
// ("AR", "GL", ...), opened nested in the caller's screen; the new record's address comes back
// through the caller's handoff_dma, which the add screen's filing sets.
#include <cstring>
#include <string>

#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "get/accounts.h"

int64_t get_add_now(PWS *w, uint32_t flags, const char *question, const char *screen_name) {
  if ((w->pws_flags2 & pws2_no_add_name) || (w->pws_flags7 & pws7_unattended)) return 0;
  if (!msg_ask(flags | msg_yes_no, question, 0, 0)) return 0;
  global_block *g = globals_block();
  g->open_arg = 2;
  w->pws_flags1 |= pws1_adding_name;
  w->pws_flags1 &= ~pws1_value_changed;
  w->pws_flags3 &= ~pws3_input_changed;
  w->handoff_dma = 0;
  const uint16_t event = w->pmt_ctl.exit_code;
  std::string doc_key(w->last_doc_key, strnlen(w->last_doc_key, sizeof w->last_doc_key));
  std::string doc_key2(w->last_doc_key2, strnlen(w->last_doc_key2, sizeof w->last_doc_key2));
  w->launch_prompt = w->cur_prompt;
  w->launch_line = w->cur_line;
  // Modal: with a pool of screen threads the screen runs on another thread, and the lookup
  // needs the address it hands back.
  screen(1 | 0x80, 1, 0, screen_name);
  w->pws_flags1 |= pws1_value_changed | pws1_stay;
  str_copy(doc_key.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);
  str_copy(doc_key2.c_str(), w->last_doc_key2, sizeof w->last_doc_key2 - 1);
  w->pmt_ctl.exit_code = event;
  w->pws_flags1 &= ~pws1_adding_name;
  const int64_t added = w->handoff_dma;
  w->handoff_dma = 0;
  get_ui().store(0, std::memory_order_relaxed);
  g->open_arg = 0;
  return added;
}

int32_t get_file_and_hand_back(PWS *w, int16_t db, memory_module *r) {
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  if (!dma) return 0;
  if (PWS *parent = w->parent_pws) parent->handoff_dma = dma;
  w->pws_flags1 |= pws1_end_screen;
  return 1;
}
