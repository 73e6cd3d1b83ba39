// Test support for the lookups: the company with the lookups' tables, names filed into it, and
// the prompt a lookup reads.
#include "testsupport/name_company.h"

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"

namespace {

bool put_raw(memory_module *r, int16_t item, int16_t width, int64_t value) {
  uint8_t bytes[8];
  put_i64le(bytes, value);
  return fld_put(r, item, width, reinterpret_cast<const char *>(bytes)) == fld_ok;
}

}  // namespace

int64_t file_test_record(int16_t db, const char *table, std::initializer_list<test_field> texts,
                         std::initializer_list<test_link> links,
                         std::initializer_list<test_raw> raws) {
  const uint16_t file = dadfil(db, table);
  if (!file) return 0;
  memory_module *r = rcalc(db, file);
  if (!r) return 0;
  for (const test_field &f : texts) fld_put(r, f.field, f.element, f.text);
  for (const test_link &l : links)
    fld_put_dint(r, l.field, l.element, low_word(l.value), high_word(l.value));
  for (const test_raw &x : raws) put_raw(r, x.item, x.width, x.value);
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

int64_t file_test_name(int16_t db, const test_name &n) {
  uint16_t flags = n.flags;
  if (n.kinds & tn_customer) flags |= get_name_customer;
  if (n.kinds & tn_vendor) flags |= get_name_vendor;
  if (n.kinds & tn_employee) flags |= get_name_employee;
  const int64_t name = file_test_record(db, get_name_table,
                                        {{1, 1, n.id},
                                         {2, 1, n.name1},
                                         {4, 1, n.address},
                                         {5, 1, n.city},
                                         {6, 1, n.state},
                                         {7, 1, n.zip},
                                         {9, 1, n.phone},
                                         {10, 1, n.note},
                                         {14, 1, n.status}},
                                        {}, {{-2, 2, flags}});
  if (!name) return 0;
  const struct {
    uint32_t bit;
    int16_t field;
    const char *table;
  } kinds[] = {{tn_customer, 1, get_customer_table},
               {tn_vendor, 2, get_vendor_table},
               {tn_employee, 3, get_employee_table}};
  memory_module *r = rcred(db, low_word(name), high_word(name));
  if (!r) return 0;
  for (const auto &k : kinds) {
    if (!(n.kinds & k.bit)) continue;
    const int64_t own = file_test_record(db, k.table, {}, {{1, 1, name}});
    fld_put_dint(r, k.field, 1, low_word(own), high_word(own));
  }
  const int64_t again = rcwrt(db, r);
  sb_free_module(r);
  return again ? name : 0;
}

void NameCompany::SetUp() {
  CompanyDb::SetUp();
  ASSERT_EQ(get_define_tables(db_), up_ok);
  // A new file's growth is only a notice.
  ASSERT_EQ(messages_besides("Expand database"), 0) << msg_log_text(0);
  pws_->screen_data = rctmp();
  ASSERT_NE(pws_->screen_data, nullptr);
  pws_->cur_prompt = 1;
  pws_->cur_line = 1;
}

void NameCompany::TearDown() {
  if (pws_->screen_data) sb_free_module(pws_->screen_data);
  pws_->screen_data = nullptr;
  CompanyDb::TearDown();
}

int64_t NameCompany::lookup(const std::string &text, uint32_t flags, int32_t kind) {
  set_prompt_text(text);
  pws_->pmt_ctl.exit_code = 1;
  pws_->pmt_ctl.end_key = 13;
  return getnam(flags, kind);
}

std::string NameCompany::prompt_text() const {
  return fld_text(pws_->screen_data, 1, 1);
}

void NameCompany::set_prompt_text(const std::string &text) {
  fld_put(pws_->screen_data, 1, 1, text.c_str());
}

std::string NameCompany::id_of(int64_t dma) const {
  memory_module *r = dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr;
  if (!r) return "";
  std::string id = fld_text(r, 1, 1);
  sb_free_module(r);
  return id;
}
