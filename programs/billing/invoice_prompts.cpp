// Prompt values of the running invoice screen, the files the invoice reads and the invoice's
// block in a work space.
#include "invoice_prompts.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_record.h"
#include "record/index_key.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/transact.h"
#include "si_prompt.h"

namespace {

memory_module *const running_screen = nullptr;

// The standard-file cache's invoice group names the invoice file and its indexes per
// database, for the number lookups, the record kinds and the record engine's index upkeep:
// the handles made here, and the lock that keeps two screens from filling it at once.
std::mutex group_lock;
void *group_handles[gb_std_max_indexes][gb_databases];

}  // namespace

si_block *si_block_of(PWS *w) {
  return w ? static_cast<si_block *>(w->lib_data[lib_slot::billing]) : nullptr;
}

uint16_t si_invoice_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  const uint16_t file = dadfil(db, inv_table_name);
  if (!file) return 0;
  constexpr int count = sizeof inv_table_indexes / sizeof inv_table_indexes[0];
  memory_module *fresh[count] = {};
  for (int k = 0; k < count; ++k)
    fresh[k] = idx_open(db, static_cast<int16_t>(file), static_cast<int16_t>(k + 1));
  std::lock_guard<std::mutex> hold(group_lock);
  std_file_group &g = globals_block()->std_files[gb_std_sales_inv];
  bool right = g.file_no[db] == file;
  for (int k = 0; k < gb_std_max_indexes && right; ++k) {
    auto *h = static_cast<memory_module *>(g.index[k][db]);
    right = k < count ? h && fresh[k] && ix_handle_open(h) &&
                            ix_desc_same_index(ix_handle_desc(h), ix_handle_desc(fresh[k]))
                      : h == nullptr;
  }
  bool complete = true;
  for (memory_module *h : fresh) complete = complete && h;
  if (right || !complete) {
    for (memory_module *h : fresh) sb_free_module(h);
    return file;
  }
  // The group changes only when the company under this number changed (or it was never
  // filled): the handles made here before are freed, whether the group still names them or
  // closing the database dropped them from it; another library's are left to it.
  for (int k = 0; k < gb_std_max_indexes; ++k) {
    sb_free_module(static_cast<memory_module *>(group_handles[k][db]));
    g.index[k][db] = group_handles[k][db] = k < count ? fresh[k] : nullptr;
  }
  g.file_no[db] = file;
  return file;
}

uint16_t si_journal_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

int64_t si_raw_item(memory_module *r, int16_t item, int32_t width) {
  uint8_t b[8] = {};
  fld_raw_copy(r, item, b, width);
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | b[i];
  if (width < 8 && (b[width - 1] & 0x80)) v |= ~uint64_t(0) << (8 * width);
  return static_cast<int64_t>(v);
}

std::string si_cut(const std::string &s, size_t n) {
  return s.size() > n ? s.substr(0, n) : s;
}

void si_copy_text(char *dst, size_t size, const std::string &src) {
  const size_t n = std::min(src.size(), size - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

si_module_ptr si_number_index(int16_t db) {
  const uint16_t file = si_invoice_file(db);
  return si_module_ptr(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
}

int64_t si_number_holder(int16_t db, memory_module *index, const char *number) {
  si_module_ptr scratch(rctmp());
  const uint8_t *d = index ? ix_handle_desc(index) : nullptr;
  if (!d || !scratch || !number[0]) return 0;
  fld_put(scratch.get(), inv_fld_number, 1, number);
  uint8_t key[300] = {};
  const uint16_t element = 1;
  uint16_t repeat = 0;
  char words[512];
  if (bldkey(scratch.get(), key, index, &element, &repeat, sizeof key, words, sizeof words) !=
      ix_key_built)
    return 0;
  std::memset(key + ix_desc_key_length(d), 0, 8);  // any address
  return ixexac(db, index, key);
}

si_module_ptr si_read(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0 || !file) return nullptr;
  return si_module_ptr(rcredf(db, low_word(dma), high_word(dma), file));
}

std::string si_field_text(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

std::string si_prompt_value(uint16_t prompt, int16_t line) {
  if (!prompt) return "";
  if (line == 0) return fld_text(running_screen, static_cast<int16_t>(prompt), 0);
  return si_field_text(running_screen, static_cast<int16_t>(prompt), line);
}

void si_prompt_put(uint16_t prompt, int16_t line, const std::string &text) {
  if (prompt) fld_put(running_screen, static_cast<int16_t>(prompt), line, text.c_str());
}

int64_t si_prompt_link(uint16_t prompt, int16_t line) {
  if (!prompt) return 0;
  return fld_dint(running_screen, static_cast<int16_t>(prompt), line);
}

void si_prompt_put_link(uint16_t prompt, int16_t line, int64_t link) {
  if (prompt)
    fld_put_dint(running_screen, static_cast<int16_t>(prompt), line, low_word(link),
                 high_word(link));
}

void si_prompt_put_account(uint16_t prompt, int16_t line, const RelGL &gl, const char *text) {
  if (!prompt) return;
  si_prompt_put(prompt, line, text ? text : "");
  si_prompt_put_link(prompt, line, gl.gl_account);
  const int64_t centers[] = {gl.center1, gl.center2, gl.center3, gl.center4};
  for (int i = 0; i < 4 && centers[i]; ++i)
    si_prompt_put_link(static_cast<uint16_t>(prompt + 1 + i), line, centers[i]);
  si_prompt_put_link(static_cast<uint16_t>(prompt + 5), line, gl.gl_job);
}

int64_t si_number(const std::string &text) {
  return sb_text_to_int64(text.c_str());
}

void si_prompt_negate(uint16_t prompt, int16_t line) {
  const std::string v = si_prompt_value(prompt, line);
  if (!v.empty()) si_prompt_put(prompt, line, si_number_text(-si_number(v)));
}

void si_prompt_negate_quantity(uint16_t prompt, int16_t line) {
  const std::string v = si_prompt_value(prompt, line);
  if (!v.empty()) si_prompt_put(prompt, line, si_quantity_text(-si_scaled_quantity(v)));
}

std::string si_number_text(int64_t v) {
  char t[32];
  sb_int64_to_text(low_word(v), high_word(v), t, sizeof t);
  return t;
}
