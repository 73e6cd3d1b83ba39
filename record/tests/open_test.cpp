// Opening and closing databases: numbers, the global block's tables, header loading and the
// old-format conversion, refusing damaged files, the temporary index library, the size check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "common/rt/field.h"
#include "testsupport/db_fixture.h"

namespace {

class OpenTest : public DbFixture {};

int rebuilds = 0;
int16_t rebuilt_db = 0;
bool converting_seen = false;
void count_rebuild(int16_t db) {
  ++rebuilds;
  rebuilt_db = db;
  PWS *w = rec_pws();
  converting_seen = w && (w->pws_flags9 & pws9_main_menu);
}

}  // namespace

TEST_F(OpenTest, PathIsTakenApartAsTheHostGivesIt) {
  global_block *g = globals_block();
  std::strcpy(g->system_drive, "C:");
  std::strcpy(g->system_dir, "/VANTA");
  struct Case {
    const char *given, *drive, *folder, *path;
  };
  const Case cases[] = {
      {"D:\\DATA\\ACME.DB", "D:", "/DATA/", "D:/DATA/ACME.DB"},
      {"ACME.DB", "C:", "/VANTA/", "C:/VANTA/ACME.DB"},
      {"\\\\SRV\\SHARE\\D\\ACME.DB", "//SRV/SHARE", "/D/", "//SRV/SHARE/D/ACME.DB"},
  };
  for (const auto &c : cases) {
    rec_path_parts p = rec_split_path(c.given);
    EXPECT_EQ(p.drive, c.drive) << c.given;
    EXPECT_EQ(p.folder, c.folder) << c.given;
    EXPECT_EQ(p.path(), c.path) << c.given;
  }
  g->system_drive[0] = 0;  // as on this platform: a full path stays as it is
  EXPECT_EQ(rec_split_path("/data/acme/Acme.db").path(), "/data/acme/Acme.db");
}

TEST_F(OpenTest, OpenRegistersAndLoadsTheHeader) {
  global_block *g = globals_block();
  const std::string p = make_db("Acme.db");
  const int16_t n = toropen(p.c_str());
  ASSERT_EQ(n, 1);
  EXPECT_NE(g->db_handle[1], nullptr);
  EXPECT_EQ(get_hdl_number(1), g->db_handle[1]);
  EXPECT_EQ(g->writable[1], 1);
  EXPECT_EQ(g->loaded_db[1], 1);
  EXPECT_EQ(g->high_water[1], 4096);
  EXPECT_STREQ(g->last_path, p.c_str());
  EXPECT_STREQ(rec_db_path(1), p.c_str());  // kept as opened, not upper-cased
  std::string up = p;
  for (char &c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string stored = fld_text(g->pathnames_mmd, 1, 1);
  EXPECT_EQ(stored.substr(0, stored.find('\xFF')), up);
  uint32_t hash = 0;
  for (size_t i = 0; i < p.size(); ++i) hash += static_cast<unsigned char>(p[i]) * uint32_t(i + 1);
  EXPECT_EQ(g->path_hash[1], hash);

  auto *name_ix = static_cast<memory_module *>(g->dd_name_index[1]);
  auto *number_ix = static_cast<memory_module *>(g->dd_number_index[1]);
  ASSERT_NE(name_ix, nullptr);
  ASSERT_NE(number_ix, nullptr);
  EXPECT_EQ(name_ix->data[16], 36);
  EXPECT_EQ(number_ix->data[16], 6);
  EXPECT_EQ(get_u16le(number_ix->data + 2), 2);

  // The open stamp is set once and then left alone.
  const auto stamp = file_bytes(p, 532, 2);
  const uint16_t first = get_u16le(stamp.data());
  torclose(n);
  ASSERT_EQ(toropen(p.c_str()), 1);
  EXPECT_EQ(get_u16le(file_bytes(p, 532, 2).data()), first);
}

TEST_F(OpenTest, NumbersFollowTheFileKind) {
  global_block *g = globals_block();
  EXPECT_EQ(open_new("A.DB"), 1);
  EXPECT_EQ(open_new("B.DB"), 2);
  EXPECT_EQ(open_new("QUINTERA.LIB"), rec_db_product);
  EXPECT_EQ(g->writable[rec_db_product], 0);
  EXPECT_EQ(g->product_lib_db, rec_db_product);
  EXPECT_EQ(open_new("RVXWIN.LIB"), rec_db_system);
  EXPECT_EQ(g->system_lib_db, rec_db_system);
  // Another case of the name is a library, but not the product library.
  const int16_t other = open_new("quintera.lib");
  EXPECT_EQ(other, 3);
  EXPECT_EQ(g->writable[other], 0);
}

TEST_F(OpenTest, EmptyFileIsOpenedAndExtended) {
  const std::string p = path("NEW.DB");
  { std::ofstream(p, std::ios::binary); }
  const int16_t n = toropen(p.c_str());
  EXPECT_EQ(n, 1);
  EXPECT_EQ(file_size(p), 2000);
  EXPECT_EQ(globals_block()->high_water[n], 0);
  EXPECT_EQ(log_count(), 0);
}

TEST_F(OpenTest, DamagedOrShortFilesAreRefusedWithAMessage) {
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(8192);
  for (auto &b : noise) b = static_cast<uint8_t>(rng());
  // A sound header over 8192 bytes, with one word of it changed.
  auto header_with = [](int64_t at, int64_t v) {
    std::vector<uint8_t> b(8192, 0);
    fmt_header_new(b.data());
    put_i64le(&b[hdr_file_size], 8192);
    put_i64le(&b[hdr_high_water], 8192);
    if (at >= 0) put_i64le(&b[at], v);
    return b;
  };
  std::vector<uint8_t> bad_version = header_with(-1, 0);
  std::memcpy(&bad_version[hdr_version], "1.0(@)", 6);
  std::vector<uint8_t> cut = header_with(hdr_file_size, 1'048'576);
  cut.resize(102'400);
  put_i64le(&cut[hdr_high_water], 90'000);
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    const char *message;
  };
  const Case cases[] = {
      {"cut inside the header", std::vector<uint8_t>(noise.begin(), noise.begin() + 3000),
       "is shorter than a database header"},
      {"one byte", {0x41}, "is shorter than a database header"},
      {"a few zero bytes", std::vector<uint8_t>(99, 0), "is shorter than a database header"},
      {"one zero byte", {0}, "is shorter than a database header"},
      {"cut short after the header", cut,
       "was cut short (102400 bytes long, its header says 1048576)"},
      {"mark beyond the file", header_with(hdr_file_size, 8190), "high-water mark 8192"},
      {"noise", noise, "has a damaged header"},
      {"odd high-water mark", header_with(hdr_high_water, 5001), "high-water mark 5001"},
      {"size below the header", header_with(hdr_file_size, 100), "recorded size 100"},
      {"free chain outside", header_with(hdr_free_chain(3), 1 << 30), "free-space chain 3"},
      {"free chain in the header", header_with(hdr_free_chain(0), 2048), "free-space chain 0"},
      {"odd list head", header_with(hdr_ml_head(5), 4097), "record list of file 5"},
      {"count below zero", header_with(hdr_count(2), -1), "record count of file 2"},
      {"slot outside", header_with(hdr_slot(10), 1 << 30), "one-of-a-kind record 10"},
      {"dictionary root outside", header_with(hdr_dd_name + 8, 9000), "table dictionary"},
      {"unknown version", bad_version, "format version is unknown"},
  };
  global_block *g = globals_block();
  for (const auto &c : cases) {
    msg_log_clear();
    const std::string p = path("Bad.db");  // named as it is on disk, not upper-cased
    {
      std::ofstream(p, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char *>(c.bytes.data()), std::streamsize(c.bytes.size()));
    }
    EXPECT_EQ(toropen(p.c_str()), 0) << c.what;
    EXPECT_TRUE(logged(c.message)) << c.what;
    EXPECT_TRUE(logged(("The database " + p + " ").c_str())) << c.what;
    EXPECT_TRUE(logged("Restore it from a backup")) << c.what;
    EXPECT_EQ(g->db_handle[1], nullptr) << c.what;
    EXPECT_EQ(g->loaded_db[1], 0) << c.what;
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(after, c.bytes) << c.what;  // left byte for byte as it was
  }
}

TEST_F(OpenTest, AnEmptyFileBecomesANewDatabaseAndSaysSo) {
  const std::string p = path("Empty.db");
  { std::ofstream(p, std::ios::binary | std::ios::trunc); }
  const int16_t n = toropen(p.c_str());
  ASSERT_GT(n, 0);
  EXPECT_TRUE(rec_db_made_new(n));
  EXPECT_STREQ(rec_db_path(n), p.c_str());
  torclose(n);
  EXPECT_FALSE(rec_db_made_new(n));
  const int16_t m = open_new();
  EXPECT_FALSE(rec_db_made_new(m));  // a database with its header is not new
}

TEST_F(OpenTest, TordadOfAFileDamagedWhileOpenLoadsNothingFromIt) {
  const std::string p = path("ACME.DB");
  const int16_t n = open_new();
  std::vector<uint8_t> junk(4096, 0x20);
  write_bytes(p, 0, junk.data(), junk.size());
  tordad(n);
  EXPECT_TRUE(logged("has a damaged header"));
  EXPECT_EQ(globals_block()->high_water[n], 0);
  tordad(0);
  EXPECT_TRUE(logged("Database number (handle) is invalid"));
  msg_log_clear();
  tordad(7);
  EXPECT_TRUE(logged("Database is not open."));
}

TEST_F(OpenTest, OldFormatIsConvertedOnce) {
  const std::string p = make_db();
  uint8_t version[10] = "VER C/S0";
  write_bytes(p, 522, version, sizeof version);

  // Without the index service the file stays old, to be converted by a later open.
  int16_t n = toropen(p.c_str());
  ASSERT_EQ(n, 1);
  EXPECT_EQ(std::memcmp(file_bytes(p, 522, 8).data(), "VER C/S0", 8), 0);
  torclose(n);

  rebuilds = 0;
  rec_hooks h{};
  h.rebuild_indexes = count_rebuild;
  rec_set_hooks(&h);
  n = toropen(p.c_str());
  ASSERT_EQ(n, 1);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(rebuilt_db, 1);
  EXPECT_TRUE(converting_seen);
  EXPECT_EQ(pws_->pws_flags9 & pws9_main_menu, 0u);
  auto v = file_bytes(p, 522, 10);
  EXPECT_EQ(std::memcmp(v.data(), "1.0(A)\0\0\0\0", 10), 0);
  torclose(n);
  ASSERT_EQ(toropen(p.c_str()), 1);
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(OpenTest, CloseChecksTheNumberAndEmptiesTheSlot) {
  global_block *g = globals_block();
  for (int16_t bad : {0, 26, -1}) {
    msg_log_clear();
    EXPECT_EQ(torclose(bad), 0) << bad;
    EXPECT_TRUE(logged("Invalid TORVAL file handle in TORCLOSE")) << bad;
  }
  const int16_t n = open_new();
  const int16_t other = open_new("OTHER.DB");
  // The standard-file cache names a file and its indexes under both numbers; the handles are
  // their makers', never freed here, so stand-ins do.
  int stand_in[2] = {};
  for (int16_t d : {n, other}) {
    std_file_group &s = g->std_files[gb_std_sales_inv];
    s.file_no[d] = 40;
    s.index[0][d] = &stand_in[0];
    s.index[4][d] = &stand_in[1];
  }
  EXPECT_EQ(torclose(n), 1);
  EXPECT_EQ(g->db_handle[n], nullptr);
  EXPECT_EQ(g->loaded_db[n], 0);
  EXPECT_EQ(g->dd_name_index[n], nullptr);
  // A company opened next under the number must not have its records indexed through them.
  const std_file_group &s = g->std_files[gb_std_sales_inv];
  EXPECT_EQ(s.file_no[n], 0);
  EXPECT_EQ(s.index[0][n], nullptr);
  EXPECT_EQ(s.index[4][n], nullptr);
  EXPECT_EQ(s.file_no[other], 40);
  EXPECT_EQ(s.index[4][other], &stand_in[1]);
  EXPECT_EQ(torclose(n), 0);  // nothing left to close
  EXPECT_EQ(torclose(other), 1);
  EXPECT_EQ(s.index[0][other], nullptr);
}

TEST_F(OpenTest, NoFreeNumberRefusesTheFile) {
  for (int i = 1; i <= rec_db_last_data; ++i) ASSERT_EQ(open_new("D" + std::to_string(i)), i);
  const std::string extra = make_db("EXTRA.DB");
  EXPECT_EQ(toropen(extra.c_str()), 0);
  EXPECT_TRUE(logged("No free database number for "));
  EXPECT_STREQ(rec_db_path(22), path("D22").c_str());
  EXPECT_EQ(globals_block()->db_handle[23], nullptr);
}

TEST_F(OpenTest, MissingFileIsReportedAndFoundInTheDataFolder) {
  global_block *g = globals_block();
  EXPECT_EQ(toropen(path("NONE.DB").c_str()), 0);
  EXPECT_TRUE(logged("CreateFile() failed for "));
  EXPECT_TRUE(logged("No such file or directory"));  // the system's own error text

  msg_log_clear();
  EXPECT_EQ(toropen(path("OTHER.LIB").c_str()), 0);  // other libraries fail quietly at the end
  EXPECT_EQ(msg_log_find("CreateFile() failed for "), 0);
  EXPECT_EQ(msg_log_count(), 1);

  // Looked for in the data folder, whatever the case of its name there.
  const std::string data = path("data");
  std::filesystem::create_directory(data);
  ASSERT_EQ(rec_create_database((data + "/acme.db").c_str()), win_ok);
  std::strcpy(g->data_dir, data.c_str());
  const int16_t n = toropen(path("ACME.DB").c_str());
  EXPECT_EQ(n, 1);
  EXPECT_STREQ(rec_db_path(n), (data + "/acme.db").c_str());
}

TEST_F(OpenTest, TooLongPathIsRefused) {
  const std::string p = path(std::string(300, 'x'));
  EXPECT_EQ(toropen(p.c_str()), 0);
  EXPECT_TRUE(logged("File name too long"));
}

TEST_F(OpenTest, TemporaryIndexLibrary) {
  global_block *g = globals_block();
  g->client_id = 17;
  make_tmpidx_lib();
  const std::string p = path("TIX17-" + std::to_string(static_cast<long>(getpid())) + ".TIX");
  ASSERT_NE(g->db_handle[rec_db_tmpidx], nullptr);
  EXPECT_EQ(file_size(p), 4096);
  EXPECT_EQ(file_i64(p, 0), 4096);
  EXPECT_EQ(file_i64(p, 8), 4096);
  EXPECT_EQ(g->high_water[rec_db_tmpidx], 4096);
  EXPECT_EQ(dbalc(rec_db_tmpidx, 0, 40), 4096);
  make_tmpidx_lib();  // made anew: the old contents and mark are gone
  EXPECT_EQ(file_i64(p, 8), 4096);
  EXPECT_EQ(torclose(rec_db_tmpidx), 1);
  EXPECT_FALSE(std::filesystem::exists(p));  // deleted when closed
  g->client_id = 0;
}

TEST_F(OpenTest, SameSizeComparesTheRecordedSize) {
  const std::string p = path("ACME.DB");
  const int16_t n = open_new();
  EXPECT_EQ(same_size(n), 1);
  write_bytes(p, 5000, "x", 1);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(same_size(n), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));  // retried
}

TEST_F(OpenTest, ReadOnlyLibraryRefusesWritesAtOnce) {
  const std::string p = make_db("RVXWIN.LIB");
  const int16_t n = toropen(p.c_str());
  ASSERT_EQ(n, rec_db_system);
  uint8_t b[4] = {1, 2, 3, 4};
  // Without library-write permission: not even a number the engine writes to.
  EXPECT_EQ(torout(n, 8192, 0, 4, b), 0);
  EXPECT_TRUE(logged("Database number (handle) is invalid"));

  // A library whose file can only be read: refused at once, no waiting.
  int err = 0;
  win_file *ro = win_file_open(p.c_str(), win_open_read, &err);
  ASSERT_NE(ro, nullptr);
  win_file *rw = globals_block()->db_handle[n];
  rec_set_db_file(n, ro, false);
  msg_log_clear();
  pws_->pws_flags3 |= pws3_lib_write;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(torout(n, 8192, 0, 4, b), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_TRUE(logged("Fatal attempt to write to .LIB file (read only)"));
  EXPECT_EQ(pws_->pws_flags3 & pws3_lib_write, 0u);
  win_file_close(rw);
}

// The engine asks for the calling thread's work space on every read: it must follow every
// change of the thread table and of the thread's frame, as the export preamble does.
TEST_F(OpenTest, TheEngineFollowsTheThreadsWorkSpaceAsItChanges) {
  EXPECT_EQ(rec_pws(), pws_.get());
  EXPECT_EQ(rec_pws(), pws_.get());
  {
    ThreadPws inner;
    EXPECT_EQ(rec_pws(), inner.get());
    EXPECT_EQ(rec_pws(), inner.get());
  }
  EXPECT_EQ(rec_pws(), pws_.get());
  // The frame alone is changed (the table as it was): the preamble puts it right again.
  trace_current_frame()->pws.store(nullptr);
  EXPECT_EQ(rec_pws(), pws_.get());
  EXPECT_EQ(trace_current_pws(), pws_.get());
  // Another thread's work space comes and goes meanwhile: this thread's stays its own.
  PWS *theirs = nullptr;
  std::thread([&] {
    ThreadPws other;
    theirs = rec_pws();
  }).join();
  EXPECT_NE(theirs, pws_.get());
  EXPECT_EQ(rec_pws(), pws_.get());
}
