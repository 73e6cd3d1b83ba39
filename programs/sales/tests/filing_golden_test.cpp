// The records the order and quotation screens' filing writes, kept as a golden file: a sales
// order of two lines filed, a quotation filed, and an order made from the quotation by its number
// typed in "From quote" and filed. The documents, the items and the serial record are compared
// byte for byte (addresses named) with programs/common/tests/golden/sales_documents.txt.
#include <gtest/gtest.h>

#include <string>

#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/sysbase.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/golden_records.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"

namespace {

constexpr uint32_t right_start = 0x1, right_add = 0x2, right_edit = 0x4;

class SalesDocumentsGolden : public sales_test::sales_session_test {
 protected:
  int32_t file(PWS *w) {
    scr_drive_hold hold(w, "Y");
    if (!hold.held()) return hold.result();
    return scr_drive_call(hold.get(), order(w) ? "ordering" : "quote", "file", nullptr, nullptr);
  }
  void line(PWS *w, uint16_t n, const char *quantity, const char *number, int64_t item,
            const char *price) {
    put(w, "QO", quantity, -1, n);
    put(w, "IN", number, item, n);
    put(w, "DS", number, -1, n);
    put(w, "UP", price, -1, n);
  }
  void changed(PWS *w) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    if (order(w)) order_block(w)->changed = 1;
  }
  // Files the document on w and leaves its screen: the one then on file under number (which:
  // ord_find_orders or ord_find_quotes), 0 when none is.
  int64_t filed(PWS *w, const std::string &number, int32_t which) {
    EXPECT_EQ(file(w), drive_ok);
    const int64_t dma = ord_find_number(db_, number.c_str(), which, 0, nullptr);
    EXPECT_NE(dma, 0) << number << ": " << msg_log_text(0);
    msg_script_answer("Y");
    escape(w);
    return dma;
  }
};

TEST_F(SalesDocumentsGolden, AnOrderAQuotationAndAnOrderFromItWriteTheKeptRecords) {
  start("vanta_sogolden", right_start | right_add | right_edit);
  const int64_t acme = file_test_name(db_, {"ACME01", "Acme Supply", tn_customer});
  ASSERT_NE(acme, 0);
  const int64_t bolt = file_test_item(db_, {"BOLT-10", "Bolt"});
  const int64_t mower = file_test_item(db_, {"MOWER-21", "Mower"});
  const int64_t serial = file_test_aux(db_, {"MW21-0481", get_aux_serial, mower, 0, 10000});
  ASSERT_NE(serial, 0);
  ASSERT_EQ(smod_store_number(db_, "so", "so", 0, globals_block()->station_id, "5001"), 0);
  ASSERT_EQ(smod_store_number(db_, "quote", "qn", 0, globals_block()->station_id, "7001"), 0);

  // The order: three bolts and the mower by its serial number.
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  put(w, "SO", "5001");
  put(w, "NM", "ACME01", acme);
  line(w, 1, "3", "BOLT-10", bolt, "149500");
  line(w, 2, "1", "MOWER-21", mower, "3500000");
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const auto p = static_cast<int16_t>(session_prompt(s_, w, "IN") + 1);
    fld_put_dint(session_data(s_, w), p, 2, low_word(serial), high_word(serial));
  }
  changed(w);
  const int64_t order_dma = filed(w, "5001", ord_find_orders);
  ASSERT_NE(order_dma, 0);

  // The quotation: two bolts.
  w = open("QUOTE");
  ASSERT_NE(w, nullptr);
  put(w, "QN", "7001");
  put(w, "NM", "ACME01", acme);
  put(w, "FL", "");
  line(w, 1, "2", "BOLT-10", bolt, "149500");
  changed(w);
  const int64_t quote = filed(w, "7001", ord_find_quotes);
  ASSERT_NE(quote, 0);

  // The order made from it, its number typed in "From quote" 14 Tabs past the customer.
  w = open();
  ASSERT_NE(w, nullptr);
  msg_log_clear();
  ASSERT_EQ(session_keys(s_, w, "ACME01\t\t\t\t\t\t\t\t\t\t\t\t\t\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(w->cur_prompt, session_prompt(s_, w, "QT"));
  ASSERT_EQ(session_keys(s_, w, "7001\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(link(w, "QT"), quote);
  const int64_t made = filed(w, value(w, "SO"), ord_find_orders);
  ASSERT_NE(made, 0);
  msg_log_clear();

  golden_records g(db_);
  g.name(acme, "customer ACME01");
  g.keep({{"order 5001", order_dma},
          {"quotation 7001", quote},
          {"order from 7001", made},
          {"item BOLT-10", bolt},
          {"item MOWER-21", mower},
          {"serial MW21-0481", serial}});
  g.dump();
  EXPECT_TRUE(g.matches("sales_documents.txt"));
}

}  // namespace
