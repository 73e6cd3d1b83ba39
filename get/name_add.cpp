// The add screens' file key ("AR", "AP", "EMP", "NAME"): the name typed into the screen filed
// as a name record (with its customer, vendor or employee record), its address handed to the
// screen that opened this one, and the screen ended.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "get/names.h"
#include "record/index_search.h"

namespace {

memory_module *const running_screen = nullptr;

// Where each prompt of the add screens goes in the name record.
struct place {
  const char *label;
  int16_t field, element;
};
const place places[] = {{"ID", 1, 1},    {"NAME1", 2, 1}, {"NAME2", 2, 2},
                        {"ADDR1", 4, 1}, {"ADDR2", 4, 2}, {"CITY", 5, 1},
                        {"ST", 6, 1},    {"ZIP", 7, 1},   {"PHONE", 9, 1}};

std::string prompt_text(const char *label) {
  const uint16_t p = pmtlbl(label);
  return p ? get_element(running_screen, static_cast<int16_t>(p), 1) : std::string();
}

struct kind_record {
  const char *table;
  uint16_t flag;
};

kind_record kind_table(int32_t kind) {
  switch (kind) {
    case get_kind_customer:
      return {get_customer_table, get_name_customer};
    case get_kind_vendor:
      return {get_vendor_table, get_name_vendor};
    case get_kind_employee:
      return {get_employee_table, get_name_employee};
    default:
      return {nullptr, 0};
  }
}

bool id_taken(const name_file &f, const std::string &id) {
  memory_module *h = f.index[0].get();
  if (!h) return false;
  ix_wild_block wb{};
  wb.handle = h;
  std::memcpy(wb.pattern, id.data(), std::min<size_t>(id.size(), 12));
  return idxwld(f.db, &wb) != 0;
}

bool put_flags(memory_module *r, uint16_t flags) {
  uint8_t bytes[2];
  put_u16le(bytes, flags);
  return fld_put(r, -2, 2, reinterpret_cast<const char *>(bytes)) == fld_ok;
}

}  // namespace

extern "C" int32_t get_file_name(const char *argument) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const int16_t db = static_cast<int16_t>(db_current());
  const int32_t kind =
      argument && argument[0] >= '1' && argument[0] <= '3' ? argument[0] - '0' : get_kind_any;
  name_file f;
  if (!get_open_names(db, &f)) {
    msg_show(0, "This company has no name file.");
    return 0;
  }
  std::string id = prompt_text("ID");
  for (char &c : id) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  while (!id.empty() && id.back() == ' ') id.pop_back();
  if (id.empty()) {
    w->pws_flags1 |= pws1_stay;
    msg_show(0, "Type the ID number of the name.");
    return 0;
  }
  if (id_taken(f, id)) {
    w->pws_flags1 |= pws1_stay;
    msg_show(0, ("The ID number " + id + " is already used.").c_str());
    return 0;
  }
  module_ptr name(rcalc(db, f.file));
  if (!name) return 0;
  for (const place &p : places) {
    const std::string v = p.field == 1 ? id : prompt_text(p.label);
    fld_put(name.get(), p.field, p.element, v.c_str());
  }
  const kind_record k = kind_table(kind);
  put_flags(name.get(), k.flag);
  const int64_t dma = rcwrt(db, name.get());
  if (!dma) return 0;
  if (k.table) {
    // The kind's own record links back to the name, and the name to it.
    const uint16_t file = get_table_file(db, k.table, -1);
    module_ptr own(file ? rcalc(db, file) : nullptr);
    if (own) {
      fld_put_dint(own.get(), 1, 1, low_word(dma), high_word(dma));
      const int64_t link = rcwrt(db, own.get());
      if (link) {
        fld_put_dint(name.get(), static_cast<int16_t>(kind), 1, low_word(link), high_word(link));
        rcwrt(db, name.get());
      }
    }
  }
  if (PWS *parent = w->parent_pws) parent->handoff_dma = dma;
  w->pws_flags1 |= pws1_end_screen;
  return 1;
}
