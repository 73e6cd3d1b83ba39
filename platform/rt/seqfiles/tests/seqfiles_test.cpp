// Sequential files: lines without their ends (CRLF or LF), a last line without one, a line too
// long for the buffer told as such and passed over, and files that cannot be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rt/seqfiles.h"

namespace {

namespace fs = std::filesystem;

// Runs the sequential file calls on small files written into a temporary folder that is made for
// each test and removed after it. The table-driven tests go through read_all, which opens a file,
// reads it to its end and closes it, and gives lines and result codes as one list to compare. The
// other tests hold handles themselves to check refusals, separate reading places and rewinding.
class SeqFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/vanta_seq_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override {
    std::error_code ec;
    // With an error_code remove_all reports a failure instead of throwing out of the teardown.
    fs::remove_all(folder_, ec);
  }
  std::string file(const std::string &bytes) {
    const std::string path = folder_ + "/f" + std::to_string(++made_) + ".txt";
    // Binary mode keeps the line ends exactly as given, and the stream closes with the statement,
    // so the bytes are in the file before its path is used.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Every result of reading the file to its end: the line, or "#" and the result code.
  static std::vector<std::string> read_all(const std::string &path, int32_t max = 0) {
    std::vector<std::string> out;
    const int32_t h = seq_open(path.c_str());
    if (h < 0) return {"#open"};
    // A max of 0 lets a read use seq_line_max characters, so the buffer has room for those and the
    // NUL.
    std::string buf(seq_line_max + 1, '\0');
    // The bound keeps a reader that never reports the end from looping forever; the check after
    // the loop then fails. A case may therefore give at most 20 results.
    for (int guard = 0; guard < 20; ++guard) {
      const int32_t r = seq_read_line(h, buf.data(), max);
      if (r == seq_end) break;
      if (r < 0) {
        out.push_back("#" + std::to_string(r));
        continue;
      }
      // The result is the line's length without its end; comparing it with strlen works because no
      // case contains a NUL byte.
      EXPECT_EQ(static_cast<size_t>(r), std::strlen(buf.c_str()));
      out.push_back(buf.c_str());
    }
    EXPECT_EQ(seq_read_line(h, buf.data(), max), seq_end) << "the end stays the end";
    EXPECT_EQ(seq_close(h), 0);
    return out;
  }

  std::string folder_;
  int made_ = 0;
};

TEST_F(SeqFiles, LinesComeWithoutTheirEnds) {
  // The two sides of the limit: the first just fits, the second is one character over.
  const std::string longest(seq_line_max, 'x'), too_long(seq_line_max + 1, 'y');
  struct Case {
    const char *what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CRLF", "100,A\r\n200,B\r\n", {"100,A", "200,B"}},
      {"LF", "100,A\n\n200,B\n", {"100,A", "", "200,B"}},
      {"last line without end", "one\r\ntwo", {"one", "two"}},
      {"a CR alone stays in its line", "a\rb\n", {"a\rb"}},
      {"empty file", "", {}},
      {"4,999 characters", longest + "\r\nnext\r\n", {longest, "next"}},
      {"5,000 characters",
       "first\n" + too_long + "\r\nafter\n",
       {"first", "#" + std::to_string(seq_too_long), "after"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_all(file(c.bytes)), c.lines);
  }
}

TEST_F(SeqFiles, TheCallersBufferSizeIsHeldTo) {
  // "12345" fills max exactly; the sixth character of the next line makes it too long, and it
  // comes back as a code, not as a cut line.
  EXPECT_EQ(read_all(file("12345\n123456\n"), 5),
            (std::vector<std::string>{"12345", "#" + std::to_string(seq_too_long)}));
}

TEST_F(SeqFiles, WhatCannotBeOpenedIsRefused) {
  EXPECT_EQ(seq_open((folder_ + "/missing.txt").c_str()), -1);
  EXPECT_EQ(seq_open(folder_.c_str()), -1) << "a folder is no file";
  EXPECT_EQ(seq_open(""), -1);
  EXPECT_EQ(seq_open(nullptr), -1);
  // A name is only ever a path: nothing runs it.
  EXPECT_EQ(seq_open("| echo hi"), -1);
  char buf[8];
  EXPECT_EQ(seq_read_line(-1, buf, 7), seq_bad_handle);
  EXPECT_EQ(seq_read_line(seq_files_max, buf, 7), seq_bad_handle);
  // 3 is within the table's range, but no file is open there.
  EXPECT_EQ(seq_close(3), seq_bad_handle);

  const std::string path = file("a\n");
  const int32_t h = seq_open(path.c_str());
  ASSERT_GE(h, 0);
  // A missing buffer gets the same code as a bad handle, though h is open; the close below still
  // succeeds.
  EXPECT_EQ(seq_read_line(h, nullptr, 7), seq_bad_handle);
  EXPECT_EQ(seq_close(h), 0);
  EXPECT_EQ(seq_close(h), seq_bad_handle) << "closed once";
  EXPECT_EQ(seq_read_line(h, buf, 7), seq_bad_handle);
}

TEST_F(SeqFiles, TwoFilesKeepTheirOwnPlaces) {
  // Both files are open at once and read in turns, so a shared reading place would give a wrong
  // line.
  const int32_t a = seq_open(file("a1\na2\n").c_str()), b = seq_open(file("b1\nb2\n").c_str());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_NE(a, b);
  char buf[16];
  ASSERT_EQ(seq_read_line(a, buf, 15), 2);
  EXPECT_STREQ(buf, "a1");
  ASSERT_EQ(seq_read_line(b, buf, 15), 2);
  EXPECT_STREQ(buf, "b1");
  ASSERT_EQ(seq_read_line(a, buf, 15), 2);
  EXPECT_STREQ(buf, "a2");
  EXPECT_EQ(seq_close(a), 0);
  EXPECT_EQ(seq_close(b), 0);
}

TEST_F(SeqFiles, RewindReadsFromTheFirstLineAgain) {
  // The last line has no end of its own, so the third read is the first to report the end.
  const std::string path = file("one\r\ntwo");
  const int32_t h = seq_open(path.c_str());
  ASSERT_GE(h, 0);
  char buf[16];
  ASSERT_EQ(seq_read_line(h, buf, 15), 3);
  ASSERT_EQ(seq_read_line(h, buf, 15), 3);
  ASSERT_EQ(seq_read_line(h, buf, 15), seq_end);
  // After the end as in the middle: the first line comes again.
  EXPECT_EQ(seq_rewind(h), 0);
  ASSERT_EQ(seq_read_line(h, buf, 15), 3);
  EXPECT_STREQ(buf, "one");
  // This rewind comes after a single line, the one before it after the end was reached.
  EXPECT_EQ(seq_rewind(h), 0);
  ASSERT_EQ(seq_read_line(h, buf, 15), 3);
  EXPECT_STREQ(buf, "one");
  ASSERT_EQ(seq_read_line(h, buf, 15), 3);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(seq_close(h), 0);
  EXPECT_EQ(seq_rewind(h), seq_bad_handle) << "closed";
  EXPECT_EQ(seq_rewind(-1), seq_bad_handle);
  EXPECT_EQ(seq_rewind(seq_files_max), seq_bad_handle);
}

TEST_F(SeqFiles, ExistsSaysWhatOpenWouldOpen) {
  const std::string path = file("a\n");
  EXPECT_EQ(seq_exists(path.c_str()), 1);
  EXPECT_EQ(seq_exists((folder_ + "/missing.txt").c_str()), 0);
  EXPECT_EQ(seq_exists(folder_.c_str()), 0) << "a folder is no file";
  EXPECT_EQ(seq_exists(""), 0);
  EXPECT_EQ(seq_exists(nullptr), 0);
  if (geteuid() != 0) {
    // A file that may not be read is not there for the reader (root reads it anyway).
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(seq_exists(path.c_str()), 0);
    EXPECT_EQ(seq_open(path.c_str()), -1);
  }
}

}  // namespace
