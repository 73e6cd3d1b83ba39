// Start-up of the time-ticket screen: the block, the rights, the prompt cache and header map,
// the settings, the year-to-date repost check and the ticket handed over by the calling screen;
// the new-ticket state, and `clear` and `quit`.
#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "platform/win/heap.h"
#include "programs/common/ticket_record.h"
#include "timecard.h"

namespace {

constexpr uint32_t rights_class = 16;
constexpr uint32_t rights_item = 14;
constexpr uint32_t access_payroll = 0x800000;
constexpr uint32_t right_start = 0x1;
constexpr uint32_t right_hold = 0x8000;

// Rate pictures and the prompt flags of their implied decimals.
constexpr uint32_t rate_decimals_mask = 0x01F00000;
// Both flags lie inside rate_decimals_mask (0x100000 to 0x1000000), so clearing the mask and then
// setting one of them leaves no trace of an earlier choice.
constexpr uint32_t rate_decimals3 = 0x400000;
constexpr uint32_t rate_decimals4 = 0x800000;

// Ends the start by flag, not by return value: tt_ini must still return right after calling it.
// The defaults pointer is nulled after the free because tt_quit frees the same pointer when it is
// not null.
void refuse(PWS *w, tt_block *b) {
  w->pws_flags1 |= pws1_end_screen;
  w->pws_flags2 |= pws2_removing;
  if (b->program.defaults) sb_free_module(b->program.defaults);
  b->program.defaults = nullptr;
}

// The buffer starts zeroed and the call is told one byte less than its size, which leaves room for
// the closing zero. A setting that fills in nothing therefore comes back as an empty string, and
// callers treat that as "not set".
std::string setting(tt_block *b, const char *key) {
  char v[120] = {};
  up_setting(b->program.defaults, -1, key, v, sizeof v - 1);
  return v;
}

// "PAY_RATE_DECIMAL": three or four rate decimals (or a rate prompt already flagged for them)
// give the rate prompt its picture and flag; else two.
void rate_decimals(PWS *w, tt_block *b) {
  const uint16_t rt = b->pmt[tt_RT];
  // A label with no prompt, number 0, or one past the table gives a null record. Its flags then
  // count as 0, so the setting alone decides.
  prompt_rec *p = rt && rt < pws_prompts ? w->prompt_recs[rt] : nullptr;
  const uint32_t flags = p ? p->flags : 0;
  const std::string decimals = setting(b, "PAY_RATE_DECIMAL");
  const char *picture = nullptr;
  uint32_t flag = 0;
  // Three decimals are tested first: a prompt already flagged for three keeps them even when the
  // setting says "4". The divisor is the ratio to a rate in cents: 20.00 is held as 2000, 20.000
  // as 20000, ten times as much.
  if (decimals == "3" || (flags & rate_decimals3)) {
    b->rate_divisor = 10;
    picture = ">######.###";
    flag = rate_decimals3;
  } else if (decimals == "4" || (flags & rate_decimals4)) {
    b->rate_divisor = 100;
    picture = ">#####.####";
    flag = rate_decimals4;
  } else {
    b->rate_divisor = 1;
  }
  // With two decimals the prompt keeps the picture and flags it already has.
  if (!picture) return;
  if (p) p->flags = (p->flags & ~rate_decimals_mask) | flag;
  if (w->screen_rec) fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(rt), picture);
}

// System Defaults field 2 element 57: the date (MMDDYYYY) employee year-to-date totals were
// last reposted. A year other than the work date's refuses the start after saying so.
bool repost_current(tt_block *b) {
  // With no defaults record the date is empty, and the empty date below lets the start go on.
  const std::string reposted =
      b->program.defaults ? fld_text(b->program.defaults, 2, 57) : std::string();
  // Field text may end in a 0xFF byte. Without one, find gives npos and substr keeps the whole
  // text.
  std::string last = reposted.substr(0, reposted.find('\xFF'));
  if (last.empty()) return true;
  const std::string work = b->work_date;
  // Characters 5 to 8 are the year. With "12312025" stored and a work date of 12222026, "2025"
  // differs from "2026" and the start is refused. A stored date that is not empty but shorter than
  // eight characters is refused too.
  const std::string year = work.size() >= 8 ? work.substr(4, 4) : std::string();
  if (last.size() >= 8 && last.substr(4, 4) == year) return true;
  std::string text = "Employee YTD totals have not been reposted for " + year +
                     ". Use\rPayroll Maintenance, Repost Employee YTD Totals to post\rthe year " +
                     year +
                     " now. Otherwise, withholdings based on\rcutoffs reached last year may be "
                     "incorrect.";
  if (text.size() > 239) text.resize(239);
  msg_show(msg_refusal, text.c_str());
  return false;
}

// The ticket the calling screen handed over, shown; the hand-over is taken in any case.
void take_handed(PWS *w, tt_block *b) {
  PWS *parent = w->parent_pws;
  const int64_t handed = parent ? parent->handoff_dma : 0;
  // The address must belong to a ticket record in this database; anything else the caller left
  // there is dropped without a message.
  if (handed && tt_is_ticket(static_cast<int16_t>(w->db_number), handed)) {
    // The document keys are put aside before ticket_show runs. saved_keys tells tt_quit that the
    // block holds copies.
    str_copy(w->last_doc_key, b->program.saved_doc_key, 99);
    str_copy(w->last_doc_key2, b->program.saved_doc_key2, 99);
    b->program.saved_doc_flag = w->last_doc_flag;
    b->program.saved_keys = true;
    b->ticket_dma = handed;
    // The ticket counts as unchanged from here on; a changed value left at 1 would make tt_quit
    // ask about abandoning changes nobody made.
    b->changed = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    scrndspl(7);
    w->pws_flags2 |= pws2_no_start_repaint;
    ticket_show(w);
  }
  // Cleared even when the address was not a ticket, so that the next screen opened from the same
  // parent does not pick up a stale one.
  if (parent) parent->handoff_dma = 0;
}

}  // namespace

void tt_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = "TT";
  tt_block *b = tt_block_of(w);
  // The block hangs on the screen's lib_data slot and is reused if it is already there. That is
  // why the run state further down is reset explicitly and not left to the zeroing of a new block.
  if (!b) {
    b = static_cast<tt_block *>(win_heap_alloc(w->priv_heap, sizeof(tt_block), 1));
    if (!b) return;
    *b = tt_block{};
    w->lib_data[lib_slot::timecard] = b;
    msg_version("12.2(F)", "TT");
    b->wip_acct.gl_account = -1;
  }
  const char *screen = get_screen_name(0);
  // For a screen of another name the start stops here, with the block in place but no rights
  // checked and no settings read.
  if (!screen || str_compare_nocase(screen, "TIMETICKET") != 0) return;
  if (!up_has_access(access_payroll) || !up_has_right(rights_class, rights_item, right_start) ||
      !fld_slot_mmd(0, 0)) {
    refuse(w, b);
    return;
  }
  w->pws_flags1 |= pws1_quiet;
  // The hold right is optional: without it the start goes on and the flag is not set. The quiet
  // flag is up just for this question.
  if (up_has_right(rights_class, rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  w->pws_flags1 &= ~pws1_quiet;

  w->pws_flags6 |= pws6_quiet_labels;
  // The prompt numbers come before everything that follows: the header map, rate_decimals and
  // ticket_new all read b->pmt.
  for (int i = 0; i < tt_label_count; ++i) b->pmt[i] = pmtlbl(tt_labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  b->header_map.count = tt_header_pairs;
  for (uint16_t i = 0; i < tt_header_pairs; ++i) {
    b->header_map.prompts[i] = b->pmt[tt_header_map[i].label];
    b->header_map.fields[i] = static_cast<uint16_t>(tt_header_map[i].field);
  }

  const auto db = static_cast<int16_t>(w->db_number);
  if (!b->program.defaults) b->program.defaults = rcone(db, 10);
  acc_defaults_loaded(b->program.defaults);

  const tt_limits limits = tt_parse_limits(setting(b, "OVE").c_str());
  b->ot_day_limit = limits.ot_day;
  b->dt_day_limit = limits.dt_day;
  b->ot_week_limit = limits.ot_week;
  rate_decimals(w, b);

  str_copy(setting(b, "BURDEN").c_str(), b->program.burden, sizeof b->program.burden - 1);
  {
    std::string charge = setting(b, "LABORCHARGE");
    char scaled[40] = {};
    // str_to_scaled rewrites its text in place, so the setting is first copied into a buffer of
    // its own.
    str_copy(charge.c_str(), scaled, sizeof scaled - 1);
    str_to_scaled(scaled, 2, sizeof scaled - 1);
    b->program.labor_charge = sb_text_to_int64(scaled);
  }
  const std::string wip = setting(b, "USEWIP");
  // Work in process is on unless the setting begins with N or n; an empty setting means yes.
  // Decimal time works the other way round: exactly "Y" turns it on.
  b->program.use_wip = wip.empty() || (wip[0] != 'N' && wip[0] != 'n');
  b->program.decimal_time = setting(b, "TIMETICKET DECIMAL TIME") == "Y";
  // Must be set before repost_current, which takes the year from it. ticket_new sets it again for
  // each new ticket.
  str_from_date8(acc_today(nullptr), b->work_date, sizeof b->work_date - 1);

  if (!repost_current(b)) {
    refuse(w, b);
    return;
  }

  b->program.leaving = false;
  w->date_prompt = static_cast<int16_t>(b->pmt[tt_DT]);
  if (b->ticket_rec) sb_free_module(b->ticket_rec);
  b->ticket_rec = nullptr;
  b->ticket_dma = 0;
  if (!b->scratch) b->scratch = rctmp();
  b->refile_warned = 0;
  // Read off the screen before ticket_new clears it; ticket_new then puts this text back.
  str_copy(tt_line(b->pmt[tt_bang], 1).c_str(), b->bang_text, 99);
  srch_init(&b->search);
  b->search.bang_pmt = b->pmt[tt_bang];
  b->search.at_pmt = b->pmt[tt_status];
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  // The order matters: ticket_new empties the screen and sets the "Add:" state, so a handed ticket
  // has to be shown after it.
  ticket_new(w);
  take_handed(w, b);
}

void ticket_new(PWS *w) {
  tt_block *b = tt_block_of(w);
  if (!b) return;
  unhelp();
  rcclr(nullptr);
  b->work_day = acc_today(nullptr);
  str_from_date8(b->work_day, b->work_date, sizeof b->work_date - 1);
  str_copy(b->work_date, b->default_line_date, sizeof b->default_line_date - 1);
  // A period already in the block is kept from ticket to ticket. An empty one gets the work date
  // at both ends, for example 12222026 to 12222026.
  if (!b->period_start[0]) str_copy(b->work_date, b->period_start, sizeof b->period_start - 1);
  if (!b->period_end[0]) str_copy(b->work_date, b->period_end, sizeof b->period_end - 1);
  tt_put(b->pmt[tt_bang], 1, b->bang_text);
  tt_put(b->pmt[tt_SD], 1, b->period_start);
  tt_put(b->pmt[tt_ED], 1, b->period_end);
  tt_put(b->pmt[tt_date], 1, b->work_date);
  tt_put(b->pmt[tt_time], 1, acc_time_text());
  if (b->pmt[tt_date]) prompt(0x2000, b->pmt[tt_date]);
  if (b->pmt[tt_time]) prompt(0x2000, b->pmt[tt_time]);
  // The count is tested before it is raised, so the first reset of a block skips load_defaults and
  // later ones run it.
  if (b->reset_count++ != 0) load_defaults(0);
  b->name_error = b->account_error = b->time_error = b->date_error = tt_mark{};
  b->changed = 0;
  b->pay_rate = b->cost_rate = b->burden_rate = b->charge_rate = 0;
  // Emptied so that a journal number kept for the previous ticket is not carried over to this one.
  b->kept_journal_number[0] = 0;
  w->pws_flags14 &= ~pws14_ticket_accrual;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  b->program.charge_in_use = 0;
  tt_put(b->pmt[tt_status], 1, "Add:");
  global_block *gb = globals_block();
  str_copy("Time Ticket", gb->caption, sizeof gb->caption - 1);
}

void tt_clear() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return;
  // The keep flag works once: it spares the search in this clear and is taken off below in either
  // case.
  if (!(w->pws_flags9 & pws9_keep_search)) {
    srch_reset(&b->search);
    w->pick_list.flags &= ~uint32_t(0x08000000);
  }
  w->pws_flags9 &= ~pws9_keep_search;
  if (b->ticket_rec) sb_free_module(b->ticket_rec);
  b->ticket_rec = nullptr;
  b->ticket_dma = 0;
  acc_goto_page(1);
  ticket_new(w);
  w->last_doc_key[0] = 0;
  w->last_doc_key2[0] = 0;
  w->last_doc_flag = 0;
}

void tt_quit() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (b) {
    // The normal-end flag is taken off while the question is open and put back only if the screen
    // really ends. Answering no leaves it off and returns before anything is freed.
    const uint32_t normal_end = w->pws_flags3 & pws3_normal_end;
    w->pws_flags3 &= ~pws3_normal_end;
    // A ticket never filed counts as unsaved as soon as its name is filled in, even if nothing set
    // the changed mark.
    const bool unsaved = b->changed || (!b->ticket_dma && !tt_line(b->pmt[tt_NM], 1).empty());
    if (unsaved && !b->program.leaving && !msg_ask(msg_ask_no, "Abandon your changes", 10, 30)) {
      globals_block()->run_state = 0;
      return;
    }
    // Esc asked; the end of the screen runs quit once more, which then asks nothing.
    b->program.leaving = true;
    w->pws_flags3 |= normal_end;
    if (b->ticket_rec) sb_free_module(b->ticket_rec);
    b->ticket_rec = nullptr;
    if (b->scratch) sb_free_module(b->scratch);
    b->scratch = nullptr;
    if (b->program.defaults) sb_free_module(b->program.defaults);
    b->program.defaults = nullptr;
    WarnPWSLockSet();
  }
  w->pws_flags1 |= pws1_end_screen;
  if (PWS *parent = w->parent_pws) {
    parent->launch_line = 0;
    parent->launch_prompt = 0;
  }
  if (b && b->program.saved_keys) {
    str_copy(b->program.saved_doc_key, w->last_doc_key, 99);
    str_copy(b->program.saved_doc_key2, w->last_doc_key2, 99);
    w->last_doc_flag = b->program.saved_doc_flag;
    b->program.saved_keys = false;
  } else {
    w->last_doc_key[0] = 0;
    w->last_doc_key2[0] = 0;
  }
}
