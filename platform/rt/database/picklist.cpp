// Pick lists: the rows a program feeds through its pick-list block, and the list run at the
// end of the feed, in the list window the screen library provides or, without one, from the
// script (the choice is the next scripted answer: the row's number).
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bytes.h"
#include "database_internal.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/sysbase.h"

namespace {

struct pick_list {
  std::vector<int64_t> dmas;                    // address of each row
  std::vector<std::vector<std::string>> cells;  // its column texts
  std::vector<std::string> unmarked;            // a marked row's check cell before the mark
  std::vector<uint8_t> marked;                  // 1 = the row is marked (several rows)
  int columns = 0;                              // cells per row
  int check_column = 0;                         // the column the mark goes into
  bool several = false;                         // rows are marked, not chosen one
  PWS *owner = nullptr;                         // work space that started it (db_cancel)
  bool window_tried = false;                    // asked for a window already
  bool windowed = false;                        // a window shows it
  bool ended = false;                           // chosen, left or cancelled: no more rows wanted
  bool window_gone = false;                     // its window has reported and gone
  int32_t start_row = 0;                        // the row to start on, as last fed
  int32_t chosen_row = 0;                       // 1 = first row; 0 none
  bool changed = false;                         // marks changed (several rows)
  bool ran = false;                             // it ran: a row fed next starts a new list
  std::vector<std::string> titles;              // the layout handed to the window
  std::string caption;
};

std::mutex lock;
std::condition_variable window_reported;  // a window's db_pick_window_done
std::map<const db_pick_block *, std::unique_ptr<pick_list>> lists;  // by block: one per work space
db_pick_window window_entries{};                                    // under lock

int columns_of(const db_pick_block *b) {
  return b->columns > db_pick_columns ? db_pick_columns : b->columns;
}

pick_list *list_of(const db_pick_block *b) {
  auto it = lists.find(b);
  return it == lists.end() ? nullptr : it->second.get();
}

// The row texts tab-separated, as the headless question shows them.
std::string row_text(const std::vector<std::string> &cells) {
  std::string t;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) t += '\t';
    t += cells[i];
  }
  return t;
}

// The question a headless list asks: caption, column titles, then one line per row.
std::string question_of(const db_pick_block *b, const pick_list &rows) {
  std::string q = b->caption[0] ? std::string(b->caption, strnlen(b->caption, sizeof b->caption))
                                : std::string("Pick list");
  std::string titles;
  for (int i = 0; i < columns_of(b); ++i) {
    if (i) titles += '\t';
    titles += b->titles[i] ? b->titles[i] : "";
  }
  q += static_cast<char>(text_sep_line) + titles;
  for (size_t r = 0; r < rows.cells.size(); ++r) {
    q += static_cast<char>(text_sep_line) + std::to_string(r + 1) + ". " + row_text(rows.cells[r]);
  }
  return q;
}

// Parses a scripted answer: one row number, or for a several-rows list the numbers of the
// marked rows, comma-separated. False when it names no row of the list.
bool parse_answer(const char *answer, size_t rows, bool several, std::vector<size_t> *out) {
  const char *s = answer;
  for (;;) {
    char *end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end == s || n < 0 || static_cast<size_t>(n) > rows) return false;
    if (n > 0) out->push_back(static_cast<size_t>(n));
    if (*end == 0) break;
    if (*end != ',' || !several) return false;
    s = end + 1;
  }
  return several || out->size() <= 1;
}

void set_mark(pick_list &l, size_t row, bool on) {
  if (l.marked[row] == (on ? 1 : 0)) return;
  l.marked[row] = on ? 1 : 0;
  l.changed = true;
  if (l.check_column >= l.columns) return;
  std::string &cell = l.cells[row][static_cast<size_t>(l.check_column)];
  if (on) {
    l.unmarked[row] = cell;
    cell = db_pick_check_mark;
  } else {
    cell = l.unmarked[row];
  }
}

// Headless: the chosen row (or the marked rows) from the script. Returns the chosen row.
int32_t ask_script(const db_pick_block *b) {
  pick_list rows;
  bool cancelled = false;
  {
    std::lock_guard<std::mutex> g(lock);
    pick_list *l = list_of(b);
    if (!l) return 0;
    cancelled = l->ended;
    rows.cells = l->cells;
    rows.several = l->several;
  }
  if (cancelled) return 0;  // db_cancel ended it: nobody is asked
  const std::string question = question_of(b, rows);
  char answer[200];
  std::vector<size_t> chosen;
  if (msg_answer(msg_kind_pick_row, b->flags, question.c_str(), answer, sizeof answer - 1) &&
      !parse_answer(answer, rows.cells.size(), rows.several, &chosen)) {
    std::string what =
        "pick-list answer \"" + std::string(answer) + "\" is no row of \"" + question + "\"";
    msg_script_fault(what.c_str());
    chosen.clear();
  }
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(b);
  if (!l) return 0;
  if (l->several) {
    for (size_t n : chosen) set_mark(*l, n - 1, true);
    l->changed = !chosen.empty();
  }
  l->chosen_row = chosen.empty() ? 0 : static_cast<int32_t>(chosen.front());
  l->ended = true;
  return l->chosen_row;
}

// Asks the screen library for a window (not under the lock: the window reads the rows).
void open_window(const db_pick_block *b) {
  db_pick_window entries;
  db_pick_layout layout{};
  {
    std::lock_guard<std::mutex> g(lock);
    pick_list *l = list_of(b);
    if (!l || l->window_tried || l->ended) return;
    l->window_tried = true;
    entries = window_entries;
    if (!entries.open) return;
    layout.columns = l->columns;
    layout.rows_shown = b->rows_shown ? b->rows_shown : 22;
    layout.several = l->several;
    for (int i = 0; i < l->columns; ++i) {
      layout.titles[i] = l->titles[static_cast<size_t>(i)].c_str();
      layout.widths[i] = b->widths[i];
      layout.attributes[i] = b->attributes[i];
    }
    layout.caption = l->caption.c_str();
    l->windowed = true;  // until open says otherwise: a report may come before it returns
  }
  if (entries.open(b, &layout)) return;
  std::lock_guard<std::mutex> g(lock);
  if (pick_list *l = list_of(b)) l->windowed = false;
}

int32_t run_list(db_pick_block *b) {
  open_window(b);  // a list ended without rows shows its window now
  bool windowed = false;
  {
    std::unique_lock<std::mutex> g(lock);
    pick_list *l = list_of(b);
    windowed = l && l->windowed;
    // The user takes as long as the user takes; the window reports on every way it ends.
    if (windowed) window_reported.wait(g, [&] { return !list_of(b) || list_of(b)->window_gone; });
  }
  if (!windowed) ask_script(b);
  int64_t chosen = 0;
  bool marked = false, changed = false;
  {
    std::lock_guard<std::mutex> g(lock);
    if (pick_list *l = list_of(b)) {
      const auto first = std::find(l->marked.begin(), l->marked.end(), 1);
      if (l->several && first != l->marked.end()) {
        chosen = l->dmas[static_cast<size_t>(first - l->marked.begin())];
        marked = true;
      } else if (l->chosen_row > 0 && static_cast<size_t>(l->chosen_row) <= l->dmas.size()) {
        chosen = l->dmas[static_cast<size_t>(l->chosen_row) - 1];
      }
      changed = l->changed;
      l->ran = true;
    }
  }
  b->row_dma = chosen;
  b->handshake |= db_hs_done;
  if (changed) b->handshake |= db_hs_changed;
  b->flags &= ~db_pick_running;
  if (marked) b->flags |= db_pick_marked;
  return chosen ? 1 : 0;
}

// Ends the window of a list still showing one, and waits (briefly) until it has gone.
void close_window(const db_pick_block *b) {
  db_pick_window entries;
  {
    std::lock_guard<std::mutex> g(lock);
    pick_list *l = list_of(b);
    if (!l || !l->windowed || l->window_gone) return;
    l->ended = true;
    entries = window_entries;
  }
  if (entries.close) entries.close(b);
  std::unique_lock<std::mutex> g(lock);
  window_reported.wait_for(g, std::chrono::seconds(5),
                           [&] { return !list_of(b) || list_of(b)->window_gone; });
}

// A new list with the block's layout, as db_pick_start makes it.
std::unique_ptr<pick_list> make_list(const db_pick_block *block) {
  auto l = std::make_unique<pick_list>();
  l->columns = columns_of(block);
  l->several = block->flags2 & db_pick2_several;
  for (int i = 0; i < l->columns; ++i)
    l->titles.emplace_back(block->titles[i] ? block->titles[i] : "");
  for (int i = l->columns - 1; i >= 0; --i)
    if (block->attributes[i] & db_pick_col_check) l->check_column = i;
  l->caption.assign(block->caption, strnlen(block->caption, sizeof block->caption));
  l->owner = db_thread_pws();
  return l;
}

}  // namespace

extern "C" {

void db_pick_start(db_pick_block *block) {
  if (!block) return;
  close_window(block);  // a list of this block still up goes as left
  auto l = make_list(block);
  std::lock_guard<std::mutex> g(lock);
  lists[block] = std::move(l);
  block->flags |= db_pick_running;
}

int32_t db_pick_add(db_pick_block *block) {
  if (!block) return 0;
  if (block->row_dma == 0 && (block->flags & db_pick_fed)) return run_list(block);
  const int columns = columns_of(block);
  std::vector<std::string> cells;
  for (int i = 0; i < columns; ++i) cells.emplace_back(block->texts[i] ? block->texts[i] : "");
  bool first = false, windowed = false;
  int32_t count = 0;
  db_pick_window entries;
  {
    std::lock_guard<std::mutex> g(lock);
    // A block fed without db_pick_start (some programs set the running flag themselves), or
    // fed again after its list ran, starts a list as db_pick_start would.
    auto &slot = lists[block];
    if (!slot || slot->ran) {
      slot = make_list(block);
      block->flags |= db_pick_running;
    }
    pick_list &l = *slot;
    cells.resize(static_cast<size_t>(l.columns));
    l.dmas.push_back(block->row_dma);
    l.cells.push_back(std::move(cells));
    l.unmarked.emplace_back();
    l.marked.push_back(0);
    l.start_row = block->start_row;
    count = static_cast<int32_t>(l.dmas.size());
    first = !l.window_tried;
    windowed = l.windowed && !l.window_gone;
    if (l.ended) block->handshake |= db_hs_no_more;
    if (l.changed) block->handshake |= db_hs_changed;
    entries = window_entries;
  }
  if (first) {
    open_window(block);
  } else if (windowed && entries.rows) {
    entries.rows(block);
  }
  return count;
}

int64_t db_pick_finish(db_pick_block *block, uint32_t poll_ms) {
  if (!block) return 0;
  db_pick_block &pb = *block;
  // A window that had its answer before the feed ended wants no end-of-feed row.
  if (!(pb.handshake & db_hs_no_more)) {
    pb.flags |= db_pick_fed;
    pb.row_dma = 0;
    db_pick_add(&pb);
  }
  pb.handshake |= db_hs_feed_done;
  // The window sets done when the user chose or left; one that is gone without it never will.
  while (!(pb.handshake & db_hs_done) && (pb.flags & db_pick_running)) sb_sleep(poll_ms);
  pb.handshake = 0;
  return pb.row_dma;
}

int32_t db_pick_has(const db_pick_block *block, uint32_t dma_lo, uint32_t dma_hi) {
  if (!block) return 0;
  const int64_t dma = join_i64(dma_lo, dma_hi);
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  if (!l) return 0;
  return std::find(l->dmas.begin(), l->dmas.end(), dma) != l->dmas.end() ? 1 : 0;
}

void db_list_refresh() {
  std::vector<const db_pick_block *> shown;
  db_pick_window entries;
  {
    std::lock_guard<std::mutex> g(lock);
    for (auto &[b, l] : lists)
      if (l->windowed && !l->window_gone) shown.push_back(b);
    entries = window_entries;
  }
  if (!entries.rows) return;
  for (const db_pick_block *b : shown) entries.rows(b);
}

void db_cancel() {
  PWS *pws = db_thread_pws();
  if (!pws) return;
  std::vector<const db_pick_block *> shown;
  db_pick_window entries;
  {
    std::lock_guard<std::mutex> g(lock);
    for (auto &[b, l] : lists) {
      if (l->owner != pws || l->ended) continue;
      l->ended = true;  // a list without a window ends without asking
      if (l->windowed && !l->window_gone) shown.push_back(b);
    }
    entries = window_entries;
  }
  if (!entries.close) return;
  for (const db_pick_block *b : shown) entries.close(b);
}

int32_t db_pick_rows(const db_pick_block *block) {
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  return l ? static_cast<int32_t>(l->dmas.size()) : 0;
}

int32_t db_pick_start_row(const db_pick_block *block) {
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  return l ? l->start_row : 0;
}

int32_t db_pick_cell(const db_pick_block *block, int32_t row, int32_t column, char *out,
                     int32_t max) {
  if (!out || max < 0) return 0;
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  out[0] = 0;
  if (!l || row < 0 || static_cast<size_t>(row) >= l->cells.size() || column < 0 ||
      column >= l->columns)
    return 0;
  const std::string &cell = l->cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
  const size_t n = std::min(cell.size(), static_cast<size_t>(max));
  std::memcpy(out, cell.data(), n);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

int64_t db_pick_row_dma(const db_pick_block *block, int32_t row) {
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  if (!l || row < 0 || static_cast<size_t>(row) >= l->dmas.size()) return 0;
  return l->dmas[static_cast<size_t>(row)];
}

int32_t db_pick_chosen(const db_pick_block *block, int32_t i, int64_t *dma) {
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  if (!l) return 0;
  std::vector<int64_t> chosen;
  for (size_t r = 0; r < l->marked.size(); ++r)
    if (l->marked[r]) chosen.push_back(l->dmas[r]);
  if (chosen.empty() && l->ended && l->chosen_row > 0 &&
      static_cast<size_t>(l->chosen_row) <= l->dmas.size())
    chosen.push_back(l->dmas[static_cast<size_t>(l->chosen_row) - 1]);
  if (dma && i >= 0 && static_cast<size_t>(i) < chosen.size())
    *dma = chosen[static_cast<size_t>(i)];
  return static_cast<int32_t>(chosen.size());
}

void db_set_pick_window(const db_pick_window *entries) {
  std::lock_guard<std::mutex> g(lock);
  window_entries = entries ? *entries : db_pick_window{};
}

void db_pick_window_done(const db_pick_block *block, int32_t row) {
  std::lock_guard<std::mutex> g(lock);
  if (pick_list *l = list_of(block)) {
    l->ended = true;
    l->window_gone = true;
    l->chosen_row = row > 0 && static_cast<size_t>(row) <= l->dmas.size() ? row : 0;
  }
  window_reported.notify_all();
}

int32_t db_pick_window_mark(const db_pick_block *block, int32_t row, int32_t on) {
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  if (!l || !l->several || row < 0 || static_cast<size_t>(row) >= l->marked.size()) return 0;
  const bool was = l->marked[static_cast<size_t>(row)];
  set_mark(*l, static_cast<size_t>(row), on != 0);
  return was != (on != 0) ? 1 : 0;
}

int32_t db_pick_window_marked(const db_pick_block *block, int32_t row) {
  std::lock_guard<std::mutex> g(lock);
  pick_list *l = list_of(block);
  if (!l || row < 0 || static_cast<size_t>(row) >= l->marked.size()) return 0;
  return l->marked[static_cast<size_t>(row)];
}

}  // extern "C"
