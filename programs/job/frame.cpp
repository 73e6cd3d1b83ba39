// The job program's frame: its entry routine and version answer, the block of a work space,
// ini with the rights, the prompt-to-field map and the hand-over of a job, the screen reset
// for a new job and the screen handlers setkey, clear, savefile, view and quit.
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
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "job.h"
#include "platform/win/heap.h"
#include "programs/common/doc_frame.h"

namespace {

// Both bits are tested against this one class and item in job_ini: without right_start the screen
// is ended, while right_hold only adds the hold request flag.
constexpr uint32_t rights_class = 2048, rights_item = 35;
constexpr uint32_t right_start = 0x1, right_hold = 0x8000;

// The prompts whose whole value a text field of the record holds.
struct map_pair {
  const char *label;
  int32_t field;
};
constexpr map_pair field_map[] = {{"NU", 1},   {"TI", 2},   {"DE", 3},  {"PT", 4},   {"TP", 5},
                                  {"IB", 6},   {"QO", 18},  {"DS", 19}, {"PCD", 20}, {"UP", 21},
                                  {"CP", 22},  {"CQ", 23},  {"PDF", 7}, {"SDT", 24}, {"SDS", 25},
                                  {"SGP", 26}, {"SCM", 27}, {"CL", 28}, {"UN", 29}};
// job_ini copies every pair into arrays of job_field_map_max (100) entries without a bounds test,
// so the table must stay within that size.
static_assert(sizeof field_map / sizeof field_map[0] == 19);

constexpr char selected_option[] = "{{b=circle,w.14,d.14}}{{v3,h-10.5,b=dot_green,w.08,d.08}}";
constexpr char empty_box[] = "{{c=black,bx16,14}}";

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing and
// no caller keeps a freed module.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

}  // namespace

// A label's position here is its index in pmt. The list must hold exactly job_label_count strings:
// a shorter one would leave null pointers at the end, which jp would hand to strcmp.
const char *const job_labels[job_label_count] = {
    // header
    "!", "@D", "@T", "@", "#M", "NU",
    // job texts
    "TI", "DE", "PT", "PTX", "TP", "IB",
    // dates
    "BD", "SD", "CD", "PD",
    // amounts
    "PE", "PA", "CA", "PL", "IV", "FL", "AS", "AP", "RE", "PC",
    // labor section
    "TT", "TTA", "TTC", "TTB", "TCS", "TSA", "TTD", "TTH",
    // purchase section
    "PI", "PID", "PIA", "PIC", "PIB",
    // names and accounts
    "LO", "OW", "AR", "GC", "GL", "LG",
    // estimate
    "QO", "IN", "DS", "PCD", "UP", "XP", "PAR", "LAB", "OTH", "EST",
    // journal section
    "GJ", "GJB", "GJC", "GJA", "GJD", "GCS", "GSA",
    // expanded labor, journal and purchases
    "TTX", "TXD", "TXH", "TXC", "TXA", "TXB", "TXL", "GJX", "GXD", "GXQ", "GXC", "GXA", "GXB",
    "GXL", "PIX", "PXD", "PXC", "PXA", "PXB", "PXL", "PCS", "PSA",
    // purchase orders
    "PO", "POR",
    // billing page
    "BDT", "BDC", "BDS", "BHR", "BCS", "BBA", "BBL", "BLN", "IS", "SA", "SI", "BA", "BIR", "INR",
    "LAR", "PUR",
    // structure
    "MJ", "SJ", "CP", "CQ", "PDF", "ST", "AC",
    // accounts and totals
    "CGL", "SGL", "GP", "TH", "TC", "TA", "GTC", "GTA", "PTC", "PTS",
    // schedule
    "SDT", "SDS", "SCM", "SEM", "SEQ", "SGP",
    // class and rest
    "CL", "UN"};

int32_t job_entry() {
  globals_block();
  return 1;
}

void *job_version_info() {
  global_block *gb = globals_block();
  sb_call_export("JOB", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

job_block *job_of(PWS *w) {
  return w ? static_cast<job_block *>(w->lib_data[lib_slot::job]) : nullptr;
}

// Searches job_labels and returns the number cached at the same index. A null block, an unlisted
// label and a label the screen lacks all give 0, which job_put ignores, so callers can write
// optional prompts untested.
uint16_t jp(const job_block *b, const char *label) {
  if (!b) return 0;
  for (int i = 0; i < job_label_count; ++i)
    if (std::strcmp(job_labels[i], label) == 0) return b->pmt[i];
  return 0;
}

// Needs the prompt numbers and saved_key_text that job_ini sets. It does not release job_rec or
// zero job_dma; job_ini and job_clear do that before calling.
void blank_job(PWS *w, int16_t db) {
  job_block *b = job_of(w);
  if (!b) return;
  unhelp();
  rcclr(nullptr);
  // The work date, else (none set) today: the date of a new job and of its billing's invoice
  // and journal entry, which a statement's period finds by it.
  b->job_date = acc_today(nullptr);
  job_put(jp(b, "!"), b->saved_key_text);
  char day[12] = {};
  str_from_date8(static_cast<uint16_t>(b->job_date), day, sizeof day - 1);
  for (const char *l : {"@D", "BD", "SD"}) job_put(jp(b, l), day);
  job_put(jp(b, "@T"), acc_time_text());
  if (const uint16_t m = jp(b, "#M")) {
    // One byte longer than pws_message and zero-filled, so the text is terminated even when the
    // source fills its whole array.
    char message[sizeof w->pws_message + 1] = {};
    std::memcpy(message, w->pws_message, sizeof w->pws_message);
    job_put(m, message);
    prompt(4, m);
  }
  load_defaults(0);
  char next[40] = {};
  smod_next_number(db, "job", "nu", 0, globals_block()->station_id, next, sizeof next - 1);
  job_put(jp(b, "NU"), next);
  for (const char *l : {"BIR", "INR", "LAR", "PUR"}) job_put(jp(b, l), selected_option);
  for (const char *l : {"IS", "SA"}) job_put(jp(b, l), empty_box);
  job_clear_bill_selection(b);
  w->pws_doc_word = 0;
  b->reshow_mark = b->copy_mark = b->changed = b->edit_mode = 0;
  b->job_error = b->name_error = b->account_error = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  job_put(jp(b, "@"), "Add:");
  menu_set_caption("Job");
}

// Returns 1 when the job screen is ready, blank or showing a handed-over job, and 0 for no work
// space, failed allocation, another screen or a refused start. The block outlives a run, so later
// runs reuse it and first free the records it still holds.
int32_t job_ini() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->prog_name = "JOB";
  job_block *b = job_of(w);
  if (!b) {
    b = static_cast<job_block *>(win_heap_alloc(w->priv_heap, sizeof(job_block), 1));
    if (!b) return 0;
    // Zeroed pointers let the free_module calls below run on a new block as well as on a used one.
    std::memset(static_cast<void *>(b), 0, sizeof *b);
    w->lib_data[lib_slot::job] = b;
    msg_version("11.3(C)", "JOB");
    // Account 0 from the memset is replaced by -1 here, once per block; later runs of job_ini
    // leave the value alone.
    b->wip_gl.gl_account = -1;
  }
  const char *screen = get_screen_name(0);
  if (!screen || str_compare_nocase(screen, "JOB") != 0) return 0;
  if (!up_has_right(rights_class, rights_item, right_start) || !fld_slot_mmd(0, 0)) {
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    free_module(b->kept.defaults_rec);
    return 0;
  }
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(rights_class, rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  w->pws_flags1 &= ~pws1_quiet;

  w->pws_flags6 |= pws6_quiet_labels;
  // This loop must run before the field map is built, because jp answers from pmt.
  for (int i = 0; i < job_label_count; ++i) b->pmt[i] = pmtlbl(job_labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  b->field_map_count = 0;
  for (const map_pair &m : field_map) {
    // Both arrays share one index: "NU" puts its prompt number, from pmt[5], and field 1 in slot
    // 0, then "TI" puts its own and field 2 in slot 1.
    b->field_map_prompt[b->field_map_count] = jp(b, m.label);
    b->field_map_field[b->field_map_count++] = m.field;
  }
  const auto db = static_cast<int16_t>(w->db_number);
  free_module(b->kept.defaults_rec);
  b->kept.defaults_rec = rcone(db, 10);
  if (b->kept.defaults_rec) acc_defaults_loaded(b->kept.defaults_rec);

  free_module(b->job_rec);
  b->head.job_dma = 0;
  if (!b->search_tmp) b->search_tmp = rctmp();
  // Read before blank_job runs, which writes this text back to "!" on each reset.
  str_copy(job_text(jp(b, "!")).c_str(), b->saved_key_text, 99);
  std::memset(b->key, 0, sizeof b->key);
  doc_search_init(&b->search, jp(b, "!"), jp(b, "@"), b->search_tmp);

  w->pws_flags2 |= pws2_no_add_name;  // lookups here offer no "add it now"
  blank_job(w, db);
  // An empty key means nothing was saved; job_quit then clears the last-document keys instead of
  // restoring them.
  b->kept.saved_doc_key[0] = 0;

  PWS *parent = w->parent_pws;
  const int64_t handed = parent ? parent->handoff_dma : 0;
  if (!handed) return 1;
  if (memory_module *r = job_read(db, handed)) {
    // Noted before the record is freed; show_job works from job_dma, and the class message waits
    // until the job is displayed.
    const bool cls = job_is_class(r);
    sb_free_module(r);
    str_copy(w->last_doc_key, b->kept.saved_doc_key, 99);
    str_copy(w->last_doc_key2, b->kept.saved_doc_key2, 99);
    b->kept.saved_doc_flag = w->last_doc_flag;
    b->head.job_dma = handed;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    scrndspl(7);
    w->pws_flags2 |= pws2_no_start_repaint;
    show_job(w, db);
    if (cls) {
      redisplay();
      msg_show(msg_plain, "You have selected a job class");
    }
  }
  // Cleared even when the read failed, so the same job is not handed over again to the next screen
  // started from this parent.
  parent->handoff_dma = 0;
  return 1;
}

int32_t job_setkey() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  std::memset(b->key, 0, sizeof b->key);
  const uint16_t p = w->cur_prompt;
  doc_key k;
  // The prompt numbers tested here are fixed, not looked up through jp, so they depend on the
  // screen's numbering. No number occurs in two tests: prompt 15 only adds a flag, and prompt 155
  // only sets choice.
  if (p == 15 || p == 19 || p == 27 || p == 29) k.flags |= 0x2000000;
  if (p == 23) k.flags |= 0x4000000;
  if (p == 49) k.mode = 128;
  k.choice = p >= 152 && p <= 161;
  return doc_setkey(w, &b->search, b->search_tmp, k);
}

int32_t job_clear() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  doc_clear_search(w, &b->search);
  free_module(b->job_rec);
  b->head.job_dma = 0;
  acc_goto_page(1);
  blank_job(w, static_cast<int16_t>(w->db_number));
  doc_forget_last(w);
  return 0;
}

int32_t job_savefile() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  // The job has no memorized documents: the memorize key asks nothing of the filing.
  doc_mark_file_request<int32_t>(w, nullptr, &b->copy_mark, &b->reshow_mark);
  return job_file();
}

int32_t job_view() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  return b ? srch_view(&b->search) : 0;
}

// Returns 0 and releases nothing when the user stays, otherwise 1. Without a block there is
// nothing to confirm or free, but the screen is still ended and the parent released.
int32_t job_quit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (job_block *b = job_of(w)) {
    // Kept by the user, the screen does not end the normal way.
    if (!doc_quit_confirmed(w, b->edit_mode || b->changed, false)) return 0;
    free_module(b->job_rec);
    free_module(b->search_tmp);
    // The search was set up on search_tmp, freed just above, so its record pointer must not
    // survive in the block, which stays in its slot.
    b->search.key_rec = nullptr;
    free_module(b->kept.defaults_rec);
    job_free_bill_selection(b);
    WarnPWSLockSet();
    // Undoes the flag job_ini set, so that lookups in this work space are no longer held to the
    // job screen's rule.
    w->pws_flags2 &= ~pws2_no_add_name;
    if (b->kept.saved_doc_key[0]) {
      str_copy(b->kept.saved_doc_key, w->last_doc_key, 99);
      str_copy(b->kept.saved_doc_key2, w->last_doc_key2, 99);
      w->last_doc_flag = b->kept.saved_doc_flag;
    } else {
      w->last_doc_key[0] = 0;
      w->last_doc_key2[0] = 0;
    }
  }
  w->pws_flags1 |= pws1_end_screen;
  doc_release_parent(w);
  return 1;
}
