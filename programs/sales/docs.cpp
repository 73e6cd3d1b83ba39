// Ending or discarding the document on the screen: clear, savefile and delet of both programs.
#include <cstring>
#include <memory>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

constexpr uint32_t rights_class = 4;
constexpr uint32_t right_ask_delete = 0x0008;  // may be asked
constexpr uint32_t right_delete = 0x0010;      // may delete
constexpr uint16_t key_memorize = 352, key_save = 321, key_copy = 368;
constexpr int32_t doc_event_deleted = 2;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

bool has_right(uint32_t item, uint32_t bit) {
  PWS *w = trace_current_pws();
  w->pws_flags1 |= pws1_quiet;
  const bool yes = up_has_right(rights_class, item, bit) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  return yes;
}

void clear_common(const sales_profile &P, PWS *w, sales_block *b) {
  if (!(w->pws_flags9 & pws9_keep_search)) {
    srch_reset(&b->search);
    std::memset(b->search_key, 0, sizeof b->search_key);
    w->pick_list.flags &= ~db_pick_running;
  }
  w->pws_flags9 &= ~pws9_keep_search;
  release(&b->doc_rec);
  b->doc_dma = 0;
  acc_goto_page(1);
  sales_new_document(P, w->db_number);
  w->last_doc_key[0] = 0;
  w->last_doc_key2[0] = 0;
  w->last_doc_flag = 0;
}

// The question, and the rights behind it: true when the user said delete and may. Otherwise
// the mode prompt says the document is shown again.
bool confirmed(const sales_profile &P, sales_block *b, uint16_t mode_prompt) {
  const uint32_t item = P.rights_item;
  const uint16_t kept = b->edit_mode;
  sales_did_it_change(P);
  char answer[4] = "Q";
  const int32_t letter = acc_ask_delete(answer);
  if (letter == 'Q' || answer[0] == 'Q' || !has_right(item, right_delete)) {
    b->edit_mode = kept;
    if (!kept) sales_put(mode_prompt, "Select:");
    return false;
  }
  return true;
}

// Deletes the document of the block: true when it is gone. *copy gets the record as it was, for
// the event and the back-links. A refused delete leaves everything linked to it as it was.
bool delete_record(int16_t db, sales_block *b, uint16_t mode_prompt, module_ptr *copy) {
  copy->reset(rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), ord_file(db)));
  memory_module *r = b->doc_rec;
  if (!*copy || !r || !rcdel(db, r)) {
    msg_show(msg_plain, "The document could not be deleted; it is kept as it was.");
    sales_put(mode_prompt, b->edit_mode ? "Change:" : "Select:");
    return false;
  }
  b->doc_rec = nullptr;  // rcdel let it go
  return true;
}

}  // namespace

int16_t sales_clear(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (b) clear_common(P, w, b);
  return 0;
}

int16_t sales_savefile(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b) return 0;
  switch (w->pmt_ctl.end_key) {
    case key_memorize:
      if (sales_has(P, sales_feature_memorized)) b->save_req[0] = 1;
      break;
    case key_save:
      b->save_req[1] = 1;
      break;
    case key_copy:
      if (msg_ask(msg_default_no | msg_yes_no, "Copy this record", 10, 20)) b->save_req[2] = 1;
      break;
    default:
      break;
  }
  return sales_file(P);
}

namespace {

// The order forgets its links: its items', serial, lot and location records', its quotation's,
// the open quantities on order, the memorized document's use.
void order_deleted(sales_block *b, int16_t db, memory_module *copy) {
  sales_unlink_order(db, copy, b->doc_dma);
  ord_move_on_orders(db, ord_open_by_item(copy), {});
  if (b->shared.memo_dma) ord_memorized_unused(db, b->shared.memo_dma);
  b->shared.memo_dma = 0;
}

// The documents made from the quotation forget it: an order its quotation link, an invoice its
// field 3.
void quote_deleted(int16_t db, memory_module *copy) {
  const uint16_t order_file = ord_file(db);
  const int32_t made = fld_dint_count(copy, ord_link_quote);
  for (int32_t i = 1; i <= made; ++i) {
    const int64_t dma = ord_link(copy, ord_link_quote, static_cast<int16_t>(i));
    if (dma <= 0) continue;
    memory_module *d = rcredl(db, low_word(dma), high_word(dma));
    if (!d) continue;
    if (acc_rec_fileno(d) == order_file)
      ord_set_link(d, ord_link_quote, 1, 0);
    else
      fld_put_dint(d, 3, 0, 0, 0);
    rcwrtd(db, d);
  }
}

}  // namespace

// The rights, the question, the record, the event, then what the deleted document was linked
// to forgets it.
int16_t sales_delet(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b || !b->doc_dma) return 0;
  const uint32_t item = P.rights_item;
  const uint16_t mode = sales_prompt(b, P, sl_mode);
  if (!has_right(item, right_ask_delete) && !has_right(item, right_delete)) return 0;
  if (!confirmed(P, b, mode)) return 0;
  sales_put(mode, "Deleting...");
  if (mode) prompt(0x2000, mode);
  const int16_t db = static_cast<int16_t>(w->db_number);
  start_delayed_write();
  module_ptr copy;
  if (!delete_record(db, b, mode, &copy)) {
    end_delayed_write();
    return 0;
  }
  acc_doc_event(copy.get(), nullptr, "SO", doc_event_deleted);
  if (sales_is_quote(P))
    quote_deleted(db, copy.get());
  else
    order_deleted(b, db, copy.get());
  end_delayed_write();
  b->doc_dma = 0;
  b->edit_mode = 0;
  b->changed = 0;
  sales_new_document(P, w->db_number);
  return 0;
}
