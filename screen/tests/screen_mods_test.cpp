// Screen modifications: a screen compiled from its source and a modification record made with
// the field library and stored in a data database; what each field of the modification changes
// in the loaded definition, and what is left alone.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "common/record.h"
#include "global_block.h"
#include "prompt_record.h"
#include "record/index_key.h"
#include "record_image.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/run/functions.h"
#include "testsupport/db_fixture.h"
#include "testsupport/pws_env.h"

namespace {

constexpr uint16_t kind_mods = 4096;

// A new database's dictionary indexes have no blocks yet: an empty leaf becomes the root of the
// open handle (the tools that make companies do the same through the index library).
void give_root(int16_t db, memory_module *h) {
  ASSERT_NE(h, nullptr);
  uint8_t *d = ix_handle_desc(h);
  const int64_t root = bktalc(db);
  ASSERT_NE(root, 0);
  uint8_t block[ix_block_size] = {};
  ix_block_set_used(block, ix_block_first);
  ix_block_set_info(block, false, ix_desc_key_length(d));
  ASSERT_EQ(torout(db, low_word(root), high_word(root), ix_block_size, block), 1);
  ix_desc_set_root_dma(d, root);
}

// One modified prompt: its label and the modification's fields for it.
struct modified {
  std::string label;
  std::map<int16_t, std::string> fields;
};

std::string elem(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  return std::string(t, std::strcspn(t, "\xFF"));
}

class screen_mods : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    reset_engine_tables();
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    const std::string path = folder.file("MODS.DB");
    ASSERT_EQ(rec_create_database(path.c_str()), 0);
    db = toropen(path.c_str());
    ASSERT_GT(db, 0);
    w->db_number = static_cast<uint16_t>(db);
    global_block *gb = globals_block();
    for (void *h : {gb->dd_name_index[db], gb->dd_number_index[db]})
      give_root(db, static_cast<memory_module *>(h));
    scr_output_init(&out);
    msg_log_clear();
  }
  void TearDown() override {
    w->screen_rec = nullptr;
    scr_output_free(&out);
    reset_engine_tables();
    pws_env::TearDown();
  }

  // Compiles the screen and makes it the loaded definition.
  memory_module *load(const std::string &source) {
    EXPECT_EQ(scr_compile_text(&out, "t.scr", source.data(), source.size(), nullptr, nullptr),
              scr_ok)
        << (out.error_count ? out.errors[0] : "");
    if (!out.count) return nullptr;
    w->screen_rec = out.records[out.count - 1].mmd;
    return w->screen_rec;
  }

  // Stores a record of the dictionary file under name and kind, with element b of each field
  // from prompts[b - 1].
  void store(const std::string &name, uint16_t kind, const std::vector<modified> &prompts) {
    memory_module *m = sb_alloc_module(512);
    ASSERT_NE(m, nullptr);
    rec_set_file(m->record, 1);
    ASSERT_EQ(fld_put(m, 1, 1, name.c_str()), fld_ok);
    uint8_t raw[2];
    put_u16le(raw, kind);
    ASSERT_EQ(fld_put(m, -2, 2, reinterpret_cast<const char *>(raw)), fld_ok);
    std::map<int16_t, bool> used;
    for (const modified &p : prompts)
      for (const auto &f : p.fields) used[f.first] = true;
    for (size_t b = 0; b < prompts.size(); ++b) {
      const int16_t e = static_cast<int16_t>(b + 1);
      ASSERT_EQ(fld_put(m, 2, e, prompts[b].label.c_str()), fld_ok);
      for (const auto &f : used) {
        auto it = prompts[b].fields.find(f.first);
        ASSERT_EQ(fld_put(m, f.first, e, it == prompts[b].fields.end() ? "" : it->second.c_str()),
                  fld_ok);
      }
    }
    EXPECT_NE(rcwrt(db, m), 0);
    sb_free_module(m);
    msg_log_clear();  // the database's growth notice
  }

  DbFolder folder;
  PWS *w = nullptr;
  int16_t db = 0;
  scr_output out{};
};

// Prompt numbers of the screen below.
enum { HIDE = 1, DEF1, DEF2, DEF3, DEF4, MOVE, TEXTS, FLAGS, LBOX1, LBOX2, LBOX3, LBOX4, LBOX5 };

const char *const screen_source = R"(screen MODDED
prompt HIDE
  text "Hide"
  flags backwards
  page 1,2
prompt DEF1
  text "Default"
  default "CASH"
prompt DEF2
  text "Default"
  default "CASH"
prompt DEF3
  text "Default"
  default "CASH"
prompt DEF4
  text "Default"
  default "CASH"
prompt MOVE
  text "Move"
  mask 90 6 120 20
  width 20
  field 44 20
prompt TEXTS
  text "Texts"
  patch-shift 3 4
prompt FLAGS
  text "Flags"
  flags backwards
prompt LBOX1
  text "List"
  width 20
prompt LBOX2
  text "List"
  mask-edges 1 1 1 2
  width 30
prompt LBOX3
  text "List"
  mask-edges 1 1 1 20
  width 30
prompt LBOX4
  text "List"
  width 20
prompt LBOX5
  text "List"
  flags no-stored-default
  width 20
)";

TEST_F(screen_mods, EachFieldChangesWhatItNames) {
  memory_module *def = load(screen_source);
  ASSERT_NE(def, nullptr);
  const std::vector<modified> mods = {
      {"TEXTS",
       {{12, "New text"},
        {14, "Help"},
        {15, "7"},
        {16, "8"},
        {18, "3"},
        {19, "40"},
        {20, "50"},
        {24, "60"},
        {25, "70"},
        {23, "move"}}},
      {"hide", {{4, "N"}, {8, "Y"}}},
      {"DEF1", {{3, "[#]"}}},
      {"DEF2", {{3, "[#5"}}},
      {"DEF3", {{3, "ab]"}}},
      {"DEF4", {{3, "42"}}},
      {"MOVE", {{21, "10"}, {22, "30"}, {26, "150"}, {23, "TEXTS"}}},
      {"FLAGS",
       {{4, "x"}, {5, "Y"}, {6, "Y"}, {7, "Y"}, {9, "Y"}, {13, "Y"}, {17, "Y"}, {28, "Y"}}},
      {"LBOX1", {{10, "Y"}}},
      {"LBOX2", {{10, "Y"}}},
      {"LBOX3", {{10, "Y"}}},
      {"LBOX4", {{11, "Y"}}},
      {"LBOX5", {{10, "Y"}}},
  };
  store("MODDED", kind_mods, mods);
  load_screen_mods("MODDED");
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);

  struct Case {
    int prompt;
    int16_t field;
    const char *value;
  };
  const Case cases[] = {
      // 'N' in field 4 and 'Y' in field 8: 0x10000 cleared, 0x20000 set, the page list emptied.
      {HIDE, scr_field::flags, "131072"},
      {HIDE, scr_field::page, ""},
      // A default "[#...", or with ']' third, is not copied.
      {DEF1, scr_field::default_value, "CASH"},
      {DEF2, scr_field::default_value, "CASH"},
      {DEF3, scr_field::default_value, "CASH"},
      {DEF4, scr_field::default_value, "42"},
      // Field 14 from 6 to 10 moves field 44 from 20 to 24; a moved field of 0 stays.
      {MOVE, scr_field::mask_y, "10"},
      {MOVE, 44, "24"},
      {MOVE, scr_field::mask_x, "30"},
      {MOVE, 45, ""},
      {MOVE, scr_field::mask_width, "150"},
      {MOVE, scr_field::input_width, "50"},
      {MOVE, scr_field::order, "7"},
      {TEXTS, scr_field::patch_text, "New text"},
      {TEXTS, scr_field::patch_shift_x, "0"},
      {TEXTS, scr_field::patch_shift_x + 1, "0"},
      {TEXTS, scr_field::help, "Help"},
      {TEXTS, 19, "7"},
      {TEXTS, 20, "8"},
      {TEXTS, scr_field::page, "3"},
      {TEXTS, scr_field::patch_y, "40"},
      {TEXTS, scr_field::patch_x, "50"},
      {TEXTS, scr_field::patch_width, "60"},
      {TEXTS, scr_field::patch_height, "70"},
      {TEXTS, scr_field::order, "6"},
      // Any other letter than Y or N leaves the flag: 0x10000 stays.
      {FLAGS, scr_field::flags,
       "2251868533233738"},  // (0x80010 << 32) | 0x10000 | 0x800 | 0x2 | 0x1000 | 0x40 | 0x8
      // A list box newly set gets room for its button.
      {LBOX1, 65, "14"},
      {LBOX1, scr_field::input_width, "10"},
      {LBOX2, 65, "14"},
      {LBOX2, scr_field::input_width, "18"},
      {LBOX3, 65, "20"},
      {LBOX3, scr_field::input_width, "30"},
      {LBOX4, 65, ""},  // both bits together: no button
      {LBOX4, scr_field::flags, "34078720"},
      {LBOX4, scr_field::input_width, "20"},
      {LBOX5, 65, ""},  // already a list box
      {LBOX5, scr_field::input_width, "20"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(elem(def, c.field, static_cast<int16_t>(c.prompt)), c.value)
        << "prompt " << c.prompt << " field " << c.field;

  // The first modified prompt's follow-on prompt is where the screen starts.
  uint8_t start[2] = {};
  ASSERT_EQ(fld_raw_copy(def, scr_field::start_item, start, 2), 1);
  EXPECT_EQ(get_u16le(start), MOVE);
  EXPECT_EQ(w->pws_flags1 & pws1_quiet, 0u);

  // The prompt arrays built from the modified record carry the new flags.
  nullscreenarrays(def);
  EXPECT_TRUE(w->prompt_recs[HIDE]->flags & pr_hidden);
  EXPECT_FALSE(w->prompt_recs[HIDE]->flags & pr_backwards);
  EXPECT_TRUE(w->prompt_recs[FLAGS]->flags2 & pr2_supervisor);
}

TEST_F(screen_mods, AStartingPromptWhoseLowByteIsZeroIsKept) {
  std::string source = "screen MANY\n";
  for (int i = 1; i <= 300; ++i)
    source += "prompt P" + std::to_string(i) + "\n  text \"" + std::to_string(i) + "\"\n";
  memory_module *def = load(source);
  ASSERT_NE(def, nullptr);
  store("MANY", kind_mods, {{"P1", {{23, "P256"}}}, {"P2", {{23, "P3"}}}});
  load_screen_mods("MANY");
  uint8_t start[2] = {};
  ASSERT_EQ(fld_raw_copy(def, scr_field::start_item, start, 2), 1);
  EXPECT_EQ(get_u16le(start), 256) << "only the first modified prompt sets the start";
  EXPECT_EQ(elem(def, scr_field::order, 1), "256");
  EXPECT_EQ(elem(def, scr_field::order, 2), "3");
}

TEST_F(screen_mods, OnlyThisScreensModificationRecordApplies) {
  memory_module *def = load(screen_source);
  ASSERT_NE(def, nullptr);
  const std::vector<modified> hide = {{"DEF4", {{3, "CHANGED"}}}};
  store("MODDEDX", kind_mods, hide);  // another screen whose name begins with this one's
  store("MODDED", scr_kind_screen, hide);
  store("MODDED", 2048, hide);
  store("OTHER", kind_mods, hide);
  // The name buffer is only read: a buffer of exactly the name will do.
  static const char name[] = "MODDED";
  load_screen_mods(name);
  EXPECT_EQ(elem(def, scr_field::default_value, DEF4), "CASH");

  // With no current database, or no loaded definition, nothing happens.
  store("MODDED", kind_mods, hide);
  w->db_number = 0;
  load_screen_mods(name);
  EXPECT_EQ(elem(def, scr_field::default_value, DEF4), "CASH");
  w->db_number = static_cast<uint16_t>(db);
  w->screen_rec = nullptr;
  load_screen_mods(name);
  w->screen_rec = def;
  EXPECT_EQ(elem(def, scr_field::default_value, DEF4), "CASH");
  // The screen's name is taken case-blind, as the index keeps it.
  load_screen_mods("modded");
  EXPECT_EQ(elem(def, scr_field::default_value, DEF4), "CHANGED");
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(screen_mods, ALabelThatIsNotThereChangesNothing) {
  memory_module *def = load(screen_source);
  ASSERT_NE(def, nullptr);
  store("MODDED", kind_mods,
        {{"NOPE", {{3, "X"}}}, {"", {{3, "Y"}}}, {"DEF", {{3, "Z"}}}, {"DEF4", {{3, "W"}}}});
  w->pws_flags6 = pws6_quiet_labels;  // quiet: nothing said, and still nothing changed
  load_screen_mods("MODDED");
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_EQ(elem(def, scr_field::default_value, HIDE), "") << "not taken as prompt 1";
  EXPECT_EQ(elem(def, scr_field::default_value, DEF1), "CASH") << "DEF is no label here";
  EXPECT_EQ(elem(def, scr_field::default_value, DEF4), "W") << "an empty label is skipped";
  w->pws_flags6 = 0;
  load_screen_mods("MODDED");
  EXPECT_NE(logged("?Screen label NOPE not found"), -1);
}

}  // namespace
