// What the spines of the order and quotation programs do alike: the data block made once per
// work space, the start rights, the prompt cache and copy table, the System Defaults record and
// its accounts, the document handed over by the calling screen, and the frame of a new
// document (dates, defaults, heading prompts, next number, cursor).
#pragma once
#include <cstdint>
#include <cstring>

#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/search.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "platform/win/heap.h"
#include "programs/common/order_record.h"
#include "sales.h"

// Start-up
//
// The block of the program's slot, made (zeroed) on the work space's private heap the first
// time; null when it could not be made.
inline sales_block *frame_block(PWS *w, const sales_profile &p) {
  auto *b = static_cast<sales_block *>(w->lib_data[p.slot]);
  if (b) return b;
  b = static_cast<sales_block *>(win_heap_alloc(w->priv_heap, sizeof(sales_block), 1));
  if (!b) return nullptr;
  b->profile = &p;
  w->lib_data[p.slot] = b;
  msg_version(p.version, p.screen);
  return b;
}
// False when the running screen is not the program's (nothing to do); a user without access
// or the right to start also ends the screen.
bool frame_may_start(PWS *w, const sales_profile &p);
// Reads the rights ini keeps: the hold request into the work space; -> the right to limit
// salesman view.
bool frame_read_rights(PWS *w, const sales_profile &p);
// A setting of the System Defaults record, trimmed, against value (case-blind).
bool frame_setting_is(memory_module *defaults, int32_t scope, const char *key, const char *value);
// A default account of the System Defaults record: links 1 and 2 from field 1 at first, first+1.
RelGL frame_defaults_account(memory_module *defaults, int16_t first);

// The prompt cache, the copy table, the System Defaults record with the default receivable
// account, and the search state.
inline void frame_set_up(PWS *w, sales_block *b, const sales_profile &p) {
  w->pws_flags6 |= pws6_quiet_labels;
  for (uint16_t i = 0; i < p.label_count; ++i) b->pmt[i] = pmtlbl(p.labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  b->copy_count = p.copy_count;
  for (uint16_t i = 0; i < b->copy_count; ++i) {
    b->copy_prompts[i] = sales_prompt(b, p, p.copy[i].label);
    b->copy_fields[i] = p.copy[i].field;
  }
  if (!b->shared.sys_defaults)
    b->shared.sys_defaults = rcone(static_cast<int16_t>(w->db_number), 10);
  if (b->shared.sys_defaults) acc_defaults_loaded(b->shared.sys_defaults);
  b->acct_default_ar = frame_defaults_account(b->shared.sys_defaults, 7);
  dspaccount(&b->acct_default_ar, b->acct_default_ar_text, 40);
}

// No document, the scratch record, the heading kept, the search state emptied (title: the
// "!" prompt).
inline void frame_reset(sales_block *b, uint16_t title) {
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = 0;
  if (!b->search_tmp) b->search_tmp = rctmp();
  str_copy(title ? fld_text(nullptr, static_cast<int16_t>(title), 1) : "", b->title_text, 99);
  std::memset(b->search_key, 0, sizeof b->search_key);
  srch_init(&b->search);
}

// The document the calling screen handed over (its handoff_dma) and its kind; the keys of the
// work space kept for quit and the document taken as the one to show when it is an order or a
// quotation.
inline ord_kind frame_take_handed(PWS *w, sales_block *b, int64_t *handed) {
  PWS *parent = w->parent_pws;
  *handed = parent ? parent->handoff_dma : 0;
  const ord_kind kind = ord_record_kind(static_cast<int16_t>(w->db_number), *handed);
  if (kind == ord_kind_order || kind == ord_kind_quote) {
    str_copy(w->last_doc_key, b->shared.saved_doc_key, 99);
    str_copy(w->last_doc_key2, b->shared.saved_doc_key2, 99);
    b->shared.saved_doc_flag = w->last_doc_flag;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    b->doc_dma = *handed;
  }
  return kind;
}
// The hand-over is taken.
void frame_handed_taken(PWS *w);

// New documents
//
// The screen emptied; the date text rebuilt when the work date moved. -> the work date.
inline uint16_t frame_new_start(sales_block *b) {
  unhelp();
  rcclr(nullptr);
  const uint16_t today = acc_today(nullptr);  // the work date, else the system date
  if (today != b->work_date || !b->date_text[0]) {
    b->work_date = today;
    str_from_date8(today, b->date_text, sizeof b->date_text - 1);
  }
  return today;
}
// Ship via and terms of the System Defaults record; the default receivable account into "TA"
// as the document's; the default line account.
inline void frame_new_defaults(sales_block *b, uint16_t ship_via, uint16_t terms,
                               uint16_t receivable) {
  memory_module *defaults = b->shared.sys_defaults;
  if (defaults) {
    if (ship_via)
      fld_put_copy(nullptr, static_cast<int16_t>(ship_via), 1, fld_text(defaults, 2, 13));
    if (terms) fld_put_copy(nullptr, static_cast<int16_t>(terms), 1, fld_text(defaults, 2, 2));
  }
  b->acct_doc_ar = b->acct_default_ar;
  str_copy(b->acct_default_ar_text, b->acct_doc_ar_text, 39);
  sales_put_account(receivable, b->acct_doc_ar, b->acct_doc_ar_text);
  b->acct_default_line = frame_defaults_account(defaults, 13);
  dspaccount(&b->acct_default_line, b->acct_default_line_text, 40);
}
// The heading prompts: title, today, time, page, the message prompt shown.
inline void frame_heading(sales_block *b, uint16_t today, uint16_t title, uint16_t day,
                          uint16_t now, uint16_t page, uint16_t message) {
  sales_put(title, b->title_text);
  char text[40];
  sales_put(day, str_from_date8(today, text, sizeof text - 1));
  sales_put(now, acc_time_text());
  sales_put(page, str_from_int(acc_goto_page(0), text, sizeof text - 1));
  if (message) prompt(4, message);
}
// The defaults of the screen for every new document but the first; the next number into the
// number prompt.
void frame_new_number(uint16_t *new_count, const sales_profile &p, int16_t db, uint16_t number);
// The cursor on the first prompt, "Add:" and the caption.
void frame_new_cursor(PWS *w, const sales_profile &p, uint16_t mode);
