// Searching the tickets: `next`, `previous` and `group` step through the time-ticket index to
// the next ticket the search criteria accept (or list them all), `tt_mmd` hands a caller the
// next match, `ticket_matches` holds a ticket against the criteria, and `setkey` and `view`
// set a criterion and list what it finds.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "programs/common/browse.h"
#include "programs/common/ticket_record.h"
#include "timecard.h"

namespace {

// Stored as the prompt's exit code when the user breaks off a search before any ticket was found.
constexpr uint16_t event_keys_handed_on = 14;

// Lets unique_ptr close a record or index module, so the many early `continue`, `break` and
// `return` paths below need no cleanup of their own.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Takes the text up to the 0xFF separator, the terminator or `max` bytes, whichever comes first. A
// null record gives an empty string, so callers can pass on the result of a failed read unchecked.
std::string element(memory_module *r, int16_t field, int16_t e, size_t max = 9999) {
  if (!r) return "";
  const char *t = fld_text(r, field, e);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF && n < max) ++n;
  return std::string(t, n);
}

// The item is two bytes, low byte first. The buffer starts zeroed, so bytes the copy does not fill
// read as 0.
uint16_t raw16(memory_module *r, int16_t item) {
  uint8_t b[2] = {};
  fld_raw_copy(r, item, b, 2);
  return get_u16le(b);
}

// The lines of a ticket column (text element 0, lines separated by the element separator).
std::vector<std::string> lines_of(memory_module *r, int16_t field) {
  std::vector<std::string> out;
  const char *t = fld_text(r, field, 0);
  std::string cur;
  for (const char *p = t; *p; ++p) {
    if (static_cast<unsigned char>(*p) == 0xFF) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  // The last line has no separator after it and is added here. "8<FF>" gives two lines, "8" and an
  // empty one, so line numbers stay aligned between columns, while an empty text gives no lines at
  // all.
  if (!cur.empty() || !out.empty()) out.push_back(cur);
  return out;
}

// A criterion over the ticket's lines: one line holding it is enough.
template <class F>
int16_t any_line(srch_state *s, size_t count, F set_line, int32_t method) {
  // `set_line` must fill the value field that `method` reads, for example `val_text` for
  // `srch_text`. With no lines nothing is tried, and the criterion fails.
  for (size_t i = 0; i < count; ++i) {
    set_line(i);
    if (srch_step(s, method) == srch_matches) return srch_matches;
  }
  return srch_fails;
}

// `val_text` only borrows the characters, so the vector has to live until `any_line` returns.
int16_t compare_text_lines(srch_state *s, memory_module *r, int16_t field) {
  const std::vector<std::string> l = lines_of(r, field);
  return any_line(
      s, l.size(), [&](size_t i) { s->val_text = l[i].c_str(); }, srch_text);
}

// Puts the ticket's value for prompt `p` into the search state, in the field that suits its kind
// (text, number, amount, link or flags), and returns what `srch_step` says of it. The criterion
// itself must already be loaded by `browse_criterion_start`.
int16_t compare(PWS *w, srch_state *s, uint8_t p, memory_module *r) {
  const auto db = static_cast<int16_t>(w->db_number);
  switch (p) {
    case tt_prompt::NM:
      // A ticket field can carry both text and numbers: the text of `dates` is the column of line
      // dates, while its number 0 is the link to the employee's name record.
      return browse_compare_name(db, s, fld_dint(r, tt_field::dates, 0));
    case tt_prompt::SD:
    case tt_prompt::ED:
      s->val_num = raw16(r, p == tt_prompt::SD ? tt_field::period_start : tt_field::period_end);
      return srch_step(s, srch_number);
    case tt_prompt::FI: {
      // A ticket that is not final compares as an empty text, not as "N".
      const char *t = (raw16(r, tt_field::flag_word) & tt_flag_final) ? "Y" : "";
      s->val_text = t;
      return srch_step(s, srch_text);
    }
    case tt_prompt::CH: {
      const int64_t check = fld_dint(r, tt_field::hours, 0);
      // Without a paycheck link, or when the record can't be read, `c` is null and the paycheck
      // number compares as empty.
      module_ptr c(check > 0 ? rcred(db, low_word(check), high_word(check)) : nullptr);
      const std::string t = element(c.get(), 1, 1);
      s->val_text = t.c_str();
      return srch_step(s, srch_text);
    }
    case tt_prompt::DT: {
      const std::vector<std::string> l = lines_of(r, tt_field::dates);
      return any_line(
          s, l.size(), [&](size_t i) { s->val_num = str_to_date(l[i].c_str()); }, srch_number);
    }
    case tt_prompt::WC:
      return compare_text_lines(s, r, tt_field::labor_class);
    case tt_prompt::TF:
      return compare_text_lines(s, r, tt_field::times_from);
    case tt_prompt::TT:
      return compare_text_lines(s, r, tt_field::times_to);
    case tt_prompt::CD:
      return compare_text_lines(s, r, tt_field::pay_codes);
    case tt_prompt::CW:
      return compare_text_lines(s, r, tt_field::wage_codes);
    case tt_prompt::DS:
      return compare_text_lines(s, r, tt_field::descriptions);
    case tt_prompt::UN:
    case tt_prompt::RT: {
      // Hours and rates are stored as text lines, so each is turned into a number before it is
      // compared as an amount.
      const std::vector<std::string> l =
          lines_of(r, p == tt_prompt::UN ? tt_field::hours : tt_field::rates);
      return any_line(
          s, l.size(), [&](size_t i) { s->val_amount = sb_text_to_int64(l[i].c_str()); },
          srch_amount);
    }
    case tt_prompt::GL: {
      const int32_t n = fld_dint_count(r, tt_field::times_from);
      for (int16_t i = 1; 2 * i - 1 <= n; ++i) {
        const int64_t links[2] = {
            fld_dint(r, tt_field::times_from, static_cast<int16_t>(2 * i - 1)),
            fld_dint(r, tt_field::times_from, static_cast<int16_t>(2 * i))};
        for (int64_t gl : links) {
          if (!gl) continue;
          // A criterion that is itself a link is settled by comparing addresses, without reading
          // the account record. Any other kind reads the record and tries its fields 1 and 2 as
          // text.
          if (s->key_type == srch_type_link || s->key_type == srch_type_link2) {
            s->val_link = gl;
            if (srch_step(s, srch_link) == srch_matches) return srch_matches;
            continue;
          }
          module_ptr g(rcred(db, low_word(gl), high_word(gl)));
          for (int16_t f : {int16_t{1}, int16_t{2}}) {
            const std::string t = element(g.get(), f, 1);
            s->val_text = t.c_str();
            if (srch_step(s, srch_text) == srch_matches) return srch_matches;
          }
        }
      }
      return srch_fails;
    }
    case tt_prompt::TH: {
      // Unlike UN, which needs one matching line, this compares the sum of the hours of all lines:
      // "8" and "4" are held against the criterion as 12.
      int64_t total = 0;
      for (const std::string &h : lines_of(r, tt_field::hours))
        total += sb_text_to_int64(h.c_str());
      s->val_amount = total;
      return srch_step(s, srch_amount);
    }
    case tt_prompt::FL:
      s->val_flags = raw16(r, tt_field::flag_word);
      return srch_step(s, srch_flags);
    default:
      // Prompts without a case of their own go to `srch_pick`, the same route `ticket_matches`
      // probes to learn whether such a prompt can be searched.
      return static_cast<int16_t>(srch_pick(s, srch_pick_prompt, p, nullptr, 0));
  }
}

// Names the prompts that `compare` handles itself. The two lists must stay in step: a prompt with
// a case in `compare` but absent here would have to pass the `srch_pick` probe before a key could
// be set on it.
bool key_prompt(uint16_t p) {
  switch (p) {
    case tt_prompt::NM:
    case tt_prompt::SD:
    case tt_prompt::ED:
    case tt_prompt::FI:
    case tt_prompt::CH:
    case tt_prompt::DT:
    case tt_prompt::WC:
    case tt_prompt::TF:
    case tt_prompt::TT:
    case tt_prompt::UN:
    case tt_prompt::RT:
    case tt_prompt::CD:
    case tt_prompt::CW:
    case tt_prompt::DS:
    case tt_prompt::GL:
    case tt_prompt::TH:
    case tt_prompt::FL:
      return true;
    default:
      return false;
  }
}

std::string shown_date(uint16_t day) {
  char t[12] = {};
  str_from_date8(day, t, sizeof t - 1);
  const std::string d = t;
  // Eight characters get slashes, so "03152024" becomes "03/15/2024". A text of another length is
  // shown as it came.
  return d.size() == 8 ? d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4, 4) : d;
}

// Gives null when the database has no ticket file or the address is not positive. The caller owns
// the record.
module_ptr read_ticket(int16_t db, int64_t dma) {
  const uint16_t file = tt_ticket_file(db);
  return module_ptr(file && dma > 0 ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
}

// A ticket the search takes: the criteria accept it and the user may see its employee.
bool accepted(PWS *w, memory_module *r) {
  // The criteria come first, so the name record is read only for tickets that match. A ticket that
  // could not be read is refused.
  if (!r || !ticket_matches(w, r, 0)) return false;
  if (!(globals_block()->privacy_flags & gb_privacy_employees)) return true;
  const auto db = static_cast<int16_t>(w->db_number);
  const int64_t name = fld_dint(r, tt_field::dates, 0);
  module_ptr n(name > 0 ? rcred(db, low_word(name), high_word(name)) : nullptr);
  // The employee link is number 1 of field 3 in the name record, with number 0 as the fallback. If
  // neither is there, 0 goes to `acc_employee_visible`, which then decides.
  int64_t pay = n ? fld_dint(n.get(), 3, 1) : 0;
  if (!pay && n) pay = fld_dint(n.get(), 3, 0);
  return acc_employee_visible(pay) != 0;
}

// A missing index gives length 0, which the callers take as nothing to walk.
int32_t key_length(int16_t db, memory_module *index) {
  (void)db;
  return index ? static_cast<int32_t>(index_sig(index)) : 0;
}

}  // namespace

// Has two uses with opposite answers. With `probe` 1 it asks whether the current prompt can be
// searched, and 0 means yes. Otherwise it holds the ticket against the criteria, and 1 means it
// matches.
int32_t ticket_matches(PWS *w, memory_module *ticket, int32_t probe) {
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  srch_state *s = &b->search;
  if (probe == 1) {
    if (key_prompt(w->cur_prompt)) return 0;
    return srch_pick(s, srch_pick_prompt, w->cur_prompt, nullptr, 0) ? 0 : 1;
  }
  // This test stands before the null check, so with no criteria set every ticket matches, and even
  // a null one answers 1.
  if (!s->crit_count) return 1;
  if (!ticket) return 0;
  srch_step(s, srch_begin);
  // Criteria are numbered from 1, and the first one without a prompt ends the list.
  for (uint16_t k = 1; k <= s->crit_count && k <= srch_criteria_max; ++k) {
    const uint8_t p = s->crit_prompt[k];
    if (!p) break;
    browse_criterion_start(s, k);
    const int16_t a = compare(w, s, p, ticket);
    // A verdict of -1 or 1 rejects the ticket at once. Any other moves on to the next criterion,
    // and the ticket matches when none has rejected it.
    if (a == -1 || a == 1) return 0;
  }
  return 1;
}

// Walks the index from the position kept in `search.key_text`, which outlives the call, so each
// `next` goes on from the last ticket found. Returns 1 once a ticket was found and handed to
// `ticket_show`, otherwise 0.
int32_t ticket_search_step(PWS *w, char letter) {
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  // Declining leaves the ticket and its changes as they are and cancels the search. Agreeing drops
  // the record and the mark, so later steps see no pending change.
  if (b->changed) {
    if (!msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) return 0;
    if (b->ticket_rec) sb_free_module(b->ticket_rec);
    b->ticket_rec = nullptr;
    b->changed = 0;
  }
  const uint16_t at = b->pmt[tt_status];
  tt_put(at, 1, "Searching...");
  if (at) prompt(0x2000, at);
  db_pick_block *pb = &w->pick_list;
  const bool listing = letter == browse_group;
  static const browse_column columns[4] = {
      {"ID No.", 90, 18}, {"Name", 200, 18}, {"Start Date", 80, 4130}, {"End Date", 80, 4130}};
  if (listing)
    browse_list_start(pb, columns, 4);
  else
    pb->flags = 0;
  if (b->ticket_rec) sb_free_module(b->ticket_rec);
  b->ticket_rec = nullptr;
  reset_ctrlc();

  const uint16_t file = tt_ticket_file(db);
  module_ptr index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  const int32_t n = key_length(db, index.get());
  // The position buffer is the index key of `n` bytes, and the loop below also demands room for
  // eight bytes more. An index with a longer key skips the loop and ends as a search without
  // matches.
  auto *key = reinterpret_cast<uint8_t *>(b->search.key_text);
  int64_t found = 0;
  int rows = 0;
  bool interrupted = false;
  while (index && n > 0 && n + 8 <= static_cast<int32_t>(sizeof b->search.key_text)) {
    int16_t step = -1;
    // Step 1 moves past the entry the key stands on. On a cleared key, where `browse_key_dma`
    // gives 0, step 0 is used instead, so that the first entry is not skipped.
    if (letter != browse_previous) step = browse_key_dma(key, n) != 0 ? 1 : 0;
    const int64_t dma = ixstep(db, index.get(), key, step);
    if (!dma) break;
    if (ctrlc()) {
      interrupted = true;
      break;
    }
    // The list itself can ask for no more rows, which ends the walk before the index does.
    if (listing && (pb->handshake & db_hs_no_more)) break;
    // A ticket already in the list is passed over before its record is read.
    if (listing && db_pick_has(pb, low_word(dma), high_word(dma))) continue;
    module_ptr r = read_ticket(db, dma);
    if (!accepted(w, r.get())) continue;
    if (!listing) {
      found = dma;
      break;
    }
    const int64_t name = fld_dint(r.get(), tt_field::dates, 0);
    module_ptr nr(name > 0 ? rcred(db, low_word(name), high_word(name)) : nullptr);
    // The order here must follow `columns`: ID, name, start and end date. The list gets only
    // pointers into these strings.
    const std::string texts[4] = {element(nr.get(), 1, 1, 19), element(nr.get(), 2, 1, 99),
                                  shown_date(raw16(r.get(), tt_field::period_start)),
                                  shown_date(raw16(r.get(), tt_field::period_end))};
    for (int i = 0; i < 4; ++i) pb->texts[i] = texts[i].c_str();
    pb->row_dma = dma;
    db_pick_add(pb);
    // The strings die at the end of this pass, so the pointers to them are taken out of the list
    // block.
    std::memset(static_cast<void *>(pb->texts), 0, sizeof pb->texts);
    ++rows;
  }
  if (listing && rows) {
    // The closing row ends the feed; the list then runs until the user chose or left.
    if (!(pb->handshake & db_hs_no_more)) {
      // A row with address 0, marked as fed, tells the list that no more are coming. It is left
      // out when the list has already refused further rows.
      pb->flags |= db_pick_fed;
      pb->row_dma = 0;
      db_pick_add(pb);
    }
    // From here the list belongs to the user. The loop sleeps until a choice is signalled or the
    // list stops running, and `row_dma`, which carried rows in, then carries the choice out.
    pb->handshake |= db_hs_feed_done;
    while (!(pb->handshake & db_hs_done) && (pb->flags & db_pick_running)) sb_sleep(1);
    found = pb->row_dma;
    pb->handshake = 0;
  } else if (listing) {
    db_cancel();
  }
  // A choice made from an interrupted list still counts. The exit code changes only when nothing
  // was found.
  if (interrupted && !found) w->pmt_ctl.exit_code = event_keys_handed_on;
  if (found) {
    b->ticket_dma = found;
    // `ticket_show` takes a set `changed` as a request to open the ticket for change, so it must
    // be 0 here to have the ticket only shown.
    b->changed = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    ticket_show(w);
    return 1;
  }
  msg_show(msg_plain, letter == browse_previous ? "At beginning of file - no more matches"
                                                : "At end of file - no more matches");
  // The text of the prompt is saved before `ticket_new` sets up an empty ticket.
  str_copy(tt_line(b->pmt[tt_bang], 1).c_str(), b->bang_text, 99);
  b->ticket_dma = 0;
  ticket_new(w);
  // Clearing the position lets the next search begin afresh instead of at the end just reached.
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  return 0;
}

// This and the two below differ only in the letter they pass on. All answer 0 when there is no
// prompt state.
int32_t tt_next() {
  PWS *w = pws_preamble();
  return w ? ticket_search_step(w, browse_next) : 0;
}

int32_t tt_previous() {
  PWS *w = pws_preamble();
  return w ? ticket_search_step(w, browse_previous) : 0;
}

int32_t tt_group() {
  PWS *w = pws_preamble();
  return w ? ticket_search_step(w, browse_group) : 0;
}

// Returns the next matching ticket, which the caller must free, or null at the end or on an
// interrupt. It moves the same `key_text` as `next` and `previous`, so a nonzero `restart` is
// needed to begin from the start.
memory_module *tt_mmd(int32_t restart) {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return nullptr;
  const auto db = static_cast<int16_t>(w->db_number);
  if (restart) {
    std::memset(b->search.key_text, 0, sizeof b->search.key_text);
    reset_ctrlc();
  }
  const uint16_t file = tt_ticket_file(db);
  module_ptr index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  const int32_t n = key_length(db, index.get());
  if (!index || n <= 0) return nullptr;
  auto *key = reinterpret_cast<uint8_t *>(b->search.key_text);
  for (;;) {
    const int64_t dma = ixstep(db, index.get(), key, browse_key_dma(key, n) ? 1 : 0);
    if (!dma || ctrlc()) return nullptr;
    module_ptr r = read_ticket(db, dma);
    if (r && ticket_matches(w, r.get(), 0)) {
      if (b->ticket_rec) sb_free_module(b->ticket_rec);
      b->ticket_rec = nullptr;
      // Ownership passes to the caller here; tickets that did not match were freed as the loop
      // went on.
      return r.release();
    }
  }
}

int32_t tt_setkey() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  // A prompt that can't be searched answers 1 before anything has been altered.
  if (const int32_t no = ticket_matches(w, nullptr, 1)) return no;
  // The old position belongs to the old criteria, so a new key starts the search over.
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  const uint16_t p = w->cur_prompt;
  char key[102] = {};
  str_copy(fld_text(b->scratch, 1, static_cast<int16_t>(p)), key, 100);
  // A leading separator means that this prompt's element is empty.
  if (static_cast<unsigned char>(key[0]) == 0xFF) key[0] = 0;
  // The key is sought in three places: the text kept in `scratch`, then the current line in
  // capitals, and last `srch_pick`, after which a text now in `scratch` takes precedence.
  if (!key[0]) {
    const std::string line = tt_line(p, w->cur_line);
    if (!line.empty()) {
      str_copy(line.c_str(), key, 100);
      str_upper(key);
    } else if (srch_pick(&b->search, srch_pick_key, p, key, 12)) {
      const char *kept = fld_text(b->scratch, 1, static_cast<int16_t>(p));
      if (kept[0] && static_cast<unsigned char>(kept[0]) != 0xFF) str_copy(kept, key, 100);
    }
  }
  uint32_t flags = 0;
  // Only the bits in the mask are taken over from the prompt's own flags, and only when the prompt
  // number is in range and has a record.
  if (p && p < pws_prompts && w->prompt_recs[p]) flags = w->prompt_recs[p]->flags & 0x1F00480;
  if (p == tt_prompt::NM) flags |= 0x2000000;
  if (p == tt_prompt::FL) flags |= 0x4000000;
  const bool choice_prompt = p >= tt_prompt::choice_first && p <= tt_prompt::choice_last;
  if (choice_prompt) {
    // Choices 1 to 5 each set one bit, so choice 3 adds 0x400000. Any other answer adds none.
    static constexpr uint32_t choice_flags[5] = {0x100000, 0x200000, 0x400000, 0x800000, 0x1000000};
    const int32_t c = srch_pick(&b->search, srch_pick_key, p, nullptr, 0);
    if (c >= 1 && c <= 5) flags |= choice_flags[c - 1];
  }
  const int32_t mode = p == tt_prompt::WC ? 1024 : p == tt_prompt::GL ? 128 : 0;
  srch_set_key(&b->search, key, flags, mode);
  char buffer[srch_key_max + 1] = {};
  // A nonzero result means a criterion was delivered and there may be more. The first call passes
  // 0, the repeats in the loop below pass 1.
  int32_t rc = srch_find_key(&b->search, p, 0, buffer, flags, mode);
  // An employee key names the employee by his ID; a text that is no ID is held against the
  // names instead.
  if (rc && p == tt_prompt::NM && b->search.key_link_out) {
    // The text is looked up as an ID and the address stored in the criterion. When that gives 0,
    // each criterion on this prompt is switched to text.
    const int64_t name = browse_name_by_id(static_cast<int16_t>(w->db_number), buffer);
    *b->search.key_link_out = name;
    if (!name)
      for (uint16_t k = 1; k <= b->search.crit_count && k <= srch_criteria_max; ++k)
        if (b->search.crit_prompt[k] == p) b->search.crit_type[k] = srch_type_text;
  }
  while (rc) {
    if (choice_prompt && !srch_pick(&b->search, srch_pick_again, p, nullptr, 0))
      b->search.choice = 0;
    rc = srch_find_key(&b->search, p, 1, buffer, flags, mode);
  }
  // The loop ends only when `rc` is 0, so a key that was set answers 0.
  return rc;
}

int32_t tt_view() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  return b ? srch_view(&b->search) : 0;
}
