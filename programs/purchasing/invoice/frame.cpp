// The purchase invoice's frame: the entry routine, version_info, the block of a work space, ini
// with the rights, settings, default accounts, the scan character and the hand-over, the reset
// to a blank invoice and the screen handlers setkey, clear, savefile, view and quit.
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
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "platform/win/heap.h"
#include "programs/common/doc_frame.h"
#include "purchinv.h"

namespace {

// Access and rights: the program's access bit and its right (class, item).
constexpr uint32_t pi_access = 2, pi_class = 2, pi_item = 20;
// right_start is asked of this screen's own right and without it ini ends the screen. right_hold
// is asked twice: of the own right for the hold request, and of the period item for the period
// override.
constexpr uint32_t right_start = 0x1, right_hold = 0x8000;
constexpr uint32_t period_class = 1, period_item = 15;
constexpr uint32_t access_split = 0x8000000;

// The memorized documents' table: the record kinds of the access library do not name it.
constexpr char memorized_table[] = "MEMORIZE";

// The System Defaults record: account links (field 1) and setting texts (field 2).
constexpr int16_t defaults_links = 1, defaults_texts = 2;
// Element numbers in the setting texts. The last one is the text that is searched for the scan
// character.
constexpr int16_t defaults_terms = 1, defaults_ship_via = 13, defaults_company = 45;

// Ties a prompt label to the invoice field its column is kept in; ini splits the pairs into
// column_prompt and column_field, which share one index.
struct column_pair {
  pi_label label;
  uint16_t field;
};
// The row order is the column index used in the block. Should pi_columns grow without a new row
// here, the extra row would be zero-filled and stand for label 0 and field 0.
constexpr column_pair columns[pi_columns] = {
    {pl_PI, pi_fld_number},
    {pl_QO, pi_fld_ordered},
    {pl_QR, pi_fld_received},
    {pl_DS, pi_fld_description},
    {pl_UP, pi_fld_unit_cost},
    {pl_OB, pi_fld_ob},
    {pl_VI, pi_fld_vendor_invoice},
    {pl_TR, pi_fld_terms},
    {pl_SV, pi_fld_ship_via},
    {pl_PR, pi_fld_pr},
    {pl_OO, pi_fld_oo},
    {pl_AD, pi_fld_added},
    {pi_label(pl_user0 + 0), pi_fld_user_first + 0},
    {pi_label(pl_user0 + 1), pi_fld_user_first + 1},
    {pi_label(pl_user0 + 2), pi_fld_user_first + 2},
    {pi_label(pl_user0 + 3), pi_fld_user_first + 3},
    {pi_label(pl_user0 + 4), pi_fld_user_first + 4},
    {pi_label(pl_user0 + 5), pi_fld_user_first + 5},
    {pi_label(pl_user0 + 6), pi_fld_user_first + 6},
    {pi_label(pl_user0 + 7), pi_fld_user_first + 7},
    {pi_label(pl_user0 + 8), pi_fld_user_first + 8},
    {pi_label(pl_user0 + 9), pi_fld_user_first + 9},
    {pl_JAM, pi_fld_jam},
    {pl_JBD, pi_fld_jbd},
};

// Takes the pointer by reference and nulls it, so freeing the same block member again does
// nothing. Quit can run twice and depends on this.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// Without a System Defaults record the link is 0, so read_default yields an empty account instead
// of failing.
int64_t defaults_link(const pi_block *b, int16_t element) {
  return b->kept.defaults ? fld_dint(b->kept.defaults, defaults_links, element) : 0;
}
// Gives "" instead of null without the record, so the reset can pass the result straight on.
const char *defaults_text(const pi_block *b, int16_t element) {
  return b->kept.defaults ? fld_text(b->kept.defaults, defaults_texts, element) : "";
}

// A default account: links 1 and 2 from System Defaults field 1 at first and first + 1, its
// text of width characters (none when text is null).
void read_default(const pi_block *b, int16_t first, RelGL *gl, char *text, int width) {
  *gl = RelGL{};
  // The account sits at element first and its center at the next one: first = 15 reads links 15
  // and 16.
  gl->gl_account = defaults_link(b, first);
  gl->center1 = defaults_link(b, static_cast<int16_t>(first + 1));
  if (text) dspaccount(gl, text, width);
}

// Looks at the first letter alone, in either case: "No" and "n" count, an empty value does not.
// Callers turn the answer round, so these settings are on until someone writes N.
bool setting_starts_n(const char *key) {
  char v[8] = "";
  up_setting(nullptr, -1, key, v, sizeof v - 1);
  return str_upper_char(static_cast<unsigned char>(v[0])) == 'N';
}

// Copies the number out of the local buffer. The result can be empty, which open_memorized tests
// before it replaces the number on screen.
std::string next_number(int16_t db) {
  char out[40] = {};
  smod_next_number(db, "pi", "pi", 0, globals_block()->station_id, out, sizeof out - 1);
  return out;
}

// Every line prompt ends its input on the scan character, so that a scanned code is told from
// a typed one.
void add_scan_exit_keys(PWS *w, pi_block *b) {
  memory_module *rec = w->screen_rec;
  // The line prompts are taken as one unbroken run of prompt numbers, from QO to AC. A screen that
  // lacks either label, or a missing screen record or scan character, leaves the exit keys alone.
  const uint16_t from = b->pmt[pl_QO], to = b->pmt[pl_AC];
  const char lead = b->kept.scan_char;
  if (!rec || !from || !to || !lead) return;
  for (uint16_t p = from; p <= to; ++p) {
    char keys[300] = {};
    str_copy(fld_text(rec, scr_field::exit_keys, static_cast<int16_t>(p)), keys, 298);
    // A prompt that already ends on the character is passed over, so running ini again on the same
    // screen record does not add it twice.
    if (str_find_char(keys, lead) > 0) continue;
    str_insert_char(keys, lead, 1, 298);
    fld_put_copy(rec, scr_field::exit_keys, static_cast<int16_t>(p), keys);
  }
}

// A MEMORIZE record handed over: the invoice it names becomes a new one.
void open_memorized(PWS *w, pi_block *b, int16_t db, memory_module *memo) {
  // From here doc_dma changes meaning: it held the MEMORIZE record and now takes the invoice that
  // record names. The first is kept in memo_dma.
  b->kept.memo_dma = b->doc_dma;
  b->doc_dma = fld_dint(memo, 1, 1);
  if (!b->doc_dma) return;
  // The local copy carries the MEMORIZE record's number past pi_show_invoice, whatever that leaves
  // in the block; pi_reset_screen, for one, sets memo_dma to 0.
  const int64_t memo_dma = b->kept.memo_dma;
  pi_show_invoice(w, db);
  b->kept.memo_dma = memo_dma;
  pi_put(b->pmt[pl_mode], "Add:");
  if (const std::string n = next_number(db); !n.empty()) pi_put(b->pmt[pl_PI], n);
  pi_put(b->pmt[pl_VI], "");
  pi_put(b->pmt[pl_DT], b->work_date_text);
  pi_put(b->pmt[pl_DD], "");
  pi_put(b->pmt[pl_PB], "");
  if (b->pmt[pl_PB]) fld_del_dint(nullptr, static_cast<int16_t>(b->pmt[pl_PB]), 0);
  pi_put(b->pmt[pl_PD], "");
  pi_put(b->pmt[pl_FL], "");
  // Dropping the record, its journal entry and its number turns what is shown into a new invoice:
  // pi_totals, for example, looks for payments only while doc_rec is set.
  free_module(b->doc_rec);
  free_module(b->tj_rec);
  b->doc_dma = 0;
  b->edit_mode = 0;
  b->changed = 0;
}

}  // namespace

// The order must follow the pl_ values exactly, because ini looks up label i and stores its prompt
// number in pmt[i]. A label put in the middle without its pl_ value would shift the ones after it.
const char *const pi_labels[pl_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7",  "#8",  "#9",  "!",  "@D", "@T",
    "@",  "#",  "#M", "PI", "QO", "QR", "DS", "UP",  "OB",  "PO",  "TR", "SV", "PR",
    "DT", "TN", "FC", "DD", "PD", "FA", "TT", "AM",  "NM",  "IN",  "FL", "AC", "PB",
    "VI", "BV", "ST", "OO", "AD", "AF", "PC", "JAM", "JBD", "PCS", "PSA"};

// Calls globals_block for its effect alone, drops the result and reports success.
int32_t purchinv_entry() {
  globals_block();
  return 1;
}

// Leaves its answer in the global block: the build code and the lowest bit of build_answer. Note
// that str_copy takes the source first and the destination second.
void *pi_version_info() {
  global_block *gb = globals_block();
  sb_call_export("purchinv", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

// Null for a null work space and also until ini has hung the block in its slot, so the handlers
// test the result before using it.
pi_block *pi_block_of(PWS *w) {
  return w ? static_cast<pi_block *>(w->lib_data[lib_slot::purchinv]) : nullptr;
}

// Reads up to three digits after the key: "WANLED=126" gives character 126, '~'. A null text, a
// missing key, no digits or a code such as 999 give '^'.
char pi_scan_char_of(const char *company_text) {
  const char *at = company_text ? std::strstr(company_text, "WANLED=") : nullptr;
  if (!at) return '^';
  const char *digits = at + 7;
  int n = 0;
  while (n < 3 && digits[n] >= '0' && digits[n] <= '9') ++n;
  int start = 0;
  if (n > 0 && digits[0] == '0') start = 1;
  int code = 0;
  for (int i = start; i < n; ++i) code = code * 10 + (digits[i] - '0');
  // Only a code that a key can type leads scanned input; anything else keeps the default.
  if (code < 1 || code > 255) return '^';
  return static_cast<char>(code);
}

// Shared by ini and clear. The screen is emptied first, then the defaults are put back, and the
// state flags are zeroed last, so a mark left by filling the prompts does not make the blank
// invoice look changed. The caller frees doc_rec and tj_rec; this routine does not.
void pi_reset_screen(PWS *w, int16_t db) {
  pi_block *b = pi_block_of(w);
  if (!b) return;
  unhelp();
  rcclr(nullptr);
  // A blank invoice has no journal entry for the transaction key to open.
  b->tj_dma = 0;
  // The date text is made again only when the day has turned or no text exists yet, so a screen
  // left open past midnight gets the new date at its next reset.
  if (const uint16_t today = acc_today(nullptr);
      today != b->work_date_day || !b->work_date_text[0]) {
    b->work_date_day = today;
    str_from_date8(today, b->work_date_text, sizeof b->work_date_text - 1);
  }
  // saved_mark is the text ini read from this prompt before the first reset; clearing the screen
  // is why it has to be put back.
  pi_put(b->pmt[pl_bang], b->saved_mark);
  pi_put(b->pmt[pl_date_display], b->work_date_text);
  pi_put(b->pmt[pl_DT], b->work_date_text);
  pi_put(b->pmt[pl_time], acc_time_text());

  // acc_terms fills terms_block as well as the text. Its flags later tell pi_totals whether this
  // is a cash or card invoice, so the block and the prompt must be set together.
  char terms[101] = {};
  acc_terms(0, defaults_text(b, defaults_terms), &b->terms_block, terms, 100);
  str_upper(terms);
  pi_put(b->pmt[pl_TR], terms);
  pi_put(b->pmt[pl_SV], defaults_text(b, defaults_ship_via));

  // The line account is read from the defaults again and the header account copied from the
  // payable default, so the blank invoice does not inherit what the last one left in them.
  read_default(b, 15, &b->line_account, b->line_account_text, 40);
  b->header_account = b->ap_account;
  str_copy(b->ap_account_text, b->header_account_text, sizeof b->header_account_text - 1);
  pi_put_account(b->pmt[pl_TN], b->header_account, b->header_account_text);
  pi_put_account(b->pmt[pl_FC], b->freight_account, b->freight_account_text);

  pi_date(w);

  // Needed only after a voided invoice was shown. Both flags drop before the repaint, so they no
  // longer say void while the screen is drawn.
  if (b->void_shown) {
    b->void_painted = 0;
    b->void_shown = 0;
    if (b->pmt[pl_BV]) vanish(b->pmt[pl_BV], 1);
    prompt(1, 0);
    if (w->cur_prompt) prompt(0x24, w->cur_prompt);
  }
  if (b->pmt[pl_message]) {
    // One byte longer than the message and zeroed, so the copied text is terminated even when the
    // message fills its whole width.
    char message[sizeof w->pws_message + 1] = {};
    std::memcpy(message, w->pws_message, sizeof w->pws_message);
    pi_put(b->pmt[pl_message], message);
    prompt(4, b->pmt[pl_message]);
  }
  // The counter is tested before it is raised: the first reset of a new block skips load_defaults
  // and the later ones run it.
  if (b->reset_count++ != 0) load_defaults(0);
  if (w->screen_rec && b->pmt[pl_ST])
    fld_put(w->screen_rec, scr_field::default_value, static_cast<int16_t>(b->pmt[pl_ST]), "");
  pi_put(b->pmt[pl_PI], next_number(db));

  global_block *gb = globals_block();
  // Needs both a default profit center and a PC prompt. When its record cannot be read, neither
  // text nor link is put.
  if (const int64_t pc = gb->default_profit_center; pc && b->pmt[pl_PC]) {
    if (memory_module *c = rcredf(db, low_word(pc), high_word(pc), dadfil(db, get_gl_table))) {
      pi_put(b->pmt[pl_PC], fld_text(c, 1, 1));
      pi_put_link(b->pmt[pl_PC], pc);
      sb_free_module(c);
    }
  }
  w->pws_doc_word = 0;
  // One-time marks of the invoice just left. paid_computed matters most: while it stays set,
  // pi_totals does not work out the paid amount of a saved invoice again.
  b->inventory_error_prompt = b->account_error = b->name_error = 0;
  b->memorize_request = b->copy_request = b->reload_request = b->control_total_set = 0;
  b->changed = b->edit_mode = b->paid_computed = b->new_number = 0;
  b->control_total = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  // Input starts over at the first prompt and line. pi_compute_line takes its line from cur_line,
  // so a stale value would point it at a line of the old invoice.
  w->cur_prompt = 1;
  w->cur_line = 1;
  b->kept.memo_dma = 0;
  pi_put(b->pmt[pl_mode], "Add:");
  menu_set_caption("Purchase Invoice");
}

// Prepares the screen in a fixed order: the block, the rights, the prompt numbers, the defaults,
// the blank invoice, and last the document handed over. Later stages use what earlier ones stored;
// most of all, nothing can be put on screen until pmt is filled. Returns 0 when there is no work
// space or memory, the screen name is neither of the two known, or the rights are missing.
int32_t pi_ini() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  pi_block *b = pi_block_of(w);
  if (!b) {
    // Allocated once per work space. A later ini finds the block in the slot and keeps it, so
    // reset_count and the kept members carry on. The memset makes the null and zero tests
    // elsewhere valid from the start.
    b = static_cast<pi_block *>(win_heap_alloc(w->priv_heap, sizeof(pi_block), 1));
    if (!b) return 0;
    std::memset(static_cast<void *>(b), 0, sizeof *b);
    w->lib_data[lib_slot::purchinv] = b;
    msg_version("12.0(B)", "PI");
    // -1 sets this account apart from the zero link that the memset leaves in the others.
    b->wip_account.gl_account = -1;
  }
  w->prog_name = "PI";
  const char *screen = get_screen_name(0);
  // Copied into a string at once, with "" for null, so the comparisons below need no null test.
  const std::string name = screen ? screen : "";
  if (name != "PI" && name != "RECEIVER") return 0;

  if (!up_has_access(pi_access) || !up_has_right(pi_class, pi_item, right_start) ||
      !fld_slot_mmd(0, 0)) {
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return 0;
  }
  // Lacking one of the next rights only switches a feature off and does not end the screen, so
  // they are asked with the quiet flag on. The flag comes off again straight after.
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(pi_class, pi_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  b->period_override = up_has_right(period_class, period_item, right_hold) ? 1 : 0;
  b->split_by_profit_center = up_has_access(access_split) ? 1 : 0;
  w->pws_flags1 &= ~pws1_quiet;

  // A screen need not carry all the labels, so the lookup runs with the quiet flag. A label that
  // is absent is held as prompt 0, which is why other code tests pmt entries before using them.
  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < pl_label_count; ++i) b->pmt[i] = pmtlbl(pi_labels[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  b->column_count = pi_columns;
  for (int i = 0; i < pi_columns; ++i) {
    b->column_prompt[i] = b->pmt[columns[i].label];
    b->column_field[i] = columns[i].field;
  }

  const auto db = static_cast<int16_t>(w->db_number);
  // The invoice file in the standard-file cache, where record kinds and lookups find it.
  pi_file(db);
  // Read once and kept until quit frees it. The defaults, the scan character and the accounts
  // below all come from this record, so it must be there before them.
  if (!b->kept.defaults) b->kept.defaults = rcone(db, 10);
  if (b->kept.defaults) acc_defaults_loaded(b->kept.defaults);
  b->kept.use_wip = setting_starts_n("USEWIP") ? 0 : 1;
  b->kept.scan_char = pi_scan_char_of(defaults_text(b, defaults_company));

  // Each number is the first of a pair, so 5 reads links 5 and 6. The buffer widths differ: 40
  // characters for most, 100 for the last, and no text for pcs_account.
  read_default(b, 5, &b->ap_account, b->ap_account_text, 40);
  read_default(b, 1, &b->cash_account, b->cash_account_text, 40);
  read_default(b, 73, &b->alt_account, b->alt_account_text, 40);
  read_default(b, 15, &b->line_account, b->line_account_text, 40);
  read_default(b, 9, &b->inventory_account, b->inventory_account_text, 40);
  read_default(b, 49, &b->freight_account, b->freight_account_text, 40);
  read_default(b, 11, &b->pcs_account, nullptr, 0);
  read_default(b, 13, &b->psa_account, b->psa_account_text, 100);

  w->date_prompt = static_cast<int16_t>(b->pmt[pl_DT]);
  free_module(b->doc_rec);
  b->doc_dma = 0;
  if (!b->key_texts) b->key_texts = rctmp();
  if (!b->work_date_text[0] || b->work_date_day != acc_today(nullptr)) {
    b->work_date_day = acc_today(nullptr);
    str_from_date8(b->work_date_day, b->work_date_text, sizeof b->work_date_text - 1);
  }
  // Must come before pi_reset_screen, which clears the prompt and then writes this saved mark
  // back.
  str_copy(pi_text(b->pmt[pl_bang]).c_str(), b->saved_mark, sizeof b->saved_mark - 1);

  // Relies on pmt and kept.scan_char, both set above.
  add_scan_exit_keys(w, b);

  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  // The search is given key_texts without taking it over: the block still owns that record, and
  // quit frees it and then clears the pointer in the search.
  b->search_bang = b->pmt[pl_bang];
  b->search_mode = b->pmt[pl_mode];
  doc_search_init(&b->search, b->search_bang, b->search_mode, b->key_texts);
  b->tj_dma = 0;
  pi_reset_screen(w, db);
  if (globals_block()->system_flags & gb_sys_open_transact) trn_open_screen(db);
  // Read by pull_lines: when set, an order line with a due quantity of zero still comes in if it
  // has a description.
  b->kept.zero_lines = setting_starts_n("PI ZERO LINES") ? 0 : 1;

  // A document handed over by the screen that opened this one.
  b->kept.saved_doc_key[0] = 0;
  PWS *parent = w->parent_pws;
  // The parent leaves the record number in handoff_dma; 0 or less, or no parent, means nothing was
  // handed over and the blank invoice stays.
  const int64_t handed = parent ? parent->handoff_dma : 0;
  b->doc_dma = handed;
  // Read without naming a file, because the number may belong to an invoice or to a MEMORIZE
  // record; the tests below find out which.
  memory_module *r = handed > 0 ? rcred(db, low_word(handed), high_word(handed)) : nullptr;
  if (r && acc_rec_is(low_word(handed), high_word(handed), r, "PI")) {
    // The last document's keys are set aside before the invoice is shown, and quit puts them back.
    // A non-empty saved_doc_key is the sign that there is something to restore.
    str_copy(w->last_doc_key, b->kept.saved_doc_key, sizeof b->kept.saved_doc_key - 1);
    str_copy(w->last_doc_key2, b->kept.saved_doc_key2, sizeof b->kept.saved_doc_key2 - 1);
    b->kept.saved_doc_flag = static_cast<uint16_t>(w->last_doc_flag);
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    pi_show_invoice(w, db);
  } else if (const int32_t file = r ? acc_rec_fileno(r) : 0;
             file && file == dadfil(db, memorized_table)) {
    open_memorized(w, b, db, r);
  } else {
    b->doc_dma = 0;
  }
  if (r) sb_free_module(r);
  // Zeroed whether or not the record could be used, so the same number is not taken a second time.
  if (parent) parent->handoff_dma = 0;
  return 1;
}

// Works in two steps: pi_key_prompt turns away prompts that take no search key, and its non-zero
// answer is returned as it is. For the rest, the prompt number picks the options: 10 sets a flag,
// 42 a mode, 79 to 88 the choice mark, and 9 leaves the defaults. A number added here must also be
// let through by pi_key_prompt.
int32_t pi_setkey() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt;
  if (const int32_t rc = pi_key_prompt(p)) return rc;
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  doc_key k;
  if (p == 10 || p == 15) k.flags |= 0x2000000;
  if (p == 26) k.flags |= 0x4000000;
  if (p == 30) k.mode = 0x400;
  if (p == 42 || p == 51 || p == 59) k.mode = 0x80;
  k.choice = p >= 79 && p <= 88;
  return doc_setkey(w, &b->search, b->key_texts, k);
}

// Drops the search and the records before the reset, so the blank invoice has no record behind it.
// The last document is forgotten at the end, after the reset has run. Changes are not asked about
// here.
int32_t pi_clear() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  doc_clear_search(w, &b->search);
  free_module(b->doc_rec);
  free_module(b->tj_rec);
  b->doc_dma = 0;
  acc_goto_page(1);
  pi_reset_screen(w, static_cast<int16_t>(w->db_number));
  doc_forget_last(w);
  return 1;
}

// The memorize, copy and reload marks are set before filing starts, since pi_file_invoice gets no
// arguments and can learn of them only through shared state. pi_reset_screen sets them back to 0.
int32_t pi_savefile() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  doc_mark_file_request(w, &b->memorize_request, &b->copy_request, &b->reload_request);
  return pi_file_invoice();
}

int32_t pi_view() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  return b ? srch_view(&b->search) : 0;
}

// Returns 0 when the user chooses to stay, with nothing released yet. A work space without a
// block, as when ini gave up early, is simply ended.
int32_t pi_quit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  pi_block *b = pi_block_of(w);
  if (!b) {
    w->pws_flags1 |= pws1_end_screen;
    return 1;
  }
  // Either mark is enough to count as unsaved work. This has to come before the frees below, since
  // a refusal must leave the invoice intact.
  if (!doc_quit_confirmed(w, b->edit_mode || b->changed)) return 0;
  // The changes are given up: the screen's end, which runs quit again, asks no more.
  b->changed = 0;
  b->edit_mode = 0;
  free_module(b->tj_rec);
  free_module(b->doc_rec);
  free_module(b->key_texts);
  // It pointed at key_texts, freed just above.
  b->search.key_rec = nullptr;
  free_module(b->kept.defaults);
  WarnPWSLockSet();
  w->last_doc_key[0] = 0;
  w->last_doc_key2[0] = 0;
  if (char *pending = trn_pending_text()) pending[0] = 0;
  w->pws_flags1 |= pws1_end_screen;
  doc_release_parent(w);
  // Runs after the keys were emptied above, so the document known before the hand-over becomes the
  // last one again. Without a saved key they stay empty.
  if (b->kept.saved_doc_key[0]) {
    str_copy(b->kept.saved_doc_key, w->last_doc_key, 99);
    str_copy(b->kept.saved_doc_key2, w->last_doc_key2, 99);
    w->last_doc_flag = b->kept.saved_doc_flag;
    b->kept.saved_doc_key[0] = 0;
  }
  return 1;
}

// The prompts that take a search key: the invoice's own criteria and the user fields.
int32_t pi_key_prompt(uint16_t p) {
  // Note the sense of the answer: 0 lets pi_setkey go on, 1 stops it. Prompt 9 gives 0 and prompt
  // 17 gives 1. The numbers are screen positions, so they must change with the screen layout.
  static constexpr uint8_t keyed[] = {9,  10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 26, 28,
                                      29, 30, 34, 35, 36, 37, 42, 50, 51, 57, 58, 59, 65};
  for (uint8_t k : keyed)
    if (p == k) return 0;
  // The user fields are one unbroken run of ten prompts, tested as a range.
  return p >= 79 && p <= 88 ? 0 : 1;
}
