// The browse handlers, the walk over a document index they share, and the name record a
// name key names.
#include "programs/common/browse.h"

#include <cstring>
#include <string>
#include <utility>

#include "common/bytes.h"
#include "common/get.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/sysbase.h"
#include "record/index_key.h"

namespace {

// The first element of the record's field up to its separator ("" without a record).
std::string first_line(memory_module *r, int16_t field) {
  const char *t = r ? fld_text(r, field, 1) : nullptr;
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

}  // namespace

int16_t browse_handler(browse_routine routine, char letter) {
  PWS *w = pws_preamble();
  if (!w || !routine) return 0;
  routine(w, w->db_number, letter);
  return 0;
}

void browse_list_start(db_pick_block *pb, const browse_column *columns, int count) {
  std::memset(static_cast<void *>(pb), 0, sizeof *pb);
  pb->flags = db_pick_setup;
  pb->columns = static_cast<uint16_t>(count);
  pb->rows_shown = 22;
  for (int i = 0; i < count; ++i) {
    pb->titles[i] = columns[i].title;
    pb->widths[i] = columns[i].width;
    pb->attributes[i] = columns[i].attributes;
  }
  db_pick_start(pb);
}

// The question is put only when something changed; otherwise leaving is allowed at once.
bool browse_changes_given_up(bool changed) {
  return !changed || msg_ask(msg_ask_no, "Abandon your changes", 0, 0);
}

void browse_list_rows(PWS *w, browse_walk &wk, const browse_column *columns, int count,
                      const std::string *texts, std::function<void(int64_t dma)> fill) {
  if (wk.letter != browse_group) {
    w->pick_list.flags = 0;
    return;
  }
  browse_list_start(&w->pick_list, columns, count);
  wk.pick = &w->pick_list;
  // fill runs before the pointers are taken, because assigning a string can move its buffer. The
  // pointers hold only until the next fill. texts is captured as a pointer, so the caller's
  // strings must outlive the walk.
  wk.add_row = [w, count, texts, fill = std::move(fill)](int64_t dma) {
    fill(dma);
    for (int i = 0; i < count; ++i) w->pick_list.texts[i] = texts[i].c_str();
  };
}

// The flag db_hs_no_more means the list itself took the interrupt, so the screen must not act on
// it a second time.
void browse_hand_on_interrupt(PWS *w, const browse_result &res, uint16_t event) {
  if (res.interrupted && !(w->pick_list.handshake & db_hs_no_more)) w->pmt_ctl.exit_code = event;
}

void browse_say_no_more(char letter) {
  msg_show(msg_plain, letter == browse_previous ? "At beginning of file - no more matches"
                                                : "At end of file - no more matches");
}

// The keep flag is set before clear runs, so that it is already in force while the screen is
// emptied.
void browse_no_more(PWS *w, char letter, const std::function<void()> &clear) {
  browse_say_no_more(letter);
  w->pws_flags9 |= pws9_keep_search;
  clear();
}

void browse_criterion_start(srch_state *s, uint16_t k) {
  s->key_type = s->crit_type[k];
  s->crit_index = k;
  s->val_mode = 0;
  s->val_text_mode = 0;
  s->val_text = "";
}

// Criteria count from 1, and the first one without a prompt ends the loop. A single answer of 0, 1
// or srch_fails rejects the candidate, so all compared criteria must hold. A search with no
// criterion to compare gives 0, not a match.
int32_t browse_match_criteria(srch_state *s, const std::function<int16_t(uint8_t p)> &compare) {
  srch_step(s, srch_begin);
  bool compared = false;
  for (uint16_t k = 1; k <= s->crit_count && k <= srch_criteria_max; ++k) {
    const uint8_t p = s->crit_prompt[k];
    if (!p) break;
    browse_criterion_start(s, k);
    const int16_t a = compare(p);
    if (a == 0 || a == 1 || a == srch_fails) return 0;
    compared = true;
  }
  return compared ? 1 : 0;
}

int16_t browse_compare_name(int16_t db, srch_state *s, int64_t name) {
  if (s->key_type == srch_type_link || s->key_type == srch_type_link2) {
    s->val_link = name;
    return srch_step(s, srch_link);
  }
  memory_module *n = name > 0 ? rcred(db, low_word(name), high_word(name)) : nullptr;
  // Without a record both texts are "", and the criterion is still compared against them. The
  // lines are copied into strings, which lets the record be freed before the comparison.
  const std::string t2 = first_line(n, 2), t3 = first_line(n, 3);
  if (n) sb_free_module(n);
  s->val_text = t2.c_str();
  int16_t a = srch_step(s, srch_text);
  if (a != srch_matches) {
    s->val_text = t3.c_str();
    a = srch_step(s, srch_text);
  }
  return a;
}

// Copied bytewise because key_length can put the address at an unaligned position.
int64_t browse_key_dma(const uint8_t *key, int32_t key_length) {
  int64_t v = 0;
  std::memcpy(&v, key + key_length, sizeof v);
  return v;
}

void browse_set_key_dma(uint8_t *key, int32_t key_length, int64_t dma) {
  std::memcpy(key + key_length, &dma, sizeof dma);
}

// Each turn moves the key one element and puts it through the filters, cheapest first: the key
// tests need no record, accept may read one. For 'N' and 'P' the first accepted document returns
// at once. For 'G' accepted documents become rows, and after the feed the function waits for the
// user's choice. 'G' without a pick block acts like 'N'.
browse_result browse_run(const browse_walk &walk) {
  browse_result out;
  const bool listing = walk.letter == browse_group && walk.pick;
  db_pick_block *pb = walk.pick;
  int rows = 0;
  for (;;) {
    reset_ctrlc();
    // Backward is -1. Forward is 1 once the key carries an address, and 0 before that, so the
    // first step can land on the element at the key instead of skipping it.
    int16_t step = -1;
    if (walk.letter != browse_previous)
      step = browse_key_dma(walk.key, walk.key_length) != 0 ? 1 : 0;
    const int64_t dma = ixstep(walk.db, walk.index, walk.key, step);
    if (!dma) break;
    if (ctrlc()) {
      // When listing, an interrupt ends only the feed: rows already added stay, and the user can
      // still choose one. The result can then hold both interrupted and a document.
      out.interrupted = true;
      break;
    }
    // The list wants no more rows, so reading on through the index would be wasted.
    if (listing && (pb->handshake & db_hs_no_more)) break;
    if (walk.past_end && walk.past_end(walk.key)) break;
    if (walk.key_ok && !walk.key_ok(walk.key)) continue;
    // A document already listed is skipped before accept, which avoids both a second row and
    // another check of it.
    if (listing && db_pick_has(pb, low_word(dma), high_word(dma))) continue;
    if (walk.accept && !walk.accept(dma)) continue;
    if (!listing) {
      out.dma = dma;
      return out;
    }
    if (walk.add_row) walk.add_row(dma);
    pb->row_dma = dma;
    db_pick_add(pb);
    // The texts point into strings that the next fill overwrites, so they are dropped once the row
    // is added.
    std::memset(static_cast<void *>(pb->texts), 0, sizeof pb->texts);
    ++rows;
  }
  if (!listing) return out;
  // With no row there is nothing to choose from, so the list is cancelled and the wait below is
  // not entered. dma stays 0.
  if (!rows) {
    db_cancel();
    return out;
  }
  // The closing row ends the feed; the list then runs until the user chose or left.
  if (!(pb->handshake & db_hs_no_more)) {
    pb->flags |= db_pick_fed;
    pb->row_dma = 0;
    db_pick_add(pb);
  }
  pb->handshake |= db_hs_feed_done;
  while (!(pb->handshake & db_hs_done) && (pb->flags & db_pick_running)) sb_sleep(1);
  // row_dma now holds the choice. It was set to 0 with the closing row, and is read here before
  // the handshake is reset.
  out.dma = pb->row_dma;
  pb->handshake = 0;
  return out;
}

// Access is refused for a missing salesman, an empty user or an unreadable record. An element must
// equal the user in length and in every character, case included: "AL" does not match "ALAN".
bool browse_salesman_allows(int16_t db, int64_t salesman, const char *user) {
  if (salesman <= 0 || !user || !user[0]) return false;
  memory_module *r = rcred(db, low_word(salesman), high_word(salesman));
  if (!r) return false;
  bool found = false;
  const int32_t n = fld_text_count(r, 3);
  for (int32_t i = 1; i <= n && !found; ++i) {
    const char *t = fld_text(r, 3, static_cast<int16_t>(i));
    size_t len = 0;
    while (t[len] && static_cast<uint8_t>(t[len]) != 0xFF) ++len;
    found = len == std::strlen(user) && std::strncmp(t, user, len) == 0;
  }
  sb_free_module(r);
  return found;
}

int64_t browse_name_by_id(int16_t db, const char *id) {
  const uint16_t file = dadfil(db, get_name_table);
  if (!file || !id || !*id) return 0;
  memory_module *h = idx_open(db, static_cast<int16_t>(file), 1);
  memory_module *scratch = rctmp();
  int64_t dma = 0;
  const uint8_t *d = h ? ix_handle_desc(h) : nullptr;
  if (d && scratch) {
    // The ID is put in field 1 of a scratch record so that bldkey builds the search key from the
    // index's own description, as it would from a record.
    fld_put(scratch, 1, 1, id);
    uint8_t key[300] = {};
    const uint16_t element = 1;
    uint16_t repeat = 0;
    char words[512];
    if (bldkey(scratch, key, h, &element, &repeat, sizeof key, words, sizeof words) ==
        ix_key_built) {
      // The address part after the key bytes is cleared, so the lookup goes by the ID alone.
      std::memset(key + ix_desc_key_length(d), 0, 8);
      dma = ixexac(db, h, key);
    }
  }
  if (scratch) sb_free_module(scratch);
  if (h) sb_free_module(h);
  return dma;
}
