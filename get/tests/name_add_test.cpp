// The add screens' file key on the AR screen's prompts: an empty or taken ID number is refused
// with the cursor held, a new one is filed with its customer record and handed to the screen
// that opened this one.
#include <fstream>
#include <sstream>
#include <string>

#include "common/get.h"
#include "common/pws_flags.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "testsupport/name_company.h"
#include "testsupport/screen_env.h"

namespace {

class NameAdd : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    ASSERT_NE(file_test_name(db_, {"ACME", "Acme Hardware", tn_customer}), 0);
    std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/ar.scr");
    std::stringstream text;
    text << in.rdbuf();
    source_ = text.str();
    scr_output_init(&out_);
    ASSERT_TRUE(compile_screen_into(pws_.get(), &out_, "ar.scr", source_));
    msg_log_clear();
  }
  void TearDown() override {
    pws_->screen_rec = nullptr;
    scr_output_free(&out_);
    NameCompany::TearDown();
  }
  void type(const char *label, const char *value) {
    const uint16_t p = pmtlbl(label);
    ASSERT_NE(p, 0) << label;
    fld_put(pws_->screen_data, static_cast<int16_t>(p), 1, value);
  }

  std::string source_;
  scr_output out_{};
};

TEST_F(NameAdd, TheFileKeyRefusesAnEmptyOrTakenIdAndFilesANewOne) {
  PWS parent{};
  pws_->parent_pws = &parent;
  struct Case {
    const char *id;
    int32_t filed;
    const char *said;
  };
  const Case cases[] = {{"", 0, "Type the ID number"},
                        {"acme", 0, "The ID number ACME is already used."},
                        {"newco", 1, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    msg_log_clear();
    pws_->pws_flags1 &= ~(pws1_stay | pws1_end_screen);
    type("ID", c.id);
    type("NAME1", "New Company");
    type("CITY", "Springfield");
    EXPECT_EQ(get_file_name("1"), c.filed);
    if (c.said) {
      EXPECT_GE(msg_log_find(c.said), 0);
      EXPECT_NE(pws_->pws_flags1 & pws1_stay, 0u);
      EXPECT_EQ(parent.handoff_dma, 0);
    } else {
      EXPECT_EQ(log_count(), 0) << msg_log_text(0);
      EXPECT_NE(pws_->pws_flags1 & pws1_end_screen, 0u);
      ASSERT_NE(parent.handoff_dma, 0);
      EXPECT_EQ(id_of(parent.handoff_dma), "NEWCO");
    }
  }
  pws_->parent_pws = nullptr;
  // The filed name is found through its indexes, as a customer.
  const int64_t filed = parent.handoff_dma;
  pws_->screen_rec = nullptr;
  EXPECT_EQ(lookup("NEWCO", get_nam_quiet | get_nam_no_card, get_kind_customer), filed);
  EXPECT_EQ(globals_block()->shared_result & get_ui_wrong_kind, 0);
  msg_script_answer("1");
  EXPECT_EQ(lookup("NEW COMP*", 0, get_kind_customer), filed) << "by its name on index 2";
}

}  // namespace
