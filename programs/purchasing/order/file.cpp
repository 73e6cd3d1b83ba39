// Filing a purchase order: the rights, the order's check, the number (stepped to a free one
// under the order file's filing lock), the earlier filing of a changed order taken out of its
// items' lists, the record written from the screen and listed in its items, auxiliary records,
// jobs and memorized order, the next number, and what the screen does after it (memorize,
// print, hand back, copy, show again, start a new order).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_print.h"
#include "programs/common/order_record.h"
#include "purchord.h"
#include "record/journal.h"

namespace {

constexpr uint16_t key_file = 320;
constexpr uint32_t po_class = 2, po_item = 26, right_add = 2, right_change = 4;
constexpr int number_steps_max = 100000;
constexpr size_t renumbered_max = 139;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A record buffer let go, and with it the lock it carries.
void free_module(memory_module *&m) {
  if (m) rcdmp(m);
  m = nullptr;
}

void put_link(memory_module *r, int16_t field, int16_t e, int64_t v) {
  fld_put_dint(r, field, e, low_word(v), high_word(v));
}

uint16_t day_of(const std::string &text) {
  return text.empty() ? 0 : str_to_date(text.c_str());
}

void show_mode(po_block *b, const char *mode) {
  po_put(b->pmt[ol_mode], mode);
  if (b->pmt[ol_mode]) prompt(0x2000, b->pmt[ol_mode]);
}

// A refusal of the check: said in a box, the cursor on the prompt's first line.
int32_t refuse(PWS *w, const char *message, uint16_t p) {
  msg_box_at(msg_framed | msg_caution, message, 0, 0, "", "");
  if (p) {
    w->cur_prompt = p;
    w->cur_line = 1;
  }
  w->pws_flags1 |= pws1_stay;
  return 1;
}

// 0 when the order may be filed, 1 when not (said, the cursor on the prompt).
int32_t check_order(PWS *w, po_block *b) {
  if (ck_required()) return 1;
  const uint16_t nm = b->pmt[ol_NM];
  const bool vendor =
      !b->no_vendor && !po_text(nm).empty() && (!po_text(b->pmt[ol_OO]).empty() || po_link(nm));
  if (!vendor) return refuse(w, "?Name error", nm);
  if (b->account_error) return refuse(w, "?Account error", b->account_error_prompt);
  if (b->inventory_error) return refuse(w, "?Inventory error", b->pmt[ol_IN]);
  if (po_text(b->pmt[ol_PO]).empty()) return refuse(w, "?Order number error", b->pmt[ol_PO]);
  return 0;
}

// The lines of the screen: while the item prompt has a line, or the quantity or description of
// the line holds something.
int32_t screen_lines(const po_block *b) {
  int32_t n = 0;
  const int32_t items = po_lines(b->links.in[0]);
  while (n < po_max_lines) {
    const int next = n + 1;
    if (next > items && po_text(b->pmt[ol_QO], next).empty() &&
        po_text(b->pmt[ol_DS], next).empty())
      break;
    n = next;
  }
  return n;
}

// The order in doc_rec (new, or emptied for a refile) filled from the screen, written once to
// have its address, and listed in its items, auxiliary records and jobs.
bool write_order(PWS *w, po_block *b, int16_t db) {
  memory_module *doc = b->doc_rec;
  doc_put_columns(doc, b->column_prompt, b->column_field, b->column_count);
  w->pws_flags1 |= pws1_new_record;
  const int64_t dma = rcwrt(db, doc);
  if (!dma) return false;
  b->doc_dma = dma;
  if (!b->refiled && po_text(b->pmt[ol_NC]).empty()) fld_put(doc, po_fld_cycles, 0, "-1");

  const std::pair<po_label, int16_t> dates[] = {{ol_DT, po_item_date},
                                                {ol_SD, po_item_ship_date},
                                                {ol_CD, po_item_cd_date},
                                                {ol_LI, po_item_last_invoiced}};
  for (const auto &[label, item] : dates)
    fld_put_dint(doc, item, 2, day_of(po_text(b->pmt[label])), 0);
  put_link(doc, po_fld_number, 0, po_link(b->pmt[ol_NM]));
  if (const int64_t st = po_link(b->pmt[ol_ST])) put_link(doc, po_fld_terms, 0, st);

  uint32_t flags = acc_flags_to_bits(po_text(b->pmt[ol_FL]).substr(0, 19).c_str());
  if (b->refiled) flags |= po_flag_refiled;
  if (flags) fld_put_dint(doc, po_item_flags, 2, flags & 0xFFFF, 0);

  if (const int64_t memo = b->kept.memo_dma) {
    put_link(doc, po_fld_user1, 0, memo);
    ord_memorized_used(db, memo, day_of(po_text(b->pmt[ol_DT])));
    b->kept.memo_dma = 0;
  }

  for (int32_t n = 1, lines = screen_lines(b); n <= lines; ++n) {
    const auto e = static_cast<int16_t>(n);
    const int64_t item = po_link(b->links.in[0], n);
    put_link(doc, po_fld_ordered, e, item);
    if (item) {
      put_link(doc, po_fld_fr, e, po_link(b->links.in[1], n));
      put_link(doc, po_fld_co, e, po_link(b->links.in[2], n));
      put_link(doc, po_fld_ob, e, po_link(b->links.in[3], n));
    }
    const RelGL gl = po_account_at(b->links.ac, n);
    if (!gl.gl_account) continue;
    put_link(doc, po_fld_description, static_cast<int16_t>(2 * n - 1), gl.gl_account);
    // Links 2 to 5, each only while the one before it is set.
    if (gl.center1) {
      put_link(doc, po_fld_description, static_cast<int16_t>(2 * n), gl.center1);
      const std::pair<int16_t, int64_t> chain[] = {
          {po_fld_ship_via, gl.center2}, {po_fld_due, gl.center3}, {po_fld_user0, gl.center4}};
      for (const auto &[field, link] : chain) {
        if (!link) break;
        put_link(doc, field, e, link);
      }
    }
    if (gl.gl_job) put_link(doc, po_fld_cycles, e, gl.gl_job);
  }
  const RelGL head = po_account_at(b->links.ta, 1);
  if (head.gl_account) {
    put_link(doc, po_fld_unit_cost, 0, head.gl_account);
    const int64_t centers[4] = {head.center1, head.center2, head.center3, head.center4};
    for (int k = 0; k < 4 && centers[k]; ++k)
      put_link(doc, po_fld_unit_cost, static_cast<int16_t>(2 + k), centers[k]);
  }
  pur_link_order(db, doc, dma);
  return true;
}

void after_filing(PWS *w, po_block *b, int16_t db) {
  global_block *gb = globals_block();
  if (b->memorize_request) {
    w->handoff_dma = b->doc_dma;
    gb->open_arg = day_of(po_text(b->pmt[ol_DT]));
    screen(0x81, 1, 0, "MEMDOCSAVE");
    b->memorize_request = 0;
  }
  b->edit_mode = b->changed = 0;
  char pim[40] = {};
  up_setting(nullptr, -1, "PIM", pim, sizeof pim - 1);
  if (std::strchr(pim, '3')) {
    doc_print_run run;
    run.program = "zrk173";
    run.screen = "ZRK173";
    run.settle_ms = 250;
    doc_print_through(run);
  }
  if (!b->copy_request && !b->stay_request && doc_opened_from_line(w)) {
    doc_hand_back(w, b->doc_dma, po_text(b->pmt[ol_PO]));
    po_put(b->pmt[ol_NM], "");
    po_quit();
  } else if (b->copy_request) {
    po_put(b->pmt[ol_mode], "Add:");
    po_put(b->pmt[ol_FL], "");
    char next[40] = {};
    smod_next_number(db, "po", "po", 0, gb->station_id, next, sizeof next - 1);
    if (next[0]) po_put(b->pmt[ol_PO], next);
    po_put(b->pmt[ol_DT], b->default_date_text);
    po_put(b->pmt[ol_SD], "");
    b->copy_request = 0;
    b->changed = 1;
  } else if (b->stay_request) {
    free_module(b->doc_rec);
    w->pws_flags1 &= ~pws1_value_changed;
    po_load_order(w, db);
    w->pws_flags1 |= pws1_stay | pws1_keep_line;
    return;
  } else {
    po_reset_order_screen(w, db);
  }
  free_module(b->doc_rec);
  b->doc_dma = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
}

// The number of a new order made free under the filing lock: the typed one when no other order
// holds it, else the next free one (said, with both numbers, unless nobody watches).
void number_order(PWS *w, po_block *b, int16_t db) {
  module_ptr index(po_open_index(db, po_ix_number));
  const int32_t chars = std::clamp<int32_t>(
      index ? std::min<int32_t>(index_sig(index.get()), 30) : po_number_width, 1, 30);
  const std::string typed = po_text(b->pmt[ol_PO]);
  char number[32] = {};
  str_copy(typed.c_str(), number, chars);
  if (!number[0]) return;
  const int64_t self = b->doc_dma;
  if (doc_free_number(
          number, chars, [&](const char *n) { return po_find_number(db, n, self) != 0; },
          number_steps_max) != doc_number_step::assigned)
    return;
  po_put(b->pmt[ol_PO], number);
  if (!(w->pws_flags7 & pws7_unattended))
    msg_show(msg_plain, doc_number_used_message(typed, number, renumbered_max).c_str());
}

}  // namespace

void po_unlink_order(int16_t db, po_block *b) {
  if (b && b->doc_rec) pur_unlink_order(db, b->doc_rec, b->doc_dma);
}

int32_t po_file_order() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const bool shown = b->doc_rec != nullptr || b->doc_dma != 0;
  if (shown && !b->edit_mode) {
    if (b->copy_request || b->stay_request || w->pmt_ctl.end_key == key_file)
      after_filing(w, b, db);
    b->stay_request = 0;
    return 0;
  }
  // The rights hold for played keys too: a played key is no one's right.
  if (!up_has_right(po_class, po_item, shown ? right_change : right_add) ||
      (shown && WeBrokeLock(db, low_word(b->doc_dma), high_word(b->doc_dma)))) {
    free_module(b->doc_rec);  // the changes are given up, and with them the order's lock
    b->doc_dma = 0;
    po_reset_order_screen(w, db);
    b->stay_request = 0;
    return 0;
  }
  if (check_order(w, b)) {
    b->stay_request = 0;
    return 0;
  }
  if (!b->changed) {
    free_module(b->doc_rec);
    after_filing(w, b, db);
    b->stay_request = 0;
    return 0;
  }
  show_mode(b, "Filing...");
  if (shown && !w->auto_mode && doc_refile_declined()) {
    show_mode(b, "Change:");
    w->pws_flags1 |= pws1_stay;
    b->stay_request = 0;
    return 0;
  }

  module_ptr before;
  const int64_t shown_dma = b->doc_dma;
  const std::string typed_number = po_text(b->pmt[ol_PO]);
  const int64_t memo_dma = b->kept.memo_dma;
  bool filed = false, site_filed = false;
  {
    doc_delayed_write bracket;
    // One operation of the record engine: a refusal part way puts back all it wrote.
    rec_op_scope op(db);
    if (shown) {
      // The record is rewritten from a copy read under its lock. Change mode may hold the
      // record's lock without a buffer that carries it: that hold gives way to this one, which
      // goes with the buffer (and is let go with it).
      if (memory_module *locked =
              rcredlf(db, low_word(shown_dma), high_word(shown_dma), po_file(db))) {
        const bool bare = !b->doc_rec || !(b->doc_rec->flags & mmd_flag_locked_copy);
        free_module(b->doc_rec);
        b->doc_rec = locked;
        if (bare) rcdunlok(db, low_word(shown_dma), high_word(shown_dma));
      }
      before.reset(rctmp());
      if (before && b->doc_rec) rccpy(b->doc_rec, before.get());
      po_unlink_order(db, b);
      if (b->doc_rec) rcclr(b->doc_rec);
      b->refiled = 1;
    } else {
      free_module(b->doc_rec);
      b->doc_rec = rcalc(db, po_file(db));
      b->refiled = 0;
    }
    auto lock = std::make_unique<doc_filing_lock>(db, po_file(db));
    if (b->doc_rec && lock->held()) {
      if (!shown) number_order(w, b, db);
      if (acc_site_is("ASHCOMBE")) {
        // The site's routine runs without the filing lock, and a routine that files the order
        // itself answers nonzero. An empty one answers 0: the order is filed here as at any
        // site, its number made free again under the lock taken anew.
        lock->release();
        int32_t site_result = 0;
        site_filed =
            sb_call_export_result("sitecode", "bldpo_ashcombe", "", &site_result) == sb_ok &&
            site_result;
        if (!site_filed) {
          lock = std::make_unique<doc_filing_lock>(db, po_file(db));
          if (lock->held() && !shown) number_order(w, b, db);
        }
      }
      if (!site_filed && lock->held() && write_order(w, b, db) && rcwrt(db, b->doc_rec)) {
        if (b->refiled && before) acc_doc_event(b->doc_rec, before.get(), "PO", acc_event_filed);
        const std::string number = po_text(b->pmt[ol_PO]);
        doc_keep_last_key(w, number);
        if (!shown && !number.empty()) doc_advance_next_number(db, "po", "po", number.c_str());
        filed = true;
      }
    }
    if (!filed && !site_filed) op.fail();
  }
  if (site_filed) {
    b->stay_request = 0;
    return 0;
  }
  if (!filed) {
    // Nothing of it stays written: the screen keeps what was typed, to be filed again.
    if (shown && before && b->doc_rec)
      rccpy(before.get(), b->doc_rec);
    else
      free_module(b->doc_rec);
    b->doc_dma = shown_dma;
    b->kept.memo_dma = memo_dma;
    b->refiled = 0;
    po_put(b->pmt[ol_PO], typed_number);
    msg_show(msg_plain,
             "The order could not be filed: nothing of it was written, and it is kept on the "
             "screen to be filed again.");
    show_mode(b, shown ? "Change:" : "Add:");
    w->pws_flags1 |= pws1_stay;
    b->stay_request = 0;
    return 0;
  }
  before.reset();
  free_module(b->doc_rec);
  after_filing(w, b, db);
  b->stay_request = 0;
  return 0;
}
