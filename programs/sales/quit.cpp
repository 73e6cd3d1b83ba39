// Leaving the order and quotation screens: the question when changes would be lost, and the
// records ini and the loading hold released.
#include <cstring>

#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "sales.h"

namespace {

void restore_keys(PWS *w, const sales_shared &s) {
  std::memcpy(w->last_doc_key, s.saved_doc_key, sizeof w->last_doc_key);
  std::memcpy(w->last_doc_key2, s.saved_doc_key2, sizeof w->last_doc_key2);
  w->last_doc_flag = s.saved_doc_flag;
}

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

void release_all(PWS *w, sales_block *b) {
  release(&b->doc_rec);
  release(&b->search_tmp);
  release(&b->shared.sys_defaults);
  WarnPWSLockSet();
  w->pws_flags1 |= pws1_end_screen;
  if (PWS *parent = w->parent_pws) {
    parent->launch_prompt = 0;
    parent->launch_line = 0;
  }
  if (b->shared.saved_doc_key[0]) restore_keys(w, b->shared);
}

}  // namespace

int16_t sales_quit(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b) return 0;
  const bool quote = sales_is_quote(P);
  const uint32_t kept = w->pws_flags3 & pws3_normal_end;
  w->pws_flags3 &= ~pws3_normal_end;
  bool ask = false;
  if (quote) {
    // The quotation asks also for a new one with a name typed, whatever the screen's mode.
    const uint16_t nm = sales_prompt(b, P, sl_NM);
    const char *name = nm ? fld_text(nullptr, static_cast<int16_t>(nm), 1) : "";
    const bool typed = name[0] && static_cast<unsigned char>(name[0]) != 0xFF;
    ask = b->edit_mode || (!b->doc_dma && typed);
  } else {
    ask = (b->edit_mode || b->changed) && !(w->pws_flags12 & pws12_load_only);
  }
  if (ask && !msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) {
    w->pws_flags3 |= kept;
    w->pws_flags1 &= ~pws1_end_screen;
    return 0;
  }
  w->pws_flags3 |= kept;
  if (!quote) {
    w->last_doc_key[0] = 0;
    w->last_doc_key2[0] = 0;
  }
  release_all(w, b);
  sales_open_currency(w, static_cast<int16_t>(w->db_number), 0);
  if (sales_has(P, sales_feature_handler_done)) w->pws_flags14 |= pws14_handler_done;
  return 0;
}
