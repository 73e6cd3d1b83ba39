/*
 * Starts a test company with a host session, signs a user on with chosen rights, and files the
 * orders, quotations and salesmen a test needs. start comes first, because it fills the session s_
 * and the database number db_ that the other methods use. Documents and salesmen are written
 * straight to the tables through db_, while put and escape act on an open work space through s_.
 * TearDown ends the company and the session together.
 */
#include "sales_session.h"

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
  company_session_options co;
  co.sources = o.sources;
  co.source_count = o.source_count;
  // The lookup tables are left out here and defined below only when the options ask for them.
  co.lookup_tables = false;
  // A fatal failure returns from start alone, so a caller that goes on must check HasFatalFailure,
  // as start_limited does.
  ASSERT_NO_FATAL_FAILURE(company_.start(prefix, &s_, &db_, co));
  ASSERT_EQ(ord_define_table(db_), up_ok);
  if (o.lookup_tables) {
    ASSERT_EQ(get_define_tables(db_), up_ok);
  }
  if (o.quote_rights)
    company_session::sign_on(o.access, {{sales_rights_class, order_right_item, rights},
                                        {sales_rights_class, quote_right_item, rights}});
  else
    company_session::sign_on(o.access, {{sales_rights_class, order_right_item, rights}});
}

void sales_session_test::stop() {
  company_session::stop(&s_);
}

void sales_session_test::TearDown() {
  company_.end(&s_);
}

// Orders and quotations share one table; the quote flag tells them apart. A null tax, open
// quantity or po leaves its field unwritten, and salesman 0 sets no link.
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
  // Held so that the session does not work on the data while it is being written.
  scr_drive_hold hold(w);
  ASSERT_TRUE(hold.held());
  const auto p = static_cast<int16_t>(session_prompt(s_, w, label));
  ASSERT_NE(p, 0) << label;
  fld_put(session_data(s_, w), p, static_cast<int16_t>(line), text);
  // A negative link means text only; 0 is written as a link.
  if (link >= 0)
    fld_put_dint(session_data(s_, w), p, static_cast<int16_t>(line), low_word(link),
                 high_word(link));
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
  // Without a session and database the salesmen could not be filed, so the empty result goes back
  // at once.
  if (HasFatalFailure()) return {};
  EXPECT_EQ(up_store_set(nullptr, "LSV", "Y"), up_ok);
  // Two salesmen with different users, so a test can tell the documents of one from those of the
  // other.
  return {salesman("SAM", clerk), salesman("OTTO", "OTHER")};
}

}  // namespace sales_test
