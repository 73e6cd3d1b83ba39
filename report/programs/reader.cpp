// Reading the documents the forms print: the record engine's invoice file, found by number in
// its document-number index. The invoice record's fields are laid down by the invoice program
// itself; until it files them, what is found here is the document's number.
#include <cstring>
#include <mutex>

#include "common/record.h"
#include "documents.h"
#include "global_block.h"
#include "pws.h"
#include "rt/sysbase.h"

namespace {

std::mutex reader_lock;
rpg_reader reader = nullptr;

}  // namespace

extern "C" {

void rpg_set_reader(rpg_reader r) {
  std::lock_guard<std::mutex> g(reader_lock);
  reader = r;
}

int32_t rpg_read_document(char kind, const char *number, rpg_document *doc) {
  rpg_reader r;
  {
    std::lock_guard<std::mutex> g(reader_lock);
    r = reader;
  }
  return (r ? r : rpg_read_records)(kind, number ? number : "", doc);
}

int32_t rpg_read_records(char kind, const char *number, rpg_document *doc) {
  if (!doc || !number || !*number) return rpg_read_missing;
  PWS *w = pws_preamble();
  global_block *gb = globals_block();
  const int16_t db = w ? int16_t(w->db_number) : 0;
  if (kind != rpg_invoice || db <= 0 || db >= gb_databases) return rpg_read_no_file;
  const std_file_group &g = gb->std_files[gb_std_sales_inv];
  auto *index = static_cast<memory_module *>(g.index[0][db]);
  if (!g.file_no[db] || !index) return rpg_read_no_file;
  uint8_t key[96] = {};
  const size_t n = std::min<size_t>(std::min<size_t>(std::strlen(number), index_sig(index)), 29);
  std::memcpy(key, number, n);
  const int64_t at = ixexac(db, index, key);
  if (at <= 0) return rpg_read_missing;
  memory_module *rec = rcredf(db, uint32_t(at), uint32_t(uint64_t(at) >> 32), g.file_no[db]);
  if (!rec) return rpg_read_missing;
  doc->kind = kind;
  std::strncpy(doc->number, number, sizeof doc->number - 1);
  sb_free_module(rec);
  return rpg_read_ok;
}

}  // extern "C"
