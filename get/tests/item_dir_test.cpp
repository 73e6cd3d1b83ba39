// The inventory directory on the item company: its rows and filters (category, boxes and
// cases, on hand, dormant, labor, word search), the auxiliary rows under items and the
// auxiliary mode, shortening, the remote rows of the pipe service, and the exports that open it.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws_flags.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "draw/colours.h"
#include "get/get.h"
#include "get/item_dir.h"
#include "get/tests/item_display_company.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "platform/win/heap.h"
#include "screen/pick/pick_window.h"

namespace {

class ItemDir : public ItemDisplayCompany {
 protected:
  void SetUp() override {
    ItemDisplayCompany::SetUp();
    b_ = get_block();
    ASSERT_NE(b_, nullptr);
    b_->dir_flower = 0;
    b_->dir_zero_on_hand = 0;
    b_->inv_category_key[0] = 0;
  }
  void TearDown() override {
    get_set_pipe_service(nullptr);
    pws_->pws_flags2 &= ~(pws2_show_dormant | pws2_input_mark | pws2_blank);
    pws_->pws_flags11 &= ~(pws11_dir_words | pws11_dir_remote);
    b_->aux_mode = 0;
    ItemDisplayCompany::TearDown();
  }
  // Runs the directory and chooses row `answer` (0 = none); the rows stay in rows().
  int64_t dir(const char *text, uint32_t flags = 0, const char *answer = "0") {
    msg_script_answer(answer);
    const int64_t r = get_inventory_dir(db_, flags, text);
    EXPECT_EQ(msg_script_pending(), 0);
    return r;
  }
  // The item numbers (first cells) of the rows listed, blank-separated.
  std::string numbers() const {
    std::string s;
    for (const std::string &r : rows()) s += (s.empty() ? "" : " ") + r.substr(0, r.find('|'));
    return s;
  }
  void screen(const char *name) { std::strcpy(pws_->screen_name, name); }

  get_data *b_ = nullptr;
};

TEST_F(ItemDir, ItemRowsShowQuantitiesAndTheAuxiliaryRecordsUnderThem) {
  dir("WIDGET");
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 4u) << numbers();
  // On hand 8, available 8 less the 2 DOC1 committed.
  EXPECT_EQ(r[0], "WIDGET|Blue widget|P-100|8.00|6.00");
  // Index order: the smaller quantity first.
  EXPECT_EQ(r[1], "WIDGET|{{c=green}}Lot: L2||3.00|");
  EXPECT_EQ(r[2], "WIDGET|{{c=green}}Lot: L1||5.00|");
  EXPECT_EQ(r[3], "WIDGET2|Red widget||0.00|0.00");
  // Without auxiliary rows; a serial row says so.
  dir("WIDGET", get_dir_no_aux_rows);
  EXPECT_EQ(numbers(), "WIDGET WIDGET2");
  dir("SAW");
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(rows()[1], "SAW|{{c=green}}S/N: S1||1.00|");
}

TEST_F(ItemDir, ChoosingAnAuxiliaryRowGivesTheItemAndTheRecordInItsRole) {
  struct Case {
    const char *text;
    const char *answer;
    const char *item;
    const char *aux[3];
  };
  const Case cases[] = {
      {"WIDGET", "1", "WIDGET", {nullptr, nullptr, nullptr}},
      {"WIDGET", "2", "WIDGET", {nullptr, "L2", nullptr}},
      {"SAW", "3", "SAW", {"S2", nullptr, nullptr}},
      {"SAW", "0", nullptr, {nullptr, nullptr, nullptr}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " row " + c.answer);
    msg_script_answer(c.answer);
    int64_t aux[3] = {-1, -1, -1};
    EXPECT_EQ(get_inventory_dir_choose(db_, 0, c.text, aux), c.item ? at(c.item) : 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(aux[i], c.aux[i] ? at(c.aux[i]) : 0) << i;
  }
}

TEST_F(ItemDir, TheZeroOnHandFilterAppliesOnSalesDocumentsOnly) {
  struct Case {
    const char *screen;
    bool setting;  // "DIR ZERO ON HAND" is 'N'
    bool dormant_view;
    bool listed;  // WIDGET2, with nothing on hand
  };
  const Case cases[] = {
      {"SI", true, false, false},   {"SO", true, false, false}, {"si", true, false, false},
      {"SI", false, false, true},   {"SI", true, true, true},   {"PO", true, false, true},
      {"QUOTE", true, false, true}, {"", true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.screen) + (c.setting ? " N" : " -") + (c.dormant_view ? " /" : ""));
    screen(c.screen);
    b_->dir_zero_on_hand = c.setting;
    if (c.dormant_view) {
      pws_->pws_flags2 |= pws2_show_dormant;
    } else {
      pws_->pws_flags2 &= ~pws2_show_dormant;
    }
    dir("WIDGET", get_dir_no_aux_rows);
    EXPECT_EQ(numbers(), c.listed ? "WIDGET WIDGET2" : "WIDGET");
  }
}

TEST_F(ItemDir, FlowerViewsListBoxesOnlyWhenAskedAndCasesInTheirView) {
  struct Case {
    uint32_t pws2;
    const char *listed;
  };
  // On a sales invoice with the zero filter on: the views take the filter off.
  const Case cases[] = {
      {0, "CASE12 SAW WIDGET"},    // no suffix: no boxes
      {pws2_input_mark, "BOX10"},  // "/B"
      {pws2_blank, "CASE12"},
      {pws2_show_dormant, "BOX10 CASE12 LABOR1 OLDPART SAW WIDGET WIDGET2"},  // no category
  };
  b_->dir_flower = 1;
  b_->dir_zero_on_hand = 1;
  screen("SI");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pws2);
    pws_->pws_flags2 =
        (pws_->pws_flags2 & ~(pws2_show_dormant | pws2_input_mark | pws2_blank)) | c.pws2;
    dir("*", get_dir_no_aux_rows);
    EXPECT_EQ(numbers(), c.listed);
    // The view bits are used up by the one list.
    EXPECT_EQ(pws_->pws_flags2 & (pws2_input_mark | pws2_blank), 0u);
  }
  // A flower row: number, type, description, available.
  pws_->pws_flags2 |= pws2_input_mark;
  dir("BOX");
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0], "BOX10|BOX|Ten-inch box|4.00");
}

TEST_F(ItemDir, CategoryLaborAndDormantFilters) {
  struct Case {
    const char *screen;
    const char *category_key;
    uint32_t flags;
    uint32_t pws2;
    const char *text;
    const char *listed;
  };
  const Case cases[] = {
      {"SO", "TOOL", 0, 0, "*", "SAW"},  // the setting filters sales screens
      {"", "TOOL", 0, 0, "SAW", "SAW"},  // and no other
      {"GL", "TOOL", 0, 0, "WIDGET2", "WIDGET2"},
      {"", "", get_dir_labor, 0, "*", "LABOR1"},         // labor items only
      {"", "", 0, 0, "OLD", ""},                         // dormant: not listed
      {"", "", 0, pws2_show_dormant, "OLD", "OLDPART"},  // unless the dormant view is on
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + c.text);
    screen(c.screen);
    std::strcpy(b_->inv_category_key, c.category_key);
    pws_->pws_flags2 = (pws_->pws_flags2 & ~pws2_show_dormant) | c.pws2;
    dir(c.text, c.flags | get_dir_no_aux_rows);
    EXPECT_EQ(numbers(), c.listed);
  }
  pws_->pws_flags2 |= pws2_show_dormant;
  dir("OLD");
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0], "OLDPART|[DORMANT] Old part||1.00|1.00");
}

TEST_F(ItemDir, HiddenItemsArePassedOverUnderTheirFlag) {
  file_item("HIDDENA", "Hidden a", "PARTS", get_item_hidden_a);
  file_item("HIDDENB", "Hidden b", "PARTS", get_item_hidden_b);
  struct Case {
    uint32_t flags;
    const char *listed;
  };
  const Case cases[] = {{0, "HIDDENA HIDDENB"},
                        {get_dir_skip_hidden_a, "HIDDENB"},
                        {get_dir_skip_hidden_b, "HIDDENA"},
                        {get_dir_skip_hidden_a | get_dir_skip_hidden_b, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    dir("HIDDEN", c.flags | get_dir_no_aux_rows);
    EXPECT_EQ(numbers(), c.listed);
  }
}

TEST_F(ItemDir, ATextThatFindsNothingIsShortened) {
  dir("WIDGEX", get_dir_no_aux_rows);
  EXPECT_EQ(numbers(), "WIDGET WIDGET2");
  dir("QQQ", get_dir_no_aux_rows);  // shortened to nothing
  EXPECT_EQ(numbers(), "");
}

TEST_F(ItemDir, WordSearchTestsTheKeyAndEachWordAsMarked) {
  struct Case {
    const char *text;
    const char *listed;
  };
  const Case cases[] = {
      {"WIDGET", "WIDGET WIDGET2"}, {"WIDG,BLUE", "WIDGET"},  // a further word in the record
      {"WIDG,!BLUE", "WIDGET2"},                              // a word that must not be there
      {"WIDGET,$WIDG", ""},                                   // a whole word only
      {"$WIDGET,RED", "WIDGET2"},                             // whole words throughout
      {"SAW,TABLE", "SAW"},
  };
  pws_->pws_flags11 |= pws11_dir_words;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    dir(c.text, get_dir_no_aux_rows);
    EXPECT_EQ(numbers(), c.listed);
  }
}

TEST_F(ItemDir, AuxiliaryModeListsTheItemsRecordsAndNoSerialTwice) {
  b_->aux_mode = 1;
  b_->inv_dma[0] = at("SAW");
  dir("S");
  ASSERT_EQ(rows().size(), 2u) << numbers();
  EXPECT_EQ(rows()[0], "S1|Saw one (SAW)|||1.00");
  EXPECT_EQ(rows()[1], "S2|Saw two (SAW)|||1.00");
  // S1 is entered on line 2 of the serial prompt after the current one: only S2 is offered.
  fld_put_dint(nullptr, 2, 2, low_word(at("S1")), high_word(at("S1")));
  EXPECT_EQ(dir("S", 0, "1"), at("S2"));
  EXPECT_EQ(numbers(), "S2");
  // The same record on the current line is the one being entered: it is offered.
  fld_put_dint(nullptr, 2, 2, 0, 0);
  fld_put_dint(nullptr, 2, 1, low_word(at("S1")), high_word(at("S1")));
  dir("S");
  EXPECT_EQ(numbers(), "S1 S2");
  // Another item's records are not listed; a location shows its number.
  b_->inv_dma[0] = at("WIDGET");
  dir("L");
  ASSERT_EQ(rows().size(), 2u) << numbers();
  EXPECT_EQ(rows()[1], "L2|Second lot (WIDGET)||BIN1|3.00");
  // Serials only.
  pws_->pws_flags5 |= pws5_aux_serials;
  b_->inv_dma[0] = 0;
  dir("*");
  pws_->pws_flags5 &= ~pws5_aux_serials;
  EXPECT_EQ(numbers(), "S1 S2");
}

TEST_F(ItemDir, OnTheSalesOrderTheDocumentsLocationRestrictsAuxiliaryRecords) {
  // The order's location prompt is prompt 10; L2 is kept at BIN1, L1 at no location.
  pws_->screen_rec = rctmp();
  ASSERT_NE(pws_->screen_rec, nullptr);
  fld_put(pws_->screen_rec, scr_field::label, 10, get_location_label);
  struct Case {
    const char *screen;
    uint16_t location_mode;
    const char *location;
    const char *listed;
  };
  const Case cases[] = {
      {"SO", 1, "BIN1", "L2"},    {"so", 1, "BIN1", "L2"},    {"SO", 1, "", "L1 L2"},
      {"SI", 1, "BIN1", "L1 L2"}, {"SO", 0, "BIN1", "L1 L2"},
  };
  b_->aux_mode = 1;
  b_->inv_dma[0] = at("WIDGET");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.location_mode) + " " + c.location);
    screen(c.screen);
    globals_block()->location_mode = c.location_mode;
    const int64_t loc = at(c.location);
    fld_put_dint(nullptr, 10, 1, low_word(loc), high_word(loc));
    dir("L");
    EXPECT_EQ(numbers(), c.listed);
  }
  // The rows under an item are not held to it: their keys carry no location.
  b_->aux_mode = 0;
  screen("SO");
  globals_block()->location_mode = 1;
  fld_put_dint(nullptr, 10, 1, low_word(at("BIN1")), high_word(at("BIN1")));
  dir("WIDGET");
  EXPECT_EQ(rows().size(), 4u) << numbers();
  globals_block()->location_mode = 0;
  sb_free_module(pws_->screen_rec);
  pws_->screen_rec = nullptr;
  pws_->screen_name[0] = 0;
}

// The pipe service of the tests: replies with the image it holds, or takes the request.
std::vector<uint8_t> reply_image;
bool reply_taken = false;
std::string asked;

int32_t test_pipe(int32_t command, const void *data, int32_t bytes, int64_t, void **reply,
                  int32_t *reply_bytes) {
  asked = std::to_string(command) + ":" + std::string(static_cast<const char *>(data), bytes - 1);
  if (reply_taken) return 1;
  void *p = win_heap_alloc(globals_block()->process_heap, reply_image.size(), 0);
  std::memcpy(p, reply_image.data(), reply_image.size());
  *reply = p;
  *reply_bytes = static_cast<int32_t>(reply_image.size());
  return 0;
}

// A record image with two remote rows in fields 1 to 6.
std::vector<uint8_t> two_rows() {
  memory_module *r = rctmp();
  const char *cells[2][6] = {{"EAST", "WIDGET", "Blue widget", "P-100", "7.00", "6.00"},
                             {"WEST", "GADGET", "Green gadget", "P-200", "1.00", "1.00"}};
  for (int16_t row = 0; row < 2; ++row)
    for (int16_t f = 0; f < 6; ++f) fld_put(r, f + 1, row + 1, cells[row][f]);
  fld_put_dint(r, 7, 1, 5, 0);  // a binary area too, so its checks are met
  std::vector<uint8_t> image(r->record, r->record + rec_size(r->record));
  sb_free_module(r);
  return image;
}

TEST_F(ItemDir, RemoteRowsComeThroughThePipeAndABadImageIsRefused) {
  const get_pipe_service service = {test_pipe};
  pws_->pws_flags11 |= pws11_dir_remote;
  dir("WID", get_dir_no_aux_rows);
  EXPECT_EQ(numbers(), "WIDGET WIDGET2") << "no service: local rows";

  get_set_pipe_service(&service);
  reply_taken = false;
  reply_image = two_rows();
  pws_->pws_flags11 |= pws11_dir_remote;
  EXPECT_EQ(dir("WID", 0, "2"), 10000);
  EXPECT_EQ(asked, "3:WID");
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[1], "WEST|GADGET|Green gadget|P-200|1.00|1.00");
  EXPECT_EQ(pws_->pws_flags11 & pws11_dir_remote, 0u) << "the remote view is used up";

  struct Bad {
    const char *what;
    void (*spoil)(std::vector<uint8_t> &);
  };
  const Bad bad[] = {
      {"cut short", [](std::vector<uint8_t> &i) { i.resize(i.size() - 5); }},
      {"longer than its size", [](std::vector<uint8_t> &i) { i.push_back(0); }},
      {"size word too large", [](std::vector<uint8_t> &i) { put_i32le(i.data(), 1 << 30); }},
      {"no final NUL", [](std::vector<uint8_t> &i) { i.back() = 'X'; }},
      {"first text inside the header", [](std::vector<uint8_t> &i) { put_u32le(&i[20], 4); }},
      {"binary area past the end",
       [](std::vector<uint8_t> &i) { put_u32le(&i[4], static_cast<uint32_t>(i.size() + 8)); }},
      {"binary entry of a bad width",
       [](std::vector<uint8_t> &i) { put_u16le(&i[get_u32le(&i[4]) + 4 + 2], 3); }},
      {"too short for a header", [](std::vector<uint8_t> &i) { i.resize(10); }},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.what);
    reply_image = two_rows();
    b.spoil(reply_image);
    msg_log_clear();
    pws_->pws_flags11 |= pws11_dir_remote;
    EXPECT_EQ(dir("WID"), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_GE(msg_log_find("The remote directory's reply is not a sound record"), 0);
  }
  // A request the pipe took leaves the list empty, without a message.
  reply_taken = true;
  msg_log_clear();
  pws_->pws_flags11 |= pws11_dir_remote;
  dir("WID");
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(msg_log_find("remote"), -1);
}

TEST_F(ItemDir, TheExportsOpenTheDirectory) {
  // world_inventory_dir: the text of the prompt after the current one, blanks skipped.
  fld_put(nullptr, 2, 1, "  WIDGET2");
  msg_script_answer("1");
  world_inventory_dir();
  EXPECT_EQ(numbers(), "WIDGET2");
  // make_dir_record: a word search, then the list is marked ended and the search mode gone.
  msg_script_answer("0");
  make_dir_record(7, "WIDG,RED", 1);
  EXPECT_EQ(numbers(), "WIDGET2");
  EXPECT_EQ(get_dir_request(pws_.get()), 7);
  EXPECT_NE(pws_->pick_list.flags & 0x200, 0u);
  EXPECT_EQ(pws_->pws_flags11 & pws11_dir_words, 0u);
  // Without a database it works on the first; mode 0 feeds nothing.
  pws_->db_number = 0;
  make_dir_record(8, "", 0);
  EXPECT_EQ(pws_->db_number, 1);
  EXPECT_EQ(get_dir_request(pws_.get()), 8);
  pws_->db_number = static_cast<uint16_t>(db_);
}

// The list window's picture of each layout, as the headless screen draws it.
class ItemDirPicture : public ItemDir {
 protected:
  void SetUp() override {
    ItemDir::SetUp();
    named_colours_install();
    pick_window_set_mode(pick_window_always);
  }
  void TearDown() override {
    pick_window_set_mode(pick_window_auto);
    ItemDir::TearDown();
  }

  struct column {
    uint16_t width;
    bool quantity;  // right-aligned
  };
  // What a drawn list shows: its size, a title over each column, the first row's cells where
  // its layout puts them; then the list is left. The picture goes to <name>.png.
  void check_picture(const char *name, const std::vector<column> &columns, const char *text,
                     uint32_t flags, int green_row = -1, int green_column = -1) {
    SCOPED_TRACE(name);
    std::thread looker([&] {
      ui_window *w = pick_window_of(&pws_->pick_list, 5000);
      ASSERT_NE(w, nullptr);
      pick_window_view v = {};
      ASSERT_EQ(pick_window_sync(w, &v), ui_ok);
      int total = 0;
      for (const column &c : columns) total += c.width;
      EXPECT_EQ(v.width, total + 2 + pick_scroll_width);
      EXPECT_GE(v.rows, 2);
      ASSERT_EQ(ui_screenshot_drawn(w, path(std::string(name) + ".png").c_str()), ui_ok);
      gfx_dc *dc = ui_surface_lock(w);
      ASSERT_NE(dc, nullptr);
      // The first row is the current one, highlighted: the second row is read.
      const int top = v.row_top + v.row_height, bottom = top + v.row_height;
      int x = 1;
      for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(i);
        const int left = x, right = x + columns[i].width;
        x = right;
        const gfx_rect title =
            ink(dc, {left + 1, 1 + pick_caption_height, right - 1, v.row_top - 1},
                gfx_rgb(236, 236, 236));
        EXPECT_LT(title.left, title.right) << "a title over the column";
        const gfx_rect cell =
            ink(dc, {left + 1, top + 1, right - 1, bottom - 1}, gfx_rgb(255, 255, 255));
        if (cell.left >= cell.right) continue;  // an empty cell
        if (columns[i].quantity) {
          EXPECT_GT(cell.right, right - 12) << "quantities end at the right";
          EXPECT_GT(cell.left, left + columns[i].width / 3);
        } else {
          EXPECT_LT(cell.left, left + 10) << "texts begin at the left";
        }
      }
      if (green_row >= 0) {
        int l = 1;
        for (int i = 0; i < green_column; ++i) l += columns[static_cast<size_t>(i)].width;
        const int t = v.row_top + green_row * v.row_height;
        int green = 0;
        for (int yy = t + 1; yy < t + v.row_height - 1; ++yy)
          for (int xx = l + 1; xx < l + columns[static_cast<size_t>(green_column)].width - 1;
               ++xx) {
            const gfx_color c = gfx_get_pixel(dc, xx, yy);
            green += gfx_green(c) > gfx_red(c) + 40 && gfx_green(c) > gfx_blue(c) + 40 ? 1 : 0;
          }
        EXPECT_GT(green, 10) << "the auxiliary row's label is green";
      }
      ui_surface_unlock(w);
      ui_queue_key(w, ui_key_escape, 0);
    });
    get_inventory_dir(db_, flags, text);
    looker.join();
  }

  // The bounding box of the pixels of r that are not the colour c.
  static gfx_rect ink(gfx_dc *dc, gfx_rect r, gfx_color c) {
    gfx_rect box = {r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if (gfx_get_pixel(dc, x, y) == c) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y + 1);
      }
    return box;
  }
};

TEST_F(ItemDirPicture, TheFourLayouts) {
  // Items, with their lots under them in green.
  check_picture("plain", {{140, false}, {200, false}, {140, false}, {80, true}, {80, true}},
                "WIDGET", 0, 1, 1);
  // "DIR FLOWER": number, type, description, available.
  b_->dir_flower = 1;
  check_picture("flower", {{100, false}, {80, false}, {200, false}, {90, true}}, "WIDGET",
                get_dir_no_aux_rows);
  b_->dir_flower = 0;
  // Auxiliary records of the lookup's item.
  b_->aux_mode = 1;
  b_->inv_dma[0] = at("SAW");
  check_picture("auxiliary", {{150, false}, {120, false}, {80, false}, {80, false}, {80, true}},
                "S", 0);
  b_->aux_mode = 0;
  // Rows of another installation.
  const get_pipe_service service = {test_pipe};
  get_set_pipe_service(&service);
  reply_taken = false;
  reply_image = two_rows();
  pws_->pws_flags11 |= pws11_dir_remote;
  check_picture("remote",
                {{100, false}, {120, false}, {180, false}, {120, false}, {80, true}, {80, true}},
                "WID", 0);
}

}  // namespace
