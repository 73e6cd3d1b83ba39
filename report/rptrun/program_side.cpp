// The statements of a report program written in C++: what the script library does for a
// script's report: the report state and page environment, each print statement's text and
// position values put where line_table and pos_table point, and the end of the report.
#include <algorithm>
#include <cstring>
#include <new>

#include <unistd.h>

#include "pws.h"
#include "rptrun_internal.h"
#include "rt/sysbase.h"

namespace {

constexpr int32_t line_slots = 4096;               // line_table entries; statements reuse them
constexpr int32_t section_slots = line_slots / 2;  // where the page sections' statements begin
constexpr uint32_t text_at = (sizeof(pg_env) + 7) / 8 * 8;

// The statements' bookkeeping: the texts lie on a stack in the page environment's module, so a
// page section printing in the middle of an item leaves the item's text alone.
struct run_side {
  bool made_state;            // rpt_prog_begin made the state: rpt_prog_release frees it
  uint32_t top;               // first free byte of the texts
  int32_t table[line_slots];  // line_table
};

run_side *side_of(rpt_state *rs) {
  return rs ? static_cast<run_side *>(rs->run_side) : nullptr;
}

// Pushes bytes (and a NUL) onto the text stack -> their pg_env offset, -1 when full.
int32_t push(rpt_state *rs, run_side *side, const void *bytes, uint32_t n) {
  const uint32_t cap = rs->pg_env_module->block->capacity;
  const uint32_t at = (side->top + 1) / 2 * 2;
  if (at + n + 1 > cap) return -1;
  std::memcpy(rs->pg_env_module->data + at, bytes, n);
  rs->pg_env_module->data[at + n] = 0;
  side->top = at + n + 1;
  return int32_t(at);
}

// The slot of the next statement's text. A page section runs from inside the item whose print
// began or ended the page, and that item reads its text after the section: the sections'
// statements take the upper half of the table, the others the lower half, so that a section
// never overwrites the pending item's text. A raw item takes the slot after it too.
int32_t line_slot(rpt_state *rs) {
  const int32_t low = rs->in_section ? section_slots : 0;
  const int32_t high = rs->in_section ? line_slots - 1 : section_slots - 1;
  if (rs->line_index < low || rs->line_index >= high) rs->line_index = low;
  return rs->line_index;
}

}  // namespace

extern "C" {

rpt_state *rpt_prog_begin(uint32_t text_room, rpt_section_fn section, void *data) {
  PWS *w = pws_preamble();
  if (!w) return nullptr;
  rpt_state *rs = rpt_state_of(w);
  bool made = false;
  if (!rs) {
    rs = new (std::nothrow) rpt_state();
    if (!rs) return nullptr;
    rs->out_file = rs->spool_read = rs->spool_write = -1;
    w->lib_data[lib_slot::rpt_state] = rs;
    made = true;
  }
  run_side *side = side_of(rs);
  if (!side) {
    side = new (std::nothrow) run_side();
    if (!side) return rs;
    side->made_state = made;
    rs->run_side = side;
  }
  if (rs->pg_env_module) sb_free_module(rs->pg_env_module);
  rs->pg_env_module = sb_alloc_module(int32_t(text_at + std::max<uint32_t>(text_room, 256)));
  if (!rs->pg_env_module) return rs;
  pg_env *e = rpt::env(rs);
  std::strcpy(e->env_font_name, "ARIAL");
  e->env_font_size = 12;
  side->top = text_at;
  rs->line_table = side->table;
  rs->line_index = rs->pos_index = 0;
  rs->run_page_section = section;
  rs->run_data = data;
  ini_report();
  return rs;
}

void rpt_prog_sections(int32_t header, int32_t footer, int32_t final_section) {
  pg_env *e = rpt::env(rpt_state_of(pws_preamble()));
  if (!e) return;
  // Each section present starts at the sections' half of the table (see line_slot).
  e->header_section = header ? section_slots : 0;
  e->footer_section = footer ? section_slots : 0;
  e->final_section = final_section ? section_slots : 0;
}

void rpt_prog_print(const char *text, uint16_t mode, uint16_t row, uint16_t col) {
  rpt_state *rs = rpt_state_of(pws_preamble());
  run_side *side = side_of(rs);
  if (!side || !rpt::env(rs)) return;
  const rpt::report_work work(rs);
  const uint32_t top = side->top;
  const int32_t at = push(rs, side, text ? text : "", uint32_t(std::strlen(text ? text : "")));
  if (at < 0) return;
  rs->line_table[line_slot(rs)] = at;
  const uint16_t kind = mode & rpt_mode_kind;
  if (kind && kind != rpt_kind_centre) {
    // The values the kind reads: column first, or the row alone for a centred row.
    const uint16_t first = kind == rpt_kind_row_centre ? row : col;
    const int32_t a = push(rs, side, &first, 2);
    const int32_t b = push(rs, side, &row, 2);
    if (a < 0 || b < 0 || rs->pos_index < 0 || rs->pos_index > 61) rs->pos_index = 0;
    rs->pos_table[rs->pos_index] = a;
    rs->pos_table[rs->pos_index + 1] = b;
  }
  rs->print_mode = uint16_t(mode & (rpt_mode_kind | rpt_mode_stay));
  rm_rprint(0, 0);
  if (kind) rs->pos_index = 0;
  side->top = top;
}

void rpt_prog_print_raw(const char *text, uint32_t length) {
  rpt_state *rs = rpt_state_of(pws_preamble());
  run_side *side = side_of(rs);
  if (!side || !rpt::env(rs) || !text) return;
  const rpt::report_work work(rs);
  const uint32_t top = side->top;
  const int32_t at = push(rs, side, text, length);
  if (at < 0) return;
  const int32_t slot = line_slot(rs);
  rs->line_table[slot] = at;
  rs->line_table[slot + 1] = int32_t(length);
  rs->print_mode = rpt_mode_raw;
  rm_rprint(0, 0);
  side->top = top;
}

void rpt_prog_end() {
  rm_rprint(0, 3);
}

void rpt_prog_release() {
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  if (!rs) return;
  rpt::spool_close(rs);
  rpt_release_printer();
  // An output file the destination set-up opened and no job ended goes with the report.
  if (rs->out_file > 0) close(rs->out_file);
  rs->out_file = -1;
  for (memory_module **m : {&rs->page_text_module, &rs->spool_page_module, &rs->line_work_module,
                            &rs->line_work2_module, &rs->pg_env_module}) {
    if (*m) sb_free_module(*m);
    *m = nullptr;
  }
  rs->page_text = rs->spool_page_text = nullptr;
  rs->line_table = nullptr;
  run_side *side = side_of(rs);
  const bool made = side && side->made_state;
  delete side;
  rs->run_side = nullptr;
  if (made) {
    w->lib_data[lib_slot::rpt_state] = nullptr;
    delete rs;
  }
}

}  // extern "C"
