// "Add it now" end to end: a customer prompt whose lookup finds nothing opens the AR screen of
// the product library; the name typed into it is filed with its customer record and its
// address comes back to the prompt that asked.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "get/tests/session_desk.h"
#include "host/session.h"

namespace {

// A desk with one customer prompt that runs the customer lookup.
const char desk_screen[] = R"(screen CustDesk
number 9310
prompt CU
  text "Customer"
  patch 10 10 80 20
  picture "************"
  mask 90 10 150 20
  when (enter) get,getar
)";

constexpr uint16_t key_f10 = 320;

// One element's text (fld_text gives it up to the separator that ends it).
std::string element(memory_module *r, int16_t field, int16_t e) {
  std::string t = fld_text(r, field, e);
  return t.substr(0, t.find('\xFF'));
}

class AddName : public SessionDesk {
 protected:
  void SetUp() override { start("vanta_addname_", desk_screen); }
};

TEST_F(AddName, ANameNotFoundIsAddedOnTheArScreenAndHandedBack) {
  PWS *desk = nullptr;
  ASSERT_EQ(session_open(s_, "CUSTDESK", &desk), session_ok);
  session_answer("0");  // the list of similar names is empty: nothing chosen
  session_answer("Y");  // "?Name not found - add it now"
  ASSERT_EQ(session_keys(s_, desk, "NEWCO\r"), session_ok);
  PWS *ar = nullptr;
  ASSERT_EQ(session_follow(s_, desk, session_wait_ms, &ar), session_idle);
  ASSERT_NE(ar, nullptr);
  EXPECT_STREQ(ar->screen_name, "AR");
  EXPECT_GE(msg_log_find("?Name not found - add it now"), 0);

  ASSERT_EQ(session_keys(s_, ar,
                         "newco\tNew Company\t\t1 Main Street\t\tSpringfield\tIL\t"
                         "627011234\t2175550199\t"),
            session_ok);
  ASSERT_EQ(session_wait(s_, ar, session_wait_ms), session_idle);
  EXPECT_EQ(value(ar, "CITY"), "Springfield");
  ASSERT_EQ(session_key(s_, ar, key_f10), session_ok);
  ASSERT_EQ(session_wait(s_, ar, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_idle);

  // The name is filed under its ID, with a customer record that links back to it.
  char filed[300] = {};
  const char *key[] = {"NEWCO"};
  ASSERT_EQ(session_record(s_, "NAME", key, 1, filed, sizeof filed), session_ok);
  memory_module *data = session_data(s_, desk);
  ASSERT_NE(data, nullptr);
  const int64_t handed = fld_dint(data, static_cast<int16_t>(session_prompt(s_, desk, "CU")), 1);
  ASSERT_NE(handed, 0) << "the new name's address is the prompt's value";
  memory_module *name = rcred(db_, low_word(handed), high_word(handed));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(element(name, 1, 1), "NEWCO");
  EXPECT_EQ(element(name, 2, 1), "New Company");
  EXPECT_EQ(element(name, 7, 1), "627011234");
  const int64_t customer = fld_dint(name, get_kind_customer, 1);
  sb_free_module(name);
  ASSERT_NE(customer, 0);
  memory_module *c = rcred(db_, low_word(customer), high_word(customer));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(fld_dint(c, 1, 1), handed);
  sb_free_module(c);
  EXPECT_EQ(value(desk, "CU"), "NEWCO") << "the prompt shows the new name's ID";
  EXPECT_EQ(desk->handoff_dma, 0);
}

}  // namespace
