// Pick lists: the rows a program feeds through its pick-list block, and the list run at the
// end of the feed. Headless the choice is the next scripted answer: the row's number.
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bytes.h"
#include "rt/database.h"
#include "rt/error.h"

namespace {

struct pick_rows {
  std::vector<int64_t> dmas;       // address of each row
  std::vector<std::string> texts;  // its column texts, tab-separated
};

std::mutex lock;
std::map<const db_pick_block *, pick_rows> lists;  // by block: one per work space

// The question a headless list asks: caption, column titles, then one line per row.
std::string question_of(const db_pick_block *b, const pick_rows &rows) {
  std::string q = b->caption[0] ? std::string(b->caption, strnlen(b->caption, sizeof b->caption))
                                : std::string("Pick list");
  const int columns = b->columns > db_pick_columns ? db_pick_columns : b->columns;
  std::string titles;
  for (int i = 0; i < columns; ++i) {
    if (i) titles += '\t';
    titles += b->titles[i] ? b->titles[i] : "";
  }
  q += static_cast<char>(text_sep_line) + titles;
  for (size_t r = 0; r < rows.texts.size(); ++r) {
    q += static_cast<char>(text_sep_line) + std::to_string(r + 1) + ". " + rows.texts[r];
  }
  return q;
}

int32_t run_list(db_pick_block *b) {
  pick_rows rows;
  {
    std::lock_guard<std::mutex> g(lock);
    rows = lists[b];
  }
  std::string question = question_of(b, rows);
  char answer[12];
  int64_t chosen = 0;
  if (msg_answer(msg_kind_pick_row, b->flags, question.c_str(), answer, 11)) {
    char *end = nullptr;
    long n = std::strtol(answer, &end, 10);
    if (!end || *end || n < 0 || static_cast<size_t>(n) > rows.dmas.size()) {
      std::string what =
          "pick-list answer \"" + std::string(answer) + "\" is no row of \"" + question + "\"";
      msg_script_fault(what.c_str());
    } else if (n > 0) {
      chosen = rows.dmas[static_cast<size_t>(n) - 1];
    }
  }
  b->row_dma = chosen;
  b->handshake |= db_hs_done;
  b->flags &= ~db_pick_running;
  return chosen ? 1 : 0;
}

}  // namespace

extern "C" {

void db_pick_start(db_pick_block *block) {
  if (!block) return;
  std::lock_guard<std::mutex> g(lock);
  lists[block] = pick_rows{};
  block->flags |= db_pick_running;
}

int32_t db_pick_add(db_pick_block *block) {
  if (!block) return 0;
  if (block->row_dma == 0 && (block->flags & db_pick_fed)) return run_list(block);
  const int columns = block->columns > db_pick_columns ? db_pick_columns : block->columns;
  std::string text;
  for (int i = 0; i < columns; ++i) {
    if (i) text += '\t';
    text += block->texts[i] ? block->texts[i] : "";
  }
  std::lock_guard<std::mutex> g(lock);
  pick_rows &rows = lists[block];
  rows.dmas.push_back(block->row_dma);
  rows.texts.push_back(std::move(text));
  return static_cast<int32_t>(rows.dmas.size());
}

int32_t db_pick_has(const db_pick_block *block, uint32_t dma_lo, uint32_t dma_hi) {
  if (!block) return 0;
  const int64_t dma = join_i64(dma_lo, dma_hi);
  std::lock_guard<std::mutex> g(lock);
  auto it = lists.find(block);
  if (it == lists.end()) return 0;
  for (int64_t d : it->second.dmas) {
    if (d == dma) return 1;
  }
  return 0;
}

}  // extern "C"
