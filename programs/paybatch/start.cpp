// Start and end of the batch paycheck screen: the block, the rights, the one-time set-up of a
// work space (withholding tables, the work file, the rate decimals, the switches), what every
// start shows (the filters, the cash account, the next check number, the dates), the year-to-
// date repost check, and the question before a batch is thrown away.
#include <cstring>
#include <string>

#include "common/biz/withhold.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "paybatch.h"
#include "platform/win/heap.h"

namespace {

constexpr uint32_t access_payroll = 0x800000;
constexpr uint32_t rights_class = 16, rights_item = 8;
constexpr uint32_t right_start = 0x2, right_hold = 0x8000;

// Rate pictures and the prompt flags of their implied decimals.
constexpr uint32_t rate_decimals_mask = 0x01F00000;
constexpr uint32_t rate_decimals3 = 0x400000;
constexpr uint32_t rate_decimals4 = 0x800000;

std::string setting(pb_block *b, const char *key) {
  char v[120] = {};
  up_setting(b->system_defaults, -1, key, v, sizeof v - 1);
  return v;
}

// Element `element` of field `field` of a record, up to its separator.
std::string element_text(memory_module *m, int16_t field, int16_t element) {
  if (!m) return "";
  const std::string t = fld_text(m, field, element);
  return t.substr(0, t.find('\xFF'));
}

void put(uint16_t prompt, uint16_t line, const std::string &text) {
  fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text.c_str());
}

void release_defaults(pb_block *b) {
  if (b->system_defaults) sb_free_module(b->system_defaults);
  b->system_defaults = nullptr;
}

void refuse(PWS *w, pb_block *b) {
  w->pws_flags1 |= pws1_end_screen;
  w->pws_flags2 |= pws2_removing;
  release_defaults(b);
}

// "PAY_RATE_DECIMAL": three or four rate decimals (or a rate prompt already flagged for them)
// give the wage lines' rate its picture and flag, and the rate its divisor; else two.
void rate_decimals(PWS *w, pb_block *b) {
  const uint16_t rt = pb_prompt::wage_rate;
  prompt_rec *p = rt < pws_prompts ? w->prompt_recs[rt] : nullptr;
  const uint32_t flags = p ? p->flags : 0;
  const std::string decimals = setting(b, "PAY_RATE_DECIMAL");
  const char *picture = nullptr;
  uint32_t flag = 0;
  b->rate_divisor = 1;
  if (decimals.starts_with("3") || (flags & rate_decimals3)) {
    b->rate_divisor = 10;
    picture = ">#####.###";
    flag = rate_decimals3;
  } else if (decimals.starts_with("4") || (flags & rate_decimals4)) {
    b->rate_divisor = 100;
    picture = ">####.####";
    flag = rate_decimals4;
  }
  if (!picture) return;
  if (p) p->flags = (p->flags & ~rate_decimals_mask) | flag;
  if (w->screen_rec) fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(rt), picture);
}

// System Defaults field 2 element 57: the date (MMDDYYYY) employee year-to-date totals were
// last reposted. A year other than the work date's refuses the start after saying so.
bool repost_current(pb_block *b, const std::string &work_date) {
  const std::string last = element_text(b->system_defaults, 2, 57);
  if (last.empty()) return true;
  const std::string year = work_date.size() >= 8 ? work_date.substr(4, 4) : std::string();
  if (last.size() >= 8 && last.substr(4, 4) == year) return true;
  std::string text = "Employee YTD totals have not been reposted for " + year +
                     ". Use\rPayroll Maintenance, Repost Employee YTD Totals to post\rthe year " +
                     year +
                     " now. Otherwise, withholdings based on\rcutoffs reached last year may be "
                     "incorrect.";
  msg_show(msg_refusal, text.c_str());
  return false;
}

// The one-time set-up of a work space: the withholding tables, the work file, the rate
// decimals and the switches. false when the work file cannot be made (the screen then ends).
bool first_start(PWS *w, pb_block *b, int16_t db) {
  wh_load_table(db, "FED", &b->federal_table, nullptr);
  std::string state = element_text(b->system_defaults, 2, 5);
  for (char &c : state) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  if (!state.empty()) wh_load_table(db, state.c_str(), &b->federal_table, &b->state_table);
  w->date_prompt = static_cast<int16_t>(pb_prompt::check_date);
  str_copy(state.substr(0, 2).c_str(), b->loaded_state, 2);
  str_copy(state.substr(0, 2).c_str(), b->company_state, 2);
  w->pws_flags2 |= pws2_payroll_batch;
  if (!pb_work_file_make(b)) {
    msg_show(msg_plain, "Can't open temp file");
    return false;
  }
  rate_decimals(w, b);
  b->include_zero_gross = setting(b, "PAYBATCH_INCLUDE_ZERO_GROSS").starts_with("Y") ? 1 : 0;
  b->only_tickets = setting(b, "PAYBATCH ONLY TIMETICKETS").starts_with("Y") ? 1 : 0;
  return true;
}

}  // namespace

pb_block *pb_block_of(PWS *w) {
  return w ? static_cast<pb_block *>(w->lib_data[lib_slot::paybatch]) : nullptr;
}

int32_t paybatch_entry() {
  globals_block();
  return 1;
}

void *pb_version_info() {
  global_block *gb = globals_block();
  sb_call_export("PAYBATCH", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

void paybatch_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = "PAYBATCH";
  pb_block *b = pb_block_of(w);
  if (!b) {
    b = static_cast<pb_block *>(win_heap_alloc(w->priv_heap, sizeof(pb_block), 1));
    if (!b) return;
    std::memset(b, 0, sizeof *b);
    b->file_handle = -1;
    w->lib_data[lib_slot::paybatch] = b;
    msg_version("12.2(F)", "PAYBATCH");
  }
  const char *screen = get_screen_name(0);
  if (!screen || str_compare_nocase(screen, "PAYBATCH") != 0) return;
  if (!up_has_access(access_payroll) || !up_has_right(rights_class, rights_item, right_start)) {
    refuse(w, b);
    return;
  }
  if (up_has_right(rights_class, rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  const auto db = static_cast<int16_t>(w->db_number);
  if (!b->system_defaults) b->system_defaults = rcone(db, 10);
  acc_defaults_loaded(b->system_defaults);
  acc_restrictions_load();
  db_set_current(1);

  if (b->ini_count++ == 0 && !first_start(w, b, db)) {
    paybatch_quit();
    return;
  }

  // Every start: the filters, the cash account and the next check number.
  put(pb_prompt::frequency, 1, element_text(b->system_defaults, 2, 15));
  put(pb_prompt::state, 1, b->company_state);
  RelGL &cash = b->posting_accounts[0];
  if (cash.gl_account == 0 && b->system_defaults) {
    cash = RelGL{};
    cash.gl_account = fld_dint(b->system_defaults, 1, 3);
    cash.center1 = fld_dint(b->system_defaults, 1, 4);
  }
  char account[41] = {};
  if (cash.gl_account) dspaccount(&cash, account, sizeof account);
  str_copy(account, b->cash_account_text, sizeof b->cash_account_text - 1);
  put(pb_prompt::cash_account, 1, account);
  global_block *gb = globals_block();
  const char *sequence = (gb->system_flags & gb_sys_checks_in_disbursements) ? "cd" : "pj";
  char number[20] = {};
  smod_next_number(db, sequence, "no", 0, gb->station_id, number, sizeof number - 1);
  str_copy(number, b->next_check, sizeof b->next_check - 1);
  put(pb_prompt::check_number, 1, number);

  char work_date[12] = {};
  str_from_date8(acc_today(nullptr), work_date, sizeof work_date - 1);
  if (!repost_current(b, work_date)) {
    refuse(w, b);
    return;
  }
  put(pb_prompt::check_date, 1, work_date);
  put(pb_prompt::pay_end, 1, work_date);
  put(pb_prompt::work_date, 1, work_date);
  put(pb_prompt::time_of_day, 1, acc_time_text());
  b->account_refused = 0;
  b->list_line = 0;
  b->check_used = 0;
  b->current_image = 0;
  b->changed = 0;
  b->focus = 0;
  b->image_count = 0;
  b->batch_net = 0;
  b->salaried_answer = 0;
  b->salaried_now = 0;
  if (gb->system_flags & gb_sys_open_transact) trn_open_screen(db);
}

void paybatch_quit() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!w) return;
  const uint32_t normal_end = w->pws_flags3 & pws3_normal_end;
  w->pws_flags3 &= ~pws3_normal_end;
  if (b && b->image_count > 0 &&
      !msg_ask(msg_framed, "!There are item lines!\xFEQuit anyway", 0, 0)) {
    // The screen stays.
    w->pws_flags3 |= normal_end;
    w->pws_flags1 &= ~pws1_end_screen;
    globals_block()->run_state = 0;
    return;
  }
  w->pws_flags3 |= normal_end;
  if (b) {
    if (b->employee_rec) sb_free_module(b->employee_rec);
    b->employee_rec = nullptr;
    if (b->state_table) sb_free_module(b->state_table);
    b->state_table = nullptr;
    b->federal_table = nullptr;  // the withholding library's own
    release_defaults(b);
    pb_work_file_remove(b);
    b->image_count = 0;
    b->ini_count = 0;  // a later start makes a work file again
  }
  WarnPWSLockSet();
  w->pws_flags1 |= pws1_end_screen;
  w->pws_flags2 &= ~pws2_keep_across_open;
  if (char *pending = trn_pending_text()) pending[0] = 0;
}
