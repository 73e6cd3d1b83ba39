// "Add it now" for items end to end: an item prompt whose lookup finds nothing opens the
// INVENTORY screen of the product library, an unknown lot the INVENTORY AUX screen (which starts
// with the item of the lookup); what is filed there comes back to the prompt that asked. The
// auxiliary screen answers to both of its spellings.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/library_ids.h"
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

// A desk with one item prompt that runs the item lookup.
const char desk_screen[] = R"(screen ItemDesk
number 9311
libraries probe
prompt IN
  text "Item"
  patch 10 10 80 20
  picture "**************************************"
  mask 90 10 300 20
  when (enter) probe,item
)";

constexpr uint16_t key_f10 = 320;
constexpr uint16_t key_esc = 27;

// What the desk's lookup found: the item and the three records.
std::atomic<int64_t> found[4];

int32_t desk_item(const char *) {
  int64_t item = 0, aux[3] = {};
  getinv(get_inv_no_card, &item, &aux[0], &aux[1], &aux[2], nullptr);
  found[0] = item;
  for (int i = 0; i < 3; ++i) found[i + 1] = aux[i];
  return 0;
}
const sb_export probe_exports[] = {{1, "item", desk_item}};

std::string element(memory_module *r, int16_t field, int16_t e) {
  std::string t = fld_text(r, field, e);
  return t.substr(0, t.find('\xFF'));
}

class AddItem : public SessionDesk {
 protected:
  void SetUp() override {
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, 1), sb_ok);
    start("vanta_additem_", desk_screen);
    if (HasFatalFailure()) return;
    // The clerk may use serial numbers and lots; the company keeps no settings table.
    ASSERT_EQ(up_store_load(folder_.c_str()), up_ok);
    up_sign_on("CLERK");
    ASSERT_EQ(up_store_set_access("CLERK", 0x400000), up_ok);
    ASSERT_EQ(up_store_set_right("CLERK", 8, 11, 0x1), up_ok);
  }
  void TearDown() override {
    up_sign_on("");
    up_store_unload();
    SessionDesk::TearDown();
    sb_unregister_exports(lib_probe);
  }

  // Types text into the desk's prompt; the add screen the lookup opened, after "Y".
  PWS *lookup_opens_add_screen(PWS *desk, const char *text, const char *question) {
    session_answer("Y");
    EXPECT_EQ(session_keys(s_, desk, text), session_ok);
    PWS *add = nullptr;
    EXPECT_EQ(session_follow(s_, desk, session_wait_ms, &add), session_idle);
    EXPECT_GE(msg_log_find(question), 0) << msg_log_text(0);
    return add;
  }
  void file(PWS *add, PWS *desk) {
    ASSERT_EQ(session_key(s_, add, key_f10), session_ok);
    ASSERT_EQ(session_wait(s_, add, session_wait_ms), session_ended) << msg_log_text(0);
    ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_idle);
  }
};

TEST_F(AddItem, AnItemAndALotNotFoundAreAddedOnTheirScreensAndHandedBack) {
  PWS *desk = nullptr;
  ASSERT_EQ(session_open(s_, "ITEMDESK", &desk), session_ok);
  PWS *add = lookup_opens_add_screen(desk, "ROSE9\r", "?Item not found - add it now");
  ASSERT_NE(add, nullptr);
  EXPECT_STREQ(add->screen_name, "INVENTORY");
  ASSERT_EQ(session_keys(s_, add, "rose9\tYellow roses\tp-77\tflower\t"), session_ok);
  ASSERT_EQ(session_wait(s_, add, session_wait_ms), session_idle);
  file(add, desk);
  const int64_t item = found[0];
  ASSERT_NE(item, 0) << "the new item's address comes back to the lookup";
  memory_module *r = rcred(db_, low_word(item), high_word(item));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(element(r, 1, 1), "ROSE9");
  EXPECT_EQ(element(r, 2, 1), "Yellow roses");
  EXPECT_EQ(element(r, 3, 1), "P-77");
  EXPECT_EQ(element(r, 26, 1), "FLOWER");
  sb_free_module(r);
  EXPECT_EQ(value(desk, "IN"), "ROSE9");

  // The lot's screen starts with the item of the lookup; the lot is filed under it.
  ASSERT_EQ(session_key(s_, desk, key_esc), session_ok);
  ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_ended);
  ASSERT_EQ(session_open(s_, "ITEMDESK", &desk), session_ok);
  add = lookup_opens_add_screen(desk, "ROSE9.LOTA\r", "?Aux item not found - add it now");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(value(add, "ITEM"), "ROSE9");
  ASSERT_EQ(session_keys(s_, add, "lota\tl\t"), session_ok);
  ASSERT_EQ(session_wait(s_, add, session_wait_ms), session_idle);
  file(add, desk);
  EXPECT_EQ(found[0], item);
  const int64_t lot = found[2];
  ASSERT_NE(lot, 0) << "the new lot comes back in the lot's place";
  r = rcred(db_, low_word(lot), high_word(lot));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(element(r, 1, 1), "LOTA");
  EXPECT_EQ(fld_dint(r, 2, 1), item);
  EXPECT_EQ(fld_dint(r, -2, 2), get_aux_lot);
  sb_free_module(r);
  EXPECT_EQ(value(desk, "IN"), "ROSE9.LOTA");
}

TEST_F(AddItem, TheAuxiliaryScreenAnswersToBothSpellings) {
  for (const char *name : {"InventoryAux", "inventory aux", "INVENTORY AUX"}) {
    SCOPED_TRACE(name);
    PWS *w = nullptr;
    ASSERT_EQ(session_open(s_, name, &w), session_ok) << msg_log_text(0);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(session_prompt(s_, w, "KIND"), 0);
    ASSERT_EQ(session_key(s_, w, key_esc), session_ok);
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
  }
}

}  // namespace
