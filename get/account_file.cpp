// The G/L and job files of the account lookups: opening them for one lookup, reading their
// records, exact lookups by number, and the job tree through each job's parent link.
#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "get/accounts.h"
#include "record/index_key.h"
#include "record/index_search.h"

namespace {

module_ptr read_in(int16_t db, const char *table, int64_t dma) {
  if (dma <= 0) return nullptr;
  const uint16_t file = get_table_file(db, table, -1);
  if (!file) return nullptr;
  // A link to a record of another file is no error of the engine's: the caller says what is
  // wrong with it, or leaves it out.
  module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  if (r && acc_rec_fileno(r.get()) != file) r.reset();
  return r;
}

}  // namespace

bool get_open_gl(int16_t db, gl_files *out) {
  out->db = db;
  out->gl = get_table_file(db, get_gl_table, -1);
  out->job = get_table_file(db, get_job_table, -1);
  for (int16_t k = 1; k <= 2; ++k) {
    if (out->gl) out->gl_index[k - 1].reset(idx_open(db, static_cast<int16_t>(out->gl), k));
    if (out->job) out->job_index[k - 1].reset(idx_open(db, static_cast<int16_t>(out->job), k));
  }
  return out->gl != 0;
}

module_ptr get_read_account(int16_t db, int64_t dma) {
  return read_in(db, get_gl_table, dma);
}

module_ptr get_read_job(int16_t db, int64_t dma) {
  return read_in(db, get_job_table, dma);
}

uint32_t get_account_flags(memory_module *account) {
  return static_cast<uint32_t>(fld_dint(account, -20, 4));
}

uint16_t get_job_flags(memory_module *job) {
  return static_cast<uint16_t>(fld_dint(job, -2, 2));
}

std::string get_upper_trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  s = s.substr(b);
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

int64_t get_exact_number(int16_t db, uint16_t file, const std::string &text) {
  if (!file) return 0;
  module_ptr h(idx_open(db, static_cast<int16_t>(file), 1));
  const uint8_t *desc = h ? ix_handle_desc(h.get()) : nullptr;
  if (!desc) return 0;
  const uint32_t k = ix_desc_key_length(desc);
  // The key as the index builds it: upper case, no blanks, cut at the segment's width; then
  // a zero address, which matches any.
  uint8_t element[ix_element_max + 16] = {};
  uint32_t n = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (n == get_gl_key_max || n >= k) break;
    element[n++] = static_cast<uint8_t>(str_upper_char(static_cast<unsigned char>(c)));
  }
  if (n == 0) return 0;
  return ixexac(db, h.get(), element);
}

std::vector<module_ptr> get_job_chain(int16_t db, int64_t dma) {
  std::vector<module_ptr> chain;
  std::vector<int64_t> seen;
  while (dma > 0 && static_cast<int>(chain.size()) < get_job_depth_max &&
         std::find(seen.begin(), seen.end(), dma) == seen.end()) {
    module_ptr job = get_read_job(db, dma);
    if (!job) break;
    seen.push_back(dma);
    dma = fld_dint(job.get(), 6, 1);
    chain.push_back(std::move(job));
  }
  return chain;
}

std::string get_job_ancestor_name(int16_t db, memory_module *job) {
  if (const int64_t named = fld_dint(job, 23, 1)) {
    module_ptr r(rcred(db, low_word(named), high_word(named)));
    if (r) {
      std::string n = get_element(r.get(), 1, 1);
      if (!n.empty()) return n;
    }
  }
  return get_element(job, 2, 1);
}

void get_wild_pattern(ix_wild_block *wb, const std::string &p, uint32_t width) {
  std::memset(wb->pattern, 0, sizeof wb->pattern);
  uint32_t n = 0;
  for (char c : p) {
    if (c == ' ') continue;
    if (n == width) {
      wb->pattern[n] = '*';  // a text that fills the key matches whatever the key cut off
      break;
    }
    wb->pattern[n++] = static_cast<uint8_t>(c);
    if (c == '*') break;
  }
}
