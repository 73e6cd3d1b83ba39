// What the demo company's screens show, read back as text from what their windows drew (the
// screen text reader), beside the values the screens hold: the menu's lines, a typed value, a
// cleared one, one too long for its cell, the lines of an invoice, and a page left.
#include "testsupport/screen_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "platform/gfx/text_record.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "pws.h"
#include "testsupport/demo_env.h"

namespace {

constexpr char prefix[] = "demo_screen_text_";
constexpr uint16_t key_ctrl_pgdn = ui_key_ctrl_block + ui_kb_page_down;
constexpr uint16_t key_ctrl_pgup = ui_key_ctrl_block + ui_kb_page_up;

class ScreenText : public demo_env::menu_session_test<prefix> {
 protected:
  void TearDown() override {
    msg_script_clear();
    demo_env::menu_session_test<prefix>::TearDown();
  }
  screen_text read(PWS *w, int source = screen_text_drawn) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t, source), 0);
    return t;
  }
  // Tabs until the cursor is on line `line` of the prompt labelled label.
  void tab_to(PWS *w, const char *label, uint16_t line = 1) {
    const uint16_t p = session_prompt(s_, w, label);
    ASSERT_NE(p, 0) << label;
    for (int i = 0; i < 60 && !(w->cur_prompt == p && w->cur_line == line); ++i) keys(w, "\t");
    ASSERT_EQ(w->cur_prompt, p) << label;
    ASSERT_EQ(w->cur_line, line) << label;
  }
  // A new invoice with ACME typed as its customer (null: the invoice did not open).
  PWS *acme_invoice() {
    PWS *si = open_invoice();
    if (si) keys(si, "\tACME\t");
    return si;
  }
  // Line `line` typed from its item on, as the keys say.
  void type_line(PWS *w, uint16_t line, const std::string &typed) {
    tab_to(w, "IN", line);
    keys(w, typed);
  }
  // The label of the prompt the cursor is on.
  std::string w_label(PWS *w) {
    std::string label;
    for (const char *t = fld_text(w->screen_rec, scr_field::label, w->cur_prompt);
         *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
      label += *t;
    return label;
  }
  // Leaves an invoice without filing it.
  void abandon(PWS *w) {
    msg_script_expect("Abandon your changes", "Y");
    close_screen(w);
    msg_script_clear();
    msg_log_clear();
  }
};

// Every line of the menu shows the text its record holds, the title shows too, and the
// dump says it a line a prompt.
TEST_F(ScreenText, TheMenuShowsTheLinesItsRecordHolds) {
  const screen_text t = read(menu_);
  int lines = 0;
  for (const screen_text_prompt &p : t.prompts) {
    if (p.label.empty() || p.label[0] == '!' || p.lines.empty()) continue;
    EXPECT_EQ(p.lines[0].text, value(menu_, p.label.c_str())) << p.label;
    EXPECT_FALSE(p.lines[0].cut) << p.label;
    ++lines;
  }
  EXPECT_GE(lines, 17);
  EXPECT_EQ(screen_text_cell(t, "!T"), "Demo Trading Company: main menu");
  EXPECT_EQ(screen_text_cell(t, "si"), "Sales invoice: customer, lines, totals, filing");
  const std::string dump = screen_text_dump(t);
  EXPECT_NE(dump.find("\nSI: Sales invoice: customer, lines, totals, filing\n"), std::string::npos)
      << dump;
  EXPECT_EQ(screen_text_cell(t, "NOSUCH"), "");
}

// A value typed shows in its prompt's cell; cleared again, the cell shows nothing, though it
// showed the value a moment ago.
TEST_F(ScreenText, ATypedValueShowsAndAClearedOneShowsNothing) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  screen_text t = read(si);
  EXPECT_EQ(screen_text_cell(t, "SI"), value(si, "SI"));
  EXPECT_EQ(screen_text_cell(t, "NM"), "");
  keys(si, "\tACME\t");
  t = read(si);
  EXPECT_EQ(screen_text_cell(t, "NM"), "ACME");
  EXPECT_EQ(screen_text_cell(t, "NM"), value(si, "NM"));
  EXPECT_FALSE(screen_text_cut(t, "NM"));

  tab_to(si, "PO");
  keys(si, "A-77\t");
  t = read(si);
  EXPECT_EQ(screen_text_cell(t, "PO"), "A-77");
  key(si, ui_key_shift_block + ui_kb_tab);  // back into it
  ASSERT_EQ(w_label(si), "PO");
  keys(si, "\b\b\b\b\t");
  ASSERT_EQ(value(si, "PO"), "");
  t = read(si);
  EXPECT_EQ(screen_text_cell(t, "PO"), "");
  EXPECT_NE(screen_text_dump(t).find("\nPO:\n"), std::string::npos) << screen_text_dump(t);
  abandon(si);
}

// A value wider than its cell shows only the characters that fit, and says it is cut; one that
// fits is whole.
TEST_F(ScreenText, AValueLongerThanItsCellShowsOnlyWhatFitsAndIsCut) {
  PWS *si = acme_invoice();
  ASSERT_NE(si, nullptr);
  tab_to(si, "PO");
  // Wide letters: the 20 characters the prompt keeps are wider than its cell.
  const std::string po = "PO-WMQOGDHNUABCWMQOGDHNUXYZWMQOGDHNUKLM";
  // While it is typed the field scrolls sideways: its front is out of sight.
  keys(si, po);
  const screen_text typing = read(si);
  const std::string end = screen_text_cell(typing, "PO");
  ASSERT_FALSE(end.empty());
  EXPECT_LT(end.size(), po.size()) << end;
  EXPECT_NE(po.find(end), std::string::npos) << end;
  EXPECT_NE(po.find(end), 0u) << end;
  EXPECT_TRUE(screen_text_cut(typing, "PO")) << end;
  keys(si, "\t");
  const std::string held = value(si, "PO");
  ASSERT_FALSE(held.empty());
  const screen_text t = read(si);
  const std::string shown = screen_text_cell(t, "PO");
  EXPECT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), held.size()) << shown;
  EXPECT_EQ(held.compare(0, shown.size(), shown), 0) << shown << " of " << held;
  EXPECT_TRUE(screen_text_cut(t, "PO")) << shown;
  EXPECT_NE(screen_text_dump(t).find("\nPO cut: " + shown + "\n"), std::string::npos);
  EXPECT_FALSE(screen_text_cut(t, "NM"));
  // The customer's address fits its box: each line shows whole, and nothing is cut there.
  for (uint16_t line = 1; line <= 3; ++line) {
    EXPECT_EQ(screen_text_cell(t, "#", line), value(si, "#", line)) << line;
    EXPECT_FALSE(screen_text_cut(t, "#", line)) << line;
  }
  abandon(si);
}

// A value scrolled sideways in a narrow cell while it is typed shows its end, and is cut though
// nothing clipped what was drawn.
TEST_F(ScreenText, AValueScrolledSidewaysWhileTypedIsCut) {
  PWS *si = acme_invoice();
  ASSERT_NE(si, nullptr);
  tab_to(si, "FL");
  keys(si, "WMQOGDHNUW");
  const screen_text t = read(si);
  const std::string shown = screen_text_cell(t, "FL");
  ASSERT_FALSE(shown.empty());
  const std::string typed = "WMQOGDHNUW";
  EXPECT_LT(shown.size(), typed.size()) << shown;
  EXPECT_NE(typed.find(shown), std::string::npos) << shown;
  EXPECT_NE(typed.find(shown), 0u) << "its front is out of sight: " << shown;
  EXPECT_TRUE(screen_text_cut(t, "FL")) << shown;
  // Home: the front again, the end out of sight.
  key(si, ui_key_home);
  const screen_text front = read(si);
  const std::string start = screen_text_cell(front, "FL");
  ASSERT_FALSE(start.empty());
  EXPECT_LT(start.size(), typed.size()) << start;
  EXPECT_EQ(typed.compare(0, start.size(), start), 0) << start;
  EXPECT_TRUE(screen_text_cut(front, "FL")) << start;
  abandon(si);
}

// The end-to-end case: an invoice typed with two lines shows each line's item, description and
// amount on its own row of the grid, as the screen holds them, and nothing on the rows below.
TEST_F(ScreenText, AnInvoiceOfTwoLinesShowsBothLines) {
  PWS *si = acme_invoice();
  ASSERT_NE(si, nullptr);
  type_line(si, 1, "BOLT-10\t\t2\t2\t");
  type_line(si, 2, "DRILL-18\t\t1\t1\t");
  const screen_text t = read(si);
  for (const char *label : {"IN", "DS", "QS"})
    for (uint16_t line : {1, 2}) {
      EXPECT_EQ(screen_text_cell(t, label, line), value(si, label, line)) << label << line;
      EXPECT_FALSE(screen_text_cell(t, label, line).empty()) << label << line;
    }
  // Money shows with its decimal point, the record holds it scaled.
  struct shown_case {
    const char *label;
    uint16_t line;
    const char *text;
  };
  const shown_case cases[] = {{"IN", 1, "BOLT-10"},  {"UP", 1, "14.95"}, {"AM", 1, "29.90"},
                              {"IN", 2, "DRILL-18"}, {"UP", 2, "89.00"}, {"AM", 2, "89.00"}};
  for (const shown_case &c : cases)
    EXPECT_EQ(screen_text_cell(t, c.label, c.line), c.text) << c.label << c.line;
  EXPECT_EQ(screen_text_cell(t, "IN", 3), "");
  EXPECT_EQ(screen_text_cell(t, "AM", 3), "");
  const std::string dump = screen_text_dump(t);
  EXPECT_NE(dump.find("\nIN 1: BOLT-10\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nIN 2: DRILL-18\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nIN 3:\n"), std::string::npos) << dump;
  EXPECT_EQ(screen_text_cell(t, "GT"), "127.52");
  abandon(si);
}

// The invoice's second page paints over the first: the lines typed are gone from the window
// (no text anywhere says them) until the first page comes back.
TEST_F(ScreenText, TextPaintedOverByAnotherPageIsGone) {
  PWS *si = acme_invoice();
  ASSERT_NE(si, nullptr);
  type_line(si, 1, "BOLT-10\t\t2\t2\t");
  auto says = [](const screen_text &t, const std::string &what) {
    return screen_text_dump(t).find(what) != std::string::npos;
  };
  ASSERT_TRUE(says(read(si), "BOLT-10"));
  key(si, key_ctrl_pgdn);
  screen_text t = read(si);
  EXPECT_FALSE(says(t, "BOLT-10")) << screen_text_dump(t);
  EXPECT_FALSE(says(t, "Hex bolt")) << screen_text_dump(t);
  EXPECT_EQ(screen_text_find(t, "IN"), nullptr);
  key(si, key_ctrl_pgup);
  t = read(si);
  EXPECT_EQ(screen_text_cell(t, "IN", 1), "BOLT-10");
  abandon(si);
}

// A text drawn where no prompt is reads as outside them, and paint over a prompt's cell takes
// its text away, as a program drawing on the screen's window would.
TEST_F(ScreenText, TextOutsideThePromptsAndPaintOverACell) {
  PWS *si = acme_invoice();
  ASSERT_NE(si, nullptr);
  auto *win = static_cast<ui_window *>(si->hwnd.load());
  ASSERT_NE(win, nullptr);
  // A free place: a box of the window that no prompt's cell of this page touches.
  auto free_at = [&](int x, int y) {
    for (uint16_t n = 1; n <= si->maxprompt; ++n) {
      const prompt_rec *p = pws_prompt_of(si, n);
      if (!p || p->shown == 1) continue;
      for (const prompt_cell *c : {&p->patch, &p->mask}) {
        const bool holds_all = c->x == 0 && c->y == 0 && c->width > 600;  // the background
        if (c->width && c->height && !holds_all && x < c->x + c->width && c->x < x + 140 &&
            y < c->y + c->height && c->y < y + 24)
          return false;
      }
    }
    return true;
  };
  int fx = -1, fy = -1;
  for (int y = 4; y < 700 && fx < 0; y += 4)
    for (int x = 4; x < 800 && fx < 0; x += 8)
      if (free_at(x, y)) fx = x, fy = y;
  ASSERT_GE(fx, 0) << "no free place on the invoice";
  gfx_dc *dc = ui_surface_lock(win);
  ASSERT_NE(dc, nullptr);
  gfx_text_out(dc, fx, fy, "NOTE 42", -1);
  const prompt_rec *nm = pws_prompt_of(si, session_prompt(s_, si, "NM"));
  const gfx_rect cell = {nm->mask.x, nm->mask.y, nm->mask.x + nm->mask.width,
                         nm->mask.y + nm->mask.height};
  gfx_fill_rect(dc, &cell, gfx_stock_brush(gfx_stock_white_brush));
  ui_surface_unlock(win);
  const screen_text t = read(si);
  bool noted = false;
  for (const screen_text_loose &l : t.outside) noted = noted || l.text == "NOTE 42";
  EXPECT_TRUE(noted) << screen_text_dump(t);
  EXPECT_NE(screen_text_dump(t).find("\noutside: NOTE 42\n"), std::string::npos);
  EXPECT_EQ(screen_text_cell(t, "NM"), "") << "painted over";
  EXPECT_EQ(value(si, "NM"), "ACME") << "the value is still there, only not shown";
  abandon(si);
}

// Headless too the window comes to present what the screen drew: the texts last presented are
// those its surface holds (the screen's thread presents at its next pump, which may come a
// moment after the screen is idle).
TEST_F(ScreenText, TheWindowComesToShowWhatTheScreenDrew) {
  PWS *si = acme_invoice();
  ASSERT_NE(si, nullptr);
  const std::string drawn = screen_text_dump(read(si));
  std::string shown = screen_text_dump(read(si, screen_text_shown));
  for (int i = 0; i < 100 && shown != drawn; ++i) {
    usleep(10000);
    shown = screen_text_dump(read(si, screen_text_shown));
  }
  EXPECT_EQ(shown, drawn);
  EXPECT_EQ(screen_text_cell(read(si, screen_text_shown), "NM"), "ACME");
  abandon(si);
}

// A screen that has drawn nothing the reader can read (no window made, or its window gone and
// the contexts it kept with it stale) reads as nothing drawn, in both sources, and is never
// followed into what was freed.
TEST_F(ScreenText, AScreenThatDrewNothingReadsAsNothingDrawn) {
  ui_window_desc d{};
  d.width = 200;
  d.height = 100;
  d.style = ui_style_main;
  ui_window *gone = nullptr;
  ASSERT_EQ(ui_window_create(&d, &gone), ui_ok);
  gfx_dc *gone_dc = ui_window_dc(gone);
  ASSERT_NE(gone_dc, nullptr);
  ASSERT_EQ(ui_window_destroy(gone), ui_ok);
  gfx_dc *own = gfx_dc_create_image(200, 100, gfx_image_rgb24, nullptr);
  ASSERT_NE(own, nullptr);
  gfx_dc_destroy(own);

  struct a_case {
    const char *what;
    void *hwnd, *window_dc, *draw_dc;
  };
  const a_case cases[] = {
      {"no window and no context", nullptr, nullptr, nullptr},
      {"its window gone, with the window's context", gone, gone_dc, gone_dc},
      {"its window gone, its contexts kept", gone, nullptr, gone_dc},
      {"no window, the window context of one gone", nullptr, gone_dc, nullptr},
      {"no window, a context of its own destroyed", nullptr, nullptr, own},
  };
  for (const a_case &c : cases)
    for (int source : {screen_text_drawn, screen_text_shown}) {
      auto w = std::make_unique<PWS>();
      w->hwnd = c.hwnd;
      w->hdc_window = c.window_dc;
      w->hdc_draw = c.draw_dc;
      screen_text t;
      t.outside.push_back({"left over", {0, 0, 1, 1}, false});
      EXPECT_EQ(screen_text_read(w.get(), &t, source), screen_text_nothing)
          << c.what << ", source " << source;
      EXPECT_TRUE(t.prompts.empty() && t.outside.empty()) << c.what;
    }
}

}  // namespace
