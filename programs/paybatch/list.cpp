// Painting the batch list: one line per paycheck image of the work file, the employee's name
// and the paycheck's gross, taxes, deductions and net.
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "paybatch.h"

namespace {

// Zero becomes an empty text, so a column without an amount is painted blank.
std::string amount_text(int64_t v) {
  return v ? std::to_string(v) : std::string();
}

// Goes from the employee record to the name record whose address its field 1 holds. A record that
// can't be read gives "", and the modules read are freed on each path.
std::string name_of(int16_t db, int64_t employee) {
  const uint16_t file = dadfil(db, get_employee_table);
  memory_module *e = file ? rcredf(db, low_word(employee), high_word(employee), file) : nullptr;
  if (!e) return "";
  const int64_t name_dma = fld_dint(e, 1, 0);
  sb_free_module(e);
  memory_module *n = name_dma ? rcred(db, low_word(name_dma), high_word(name_dma)) : nullptr;
  if (!n) return "";
  const char *t = fld_text(n, 2, 1);
  std::string s = t ? t : "";
  sb_free_module(n);
  s = s.substr(0, s.find('\xFF'));
  return s.substr(0, 99);
}

}  // namespace

// When the name can't be read, the name already on the line stays; the amounts are painted all the
// same.
void pb_paint_line(int16_t db, uint16_t line, const pb_image &im) {
  const auto l = static_cast<int16_t>(line);
  if (im.employee) {
    const std::string name = name_of(db, im.employee);
    if (!name.empty()) fld_put(nullptr, pb_prompt::list, l, name.c_str());
  } else {
    fld_put(nullptr, pb_prompt::list, l, "");
  }
  // Summed from the ticket's wages and the distribution lines, not taken from the image's gross.
  int64_t gross = im.ticket_wages;
  for (int i = 0; i < pb_wage_lines; ++i) gross += im.distribution_amount[i];
  // The order must match the eight consecutive prompts from list_gross. The third column nets one
  // tax against two others: 620 + 145 - 50 shows 715.
  const int64_t columns[8] = {gross,
                              im.tax_2,
                              int64_t{im.tax_8_employee} + im.tax_4_employee - im.tax_512,
                              im.tax_32,
                              im.tax_64_employee,
                              im.flagged_total,
                              im.after_tax_total,
                              im.net};
  for (uint16_t c = 0; c < 8; ++c)
    fld_put(nullptr, static_cast<int16_t>(pb_prompt::list_gross + c), l,
            amount_text(columns[c]).c_str());
}

// Also stores the count in the block. Seven lines are assumed when the prompt record is missing or
// gives no page length.
uint16_t pb_visible_lines(PWS *w, pb_block *b) {
  const prompt_rec *p = pb_prompt::list < pws_prompts ? w->prompt_recs[pb_prompt::list] : nullptr;
  b->visible_lines = p && p->page_lines ? p->page_lines : 7;
  return b->visible_lines;
}

void pb_paint_from_file(PWS *w, pb_block *b, uint16_t line) {
  const uint32_t first =
      b->current_image > b->list_line ? b->current_image - b->list_line + 1u : 1u;
  pb_image im{};
  const uint32_t n = first + line - 1u;
  // Past the last image, or when the read fails, an empty image is painted, which clears what the
  // line showed before.
  if (n <= b->image_count && !pb_image_read(b, n, &im)) im = pb_image{};
  pb_paint_line(static_cast<int16_t>(w->db_number), line, im);
}

// A positive number as argument repaints that one line from the image in memory, which may be
// newer than the work file; otherwise the visible lines are read from the file.
void pb_fill_lines() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  const char *arg = w->func_arg;
  const int64_t start = arg && arg[0] ? sb_text_to_int64(arg) : 0;
  if (start > 0) {
    pb_paint_line(db, static_cast<uint16_t>(start), b->image);
  } else {
    const uint16_t visible = pb_visible_lines(w, b);
    for (uint16_t j = 1; j <= visible; ++j) pb_paint_from_file(w, b, j);
  }
  redisplay();
}
