// A stored invoice on the box build's own screen: its name columns, its due date and box prices,
// the first change of it (the changed line alone kept, the edit right still asked), the "T1"
// search key and the group list started anew each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_session.h"
#include "rt/database.h"
#include "rt/string.h"

namespace {

using box_test::all_rights;
using box_test::clerk;
using box_test::right_edit;

constexpr uint16_t names_a = 46, names_b = 48, names_c = 47;  // fields 13, 14 and 15

class BoxShow : public box_test::BoxSession {
 protected:
  static void SetUpTestSuite() { make_suite_company("boxinv_show_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void put_links(memory_module *r, int16_t field, const std::vector<int64_t> &links) {
    for (size_t i = 0; i < links.size(); ++i)
      fld_put_dint(r, field, static_cast<int16_t>(i + 1), low_word(links[i]), high_word(links[i]));
  }

  // The key text typed into line 1 of a prompt made a criterion by setkey.
  void criterion(const char *label, const char *key) {
    s_.put(w_, label, key);
    as_screen([&] {
      w_->cur_prompt = s_.prompt(w_, label);
      w_->cur_line = 1;
    });
    run("setkey");
  }
};

// Line n of each name column shows element n of its field; an element that names no readable
// name record leaves its line empty and the lines after it are still filled; a field without
// elements leaves its column empty.
TEST_F(BoxShow, NameColumnsShowEachElementAndAnUnreadableOneLeavesOnlyItsLineEmpty) {
  const int64_t alder = file_test_name(db_, {"ALDER", "Alder Packing", tn_vendor});
  const int64_t birch = file_test_name(db_, {"BIRCH", "Birch Freight", tn_vendor});
  const int64_t cedar = file_test_name(db_, {"CEDAR", "Cedar Growers", tn_vendor});
  ASSERT_TRUE(alder && birch && cedar);
  const int64_t dma = file_invoice("N-100");
  ASSERT_NE(dma, 0);
  // The item's address is no name record; 0 names none.
  stamp(dma, [&](memory_module *r) {
    put_links(r, 13, {alder, item_, 0, birch});
    put_links(r, 14, {cedar});
  });
  show(dma);
  take_messages();  // the record engine's word on the item read as a name

  struct Case {
    uint16_t prompt;
    int16_t line;
    const char *text;
    int64_t link;
  };
  const Case cases[] = {
      {names_a, 1, "ALDER", alder}, {names_a, 2, "", 0},          {names_a, 3, "", 0},
      {names_a, 4, "BIRCH", birch}, {names_b, 1, "CEDAR", cedar}, {names_b, 2, "", 0},
      {names_c, 1, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.prompt) + " line " + std::to_string(c.line));
    EXPECT_EQ(line_of(c.prompt, c.line), c.text);
    EXPECT_EQ(link_of(c.prompt, c.line), c.link);
  }
}

// "DD" shows the date of item -24 (none: empty); with two price decimals the box prices are cut
// as the unit prices are; the price code and the memorized document stay as a new invoice has
// them.
TEST_F(BoxShow, TheDueDateAndTheBoxPricesAreShownAndThePriceCodeIsKept) {
  const int64_t dated = file_invoice("N-200"), undated = file_invoice("N-201");
  ASSERT_TRUE(dated && undated);
  const uint16_t due = str_date_from_ymd(2027, 1, 15);
  stamp(dated, [&](memory_module *r) {
    uint8_t v[2];
    put_u16le(v, due);
    fld_put(r, inv_item_due_date, 2, reinterpret_cast<const char *>(v));
    fld_put(r, 44, 1, "123456");
    fld_put(r, 8, 1, "ZZ");
    fld_put_dint(r, inv_fld_terms, 1, low_word(undated), high_word(undated));
  });
  stamp(undated, [&](memory_module *r) {
    uint8_t v[2] = {};
    fld_put(r, inv_item_due_date, 2, reinterpret_cast<const char *>(v));
  });

  const uint16_t mode = b_->up_mode;
  as_screen([&] {
    b_->up_mode = 2;
    std::snprintf(b_->cost_code, sizeof b_->cost_code, "Q7");
  });
  show(dated);
  char text[16] = "";
  str_from_date8(due, text, sizeof text);
  EXPECT_EQ(s_.value(w_, "DD"), text);
  EXPECT_EQ(s_.value(w_, "FP"), "1235") << "four decimals cut to two, rounded";
  EXPECT_EQ(s_.value(w_, "PC"), "ZZ");
  EXPECT_STREQ(b_->cost_code, "Q7");
  EXPECT_EQ(b_->memo_dma, 0);

  show(undated);
  EXPECT_EQ(s_.value(w_, "DD"), "");
  as_screen([&] { b_->up_mode = mode; });
}

// The first change of a shown invoice takes it under its lock: the changed line keeps the typed
// text (at most 511 characters), the other lines show the filed values. Without the edit right
// the box build refuses as the sales invoice does and the invoice stays as filed.
TEST_F(BoxShow, AChangedLineAloneKeepsItsTextAndTheEditRightIsStillAsked) {
  const int64_t dma = file_invoice("N-300");
  ASSERT_NE(dma, 0);
  stamp(dma, [&](memory_module *r) { fld_put(r, inv_fld_describe, 0, "Tulips\xFFRed tulips"); });
  const std::string long_text(600, 'x');
  struct Case {
    const char *name;
    uint32_t rights;
    std::string typed;
    bool changed;
  };
  const Case cases[] = {
      {"typed", all_rights, "Pink tulips", true},
      {"long", all_rights, long_text, true},
      {"no edit right", all_rights & ~right_edit, "Pink tulips", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    billing_test::grant_invoice_rights(clerk, c.rights);
    show(dma);
    ASSERT_EQ(s_.value(w_, "DS", 2), "Red tulips");
    // Line 2 typed over; line 1 as a stray edit left it.
    s_.put(w_, "DS", "Stray", 1);
    s_.put(w_, "DS", c.typed.c_str(), 2);
    as_screen([&] {
      w_->cur_prompt = s_.prompt(w_, "DS");
      w_->cur_line = 2;
    });
    run("did_it_change");
    const std::vector<std::string> m = take_messages();
    if (c.changed) {
      EXPECT_TRUE(m.empty()) << testing::PrintToString(m);
      EXPECT_EQ(b_->edit_mode, 1);
      EXPECT_EQ(s_.value(w_, "@"), "Change:");
      EXPECT_EQ(s_.value(w_, "DS", 1), "Tulips");
      EXPECT_EQ(s_.value(w_, "DS", 2), c.typed.substr(0, 511));
    } else {
      EXPECT_EQ(m,
                std::vector<std::string>{"You have insufficient privileges to edit this record."});
      EXPECT_EQ(b_->edit_mode, 0);
      EXPECT_EQ(s_.value(w_, "@"), "Select:");
      EXPECT_EQ(s_.value(w_, "DS", 1), "Tulips");
      EXPECT_EQ(s_.value(w_, "DS", 2), "Red tulips");
    }
    // Left again: the lock goes with the invoice.
    run("clear", 13, "Y");
    take_messages();
  }
}

// A criterion on "T1" compares the text of field 53, element 1.
TEST_F(BoxShow, TheT1KeyMatchesInvoicesByTheTextOfField53) {
  struct Filed {
    const char *number, *t1;
  };
  const Filed filed[] = {{"T-1", "EXPRESS"}, {"T-2", "GROUND"}, {"T-3", "EXPRESS LATE"}};
  for (const Filed &f : filed) {
    const int64_t dma = file_invoice(f.number);
    ASSERT_NE(dma, 0);
    stamp(dma, [&](memory_module *r) { fld_put(r, 53, 1, f.t1); });
  }
  run("clear");
  criterion("T1", "EXPRESS");
  take_messages();
  std::vector<std::string> seen;
  for (int i = 0; i < 10; ++i) {
    run("next");
    if (!take_messages().empty()) break;
    seen.push_back(s_.value(w_, "SI"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"T-1", "T-3"}));
}

// group pressed while a list is still shown empties it and lists the invoices of the new search
// alone.
TEST_F(BoxShow, GroupStartsANewSearchAndANewListEveryTime) {
  for (const char *n : {"G-1", "G-2"}) ASSERT_NE(file_invoice(n), 0);
  run("clear");
  criterion("SI", "G-1");
  msg_script_answer("1");
  run("group");
  msg_script_clear();
  take_messages();
  ASSERT_EQ(db_pick_rows(&w_->pick_list), 1);

  run("clear");
  criterion("SI", "G-2");
  // The first list still counts as shown.
  as_screen([&] { w_->pick_list.flags |= db_pick_running; });
  msg_script_answer("1");
  run("group");
  msg_script_clear();
  take_messages();
  ASSERT_EQ(db_pick_rows(&w_->pick_list), 1) << "the first list's row is gone";
  char cell[40] = "";
  db_pick_cell(&w_->pick_list, 0, 1, cell, sizeof cell - 1);
  EXPECT_NE(std::string(cell).find("G-2"), std::string::npos);
  EXPECT_EQ(s_.value(w_, "SI"), "G-2");
}

}  // namespace
