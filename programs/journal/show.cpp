// Showing a filed entry's own record on the screen, the journal's own search criteria, and the
// handlers whose work is the filing, browsing, voiding and import side of the journal: until
// those are built they answer without doing anything.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "journal.h"

namespace {

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return std::string(t, std::strcspn(t, "\xFF"));
}

}  // namespace

int32_t load_entry(PWS *w, int16_t db) {
  journal_block *b = jrn_block(w);
  if (!b || !b->doc_dma) return 0;
  const bool general = b->screen_kind == jrn_general;
  if (b->edit_mode) {
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_right(general ? 1 : 8, general ? 7 : 41, 4) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(0x2000000, "You have insufficient privileges to edit this record.");
      b->changed = b->edit_mode = 0;
      return 0;
    }
  }
  memory_module *r = rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), jrn_file(db));
  if (!r) {
    b->doc_dma = 0;
    return 0;
  }
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = r;
  w->pws_doc_word = 0;
  const std::string heading = jrn_text(b->pmt[jl_bang]), day = jrn_text(b->pmt[jl_date_display]),
                    now = jrn_text(b->pmt[jl_time]), message = jrn_text(b->pmt[jl_message]);
  rcclr(nullptr);
  jrn_put(b->pmt[jl_message], message);
  jrn_put(b->pmt[jl_date_display], day);
  jrn_put(b->pmt[jl_time], now);
  if (b->pmt[jl_UC]) load_defaults(b->pmt[jl_UC]);
  unhelp();
  jrn_put(b->pmt[jl_bang], heading);
  if (const uint16_t flags = jrn_flags(r)) {
    char letters[40] = {};
    acc_bits_to_flags(flags, letters, sizeof letters - 1);
    jrn_put(b->pmt[jl_FL], letters);
    b->void_shown = (flags & jrn_flag_void) ? 1 : 0;
  }
  b->tj_dma = fld_dint(r, jrn_fld_number, 1);
  for (int i = 0; i < b->column_count; ++i)
    if (b->column_prompt[i] && b->column_field[i])
      jrn_put(b->column_prompt[i], element(r, static_cast<int16_t>(b->column_field[i]), 0));
  for (int16_t n = 1, last = static_cast<int16_t>(fld_text_count(r, jrn_fld_description));
       n <= last; ++n)
    jrn_put(b->pmt[jl_DS], element(r, jrn_fld_description, n), n);
  for (int16_t n = 1, last = static_cast<int16_t>(fld_text_count(r, jrn_fld_quantity)); n <= last;
       ++n) {
    std::string q = element(r, jrn_fld_quantity, n);
    if (q.empty()) continue;
    const bool out = q[0] == '-';
    if (out) q.erase(0, 1);
    char text[40] = {};
    str_copy(q.c_str(), text, 30);
    str_insert_point(text, 4, sizeof text - 1);
    str_trim_zeros(text);
    jrn_put(b->pmt[out ? jl_QO : jl_QU], text, n);
  }
  jrn_totals(b);
  jrn_put(b->pmt[jl_mode], b->edit_mode ? "Change:" : "Select:");
  const std::string number = jrn_text(b->pmt[jl_NO]);
  str_copy(number.c_str(), w->last_doc_key, 99);
  str_copy(number.c_str(), w->last_doc_key2, 99);
  w->last_doc_flag = number.empty() ? 0 : 1;
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  menu_set_caption(("General Jrn (" + number + ")").c_str());
  return 1;
}

int32_t match_entry(PWS *w, int16_t, bool prompt_mode) {
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  if (!prompt_mode) return 1;
  const uint16_t p = w->cur_prompt;
  switch (p) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
      return 0;
    default:
      return srch_pick(&b->search, srch_pick_prompt, p, nullptr, 0) ? 0 : 1;
  }
}

int32_t gj_next() {
  return 0;
}
int32_t gj_previous() {
  return 0;
}
int32_t gj_group() {
  return 0;
}
int32_t gj_delet() {
  return 0;
}
int32_t gj_superedit_tj() {
  return 0;
}
int32_t gj_say_void() {
  return 0xFFFE;
}
int32_t gj_mmd() {
  return 0;
}
int32_t gj_import_filename() {
  return 0;
}
