// Handing a finished statement out line by line (get_famt): each call gives the next line
// entry's amounts, its level, form line and record, and the print flags that tell the report
// where headings, underlines and totals go; get_header_gl, get_units and the end of the
// statement.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "finstmt.h"

namespace {

constexpr char combined[] = "Combined", combined_db[] = "COMBINED";

// Copies at most max characters of from into out (which holds max + 1).
void put_text(char *out, const char *from, int32_t max) {
  // A null out is accepted, so callers can leave out texts they don't want; a null from gives an
  // empty text.
  if (out) str_copy(from ? from : "", out, max);
}

// The line text of form line n is not empty.
bool has_text(const stmt_block *b, int n) {
  const char *t = fld_text(b->form, form_fld::text, static_cast<int16_t>(n));
  return *t && static_cast<unsigned char>(*t) != 0xFF;
}

// Packs four scattered flag bits into bits 0 to 3. With mark_bits, flags of 0x1040 give 5.
uint16_t bits_of(uint32_t flags, const uint32_t (&from)[4]) {
  uint16_t out = 0;
  for (int k = 0; k < 4; ++k)
    if (flags & from[k]) out |= static_cast<uint16_t>(1u << k);
  return out;
}
constexpr uint32_t mark_bits[4] = {0x40, 0x200, 0x1000, 0x4000};
constexpr uint32_t total_bits[4] = {0x80, 0x400, 0x2000, 0x8000};

// The company texts of entry company c (step 3).
void company_texts(stmt_block *b, uint16_t c, char *company, char *database) {
  if (!b->companies) {
    put_text(company, b->company_name, 58);
    put_text(database, b->database_name, 38);
    return;
  }
  if (!b->company_count || c == b->cur_company) return;
  if (c) {
    char name[66], location[40];
    str_copy(fld_text(b->companies, co_fld::name, static_cast<int16_t>(c)), name, 65);
    str_copy(fld_text(b->companies, co_fld::location, static_cast<int16_t>(c)), location, 39);
    if (std::strcmp(name, stmt_this_company) == 0) {
      b->cur_db = 1;
      if (PWS *w = pws_preamble()) w->db_number = 1;
    } else if (name[0] != '!') {
      const int16_t opened = static_cast<int16_t>(db_open_company(name, location));
      if (opened > 0) b->cur_db = opened;
    }
  }
  if (!c) {
    put_text(company, combined, 58);
    put_text(database, combined_db, 38);
    b->cur_company = 0;
  } else {
    put_text(company, fld_text(b->companies, co_fld::heading, static_cast<int16_t>(c)), 58);
    put_text(database, fld_text(b->companies, co_fld::heading_db, static_cast<int16_t>(c)), 38);
    b->cur_company = c;
  }
}

void free_module(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

// The end of the statement: everything it holds goes, and the caller is told.
void end_statement(stmt_block *b) {
  b->x_count = 0;
  b->progress_step = 0;
  b->progress_total = 0;
  b->print_last = 0;
  b->last_line_no = 0;
  b->hold_total = 0;
  b->line_shown = 0;
  b->prev_level = 0;
  std::memset(b->level_seen, 0, sizeof b->level_seen);
  stmt_release(b);
  free_module(&b->companies);
  b->company_count = 0;
  if (b->frpt_release) b->frpt_release(b);
}

}  // namespace

// Returns 1 with one line, or 0 when there are no more. The cursor, last line, levels and line
// flags live in the statement block, so the calls form one sequence. In the loop, continue passes
// an entry over. When record is given, the caller takes over the record and must free it.
extern "C" int32_t get_famt(uint16_t database, int64_t *amounts, memory_module **record,
                            uint16_t *level_io, uint16_t *line_out, uint32_t *flags_out,
                            uint16_t *print_out, uint16_t *marks_out, uint16_t *totals_out,
                            char *company, char *database_text, int64_t *link_out) {
  stmt_block *b = stmt_block_of(pws_preamble());
  if (!b) return 0;
  if (record) *record = nullptr;
  const uint16_t level_in = level_io ? *level_io : 0;
  // A level of 0xFFFF on entry asks for the end: line_last becomes -1, the loop is skipped and
  // everything is released below. Merely running out of entries returns 0 but keeps the statement
  // in memory.
  if (b->line_last <= 0 || level_in == 0xFFFF || !b->lines) b->line_last = -1;
  memory_module *rec_out = nullptr;
  while (b->line_last > 0) {
    // An entry can be passed over after its record was read; that record is freed here.
    if (rec_out) free_module(&rec_out);
    ++b->line_cursor;
    if (b->line_cursor >= b->line_last) break;
    const stmt_line *e = &b->lines[b->line_cursor];
    company_texts(b, e->company, company, database_text);
    uint16_t print = 0, marks = 0, totals = 0;
    int line = e->line;
    bool gap = false;
    // A form line without entries between this one and the last: handed out (or passed over)
    // as a gap line on the last entry before it; before the first entry there is none, and a
    // gap there shows nothing but its line.
    stmt_line none{};
    if (line >= b->last_line_no + 2) {
      --b->line_cursor;
      if (b->line_cursor >= 0) {
        e = &b->lines[b->line_cursor];
      } else {
        none.level = b->lines[0].level;
        e = &none;
      }
      ++b->last_line_no;
      line = b->last_line_no;
      gap = true;
    }
    b->last_line_no = static_cast<uint16_t>(line);
    const int at = b->line_cursor;
    const int level = e->level;
    // Reads one entry past the current one, so the line list needs a closing entry at index
    // line_last.
    int next_level = b->lines[at + 1].level;
    const int64_t link = e->parent;
    bool fresh = false;
    // Flags are read from the form only when the line differs from the last one handed out. Bits
    // set in lf further down therefore stay in force for the rest of that line.
    if (line != b->last_printed_line) {
      const char *flag_text = fld_text(b->form, form_fld::line_flags, static_cast<int16_t>(line));
      std::string text(flag_text, static_cast<size_t>(str_length(flag_text)));
      if (text.size() > 19) text.resize(19);
      if (text.empty()) text = "0";
      b->line_flags = line_flag(text.c_str());
      // W sets 1, X 2, Y 4, Z 8 and @ 16.
      b->line_letters = 0;
      const char letters[] = "WXYZ@";
      for (int k = 0; k < 5; ++k)
        if (text.find(letters[k]) != std::string::npos)
          b->line_letters |= static_cast<uint16_t>(1u << k);
      b->hold_total = 0;
      b->line_shown = 0;
      fresh = true;
    }
    uint32_t &lf = b->line_flags;
    // Lines with bit 1 or 2 are treated as gaps even if they have an entry; other gap lines are
    // passed over.
    if (lf & 3)
      gap = true;
    else if (gap)
      continue;
    int next_line = b->lines[at + 1].line;
    // When zero entries are suppressed, the next level and line must be those of an entry that can
    // be shown. For levels 2, 2, 1 with the second entry all zero, next_level becomes 1 for the
    // first. Line flag 0x800000 turns this off.
    if (b->form_flags & 0x40000)
      for (int k = 1; next_level >= level && (b->form_flags & 0x40000) && !(lf & 0x800000); ++k) {
        bool nonzero = false;
        for (int d = 0; d < b->data_cols; ++d) nonzero |= stmt_cell(b, d, at + k) != 0;
        if (nonzero || at + k + 1 > b->line_last) break;
        next_level = b->lines[at + k + 1].level;
        next_line = b->lines[at + k + 1].line;
      }
    bool all_zero = true;
    for (int d = 0; d < b->data_cols; ++d) {
      const int64_t v = at >= 0 ? stmt_cell(b, d, at) : 0;
      if (amounts) amounts[d] = v;
      all_zero &= v == 0;
    }
    // An entry closes its line when the next one belongs to another line. With bit 8 the entry
    // just before a single shallower closing entry already counts as the total, and the closing
    // entry is then held: it hands out no record, only the line's total bits.
    int total = 0;
    bool held = false;
    if (next_line == line) {
      total = (at + 2 > b->line_last || b->lines[at + 2].line != line) && level > next_level &&
              (lf & 8);
    } else {
      total = 1;
      if (line == b->last_printed_line && (lf & 8)) {
        if (b->hold_total) continue;
        held = true;
      }
    }
    int64_t rec = 0;
    int second = 0;
    if (!held) {
      // A zero entry is dropped, but one that closes its line is held so that the total bits
      // aren't lost.
      if (all_zero && !gap && (b->form_flags & 0x40000) && !(lf & 0x800000)) {
        if (total != 1 || b->hold_total) continue;
        held = true;
      }
    }
    if (!held) {
      // A center entry gives the center's record, other entries the account's.
      if (e->second && e->second != stmt_broken_down) {
        rec = e->second;
        second = 1;
      } else {
        rec = e->account;
      }
      const int16_t db = b->cur_db ? b->cur_db : static_cast<int16_t>(database);
      if (!gap && rec) rec_out = rcred(db, low_word(rec), high_word(rec));
      if (lf & 0x20) continue;
      if (fresh) {
        // Bit 8 is set for the following entries of this line; the total test for the current
        // entry has already been made.
        if (next_line == line && next_level < level) lf |= 8;
        // A line that goes on at the same or a deeper level has its heading printed later.
        if (!(next_line == line && level <= next_level) && has_text(b, line)) print |= 2;
      }
      // Lines with bit 0x10 show only their total, except that letter W also lets center entries
      // through.
      if (!(lf & 0x10) || total == 1 || ((b->line_letters & 1) && second == 1)) {
        if (fresh) {
          print |= 0x10;
          if (next_line == line && has_text(b, line)) print |= 1;
          marks = bits_of(lf, mark_bits);
        }
        if (lf & 1) print |= 0x100;
        if (lf & 2) print |= 0x200;
        const int lv = level < stmt_levels ? level : stmt_levels - 1;
        // Marks the first entry at a level. A newly seen level clears the deeper ones, so levels
        // 2, 2, 1, 2 give yes, no, yes, yes. Returning to a level already seen clears nothing.
        if (!b->level_seen[lv] && !gap) {
          b->level_seen[lv] = 1;
          print |= 0x400;
          for (int k = lv + 1; k < stmt_levels; ++k) b->level_seen[k] = 0;
        }
        // Going deeper than the last line handed out sets 8 and 0x40; coming back up sets 0x80
        // further down.
        if (b->prev_level < level) {
          print |= 0x48;
          if (lf & 0x10000) print |= 0x800;
        }
        if (b->prev_level <= level && (lf & 0x2000000)) print |= 0x1000;
        if (total == 1) {
          if (lf & 0x20000) print |= 0x800;
          if (b->prev_level == level && b->last_printed_line == line && rec == b->last_header) {
            // The same total is not handed out twice.
            lf |= 0x20;
            continue;
          }
          if (has_text(b, line)) print |= 4;
          totals = bits_of(lf, total_bits);
        }
        b->last_header = rec;
        if (total == 0 && next_level < level) {
          print |= 0x20;
          if (lf & 0x100) totals |= 1;
          if (lf & 0x800) totals |= 2;
        }
        if (level < b->prev_level) print |= 0x80;
        // Has to follow the lines that set 0x400 and 0x800, as it takes both back.
        if (lf & 0x40000) print &= static_cast<uint16_t>(~(0x400 | 0x800));
      } else {
        continue;
      }
    } else {
      if (rec_out) free_module(&rec_out);
      totals = bits_of(lf, total_bits);
      // A held entry is worth a call only if it has total bits and something of its line was shown
      // before.
      if (!totals || !b->line_shown) continue;
      print |= 0x200;
    }
    // Updated only for lines that are handed out, so the level comparisons ignore the entries
    // passed over.
    b->prev_level = static_cast<uint16_t>(level);
    b->print_last = print;
    b->last_printed_line = static_cast<uint16_t>(line);
    if (fresh) b->line_shown = 1;
    // Added after print_last was stored, so the stored value lacks this bit.
    if ((print & 8) && second == 1 && !(lf & 0x10)) print |= 0x2000;
    if (record)
      *record = rec_out;
    else if (rec_out)
      sb_free_module(rec_out);
    if (level_io) *level_io = static_cast<uint16_t>(level);
    if (line_out) *line_out = static_cast<uint16_t>(line);
    if (flags_out) *flags_out = lf;
    if (print_out) *print_out = print;
    if (marks_out) *marks_out = marks;
    if (totals_out) *totals_out = totals;
    if (link_out) *link_out = link;
    return 1;
  }
  if (rec_out) sb_free_module(rec_out);
  db_company_reset();
  b->cur_company = 1;
  if (b->line_last == -1) end_statement(b);
  return 0;
}

// Describes the entry the cursor stands on, so it belongs after a get_famt call, which also sets
// the database to read from. A which of 1 takes the account, other values the center. It returns 1
// even when no record is found, leaving name and description untouched, so callers should clear
// them first.
extern "C" int32_t get_header_gl(uint16_t database, int32_t which, memory_module **record,
                                 char *name, char *description, char *company, char *db_text) {
  stmt_block *b = stmt_block_of(pws_preamble());
  if (record) *record = nullptr;
  if (!b || !b->lines || b->line_cursor < 0 || b->line_cursor > b->line_last) return 0;
  const stmt_line &e = b->lines[b->line_cursor];
  const int64_t at = which == 1 ? e.account : e.second;
  if (at && at != stmt_broken_down) {
    const int16_t db = b->cur_db ? b->cur_db : static_cast<int16_t>(database);
    memory_module *r = rcred(db, low_word(at), high_word(at));
    if (r) {
      put_text(name, fld_text(r, 1, 1), stmt_header_text);
      put_text(description, fld_text(r, 2, 1), stmt_header_text);
      if (record)
        *record = r;
      else
        sb_free_module(r);
    }
  }
  // Unlike get_famt, this writes the company texts on every successful call, whether or not the
  // company changed.
  if (!e.company) {
    put_text(company, combined, 58);
    put_text(db_text, combined_db, 38);
  } else if (b->companies) {
    put_text(company, fld_text(b->companies, co_fld::heading, static_cast<int16_t>(e.company)), 58);
    put_text(db_text, fld_text(b->companies, co_fld::heading_db, static_cast<int16_t>(e.company)),
             38);
  } else {
    put_text(company, b->company_name, 58);
    put_text(db_text, b->database_name, 38);
  }
  return 1;
}

// Slots are numbered from 1 up to and including stmt_unit_slots. Outside that range the name is
// emptied and 0 returned; name needs room for 20 bytes.
extern "C" int32_t get_units(int32_t n, char *name) {
  stmt_block *b = stmt_block_of(pws_preamble());
  if (!b || n < 1 || n > stmt_unit_slots) {
    if (name) name[0] = 0;
    return 0;
  }
  put_text(name, b->unit_name[n], 19);
  return b->unit_total[n];
}
