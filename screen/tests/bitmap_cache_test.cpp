// The bitmap resolver: files found under their three names, the transparency option, bitmap
// records found through the name index (accepted names, databases searched, percentages), the
// limits of the work-space list and the picture cache, sizing, and the release of a work space.
#include <string>

#include "bitmap_env.h"
#include "draw/pens_fonts.h"
#include "rt/error.h"
#include "screen/paint/bitmaps.h"

namespace {

uint32_t red_blue(int x, int) {
  return x < 4 ? rgb(255, 0, 0) : rgb(0, 0, 255);
}

class bitmap_cache : public bitmap_env {};

TEST_F(bitmap_cache, FilesOfEachFormatAreFoundUnderTheirThreeNames) {
  write_file_bytes(folder.file("logo.bmp"), bmp_bytes(8, 6, red_blue));
  write_png(sys + "/Chart.png", 10, 4, red_blue);
  write_jpg(folder.file("photo.jpg"), 16, 8, red_blue);
  struct Case {
    std::string name;  // as a screen gives it
    uint8_t kind;
    uint32_t width, height;
    bool halftone;
  };
  const Case cases[] = {
      {folder.file("logo.bmp"), bmk_dib, 8, 6, false},     // the name as given
      {"D:\\PICS\\CHART.PNG", bmk_picture, 10, 4, false},  // the system folder, case-blind
      {"C:\\photo.jpg", bmk_picture, 16, 8, true},         // the data folder
  };
  for (const Case &c : cases) {
    bitmap_entry *e = bitmap_cache_load(w, c.name.c_str(), 0, 1, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->kind & bmk_mask, c.kind) << c.name;
    EXPECT_EQ(e->natural_width, c.width) << c.name;
    EXPECT_EQ(e->natural_height, c.height) << c.name;
    EXPECT_EQ(e->width, c.width) << c.name;
    EXPECT_EQ((e->load_flags & bme_halftone) != 0, c.halftone) << c.name;
    EXPECT_TRUE(e->load_flags & bme_loaded) << c.name;
    if (c.kind == bmk_dib) {
      ASSERT_NE(e->bits, nullptr);
      EXPECT_EQ(e->bits->flags, bm_bits_owned);
      // Bottom row first, left pixel red (B G R).
      EXPECT_EQ(e->bits->data[2], 255);
      EXPECT_EQ(e->bits->data[0], 0);
    }
    // A second request takes the kept entry.
    EXPECT_EQ(bitmap_cache_load(w, c.name.c_str(), 0, 1, 0, 0, 0, 0, 0), e) << c.name;
  }
  EXPECT_EQ(w->bitmap_count, 3);
  EXPECT_EQ(std::string(w->bitmap_list[0]->name), "logo");
  // Found nowhere, or not an image at all: nothing.
  write_file_bytes(folder.file("junk.png"), {1, 2, 3});
  EXPECT_EQ(bitmap_cache_load(w, "C:\\NOWHERE.PNG", 0, 1, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(bitmap_cache_load(w, "C:\\JUNK.PNG", 0, 1, 0, 0, 0, 0, 0), nullptr);
  std::vector<uint8_t> cut = bmp_bytes(4, 4, red_blue);
  cut.resize(60);  // the header promises more
  write_file_bytes(folder.file("short.bmp"), cut);
  EXPECT_EQ(bitmap_cache_load(w, "C:\\SHORT.BMP", 0, 1, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(w->bitmap_count, 3);
}

TEST_F(bitmap_cache, TransparencyOptionGivesColourOrAlphaLevel) {
  write_png(folder.file("logo.png"), 4, 4, red_blue);
  struct Case {
    const char *name;
    bool report;
    uint32_t colour;
    uint8_t alpha;
  };
  const Case cases[] = {
      {"D:\\PICS\\LOGO.PNG/T=RED", false, 0x0000FF, 0}, {"D:\\PICS\\LOGO.PNG/T=40", false, 0, 40},
      {"D:\\PICS\\LOGO.PNG/ 70", false, 0, 70},         {"D:\\PICS\\LOGO.PNG", false, ltgray, 0},
      {"D:\\PICS\\LOGO.PNG", true, 0xFFFFFF, 0},
  };
  for (const Case &c : cases) {
    if (c.report) use_report();
    bitmap_entry *e = bitmap_cache_load(w, c.name, 0, 1, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(std::string(e->name), "LOGO") << c.name;
    EXPECT_EQ(e->trans_colour, c.colour) << c.name;
    EXPECT_EQ(e->alpha_level, c.alpha) << c.name;
    release_bitmaps();  // each case loads afresh
  }
}

TEST_F(bitmap_cache, ThirtyFirstFileBitmapEmptiesTheList) {
  for (int i = 0; i < 31; ++i)
    write_file_bytes(folder.file("b" + std::to_string(i) + ".bmp"), bmp_bytes(2, 2, red_blue));
  prompt_rec *p = add_prompt(1, 0, 0, 40, 20);
  for (int i = 0; i < 30; ++i) {
    const std::string n = "C:\\B" + std::to_string(i) + ".BMP";
    bitmap_entry *e = bitmap_cache_load(w, n.c_str(), 0, 1, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr) << n;
    if (i == 0) p->bitmaps[0] = p->bitmaps[2] = e;
  }
  EXPECT_EQ(w->bitmap_count, 30);
  bitmap_entry *last = bitmap_cache_load(w, "C:\\B30.BMP", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(w->bitmap_count, 1);
  EXPECT_EQ(w->bitmap_list[0], last);
  EXPECT_EQ(w->bitmap_list[1], nullptr);
  EXPECT_EQ(p->bitmaps[0], nullptr);
  EXPECT_EQ(p->bitmaps[2], nullptr);
}

TEST_F(bitmap_cache, RecordsAreFoundByNameKindAndType) {
  write_file_bytes(folder.file("logo.bmp"), bmp_bytes(6, 4, red_blue));
  write_png(folder.file("pic.png"), 5, 3, red_blue);
  const std::string logo = folder.file("logo.bmp"), pic = folder.file("pic.png");
  add_bitmap_source("bitmap MARK(2)\nfile " + logo + "\noffset 3 4\n");
  add_bitmap_source("bitmap MARK[1]\nfile " + logo + "\ntype 2\n");
  add_bitmap_source("bitmap LOGOS\nfile " + logo + "\n");
  add_bitmap_source("bitmap PIC\nfile " + pic + "\ntransparent Red\npercent 50 200\n");
  add_bitmap_source("bitmap ROUND\nfile " + pic + "\n");
  // Percentages outside what the compiler takes, as an old library may hold them.
  fld_put_dint(record_named("ROUND"), scr_bitmap::width_pct_item, 2, 0, 0);
  fld_put_dint(record_named("ROUND"), scr_bitmap::height_pct_item, 2, 201, 0);
  file_library();

  // While db_number is 0 the libraries (24 and up) are searched: this one is 24.
  w->db_number = 0;
  // "MARK(2)" is the first element at or after MARK / 2048 / 1, and continues MARK with "(".
  bitmap_entry *e = bitmap_cache_load(w, "MARK", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(e->name), "MARK");
  EXPECT_EQ(e->kind & bmk_mask, bmk_dib);
  EXPECT_EQ(e->x_offset, 3u);
  EXPECT_EQ(e->y_offset, 4u);
  EXPECT_EQ(e->natural_width, 6u);
  EXPECT_EQ(w->bitmap_count, 1);  // DIBs live in the work space's list
  EXPECT_EQ(globals_block()->picture_count, 0);
  // Of type 2 the first element at or after the key is still "MARK(2)" (of type 1): only that
  // one is looked at, so "MARK[1]" of type 2 is not found under MARK.
  EXPECT_EQ(bitmap_cache_load(w, "MARK", 0, 2, 0, 0, 0, 0, 0), nullptr);
  bitmap_entry *e2 = bitmap_cache_load(w, "MARK[1]", 0, 2, 0, 0, 0, 0, 0);
  ASSERT_NE(e2, nullptr);
  EXPECT_NE(e2, e);
  // LOGO finds LOGOS first, which is not LOGO continued.
  EXPECT_EQ(bitmap_cache_load(w, "LOGO", 0, 1, 0, 0, 0, 0, 0), nullptr);

  bitmap_entry *p = bitmap_cache_load(w, "PIC", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind & bmk_mask, bmk_picture);
  EXPECT_EQ(globals_block()->picture_count, 1);
  EXPECT_EQ(globals_block()->picture_cache[0], p);
  EXPECT_EQ(p->width_pct, 50u);
  EXPECT_EQ(p->height_pct, 200u);
  EXPECT_EQ(p->trans_colour, trans_color("Red"));
  bitmap_entry *r = bitmap_cache_load(w, "ROUND", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width_pct, 100u);   // 0 counts as 100
  EXPECT_EQ(r->height_pct, 100u);  // and so does 201
  // The natural size times the percentage and the work-space scale.
  EXPECT_EQ(r->width, 5u);
  w->x_scale_pct = 200;
  EXPECT_EQ(bitmap_cache_load(w, "PIC", 0, 1, 0, 0, 0, 0, 0), p);
  EXPECT_EQ(p->width, 5u);  // 200 % x 50 % x 5
  EXPECT_EQ(p->height, 6u);
  w->x_scale_pct = 100;

  // A name with an extension never looks in the picture cache: PIC.PNG is the file on disk.
  bitmap_entry *f = bitmap_cache_load(w, "PIC.PNG", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f, p);
  EXPECT_EQ(w->bitmap_list[w->bitmap_count - 1], f);

  // A data database first: while db_number is set, it is searched too; nothing found there
  // leaves the library's answer.
  w->db_number = 1;
  EXPECT_EQ(bitmap_cache_load(w, "PIC", 0, 1, 0, 0, 0, 0, 0), p);
}

TEST_F(bitmap_cache, DataDatabasesAreSkippedWhileNoDatabaseIsCurrent) {
  write_file_bytes(folder.file("logo.bmp"), bmp_bytes(6, 4, red_blue));
  add_bitmap_source("bitmap MARK\nfile " + folder.file("logo.bmp") + "\n");
  // Filed into a data database (number below 24).
  const std::string path = folder.file("DATA.DB");
  ASSERT_EQ(scr_library_create(path.c_str()), scr_lib_ok);
  const int16_t db = toropen(path.c_str());
  ASSERT_GT(db, 0);
  ASSERT_LT(db, 24);
  ASSERT_EQ(scr_library_write(&out, db), scr_lib_ok);
  w->db_number = 0;
  EXPECT_EQ(bitmap_cache_load(w, "MARK", 0, 1, 0, 0, 0, 0, 0), nullptr);
  w->db_number = static_cast<uint16_t>(db);
  EXPECT_NE(bitmap_cache_load(w, "MARK", 0, 1, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(bitmap_cache, HundredTwentyFirstPictureIsRefusedAndTheOthersStay) {
  write_png(folder.file("pic.png"), 5, 3, red_blue);
  add_bitmap_source("bitmap PIC\nfile " + folder.file("pic.png") + "\n");
  add_bitmap_source("bitmap PIC2\nfile " + folder.file("pic.png") + "\n");
  file_library();
  global_block *gb = globals_block();
  // 119 pictures already cached (stand-ins of other names), then PIC makes 120.
  for (int i = 0; i < 119; ++i) {
    auto *e =
        static_cast<bitmap_entry *>(win_heap_alloc(gb->process_heap, sizeof(bitmap_entry), 1));
    std::snprintf(e->name, sizeof e->name, "OTHER%d", i);
    e->type = 1;
    e->kind = bmk_picture;
    gb->picture_cache[gb->picture_count++] = e;
  }
  bitmap_entry *pic = bitmap_cache_load(w, "PIC", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(gb->picture_count, 120);
  EXPECT_EQ(bitmap_cache_load(w, "PIC2", 0, 1, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(gb->picture_count, 120);
  EXPECT_EQ(gb->picture_cache[119], pic);
  EXPECT_EQ(bitmap_cache_load(w, "PIC", 0, 1, 0, 0, 0, 0, 0), pic);
}

TEST_F(bitmap_cache, OceanIsHiddenOnlyUnderItsExactName) {
  write_png(folder.file("ocean.png"), 4, 4, red_blue);
  write_png(folder.file("ocean2.png"), 4, 4, red_blue);
  add_bitmap_source("bitmap OCEAN\nfile " + folder.file("ocean.png") + "\n");
  add_bitmap_source("bitmap OCEAN2\nfile " + folder.file("ocean2.png") + "\n");
  file_library();
  globals_block()->paint_options = 1;
  EXPECT_EQ(bitmap_cache_load(w, "OCEAN", 0, 1, 0, 0, 0, 0, 0), nullptr);
  bitmap_entry *two = bitmap_cache_load(w, "OCEAN2", 0, 1, 0, 0, 0, 0, 0);
  ASSERT_NE(two, nullptr);
  EXPECT_TRUE(two->load_flags & bme_halftone);  // pictures named OCEAN.. are stretched
  EXPECT_NE(bitmap_cache_load(w, "ocean", 0, 1, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(bitmap_cache, SizesFollowTheRequest) {
  write_file_bytes(folder.file("wide.bmp"), bmp_bytes(40, 10, red_blue));
  struct Case {
    int32_t width, height;  // asked
    int32_t mode;
    uint32_t got_w, got_h;
  };
  const Case cases[] = {
      {0, 0, 0, 40, 10},                      // natural
      {20, 0, 0, 20, 5},                      // the height by the aspect
      {0, 2, 0, 8, 2},                        // the width by the aspect
      {20, 30, 0, 20, 30},                    // both
      {1, 1, 0, 1, 1},                        // never 0
      {10000, 5000, bm_mode_inches, 96, 48},  // 1/10000 inch at 96 per inch
  };
  for (const Case &c : cases) {
    bitmap_entry *e = bitmap_cache_load(w, "C:\\WIDE.BMP", 0, 1, 0, 0, c.width, c.height, c.mode);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, c.got_w) << c.width << "x" << c.height;
    EXPECT_EQ(e->height, c.got_h) << c.width << "x" << c.height;
    // The DIB's pixels are prepared at that size (rows padded to 4 bytes).
    ASSERT_NE(e->bits, nullptr);
    EXPECT_GE(e->bits->block->capacity, (c.got_w * 3 + 3) / 4 * 4 * c.got_h);
  }
  // A DIB asked at another size is loaded again, not left at the old one.
  EXPECT_EQ(w->bitmap_count, 1);
}

TEST_F(bitmap_cache, NaturalSizeAndSetUpAndRelease) {
  write_file_bytes(folder.file("mark.bmp"), bmp_bytes(12, 7, red_blue));
  uint32_t nw = 9, nh = 9;
  EXPECT_EQ(bitmap_wd("C:\\NONE.BMP", 0, 0, &nw, &nh), nullptr);
  EXPECT_EQ(nw, 0u);
  EXPECT_EQ(nh, 0u);
  ASSERT_NE(bitmap_wd("C:\\MARK.BMP", 0, 0, &nw, &nh), nullptr);
  EXPECT_EQ(nw, 12u);
  EXPECT_EQ(nh, 7u);

  // A screen record naming the bitmap of prompt 2 with its offsets.
  memory_module *s = sb_alloc_module(512);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(fld_put(s, scr_field::bitmap_names, 2, "C:\\MARK.BMP"), fld_ok);
  ASSERT_EQ(fld_put(s, scr_field::bitmap_x, 2, "5"), fld_ok);
  ASSERT_EQ(fld_put(s, scr_field::bitmap_y, 2, "6"), fld_ok);
  add_prompt(1, 0, 0, 10, 10);
  prompt_rec *p = add_prompt(2, 0, 0, 40, 20);
  w->x_scale_pct = 200;
  EXPECT_EQ(setup_bitmaps(s), 0xFFFE);
  for (int slot = 0; slot < 3; ++slot) EXPECT_NE(p->bitmaps[slot], nullptr) << slot;
  EXPECT_EQ(w->prompt_recs[1]->bitmaps[0], nullptr);
  EXPECT_EQ(p->bitmap_x, 10);
  EXPECT_EQ(p->bitmap_y, 6);
  w->cur_prompt = 2;
  p->bitmap_x = p->bitmap_y = 0;
  EXPECT_EQ(pokebitmaparrays(s), 6);
  EXPECT_EQ(p->bitmap_x, 10);

  memory_module *host = sb_alloc_module(64);
  w->host_bitmap_mmd = host;
  EXPECT_EQ(release_bitmaps(), 0xFFFE);
  EXPECT_EQ(w->bitmap_count, 0);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(p->bitmaps[slot], nullptr) << slot;
  EXPECT_EQ(w->host_bitmap_mmd, nullptr);
  EXPECT_EQ(globals_block()->bitmap_exchange, 0u);
  sb_free_module(s);
}

// Markup items name bitmaps from data: files only under the system and data folders.
TEST_F(bitmap_cache, OutsideNamesAreConfinedToTheSystemAndDataFolders) {
  struct Case {
    std::string name;
    bool allowed;
  };
  const Case cases[] = {
      {"LOGO", true},
      {"LOGO/T=RED", true},
      {"logo.png", true},
      {"PICS\\LOGO.PNG", true},
      {folder.file("logo.png"), true},
      {sys + "/a/b.png", true},
      {"/etc/passwd", true},  // no file name: a record's
      {"/etc/ssl/key.pem", false},
      {"C:\\WINDOWS\\WIN.INI", false},
      {"..\\..\\etc\\passwd.png", false},
      {folder.file("../x.png"), false},
      {folder.path() + "x/evil.png", false},
  };
  for (const Case &c : cases) EXPECT_EQ(bm_name_confined(c.name.c_str()), c.allowed) << c.name;
}

}  // namespace
