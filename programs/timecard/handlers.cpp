// The handlers of the whole ticket: taking a shown ticket for change when the user begins to
// type into it (`did_it_change`) and deleting it (`delet`).
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/ticket_record.h"
#include "timecard.h"

namespace {

constexpr uint32_t rights_class = 16, rights_item = 14, right_delete = 0x10;
constexpr uint16_t key_previous = 312, key_next = 313, key_group = 314;

int64_t link_of(uint16_t prompt, uint16_t line) {
  return prompt ? fld_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line)) : 0;
}

void put_link(uint16_t prompt, uint16_t line, int64_t v) {
  if (prompt)
    fld_put_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}

}  // namespace

void ticket_begin_edit(PWS *w) {
  tt_block *b = tt_block_of(w);
  if (!b || !b->ticket_dma || b->changed) return;
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  // What the user typed: the prompt's whole text and the line's values (an account's six).
  std::string whole;
  if (p) {
    const char *t = fld_text(nullptr, static_cast<int16_t>(p), 0);
    whole.assign(t, strnlen(t, 9999));
  }
  const int count = p && p == b->pmt[tt_GL] ? 6 : 1;
  int64_t values[6] = {};
  for (int k = 0; k < count; ++k) values[k] = link_of(static_cast<uint16_t>(p + k), line);
  const uint16_t ca = b->pmt[tt_CA];
  const std::string category = tt_line(ca, line);
  const int64_t category_item = link_of(ca, line);

  b->changed = 1;
  if (b->ticket_rec) sb_free_module(b->ticket_rec);
  b->ticket_rec = nullptr;
  ticket_show(w);
  // Refused (no right, or held by another user): the ticket stays shown as filed.
  if (!b->changed) return;
  if (p) {
    fld_put_copy(nullptr, static_cast<int16_t>(p), 0, whole.c_str());
    for (int k = 0; k < count; ++k) put_link(static_cast<uint16_t>(p + k), line, values[k]);
  }
  if (ca && ca != p) {
    tt_put(ca, line, category);
    put_link(ca, line, category_item);
  }
  redisplay();
}

int32_t tt_did_it_change() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key == key_previous || key == key_next || key == key_group) return 0;
  ticket_begin_edit(w);
  return 0;
}

int32_t tt_delet() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  if (!up_has_right(rights_class, rights_item, right_delete)) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t kept = b->changed;
  ticket_begin_edit(w);
  uint16_t flags = 0;
  if (b->ticket_rec) {
    uint8_t raw[2] = {};
    fld_raw_copy(b->ticket_rec, tt_field::flag_word, raw, 2);
    flags = get_u16le(raw);
  }
  if (flags & tt_flag_paid)
    msg_show(msg_refusal, "You MUST refile the paycheck\nafter deleting the timeticket");
  // Only a ticket held for change can go: another user holding it keeps it.
  if (b->ticket_dma && b->ticket_rec && b->changed &&
      msg_ask(msg_framed, "Delete this record", 0, 0)) {
    const uint16_t at = b->pmt[tt_status];
    tt_put(at, 1, "Deleting...");
    if (at) prompt(0x2000, at);
    start_delayed_write();
    acc_doc_event(b->ticket_rec, nullptr, tt_table_name, acc_event_deleted);
    ticket_unpost(w, db);
    const int32_t gone = rcdel(db, b->ticket_rec);
    end_delayed_write();
    if (!gone) {
      // Refused by the engine (it says why): the ticket stays, held for change.
      tt_put(at, 1, "Change:");
      return 0;
    }
    b->ticket_rec = nullptr;
    b->ticket_dma = 0;
    str_copy(tt_line(b->pmt[tt_bang], 1).c_str(), b->bang_text, 99);
    ticket_new(w);
    return 1;
  }
  b->changed = kept;
  if (!kept) tt_put(b->pmt[tt_status], 1, "Select:");
  return 0;
}
