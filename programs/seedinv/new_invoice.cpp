// An empty seed invoice on the screen (new_invoice), the prompt values by label, the loading of
// a stored invoice's header through the field map, and leaving the screen.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/input.h"
#include "common/printers.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/menu.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/screen.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws_flags.h"
#include "seed_lots.h"
#include "seedinv.h"
#include "seedinv_load.h"
#include "seedinv_start.h"
#include "si_block.h"

namespace {

// prompt(): the screen, a prompt painted again in its own colours, one lit in the current
// colours (the message line), the current prompt with its row.
constexpr uint32_t prompt_screen = 1, prompt_redisplay = 8, prompt_lit = 4, prompt_current_row = 36;
constexpr int16_t name_file_index = 1;
// The colon counts as one of the ten characters, so names are told apart by their first nine.
constexpr size_t salesman_key_compared = 10;

// Gives an empty text when the defaults record isn't loaded, so callers need no test of their own.
const char *defaults_text(const seedinv_block *b, int16_t element) {
  return b->sys_defaults ? fld_text(b->sys_defaults, 2, element) : "";
}

// A 0xFF byte ends the text as a zero does. The cast matters: where char is signed, the byte would
// compare as -1 and not be recognised.
std::string up_to_line_end(const char *t) {
  std::string s;
  for (; *t && static_cast<unsigned char>(*t) != 0xFF; ++t) s += *t;
  return s;
}

// The flag list of "FL" (comma-separated codes) holds the code.
bool has_flag_code(const std::string &list, const char *code) {
  // The loop runs while at <= size so that the last code is looked at too; at then passes the end.
  // In "7, K" the codes are "7" and, after trimming, "K".
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string c = list.substr(at, end - at);
    while (!c.empty() && c.front() == ' ') c.erase(c.begin());
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (c == code) return true;
    at = end + 1;
  }
  return false;
}

// The salesman of the signed-on user: the name record found under ":" and the user's name.
void put_user_salesman(const seedinv_block *b, int16_t db) {
  char key[100] = ":";
  str_copy(globals_block()->user_name, key + 1, 98);
  const uint16_t file = dadfil(db, "NAME");
  // key[1] is zero when nobody's name is known; the key would be a bare colon and could match some
  // other record.
  if (!file || !key[1]) return;
  memory_module *index = idx_open(db, static_cast<int16_t>(file), name_file_index);
  if (!index) return;
  uint8_t element[300] = {};
  std::memcpy(element, key, std::strlen(key));
  // ixbest may land on a neighbouring key and leaves what it found in element, which is why the
  // key is compared again before the address is believed.
  const int64_t found = ixbest(db, index, element);
  const bool same =
      std::strncmp(reinterpret_cast<const char *>(element), key, salesman_key_compared) == 0;
  sb_free_module(index);
  if (!found || !same) return;
  memory_module *r = rcred(db, static_cast<uint32_t>(found),
                           static_cast<uint32_t>(static_cast<uint64_t>(found) >> 32));
  if (!r) return;
  // The text and the link of the salesman go in together, so that the prompt shows the same record
  // it points to.
  seed_put(b, seedinv_SA, up_to_line_end(fld_text(r, 1, 1)).c_str());
  seed_put_link(b, seedinv_SA, found);
  sb_free_module(r);
}

// Takes the address of the pointer so that the owner's copy becomes null, and a second release
// does nothing.
void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

}  // namespace

// A pmt_cache entry of 0 means this screen lacks the prompt, and the value then reads as empty.
// The other accessors share this rule, so callers can use labels without testing for them first.
std::string seed_text(const seedinv_block *b, seedinv_label label, int16_t line) {
  const uint16_t p = b ? b->pmt_cache[label] : 0;
  return p ? up_to_line_end(fld_text(nullptr, static_cast<int16_t>(p), line)) : std::string();
}

void seed_put(const seedinv_block *b, seedinv_label label, const char *text, int16_t line) {
  const uint16_t p = b ? b->pmt_cache[label] : 0;
  if (p) fld_put_copy(nullptr, static_cast<int16_t>(p), line, text);
}

int64_t seed_link(const seedinv_block *b, seedinv_label label, int16_t line) {
  const uint16_t p = b ? b->pmt_cache[label] : 0;
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), line) : 0;
}

// The 64-bit link is split into two 32-bit halves, the low one first, as fld_put_dint expects.
void seed_put_link(const seedinv_block *b, seedinv_label label, int64_t value, int16_t line) {
  const uint16_t p = b ? b->pmt_cache[label] : 0;
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), line, static_cast<uint32_t>(value),
                 static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
}

void seed_put_account(const seedinv_block *b, seedinv_label label, const char *text,
                      const RelGL &gl) {
  const uint16_t p = b ? b->pmt_cache[label] : 0;
  if (!p) return;
  fld_put_copy(nullptr, static_cast<int16_t>(p), 1, text);
  PutRelGL(get_relgl_all, nullptr, p, 1, &gl);
}

// Both flags drop before the repaint, so the screen is drawn for an invoice that is no longer
// void. The current prompt is lit again afterwards because the repaint covers the whole screen.
void seed_clear_void(PWS *w, seedinv_block *b) {
  if (!b->voided) return;
  b->voided = b->void_shown = 0;
  if (b->pmt_cache[seedinv_BV]) vanish(b->pmt_cache[seedinv_BV], 1);
  prompt(prompt_screen, 0);
  if (w->cur_prompt) prompt(prompt_current_row, w->cur_prompt);
}

// Fills a cleared screen in a fixed order: dates, terms and accounts, then the screen's own
// defaults, then the values that depend on them, and last the state flags. Clearing has to come
// before the first seed_put.
void seed_new_invoice(int16_t db) {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!b) return;
  global_block *gb = globals_block();
  unhelp();
  rcclr(nullptr);

  // The work date (the system date when none is set).
  b->inv_day = gb->work_date ? gb->work_date : acc_today(nullptr);
  str_from_date8(b->inv_day, b->date_text, sizeof b->date_text);
  seed_put(b, seedinv_DT, b->date_text);
  seed_put(b, seedinv_bang, b->bang_text);
  seed_put(b, seedinv_at_D, b->date_text);
  seed_put(b, seedinv_at_T, acc_time_text());
  for (seedinv_label l : {seedinv_at_D, seedinv_at_T})
    if (b->pmt_cache[l]) prompt(prompt_redisplay, b->pmt_cache[l]);
  if (b->pmt_cache[seedinv_hash_M]) prompt(prompt_lit, b->pmt_cache[seedinv_hash_M]);

  seed_put(b, seedinv_SV, defaults_text(b, 13));
  char code[100];
  str_copy(defaults_text(b, 2), code, sizeof code - 1);
  char terms[120] = "";
  acc_terms(0, code, &b->terms, terms, 100);
  seed_put(b, seedinv_TE, str_upper(terms));

  seed_put_account(b, seedinv_TG, b->dflt_acct_51_text, b->dflt_acct_51);
  seed_put_account(b, seedinv_CC, b->dflt_acct_65_text, b->dflt_acct_65);
  b->tn_acct = b->dflt_acct_7;
  str_copy(b->dflt_acct_7_text, b->tn_acct_text, 39);
  seed_put_account(b, seedinv_TN, b->tn_acct_text, b->tn_acct);

  seed_clear_void(w, b);
  // The stored default of ST is emptied ahead of load_defaults, so the two must keep this order.
  if (const uint16_t st = b->pmt_cache[seedinv_ST]; st && w->screen_rec)
    fld_put_copy(w->screen_rec, scr_field::default_value, static_cast<int16_t>(st), "");
  load_defaults(0);

  char number[40] = "";
  // The second call is made only when the first gives no number; if both leave it empty, SI isn't
  // written.
  smod_next_number(db, "", "si", 0, gb->station_id, number, sizeof number - 1);
  if (!number[0]) smod_next_number(db, "si", "si", 0, gb->station_id, number, sizeof number - 1);
  if (number[0]) seed_put(b, seedinv_SI, number);

  if (gb->default_profit_center) {
    RelGL pc{};
    pc.center1 = gb->default_profit_center;
    char text[101] = "";
    dspaccount(&pc, text, 100);
    seed_put(b, seedinv_DP, text);
    seed_put_link(b, seedinv_DP, gb->default_profit_center);
  }

  b->cur_tax_rate = gb->tax_rate;
  // The rate is stored in millionths and the 0.5 rounds it: 0.0825 gives 82500.
  seed_put(b, seedinv_XR,
           std::to_string(static_cast<long long>(b->cur_tax_rate * 1000000.0 + 0.5)).c_str());

  // FL is read after load_defaults so that a default placed there counts. With flag K the
  // signed-on user becomes the salesman only if SA has no link yet.
  if (has_flag_code(seed_text(b, seedinv_FL), "K")) {
    b->counter_mode = 1;
    if (!seed_link(b, seedinv_SA)) put_user_salesman(b, db);
  } else {
    b->counter_mode = acc_screen_is(0, "POS", 0) ? 1 : 0;
  }

  seed_put(b, seedinv_SID, gb->station_id);
  if (acc_site_is("R&W")) seed_put(b, seedinv_SD, seed_text(b, seedinv_DT).c_str());

  b->then_reload = b->then_copy = b->then_memorize = 0;
  // Reset after the fields are filled, so that seed_quit doesn't ask about changes on an untouched
  // invoice.
  b->changed = b->entered = 0;
  b->name_error_prompt = b->inv_error_prompt = b->acct_error_prompt = 0;
  b->taxable = 0;
  b->prepaid = 0;
  std::memset(b->tax_code, 0, sizeof b->tax_code);

  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  b->memo_dma = 0;
  seed_open_currency(w, db, 0);
  seed_put(b, seedinv_at, "Add:");
  menu_set_caption(seed_profile().caption);
}

// Returns 0 on each path; whether the screen really ends is told by pws1_end_screen. The order
// matters: ask the user, let the filing finish, stop the thread, then free what it shares with the
// screen.
int32_t seed_quit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  seedinv_block *b = seedinv_of(w);
  if (b) {
    // A "no" puts the run state back to running and leaves before anything is released, so work
    // can go on.
    if ((b->changed || b->entered) && !msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) {
      globals_block()->run_state.store(gb_running);
      return 0;
    }
    // A filing still under way ends first; then the filing thread is asked to end, and it
    // clears thread_stop on its way out.
    if (b->ev_idle && win_event_wait(b->ev_idle, 1000) != win_wait_signalled) {
      msg_box_at(msg_note | msg_ask_no, "The record is still filing...", 0, 0, nullptr, nullptr);
      w->pws_flags11 &= ~pws11_input;
      win_event_wait(b->ev_idle, 0xFFFFFFFF);
      unhelp();
    }
    if (b->file_thread) {
      std::atomic_ref<uint16_t> stop(b->thread_stop);
      // The stop flag is set before the event, so a thread woken by ev_go already finds it. The
      // flag is shared with that thread, hence the atomic access.
      stop.store(1);
      if (b->ev_go) win_event_set(b->ev_go);
      while (stop.load()) sb_sleep(1);
      win_thread_close(b->file_thread);
      b->file_thread = nullptr;
    }
    // The events may go only after the thread has ended, as it could still be waiting on one of
    // them.
    for (win_event **e : {&b->ev_taken, &b->ev_idle, &b->ev_go}) {
      if (*e) win_event_destroy(*e);
      *e = nullptr;
    }
    release(&b->tj_rec);
    release(&b->inv_rec);
    release(&b->search.key_rec);
    release(&b->sys_defaults);
    seed_lots_release(w);
    b->changed = b->entered = 0;
    auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
    // Both 0 and -1 stand for no open port. Setting -1 after closing keeps a later quit from
    // closing it again.
    if (ps && ps->pole_port != 0 && ps->pole_port != -1) {
      seedinv::pole_display(3);
      pos_close_pole_port(ps->pole_port);
      ps->pole_port = -1;
    }
    WarnPWSLockSet();
    xch_close_document(w);
    trn_pending_text()[0] = 0;
    w->last_doc_key2[0] = 0;
    w->last_doc_key[0] = 0;
  }
  w->pws_flags1 |= pws1_end_screen;
  if (w->parent_pws) {
    w->parent_pws->launch_line = 0;
    w->parent_pws->launch_prompt = 0;
  }
  // Restores the document keys kept in the block; this has to follow the clearing above, which
  // would wipe them.
  if (b && b->saved_doc_key[0]) {
    str_copy(b->saved_doc_key, w->last_doc_key, sizeof w->last_doc_key - 1);
    str_copy(b->saved_doc_key2, w->last_doc_key2, sizeof w->last_doc_key2 - 1);
    w->last_doc_flag = static_cast<int16_t>(b->saved_doc_flag);
  }
  return 0;
}
