// Import files of the journal screen's file-name prompt, in the two site layouts: HALVERSEN
// (one entry per run of lines with the same name ID, brought in one entry at a time, the next
// after each filing or clear) and MELLICOTE (the whole file one entry, lines of one account
// added up). At every other site the handler does nothing. A file is checked whole before
// anything of it is placed: a line that does not read is named and nothing is imported.
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/seqfiles.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "journal.h"
#include "programs/common/browse.h"

namespace {

constexpr uint16_t ev_exit_key = 13;
constexpr char no_group[] = "ZZZZ";

enum class layout { none, halversen, mellicote };

layout site_layout() {
  if (acc_site_is("HALVERSEN")) return layout::halversen;
  if (acc_site_is("MELLICOTE")) return layout::mellicote;
  return layout::none;
}

// Field n (from 1) of a TAB-separated line, at most max characters.
std::string field(const char *line, int n, int max) {
  std::vector<char> out(static_cast<size_t>(max) + 1, 0);
  str_item(line, n, '\t', out.data(), max);
  return out.data();
}

int fields_of(const char *line) {
  int n = 1;
  for (const char *p = line; *p; ++p)
    if (*p == '\t') ++n;
  return n;
}

// The date of a file's date text as the screen keeps it (8 digits), "" when it does not read.
std::string date_text(const std::string &t) {
  // Month, day and year digits, whatever stands between them ("12/01/2026", "120126").
  std::string digits;
  for (char c : t)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() != 6 && digits.size() != 8) return "";
  const uint16_t day = str_to_date(digits.c_str());
  if (!day) return "";
  char out[12] = {};
  str_from_date8(day, out, sizeof out - 1);
  return out;
}

// The file named: as typed, else behind the first database's drive, else in the system folder.
std::string find_file(const std::string &typed) {
  if (typed.empty()) return "";
  if (seq_exists(typed.c_str())) return typed;
  if (typed[0] == '/') return "";
  const global_block *gb = globals_block();
  for (const char *folder : {gb->db1_drive, gb->system_dir}) {
    std::string dir(folder, strnlen(folder, 259));
    if (dir.empty()) continue;
    if (dir.back() != '/') dir += '/';
    if (seq_exists((dir + typed).c_str())) return dir + typed;
  }
  return "";
}

// Checks every line of the file up to its end or an empty line as the layout reads it; the
// first fault is said ("Import file line 7: ...") and false returned.
bool check_file(int32_t handle, layout l) {
  std::vector<char> buf(jrn_import_line_room, 0);
  const int need = l == layout::halversen ? 4 : 7;
  const int amount_field = l == layout::halversen ? 4 : 6;
  const int date_field = l == layout::halversen ? 2 : 7;
  for (int n = 1;; ++n) {
    const int32_t got = seq_read_line(handle, buf.data(), jrn_import_line_room - 1);
    std::string fault;
    if (got == seq_end || got == 0) return true;
    if (got == seq_too_long) {
      fault = "the line is longer than 4,999 characters";
    } else if (got < 0) {
      fault = "the file could not be read";
    } else if (fields_of(buf.data()) < need) {
      fault = "it has " + std::to_string(fields_of(buf.data())) + " fields, the layout needs " +
              std::to_string(need);
    } else {
      int64_t cents = 0;
      const std::string amount = field(buf.data(), amount_field, 19);
      const std::string date = field(buf.data(), date_field, 19);
      if (!jrn_import_cents(amount.c_str(), &cents))
        fault = "amount \"" + amount + "\" is not a number";
      else if (date_text(date).empty())
        fault = "date \"" + date + "\" is not a date";
    }
    if (!fault.empty()) {
      msg_show(msg_plain, ("Import file line " + std::to_string(n) + ": " + fault).c_str());
      return false;
    }
  }
}

std::string cents_text(int64_t v) {
  return std::to_string(v);
}

void put_account(journal_block *b, int n, const std::string &text) {
  RelGL gl{};
  defaccount(text.c_str(), &gl);
  const uint16_t ac = b->pmt[jl_AC];
  jrn_put(ac, text, n);
  jrn_put_link(ac, gl.gl_account, n);
  if (!ac) return;
  const int64_t links[5] = {gl.center1, gl.center2, gl.center3, gl.center4, gl.gl_job};
  for (int k = 0; k < 5; ++k) jrn_put_link(static_cast<uint16_t>(ac + 1 + k), links[k], n);
}

void put_amount(journal_block *b, int n, int64_t cents) {
  jrn_put(b->pmt[jl_DR], cents >= 0 ? cents_text(cents) : "", n);
  jrn_put(b->pmt[jl_CR], cents < 0 ? cents_text(-cents) : "", n);
}

// The name of the name ID on the screen, or the message and no name.
void put_name(journal_block *b, int16_t db, const std::string &id) {
  if (id.empty()) return;
  const int64_t name = browse_name_by_id(db, id.c_str());
  memory_module *r =
      name ? rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table)) : nullptr;
  if (!r) {
    msg_show(msg_plain, ("Name ID #" + id + " not found").c_str());
    jrn_put(b->pmt[jl_NM], "");
    jrn_put_link(b->pmt[jl_NM], 0);
    return;
  }
  const char *t = fld_text(r, 1, 0);
  jrn_put(b->pmt[jl_NM], std::string(t, std::strcspn(t, "\xFF")));
  jrn_put_link(b->pmt[jl_NM], name);
  jrn_put(b->pmt[jl_address], jrn_address_line(r));
  sb_free_module(r);
}

// The next line of the file into the import's buffer; false at the end or an empty line.
bool next_line(jrn_import &im) {
  const int32_t got = seq_read_line(im.handle, im.line, jrn_import_line_room - 1);
  ++im.line_no;
  if (got <= 0) {
    im.line[0] = 0;
    im.at_end = 1;
    return false;
  }
  return true;
}

// Opens the file named in the prompt, checked whole; false when nothing is to be imported.
bool open_file(PWS *w, jrn_import &im, layout l) {
  if (w->pmt_ctl.exit_code == ev_exit_key && w->pmt_ctl.end_key == '*') {
    char picked[sb_path_max + 1] = {};
    if (sb_pick_file(picked, "", 2, "TXT")) jrn_put(w->cur_prompt, picked, w->cur_line);
  }
  char typed[200] = {};
  str_copy(jrn_text(w->cur_prompt, w->cur_line).c_str(), typed, 199);
  str_trim(typed);
  const std::string path = find_file(typed);
  if (path.empty()) {
    msg_show(msg_refusal, "Import file not found");
    return false;
  }
  const int32_t h = seq_open(path.c_str());
  if (h < 0) return false;
  if (!check_file(h, l) || seq_rewind(h) != 0) {
    seq_close(h);
    return false;
  }
  im.handle = h;
  im.line_no = 0;
  im.at_end = 0;
  return true;
}

int32_t import_halversen(PWS *w, journal_block *b, int16_t db) {
  jrn_import &im = b->import;
  str_copy(no_group, im.name_id, sizeof im.name_id - 1);
  if (!im.running) {
    if (!open_file(w, im, layout::halversen)) return 0;
    im.running = 1;
    im.looked_up = 0;
    if (!next_line(im)) {
      jrn_import_end(b);
      return 0;
    }
  }
  int placed = 0;
  while (!im.at_end && im.line[0]) {
    const std::string id = field(im.line, 1, 19);
    if (std::strcmp(im.name_id, no_group) == 0) {
      str_copy(id.c_str(), im.name_id, sizeof im.name_id - 1);
    } else if (str_compare_nocase(id.c_str(), im.name_id) != 0) {
      break;  // the next entry's first line waits for the next call
    }
    const int n = ++placed;
    if (n == 1) jrn_put(b->pmt[jl_DT], date_text(field(im.line, 2, 19)));
    if (!im.looked_up) {
      im.looked_up = 1;
      put_name(b, db, id);
    }
    put_account(b, n, field(im.line, 3, 99));
    int64_t cents = 0;
    jrn_import_cents(field(im.line, 4, 19).c_str(), &cents);
    put_amount(b, n, cents);
    jrn_put(b->pmt[jl_DS], field(im.line, 5, 99), n);
    next_line(im);
  }
  if (im.at_end || !im.line[0]) jrn_import_end(b);
  im.looked_up = 0;
  if (placed) {
    b->changed = 1;
    jrn_totals(b);
  }
  return placed ? 1 : 0;
}

struct merged_line {
  RelGL gl;
  int64_t cents;
};

int32_t import_mellicote(PWS *w, journal_block *b) {
  jrn_import &im = b->import;
  if (!open_file(w, im, layout::mellicote)) return 0;
  std::vector<merged_line> lines;
  while (next_line(im)) {
    int64_t cents = 0;
    jrn_import_cents(field(im.line, 6, 19).c_str(), &cents);
    if (!cents) continue;
    std::string text = field(im.line, 5, 99) + field(im.line, 2, 99) + field(im.line, 3, 99) +
                       field(im.line, 4, 99);
    if (text.size() > 99) text.resize(99);
    RelGL gl{};
    defaccount(text.c_str(), &gl);
    // A placed line of the same account whose first three centers hold every one of the new
    // line's takes its amount.
    bool added = false;
    for (merged_line &m : lines) {
      if (m.gl.gl_account != gl.gl_account) continue;
      const int64_t have[3] = {m.gl.center1, m.gl.center2, m.gl.center3};
      bool holds = true;
      for (int64_t c : {gl.center1, gl.center2, gl.center3}) {
        if (c && c != have[0] && c != have[1] && c != have[2]) holds = false;
      }
      if (!holds) continue;
      m.cents += cents;
      added = true;
      break;
    }
    if (added) continue;
    lines.push_back({gl, cents});
    const int n = static_cast<int>(lines.size());
    if (n == 1) jrn_put(b->pmt[jl_DT], date_text(field(im.line, 7, 19)));
    put_account(b, n, text);
    jrn_put(b->pmt[jl_DS], field(im.line, 10, 99), n);
  }
  for (size_t i = 0; i < lines.size(); ++i) put_amount(b, static_cast<int>(i + 1), lines[i].cents);
  jrn_import_end(b);
  if (lines.empty()) return 0;
  b->changed = 1;
  jrn_totals(b);
  return 1;
}

}  // namespace

bool jrn_import_cents(const char *text, int64_t *cents) {
  if (!text || !cents) return false;
  std::string t(text);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.pop_back();
  size_t i = t.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = false;
  if (t[i] == '-' || t[i] == '+') negative = t[i++] == '-';
  int64_t whole = 0;
  int digits = 0, fraction = 0, places = 0;
  bool point = false, round_up = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == ',' && !point && digits) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    ++digits;
    if (!point) {
      if (whole > (INT64_MAX / 100 - 9) / 10) return false;
      whole = whole * 10 + (c - '0');
    } else if (places < 2) {
      fraction = fraction * 10 + (c - '0');
      ++places;
    } else if (places == 2) {
      round_up = c >= '5';
      ++places;
    }
  }
  if (!digits) return false;
  while (places < 2) {
    fraction *= 10;
    ++places;
  }
  int64_t v = whole * 100 + fraction + (round_up ? 1 : 0);
  *cents = negative ? -v : v;
  return true;
}

void jrn_import_end(journal_block *b) {
  if (!b) return;
  jrn_import &im = b->import;
  if (im.handle >= 0) seq_close(im.handle);
  im.handle = -1;
  im.running = 0;
  im.line[0] = 0;
  im.at_end = 0;
}

int32_t gj_import_filename() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  switch (site_layout()) {
    case layout::halversen:
      return import_halversen(w, b, static_cast<int16_t>(w->db_number));
    case layout::mellicote:
      return b->import.running ? 0 : import_mellicote(w, b);
    default:
      return 0;
  }
}
