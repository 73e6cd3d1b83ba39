// The sales invoice and the point of sale opened from the demo menu headless: a new invoice
// with the demo's number, terms, ship via and accounts, every caption and value of the page
// shown drawn whole inside its cell, and the invoice's second page without its lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/input_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/field.h"
#include "host/session.h"
#include "rt/error.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"

namespace fs = std::filesystem;

namespace {

using demo_env::name_of;

constexpr uint16_t key_ctrl_pgdn = 451 + 8;  // the Ctrl block's page down

constexpr char prefix[] = "demo_invoice_screens_";

class InvoiceScreens : public demo_env::menu_session_test<prefix> {
 protected:
  png_image shot(PWS *w, const char *name) {
    const std::string path = (dir_ / name).string();
    EXPECT_EQ(session_screenshot(s_, w, path.c_str()), session_ok);
    return png_image(path);
  }
  // The prompts shown on page (0: every page, the others on it), with a caption.
  static bool on_page(const prompt_rec *p, int page) {
    if (!p || p->shown == 1 || (p->flags & pr_hidden)) return false;
    return p->page == 0 || p->page == page;
  }
  // Every caption of the page: ink inside its cell, none at its right edge (nothing cut off).
  void captions_whole(PWS *w, const png_image &p, int page) {
    int seen = 0;
    for (uint16_t n = 1; n <= w->maxprompt; ++n) {
      const prompt_rec *r = pws_prompt_slot(w, n);
      if (!on_page(r, page) || r->patch.width < 8 || r->patch.height < 8) continue;
      std::string text = fld_text(w->screen_rec, scr_field::patch_text, n);
      text = text.substr(0, text.find('\xFF'));  // this prompt's element only
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      const prompt_cell &c = r->patch;
      const int x1 = c.x + c.width, y1 = c.y + c.height;
      ASSERT_LE(x1, p.width);
      ASSERT_LE(y1, p.height);
      const ink k = ink_in(p, c.x + 1, c.y + 2, x1 - 1, y1 - 2, p.at(x1 - 2, y1 - 3));
      EXPECT_GT(k.rows, 5) << text << " (prompt " << n << ")";
      EXPECT_LT(k.right, x1 - 3) << text << " (prompt " << n << ") is cut off";
      ++seen;
    }
    EXPECT_GT(seen, 20) << "captions checked on page " << page;
  }
  // The value of label, drawn inside its input cell.
  void value_drawn(PWS *w, const png_image &p, const char *label) {
    const prompt_rec *r = pws_prompt_slot(w, session_prompt(s_, w, label));
    ASSERT_NE(r, nullptr) << label;
    const prompt_cell &c = r->mask;
    const int x1 = c.x + c.width, y1 = c.y + std::min<int>(c.height, 24);
    const ink k = ink_in(p, c.x + 2, c.y + 2, x1 - 2, y1 - 2, p.at(x1 - 3, c.y + 3));
    EXPECT_GT(k.rows, 5) << label << " \"" << value(w, label) << "\"";
    EXPECT_LT(k.right, x1 - 3) << label << " \"" << value(w, label) << "\" is cut off";
  }
};

TEST_F(InvoiceScreens, TheSalesInvoiceOpensAsANewInvoiceWithEveryCaptionAndValueWhole) {
  PWS *si = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\r", "SI");
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(value(si, "@"), "Add:");
  EXPECT_EQ(value(si, "SI"), "1001") << "the demo's next invoice number";
  EXPECT_EQ(value(si, "TR"), "NET 30");
  EXPECT_EQ(value(si, "SV"), "UPS GROUND");
  EXPECT_EQ(value(si, "TN"), "1100");
  EXPECT_EQ(value(si, "TC"), "2100");
  EXPECT_EQ(value(si, "CC"), "1000");
  // A line as long as its columns take.
  ASSERT_EQ(session_keys(s_, si,
                         "\tDELTA\t\t\t\t\t\t\t\t\t\t\t\t\t\tDRILL-18\tCordless drill 18 V, "
                         "two batteries\t12\t12\t8900\t"),
            session_ok);
  ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
  EXPECT_EQ(value(si, "IN"), "DRILL-18");
  EXPECT_EQ(value(si, "UP"), "8900");
  const png_image p = shot(si, "si.png");
  ASSERT_GE(p.width, 990);
  ASSERT_GE(p.height, 670);
  captions_whole(si, p, 1);
  for (const char *label :
       {"SI", "NM", "DT", "TR", "SV", "OD", "IN", "DS", "QO", "QS", "UP", "TN", "TC", "CC"})
    value_drawn(si, p, label);
  session_answer("Y");  // the changes may go
  ASSERT_EQ(session_keys(s_, si, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, si, session_wait_ms), session_ended);
  EXPECT_GE(msg_log_find("Abandon your changes"), 0);
  msg_log_clear();
}

TEST_F(InvoiceScreens, TheInvoicesSecondPageShowsItsDetailsInPlaceOfTheLines) {
  PWS *si = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\r", "SI");
  ASSERT_NE(si, nullptr);
  // The account column of the lines: white cells on the first page.
  const prompt_rec *ac = pws_prompt_slot(si, session_prompt(s_, si, "AC"));
  ASSERT_NE(ac, nullptr);
  const auto white_in_accounts = [&](const png_image &p) {
    int n = 0;
    for (int y = ac->mask.y + 4; y < ac->mask.y + ac->mask.height - 4; ++y)
      for (int x = ac->mask.x + 4; x < ac->mask.x + ac->mask.width - 4; ++x)
        n += p.at(x, y) == 0xFFFFFF;
    return n;
  };
  const int cells = (ac->mask.width - 8) * (ac->mask.height - 8);
  EXPECT_GT(white_in_accounts(shot(si, "si-page-1.png")), cells / 2);
  ASSERT_EQ(session_key(s_, si, key_ctrl_pgdn), session_ok);
  ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
  const png_image p = shot(si, "si-page-2.png");
  EXPECT_LT(white_in_accounts(p), cells / 20) << "the lines are not drawn over the details";
  captions_whole(si, p, 2);
  ASSERT_EQ(session_keys(s_, si, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, si, session_wait_ms), session_ended);
}

TEST_F(InvoiceScreens, ThePointOfSaleOpensWithItsTendersAndEveryCaptionWhole) {
  PWS *pos = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(value(pos, "@"), "Add:");
  EXPECT_EQ(value(pos, "SI"), "1001");
  const png_image p = shot(pos, "pos.png");
  captions_whole(pos, p, 1);
  for (const char *label : {"SI", "DT", "TR"}) value_drawn(pos, p, label);
  // The card's security code is typed blind: the field editor shows stars for it.
  const prompt_rec *cv = pws_prompt_slot(pos, session_prompt(s_, pos, "CV"));
  ASSERT_NE(cv, nullptr);
  EXPECT_EQ(cv->flags & (inp_opt_hidden | inp_opt_hidden_stars),
            inp_opt_hidden | inp_opt_hidden_stars);
  ASSERT_EQ(session_keys(s_, pos, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, pos, session_wait_ms), session_ended);
}

}  // namespace
