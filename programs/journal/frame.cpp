// The journal's frame: its entry routine, the block of a work space, ini with the rights and the
// hand-over, the blank-entry reset and the screen handlers setkey, clear, savefile, view and
// quit.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "journal.h"
#include "platform/win/heap.h"
#include "programs/common/doc_frame.h"

namespace {

// Bits of the global block's system flags that only the journal reads.
constexpr uint32_t sys_no_journal_numbers = 0x1000000;  // general-journal numbers not proposed

// Rights: (class, item) of the general journal and of the inventory and job journals.
constexpr uint32_t gj_class = 1, gj_item = 7, ic_access = 8, ic_class = 8, ic_item = 41;
constexpr uint32_t right_start = 0x1, right_hold = 0x8000;
constexpr uint32_t period_class = 1, period_item = 15;

// The column table: header prompts and the record fields they are filed in.
struct column_pair {
  jrn_label label;
  uint16_t field;
};
constexpr column_pair columns[jrn_columns] = {{jl_NO, 1},
                                              {jl_DS, 2},
                                              {jl_RE, 4},
                                              {jl_JAM, 17},
                                              {jl_JBD, 18},
                                              {jl_CM, 19},
                                              {jrn_label(jl_user0 + 0), 7},
                                              {jrn_label(jl_user0 + 1), 8},
                                              {jrn_label(jl_user0 + 2), 9},
                                              {jrn_label(jl_user0 + 3), 10},
                                              {jrn_label(jl_user0 + 4), 11},
                                              {jrn_label(jl_user0 + 5), 12},
                                              {jrn_label(jl_user0 + 6), 13},
                                              {jrn_label(jl_user0 + 7), 14},
                                              {jrn_label(jl_user0 + 8), 15},
                                              {jrn_label(jl_user0 + 9), 16}};

// Takes the pointer by reference and nulls it, so calling it twice on the same field does no harm.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

uint32_t rights_class(const journal_block *b) {
  return b->screen_kind == jrn_general ? gj_class : ic_class;
}
uint32_t rights_item(const journal_block *b) {
  return b->screen_kind == jrn_general ? gj_item : ic_item;
}

// The counter's next number, "" when none is stored.
std::string next_of(int16_t db, const char *counter) {
  // The buffer starts zeroed, so a counter that puts nothing in it gives an empty string, which
  // makes jrn_proposed_number go on to its next choice.
  char out[40] = {};
  smod_next_number(db, counter, "no", 0, globals_block()->station_id, out, sizeof out - 1);
  return out;
}

}  // namespace

// The order must match the jrn_label values, because gj_ini stores the prompt of entry i in
// pmt[i]. Inserting a label in one place only would shift every prompt after it.
const char *const jrn_labels[jl_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7",  "#8",  "#9",  "!",   "@D", "@T", "@",
    "#",  "#M", "NO", "FL", "DT", "RE", "NM", "AC",  "DR",  "CR",  "DS",  "QU", "IN", "TD",
    "TC", "BV", "BB", "UC", "PC", "QO", "UP", "JAM", "JBD", "JCS", "JSA", "CM"};

int32_t journal_entry() {
  globals_block();
  return 1;
}

// Null until gj_ini has made the block, so handlers test the result before using it.
journal_block *jrn_block(PWS *w) {
  return w ? static_cast<journal_block *>(w->lib_data[lib_slot::journal]) : nullptr;
}

// The number the journal proposes for a new entry: its own counter, the job journal falling
// back to "ic" and then "gj", the inventory journal to "gj"; none in the general journal when
// the system says so.
std::string jrn_proposed_number(journal_block *b, int16_t db) {
  if (b->screen_kind == jrn_general && (globals_block()->system_flags & sys_no_journal_numbers))
    return "";
  std::string n;
  if (b->screen_kind == jrn_job) n = next_of(db, "invjob");
  if (n.empty() && b->screen_kind != jrn_general) n = next_of(db, "ic");
  if (n.empty()) n = next_of(db, "gj");
  return n;
}

// Turns the screen into a blank entry ready for typing. It is run by gj_ini, by gj_clear and after
// filing. The caller frees doc_rec and old_tj and clears doc_dma; this routine only resets the
// screen, the requests, the errors and the edit state.
void reset_entry_screen(PWS *w, int16_t db) {
  journal_block *b = jrn_block(w);
  if (!b) return;
  unhelp();
  rcclr(nullptr);
  global_block *gb = globals_block();
  // The work date (the system's date in a company opened without one), cached when it moved.
  if (const uint16_t today = acc_today(nullptr); today != b->work_day) b->work_day = today;
  // Puts back the heading that gj_ini saved, since the same prompt also serves the search.
  jrn_put(b->pmt[jl_bang], b->heading);
  // The text stays in the block, and after_filing and the memorized-entry path use it as the date
  // of a copied entry.
  str_from_date8(b->work_day, b->default_date_text, sizeof b->default_date_text - 1);
  jrn_put(b->pmt[jl_date_display], b->default_date_text);
  jrn_put(b->pmt[jl_time], acc_time_text());
  jrn_put(b->pmt[jl_DT], b->default_date_text);
  // Takes down the void banner of the entry shown before. Left set, void_shown would let
  // check_entry accept a typed void flag on the new entry.
  if (b->void_shown) {
    b->void_shown = 0;
    b->void_banner = 0;
    if (b->pmt[jl_BV]) vanish(b->pmt[jl_BV], 1);
    prompt(1, 0);
    if (w->cur_prompt) prompt(36, w->cur_prompt);
  }
  if (b->pmt[jl_message]) {
    // The buffer is one byte longer than the source and zeroed, so the copy ends in a zero even
    // when the source fills its whole width.
    char message[sizeof w->pws_message + 1] = {};
    std::memcpy(message, w->pws_message, sizeof w->pws_message);
    jrn_put(b->pmt[jl_message], message);
    prompt(4, b->pmt[jl_message]);
  }
  // Skipped on the first reset of the block. It comes before the number and the profit center, so
  // those are put in on top of the defaults.
  if (b->reset_count++ != 0) load_defaults(0);
  if (!(b->screen_kind == jrn_general && (gb->system_flags & sys_no_journal_numbers)))
    jrn_put(b->pmt[jl_NO], jrn_proposed_number(b, db));
  // The prompt gets both the text and the link to the record. When the record can't be read,
  // neither is set.
  if (const int64_t pc = gb->default_profit_center; pc && b->pmt[jl_PC]) {
    if (memory_module *c = rcredf(db, low_word(pc), high_word(pc), dadfil(db, get_gl_table))) {
      jrn_put(b->pmt[jl_PC], fld_text(c, 1, 1));
      jrn_put_link(b->pmt[jl_PC], pc);
      sb_free_module(c);
    }
  }
  b->stay_request = b->copy_request = b->memorize_request = 0;
  w->pws_doc_word = 0;
  b->inventory_error = b->name_error = b->account_error = 0;
  b->changed = b->edit_mode = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  // Forgets the memorized entry, so a blank entry isn't filed as a use of it. Callers that want to
  // keep the link must set it after this reset.
  b->kept.memo_dma = 0;
  b->memo_counted = 0;
  // A new entry has no transaction for the transaction screen.
  b->tj_dma = 0;
  jrn_put(b->pmt[jl_mode], "Add:");
  menu_set_caption("General Journal");
  // Comes last because the import has to find the screen already blank. While an import runs, each
  // reset therefore calls on it again.
  if (b->import.running) gj_import_filename();
}

// Sets up the work space: makes the block if needed, settles which journal the screen is, checks
// rights, finds the prompts, blanks the screen and takes up an entry handed over by the parent.
// The handlers rely on the kind and prompts set here. A screen of another name returns 0 before
// the rights are checked.
int32_t gj_ini() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->prog_name = "GJ";
  journal_block *b = jrn_block(w);
  if (!b) {
    // The block is made once per work space, and a later ini finds it and keeps it. After the
    // zeroing, the two fields below start at -1 instead of 0.
    b = static_cast<journal_block *>(win_heap_alloc(w->priv_heap, sizeof(journal_block), 1));
    if (!b) return 0;
    std::memset(static_cast<void *>(b), 0, sizeof *b);
    w->lib_data[lib_slot::journal] = b;
    msg_version("12.2(F)", "GJ");
    b->wip_account.gl_account = -1;
    b->import.handle = -1;
  }
  b->kept.job_screen = acc_screen_is(0, "INVJOB", 0) ? 1 : 0;
  const char *screen = get_screen_name(0);
  const std::string name = screen ? screen : "";
  if (name != "GJ" && name != "IC" && !b->kept.job_screen) return 0;
  // The job test comes before the fallback to inventory, so a screen named "IC" is inventory only
  // when the job test failed.
  b->screen_kind = name == "GJ" ? jrn_general : b->kept.job_screen ? jrn_job : jrn_inventory;

  const bool general = b->screen_kind == jrn_general;
  if (!up_has_access(general ? 1 : ic_access) ||
      !up_has_right(rights_class(b), rights_item(b), right_start) || !fld_slot_mmd(0, 0)) {
    // Without access the screen is marked to end before any prompt is looked up.
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return 0;
  }
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(rights_class(b), rights_item(b), right_hold)) w->pws_flags5 |= pws5_hold_request;
  b->period_override = up_has_right(period_class, period_item, right_hold) ? 1 : 0;
  w->pws_flags1 &= ~pws1_quiet;

  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < jl_label_count; ++i) b->pmt[i] = pmtlbl(jrn_labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  b->column_count = jrn_columns;
  for (int i = 0; i < jrn_columns; ++i) {
    b->column_prompt[i] = b->pmt[columns[i].label];
    b->column_field[i] = columns[i].field;
  }
  const auto db = static_cast<int16_t>(w->db_number);
  // Loaded only when not already held. gj_quit frees the record and nulls the pointer, so an ini
  // after that reads it afresh.
  if (!b->kept.defaults) b->kept.defaults = rcone(db, 10);
  if (b->kept.defaults) acc_defaults_loaded(b->kept.defaults);
  w->date_prompt = static_cast<int16_t>(b->pmt[jl_DT]);
  free_module(b->doc_rec);
  b->doc_dma = 0;
  if (!b->search_tmp) b->search_tmp = rctmp();
  // Must come before the reset below, which writes this heading back to its prompt.
  str_copy(jrn_text(b->pmt[jl_bang]).c_str(), b->heading, 99);
  b->search_bang = b->pmt[jl_bang];
  b->search_mode = b->pmt[jl_mode];
  std::memset(b->key, 0, sizeof b->key);
  doc_search_init(&b->search, b->search_bang, b->search_mode, b->search_tmp);
  b->tj_dma = 0;
  reset_entry_screen(w, db);
  if (globals_block()->system_flags & gb_sys_open_transact) trn_open_screen(db);
  b->kept.keys_saved = 0;

  PWS *parent = w->parent_pws;
  // A parent may leave the dma of a record to open. It can be a journal entry, which is shown, or
  // a memorized entry, which serves as the pattern for a new one. Anything else is ignored and
  // leaves the blank entry.
  const int64_t handed = parent ? parent->handoff_dma : 0;
  if (!handed) return 1;
  b->doc_dma = handed;
  memory_module *r = rcred(db, low_word(handed), high_word(handed));
  const int32_t file = r ? acc_rec_fileno(r) : 0;
  if (r && file == jrn_file(db)) {
    sb_free_module(r);
    // The last-document keys are set aside before the handed entry is loaded, and gj_quit puts
    // them back, so looking at this entry doesn't disturb them.
    str_copy(w->last_doc_key, b->kept.saved_key, 99);
    str_copy(w->last_doc_key2, b->kept.saved_key2, 99);
    b->kept.saved_flag = w->last_doc_flag;
    b->kept.keys_saved = 1;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    const int32_t rc = load_entry(w, db);
    // Cleared once used, so a later ini under the same parent doesn't open the entry again.
    parent->handoff_dma = 0;
    return rc;
  }
  if (r && file && file == dadfil(db, jrn_memorized_table)) {
    b->kept.memo_dma = handed;
    // The memorized record's field 1 links to the entry it was made from. When that link is 0
    // nothing is loaded and the screen stays blank.
    b->doc_dma = fld_dint(r, 1, 0);
    sb_free_module(r);
    if (b->doc_dma) {
      w->pws_flags1 &= ~pws1_value_changed;
      // Held in a local across load_entry and written back afterwards, so the link lasts until
      // write_entry stores it and counts the use.
      const int64_t memo = b->kept.memo_dma;
      load_entry(w, db);
      b->kept.memo_dma = memo;
    }
    b->memo_counted = 0;
    // The loaded lines stay, but number, date, RE and flags are replaced and both records are let
    // go. With doc_dma at 0, filing makes a new entry and leaves the pattern as it was.
    jrn_put(b->pmt[jl_mode], "Add:");
    jrn_put(b->pmt[jl_NO], jrn_proposed_number(b, db));
    jrn_put(b->pmt[jl_DT], b->default_date_text);
    jrn_put(b->pmt[jl_RE], "");
    jrn_put(b->pmt[jl_FL], "");
    free_module(b->doc_rec);
    free_module(b->old_tj);
    b->doc_dma = 0;
    b->changed = b->edit_mode = 0;
  } else {
    if (r) sb_free_module(r);
    b->doc_dma = 0;
  }
  parent->handoff_dma = 0;
  return 1;
}

// Tries match_entry first, and a nonzero result ends the key there. Otherwise the old key is wiped
// and the shared search gets options that depend on the current prompt. Prompts 50 to 59 set the
// choice option.
int32_t gj_setkey() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  if (const int32_t rc = match_entry(w, db, true)) return rc;
  std::memset(b->key, 0, sizeof b->key);
  const uint16_t p = w->cur_prompt;
  doc_key k;
  if (p == 10) k.flags |= 0x2000000;
  if (p == 13) k.flags |= 0x4000000;
  if (p == 20) k.mode = 0x80;
  if (p == 30) k.mode = 0x400;
  k.choice = p >= 50 && p <= 59;
  return doc_setkey(w, &b->search, b->search_tmp, k);
}

int32_t gj_clear() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  // Prompt 7 is read before the search is cleared and put back afterwards, so its text (99
  // characters at most) outlives the clear.
  const std::string seven = jrn_text(7).substr(0, 99);
  doc_clear_search(w, &b->search);
  jrn_put(7, seven);
  free_module(b->doc_rec);
  free_module(b->old_tj);
  b->doc_dma = 0;
  acc_goto_page(1);
  // Asked before the reset because the reset goes on with a running import. Answering no ends the
  // import first, and the user gets a plain blank entry.
  if (b->import.running && !msg_ask(msg_ask_no, "Continue processing import file", 10, 20))
    jrn_import_end(b);
  reset_entry_screen(w, static_cast<int16_t>(w->db_number));
  doc_forget_last(w);
  return 1;
}

// Turns the way the user asked to save into the memorize, copy or stay request, then files. The
// requests must be set first, because gj_file and after_filing read them to decide what follows.
int32_t gj_savefile() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  doc_mark_file_request(w, &b->memorize_request, &b->copy_request, &b->stay_request);
  return gj_file();
}

int32_t gj_view() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  return b ? srch_view(&b->search) : 0;
}

int32_t gj_quit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (journal_block *b = jrn_block(w)) {
    // A refused confirmation returns before anything is freed, so the user can go on with the
    // entry.
    if (!doc_quit_confirmed(w, b->edit_mode || b->changed)) return 0;
    jrn_import_end(b);
    free_module(b->old_tj);
    free_module(b->doc_rec);
    free_module(b->search_tmp);
    // The search was set up on search_tmp, which has just been freed, so its record pointer must
    // not outlive it.
    b->search.key_rec = nullptr;
    free_module(b->kept.defaults);
    WarnPWSLockSet();
    if (char *pending = trn_pending_text()) pending[0] = 0;
    w->pws_flags1 |= pws1_end_screen;
    doc_release_parent(w);
    // When ini set the parent's keys aside, they are put back and the flag is cleared so that this
    // happens once. Otherwise both keys are emptied.
    if (b->kept.keys_saved) {
      str_copy(b->kept.saved_key, w->last_doc_key, 99);
      str_copy(b->kept.saved_key2, w->last_doc_key2, 99);
      w->last_doc_flag = b->kept.saved_flag;
      b->kept.keys_saved = 0;
    } else {
      w->last_doc_key[0] = 0;
      w->last_doc_key2[0] = 0;
    }
    return 1;
  }
  // Reached when the block was never made. There is nothing to confirm or free, so the screen
  // simply ends.
  w->pws_flags1 |= pws1_end_screen;
  return 1;
}
