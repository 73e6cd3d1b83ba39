// The paycheck program's frame: its entry and version answer, the labels and prompt table, the
// block of a work space, the start with its rights, settings, withholding tables and hand-over,
// the blank check, and the screen handlers setkey, clear, savefile, view and quit.
#include <cstring>
#include <string>

#include "common/biz/withhold.h"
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
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "platform/win/heap.h"
#include "programs/common/doc_frame.h"

namespace {

constexpr uint32_t payroll_access = 16;
constexpr uint32_t rights_class = 16, rights_item = 17, right_start = 0x1, right_hold = 0x8000;
constexpr uint32_t period_class = 1, period_item = 15;
constexpr uint16_t key_copy = 368, key_stay = 321;

// Rate pictures and the prompt flags of their implied decimals.
constexpr uint32_t rate_decimals_mask = 0x01F00000;
constexpr uint32_t rate_decimals3 = 0x400000;
constexpr uint32_t rate_decimals4 = 0x800000;

void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

std::string setting(memory_module *defaults, int32_t scope, const char *key) {
  char v[120] = {};
  up_setting(defaults, scope, key, v, sizeof v - 1);
  return v;
}

void refuse(PWS *w, pj_block *b) {
  w->pws_flags1 |= pws1_end_screen;
  w->pws_flags2 |= pws2_removing;
  free_module(b->program.defaults);
  // What this start took is given back too: the screen ends without the check's quit.
  free_module(b->scratch);
  b->search.key_rec = nullptr;
  free_module(b->state_table);
  b->fed_table = nullptr;
}

// "PAY_RATE_DECIMAL": three or four rate decimals (or a rate prompt already flagged for them
// by an earlier start) give the rate prompt its picture and flag; else two.
void rate_decimals(PWS *w, pj_block *b) {
  const uint16_t rt = b->pmt[pl_RT];
  prompt_rec *p = rt && rt < pws_prompts ? w->prompt_recs[rt] : nullptr;
  const uint32_t flags = p ? p->flags : 0;
  const std::string decimals = setting(b->program.defaults, -1, "PAY_RATE_DECIMAL");
  const char *picture = nullptr;
  uint32_t flag = 0;
  if (decimals.rfind('3', 0) == 0 || (flags & rate_decimals3)) {
    b->rate_div = 10;
    picture = ">#####.###";
    flag = rate_decimals3;
  } else if (decimals.rfind('4', 0) == 0 || (flags & rate_decimals4)) {
    b->rate_div = 100;
    picture = ">####.####";
    flag = rate_decimals4;
  } else {
    b->rate_div = 1;
  }
  if (picture) {
    if (p) p->flags = (p->flags & ~rate_decimals_mask) | flag;
    if (w->screen_rec && rt)
      fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(rt), picture);
  }
  if (rt) prompt(0x2000, rt);
}

// System Defaults field 2 element 57: the date (MMDDYYYY) employee year-to-date totals were
// last reposted. A year other than the work date's refuses the start after saying so.
bool repost_current(pj_block *b) {
  const std::string last =
      b->program.defaults ? pj_text_of(fld_text(b->program.defaults, 2, 57)) : std::string();
  if (last.empty()) return true;
  const std::string year = b->year_text;
  if (last.size() >= 8 && last.substr(4, 4) == year) return true;
  std::string text = "Employee YTD totals have not been reposted for " + year +
                     ". Use\rPayroll Maintenance, Repost Employee YTD Totals to post\rthe year " +
                     year +
                     " now. Otherwise, withholdings based on\rcutoffs reached last year may be "
                     "incorrect.";
  if (text.size() > 399) text.resize(399);
  msg_show(msg_refusal, text.c_str());
  return false;
}

RelGL defaults_pair(memory_module *d, int16_t e) {
  RelGL g{};
  if (!d) return g;
  g.gl_account = fld_dint(d, 1, e);
  g.center1 = fld_dint(d, 1, static_cast<int16_t>(e + 1));
  return g;
}

// The default accounts the System Defaults name, by entry: the first of their two elements.
struct default_entry {
  int acct;
  int16_t element;
};
constexpr default_entry default_entries[] = {
    {pj_acct::eic, 21},      {pj_acct::fit, 23},    {pj_acct::fica, 71},    {pj_acct::fica_er, 25},
    {pj_acct::fica_exp, 39}, {pj_acct::sit, 29},    {pj_acct::sdi, 31},     {pj_acct::sdi_er, 31},
    {pj_acct::sdi_exp, 45},  {pj_acct::ot1, 89},    {pj_acct::ot1_er, 89},  {pj_acct::ot1_exp, 91},
    {pj_acct::ot2, 93},      {pj_acct::ot2_er, 93}, {pj_acct::ot2_exp, 95}, {pj_acct::lit, 35}};

// Where the blank check shows each default account: prompt, first element.
struct shown_entry {
  pj_label label;
  int first;
  int acct;
};
constexpr shown_entry shown_entries[] = {
    {pl_EI, 1, pj_acct::eic},       {pl_FI, 1, pj_acct::fit},  {pl_FC, 1, pj_acct::fica},
    {pl_SI, 1, pj_acct::sit},       {pl_SD, 1, pj_acct::sdi},  {pl_SD, 7, pj_acct::sdi_er},
    {pl_SD, 13, pj_acct::sdi_exp},  {pl_SU, 1, pj_acct::su},   {pl_SU, 7, pj_acct::su_er},
    {pl_SU, 13, pj_acct::su_exp},   {pl_OT1, 1, pj_acct::ot1}, {pl_OT1, 7, pj_acct::ot1_er},
    {pl_OT1, 13, pj_acct::ot1_exp}, {pl_OT2, 1, pj_acct::ot2}, {pl_OT2, 7, pj_acct::ot2_er},
    {pl_OT2, 13, pj_acct::ot2_exp}, {pl_LI, 1, pj_acct::lit}};

bool is_check(int16_t db, int64_t dma) {
  const uint16_t file = pj_file(db);
  if (!file || dma <= 0) return false;
  memory_module *r = rcredf(db, static_cast<uint32_t>(dma), static_cast<uint32_t>(dma >> 32), file);
  const bool is = r && acc_rec_fileno(r) == file;
  if (r) sb_free_module(r);
  return is;
}

// The check the calling screen handed over, shown; the hand-over is taken in any case.
void take_handed(PWS *w, pj_block *b, int16_t db) {
  PWS *parent = w->parent_pws;
  if (!parent) return;
  b->chk_mldma = parent->handoff_dma;
  if (b->chk_mldma && is_check(db, b->chk_mldma)) {
    str_copy(w->last_doc_key, b->program.saved_doc_key, 99);
    str_copy(w->last_doc_key2, b->program.saved_doc_key2, 99);
    b->program.saved_doc_flag = w->last_doc_flag;
    b->for_change = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    load_paycheck(w, db);
  } else {
    b->chk_mldma = 0;
  }
  parent->handoff_dma = 0;
}

}  // namespace

std::string pj_text_of(const char *t) {
  if (!t) return "";
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

int32_t payroll_entry() {
  globals_block();
  return 1;
}

void *pj_version_info() {
  global_block *gb = globals_block();
  sb_call_export("PJ", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

const char *const pj_labels[pl_label_count] = {
    "#0",  "#1",  "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9",  "!",   "@D",  "@T", "@",
    "#",   "#M",  "NO", "UN", "UD", "RT", "DP", "JB", "ST", "PE",  "BL",  "OL",  "CD", "CM",
    "PC",  "ES",  "EO", "MW", "ED", "DT", "GA", "NA", "FI", "FC",  "SI",  "SD",  "LI", "NP",
    "TT",  "GP",  "OD", "OA", "NM", "FL", "ME", "BT", "BA", "EA",  "EG",  "EC",  "GW", "SU",
    "OT1", "OT2", "EI", "T1", "CT", "BV", "MM", "GB", "WC", "W21", "W22", "W23", "TE", "LL"};

const pj_pair pj_prompt_table[] = {{pl_NO, pj_field::number},
                                   {pl_UN, pj_field::units},
                                   {pl_UD, pj_field::wage_descs},
                                   {pl_RT, pj_field::rates},
                                   {pl_DP, pj_field::department},
                                   {pl_JB, pj_field::job_text},
                                   {pl_ST, pj_field::state},
                                   {pl_PE, pj_field::pay_period},
                                   {pl_BL, pj_field::pretax_numbers},
                                   {pl_OL, pj_field::aftertax_numbers},
                                   {pl_CD, pj_field::wage_letters},
                                   {pl_WC, pj_field::wage_code_list},
                                   {pl_CM, pj_field::wage_codes},
                                   {pl_PC, pj_field::pretax_letters},
                                   {pl_W21, pj_field::pretax_w2},
                                   {pl_ES, pj_field::contrib_descs},
                                   {pl_EO, pj_field::contrib_numbers},
                                   {pl_W22, pj_field::contrib_w2},
                                   {pl_W23, pj_field::aftertax_w2},
                                   {pl_MW, pj_field::accrual_numbers},
                                   {pl_MM, pj_field::memo},
                                   {pl_c0, 44},
                                   {pl_c1, 45},
                                   {pl_c2, 46},
                                   {pl_c3, 47},
                                   {pl_c4, 48},
                                   {pl_c5, 49},
                                   {pl_c6, 50},
                                   {pl_c7, 51},
                                   {pl_c8, 52},
                                   {pl_c9, 53}};
const uint16_t pj_prompt_table_size = sizeof pj_prompt_table / sizeof pj_prompt_table[0];
static_assert(sizeof pj_prompt_table / sizeof pj_prompt_table[0] == pj_prompt_pairs);

pj_block *pj_block_of(PWS *w) {
  return w ? static_cast<pj_block *>(w->lib_data[lib_slot::payroll]) : nullptr;
}

std::string pj_line(uint16_t prompt, uint16_t line) {
  if (!prompt) return "";
  return pj_text_of(fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line)));
}

void pj_put(uint16_t prompt, uint16_t line, const std::string &text) {
  if (prompt)
    fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text.c_str());
}

int64_t pj_link(uint16_t prompt, uint16_t element) {
  return prompt ? fld_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(element))
                : 0;
}

void pj_put_link(uint16_t prompt, uint16_t element, int64_t v) {
  if (prompt)
    fld_put_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(element),
                 static_cast<uint32_t>(v), static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

void pj_show_account(uint16_t prompt, int first, const RelGL &g) {
  if (!prompt) return;
  const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  bool before = true;
  for (int i = 0; i < 6; ++i) {
    int64_t v = links[i];
    if (i >= 1 && i <= 4) {
      if (!before) v = 0;
      before = v != 0;
    }
    // Element 0 and element 1 name the same first value.
    pj_put_link(prompt, static_cast<uint16_t>(first == 1 && i == 0 ? 0 : first + i), v);
  }
}

void pj_put_companions(uint16_t prompt, const RelGL &g, int count) {
  if (!prompt) return;
  const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  for (int i = 0; i < count && i < 6; ++i)
    pj_put_link(static_cast<uint16_t>(prompt + i), 0, links[i]);
}

std::string pj_paycheck_number(int16_t db) {
  char out[40] = {};
  const char *station = globals_block()->station_id;
  smod_next_number(db, "pj", "no", 0, station, out, sizeof out - 1);
  if (!out[0]) smod_next_number(db, "cd", "no", 0, station, out, sizeof out - 1);
  return out;
}

std::string pj_sequence_number(int16_t db, int32_t v) {
  char out[40] = {};
  smod_next_number(db, "pj", "no", v, "", out, sizeof out - 1);
  return out;
}

void pj_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = "PJ";
  pj_block *b = pj_block_of(w);
  if (!b) {
    b = static_cast<pj_block *>(win_heap_alloc(w->priv_heap, sizeof(pj_block), 1));
    if (!b) return;
    std::memset(static_cast<void *>(b), 0, sizeof *b);
    w->lib_data[lib_slot::payroll] = b;
    msg_version("12.2(F)", "PJ");
  }
  const char *screen = get_screen_name(0);
  if (!screen || std::strcmp(screen, "PJ") != 0) return;
  if (!up_has_access(payroll_access) || !up_has_right(rights_class, rights_item, right_start) ||
      !fld_slot_mmd(0, 0)) {
    refuse(w, b);
    return;
  }
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(rights_class, rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  if (up_has_right(period_class, period_item, right_hold)) b->period_override = 1;
  w->pws_flags1 &= ~pws1_quiet;

  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < pl_label_count; ++i) b->pmt[i] = pmtlbl(pj_labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  b->fld.count = pj_prompt_table_size;
  for (uint16_t i = 0; i < pj_prompt_table_size; ++i) {
    b->fld.prompt[i] = b->pmt[pj_prompt_table[i].label];
    b->fld.field[i] = static_cast<uint16_t>(pj_prompt_table[i].field);
  }

  const auto db = static_cast<int16_t>(w->db_number);
  if (!b->program.defaults) b->program.defaults = rcone(db, 10);
  acc_defaults_loaded(b->program.defaults);
  {
    char state[3] = {};
    if (b->program.defaults) str_copy(fld_text(b->program.defaults, 2, 5), state, 2);
    if (static_cast<unsigned char>(state[0]) == 0xFF) state[0] = 0;
    if (static_cast<unsigned char>(state[1]) == 0xFF) state[1] = 0;
    str_upper(state);
    str_copy(state, b->table_state, 2);
    str_copy(state, b->home_state, 2);
  }
  str_copy("FED", b->wh_juris, 3);
  wh_load_table(db, b->wh_juris, &b->fed_table, &b->state_table);
  str_copy(b->table_state, b->wh_juris, 3);
  if (b->wh_juris[0]) wh_load_table(db, b->wh_juris, &b->fed_table, &b->state_table);

  scrndspl(7);
  w->pws_flags2 |= pws2_no_start_repaint;
  w->date_prompt = static_cast<int16_t>(b->pmt[pl_DT]);
  free_module(b->chk_rec);
  b->chk_mldma = 0;
  if (!b->scratch) b->scratch = rctmp();

  rate_decimals(w, b);
  b->program.tickets_only =
      setting(b->program.defaults, -1, "PAYBATCH ONLY TIMETICKETS").rfind('Y', 0) == 0 ? 1 : 0;
  {
    std::string d = setting(nullptr, 0, "PJ DISB DETAIL");
    b->program.disb_detail =
        d.empty() ? 'N' : static_cast<char>(std::toupper(static_cast<unsigned char>(d[0])));
  }

  str_copy(pj_line(b->pmt[pl_bang]).c_str(), b->bang_text, 99);
  str_from_date8(acc_today(nullptr), b->ed_text, sizeof b->ed_text - 1);
  str_copy(b->ed_text, b->work_date_text, 8);
  str_copy(std::string(b->work_date_text).substr(4, 4).c_str(), b->year_text, 4);
  doc_search_init(&b->search, b->pmt[pl_bang], b->pmt[pl_mode], b->scratch);

  if (!repost_current(b)) {
    refuse(w, b);
    return;
  }

  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  b->tj_mldma = 0;
  reset_paycheck(w, db);
  if (globals_block()->system_flags & gb_sys_open_transact) trn_open_screen(db);
  b->program.saved_doc_key[0] = 0;
  take_handed(w, b, db);
}

void reset_paycheck(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b) return;
  unhelp();
  memory_module *d = b->program.defaults;
  for (const default_entry &e : default_entries) b->def_acct[e.acct] = defaults_pair(d, e.element);
  char text[44] = {};
  dspaccount(&b->def_acct[pj_acct::eic], text, 40);
  str_copy(text, b->def_acct_text, 39);
  if (!b->def_acct[pj_acct::net].gl_account) b->def_acct[pj_acct::net] = defaults_pair(d, 3);
  text[0] = 0;
  dspaccount(&b->def_acct[pj_acct::net], text, 40);
  str_copy(text, b->net_acct_text, 39);

  rcclr(nullptr);
  pj_put(b->pmt[pl_bang], 1, b->bang_text);
  if (b->void_shown) {
    b->void_drawn = 0;
    b->void_shown = 0;
    if (b->pmt[pl_BV]) vanish(b->pmt[pl_BV], 1);
    prompt(1, 0);
    if (w->cur_prompt) prompt(36, w->cur_prompt);
  }
  pj_put(b->pmt[pl_date], 1, b->work_date_text);
  if (b->pmt[pl_date]) prompt(0x2000, b->pmt[pl_date]);
  pj_put(b->pmt[pl_time], 1, acc_time_text());
  if (b->pmt[pl_time]) prompt(0x2000, b->pmt[pl_time]);
  pj_put(b->pmt[pl_ED], 1, b->ed_text);
  pj_put(b->pmt[pl_DT], 1, b->work_date_text);
  pj_put(b->pmt[pl_GA], 1, b->def_acct_text);

  pj_put_companions(b->pmt[pl_GA], b->def_acct[pj_acct::eic]);
  for (const shown_entry &s : shown_entries)
    pj_show_account(b->pmt[s.label], s.first, b->def_acct[s.acct]);

  b->vac_hours_neg = b->vac_hours_pos = b->sick_hours_neg = b->sick_hours_pos = 0;
  b->fit_amt = b->medicare_amt = b->fica_amt = b->sit_amt = b->sdi_amt = b->lit_amt = 0;
  b->ticket_pay = b->gross_pay = 0;
  b->fit_override[0] = b->sit_override[0] = b->lit_override[0] = 0;

  {
    char message[sizeof w->pws_message + 1] = {};
    std::memcpy(message, w->pws_message, sizeof w->pws_message);
    pj_put(b->pmt[pl_message], 1, message);
    if (b->pmt[pl_message]) prompt(4, b->pmt[pl_message]);
  }
  if (b->reset_count++ != 0) load_defaults(0);

  pj_put(b->pmt[pl_NO], 1, pj_paycheck_number(db));

  if (const int64_t center = globals_block()->default_profit_center) {
    memory_module *c =
        rcred(db, static_cast<uint32_t>(center), static_cast<uint32_t>(center >> 32));
    if (c) {
      pj_put(b->pmt[pl_GB], 1, pj_text_of(fld_text(c, 1, 1)));
      b->def_centers[0] = center;
      pj_put_link(b->pmt[pl_GB], 0, center);
      sb_free_module(c);
    }
  }

  w->pws_doc_word = 0;
  b->pretax_done = b->aftertax_done = b->contrib_done = 0;
  b->name_err = b->acct_err = 0;
  b->load_mark = 0;
  b->reload_req = b->copy_req = b->changed = b->for_change = 0;
  w->pws_flags14 &= ~pws14_ticket_accrual;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  pj_put(b->pmt[pl_mode], 1, "Add:");
  menu_set_caption("Payroll Check");
}

int32_t pj_setkey() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  const uint16_t p = w->cur_prompt;
  char key[102] = {};
  str_copy(fld_text(b->scratch, 1, static_cast<int16_t>(p)), key, 101);
  if (static_cast<unsigned char>(key[0]) == 0xFF) key[0] = 0;
  if (!key[0]) {
    const std::string line = pj_line(p, w->cur_line);
    if (!line.empty() && static_cast<unsigned char>(line[0]) != 0xFF) {
      str_copy(line.c_str(), key, 101);
      str_upper(key);
    } else if (srch_pick(&b->search, srch_pick_key, p, key, 101)) {
      str_copy(fld_text(b->scratch, 1, static_cast<int16_t>(p)), key, 101);
    }
  }
  uint32_t flags = 0;
  if (p && p < pws_prompts && w->prompt_recs[p]) flags = w->prompt_recs[p]->flags & 0x1F00480;
  int32_t extra = 0;
  switch (p) {
    case 12:
      flags |= 0x2000000;
      break;
    case 23:
    case 44:
    case 75:
    case 91:
    case 97:
      extra = 0x80;
      break;
    case 30:
    case 35:
    case 71:
      flags |= 0x4000000;
      break;
    default:
      break;
  }
  const bool choice_prompt = p >= 117 && p <= 126;
  if (choice_prompt) {
    static constexpr uint32_t choice_flags[5] = {0x100000, 0x200000, 0x400000, 0x800000, 0x1000000};
    const int32_t c = srch_pick(&b->search, srch_pick_key, p, nullptr, 0);
    if (c >= 1 && c <= 5) flags |= choice_flags[c - 1];
  }
  srch_set_key(&b->search, key, flags, extra);
  char buffer[srch_key_max + 1] = {};
  int32_t rc = srch_find_key(&b->search, p, 0, buffer, flags, extra);
  while (rc) {
    if (choice_prompt && !srch_pick(&b->search, srch_pick_again, p, nullptr, 0))
      b->search.choice = 0;
    rc = srch_find_key(&b->search, p, 1, buffer, flags, extra);
  }
  return rc;
}

void pj_clear() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  if (!(w->pws_flags9 & pws9_keep_search)) {
    srch_reset(&b->search);
    w->pick_list.flags &= ~uint32_t(0x08000000);
  }
  w->pws_flags9 &= ~pws9_keep_search;
  free_module(b->chk_rec);
  free_module(b->tj_rec);
  b->chk_mldma = 0;
  acc_goto_page(1);
  reset_paycheck(w, static_cast<int16_t>(w->db_number));
  w->last_doc_key[0] = 0;
  w->last_doc_key2[0] = 0;
  w->last_doc_flag = 0;
}

int32_t pj_savefile() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key == key_copy && msg_ask(msg_default_no | msg_yes_no, "Copy this record", 10, 20))
    b->copy_req = 1;
  else if (key == key_stay)
    b->reload_req = 1;
  return pj_file(w);
}

int32_t pj_view() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  return b ? srch_view(&b->search) : 0;
}

void pj_quit() {
  PWS *w = pws_preamble();
  if (!w) return;
  pj_block *b = pj_block_of(w);
  if (b) {
    const uint32_t normal_end = w->pws_flags3 & pws3_normal_end;
    w->pws_flags3 &= ~pws3_normal_end;
    if ((b->for_change || b->changed) && !msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) {
      globals_block()->run_state = 0;
      return;
    }
    w->pws_flags3 |= normal_end;
    free_module(b->tj_rec);
    free_module(b->chk_rec);
    free_module(b->scratch);
    b->search.key_rec = nullptr;
    free_module(b->program.defaults);
    free_module(b->state_table);
    b->fed_table = nullptr;
    WarnPWSLockSet();
    w->last_doc_key[0] = 0;
    w->last_doc_key2[0] = 0;
    if (char *pending = trn_pending_text()) pending[0] = 0;
  }
  w->pws_flags1 |= pws1_end_screen;
  if (PWS *parent = w->parent_pws) {
    parent->launch_line = 0;
    parent->launch_prompt = 0;
  }
  if (b && b->program.saved_doc_key[0]) {
    str_copy(b->program.saved_doc_key, w->last_doc_key, 99);
    str_copy(b->program.saved_doc_key2, w->last_doc_key2, 99);
    w->last_doc_flag = b->program.saved_doc_flag;
    b->program.saved_doc_key[0] = 0;
  } else {
    w->last_doc_key[0] = 0;
    w->last_doc_key2[0] = 0;
  }
}
