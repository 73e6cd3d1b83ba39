// The purchase order's frame: the entry routine, the block of a work space, ini with its access
// and right, the labels, the column table, the default accounts and the hand-over of an order or
// a memorized order, the reset to a blank order and the screen handlers setkey, clear,
// savefile, view, quit, next, previous and group.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "platform/win/heap.h"
#include "programs/common/browse.h"
#include "programs/common/doc_frame.h"
#include "purchord.h"

namespace {

// Access and rights: the program's access bit and its right (class, item).
constexpr uint32_t po_access = 0x100000, po_class = 2, po_item = 26;
constexpr uint32_t right_start = 0x1, right_hold = 0x8000;

// The memorized documents' table: the record kinds of the access library do not name it.
constexpr char memorized_table[] = "MEMORIZE";

// The System Defaults record: account links (field 1) and setting texts (field 2).
constexpr int16_t defaults_links = 1, defaults_texts = 2, defaults_terms = 1;

struct column_pair {
  po_label label;
  uint16_t field;
};
constexpr column_pair columns[po_columns] = {
    {ol_PO, po_fld_number},
    {ol_QO, po_fld_ordered},
    {ol_ND, po_fld_due},
    {ol_DS, po_fld_description},
    {ol_UC, po_fld_unit_cost},
    {ol_FR, po_fld_fr},
    {ol_NC, po_fld_cycles},
    {ol_CO, po_fld_co},
    {ol_OB, po_fld_ob},
    {ol_TR, po_fld_terms},
    {ol_SV, po_fld_ship_via},
    {po_label(ol_user0 + 0), po_fld_user0},
    {po_label(ol_user0 + 1), po_fld_user1},
    {po_label(ol_user0 + 2), 14},
    {po_label(ol_user0 + 3), 15},
    {po_label(ol_user0 + 4), 16},
    {po_label(ol_user0 + 5), 17},
    {po_label(ol_user0 + 6), 18},
    {po_label(ol_user0 + 7), 19},
    {po_label(ol_user0 + 8), 20},
    {po_label(ol_user0 + 9), 21},
    {ol_OO, po_fld_oo},
    {ol_CC, po_fld_cycle_code},
};

// A record buffer let go, and with it the lock it carries.
void free_module(memory_module *&m) {
  if (m) rcdmp(m);
  m = nullptr;
}

int64_t defaults_link(const po_block *b, int16_t element) {
  return b->kept.defaults ? fld_dint(b->kept.defaults, defaults_links, element) : 0;
}
const char *defaults_text(const po_block *b, int16_t element) {
  const char *t = b->kept.defaults ? fld_text(b->kept.defaults, defaults_texts, element) : "";
  return t ? t : "";
}

// A default account: links 1 and 2 from System Defaults field 1 at first and first + 1 (the
// others 0), with its text.
void read_default(const po_block *b, int16_t first, RelGL *gl, char *text, int width) {
  *gl = RelGL{};
  gl->gl_account = defaults_link(b, first);
  gl->center1 = defaults_link(b, static_cast<int16_t>(first + 1));
  dspaccount(gl, text, width);
}

std::string next_number(int16_t db) {
  char out[40] = {};
  smod_next_number(db, "po", "po", 0, globals_block()->station_id, out, sizeof out - 1);
  return out;
}

std::string first_line(const char *t) {
  if (!t) return "";
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

void cache_labels(PWS *w, po_block *b) {
  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < ol_label_count; ++i) b->pmt[i] = pmtlbl(po_labels[i]);
  static constexpr const char *ta[5] = {"TA1", "TA2", "TA3", "TA4", "TA5"};
  static constexpr const char *ac[5] = {"AC1", "AC2", "AC3", "AC4", "AC5"};
  static constexpr const char *in[3] = {"IN1", "IN2", "IN3"};
  b->links.ta[0] = b->pmt[ol_TA];
  b->links.ac[0] = b->pmt[ol_AC];
  b->links.in[0] = b->pmt[ol_IN];
  for (int k = 0; k < 5; ++k) {
    b->links.ta[k + 1] = pmtlbl(ta[k]);
    b->links.ac[k + 1] = pmtlbl(ac[k]);
  }
  for (int k = 0; k < 3; ++k) b->links.in[k + 1] = pmtlbl(in[k]);
  w->pws_flags6 &= ~pws6_quiet_labels;
}

// A MEMORIZE record handed over: the order it names comes up as a new one that keeps the
// memorized record for filing.
void open_memorized(PWS *w, po_block *b, int16_t db, int64_t memo_dma) {
  b->kept.memo_dma = memo_dma;
  memory_module *memo = rcred(db, low_word(memo_dma), high_word(memo_dma));
  const int64_t order = memo ? fld_dint(memo, 1, 1) : 0;
  if (memo) sb_free_module(memo);
  if (order) {
    b->doc_dma = order;
    po_load_order(w, db);
    // Showing the order brings its own memorized record; the one handed over stays.
    b->kept.memo_dma = memo_dma;
  }
  po_put(b->pmt[ol_mode], "Add:");
  po_put(b->pmt[ol_FL], "");
  if (const std::string n = next_number(db); !n.empty()) po_put(b->pmt[ol_PO], n);
  po_put(b->pmt[ol_DT], b->default_date_text);
  po_put(b->pmt[ol_SD], "");
  free_module(b->doc_rec);
  b->doc_dma = 0;
  b->changed = 0;
  b->edit_mode = 0;
}

}  // namespace

const char *const po_labels[ol_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "!",  "@D", "@T", "@",
    "#",  "%",  "#M", "PO", "DT", "NM", "OB", "FR", "NC", "SD", "CD", "LI", "TR", "SV",
    "TA", "FL", "CO", "QO", "ND", "IN", "DS", "UC", "AC", "GT", "ST", "OO", "CC", "XC"};

int32_t purchord_entry() {
  globals_block();
  return 1;
}

po_block *po_block_of(PWS *w) {
  return w ? static_cast<po_block *>(w->lib_data[lib_slot::purchord]) : nullptr;
}

void po_reset_order_screen(PWS *w, int16_t db) {
  po_block *b = po_block_of(w);
  if (!b) return;
  unhelp();
  rcclr(nullptr);
  if (const uint16_t today = acc_today(nullptr);
      today != b->work_date_day || !b->default_date_text[0]) {
    b->work_date_day = today;
    str_from_date8(today, b->default_date_text, sizeof b->default_date_text - 1);
  }
  po_put(b->pmt[ol_DT], b->default_date_text);
  po_put(b->pmt[ol_SD], b->default_date_text);
  po_put(b->pmt[ol_TR], defaults_text(b, defaults_terms));
  acc_terms(0, defaults_text(b, defaults_terms), &b->terms_block, nullptr, 0);
  b->third_account = (b->terms_block.flags & po_terms_third) ? 1 : 0;

  b->header_account = b->ap_account;
  str_copy(b->ap_account_text, b->header_account_text, sizeof b->header_account_text - 1);
  po_put_account(b->links.ta, b->header_account, b->header_account_text);
  read_default(b, 15, &b->line_account, b->line_account_text, sizeof b->line_account_text);

  po_put(b->pmt[ol_bang], b->saved_mark);
  char day[12] = {};
  str_from_date8(b->work_date_day, day, sizeof day - 1);
  po_put(b->pmt[ol_date_display], day);
  po_put(b->pmt[ol_time], acc_time_text());
  po_put(b->pmt[ol_page], std::to_string(acc_goto_page(0)));
  if (b->pmt[ol_message]) {
    char message[sizeof w->pws_message + 1] = {};
    std::memcpy(message, w->pws_message, sizeof w->pws_message);
    po_put(b->pmt[ol_message], message);
    prompt(4, b->pmt[ol_message]);
  }
  // The screen's stored defaults count from the second blank order of the work space on: the
  // first one shows the screen as it was opened.
  if (b->reset_count++ != 0) load_defaults(0);
  // A blank order offers the screen's own ship-to choices again, not the last vendor's.
  if (const uint16_t st = b->pmt[ol_ST]; st && w->screen_rec && b->ship_list_built) {
    std::string list = b->ship_list;
    if (!list.empty()) list.pop_back();
    fld_put(w->screen_rec, scr_field::default_value, static_cast<int16_t>(st), list.c_str());
  }
  po_put(b->pmt[ol_PO], next_number(db));

  b->memorize_request = b->copy_request = b->stay_request = 0;
  b->no_vendor = b->account_error = b->inventory_error = 0;
  b->edit_mode = b->changed = 0;
  w->pws_doc_word = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  b->kept.memo_dma = 0;
  po_put(b->pmt[ol_mode], "Add:");
  menu_set_caption("Purchase Order");
}

int32_t po_ini() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->prog_name = "PO";
  po_block *b = po_block_of(w);
  if (!b) {
    b = static_cast<po_block *>(win_heap_alloc(w->priv_heap, sizeof(po_block), 1));
    if (!b) return 0;
    std::memset(static_cast<void *>(b), 0, sizeof *b);
    w->lib_data[lib_slot::purchord] = b;
    msg_version("12.1(C)", "PO");
  }
  // Only the purchase order screen, by its exact name.
  const char *screen = get_screen_name(0);
  if (int32_t differs = std::strcmp(screen ? screen : "", "PO")) return differs;

  if (!up_has_access(po_access) || !up_has_right(po_class, po_item, right_start) ||
      !fld_slot_mmd(0, 0)) {
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return 0;
  }
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(po_class, po_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  w->pws_flags1 &= ~pws1_quiet;

  cache_labels(w, b);
  b->column_count = po_columns;
  for (int i = 0; i < po_columns; ++i) {
    b->column_prompt[i] = b->pmt[columns[i].label];
    b->column_field[i] = columns[i].field;
  }
  const auto db = static_cast<int16_t>(w->db_number);
  if (!b->kept.defaults) b->kept.defaults = rcone(db, 10);
  if (b->kept.defaults) acc_defaults_loaded(b->kept.defaults);
  read_default(b, 5, &b->ap_account, b->ap_account_text, sizeof b->ap_account_text);
  read_default(b, 73, &b->alt_account, b->alt_account_text, sizeof b->alt_account_text);
  read_default(b, 1, &b->cash_account, b->cash_account_text, sizeof b->cash_account_text);

  w->date_prompt = static_cast<int16_t>(b->pmt[ol_DT]);
  free_module(b->doc_rec);
  b->doc_dma = 0;
  if (!b->key_texts) b->key_texts = rctmp();
  str_copy(first_line(fld_text(nullptr, static_cast<int16_t>(b->pmt[ol_bang]), 1)).c_str(),
           b->saved_mark, 99);
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  b->search_bang = b->pmt[ol_bang];
  b->search_mode = b->pmt[ol_mode];
  doc_search_init(&b->search, b->search_bang, b->search_mode, b->key_texts);
  po_reset_order_screen(w, db);
  b->kept.saved = 0;
  b->kept.saved_doc_key[0] = b->kept.saved_doc_key2[0] = 0;

  // A document handed over by the screen that opened this one.
  PWS *parent = w->parent_pws;
  const int64_t handed = parent ? parent->handoff_dma : 0;
  memory_module *r = handed > 0 ? rcred(db, low_word(handed), high_word(handed)) : nullptr;
  const int32_t file = r ? acc_rec_fileno(r) : 0;
  if (r) sb_free_module(r);
  if (file && file == po_file(db)) {
    str_copy(w->last_doc_key, b->kept.saved_doc_key, sizeof b->kept.saved_doc_key - 1);
    str_copy(w->last_doc_key2, b->kept.saved_doc_key2, sizeof b->kept.saved_doc_key2 - 1);
    b->kept.saved_doc_flag = static_cast<uint16_t>(w->last_doc_flag);
    b->kept.saved = 1;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    b->doc_dma = handed;
    po_load_order(w, db);
  } else if (file && file == dadfil(db, memorized_table)) {
    open_memorized(w, b, db, handed);
  }
  if (parent) parent->handoff_dma = 0;
  return 1;
}

int32_t po_setkey() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  if (po_match_order(w, db, 1)) return 0;
  const uint16_t p = w->cur_prompt;
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  doc_key k;
  const bool name_prompt = p == 10 || p == 13;
  if (name_prompt) k.flags |= 0x2000000;
  if (p == 23) k.flags |= 0x4000000;
  if (p == 22 || p == 38) k.mode = 0x80;
  if (p == 31) k.mode = 0x400;
  k.choice = p >= 60 && p <= 69;
  srch_state *s = &b->search;
  return doc_setkey(w, s, b->key_texts, k, [&] {
    if (!name_prompt || !s->key_link_out) return;
    // A vendor or ship-to key is the name whose ID it is; a text that names none is compared
    // with the name lines instead.
    const int64_t name = po_name_by_id(db, s->key_ptr ? s->key_ptr : "");
    *s->key_link_out = name;
    if (name) {
      s->key_resolved = 8;
    } else {
      for (uint16_t c = 1; c <= s->crit_count; ++c)
        if (s->crit_prompt[c] == p) s->crit_type[c] = srch_type_text;
    }
  });
}

int32_t po_clear() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!b) return 0;
  doc_clear_search(w, &b->search);
  free_module(b->doc_rec);
  b->doc_dma = 0;
  acc_goto_page(1);
  po_reset_order_screen(w, static_cast<int16_t>(w->db_number));
  doc_forget_last(w);
  return 0;
}

int32_t po_savefile() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  if (!b) return 0;
  doc_mark_file_request(w, &b->memorize_request, &b->copy_request, &b->stay_request);
  return po_file_order();
}

int32_t po_view() {
  PWS *w = pws_preamble();
  po_block *b = po_block_of(w);
  return b ? srch_view(&b->search) : 0;
}

int32_t po_quit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (po_block *b = po_block_of(w)) {
    if (!doc_quit_confirmed(w, b->edit_mode || b->changed)) return 0;
    // The changes are given up: the screen's end, which runs quit again, asks no more.
    b->changed = 0;
    b->edit_mode = 0;
    free_module(b->doc_rec);
    free_module(b->key_texts);
    b->search.key_rec = nullptr;
    free_module(b->kept.defaults);
    WarnPWSLockSet();
  }
  w->pws_flags1 |= pws1_end_screen;
  doc_release_parent(w);
  po_block *b = po_block_of(w);
  if (b && b->kept.saved) {
    str_copy(b->kept.saved_doc_key, w->last_doc_key, 99);
    str_copy(b->kept.saved_doc_key2, w->last_doc_key2, 99);
    w->last_doc_flag = static_cast<int16_t>(b->kept.saved_doc_flag);
    b->kept.saved = 0;
  } else {
    w->last_doc_key[0] = 0;
    w->last_doc_key2[0] = 0;
  }
  return 1;
}

int32_t po_next() {
  return browse_answer<int32_t>(po_browse_orders, 'N');
}

int32_t po_previous() {
  return browse_answer<int32_t>(po_browse_orders, 'P');
}

int32_t po_group() {
  return browse_answer<int32_t>(po_browse_orders, 'G');
}
