// The invoice program's frame: its state block in each work space, the start of the screen
// (ini: rights, the prompt cache, the copy table, the settings and the hand-over of a document)
// and its end (quit).
#include <cstring>

#include "billing.h"
#include "card_payments.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/printers.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/screen.h"
#include "currency.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/string.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "si_prompt.h"

namespace {

constexpr int16_t system_defaults_slot = 10;
constexpr uint32_t up_flag_two_decimals = 0x200000;   // the "UP" prompt has two decimals
constexpr uint32_t up_flag_four_decimals = 0x800000;  // the "UP" prompt has four decimals

// The invoice's rights: class 4, item 9 (22 on the point-of-sale screen).
constexpr uint32_t rights_class = 4;
constexpr uint32_t access_invoice = 4;
constexpr uint32_t right_open = 1;
constexpr uint32_t right_hold = 0x8000;
constexpr uint32_t right_sales = 0x100;
constexpr uint32_t access_extra = 0x8000000;
constexpr uint32_t period_rights_class = 1, period_right_item = 15;

bool setting_is(int32_t scope, const char *key, char letter) {
  char v[8] = "";
  up_setting(nullptr, scope, key, v, sizeof v - 1);
  return v[0] == letter;
}

// System Defaults field 2 element 42 as the inventory adjustments' costing flags.
uint16_t costing_flags_of(const char *text) {
  switch (str_to_int(text)) {
    case 2:
      return 0x2;
    case 3:
      return 0x40;
    case 4:
      return 0x80;
    case 5:
      return 0x20;
    default:
      return 1;
  }
}

// A default account: the first two links of elements (first, first + 1) of field 1.
void read_default(const si_block *b, int16_t first, RelGL *gl, char *text) {
  *gl = RelGL{};
  gl->gl_account = si_defaults_link(b, first);
  gl->center1 = si_defaults_link(b, static_cast<int16_t>(first + 1));
  if (text) dspaccount(gl, text, 40);
}

// The "UP" prompt's flag word (screen record field 34) and its picture widened or narrowed as
// the setting "UNIT PRICE DECIMALS" asks.
void apply_unit_price_decimals(PWS *w, si_block *b) {
  const uint16_t up = si_pmt(b, si_UP);
  memory_module *rec = w->screen_rec;
  if (!up || !rec) return;
  const int16_t p = static_cast<int16_t>(up);
  uint64_t flags = std::strtoull(fld_text(rec, scr_field::flags, p), nullptr, 10);
  char setting[8] = "";
  up_setting(nullptr, 0, "UNIT PRICE DECIMALS", setting, sizeof setting - 1);
  char picture[300];
  str_copy(fld_text(rec, scr_field::mask, p), picture, 299);
  bool changed = false;
  if (setting[0] == '4' && (flags & up_flag_two_decimals)) {
    std::strncat(picture, "##", sizeof picture - std::strlen(picture) - 1);
    flags = (flags & ~uint64_t{up_flag_two_decimals}) | up_flag_four_decimals;
    changed = true;
  } else if (setting[0] == '2' && (flags & up_flag_four_decimals)) {
    const size_t n = std::strlen(picture);
    picture[n >= 2 ? n - 2 : 0] = 0;
    flags = (flags & ~uint64_t{up_flag_four_decimals}) | up_flag_two_decimals;
    changed = true;
  }
  if (changed) {
    fld_put_copy(rec, scr_field::mask, p, picture);
    fld_put_copy(rec, scr_field::flags, p, std::to_string(flags).c_str());
    // The prompt array was built from the record before: its field editor takes the decimals
    // from there, and would take four typed decimals of a price as two (ten as a thousand).
    if (prompt_rec *r = pws_prompt_slot(w, up)) {
      r->flags = (r->flags & ~(up_flag_two_decimals | up_flag_four_decimals)) |
                 static_cast<uint32_t>(flags & (up_flag_two_decimals | up_flag_four_decimals));
    }
  }
  b->up_mode = (flags & up_flag_two_decimals) ? 2 : (flags & up_flag_four_decimals) ? 4 : 0;
}

// A scan can begin at the header prompts and the line prompts: the scanner's lead character
// ends their input.
void add_scan_exit_keys(PWS *w, si_block *b) {
  const printer_state *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  memory_module *rec = w->screen_rec;
  if (!ps || !ps->wedge_lead[0] || !rec) return;
  const char lead = ps->wedge_lead[0];
  auto add = [&](uint16_t p) {
    if (!p) return;
    char keys[300];
    str_copy(fld_text(rec, scr_field::exit_keys, static_cast<int16_t>(p)), keys, 299);
    if (str_find_char(keys, lead) >= 0) return;
    str_insert_char(keys, lead, 1, 299);
    fld_put_copy(rec, scr_field::exit_keys, static_cast<int16_t>(p), keys);
  };
  const uint16_t from = si_pmt(b, si_QO), to = si_pmt(b, si_TX);
  if (from && to)
    for (uint16_t p = from; p <= to; ++p) add(p);
  add(si_pmt(b, si_NM));
  add(si_pmt(b, si_SI));
  add(si_pmt(b, si_DT));
}

// The salesman of the signed-on user: the employee whose name record has the user's name as
// its ID (only an exact match counts), kept as its record and code.
void find_salesman(si_block *b, uint16_t db) {
  b->rep_dma = 0;
  b->rep_code[0] = 0;
  char user[31];
  str_copy(globals_block()->user_name, user, 30);
  str_trim(user);
  str_upper(user);
  const auto d = static_cast<int16_t>(db);
  const uint16_t file = user[0] ? dadfil(d, get_name_table) : 0;
  if (!file) return;
  si_module_ptr index(idx_open(d, static_cast<int16_t>(file), 1));
  if (!index) return;
  uint8_t element[96] = {};
  std::memcpy(element, user, std::strlen(user));
  const int64_t found = ixbest(d, index.get(), element);
  index.reset();
  if (!found) return;
  const si_module_ptr name = si_read(d, found, file);
  if (!name) return;
  char id[40];
  str_copy(fld_text(name.get(), 1, 1), id, sizeof id - 1);
  str_upper(id);
  if (std::strcmp(id, user) != 0 || !(fld_dint(name.get(), -2, 2) & get_name_employee)) return;
  b->rep_dma = found;
  str_copy(fld_text(name.get(), 1, 1), b->rep_code, 9);
}

// A memorized document handed over: the invoice it names shown as a new invoice.
void open_memorized(PWS *w, si_block *b, uint16_t db) {
  memory_module *memo = rcred(static_cast<int16_t>(db), static_cast<uint32_t>(b->doc_dma),
                              static_cast<uint32_t>(static_cast<uint64_t>(b->doc_dma) >> 32));
  const int64_t invoice = memo ? fld_dint(memo, 1, 0) : 0;
  if (memo) sb_free_module(memo);
  if (!invoice) {
    b->doc_dma = 0;
    return;
  }
  b->memo_dma = b->doc_dma;
  b->doc_dma = invoice;
  b->edit_mode = 0;
  w->pws_flags1 &= ~pws1_value_changed;
  const int64_t memo_dma = b->memo_dma;
  si_show_invoice(w, db);
  b->memo_dma = memo_dma;
  global_block *gb = globals_block();
  si_put(b, si_mode, "Add:");
  char number[40] = "";
  smod_next_number(db, "si", "si", 0, gb->station_id, number, sizeof number - 1);
  if (number[0]) si_put(b, si_SI, number);
  char today[12];
  si_put(b, si_DT, str_from_date8(acc_today(nullptr), today, sizeof today));
  for (si_label l : {si_OD, si_SD, si_DD, si_PD}) si_put(b, l, "");
  const uint16_t pd = si_pmt(b, si_PD);
  if (pd) fld_put_copy(nullptr, static_cast<int16_t>(pd + 1), 1, "");
  b->paid_amount = 0;
  si_put(b, si_FL, "");
  for (si_label l : {si_CR, si_SO}) {
    si_put(b, l, "");
    si_put_link(b, l, 0);
  }
  if (b->doc_rec) sb_free_module(b->doc_rec);
  if (b->tj_rec) sb_free_module(b->tj_rec);
  b->doc_rec = b->tj_rec = nullptr;
  b->doc_dma = 0;
  b->edit_mode = b->entered = 0;
}

}  // namespace

si_block *si_current() {
  PWS *w = pws_preamble();
  return w ? static_cast<si_block *>(w->lib_data[lib_slot::billing]) : nullptr;
}

extern "C" {

void ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  const si_profile &prof = si_current_profile();
  w->prog_name = prof.program_name;
  auto *b = static_cast<si_block *>(w->lib_data[lib_slot::billing]);
  if (!b) {
    b = static_cast<si_block *>(win_heap_alloc(w->priv_heap, sizeof(si_block), 1));
    if (!b) return;
    w->lib_data[lib_slot::billing] = b;
    msg_version(prof.version, prof.version_program);
  }
  b->pos_mode = (prof.features & si_feature_pos) && acc_screen_is(0, "POS", 0) ? 1 : 0;
  if (!b->pos_mode && !acc_screen_is(0, "SI", 0) &&
      !(prof.own_screen && acc_screen_is(0, prof.own_screen, 0)))
    return;

  const uint32_t item = b->pos_mode ? 22 : 9;
  if (!up_has_access(access_invoice) || !up_has_right(rights_class, item, right_open) ||
      !fld_slot_mmd(0, 0)) {
    w->pws_flags1 |= pws1_end_screen;
    return;
  }
  // The further rights, read quietly.
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(rights_class, item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  b->any_period_right = up_has_right(period_rights_class, period_right_item, right_hold) ? 1 : 0;
  b->sales_right = up_has_right(rights_class, item, right_sales) ? 1 : 0;
  b->access_bit = up_has_access(access_extra) ? 1 : 0;
  w->pws_flags1 &= ~pws1_quiet;

  // The prompt cache: a label the screen lacks stays 0, quietly.
  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < si_label_count; ++i)
    if (prof.labels[i]) b->pmt_cache[i] = pmtlbl(prof.labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;

  b->copy_count = 0;
  for (uint16_t i = 0; i < prof.copy_count && i < si_copy_max; ++i) {
    b->copy_prompts[i] = si_pmt(b, prof.copy_table[i].label);
    b->copy_fields[i] = prof.copy_table[i].field;
    ++b->copy_count;
  }

  const uint16_t db = w->db_number;
  if (!b->sys_defaults) {
    b->sys_defaults = rcone(static_cast<int16_t>(db), system_defaults_slot);
    acc_defaults_loaded(b->sys_defaults);
  }
  read_default(b, 7, &b->acct_def_a, b->acct_def_a_text);
  read_default(b, 9, &b->acct_def_b, b->acct_def_b_text);
  read_default(b, 11, &b->acct_def_c, b->acct_def_c_text);
  read_default(b, 13, &b->acct_def_d, b->acct_def_d_text);
  read_default(b, 51, &b->acct_def_e, b->acct_def_e_text);
  read_default(b, 59, &b->acct_def_f, nullptr);
  read_default(b, 61, &b->acct_def_i, nullptr);
  read_default(b, 65, &b->acct_def_h, b->acct_def_h_text);
  read_default(b, 81, &b->acct_def_g, b->acct_def_g_text);
  if (!b->acct_def_i.gl_account) b->acct_def_i.gl_account = b->acct_def_a.gl_account;
  b->costing_flags = costing_flags_of(si_defaults_text(b, 42));

  apply_unit_price_decimals(w, b);
  b->allow_order_summary = setting_is(-1, "ALLOW ORDER SUMMARY", 'Y');
  // The supervisor's password is not kept in the clear: the supervisor question checks the
  // answer against the company's stored hash (acc_ask_supervisor).
  std::memset(b->supervisor_pw, 0, sizeof b->supervisor_pw);
  b->lsv = b->sales_right && setting_is(-1, "LSV", 'Y');
  const bool prepay_settings = prof.features & si_feature_prepay_settings;
  b->report_prepay = prepay_settings && setting_is(-1, "REPORT PREPAY", 'Y');
  b->category_pricing = prepay_settings && setting_is(-1, "CATEGORY PRICING", 'Y');

  pos_setup(w);
  // Card charges a run of this station that stopped short left open are settled, or shown.
  si_card_recover(w);
  global_block *gb = globals_block();
  if (gb->xc_state == 2 && si_pmt(b, si_XC)) vanish(si_pmt(b, si_XC), -1);

  w->date_prompt = static_cast<int16_t>(si_pmt(b, si_DT));
  b->doc_rec = nullptr;
  b->doc_dma = 0;
  if (!b->search_tmp) b->search_tmp = rctmp();
  str_from_date8(acc_today(nullptr), b->doc_date_text, sizeof b->doc_date_text);
  str_copy(si_text(b, si_title).c_str(), b->title_text, sizeof b->title_text - 1);

  find_salesman(b, db);
  add_scan_exit_keys(w, b);

  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  b->search.at_pmt = si_pmt(b, si_mode);
  b->search.bang_pmt = si_pmt(b, si_title);
  srch_init(&b->search);

  b->doc_dma = 0;
  si_new_invoice(db);
  if (prof.features & si_feature_page_at_ini) acc_goto_page(1);
  if (gb->system_flags & gb_sys_open_transact) trn_open_screen(db);

  // The invoice file in the standard-file cache, where the number lookups and the record
  // kinds find it.
  si_invoice_file(static_cast<int16_t>(db));
  // A document handed over by the screen that opened this one.
  b->saved_doc_key[0] = 0;
  PWS *parent = w->parent_pws;
  b->doc_dma = parent ? parent->handoff_dma : 0;
  const auto lo = static_cast<uint32_t>(b->doc_dma);
  const auto hi = static_cast<uint32_t>(static_cast<uint64_t>(b->doc_dma) >> 32);
  // The kind is told by the record itself: nothing reads records for the kind test by address.
  si_module_ptr handed(b->doc_dma > 0 ? rcred(static_cast<int16_t>(db), lo, hi) : nullptr);
  if (handed && acc_rec_is(lo, hi, handed.get(), "SI")) {
    str_copy(w->last_doc_key, b->saved_doc_key, sizeof b->saved_doc_key - 1);
    str_copy(w->last_doc_key2, b->saved_doc_key2, sizeof b->saved_doc_key2 - 1);
    b->saved_doc_flag = static_cast<uint16_t>(w->last_doc_flag);
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    si_show_invoice(w, db);
  } else if (handed && (prof.features & si_feature_memorize) &&
             acc_rec_is(lo, hi, handed.get(), "MEMORIZE")) {
    open_memorized(w, b, db);
  } else {
    b->doc_dma = 0;  // a record of another kind is not the invoice's
  }
  if (parent) parent->handoff_dma = 0;
}

void quit() {
  PWS *w = pws_preamble();
  if (!w) return;
  auto *b = static_cast<si_block *>(w->lib_data[lib_slot::billing]);
  if (b) {
    w->pws_flags8 |= pws8_quitting;
    const uint32_t normal_end = w->pws_flags3 & pws3_normal_end;
    w->pws_flags3 &= ~(pws3_normal_end | pws3_quit_now);
    unhelp();
    if ((b->edit_mode || b->entered) && !msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) {
      globals_block()->run_state.store(gb_running);
      w->pws_flags8 &= ~pws8_quitting;
      return;
    }
    // Answered: the end entries run quit once more, which then asks nothing. What a refile
    // that failed undid goes back first, so that the records agree with the filed invoice.
    si_restore_reversed(w, w->db_number);
    b->edit_mode = b->entered = 0;
    w->pws_flags8 &= ~pws8_quitting;
    w->pws_flags3 |= normal_end;
    for (memory_module **m : {&b->tj_rec, &b->doc_rec, &b->search_tmp, &b->sys_defaults}) {
      if (*m) sb_free_module(*m);
      *m = nullptr;
    }
    si_pole_close();
    si_open_currency(w, 0, 0);
    WarnPWSLockSet();
    w->last_doc_key[0] = 0;
    w->last_doc_key2[0] = 0;
    trn_pending_text()[0] = 0;
  }
  w->pws_flags1 |= pws1_end_screen;
  if (w->parent_pws) {
    w->parent_pws->launch_prompt = 0;
    w->parent_pws->launch_line = 0;
  }
  if (b && b->saved_doc_key[0]) {
    str_copy(b->saved_doc_key, w->last_doc_key, sizeof w->last_doc_key - 1);
    str_copy(b->saved_doc_key2, w->last_doc_key2, sizeof w->last_doc_key2 - 1);
    w->last_doc_flag = static_cast<int16_t>(b->saved_doc_flag);
  } else {
    w->last_doc_key[0] = 0;
    w->last_doc_key2[0] = 0;
  }
}

}  // extern "C"
