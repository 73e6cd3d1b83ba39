// The file key of the seed invoice and its background filing thread. The key decides whether
// there is anything to file and whether the user may, and hands the invoice to the work space's
// filing thread; the screen waits only until the thread has checked it, given it its number and
// copied it. The thread then posts and writes it while the screen takes the next invoice.
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "common/trace_frame.h"
#include "invoice_record.h"
#include "platform/win/thread.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_print.h"
#include "pws_flags.h"
#include "rt/index.h"
#include "seed_file.h"
#include "seed_held.h"
#include "seed_lots.h"
#include "seed_post.h"
#include "seed_stock.h"
#include "seed_validate.h"
#include "seedinv_load.h"
#include "seedinv_start.h"

namespace {

constexpr uint32_t rights_class = 4, invoice_item = 9;
constexpr uint32_t right_new = 0x2, right_change = 0x40;
constexpr uint16_t key_file = 320, key_journal = 336, key_down = 303;
constexpr uint32_t print_settle_ms = 250;  // after the print program's window closed
constexpr uint32_t prompt_show = 0x2000, prompt_redisplay = 4;
constexpr uint16_t trace_filing_thread = 253;
constexpr uint16_t marker_sleeping = 0xFFFF;
constexpr uint32_t thread_stack = 16000;
constexpr int32_t number_steps_max = 1000;
constexpr size_t number_chars = 39;
constexpr uint32_t wait_forever = 0xFFFFFFFF;

std::atomic<seed_filing_hook_fn> filing_hook{nullptr};

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

// A scratch copy of a record (null when none or it cannot be copied).
memory_module *copy_of(memory_module *src) {
  memory_module *c = rctmp();
  if (c && rccpy(src, c)) return c;
  if (c) sb_free_module(c);
  return nullptr;
}

std::string trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const size_t z = s.find_last_not_of(' ');
  return s.substr(a, z - a + 1);
}

bool has_right(PWS *w, uint32_t bit) {
  const uint32_t quiet = w->pws_flags1 & pws1_quiet;
  w->pws_flags1 |= pws1_quiet;
  const bool yes = up_has_right(rights_class, invoice_item, bit) != 0;
  w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet;
  return yes;
}

void show_status(const seedinv_block *b, const char *text) {
  seed_put(b, seedinv_at, text);
  if (const uint16_t p = b->pmt_cache[seedinv_at]) prompt(prompt_show, p);
}

uint16_t word_of(memory_module *r, int16_t item) {
  uint8_t v[2] = {};
  if (r) fld_raw_copy(r, item, v, 2);
  return static_cast<uint16_t>(v[0] | (v[1] << 8));
}

// The stored next number of the invoice screen: the workstation's for the screen name "" and
// the label "si", else for the screen "si". *screen says which answered.
std::string stored_next_number(int16_t db, const char **screen) {
  char next[64] = {};
  *screen = "";
  smod_next_number(db, "", "si", 0, globals_block()->station_id, next, sizeof next - 1);
  if (!next[0]) {
    *screen = "si";
    smod_next_number(db, "si", "si", 0, globals_block()->station_id, next, sizeof next - 1);
  }
  return next;
}

// The day lies in the current period (a period without a last day has no end).
bool period_passes(uint16_t day) {
  uint16_t last = 0;
  const uint16_t first = acc_period_start(&last);
  const uint32_t end = last ? last : 0xFFFF;
  return day >= first && day <= end;
}

// A date outside the current period: asked when the user may file there anyway, else refused.
// True when the filing goes on.
bool period_allows(const seedinv_block *b, uint16_t day, const char *outside) {
  return period_passes(day) || doc_outside_period_files(outside, b->may_post_outside_period != 0);
}

// One filing of the invoice on the screen of w, run by the filing thread. The screen waits on
// ev_taken; every way out sets it (with file_refused when nothing was filed).
class filing {
 public:
  filing(PWS *w, seedinv_block *b, trace_scope &trace)
      : w_(w), b_(b), db_(static_cast<int16_t>(w->db_number)), trace_(trace) {}
  ~filing() {
    for (memory_module **m : {&old_inv_, &old_tj_, &image_, &inv_}) release(m);
  }

  void run();

 private:
  void refuse() {
    b_->file_refused = 1;
    let_go();
  }
  void let_go() {
    if (!released_) win_event_set(b_->ev_taken);
    released_ = true;
  }
  bool check();
  bool number();
  bool first_write();
  void make_image();
  void print();

  PWS *w_;
  seedinv_block *b_;
  int16_t db_;
  trace_scope &trace_;
  memory_module *old_inv_ = nullptr, *old_tj_ = nullptr, *image_ = nullptr, *inv_ = nullptr;
  std::optional<doc_filing_lock> lock_;
  std::optional<doc_delayed_write> bracket_;
  bool released_ = false;
  bool refiling_ = false;
};

bool filing::check() {
  if (seed_validate(w_, 0, db_) != 0) return false;
  if (b_->inv_rec && doc_refile_declined()) {
    show_status(b_, "Change:");
    return false;
  }
  const uint16_t day = str_to_date(seed_text(b_, seedinv_DT).c_str());
  if (seed_foreign(w_) && xch_file_check(db_, day) == 0) return false;
  b_->terms_keep_cc = 1;
  seedinv::terms();
  trace_.step(3);
  if (!period_passes(day)) return period_allows(b_, day, "Document date is outside current period");
  if (b_->inv_rec && !(word_of(b_->inv_rec, seedinv_item_flags) & seed_flag_no_stock)) {
    const int64_t entry = fld_dint(b_->inv_rec, seed_inv_fld_journal, 1);
    const uint16_t file = dadfil(db_, trn_table_name);
    held j(entry > 0 && file ? rcredf(db_, low_word(entry), high_word(entry), file) : nullptr);
    if (j.m) {
      const uint16_t original = word_of(j.m, -2);
      if (!period_passes(original))
        return period_allows(b_, original, "Original document date is outside current period");
    }
  }
  return true;
}

// A number another invoice holds is stepped to the next free one, and the user told.
bool filing::number() {
  trace_.step(5);
  std::string typed = trimmed(seed_text(b_, seedinv_SI));
  if (typed.empty()) return true;
  const int32_t key_length = seed_number_key_length(db_);
  const uint16_t file = dadfil(db_, inv_table_name);
  held index(file && key_length ? idx_open(db_, static_cast<int16_t>(file), 1) : nullptr);
  if (!index.m) return true;
  const int32_t chars = std::min<int32_t>(key_length, static_cast<int32_t>(number_chars));
  typed = typed.substr(0, static_cast<size_t>(chars));
  char number[64] = {};
  str_copy(typed.c_str(), number, chars);
  const auto used = [&](const char *n) {
    uint8_t element[300] = {};
    std::memcpy(element, n, std::strlen(n));
    const int64_t holder = ixexac(db_, index.m, element);
    return holder != 0 && holder != b_->inv_dma;
  };
  switch (doc_free_number(number, chars, used, number_steps_max)) {
    case doc_number_step::free:
      return true;
    case doc_number_step::none: {
      const std::string message =
          "Document number " + typed + " has been used, and no free number follows it.";
      msg_show(msg_plain, message.c_str());
      w_->pws_flags1 |= pws1_stay;
      w_->cur_prompt = b_->pmt_cache[seedinv_SI];
      w_->cur_line = 1;
      return false;
    }
    case doc_number_step::assigned:
      break;
  }
  seed_put(b_, seedinv_SI, number);
  if (const uint16_t p = b_->pmt_cache[seedinv_SI]) prompt(prompt_show, p);
  msg_show(msg_plain, doc_number_used_message(typed, number, 200).c_str());
  return true;
}

// The number kept; a new invoice gets its record, written once with its number, and the stored
// next number follows it.
bool filing::first_write() {
  trace_.step(6);
  const std::string number = seed_text(b_, seedinv_SI).substr(0, 99);
  doc_keep_last_key(w_, number);
  if (b_->inv_rec) {
    b_->refiling = 1;
    refiling_ = true;
    return true;
  }
  const uint16_t file = dadfil(db_, inv_table_name);
  inv_ = file ? rcalc(db_, file) : nullptr;
  if (!inv_) {
    msg_show(msg_plain, "The invoice could not be filed: its record could not be made.");
    return false;
  }
  release(&b_->tj_rec);
  b_->refiling = 0;
  const char *screen = "";
  stored_next_number(db_, &screen);
  doc_advance_next_number(db_, screen, "si", trimmed(number).c_str());
  fld_put(inv_, seed_inv_fld_journal, 0, trimmed(number).c_str());
  w_->pws_flags1 |= pws1_new_record;
  const int64_t dma = rcwrt(db_, inv_);
  if (!dma) {
    msg_show(msg_plain, "The invoice could not be filed: its record could not be written.");
    return false;
  }
  b_->inv_dma = dma;
  trace_.step(7);
  return true;
}

// The posting image: the screen as posted, its pure-live-seed lines converted and its amounts
// made home amounts; the screen keeps what was typed.
void filing::make_image() {
  held typed(copy_of(nullptr));
  bool converted = seed_pls_convert(b_);
  if (seed_foreign(w_)) {
    seed_to_home(b_, db_);
    converted = true;
  }
  image_ = copy_of(nullptr);
  if (converted && typed.m) rccpy(typed.m, nullptr);
}

// The automatic print the "PIM" setting asks for: the letters "I" (the invoice form, "8", of a
// counter sale), "P" (the picking list, "9") and "A" (the packing slip). A station that prints
// point-of-sale receipts prints the receipt "pos_40" instead, which prints as it starts.
// Otherwise the letters are typed into the invoice form's program "zrk115" (two Down keys to its
// forms), which prints on F3, asks before more than one invoice, and closes on F9; each wait for
// it has a deadline: a program that never opens or never closes is said, and the invoice stays
// filed.
void filing::print() {
  if (!b_->pim[0] || !image_) return;
  std::string letters;
  const uint16_t fl = b_->pmt_cache[seedinv_FL];
  const std::string flags = fl ? fld_text(image_, static_cast<int16_t>(fl), 1) : "";
  if (std::strchr(b_->pim, '8') && str_list_has(flags.c_str(), "K")) letters += "I";
  if (std::strchr(b_->pim, '9')) letters += "P";
  if (std::strchr(b_->pim, 'A')) letters += "A";
  if (letters.empty()) return;
  const uint16_t si = b_->pmt_cache[seedinv_SI];
  const std::string number = si ? fld_text(image_, static_cast<int16_t>(si), 1) : "";
  doc_keep_last_key(w_, trimmed(number.substr(0, number.find('\xFF'))));
  const auto *ps = static_cast<const printer_state *>(w_->lib_data[lib_slot::printers]);
  if (ps && ps->receipt_invoice) {
    w_->modal_flag = 0;
    str_copy("pos_40", w_->func_arg, sizeof w_->func_arg - 1);
    sb_run_program();
    PutPWS(w_);
    return;
  }
  w_->modal_flag = 1;
  const doc_print_step steps[] = {{key_down, nullptr}, {key_down, nullptr}, {0, letters.c_str()}};
  doc_print_run run;
  run.program = "zrk115";
  run.screen = "ZRK115";
  run.steps = steps;
  run.step_count = std::size(steps);
  run.settle_ms = print_settle_ms;
  doc_print_through(run);
  PutPWS(w_);
}

void filing::run() {
  b_->file_refused = 0;
  if (!check()) return refuse();
  lock_.emplace(db_, dadfil(db_, inv_table_name));
  bracket_.emplace();
  trace_.step(4);
  if (b_->inv_rec) {
    old_inv_ = copy_of(b_->inv_rec);
    if (b_->tj_rec) old_tj_ = copy_of(b_->tj_rec);
  }
  if (!number()) return refuse();
  if (!first_write()) return refuse();
  lock_.reset();

  make_image();
  if (b_->inv_rec) {
    inv_ = b_->inv_rec;
    b_->inv_rec = nullptr;
  }
  // The old journal entry goes to the posting, which hands it to the journal (the journal
  // releases it, posted or not); until then it is the filing's.
  held old_journal(b_->tj_rec);
  b_->tj_rec = nullptr;
  const int64_t dma = b_->inv_dma;
  b_->filing_dma = dma;
  trace_.step(8);
  win_event_reset(b_->ev_idle);

  if (refiling_) {
    int64_t journal = 0;
    seed_reverse(w_, db_, &journal, inv_, 'E', image_, dma, nullptr);
    rcclr(inv_);
  }
  trace_.step(9);
  const seed_filing_hook_fn hook = filing_hook.load();
  if (hook && hook(1, dma)) {
    // Written with its number but not posted: the screen keeps the invoice, which now names
    // that record, and filing it again posts it whole.
    release(&inv_);
    b_->inv_rec = rcredl(db_, low_word(dma), high_word(dma));
    b_->changed = 1;
    b_->filing_dma = 0;
    win_event_set(b_->ev_idle);
    const std::string message = "Invoice " + trimmed(seed_text(b_, seedinv_SI)) +
                                " was written but not posted. File it again to post it.";
    msg_show(msg_plain, message.c_str());
    return refuse();
  }
  seed_post(w_, db_, inv_, image_, dma, old_journal.release());
  // The posting reads the invoice's values kept in the data block (its memorized document,
  // tax code, profit center, flags): only now may the screen go on to the next invoice.
  const PWS *caller = w_->parent_pws;
  const bool from_line = caller && caller->launch_prompt != 0;
  const bool prints = str_has_any_char(b_->pim, "89A") != 0;
  if (!from_line && w_->pmt_ctl.end_key != key_journal && !prints) let_go();
  trace_.step(10);
  rcwrt(db_, inv_);

  if (refiling_) {
    acc_doc_event(inv_, old_inv_, "SI", acc_event_filed);
    const int64_t entry = fld_dint(inv_, seed_inv_fld_journal, 1);
    const uint16_t file = dadfil(db_, trn_table_name);
    held now(entry > 0 && file ? rcredf(db_, low_word(entry), high_word(entry), file) : nullptr);
    if (old_tj_ && b_->tj_dma && now.m) acc_doc_event(now.m, old_tj_, "TJ of SI", acc_event_filed);
  }
  release(&old_inv_);
  release(&old_tj_);
  release(&inv_);
  bracket_.reset();
  trace_.step(11);
  if (hook) hook(2, dma);
  print();

  b_->filing_dma = 0;
  release(&image_);
  if (!released_) {
    // The screen still waits on this invoice: what belongs to it is cleared for the next one.
    // (A screen let go early owns the open argument: it may be handing the invoice's day to
    // the screen that memorizes it.)
    globals_block()->open_arg = 0;
    b_->pc_relgl.center1 = 0;
    b_->cust_f34[0] = b_->cust_f35[0] = 0;
  }
  let_go();
  win_event_set(b_->ev_idle);
}

uint32_t filing_thread(void *arg) {
  PWS *w = static_cast<PWS *>(arg);
  trace_frame *frame = trace_thread_begin(trace_filing_thread);
  // The screen's work space is the thread's: screen, field and record services act on it.
  PutPWS(w);
  seedinv_block *b = seedinv_of(w);
  std::atomic_ref<uint16_t> stop(b->thread_stop);
  // Each filing the screen asks for (ev_go, set before the thread starts) is taken as the run
  // begins: the screen asks for the next one once this one has said it is idle, which may be
  // before the thread is asleep again, and that request must not be lost.
  while (!stop.load()) {
    win_event_reset(b->ev_go);
    {
      trace_scope trace(trace_filing_thread);
      trace.step(2);
      try {
        filing f(w, b, trace);
        f.run();
      } catch (...) {
        // Whatever was not filed is refused; the screen is never left waiting.
        b->file_refused = 1;
        b->filing_dma = 0;
        win_event_set(b->ev_taken);
        win_event_set(b->ev_idle);
      }
    }
    if (stop.load()) break;
    w->pws_flags11 &= ~pws11_input;
    if (frame) frame->marker = marker_sleeping;
    win_event_wait(b->ev_go, wait_forever);
    if (frame) frame->marker = 2;
  }
  if (frame) trace_thread_end(frame);
  stop.store(0);
  return 0;
}

// What follows a filing (or an unchanged invoice filed with key 320, a copy or a reload).
void after_filing(PWS *w, seedinv_block *b, int16_t db) {
  b->entered = b->changed = 0;
  if (b->then_memorize) {
    w->handoff_dma = b->inv_dma;
    globals_block()->open_arg = str_to_date(seed_text(b, seedinv_DT).c_str());
    screen(0x81, 1, 0, "MEMDOCSAVE");
    b->then_memorize = 0;
  }
  if (!b->then_copy && !b->then_reload && doc_opened_from_line(w)) {
    doc_hand_back(w, b->inv_dma, seed_text(b, seedinv_SI).substr(0, 2049));
    if (w->pmt_ctl.end_key != key_journal) {
      seed_quit();
      return;
    }
  }
  if (b->then_copy) {
    char letters[64] = {};
    str_copy(seed_text(b, seedinv_FL).c_str(), letters, sizeof letters - 1);
    acc_bits_to_flags(acc_flags_to_bits(letters) & ~0x45u, letters, sizeof letters - 1);
    seed_put(b, seedinv_FL, letters);
    char day[16] = {};
    str_from_date8(b->inv_day, day, sizeof day - 1);
    seed_put(b, seedinv_DT, day);
    seed_put(b, seedinv_OD, "");
    seed_put(b, seedinv_SD, "");
    seed_put(b, seedinv_at, "Add:");
    const char *screen_name = "";
    const std::string next = stored_next_number(db, &screen_name);
    if (!next.empty()) seed_put(b, seedinv_SI, next.c_str());
    seed_put_link(b, seedinv_CR, 0);
    seed_put(b, seedinv_PD, "");
    if (const uint16_t pd = b->pmt_cache[seedinv_PD])
      fld_put(nullptr, static_cast<int16_t>(pd + 1), 0, "");
    seed_put(b, seedinv_PA, "");
    seed_put_link(b, seedinv_PA, 0);
    if (b->voided) seed_clear_void(w, b);
    b->then_copy = 0;
    b->prepaid = 0;
    b->entered = 1;
  } else if (b->then_reload) {
    w->pws_flags11 &= ~pws11_input;
    if (b->ev_idle) win_event_wait(b->ev_idle, wait_forever);
    release(&b->inv_rec);
    release(&b->tj_rec);
    w->pws_flags1 &= ~pws1_value_changed;
    seed_load_invoice(w, db);
    w->pws_flags1 |= pws1_stay | pws1_keep_line;
    return;
  } else {
    seed_new_invoice(db);
  }
  release(&b->inv_rec);
  release(&b->tj_rec);
  b->inv_dma = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
}

}  // namespace

void seed_set_filing_hook(seed_filing_hook_fn fn) {
  filing_hook.store(fn);
}

namespace seedinv {

int16_t file() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  struct reload_end {
    seedinv_block *b;
    ~reload_end() { b->then_reload = 0; }
  } reload_end{b};

  if (b->inv_rec && !b->changed) {
    if (!b->then_copy && !b->then_reload && w->pmt_ctl.end_key != key_file) return 0;
    after_filing(w, b, db);
    return 0;
  }
  const uint32_t bit = b->inv_rec ? right_change : right_new;
  if (!has_right(w, bit) || !b->entered ||
      (b->changed && WeBrokeLock(db, low_word(b->inv_dma), high_word(b->inv_dma)) == 1)) {
    release(&b->inv_rec);
    seed_new_invoice(db);
    return 0;
  }
  for (win_event **e : {&b->ev_go, &b->ev_taken, &b->ev_idle})
    if (!*e) *e = win_event_create(1, 1);
  if (win_event_wait(b->ev_idle, 1000) != win_wait_signalled) {
    msg_box_at(msg_note | msg_ask_no, "The previous record is still filing...", 0, 0, nullptr,
               nullptr);
    w->pws_flags11 &= ~pws11_input;
    win_event_wait(b->ev_idle, wait_forever);
    unhelp();
  }
  seed_lots_empty(w);
  const std::string status = seed_text(b, seedinv_at).substr(0, 99);
  show_status(b, "Filing...");

  win_event_reset(b->ev_taken);
  win_event_set(b->ev_go);
  if (!b->file_thread) b->file_thread = win_thread_start(filing_thread, w, thread_stack);
  w->pws_flags11 &= ~pws11_input;
  win_event_wait(b->ev_taken, wait_forever);

  if (b->file_refused) {
    seed_put(b, seedinv_at, status.c_str());
    w->pmt_ctl.end_key = key_file;
    return 0;
  }
  after_filing(w, b, db);
  return 0;
}

}  // namespace seedinv
