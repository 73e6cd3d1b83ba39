// The item lookup at a prompt on a small stock of items, serial numbers, lots and locations:
// the records each text finds and the refusals, the document's location first, the category
// key of the selling screens, the '*' key's directory views, the auxiliary keys the searches
// read, and the text form of an item with its records.
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "common/texts.h"
#include "get/item_dir.h"
#include "record/index_search.h"
#include "rt/index.h"
#include "testsupport/item_company.h"
#include "testsupport/screen_env.h"

namespace {

int64_t ui() {
  return globals_block()->shared_result;
}

class ItemLookup : public ItemCompany {
 protected:
  void TearDown() override {
    pws_->screen_rec = nullptr;
    std::strcpy(pws_->screen_name, "");
    scr_output_free(&out_);
    up_store_set(nullptr, "INVENTORY CATEGORY KEY", nullptr);
    ItemCompany::TearDown();
  }
  bool held() const { return (pws_->pws_flags1 & pws1_stay) != 0; }
  // The running screen becomes `name` with an item prompt (prompt 1) and its location prompt.
  void on_screen(const char *name) {
    const std::string source = std::string("screen ") + name +
                               "\nprompt IN\n  picture \"********************\"\n"
                               "prompt LOC\n  picture \"**********\"\n";
    scr_output_free(&out_);
    scr_output_init(&out_);
    ASSERT_TRUE(compile_screen_into(pws_.get(), &out_, "desk.scr", source));
    std::strcpy(pws_->screen_name, name);
    pws_->cur_prompt = 1;
    pws_->cur_line = 1;
  }
  void set_location(int64_t dma) {
    const uint16_t p = pmtlbl(get_location_label);
    ASSERT_NE(p, 0);
    fld_put_dint(pws_->screen_data, static_cast<int16_t>(p), 1, low_word(dma), high_word(dma));
  }

  scr_output out_{};
};

TEST_F(ItemLookup, EachTextGivesItsRecordsOrItsRefusal) {
  const std::string wrong = std::string("Wrong serial record. This serial number") +
                            char(text_sep_line) + "belongs to item B200";
  struct Case {
    const char *typed;
    uint32_t flags;
    std::vector<const char *> answers;  // questions answered
    const char *found;                  // item, serial, lot, location
    const char *prompt;                 // the prompt's text afterwards
    bool result;                        // the item is the result
    std::string said;                   // "" = nothing said
    bool failed;                        // the failure bit
  };
  const Case cases[] = {
      {"r100", 0, {}, "R100 - - -", "R100", true, "", false},
      {"R1", 0, {}, "R100 - - -", "R100", true, "", false},  // a unique prefix
      {"R100.S100", 0, {}, "R100 S100 - -", "R100.S100", true, "", false},
      // The records go to their roles; the prompt keeps the order typed.
      {"R100.L2.LOT8", 0, {}, "R100 - LOT8 L2", "R100.L2.LOT8", true, "", false},
      {"R100.LOT8.LOT8", 0, {}, "R100 - LOT8 -", "R100.LOT8", true, "", false},  // once
      // A serial alone brings its item.
      {".S100", 0, {}, "R100 S100 - -", "R100.S100", true, "", false},
      // A record of no item: only where the caller takes one alone.
      {".123", 0, {}, "- - - 123", ".123", false, "Auxiliary record may not be used alone", true},
      {".123", get_inv_aux_alone, {}, "- - - 123", ".123", false, "", false},
      {".123", get_inv_no_aux_checks, {}, "- - - 123", ".123", false, "", false},
      // Another item's serial names the item it belongs to.
      {"R100.S200", 0, {}, "R100 S200 - -", "R100.S200", false, wrong, true},
      {"R100.S200",
       get_inv_aux_alone,
       {},
       "R100 S200 - -",
       "R100.S200",
       false,
       "Auxiliary record may not be used with this item",
       false},
      // An unknown lot, not added: required for TAG5 only.
      {"TAG5.Q9", 0, {"N"}, "TAG5 - - -", "TAG5", false, "Auxiliary record required", true},
      {"R100.Q9", 0, {"N"}, "R100 - - -", "R100", true, "?Aux item not found - add it now", false},
      {"TAG5.Q9",
       get_inv_no_aux_checks,
       {"N"},
       "TAG5 - - -",
       "TAG5",
       true,
       "?Aux item not found - add it now",
       false},
      {"Q9", 0, {"N"}, "- - - -", "Q9", false, "?Item not found - add it now", true},
      {"", 0, {}, "- - - -", "", false, "", true},
      {"", get_inv_no_fail, {}, "- - - -", "", false, "", false},
      // The whole text an auxiliary number.
      {"S100", get_inv_aux_only, {}, "R100 S100 - -", "R100.S100", true, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed + std::string(" flags ") + std::to_string(c.flags));
    msg_log_clear();
    msg_script_clear();
    for (const char *a : c.answers) msg_script_answer(a);
    int64_t out[4];
    const int64_t r = item_lookup(c.typed, c.flags | get_inv_no_card, out);
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(names(out), c.found);
    EXPECT_EQ(r, c.result ? out[0] : 0);
    EXPECT_EQ(prompt_text(), c.prompt);
    if (c.said.empty()) {
      EXPECT_EQ(log_count(), 0) << msg_log_text(0);
    } else {
      EXPECT_GE(msg_log_find(c.said.c_str()), 0) << msg_log_text(0);
      EXPECT_TRUE(held()) << "a refusal or a record not found holds the cursor";
    }
    EXPECT_EQ((ui() & get_ui_failed) != 0, c.failed);
  }
}

TEST_F(ItemLookup, AnItemWhoseStockIsSpreadIsShownInTheDirectory) {
  ASSERT_TRUE(add_test_stock(db_, at("R100"), 20000, 0, at("LOT7@L1"), at("L1")));
  ASSERT_TRUE(add_test_stock(db_, at("R100"), 10000, 0, at("LOT8"), at("L2")));
  pws_->pws_flags2 |= pws2_no_add_name;
  // Its number itself is taken; a prefix that only it matches goes to the directory.
  int64_t out[4];
  EXPECT_EQ(item_lookup("R100", get_inv_no_card, out), at("R100"));
  msg_script_answer("0");  // the directory: nothing chosen
  EXPECT_EQ(item_lookup("R1", get_inv_no_card, out), 0);
  msg_script_clear();
  EXPECT_TRUE(held());
  // Stock in one place is no reason to ask.
  ASSERT_TRUE(add_test_stock(db_, at("B200"), 10000, 0, 0, at("L1")));
  ASSERT_TRUE(add_test_stock(db_, at("B200"), 10000, 0, 0, at("L1")));
  EXPECT_EQ(item_lookup("B2", get_inv_no_card, out), at("B200"));
  pws_->pws_flags2 &= ~pws2_no_add_name;
}

TEST_F(ItemLookup, ARowChosenInTheDirectoryGivesTheItemAndTheRecordInItsRole) {
  // "ROSE" begins both descriptions: the directory lists B200 and R100, each with the
  // auxiliary records under it.
  const std::vector<std::string> listed = {
      "B200|Rose box||0.00|0.00",           "B200|{{c=green}}S/N: S200||1.00|",
      "R100|Roses by the dozen||0.00|0.00", "R100|{{c=green}}S/N: S100||1.00|",
      "R100|{{c=green}}Lot: LOT8||3.00|",   "R100|{{c=green}}Lot: LOT7||5.00|",
      "R100|{{c=green}}Lot: LOT7||7.00|"};
  struct Case {
    const char *typed;
    const char *row;    // the row chosen, "0" none
    const char *found;  // item, serial, lot, location
    const char *prompt;
  };
  const Case cases[] = {
      {"ROSE", "3", "R100 - - -", "R100"},
      {"ROSE", "5", "R100 - LOT8 -", "R100.LOT8"},
      {"ROSE", "7", "R100 - LOT7@L2 -", "R100.LOT7"},
      {"ROSE", "2", "B200 S200 - -", "B200.S200"},
      // A lot chosen under the item and a location typed after it.
      {"ROSE.L2", "5", "R100 - LOT8 L2", "R100.LOT8.L2"},
      {"ROSE", "0", "- - - -", "ROSE"},
  };
  pws_->pws_flags2 |= pws2_no_add_name;  // nothing chosen: no question after the directory
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " row " + c.row);
    msg_log_clear();
    msg_script_answer(c.row);
    int64_t out[4];
    const int64_t r = item_lookup(c.typed, get_inv_no_card, out);
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(test_pick_rows(pws_.get()), listed);
    EXPECT_EQ(names(out), c.found);
    EXPECT_EQ(r, out[0]);
    EXPECT_EQ(prompt_text(), c.prompt);
    EXPECT_EQ(log_count(), 1) << "the list and nothing said: " << msg_log_text(1);
  }
  pws_->pws_flags2 &= ~pws2_no_add_name;
}

TEST_F(ItemLookup, AQuantityTheRecordsDoNotCoverIsPickedFromTheCombinations) {
  // R100: 2 of LOT8 and 4 of LOT7 at L2, 5 of LOT7 at L1.
  ASSERT_TRUE(add_test_stock(db_, at("R100"), 20000, 0, at("LOT8"), at("L2")));
  ASSERT_TRUE(add_test_stock(db_, at("R100"), 40000, 0, at("LOT7@L2"), at("L2")));
  ASSERT_TRUE(add_test_stock(db_, at("R100"), 50000, 0, at("LOT7@L1"), at("L1")));
  struct Case {
    const char *typed;
    int64_t quantity;
    const char *row;  // "" = no list
    std::vector<std::string> listed;
    const char *found;
    const char *prompt;
    bool short_of;  // "Insufficient quantity"
  };
  const Case cases[] = {
      // 7 at L2, which holds 6: every location is offered, and L1's LOT7 taken.
      {"R100.L2",
       70000,
       "3",
       {"|LOT8|L2|2.00", "|LOT7|L2|4.00", "|LOT7|L1|5.00"},
       "R100 - LOT7@L1 L1",
       "R100.LOT7.L1",
       true},
      {"R100.L2", 60000, "", {}, "R100 - - L2", "R100.L2", false},
      // 3 of LOT8, which has 2: its one combination, and the quantity is cut.
      {"R100.LOT8", 30000, "1", {"|LOT8|L2|2.00"}, "R100 - LOT8 L2", "R100.LOT8.L2", true},
      // What LOT8 holds.
      {"R100.LOT8", 20000, "", {}, "R100 - LOT8 -", "R100.LOT8", false},
      // The list left: what was typed stands.
      {"R100.L2",
       70000,
       "0",
       {"|LOT8|L2|2.00", "|LOT7|L2|4.00", "|LOT7|L1|5.00"},
       "R100 - - L2",
       "R100.L2",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.quantity));
    msg_log_clear();
    db_pick_start(&pws_->pick_list);
    if (*c.row) msg_script_answer(c.row);
    const int64_t quantity = c.quantity;
    int64_t out[4];
    EXPECT_EQ(item_lookup(c.typed, get_inv_no_card, out, &quantity), at("R100"));
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(quantity, c.quantity) << "the caller's quantity stays";
    EXPECT_EQ(test_pick_rows(pws_.get()), c.listed);
    EXPECT_EQ(names(out), c.found);
    EXPECT_EQ(prompt_text(), c.prompt);
    EXPECT_EQ(msg_log_find("Insufficient quantity") >= 0, c.short_of);
  }
}

TEST_F(ItemLookup, AFoundItemShowsItsCardUnlessTheCallerSaysNot) {
  struct Case {
    const char *typed;
    uint32_t flags;
    const char *shows;  // a text of the card, null = no card
  };
  const Case cases[] = {
      {"B200", 0, "Rose box"},
      {"R1", 0, "Roses by the dozen"},  // a unique prefix
      {"R100.S100", 0, ";dd=inventoryaux,"},
      {"B200", get_inv_no_card, nullptr},
      {"R100.S200", 0, nullptr},  // refused: no item
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    msg_log_clear();
    int64_t out[4];
    item_lookup(c.typed, c.flags, out);
    int box = -1;
    for (int i = 0; i < msg_log_count(); ++i)
      if (msg_log_kind(i) == msg_kind_box) box = i;
    if (!c.shows) {
      EXPECT_EQ(box, -1) << msg_log_text(box);
      continue;
    }
    ASSERT_GE(box, 0);
    const int64_t aux[3] = {out[1], out[2], out[3]};
    EXPECT_EQ(msg_log_text(box), get_item_card_text(db_, out[0], aux));
    EXPECT_NE(std::string(msg_log_text(box)).find(c.shows), std::string::npos) << msg_log_text(box);
  }
}

TEST_F(ItemLookup, ATextLongerThanTheFilesHoldIsRefusedNeverCut) {
  int64_t out[4];
  EXPECT_EQ(item_lookup(std::string(200, 'R'), get_inv_no_card, out), 0);
  EXPECT_GE(msg_log_find("The item number is too long"), 0) << msg_log_text(0);
  EXPECT_EQ(prompt_text(), std::string(200, 'R'));
  // Numbers found whose text would not fit the prompt.
  const std::string item(30, 'I'), lot(29, 'A'), serial(29, 'B');
  const int64_t i = file_test_item(db_, {item.c_str(), "Long"});
  file_test_aux(db_, {lot.c_str(), get_aux_lot, i});
  file_test_aux(db_, {serial.c_str(), get_aux_serial, i});
  msg_log_clear();
  const std::string typed = item + "." + lot + "." + serial;
  EXPECT_EQ(item_lookup(typed, get_inv_no_card, out), 0);
  EXPECT_GE(msg_log_find("The item and its records are too long"), 0) << msg_log_text(0);
  EXPECT_EQ(prompt_text(), typed);
  EXPECT_EQ(out[0], i) << "what was found still comes back";
  EXPECT_TRUE(held());
}

TEST_F(ItemLookup, TheCallersItemAndTheLaborFlagNarrowTheSearch) {
  // The LOT9 of the item with the lower address comes first in the index; under the caller's
  // other item that item's own LOT9 is found.
  const int64_t r100_lot = file_test_aux(db_, {"LOT9", get_aux_lot, at("R100")});
  const int64_t b200_lot = file_test_aux(db_, {"LOT9", get_aux_lot, at("B200")});
  const bool r100_first = static_cast<uint64_t>(at("R100")) < static_cast<uint64_t>(at("B200"));
  const char *first = r100_first ? "R100" : "B200", *second = r100_first ? "B200" : "R100";
  struct Case {
    bool caller_item;
    int64_t lot;
    const char *item;
  };
  const Case cases[] = {{false, r100_first ? r100_lot : b200_lot, first},
                        {true, r100_first ? b200_lot : r100_lot, second}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caller_item);
    if (c.caller_item) pws_->pws_flags3 |= pws3_caller_item;
    set_prompt_text(".LOT9");
    pws_->pmt_ctl.exit_code = 1;
    pws_->pmt_ctl.end_key = 13;
    int64_t item = at(second), aux[3] = {};
    EXPECT_EQ(getinv(get_inv_no_card, &item, &aux[0], &aux[1], &aux[2], nullptr), at(c.item));
    pws_->pws_flags3 &= ~pws3_caller_item;
    EXPECT_EQ(aux[1], c.lot);
    EXPECT_EQ(prompt_text(), std::string(c.item) + ".LOT9");
  }
  // Labor items only: an item of the LABOR category with both labor bits.
  const int64_t labor = file_test_item(db_, {"RLAB", "Planting", "LABOR", get_item_labor});
  file_test_item(db_, {"RLAX", "Not labor", "LABOR"});
  int64_t out[4];
  EXPECT_EQ(item_lookup("R", get_inv_no_card | get_inv_labor, out), labor);
  EXPECT_EQ(prompt_text(), "RLAB");
}

TEST_F(ItemLookup, WithoutTheRightTheAuxiliaryPartIsIgnored) {
  up_sign_on("VISITOR");
  int64_t out[4];
  EXPECT_EQ(item_lookup("R100.S100", get_inv_no_card, out), at("R100"));
  EXPECT_EQ(names(out), "R100 - - -");
  EXPECT_EQ(prompt_text(), "R100");
  EXPECT_EQ(log_count(), 0) << msg_log_text(0);
}

TEST_F(ItemLookup, AnAuxiliaryNumberIsSoughtAtTheDocumentsLocationFirst) {
  on_screen("SI");
  globals_block()->location_mode = 1;
  struct Case {
    const char *location;
    const char *typed;
    const char *found;
  };
  const Case cases[] = {
      {"L1", "R100.LOT7", "R100 - LOT7@L1 -"},
      {"L2", "R100.LOT7", "R100 - LOT7@L2 -"},
      {"L1", "R100.LOT8", "R100 - LOT8 -"},  // only on the other site: found there
      {"", "R100.LOT8", "R100 - LOT8 -"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " at " + c.location);
    set_location(at(c.location));
    int64_t out[4];
    EXPECT_EQ(item_lookup(c.typed, get_inv_no_card, out), at("R100"));
    EXPECT_EQ(names(out), c.found);
    EXPECT_EQ(log_count(), 0) << msg_log_text(0);
  }
  // Without locations, or on a screen without the location prompt, LOT7 is the first one.
  globals_block()->location_mode = 0;
  set_location(at("L2"));
  int64_t out[4];
  item_lookup("R100.LOT7", get_inv_no_card, out);
  const int64_t first = out[2];
  EXPECT_TRUE(first == at("LOT7@L1") || first == at("LOT7@L2"));
  globals_block()->location_mode = 1;
  const int64_t other = first == at("LOT7@L1") ? at("L2") : at("L1");
  on_screen("PO");
  set_location(other);
  item_lookup("R100.LOT7", get_inv_no_card, out);
  EXPECT_EQ(out[2], first);
}

TEST_F(ItemLookup, OnAPurchaseInvoiceASerialOfAnotherItemIsSaidAndSoughtAgain) {
  // Giving up at the first index without a match, the search under R100 misses S200 and
  // says so; sought again under any item, S200 is found and refused as B200's.
  on_screen("PI");
  int64_t out[4];
  EXPECT_EQ(item_lookup("R100.S200", get_inv_no_card | get_inv_stop_at_first, out), 0);
  EXPECT_GE(msg_log_find("Item number doesn't match"), 0) << msg_log_text(0);
  EXPECT_GE(msg_log_find("belongs to item B200"), 0) << msg_log_text(0);
  EXPECT_EQ(names(out), "R100 S200 - -");
  msg_log_clear();
  on_screen("PO");
  msg_script_answer("N");  // "add it now"
  EXPECT_EQ(item_lookup("R100.S200", get_inv_no_card | get_inv_stop_at_first, out), at("R100"));
  EXPECT_EQ(msg_log_find("Item number doesn't match"), -1);
  EXPECT_EQ(names(out), "R100 - - -");
}

TEST_F(ItemLookup, TheCategoryKeyOfTheSellingScreensFiltersTheDescriptions) {
  // "ROSE" is the start of both descriptions: R100 (FLOWER) and B200 (BOX).
  struct Case {
    const char *screen;
    const char *key;
    const char *found;
  };
  const Case cases[] = {
      {"SI", "!BOX", "R100"},       {"SO", "BOX", "B200"},  {"SI", "FLOWER,PLANT", "R100"},
      {"QUOTE", "!FLOWER", "B200"}, {"PO", "!box", "R100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + c.key);
    on_screen(c.screen);
    ASSERT_EQ(up_store_set(nullptr, "INVENTORY CATEGORY KEY", c.key), up_ok);
    ini_G_get();
    int64_t out[4];
    EXPECT_EQ(item_lookup("ROSE", get_inv_no_card, out), at(c.found));
    EXPECT_EQ(prompt_text(), c.found);
  }
  // Elsewhere the key does not apply: both are found, and the directory is asked.
  on_screen("GJ");
  pws_->pws_flags2 |= pws2_no_add_name;
  msg_script_answer("0");  // the directory: nothing chosen
  int64_t out[4];
  EXPECT_EQ(item_lookup("ROSE", get_inv_no_card, out), 0);
  msg_script_clear();
  pws_->pws_flags2 &= ~pws2_no_add_name;
  EXPECT_TRUE(held());
}

TEST_F(ItemLookup, TheStarKeyOpensTheDirectoryInTheViewItsSuffixNames) {
  pws_->pws_flags2 |= pws2_no_add_name;  // nothing chosen: no question after the directory
  struct Case {
    const char *typed;
    uint32_t flags;
    uint32_t view;  // the pws_flags2 view bits afterwards
  };
  const Case cases[] = {
      {"RO/B", 0, pws2_input_mark},  {"RO/C*", 0, pws2_blank}, {"RO/", 0, 0}, {"ROSE", 0, 0},
      {".LO", get_inv_aux_alone, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    pws_->pws_flags2 &= ~(pws2_input_mark | pws2_blank | pws2_show_dormant);
    msg_script_answer("0");
    set_prompt_text(c.typed);
    pws_->pmt_ctl.exit_code = 1;
    pws_->pmt_ctl.end_key = '*';
    int64_t out[4] = {};
    getinv(c.flags | get_inv_no_card, &out[0], &out[1], &out[2], &out[3], nullptr);
    msg_script_clear();
    EXPECT_EQ(pws_->pws_flags2 & (pws2_input_mark | pws2_blank), c.view);
    EXPECT_EQ(pws_->pws_flags2 & pws2_show_dormant, 0u) << "the dormant view is for one call";
    EXPECT_EQ(pws_->pmt_ctl.end_key, 0);
    // The typed text is gone: the '*' lists everything (the auxiliary records after a '.').
    EXPECT_EQ(prompt_text(), "") << "nothing chosen";
  }
  pws_->pws_flags2 &= ~(pws2_no_add_name | pws2_input_mark | pws2_blank);
}

TEST_F(ItemLookup, TheAuxiliaryKeysHoldTheLayoutTheSearchesRead) {
  // Index 1 of the auxiliary file: the number, the item at 20, the kind at 28, the location
  // at 30.
  const uint16_t aux = dadfil(db_, get_aux_table);
  ASSERT_NE(aux, 0);
  memory_module *h = idx_open(db_, static_cast<int16_t>(aux), 1);
  ASSERT_NE(h, nullptr);
  ix_wild_block wb{};
  wb.handle = h;
  std::memcpy(wb.pattern, "LOT8", 4);
  EXPECT_EQ(idxwld(db_, &wb), at("LOT8"));
  ASSERT_NE(wb.key, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(wb.key), 4), "LOT8");
  for (int i = 4; i < 20; ++i) EXPECT_EQ(wb.key[i], 0) << i;
  EXPECT_EQ(get_i64le(wb.key + 20), at("R100"));
  EXPECT_EQ(wb.key[28], get_aux_lot);
  EXPECT_EQ(get_i64le(wb.key + 30), at("L2"));
  sb_free_module(h);
  // Index 4: the item, the kind at 8, the quantity at 10, then the number; an item's records
  // follow its address, the serials first.
  h = idx_open(db_, static_cast<int16_t>(aux), 4);
  ASSERT_NE(h, nullptr);
  uint8_t key[ix_element_max] = {};
  put_i64le(key, at("R100"));
  EXPECT_EQ(ixbest(db_, h, key), at("S100"));
  EXPECT_EQ(get_i64le(key), at("R100"));
  EXPECT_EQ(key[8], get_aux_serial);
  EXPECT_EQ(static_cast<int32_t>(get_u32le(key + 10)), 10000);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(key + 14), 4), "S100");
  sb_free_module(h);
}

TEST_F(ItemLookup, DspinventoryGivesTheNumbersOfWhatCanBeRead) {
  struct Case {
    std::vector<const char *> records;
    const char *text;
  };
  const Case cases[] = {
      {{"R100", "S100", "LOT8", "L2"}, "R100.S100.LOT8.L2"},
      {{"R100", "", "LOT8", ""}, "R100.LOT8"},
      {{"", "S100", "", ""}, ".S100"},
      {{"NOSUCH", "", "", ""}, ""},
  };
  for (const Case &c : cases) {
    int64_t a[4];
    for (int i = 0; i < 4; ++i) a[i] = at(c.records[i]);
    char out[40] = "junk";
    EXPECT_STREQ(
        dspinventory(low_word(a[0]), high_word(a[0]), low_word(a[1]), high_word(a[1]),
                     low_word(a[2]), high_word(a[2]), low_word(a[3]), high_word(a[3]), out),
        c.text);
  }
  // At most 39 characters.
  const int64_t long_item = file_test_item(db_, {"ITEMWITHAVERYLONGNUMBER", "Long"});
  const int64_t long_lot =
      file_test_aux(db_, {"LOTWITHAVERYLONGNUMBERTOO", get_aux_lot, long_item});
  char out[40];
  dspinventory(low_word(long_item), high_word(long_item), low_word(long_lot), high_word(long_lot),
               0, 0, 0, 0, out);
  EXPECT_EQ(std::string(out),
            std::string("ITEMWITHAVERYLONGNUMBER.LOTWITHAVERYLONGNUMBERTOO").substr(0, 39));
}

TEST_F(ItemLookup, ShowinvLooksTheTextUpQuietlyAndPutsItBack) {
  set_prompt_text("r1.s100");
  pws_->pmt_ctl.exit_code = 1;
  showinv();
  EXPECT_EQ(prompt_text(), "r1.s100");
  EXPECT_EQ(pws_->pws_flags2 & (pws2_no_add_name | pws2_show_dormant), 0u);
  EXPECT_EQ(msg_log_find("add it now"), -1) << "a card never offers to add";
  set_prompt_text("nosuch");
  showinv();
  EXPECT_EQ(msg_log_find("add it now"), -1);
  EXPECT_EQ(prompt_text(), "nosuch");
}

TEST_F(ItemLookup, LeavingByAKeyLooksNothingUp) {
  for (uint16_t key : {uint16_t(333), uint16_t(365), uint16_t(319)}) {
    SCOPED_TRACE(key);
    set_prompt_text("R100");
    pws_->pmt_ctl.exit_code = 14;
    pws_->pmt_ctl.end_key = key;
    int64_t item = 77;
    EXPECT_EQ(getinv(get_inv_no_card, &item, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(item, 77) << "the caller's item is left as it was";
    EXPECT_EQ(prompt_text(), "R100");
  }
}

}  // namespace
