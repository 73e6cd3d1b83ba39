// Screen libraries: sources filed into a library file that is closed and opened again, the
// records found through the rebuilt dictionary indexes by name and by number as opening a
// screen searches them, a modification record under its screen's name, the "RUN" entry, the
// refusals, and the integrity of what was written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "common/record.h"
#include "global_block.h"
#include "prompt_record.h"
#include "record/index_search.h"
#include "record/integrity.h"
#include "record/writes.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/run/open_screen.h"
#include "screen/run/screen_library.h"
#include "testsupport/db_fixture.h"
#include "testsupport/pws_env.h"

namespace {

const char *const orders_source = R"(screen Orders
number 9201
flags popup modal
start QTY
prompt ITEM
  text "Item"
  patch 10 10 60 20
  mask 70 10 100 20
  default "WIDGET"
prompt QTY
  text "Qty"
  mask 70 40 40 20
  flags required
)";

const char *const lines_source = R"(screen Lines
number 9202
prompt LINE
  text "Line"
)";

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string text_of(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  return std::string(t, std::strcspn(t, "\xFF"));
}

// A library file made in a folder of its own, filed from sources, and opened again as the host
// opens it.
class screen_library : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    reset_engine_tables();
    ASSERT_NE(pws_preamble(), nullptr);
    scr_output_init(&out);
    path = folder.file("BUILD.DB");
    ASSERT_EQ(scr_library_create(path.c_str()), scr_lib_ok);
  }
  void TearDown() override {
    scr_output_free(&out);
    reset_engine_tables();
    pws_env::TearDown();
  }

  int compile(const char *file, const std::string &text) {
    return scr_compile_text(&out, file, text.data(), text.size(), nullptr, nullptr);
  }
  // Files out into the library file: the writer's result.
  int32_t file_out() {
    const int16_t db = toropen(path.c_str());
    EXPECT_GT(db, 0);
    const int32_t rc = scr_library_write(&out, db);
    EXPECT_NE(torclose(db), 0);
    return rc;
  }
  // Opens the library file again under its library name: its database number.
  int16_t reopen(const char *name = "QUINTERA.LIB") {
    const std::string lib = folder.file(name);
    std::filesystem::rename(path, lib);
    path = lib;
    return toropen(lib.c_str());
  }
  // A modification record of screen: element 1 of its fields changes prompt label.
  void add_mods(const char *screen, const char *label, const char *new_default) {
    memory_module *m = sb_alloc_module(512);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(fld_put(m, 1, 1, screen), fld_ok);
    ASSERT_EQ(fld_put(m, 2, 1, label), fld_ok);
    ASSERT_EQ(fld_put(m, 3, 1, new_default), fld_ok);
    auto *grown =
        static_cast<scr_record *>(std::realloc(out.records, sizeof(scr_record) * (out.count + 1)));
    ASSERT_NE(grown, nullptr);
    out.records = grown;
    scr_record &r = out.records[out.count++];
    r = scr_record{};
    r.kind = scr_kind_mods;
    std::snprintf(r.name, sizeof r.name, "%s", screen);
    r.mmd = m;
    std::snprintf(r.origin, sizeof r.origin, "mods.scr:1");
  }
  bool has_error(const std::string &part) const {
    for (uint32_t i = 0; i < out.error_count; ++i)
      if (std::string(out.errors[i]).find(part) != std::string::npos) return true;
    return false;
  }

  DbFolder folder;
  std::string path;
  scr_output out{};
};

// The name index as opening a screen reads it: name in bytes 0-29, kind at 30.
int64_t by_name(int16_t db, const char *name, uint16_t kind, uint8_t *key) {
  std::memset(key, 0, rec_key_buffer_bytes);
  std::memcpy(key, name, std::strlen(name));
  put_u16le(key + 30, kind);
  uint8_t want[32];
  std::memcpy(want, key, sizeof want);
  memory_module *h = static_cast<memory_module *>(globals_block()->dd_name_index[db]);
  const int64_t ml = ixbest(db, h, key);
  return ml && std::memcmp(key, want, sizeof want) == 0 ? ml : 0;
}

// The number index: key (1, 0, number), found only when exact.
int64_t by_number(int16_t db, uint16_t number) {
  uint8_t key[rec_key_buffer_bytes] = {};
  put_u32le(key, 1);
  put_u16le(key + 4, number);
  memory_module *h = static_cast<memory_module *>(globals_block()->dd_number_index[db]);
  ix_outcome o{};
  const int64_t ml = ixbest_ex(db, h, key, &o);
  return ml && o.exact ? ml : 0;
}

TEST_F(screen_library, FiledScreensAreFoundByNameAndNumberAfterReopening) {
  ASSERT_EQ(compile("orders.scr", orders_source), scr_ok);
  ASSERT_EQ(compile("lines.scr", lines_source), scr_ok);
  add_mods("ORDERS", "ITEM", "GADGET");
  ASSERT_EQ(file_out(), scr_lib_ok) << (out.error_count ? out.errors[0] : "");

  const int16_t db = reopen();
  ASSERT_EQ(db, rec_db_product);
  struct Case {
    const char *name;
    uint16_t number;
    const char *first_label;
    uint16_t flag_word;
  };
  const Case cases[] = {{"ORDERS", 9201, "ITEM", scr_flag_popup | scr_flag_modal},
                        {"LINES", 9202, "LINE", 0}};
  for (const Case &c : cases) {
    uint8_t key[rec_key_buffer_bytes];
    const int64_t ml = by_name(db, c.name, scr_kind_screen, key);
    ASSERT_NE(ml, 0) << c.name;
    // A pop-up's flag word must not move it out of the number key's variant 0.
    EXPECT_EQ(by_number(db, c.number), ml) << c.name;
    module_ptr r(rcred(db, low_word(ml), high_word(ml)));
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(text_of(r.get(), scr_field::name, 1), c.name);
    EXPECT_EQ(text_of(r.get(), scr_field::label, 1), c.first_label);
    EXPECT_EQ(fld_dint(r.get(), scr_field::screen_flags_item, 2), c.flag_word) << c.name;
  }
  // The fields of a filed record are those compiled.
  uint8_t key[rec_key_buffer_bytes];
  const int64_t ml = by_name(db, "ORDERS", scr_kind_screen, key);
  module_ptr r(rcred(db, low_word(ml), high_word(ml)));
  ASSERT_TRUE(r);
  EXPECT_EQ(text_of(r.get(), scr_field::patch_text, 2), "Qty");
  EXPECT_EQ(text_of(r.get(), scr_field::default_value, 1), "WIDGET");
  EXPECT_EQ(fld_dint(r.get(), scr_field::start_item, 2), 2);
  EXPECT_EQ(by_number(db, 9203), 0);

  // The modification record stands under the screen's name with its own kind.
  const int64_t mods = by_name(db, "ORDERS", scr_kind_mods, key);
  ASSERT_NE(mods, 0);
  EXPECT_NE(mods, ml);
  module_ptr m(rcred(db, low_word(mods), high_word(mods)));
  ASSERT_TRUE(m);
  EXPECT_EQ(text_of(m.get(), 2, 1), "ITEM");
  EXPECT_EQ(text_of(m.get(), 3, 1), "GADGET");
  EXPECT_EQ(by_name(db, "LINES", scr_kind_mods, key), 0);

  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db, report.get()), 0) << report->text;
}

TEST_F(screen_library, RunEntryIsFoundInTheSystemLibrary) {
  const int16_t db = toropen(path.c_str());
  ASSERT_GT(db, 0);
  EXPECT_NE(scr_library_put_run_entry(db, 73), 0);
  ASSERT_NE(torclose(db), 0);
  ASSERT_EQ(reopen("RVXWIN.LIB"), rec_db_system);
  uint16_t f2 = 0;
  ASSERT_EQ(scr_find_run_entry(&f2), 1);
  EXPECT_EQ(f2, 73);
  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(rec_db_system, report.get()), 0) << report->text;
}

// Faults refuse the whole library, each named by file and line; nothing is written.
TEST_F(screen_library, DuplicatesAndUnresolvedEntriesAreRefusedWithTheirLine) {
  ASSERT_EQ(compile("orders.scr", orders_source), scr_ok);
  ASSERT_EQ(file_out(), scr_lib_ok);

  // A second filing of the same name, or of another name under the same number.
  struct Case {
    const char *file;
    std::string text;
    const char *error;
  };
  const Case cases[] = {
      {"again.scr", "# again\nscreen orders\nnumber 9300\nprompt A\n  text A\n",
       "again.scr:2: ORDERS is"},
      {"renum.scr", "screen Other\nnumber 9201\nprompt A\n  text A\n", "renum.scr:1: number 9201"},
      {"pend.scr", "screen Pend\nprompt A\n  text A\n  when (enter) billing,check\n",
       "pend.scr:4: export check"},
  };
  for (const Case &c : cases) {
    scr_output_free(&out);
    ASSERT_EQ(compile(c.file, c.text), scr_ok) << c.file;
    EXPECT_EQ(file_out(), scr_lib_refused) << c.file;
    EXPECT_TRUE(has_error(c.error)) << c.file << ": " << (out.error_count ? out.errors[0] : "");
  }
  // Two modification records of one screen in one filing.
  scr_output_free(&out);
  add_mods("ORDERS", "ITEM", "A");
  add_mods("ORDERS", "QTY", "1");
  EXPECT_EQ(file_out(), scr_lib_refused);
  EXPECT_TRUE(has_error("mods.scr:1: ORDERS is already"));

  const int16_t db = reopen();
  uint8_t key[rec_key_buffer_bytes];
  EXPECT_EQ(by_name(db, "OTHER", scr_kind_screen, key), 0);
  EXPECT_EQ(by_name(db, "PEND", scr_kind_screen, key), 0);
  EXPECT_EQ(by_name(db, "ORDERS", scr_kind_mods, key), 0);
  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db, report.get()), 0) << report->text;
}

TEST_F(screen_library, LibraryNamesAndMissingIndexesAreRefused) {
  EXPECT_EQ(scr_library_create(folder.file("NEW.LIB").c_str()), scr_lib_no_file);
  EXPECT_EQ(scr_library_create(path.c_str()), scr_lib_no_file);  // exists already
  EXPECT_EQ(scr_library_write(&out, 0), scr_lib_no_index);
  EXPECT_EQ(scr_library_write(&out, 7), scr_lib_no_index);  // not open
}

}  // namespace
