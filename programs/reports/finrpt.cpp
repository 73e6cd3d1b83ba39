// The financial statements' report program "finrpt" and its screen "FINRPT": the form named on
// the screen (table "FINFORM") is evaluated by the statement engine (fin_1) over the days typed
// for its columns, its lines are taken one by one (get_famt) until the last, and the statement
// is printed through the report run time: each line indented by its level, headings, rules
// over totals and double rules under the totals the form marks. The run ends with level 0xFFFF,
// which frees the statement.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/library_ids.h"
#include "common/record.h"
#include "common/rptrun.h"
#include "common/rt/index.h"
#include "common/screen.h"
#include "documents.h"
#include "finrpt.h"
#include "finstmt.h"
#include "global_block.h"
#include "pws.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/run.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "statement.h"

namespace {

auto *const screen_values = static_cast<memory_module *>(nullptr);
constexpr int preview_rows = 20;
constexpr int most_rows = 20000;  // lines of one statement, a guard against a run that never ends

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return std::string(t, static_cast<size_t>(str_length(t)));
}

std::string trimmed(std::string s) {
  const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string date_text(uint16_t day) {
  char t[16] = {};
  str_from_date8(day, t, sizeof t - 1);
  std::string s = t;
  // MMDDYYYY as the user reads it.
  if (s.size() == 8) s = s.substr(0, 2) + "/" + s.substr(2, 2) + "/" + s.substr(4);
  return s;
}

std::string money(int64_t v) {
  char t[32];
  rpg_money(v, t, sizeof t);
  return t;
}

// The form of that name: the key as index 1 builds it (upper case, no blanks, cut at its
// width) -> its address, 0 when there is none.
int64_t form_at(int16_t db, uint16_t file, const std::string &name) {
  if (!file) return 0;
  memory_module *h = idx_open(db, static_cast<int16_t>(file), 1);
  const uint8_t *desc = h ? ix_handle_desc(h) : nullptr;
  int64_t at = 0;
  if (desc) {
    const uint32_t k = ix_desc_key_length(desc);
    uint8_t element[ix_element_max + 16] = {};
    uint32_t n = 0;
    for (char c : name) {
      if (c == ' ') continue;
      if (n >= k || n >= 20) break;
      element[n++] = static_cast<uint8_t>(str_upper_char(static_cast<unsigned char>(c)));
    }
    if (n) at = ixexac(db, h, element);
  }
  if (h) sb_free_module(h);
  return at;
}

// The caller's end of a statement: the block goes with it.
void release_block(stmt_block *b) {
  PWS *w = pws_preamble();
  if (w && w->lib_data[lib_slot::finrpt] == b) w->lib_data[lib_slot::finrpt] = nullptr;
  delete b;
}

// A printed row of one handed-out line.
void add_rows(rpg_statement *s, memory_module *form, memory_module *record, const int64_t *amounts,
              int columns, uint16_t level, uint16_t line, uint16_t print, uint16_t totals) {
  const auto n = static_cast<int16_t>(line);
  const std::string text = trimmed(element(form, form_fld::text, n));
  const std::string spec = trimmed(element(form, form_fld::spec, n));
  const std::string formula = trimmed(element(form, form_fld::formula, n));
  const bool valued = record || !spec.empty() || (!formula.empty() && formula[0] != '!');
  const int indent = level > 0 ? level - 1 : 0;
  rpg_statement_row r;
  r.indent = indent;
  r.text = record ? trimmed(element(record, 2, 1)) : text;
  if (r.text.empty() && !valued) return;
  if (valued)
    for (int d = 0; d < columns; ++d) r.amounts.push_back(money(amounts[d]));
  const bool total = valued && !record && (print & 0x4);
  r.bold = total || !valued;
  r.rule_above = total;
  r.double_rule_below = valued && (totals & 2);
  r.blank_after = total;
  s->rows.push_back(r);
}

}  // namespace

int32_t finrpt_statement(int16_t db, const char *form_name, const finrpt_column *days,
                         int32_t count, std::string *status) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const uint16_t file = dadfil(db, finrpt_form_table);
  if (!file) {
    *status = "The company has no statement forms (table FINFORM).";
    return 0;
  }
  const std::string name = trimmed(form_name ? form_name : "");
  if (name.empty()) {
    *status = "Type the name of the form to print.";
    return 0;
  }
  const int64_t at = form_at(db, file, name);
  memory_module *form = at ? rcred(db, low_word(at), high_word(at)) : nullptr;
  if (!form) {
    *status = "There is no form " + name + ".";
    return 0;
  }
  // The statement block: the caller's fields, then the engine's run.
  if (auto *old = static_cast<stmt_block *>(w->lib_data[lib_slot::finrpt])) {
    stmt_release(old);
    delete old;
  }
  auto *b = new stmt_block{};
  b->line_last = -1;
  b->acct_last = -1;
  b->line_cursor = -1;
  b->restart = 1;
  b->frpt_release = release_block;
  w->lib_data[lib_slot::finrpt] = b;
  rpg_statement s;
  s.title = trimmed(element(form, finrpt_fld_title, 1));
  int data = 0;
  for (int16_t c = 1; c <= stmt_display_cols && *fld_text(form, form_fld::heading, c); ++c) {
    const std::string kind = trimmed(element(form, finrpt_fld_kind, c));
    uint32_t &flags = b->col_flags[c - 1];
    flags = kind == "2" ? col_flag_balance : kind == "4" ? col_flag_period : 0;
    if (!flags) continue;
    if (data >= count || !days[data].to) {
      *status = "Type the last day of column " + std::to_string(data + 1) + ".";
      release_block(b);
      sb_free_module(form);
      return 0;
    }
    b->col_from[c - 1] = days[data].from;
    b->col_to[c - 1] = days[data].to;
    const std::string heading = trimmed(element(form, form_fld::heading, c));
    s.headings.push_back(heading);
    const std::string span = flags == col_flag_balance
                                 ? "as of " + date_text(days[data].to)
                                 : date_text(days[data].from) + " to " + date_text(days[data].to);
    if (s.days.empty())
      s.days = heading + " " + span;
    else
      s.days += ", " + heading + " " + span;
    ++data;
  }
  if (!data) {
    *status = "The form " + name + " has no balance or period column.";
    release_block(b);
    sb_free_module(form);
    return 0;
  }
  fin_1(static_cast<uint16_t>(db), form);
  s.company = b->company_name;
  int64_t amounts[stmt_display_cols] = {};
  int lines = 0;
  for (; lines < most_rows; ++lines) {
    memory_module *record = nullptr;
    uint16_t level = 0, line = 0, print = 0, marks = 0, totals = 0;
    uint32_t flags = 0;
    char company[60] = {}, database[40] = {};
    int64_t link = 0;
    if (!get_famt(static_cast<uint16_t>(db), amounts, &record, &level, &line, &flags, &print,
                  &marks, &totals, company, database, &link))
      break;
    add_rows(&s, form, record, amounts, b->data_cols, level, line, print, totals);
    if (record) sb_free_module(record);
  }
  // The end of the run frees the statement (and the block with it).
  uint16_t end = 0xFFFF;
  if (w->lib_data[lib_slot::finrpt] == b)
    get_famt(static_cast<uint16_t>(db), amounts, nullptr, &end, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr);
  sb_free_module(form);
  if (s.rows.empty()) {
    *status = "The form " + name + " has no lines to print.";
    return 0;
  }
  rpg_print_statement(s);
  if (rpg_last_failed()) {
    *status = "The statement was not printed.";
    return 0;
  }
  *status = "Printed " + (s.title.empty() ? name : s.title) + ": " + std::to_string(s.rows.size()) +
            " lines.";
  return 1;
}

namespace {

uint16_t label_of(PWS *w, const char *label) {
  const bool had_quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t n = pmtlbl(label);
  if (!had_quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  return n;
}

std::string value(PWS *w, const char *label) {
  const uint16_t n = label_of(w, label);
  return n ? trimmed(element(screen_values, int16_t(n), 1)) : std::string();
}

void show(PWS *w, const char *label, const std::string &text) {
  const uint16_t n = label_of(w, label);
  if (!n) return;
  fld_put(screen_values, int16_t(n), 1, text.c_str());
  prompt(0x2002, n);
}

// A typed date (MMDDYYYY, slashes allowed) -> its day; 0 for an empty text; false when it is no
// date.
bool day_of(const std::string &typed, uint16_t *day) {
  std::string digits;
  for (char c : typed)
    if (c != '/' && c != '-' && c != ' ') digits += c;
  *day = 0;
  if (digits.empty()) return true;
  *day = str_to_date(digits.c_str());
  return *day != 0;
}

// Where the forms go, as the screen says it.
std::string output_of_forms() {
  char dest[200] = {};
  up_setting(nullptr, -1, "FORMS DESTINATION", dest, sizeof dest - 1);
  const std::string t = trimmed(dest);
  if (t.empty()) return "Page buffer";
  switch (t[0]) {
    case 'A':
    case 'a':
      return "PDF file";
    case 'S':
    case 's':
      return "Screen";
    case 'P':
    case 'p':
      return "Printer";
    default:
      return t;
  }
}

void headings(PWS *w) {
  const int16_t db = static_cast<int16_t>(w->db_number);
  const uint16_t file = dadfil(db, finrpt_form_table);
  const std::string name = value(w, "FORM");
  const int64_t at = file && !name.empty() ? form_at(db, file, name) : 0;
  memory_module *form = at ? rcred(db, low_word(at), high_word(at)) : nullptr;
  show(w, "!FT", form ? trimmed(element(form, finrpt_fld_title, 1)) : std::string());
  int data = 0;
  for (int16_t c = 1; form && c <= stmt_display_cols && *fld_text(form, form_fld::heading, c);
       ++c) {
    const std::string kind = trimmed(element(form, finrpt_fld_kind, c));
    if (kind != "2" && kind != "4") continue;
    if (++data > finrpt_screen_columns) break;
    show(w, ("!H" + std::to_string(data)).c_str(),
         trimmed(element(form, form_fld::heading, c)) + (kind == "2" ? " (balance)" : " (period)"));
  }
  for (int k = data + 1; k <= finrpt_screen_columns; ++k)
    show(w, ("!H" + std::to_string(k)).c_str(), "");
  if (form) sb_free_module(form);
}

}  // namespace

int32_t finrpt_print(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->pws_flags1 |= pws1_stay;
  headings(w);
  finrpt_column days[finrpt_screen_columns] = {};
  for (int k = 0; k < finrpt_screen_columns; ++k) {
    const std::string n = std::to_string(k + 1);
    for (const bool to : {false, true}) {
      const std::string typed = value(w, ((to ? "TO" : "FROM") + n).c_str());
      uint16_t &day = to ? days[k].to : days[k].from;
      if (!day_of(typed, &day)) {
        show(w, "!ST", "Column " + n + ": " + typed + " is no date (MMDDYYYY).");
        return 0;
      }
    }
    if (days[k].to && days[k].from > days[k].to) {
      show(w, "!ST", "Column " + n + " ends before it begins.");
      return 0;
    }
  }
  std::string status;
  const int32_t printed =
      finrpt_statement(static_cast<int16_t>(w->db_number), value(w, "FORM").c_str(), days,
                       finrpt_screen_columns, &status);
  show(w, "!ST", status);
  if (!printed) return 0;
  int top = 0;
  while (top < 20 && !rpg_last_page_row(top)[0]) ++top;
  if (top == 20) top = 0;
  for (int r = 0; r < preview_rows; ++r)
    show(w, ("!R" + std::to_string(r + 1)).c_str(), rpg_last_page_row(top + r));
  show(w, "!NP", std::to_string(rpg_last_pages()));
  show(w, "!MS", value(w, "FORM"));
  return 0;
}

int32_t finrpt_close(const char *) {
  PWS *w = pws_preamble();
  if (w) w->pws_flags1 |= pws1_end_screen;
  return 0;
}

int32_t finrpt_start(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  show(w, "!O", output_of_forms());
  show(w, "!ST", "Type the form and the days of its columns; F3 prints.");
  return 0;
}

// The program opens its screen under the work space that started it.
int32_t finrpt_program(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  screen(uint16_t(w->modal_flag == 1 ? 0x1 : 0x81), 1, 0, finrpt_screen);
  return 1;
}

namespace {

// The screen's handlers are the financial-report library's ("finrpt" in the screen's entries),
// and the program is started by its name; both register when the library loads.
const sb_export handlers[] = {{1, "finrpt_start", finrpt_start},
                              {2, "finrpt_print", finrpt_print},
                              {3, "finrpt_close", finrpt_close}};

struct registration {
  registration() {
    sb_register_exports(lib_finrpt, "finrpt", handlers, sizeof handlers / sizeof handlers[0]);
    run_register_program("finrpt", finrpt_program);
  }
  ~registration() {
    run_unregister_program("finrpt");
    sb_unregister_exports(lib_finrpt);
  }
};
const registration at_load;

}  // namespace
