// Test support for the lookups: the company with the lookups' tables, names filed into it, and
// the prompt a lookup reads.
#include "testsupport/name_company.h"

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"

namespace {

// Files names, accounts and jobs as records of the company and runs the name and account lookups
// on them. New records go through file_test_record; those whose links depend on their own address,
// or vary in number, are then read back and written again. The fixtures share one scratch record
// in the work space as the prompt: a lookup's text is put there before the call, and prompt_text
// reads what is there afterwards. GlCompany adds a chart whose addresses are kept by number.
bool put_raw(memory_module *r, int16_t item, int16_t width, int64_t value) {
  uint8_t bytes[8];
  // Low byte first, so the first width bytes hold the value: 10000 in width 4 is 10 27 00 00 in
  // hex. A value too large for its width loses its high bytes.
  put_i64le(bytes, value);
  return fld_put(r, item, width, reinterpret_cast<const char *>(bytes)) == fld_ok;
}

}  // namespace

// Finds the table's file, fills a new record in memory and writes it once. The result is the
// address rcwrt gives, or 0 when the table is unknown, no record could be made or the write
// failed. The memory copy is freed whether or not the write succeeded. In raws, a negative item
// takes a width in bytes where a text takes an element.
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

// Takes the name's address, not the customer's: link 1 of the name record leads to the customer
// record, and the changes are made there. A name filed without tn_customer has 0 in that link, so
// nothing is written and the result is false.
bool change_test_customer(int16_t db, int64_t name, std::initializer_list<test_field> texts,
                          std::initializer_list<test_link> links,
                          std::initializer_list<test_raw> raws) {
  memory_module *n = rcred(db, low_word(name), high_word(name));
  if (!n) return false;
  const int64_t customer = fld_dint(n, 1, 1);
  sb_free_module(n);
  memory_module *c = customer ? rcred(db, low_word(customer), high_word(customer)) : nullptr;
  if (!c) return false;
  for (const test_field &f : texts) fld_put(c, f.field, f.element, f.text);
  for (const test_link &l : links)
    fld_put_dint(c, l.field, l.element, low_word(l.value), high_word(l.value));
  for (const test_raw &x : raws) put_raw(c, x.item, x.width, x.value);
  const bool written = rcwrt(db, c) != 0;
  sb_free_module(c);
  return written;
}

// The name and its customer, vendor or employee record point at each other, so the name is filed
// first to get an address, each own record is filed with a link to it, and the name is written
// again with the links back. For tn_customer | tn_vendor, links 1 and 2 are set and link 3 is left
// alone.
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

int64_t file_test_account(int16_t db, const test_account &a) {
  // A number that starts with a dot is a center: ".10" gets get_acct_center without the test
  // asking, "4000" does not.
  const uint32_t flags = a.flags | (a.number[0] == '.' ? get_acct_center : 0);
  const int64_t dma =
      file_test_record(db, get_gl_table, {{1, 1, a.number}, {2, 1, a.description}, {11, 1, a.note}},
                       {}, {{-20, 4, flags}});
  if (!dma || a.allowed.empty()) return dma;
  // The allowed centers are a vector of any length, which the fixed lists of file_test_record
  // cannot take, so they are added in a second write. Elements count from 1, hence i + 1. If this
  // write fails the result is 0 although the account is on file.
  memory_module *r = rcredl(db, low_word(dma), high_word(dma));
  if (!r) return 0;
  for (size_t i = 0; i < a.allowed.size(); ++i)
    fld_put_dint(r, 3, static_cast<int16_t>(i + 1), low_word(a.allowed[i]),
                 high_word(a.allowed[i]));
  return rcwrtd(db, r) ? dma : 0;
}

int64_t file_test_job(int16_t db, const test_job &j) {
  const int64_t dma = file_test_record(db, get_job_table, {{1, 1, j.number}, {2, 1, j.description}},
                                       {}, {{-2, 2, j.flags}});
  if (!dma) return 0;
  memory_module *r = rcredl(db, low_word(dma), high_word(dma));
  if (!r) return 0;
  // The parent must already be filed, as its address is stored here; 0 means a job at the top and
  // leaves the link unset.
  if (j.parent) fld_put_dint(r, 6, 1, low_word(j.parent), high_word(j.parent));
  for (size_t i = 0; i < j.centers.size(); ++i)
    fld_put_dint(r, 20, static_cast<int16_t>(i + 1), low_word(j.centers[i]),
                 high_word(j.centers[i]));
  return rcwrtd(db, r) ? dma : 0;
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
  // TearDown runs even when an assertion ended SetUp early, so there may be no record to free.
  if (pws_->screen_data) sb_free_module(pws_->screen_data);
  pws_->screen_data = nullptr;
  CompanyDb::TearDown();
}

int64_t NameCompany::lookup(const std::string &text, uint32_t flags, int32_t kind) {
  set_prompt_text(text);
  // The prompt is made to look as if the user had just left it with Enter (13).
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
  // Copied into a string before the record that holds the text is freed.
  std::string id = fld_text(r, 1, 1);
  sb_free_module(r);
  return id;
}

void GlCompany::SetUp() {
  NameCompany::SetUp();
  const test_account accounts[] = {
      {".10", "East"},  {".20", "West"},    {".30", "North"},
      {".40", "South"}, {".50", "Central"}, {"4000", "Sales", 0, {}, "Posted daily"},
  };
  for (const test_account &a : accounts) chart_[a.number] = file_test_account(db_, a);
  // From here on the order matters: an entry that names chart_[...] needs that record filed
  // already, because the lookup of a missing number yields 0. The jobs form a chain, ROOT over MID
  // over SUB over LEAF, where SUB has no centers of its own.
  chart_["4100"] = file_test_account(db_, {"4100", "Service", 0, {chart_[".10"]}});
  chart_["5000"] = file_test_account(db_, {"5000", "Payroll", get_acct_needs_center});
  chart_["6000"] = file_test_account(db_, {"6000", "Totals", get_acct_non_postable});
  chart_["7000"] = file_test_account(db_, {"7000", "Old sales", get_acct_dormant});
  chart_["ROOT"] = file_test_job(db_, {"ROOT", "East region", 0, {chart_[".10"]}});
  chart_["MID"] =
      file_test_job(db_, {"MID", "Main street", chart_["ROOT"], {chart_[".20"], chart_[".30"]}});
  chart_["SUB"] = file_test_job(db_, {"SUB", "Second floor", chart_["MID"]});
  chart_["LEAF"] =
      file_test_job(db_, {"LEAF", "Wiring", chart_["SUB"], {chart_[".30"], chart_[".40"]}});
  chart_["CLOSED"] = file_test_job(db_, {"CLOSED", "Finished work", 0, {}, 0x1});
  chart_["STORE"] = file_test_job(db_, {"STORE", "Storage"});
  chart_["CLASSA"] = file_test_job(db_, {"CLASSA", "Electrical class", 0, {}, get_job_class});
  for (const auto &[number, dma] : chart_) ASSERT_NE(dma, 0) << number;
  msg_log_clear();
  globals_block()->shared_result = 0;
}

int64_t GlCompany::gl_lookup(const std::string &text, uint32_t flags, RelGL *gl) {
  set_prompt_text(text);
  pws_->pmt_ctl.exit_code = 1;
  pws_->pmt_ctl.end_key = 13;
  return getgl(flags, gl);
}

// Uses find, so asking for an unknown number gives 0 and adds no entry to chart_.
int64_t GlCompany::at(const std::string &number) const {
  const auto it = chart_.find(number);
  return it == chart_.end() ? 0 : it->second;
}

std::string GlCompany::numbers(const RelGL &gl) const {
  std::string t;
  for (int64_t dma : {gl.gl_account, gl.center1, gl.center2, gl.center3, gl.center4, gl.gl_job}) {
    std::string n = "-";
    for (const auto &[number, at] : chart_)
      if (dma && at == dma) n = number;
    if (dma && n == "-") n = "?";
    t += (t.empty() ? "" : " ") + n;
  }
  return t;
}
