// Finding filed purchase invoices: the browse behind next, previous, group and the number
// prompts' lists (over the invoice-number or the vendor-invoice index), the match of an invoice
// against the search criteria, pi_mmd, which hands a caller the next matching invoice, and the
// idle look at the next stored number.
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "programs/common/browse.h"
#include "purchinv.h"

namespace {

constexpr uint16_t event_keys_handed_on = 14;
// Stands in the amount column of a list row when the journal entry is voided, so no figure is
// shown for it.
constexpr char void_amount[] = "  **VOID.**";

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Takes the pointer by reference and nulls it, so the browse's callbacks and its ending may each
// free the same b->doc_rec without freeing it twice.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// Copies the text up to its first 0xFF byte, or whole when there is none. A null record or a
// missing element gives an empty string. As it is a copy, it outlives the record, which
// linked_number and list_row need, since they free the record right after.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = r ? fld_text(r, field, e) : nullptr;
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

uint16_t journal_file(int16_t db) {
  // The database number indexes file_no below, so one out of range answers 0 before the array is
  // touched. A file number of 0 there means none is held, and the table is looked up by name
  // instead.
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

// Null when there is no invoice or its first journal link is 0. Callers must allow for that; the
// record read is freed with the returned pointer.
module_ptr read_tj(int16_t db, memory_module *r) {
  const int64_t tj = r ? fld_dint(r, pi_link_tj, 1) : 0;
  return module_ptr(tj ? rcredf(db, low_word(tj), high_word(tj), journal_file(db)) : nullptr);
}

// The amount of the transaction line the invoice's field names (element 0), 0 without one.
int64_t tj_line_amount(memory_module *r, memory_module *tj, int16_t field) {
  // The invoice does not hold the amount itself: its field holds, as text, the number of a line in
  // the journal entry. An element reading "2" means the second amount of tj; an empty or zero one
  // gives 0.
  const auto k = static_cast<int16_t>(str_to_int(element(r, field, 0).c_str()));
  if (!k || !tj) return 0;
  const std::string t = element(tj, trn_fld_amounts, k);
  return t.empty() ? 0 : sb_text_to_int64(t.c_str());
}

int16_t compare_text(srch_state *s, const std::string &t) {
  // The search state keeps only a pointer into t, which is good no longer than the caller's
  // string. Each text comparison therefore has to set it anew before its step.
  s->val_text = t.c_str();
  return srch_step(s, srch_text);
}

int16_t compare_amount(srch_state *s, int64_t v) {
  s->val_amount = v;
  return srch_step(s, srch_amount);
}

// A decimal held with four implied decimals, compared as a decimal.
int16_t compare_decimals(srch_state *s, const std::string &scaled) {
  char q[48] = {};
  str_copy(scaled.c_str(), q, 30);
  // "125000" becomes "12.5000" here. An empty value stays empty, so it is not turned into a zero.
  if (q[0]) str_insert_point(q, 4, sizeof q - 1);
  s->val_mode = 16;
  s->val_text_mode = 1;
  s->val_text = q;
  return srch_step(s, srch_amount);
}

// The field number of a record's first text element read as a record: its field 1.
std::string linked_number(int16_t db, memory_module *r, int16_t field, int16_t e) {
  // A link of zero or below reads nothing and yields an empty text, so a criterion on the order or
  // the disbursement is then compared with "".
  const int64_t at = fld_dint(r, field, e);
  module_ptr x(at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr);
  return element(x.get(), 1, 1);
}

// One criterion on the invoice r (its transaction tj may be null): srch_step's answer.
int16_t compare(int16_t db, srch_state *s, uint8_t p, memory_module *r, memory_module *tj) {
  // The cases are the numbers of the prompts the criteria were typed at. Values kept in the
  // journal entry (name, date, line amounts) count as 0 when tj is null, and prompts without a
  // case of their own go to srch_pick.
  switch (p) {
    case 9:
      return compare_text(s, element(r, pi_fld_number, 1));
    case 10:
      return browse_compare_name(db, s, tj ? fld_dint(tj, trn_fld_name, 0) : 0);
    case 11:
      return compare_text(s, element(r, pi_fld_vendor_invoice, 1));
    case 12:
      return compare_text(s, linked_number(db, r, pi_link_order, 0));
    case 13:
      s->val_num = tj ? static_cast<int32_t>(fld_dint(tj, trn_item_date, trn_item_width)) : 0;
      return srch_step(s, srch_number);
    case 14:
      s->val_num = static_cast<int32_t>(fld_dint(r, pi_item_due, 2));
      return srch_step(s, srch_number);
    case 15:
      return browse_compare_name(db, s, fld_dint(r, pi_link_ship_to, 1));
    case 16:
      return compare_text(s, element(r, pi_fld_oo, 1));
    case 18:
      return compare_text(s, element(r, pi_fld_ob, 1));
    case 19:
      return compare_text(s, element(r, pi_fld_ship_via, 1));
    case 20:
      return compare_text(s, element(r, pi_fld_terms, 1));
    case 26:
      s->val_flags = static_cast<uint16_t>(fld_dint(r, pi_item_flags, 2));
      return srch_step(s, srch_flags);
    case 28:
      return compare_decimals(s, element(r, pi_fld_ordered, 1));
    case 29:
      return compare_decimals(s, element(r, pi_fld_received, 1));
    case 30:
      return srch_match_links(db, s, r, pi_link_item, 5);
    case 34: {
      // Any line's description.
      for (int16_t n = 1; n <= pi_max_lines; ++n) {
        const std::string t = element(r, pi_fld_description, n);
        // An empty description ends the search only beyond the stored elements; a blank line
        // between two filled ones is still compared.
        if (t.empty() && n > fld_text_count(r, pi_fld_description)) break;
        s->val_text_mode = 2;
        const int16_t a = compare_text(s, t);
        // Only srch_line_no lets the loop try the next line. Any other answer, a match included,
        // settles the criterion at once.
        if (a != srch_line_no) return a;
      }
      return srch_fails;
    }
    case 35:
      return compare_decimals(s, element(r, pi_fld_unit_cost, 1));
    case 36:
      return compare_amount(s, pi_amount(element(r, pi_fld_added, 1)));
    case 37: {
      // Any line's amount.
      for (int16_t n = 1; n <= pi_max_lines; ++n) {
        const std::string line = element(r, pi_fld_tj_line, n);
        // Unlike the descriptions, the first empty line number ends the lines here. A number that
        // reads as 0, or a missing journal entry, merely skips the line, so an invoice without an
        // entry ends in srch_fails.
        if (line.empty()) break;
        const auto k = static_cast<int16_t>(str_to_int(line.c_str()));
        if (!k || !tj) continue;
        if (compare_amount(s, pi_amount(element(tj, trn_fld_amounts, k))) == srch_matches)
          return srch_matches;
      }
      return srch_fails;
    }
    case 42:
      return srch_match_lines(db, s, r, srch_lines_accounts, pi_fld_tj_line);
    case 51:
      return srch_match_lines(db, s, r, srch_lines_accounts, pi_fld_freight_line);
    case 59:
      return srch_match_lines(db, s, r, srch_lines_accounts, pi_fld_payable_line);
    case 50:
      return compare_amount(s, tj_line_amount(r, tj, pi_fld_freight_line));
    case 57:
      return compare_text(s, linked_number(db, r, pi_link_disbursements, 1));
    case 58:
      return compare_amount(s, fld_dint(r, pi_item_paid, 8));
    case 65:
      return compare_amount(s, tj_line_amount(r, tj, pi_fld_payable_line));
    default:
      return static_cast<int16_t>(srch_pick(s, srch_pick_prompt, p, nullptr, 0));
  }
}

void show_mode(pi_block *b, const char *mode) {
  pi_put(b->pmt[pl_mode], mode);
  if (b->pmt[pl_mode]) prompt(0x2000, b->pmt[pl_mode]);
}

// The key as the indexes hold it: upper case, without blanks, at most width characters.
std::string index_key(const std::string &typed, int32_t width) {
  // The width counts the characters kept, not those typed: " ab 12" at width 4 gives "AB12". The
  // result is not padded; callers zero the key buffer before copying it in.
  std::string out;
  for (char c : typed) {
    if (static_cast<int32_t>(out.size()) >= width) break;
    if (c != ' ') out += static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  }
  return out;
}

// The row of a 'G' list for the invoice r.
void list_row(int16_t db, pi_block *b, memory_module *r, std::string texts[5]) {
  module_ptr tj = read_tj(db, r);
  // The same five strings serve row after row, so they are emptied first. Without a journal entry
  // only the number and the description are filled, and the old date, name and amount must not
  // remain.
  for (int i = 0; i < 5; ++i) texts[i].clear();
  texts[1] = element(r, b->list_kind == 1 ? pi_fld_number : pi_fld_vendor_invoice, 0);
  texts[3] = element(r, pi_fld_description, 1);
  if (!tj) return;
  char digits[20] = {}, date[20] = {};
  str_from_date6(static_cast<uint16_t>(fld_dint(tj.get(), trn_item_date, trn_item_width)), digits,
                 sizeof digits - 1);
  // Without a date the column stays empty instead of showing bare slashes.
  if (digits[0])
    using_format(sizeof date - 1, "' /  / '", date, digits, static_cast<const char *>(nullptr));
  texts[0] = date;
  if (const int64_t name = fld_dint(tj.get(), trn_fld_name, 0)) {
    module_ptr n(rcred(db, low_word(name), high_word(name)));
    texts[2] = element(n.get(), 2, 1);
  }
  if (fld_dint(tj.get(), trn_item_state, trn_item_width) & trn_state_voided) {
    texts[4] = void_amount;
  } else {
    char amount[40] = {};
    // The sign is turned for display: a payable line of -3300 is formatted from 3300.
    const std::string cents = std::to_string(-tj_line_amount(r, tj.get(), pi_fld_payable_line));
    using_format(sizeof amount - 1, "########^##", amount, cents.c_str(),
                 static_cast<const char *>(nullptr));
    texts[4] = amount;
  }
}

}  // namespace

// With key_mode set it only tells whether the current prompt is a key prompt. Otherwise it tests
// the invoice in b->doc_rec, which the caller must have loaded: all criteria have to match, and
// the first that does not ends the test. With no criteria it answers 1 without looking at the
// record.
int32_t pi_match(PWS *w, int16_t db, int32_t key_mode) {
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  srch_state *s = &b->search;
  if (key_mode) return pi_key_prompt(w->cur_prompt);
  if (!s->crit_count) return 1;
  memory_module *r = b->doc_rec;
  if (!r) return 0;
  module_ptr tj = read_tj(db, r);
  srch_step(s, srch_begin);
  for (uint16_t k = 1; k <= s->crit_count && k <= srch_criteria_max; ++k) {
    const uint8_t p = s->crit_prompt[k];
    // Criteria are held from slot 1, and a prompt number of 0 ends them even if crit_count is
    // higher.
    if (!p) break;
    browse_criterion_start(s, k);
    if (compare(db, s, p, r, tj.get()) != srch_matches) return 0;
  }
  return 1;
}

int64_t pi_browse(PWS *w, int16_t db, char letter) {
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  // Asked before anything is altered, so a user who keeps the changes finds the invoice and the
  // key as they were.
  if (!browse_changes_given_up(b->edit_mode || b->changed)) return 0;
  if (b->edit_mode) free_module(b->doc_rec);
  b->changed = b->edit_mode = 0;
  show_mode(b, "Searching...");
  free_module(b->doc_rec);
  // With a preset vendor the walk takes that vendor's invoices alone; 0 means no such limit.
  const int64_t vendor = b->vendor_preset ? pi_link(b->pmt[pl_NM]) : 0;

  const bool by_vendor_invoice = b->list_kind == 2;
  module_ptr index(pi_open_index(db, by_vendor_invoice ? pi_ix_vendor_invoice : pi_ix_number));
  if (!index) return 0;
  const int32_t n = index_sig(index.get());
  // The key buffer must hold the n bytes of key text and 8 more behind them; n equal to
  // pi_key_room - 8 just fits.
  if (n < 1 || n + 8 > pi_key_room) return 0;
  std::string prefix;
  if (b->list_kind == 1 || b->list_kind == 2) {
    prefix = index_key(b->list_kind == 1 ? b->typed_number : b->typed_vendor_invoice, n);
    std::memset(b->key_buffer, 0, sizeof b->key_buffer);
    std::memcpy(b->key_buffer, prefix.data(), prefix.size());
  } else {
    // No element reached yet (none, or only the key of a typed number): from the number on
    // screen, before it for 'P', after the invoice shown for the others.
    if (!browse_key_dma(b->key_buffer, n) && (letter == browse_previous || b->doc_dma)) {
      const std::string number = index_key(pi_text(b->pmt[pl_PI]), n);
      std::memset(b->key_buffer, 0, sizeof b->key_buffer);
      if (!number.empty()) {
        std::memcpy(b->key_buffer, number.data(), number.size());
        // The address orders invoices that share a number. With 1040 on screen at address 77, next
        // starts from 1040 with 77 and so goes on behind that invoice, while previous starts from
        // 1040 with 1, ahead of those bearing the number.
        browse_set_key_dma(b->key_buffer, n,
                           letter == browse_previous || !b->doc_dma ? 1 : b->doc_dma);
      } else if (letter == browse_previous) {
        // Back from nothing shown: from the last invoice.
        std::memset(b->key_buffer, 0xFF, static_cast<size_t>(n));
        browse_set_key_dma(b->key_buffer, n, -1);
      }
    }
  }
  static const browse_column columns[5] = {{"Date", 60, 0x1022},
                                           {"Invoice", 80, 18},
                                           {"Name", 140, 18},
                                           {"Description", 190, 18},
                                           {"Amount", 90, 0x4882}};
  browse_column cols[5] = {columns[0], columns[1], columns[2], columns[3], columns[4]};
  if (b->list_kind == 1) cols[1] = {"Control", 80, 0x812};

  std::string texts[5];
  browse_walk wk;
  wk.db = db;
  wk.index = index.get();
  wk.key = b->key_buffer;
  wk.key_length = n;
  wk.letter = letter;
  // An empty prefix sets no end, so the list runs through the whole index. With "10" typed, "1040"
  // still belongs to the list and the first key starting "11" ends it.
  if (!prefix.empty())
    wk.past_end = [&](const uint8_t *k) {
      return str_compare_n(reinterpret_cast<const char *>(k), prefix.c_str(),
                           static_cast<int32_t>(prefix.size())) != 0;
    };
  // Loads each candidate into b->doc_rec because pi_match and the row builder both read it there.
  // A rejected record stays until the next candidate or the end of the walk frees it.
  wk.accept = [&](int64_t dma) {
    free_module(b->doc_rec);
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), pi_file(db));
    if (!b->doc_rec) return false;
    if (static_cast<uint16_t>(fld_dint(b->doc_rec, pi_item_flags, 2)) & pi_flags_not_shown)
      return false;
    if (vendor) {
      module_ptr tj = read_tj(db, b->doc_rec);
      // The vendor is known only through the journal entry, so an invoice without one cannot pass
      // a vendor limit.
      if (!tj || fld_dint(tj.get(), trn_fld_name, 0) != vendor) return false;
    }
    return pi_match(w, db, 0) != 0;
  };
  // The row is built from the record that accept has just left in b->doc_rec, which is then freed.
  // The callbacks hold references to locals of this function, so the walk must run before it
  // returns.
  browse_list_rows(w, wk, cols, 5, texts, [&](int64_t) {
    list_row(db, b, b->doc_rec, texts);
    free_module(b->doc_rec);
  });
  const browse_result res = browse_run(wk);
  free_module(b->doc_rec);
  browse_hand_on_interrupt(w, res, event_keys_handed_on);
  if (res.dma) {
    b->doc_dma = res.dma;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    const int32_t shown = pi_show_invoice(w, db);
    w->cur_line = 1;
    // The key of a list search is dropped after the choice, so that a following next or previous
    // starts from the invoice now on screen and not inside the list.
    if (letter == browse_group) std::memset(b->key_buffer, 0, sizeof b->key_buffer);
    return shown;
  }
  if (letter == browse_group && w->pick_list.row_dma == 0 && !res.interrupted) {
    // A list the user left without a choice, or one with nothing in it.
    const bool none = !(w->pick_list.flags & db_pick_fed);
    // Leaving a filled list without a choice only puts back the mode text for what is on screen.
    // An empty list goes on to browse_no_more below, as a next or previous without a result does.
    std::memset(b->key_buffer, 0, sizeof b->key_buffer);
    if (!none) {
      show_mode(b, b->doc_dma ? "Select:" : "Add:");
      return 0;
    }
  }
  browse_no_more(w, letter, [] { pi_clear(); });
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  return 0;
}

int32_t pi_next() {
  return browse_answer<int32_t>(pi_browse, browse_next);
}
int32_t pi_previous() {
  return browse_answer<int32_t>(pi_browse, browse_previous);
}
int32_t pi_group() {
  return browse_answer<int32_t>(pi_browse, browse_group);
}

// The position is kept in b->key_buffer between calls: pass restart as nonzero first, then 0 until
// null comes back. pi_browse uses the same buffer, so a browse in between moves the position. The
// caller must free each record returned.
memory_module *pi_mmd(uint16_t database, uint16_t restart) {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return nullptr;
  const auto db = static_cast<int16_t>(database);
  if (restart) {
    std::memset(b->key_buffer, 0, sizeof b->key_buffer);
    reset_ctrlc();
  }
  module_ptr index(pi_open_index(db, pi_ix_number));
  if (!index) return nullptr;
  const int32_t n = index_sig(index.get());
  for (;;) {
    // A cleared key takes step 0 to reach the first entry; once it carries an address, step 1
    // moves past that entry. The loop advances only because ixstep leaves the entry found in the
    // key.
    const int16_t step = browse_key_dma(b->key_buffer, n) ? 1 : 0;
    const int64_t dma = ixstep(db, index.get(), b->key_buffer, step);
    // Null stands for both the end of the index and a break by the user; the result alone does not
    // tell them apart.
    if (!dma || ctrlc()) return nullptr;
    free_module(b->doc_rec);
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), pi_file(db));
    if (!b->doc_rec) continue;
    if (static_cast<uint16_t>(fld_dint(b->doc_rec, pi_item_flags, 2)) & pi_flags_not_shown) {
      free_module(b->doc_rec);
      continue;
    }
    if (pi_match(w, db, 0)) {
      memory_module *r = b->doc_rec;
      // Detached from the block before it is handed out, or the next call's free_module would free
      // a record the caller still holds.
      b->doc_rec = nullptr;
      return r;
    }
    free_module(b->doc_rec);
  }
}

// When set, this function replaces std::time as the source of seconds for update_pi_no; null means
// the system clock.
std::atomic<uint32_t (*)()> pi_clock{nullptr};

int32_t update_pi_no() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  // The number prompt is refreshed only while no invoice is shown and new_number is not set;
  // otherwise the number on screen would be overwritten.
  if (!b || b->doc_dma || b->new_number || !b->pmt[pl_PI]) return 0;
  uint32_t (*clock)() = pi_clock.load();
  const uint32_t now = clock ? clock() : static_cast<uint32_t>(std::time(nullptr));
  // Without this the unsigned difference below would wrap: 100 less 103 is a huge elapsed time.
  // Setting the mark back starts the two-second wait again.
  if (now < b->number_refresh_time) b->number_refresh_time = now;  // the clock was set back
  // A mark of 0 means no look yet, so the first goes through at once. After a look at 100, a call
  // at 101 returns and one at 102 looks again.
  if (b->number_refresh_time && now - b->number_refresh_time < 2) return 0;
  b->number_refresh_time = now;
  char next[64] = {};
  smod_next_number(w->db_number, "pi", "pi", 0, globals_block()->station_id, next, sizeof next - 1);
  // The prompt is written and redrawn only when the stored number differs from the one shown; an
  // empty answer leaves the screen as it is.
  if (next[0] && pi_text(b->pmt[pl_PI]) != next) {
    pi_put(b->pmt[pl_PI], next);
    prompt(0x2000, b->pmt[pl_PI]);
  }
  return 0;
}
