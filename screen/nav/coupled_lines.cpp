// Coupled lines: the row operations on every column of the current prompt's coupled group.
#include "screen/nav/coupled_lines.h"

#include <string>

#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"

namespace {

bool has_dint(memory_module *r, int16_t column, int16_t line) {
  int missing = 1;
  fld_dint_chk(r, column, line, &missing);
  return !missing;
}

// A line the column's text list reaches: an element is there, empty or not. Opening or copying
// a row must move every later line of every column, or the columns slip against each other.
bool has_text(memory_module *r, int16_t column, int16_t line) {
  return fld_text_count(r, column) >= line;
}

void create_in(memory_module *r, int16_t c, int16_t line) {
  if (has_text(r, c, line)) fld_ins_text(r, c, line, "");
  if (has_dint(r, c, line)) fld_ins_dint(r, c, line, 0, 0);
}

void dup_in(memory_module *r, int16_t c, int16_t line) {
  if (has_text(r, c, line)) {
    // Copied out first: the insert may move the record.
    const char *t = fld_text(r, c, line);
    size_t n = 0;
    while (n < coupled_dup_max && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
    const std::string copy(t, n);
    fld_ins_text(r, c, line, copy.c_str());
  }
  int missing = 1;
  const int64_t v = fld_dint_chk(r, c, line, &missing);
  if (!missing) {
    const uint64_t u = static_cast<uint64_t>(v);
    fld_ins_dint(r, c, line, static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32));
  }
}

void delete_in(memory_module *r, int16_t c, int16_t line) {
  fld_del_text(r, c, line);
  fld_del_dint(r, c, line);
}

// Runs op on each column of the current prompt's group.
template <class Op>
void each_column(PWS *w, uint16_t line, Op op) {
  if (!w || line == 0 || line > 32767 || !w->screen_data) return;
  memory_module *r = w->screen_data;
  const prompt_rec *cp = pws_prompt_slot(w, w->cur_prompt);
  if (!cp) return;
  const uint16_t g = cp->group;
  const auto row = static_cast<int16_t>(line);
  if (!g) {
    if (!(cp->flags2 & pr2_scroll_bar)) op(r, static_cast<int16_t>(w->cur_prompt), row);
    return;
  }
  const prompt_rec *first = pws_prompt_slot(w, g);
  if (!first || first->group != g) return;
  for (uint32_t c = g; c <= static_cast<uint32_t>(pws_prompts); ++c) {
    const prompt_rec *p = pws_prompt_slot(w, c);
    if (!p || p->group != g) break;
    if (p->flags2 & pr2_scroll_bar) continue;
    op(r, static_cast<int16_t>(c), row);
  }
}

}  // namespace

extern "C" {

void CreateCoupledLine(PWS *pws, uint16_t line) {
  each_column(pws, line, create_in);
}

void DupCoupledLine(PWS *pws, uint16_t line) {
  each_column(pws, line, dup_in);
}

void DeleteCoupledLine(PWS *pws, uint16_t line) {
  each_column(pws, line, delete_in);
}

void CreateCoupledKDL(uint16_t line) {
  CreateCoupledLine(pws_preamble(), line);
}

void DupCoupledKDL(uint16_t line) {
  DupCoupledLine(pws_preamble(), line);
}

}  // extern "C"
