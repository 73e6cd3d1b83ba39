// The list a list-box prompt opens: the prompt's rows, of which the user chooses one or none.
// Headless the list "runs" as the pick lists do: the choice is the next scripted answer, the
// row's number.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database_internal.h"
#include "pws.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"

namespace {

std::vector<std::string> rows_of(const char *list) {
  std::vector<std::string> rows;
  const char *start = list;
  for (const char *s = list;; ++s) {
    if (*s == 0 || static_cast<unsigned char>(*s) == 0xFF) {
      rows.emplace_back(start, static_cast<size_t>(s - start));
      if (*s == 0) break;
      start = s + 1;
    }
  }
  return rows;
}

// The question the headless list asks: its heading text, its column heading line, then one
// line per row.
std::string question_of(int32_t prompt, const std::vector<std::string> &rows) {
  const char *title = db_list_heading_of(prompt, db_list_title);
  std::string q = *title ? title : "List";
  const char *heading = db_list_heading_of(prompt, db_list_heading);
  if (*heading) q += static_cast<char>(text_sep_line) + std::string(heading);
  for (size_t r = 0; r < rows.size(); ++r)
    q += static_cast<char>(text_sep_line) + std::to_string(r + 1) + ". " + rows[r];
  return q;
}

// The row the user chose: 1 = first, 0 = none (left, or an answer that is no row).
size_t choose(const std::string &question, size_t rows) {
  char answer[12];
  if (!msg_answer(msg_kind_pick_row, 0, question.c_str(), answer, 11)) return 0;
  char *end = nullptr;
  const long n = std::strtol(answer, &end, 10);
  if (end == answer || *end || n < 0 || static_cast<size_t>(n) > rows) {
    const std::string what =
        "list-box answer \"" + std::string(answer) + "\" is no row of \"" + question + "\"";
    msg_script_fault(what.c_str());
    return 0;
  }
  return static_cast<size_t>(n);
}

}  // namespace

extern "C" {

void db_open_list() {
  PWS *pws = db_thread_pws();
  if (!pws || pws->lbx_prompt == 0) return;
  const int32_t prompt = pws->lbx_prompt;
  const uint16_t line = pws->lbx_line ? pws->lbx_line : 1;
  // The list closes when this returns, so it no longer marks the prompt as open: the next
  // list-box prompt the cursor reaches opens its own.
  pws->lbx_prompt = 0;
  pws->lbx_line = 0;
  const char *list = db_list_rows(prompt);
  if (!*list) return;  // no rows: nothing to choose from, nothing opens
  const std::vector<std::string> rows = rows_of(list);
  const size_t chosen = choose(question_of(prompt, rows), rows.size());
  if (chosen == 0) return;
  const std::string &text = rows[chosen - 1];
  // A choice that cannot be stored is not reported as made. (The record is named directly: a
  // null module would mean the running screen's slot.)
  if (!pws->screen_data || prompt > INT16_MAX || line > INT16_MAX) return;
  if (fld_put(pws->screen_data, static_cast<int16_t>(prompt), static_cast<int16_t>(line),
              text.c_str()) != fld_ok)
    return;
  if (pws->cur_prompt.load() == prompt && (std::max<uint16_t>(pws->cur_line, 1)) == line) {
    const size_t n = std::min(text.size(), sizeof pws->input_buf - 1);
    std::memcpy(pws->input_buf, text.data(), n);
    pws->input_buf[n] = 0;
  }
  pws->pmt_ctl.exit_code = db_list_chosen_event;
}

}  // extern "C"
