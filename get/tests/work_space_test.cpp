// The lookup library's block in a work space: made once, and its switches read from the
// settings at every call.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "get/get.h"
#include "rt/userprefs.h"
#include "testsupport/pws_env.h"

namespace {

// Reaches the library's block through its slot in the work space, so a test can compare or clear
// the pointer without calling the library's own accessor, which would make a missing block.
class get_block : public settings_env {
 protected:
  static get_data *block(PWS *w) { return static_cast<get_data *>(w->lib_data[lib_slot::get]); }
};

TEST_F(get_block, IsMadeOnceInTheCallingWorkSpace) {
  PWS *w = pws_preamble();
  get_data *b = block(w);
  ASSERT_NE(b, nullptr) << "CreatePWS makes it";
  ini_G_get();
  EXPECT_EQ(block(w), b);
  // With the slot emptied, ini_G_get has to allocate again, and it must do so in the current work
  // space.
  w->lib_data[lib_slot::get] = nullptr;
  ini_G_get();
  EXPECT_NE(block(w), nullptr);
  EXPECT_EQ(pws_count(), 1) << "ini_G_get made a work space of its own";
}

TEST_F(get_block, SwitchesFollowTheSettingsAtEveryCall) {
  struct Case {
    const char *key, *value;
    uint8_t get_data::*field;
    uint8_t expected;
  };
  // DIR ZERO ON HAND is inverted: its field is 1 when the setting is N. An empty value matches no
  // letter and gives 0.
  const Case cases[] = {
      {"INVENTORY SORT ALPHA", "Y", &get_data::inv_sort_alpha, 1},
      {"INVENTORY SORT ALPHA", "N", &get_data::inv_sort_alpha, 0},
      {"DIR ZERO ON HAND", "N", &get_data::dir_zero_on_hand, 1},
      {"DIR ZERO ON HAND", "Y", &get_data::dir_zero_on_hand, 0},
      {"DIR FLOWER", "Y", &get_data::dir_flower, 1},
      {"HIDE DORMANT", "Y", &get_data::hide_dormant, 1},
      {"HIDE DORMANT", "", &get_data::hide_dormant, 0},
      {"ZERO LOT DORMANT", "Y", &get_data::zero_lot_dormant, 1},
  };
  PWS *w = pws_preamble();
  for (const Case &c : cases) {
    // The block already exists here, so a changed field shows that the settings are read outside
    // the allocation branch.
    ASSERT_EQ(up_store_set(nullptr, c.key, c.value), up_ok);
    ini_G_get();
    EXPECT_EQ(block(w)->*c.field, c.expected) << c.key << "=" << c.value;
  }
  std::string long_key(200, 'K');
  ASSERT_EQ(up_store_set(nullptr, "INVENTORY CATEGORY KEY", long_key.c_str()), up_ok);
  ini_G_get();
  // One byte of the field is kept for the terminator.
  EXPECT_EQ(std::string(block(w)->inv_category_key),
            long_key.substr(0, sizeof block(w)->inv_category_key - 1))
      << "a long setting is cut to the block's field";
}

}  // namespace
