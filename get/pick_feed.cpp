// The account and job lists' side of the pick-list block: its columns set up, rows fed while
// the list window runs, the feed ended and the choice taken, meeting the window only through
// the block's handshake word.
#include <cstring>

#include "common/bytes.h"
#include "common/input.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "get/accounts.h"
#include "record/index_search.h"

bool get_pick_begin(PWS *w, const pick_column *columns, int count) {
  db_pick_block &pb = w->pick_list;
  // Wipes what an earlier list left, including the handshake word, whose "no more" bit would make
  // get_pick_row refuse the first row.
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  pb.flags = db_pick_setup;
  pb.columns = static_cast<uint16_t>(count);
  pb.rows_shown = 22;
  for (int i = 0; i < count; ++i) {
    pb.titles[i] = columns[i].title;
    pb.widths[i] = columns[i].width;
    pb.attributes[i] = columns[i].attributes;
  }
  // Drops an earlier break, which would otherwise end get_pick_scan at its first match.
  reset_ctrlc();
  db_pick_start(&pb);
  if (!(pb.flags & db_pick_running)) {
    msg_show(0, "The list could not be opened.");
    return false;
  }
  return true;
}

bool get_pick_row(PWS *w, const std::string *texts, int count, int64_t dma) {
  db_pick_block &pb = w->pick_list;
  if (pb.handshake & db_hs_no_more) return false;
  for (int i = 0; i < count; ++i) pb.texts[i] = texts[i].c_str();
  pb.row_dma = dma;
  db_pick_add(&pb);
  // The block only borrowed the caller's strings for this call, so no pointer to them stays
  // behind.
  for (int i = 0; i < count; ++i) pb.texts[i] = nullptr;
  return true;
}

int64_t get_pick_end(PWS *w) {
  const int64_t chosen = db_pick_finish(&w->pick_list, 10);
  if (chosen) {
    get_ui_set(get_ui_chosen);
  } else {
    // The mask also clears the upper half of the 64-bit results word, not just the chosen bit.
    get_ui().fetch_and(~get_ui_chosen & 0xFFFFFFFF, std::memory_order_relaxed);
  }
  return chosen;
}

void get_pick_scan(PWS *w, int16_t db, const module_ptr *indexes, const uint32_t *widths, int count,
                   std::string pattern, const std::function<pick_scan_step(int64_t address)> &row) {
  bool more = true;
  while (more) {
    int listed = 0;
    for (int idx = 0; idx < count && more; ++idx) {
      memory_module *h = indexes[idx].get();
      if (!h) continue;
      ix_wild_block wb{};
      wb.handle = h;
      get_wild_pattern(&wb, pattern, widths[idx]);
      while (int64_t r = idxwld(db, &wb)) {
        if (ctrlc()) {
          more = false;
          break;
        }
        // A row already listed through another index is skipped and not counted in listed.
        if (db_pick_has(&w->pick_list, low_word(r), high_word(r))) continue;
        const pick_scan_step step = row(r);
        // Ends this index only; the next one is still scanned, while feed_done stops the whole
        // scan.
        if (step == pick_scan_step::index_done) break;
        if (step == pick_scan_step::feed_done) {
          more = false;
          break;
        }
        if (step == pick_scan_step::listed) ++listed;
      }
    }
    if (!more || listed) break;
    // Shortening goes on only while a pass lists nothing: "ABC*" becomes "AB*", then "A*", where
    // the star in second place ends it. The pattern is expected to end in a star, since two
    // characters are cut each time.
    if (pattern.size() < 2 || pattern[0] == '*' || pattern[1] == '*') break;
    pattern.resize(pattern.size() - 2);  // the '*' and the last typed character, then a prefix
    if (pattern.empty()) break;
    pattern += '*';
  }
}
