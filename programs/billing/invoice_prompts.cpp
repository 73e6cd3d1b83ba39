// Prompt values of the running invoice screen, the files the invoice reads and the invoice's
// block in a work space.
#include "invoice_prompts.h"

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_record.h"
#include "rt/field.h"
#include "rt/transact.h"

namespace {

memory_module *const running_screen = nullptr;

}  // namespace

si_block *si_block_of(PWS *w) {
  return w ? static_cast<si_block *>(w->lib_data[lib_slot::billing]) : nullptr;
}

uint16_t si_invoice_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_sales_inv].file_no[db]) return f;
  return dadfil(db, inv_table_name);
}

uint16_t si_journal_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

si_module_ptr si_read(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0 || !file) return nullptr;
  return si_module_ptr(rcredf(db, low_word(dma), high_word(dma), file));
}

std::string si_text(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

std::string si_value(uint16_t prompt, int16_t line) {
  if (!prompt) return "";
  if (line == 0) return fld_text(running_screen, static_cast<int16_t>(prompt), 0);
  return si_text(running_screen, static_cast<int16_t>(prompt), line);
}

void si_put(uint16_t prompt, int16_t line, const std::string &text) {
  if (prompt) fld_put(running_screen, static_cast<int16_t>(prompt), line, text.c_str());
}

int64_t si_link(uint16_t prompt, int16_t line) {
  if (!prompt) return 0;
  return fld_dint(running_screen, static_cast<int16_t>(prompt), line);
}

void si_put_link(uint16_t prompt, int16_t line, int64_t link) {
  if (prompt)
    fld_put_dint(running_screen, static_cast<int16_t>(prompt), line, low_word(link),
                 high_word(link));
}

void si_put_account(uint16_t prompt, int16_t line, const RelGL &gl, const char *text) {
  if (!prompt) return;
  si_put(prompt, line, text ? text : "");
  si_put_link(prompt, line, gl.gl_account);
  const int64_t centers[] = {gl.center1, gl.center2, gl.center3, gl.center4};
  for (int i = 0; i < 4 && centers[i]; ++i)
    si_put_link(static_cast<uint16_t>(prompt + 1 + i), line, centers[i]);
  si_put_link(static_cast<uint16_t>(prompt + 5), line, gl.gl_job);
}

int64_t si_number(const std::string &text) {
  return sb_text_to_int64(text.c_str());
}

std::string si_number_text(int64_t v) {
  char t[32];
  sb_int64_to_text(low_word(v), high_word(v), t, sizeof t);
  return t;
}
