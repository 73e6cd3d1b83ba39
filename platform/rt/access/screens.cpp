// Screen and page tests and record kinds, through the work space and the hooks that the screen
// run time and the record engine register.
#include <cstring>
#include <mutex>

#include "bytes.h"
#include "global_block.h"
#include "pws.h"
#include "record_image.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

std::mutex lock;
acc_hooks hooks{};

acc_hooks current_hooks() {
  std::lock_guard<std::mutex> g(lock);
  return hooks;
}

// Record kinds whose files the global block's standard-file tables name.
struct kind_group {
  const char *kind;
  int group;
};
constexpr kind_group kind_groups[] = {
    {"SI", gb_std_sales_inv},
    {"PI", gb_std_purchase_inv},
    {"TJ", gb_std_journal},
    {"GJ", gb_std_journal_entry},
};

int32_t file_of_kind(int32_t db, const char *kind) {
  if (db < 0 || db >= gb_databases) return 0;
  if (acc_hooks h = current_hooks(); h.kind_file) {
    if (int32_t f = h.kind_file(db, kind)) return f;
  }
  for (const auto &k : kind_groups) {
    if (str_compare_nocase(kind, k.kind) == 0)
      return globals_block()->std_files[k.group].file_no[db];
  }
  return 0;
}

}  // namespace

extern "C" {

void acc_set_hooks(const acc_hooks *h) {
  std::lock_guard<std::mutex> g(lock);
  hooks = h ? *h : acc_hooks{};
}

void acc_get_hooks(acc_hooks *out) {
  if (out) *out = current_hooks();
}

int32_t acc_screen_is(int32_t level, const char *name, int32_t) {
  if (!name) return 0;
  PWS *pws = trace_current_pws();
  // The parent chain is short; the bound only guards against a damaged loop of links.
  for (int up = 0; pws && up < 1000; ++up, pws = pws->parent_pws) {
    if (level != 0xFFFF && up < level) continue;
    char screen[sizeof pws->screen_name];
    std::memcpy(screen, pws->screen_name, sizeof screen);
    screen[sizeof screen - 1] = 0;
    if (str_compare_nocase(screen, name) == 0) return 1;
    if (level != 0xFFFF) return 0;
  }
  return 0;
}

int32_t acc_goto_page(int32_t n) {
  if (acc_hooks h = current_hooks(); h.goto_page) return h.goto_page(n);
  PWS *pws = trace_current_pws();
  if (!pws) return 0;
  const int32_t last = pws->page_count ? pws->page_count : 255;
  if (n >= 1 && n <= last) pws->cur_page = static_cast<uint8_t>(n);
  return pws->cur_page;
}

int32_t acc_rec_fileno(memory_module *record) {
  if (sb_module_check(record) != mmd_ok) return 0;
  return rec_file(record->record);
}

int32_t acc_rec_is(uint32_t dma_lo, uint32_t dma_hi, memory_module *record, const char *kind) {
  if (!kind || !*kind) return 0;
  memory_module *read = nullptr;
  int32_t db = db_current();
  if (!record) {
    acc_hooks h = current_hooks();
    int64_t dma = join_i64(dma_lo, dma_hi);
    if (!h.read_record || dma == 0) return 0;
    record = read = h.read_record(db, dma);
  }
  int32_t file = acc_rec_fileno(record);
  if (file && record->db) db = record->db;
  int32_t want = file ? file_of_kind(db, kind) : 0;
  if (read) sb_free_module(read);
  return file && want == file ? 1 : 0;
}

void acc_screen_notice() {}

}  // extern "C"
