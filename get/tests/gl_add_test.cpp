// The GL add screen's file key on its own prompts: an empty or taken number is refused with the
// cursor held, and what is filed is handed to the screen that opened the add screen and found
// by the lookups afterwards.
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

class GlAdd : public GlCompany {
 protected:
  void TearDown() override {
    pws_->screen_rec = nullptr;
    pws_->parent_pws = nullptr;
    scr_output_free(&out_);
    GlCompany::TearDown();
  }
  void open_screen(const char *file) {
    std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/" + file);
    std::stringstream text;
    text << in.rdbuf();
    scr_output_free(&out_);
    scr_output_init(&out_);
    ASSERT_TRUE(compile_screen_into(pws_.get(), &out_, file, text.str()));
    pws_->parent_pws = &parent_;
  }
  void type(const char *label, const char *value) {
    const uint16_t p = pmtlbl(label);
    ASSERT_NE(p, 0) << label;
    fld_put(pws_->screen_data, static_cast<int16_t>(p), 1, value);
  }
  // Runs the file key on what was typed: the address handed back, 0 when refused.
  int64_t file(int32_t (*key)(const char *), const char *said) {
    msg_log_clear();
    parent_.handoff_dma = 0;
    pws_->pws_flags1 &= ~(pws1_stay | pws1_end_screen);
    const int32_t filed = key("");
    if (said) {
      EXPECT_EQ(filed, 0);
      EXPECT_GE(msg_log_find(said), 0) << msg_log_text(0);
      EXPECT_NE(pws_->pws_flags1 & pws1_stay, 0u);
      EXPECT_EQ(parent_.handoff_dma, 0);
    } else {
      EXPECT_EQ(filed, 1);
      EXPECT_EQ(log_count(), 0) << msg_log_text(0);
      EXPECT_NE(pws_->pws_flags1 & pws1_end_screen, 0u);
    }
    return parent_.handoff_dma;
  }
  // The lookups run on the plain prompt again.
  void leave_screen() {
    pws_->screen_rec = nullptr;
    pws_->parent_pws = nullptr;
  }

  PWS parent_{};
  scr_output out_{};
};

TEST_F(GlAdd, TheAccountFileKeyFilesANewAccountOrCenter) {
  open_screen("gl.scr");
  struct Case {
    const char *number;
    const char *said;
  };
  const Case cases[] = {{"", "Type the account number."},
                        {"4000", "The account number 4000 is already used."},
                        {" .sa ", nullptr},
                        {"4200", nullptr}};
  int64_t filed[4] = {};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].number);
    type("NUMBER", cases[i].number);
    type("DESC", "Added here");
    type("NOTE", "New this year");
    filed[i] = file(get_file_account, cases[i].said);
  }
  const int64_t center = filed[2], account = filed[3];
  ASSERT_NE(center, 0);
  ASSERT_NE(account, 0);
  leave_screen();
  RelGL gl{};
  EXPECT_EQ(gl_lookup("4200.SA", get_gl_no_card, &gl), account);
  EXPECT_EQ(gl.center1, center) << "a number beginning with '.' is filed as a center";
  EXPECT_EQ(prompt_text(), "4200.SA");
  gl_lookup("4200", 0, &gl);
  EXPECT_GE(msg_log_find("New this year"), 0) << "the note is on the card";
}

}  // namespace
