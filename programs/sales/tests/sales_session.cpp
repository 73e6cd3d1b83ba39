#include "sales_session.h"

#include <cstdlib>
#include <filesystem>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "programs/common/order_record.h"
#include "screen/drive/drive.h"

namespace sales_test {

void sales_session_test::start(const char *prefix, uint32_t rights, const start_options &o) {
  std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  folder_ = name;
  folders_.push_back(name);
  if (!tmpdir_kept_) {
    if (const char *tmp = getenv("TMPDIR")) old_tmpdir_ = tmp;
    tmpdir_kept_ = true;
  }
  setenv("TMPDIR", name.c_str(), 1);
  msg_log_clear();
  msg_script_clear();
  ASSERT_EQ(session_make_company(name.c_str(), "ACME", o.sources, o.source_count), session_ok)
      << msg_log_text(0);
  session_options so{};
  so.company = name.c_str();
  ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
  db_ = static_cast<int16_t>(db_current());
  ASSERT_GT(db_, 0);
  ASSERT_EQ(up_define_store_tables(db_), up_ok);
  ASSERT_EQ(ord_define_table(db_), up_ok);
  if (o.lookup_tables) {
    ASSERT_EQ(get_define_tables(db_), up_ok);
  }
  up_sign_on(clerk);
  ASSERT_EQ(up_store_set_access(clerk, o.access), up_ok);
  ASSERT_EQ(up_store_set_right(clerk, sales_rights_class, order_right_item, rights), up_ok);
  if (o.quote_rights) {
    ASSERT_EQ(up_store_set_right(clerk, sales_rights_class, quote_right_item, rights), up_ok);
  }
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
}

void sales_session_test::stop() {
  if (s_) {
    EXPECT_EQ(session_stop(s_), 0);
  }
  s_ = nullptr;
}

void sales_session_test::TearDown() {
  stop();
  msg_script_clear();
  up_sign_on("");
  if (!old_tmpdir_.empty())
    setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::error_code ec;
  for (const std::string &f : folders_) std::filesystem::remove_all(f, ec);
}

int64_t sales_session_test::file_doc(const char *number, const std::vector<doc_line> &lines,
                                     bool quote, int64_t salesman, const char *po) {
  memory_module *r = rcalc(db_, ord_file(db_));
  fld_put(r, ord_fld_number, 1, number);
  fld_put(r, ord_fld_description, 1, number);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto at = static_cast<int16_t>(i + 1);
    fld_put(r, ord_fld_quantity, at, lines[i].quantity);
    fld_put(r, ord_fld_unit_price, at, lines[i].price);
    if (lines[i].tax) fld_put(r, ord_fld_tax, at, lines[i].tax);
    if (lines[i].open) fld_put(r, ord_fld_open_qty, at, lines[i].open);
  }
  if (po) fld_put(r, ord_fld_po, 1, po);
  if (quote) ord_set_flags(r, ord_flag_quote);
  if (salesman) ord_set_link(r, ord_link_salesman, 1, salesman);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0) << number;
  return dma;
}

void sales_session_test::put(PWS *w, const char *label, uint16_t line, const char *text,
                             int64_t link) {
  scr_drive_hold hold(w);
  ASSERT_TRUE(hold.held());
  const auto p = static_cast<int16_t>(session_prompt(s_, w, label));
  ASSERT_NE(p, 0) << label;
  fld_put(session_data(s_, w), p, static_cast<int16_t>(line), text);
  if (link >= 0)
    fld_put_dint(session_data(s_, w), p, static_cast<int16_t>(line), low_word(link),
                 high_word(link));
}

std::string sales_session_test::value(PWS *w, const char *label, uint16_t line) {
  // Long enough for a line's description of several text lines.
  char v[2100] = {};
  return session_value(s_, w, session_prompt(s_, w, label), line, v, sizeof v);
}

int64_t sales_session_test::link(PWS *w, const char *label, uint16_t line) {
  return fld_dint(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, label)),
                  static_cast<int16_t>(line));
}

std::string sales_session_test::column(PWS *w, const char *label, uint16_t lines) {
  std::string out;
  for (uint16_t l = 1; l <= lines; ++l) out += (l > 1 ? "|" : "") + value(w, label, l);
  return out;
}

PWS *sales_session_test::open(const char *screen) {
  PWS *w = nullptr;
  EXPECT_EQ(session_open(s_, screen, &w), session_ok) << msg_log_text(0);
  return w;
}

void sales_session_test::escape(PWS *w) {
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  session_wait(s_, w, session_wait_ms);
}

int64_t sales_session_test::salesman(const char *name, const char *user) {
  memory_module *r = rcalc(db_, dadfil(db_, get_name_table));
  EXPECT_NE(r, nullptr);
  fld_put(r, 1, 1, name);
  fld_put(r, 3, 1, user);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0);
  return dma;
}

sales_session_test::salesmen sales_session_test::start_limited(const char *prefix,
                                                               uint32_t rights) {
  start(prefix, rights | right_limit_salesman_view);
  if (HasFatalFailure()) return {};
  EXPECT_EQ(up_store_set(nullptr, "LSV", "Y"), up_ok);
  return {salesman("SAM", clerk), salesman("OTTO", "OTHER")};
}

bool sales_session_test::shown(const char *part) {
  return msg_log_find(part) >= 0;
}

}  // namespace sales_test
