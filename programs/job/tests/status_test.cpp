// The job screen's flag codes, picture files and double clicks: closing a job under its rules
// (open sub-jobs refuse it, un-billed lines ask once), re-opening it, the picture line's file
// opened in a fixture viewer that records its arguments, and the double click on a listed
// purchase invoice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "job_documents.h"
#include "job_session.h"

namespace {

using job_test::job_session_test;

constexpr uint16_t key_file = 320;

class JobStatus : public job_session_test {
 protected:
  // The flags as filed, read afresh from the record and not from the screen. 0 is also the answer
  // when the record can't be read.
  uint16_t stored_flags(int64_t dma) {
    memory_module *r = read(dma);
    const uint16_t f = r ? job_flags(r) : 0;
    if (r) sb_free_module(r);
    return f;
  }
};

TEST_F(JobStatus, ClosingFollowsTheSubJobsAndTheBilledLines) {
  struct Case {
    const char *name;
    bool open_subjob;
    std::vector<bool> billed;  // the ticket's lines
    const char *answer;        // to the un-billed question, nullptr when none is asked
    bool closed;               // after F10
  };
  // The answer column works twice: it is the reply given to the question, and its being null says
  // that the question must not appear. In the third case the lines are {true, false}, so one
  // un-billed line is enough to ask, and "Y" then closes the job.
  const Case cases[] = {
      {"an open sub-job refuses", true, {true}, nullptr, false},
      {"all lines Yes close without a question", false, {true, true}, nullptr, true},
      {"a Part line asks, yes closes", false, {true, false}, "Y", true},
      {"a Part line asks, no keeps it open", false, {true, false}, "N", false},
  };
  const int64_t ann = job_docs::name(db_, "ANN", "Ann Baker");
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so each gets numbers of its own: C1 with sub-job C1A, C2 with
    // C2A and so on.
    const std::string number = "C" + std::to_string(++n);
    // The sub-job is filed before its parent, because the parent's record needs its id. Flags of 0
    // make it an open job.
    const int64_t sub =
        file_job({.number = number + "A",
                  .title = "Sub",
                  .flags = static_cast<uint16_t>(c.open_subjob ? 0 : job_flag_closed)});
    const int64_t job = file_job({.number = number, .title = "Top", .subjobs = {sub}});
    std::vector<job_docs::ticket_line> lines;
    // Only the last value differs between the lines: whether the line is billed.
    for (bool b : c.billed) lines.push_back({job, "100", "1000", "1000", "1500", b});
    const int64_t t = job_docs::ticket(db_, lines, 0, "122926", ann, "Work");
    ASSERT_TRUE(job_docs::attach(db_, job, job_fld_tickets, {t}));
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    type(w, "NU", number.c_str());
    ASSERT_EQ(value(w, "@"), "Select:") << msg_log_text(0);
    // Cleared after the job has been loaded, so that shown() below finds only messages that came
    // from typing the code.
    msg_log_clear();
    msg_script_clear();
    if (c.answer) session_answer(c.answer);
    type(w, "FL", "1");
    // Both messages are checked in every case, so one that appears when it should not fails the
    // test just as a missing one does.
    EXPECT_EQ(shown("This job has open sub-jobs. It can't be closed."), c.open_subjob)
        << msg_log_text(0);
    EXPECT_EQ(shown("This job has un-billed items. Close anyway"), c.answer != nullptr)
        << msg_log_text(0);
    EXPECT_EQ(value(w, "FL"), c.closed ? "1" : "")
        << "a refusal keeps the codes" << msg_log_text(0);
    // The job is filed after a refusal too, to show that the refused code does not reach the
    // record.
    key(w, key_file);
    EXPECT_EQ((stored_flags(job) & job_flag_closed) != 0, c.closed) << msg_log_text(0);
    msg_script_clear();
    // Each case opens a screen of its own, so this one is left before the next round.
    leave(w);
  }
}

TEST_F(JobStatus, AClosedJobIsReopenedByRemovingTheCode) {
  const int64_t job = file_job({.number = "R1", .title = "Shut", .flags = job_flag_closed});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "R1");
  ASSERT_EQ(value(w, "FL"), "1") << msg_log_text(0);
  msg_log_clear();
  // Typing an empty text takes the code away. The closed job must accept this one change without
  // the message that otherwise asks for it to be re-opened.
  type(w, "FL", "");
  EXPECT_FALSE(shown("Job is closed. Re-open to edit.")) << msg_log_text(0);
  EXPECT_EQ(value(w, "@"), "Change:");
  key(w, key_file);
  EXPECT_EQ(stored_flags(job) & job_flag_closed, 0) << msg_log_text(0);
  leave(w);
}

TEST_F(JobStatus, AStarOnThePictureLinePicksAFileFromThePdfElseThePictureFolder) {
  struct Case {
    const char *name;
    const char *pdf_folder, *picture_folder;
    const char *asked;  // the pick starts there, in this mode
    const char *picked;
  };
  // The PDF folder wins over the picture folder, and an empty setting counts as none. With a
  // folder the pick starts there in mode 1; with neither it runs in mode 2 under a plain title.
  const Case cases[] = {
      {"the PDF folder first", "/srv/pdf", "/srv/pictures", "/srv/pdf [mode 1]",
       "/srv/pdf/PLAN.PDF"},
      {"the picture folder without one", "", "/srv/pictures", "/srv/pictures [mode 1]",
       "/srv/pictures/front.jpg"},
      {"no folder at all", "", "", "Select file [mode 2]", "/home/clerk/site.png"},
  };
  file_job({.number = "P1", .title = "Plans"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "P1");
  // One screen serves all three cases while the settings change under it, so the folders have to
  // be looked up at each pick and not once when the screen opens.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", c.pdf_folder), up_ok);
    ASSERT_EQ(acc_station_set("PICTURE FOLDER", c.picture_folder), 0);
    go(w, "PDF", 1);
    msg_script_clear();
    // The script ties the reply to the expected question; it has to be in place before the star is
    // sent.
    msg_script_expect(c.asked, c.picked);
    ASSERT_EQ(session_step(s_, w, 13, '*', nullptr), session_ok);
    ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
    EXPECT_EQ(value(w, "PDF", 1), c.picked) << msg_log_text(0);
  }
  // A cancelled pick leaves the line as it was.
  msg_script_clear();
  msg_script_answer(msg_cancel);
  go(w, "PDF", 1);
  ASSERT_EQ(session_step(s_, w, 13, '*', nullptr), session_ok);
  ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
  // This is the file picked in the last case above, still on the line.
  EXPECT_EQ(value(w, "PDF", 1), "/home/clerk/site.png");
  msg_script_clear();
  up_store_set(nullptr, "PDF FOLDER", nullptr);
  acc_station_set("PICTURE FOLDER", "");
}

// The picture line on the screen: a double click opens its file in the reader "ACROBAT PATH"
// names (a fixture that records its arguments), from the folder "PDF FOLDER" names; a missing
// file says so and starts nothing.
TEST_F(JobStatus, ADoubleClickOnThePictureLineOpensItsFile) {
  const std::string dir = company_.folder();
  const std::string viewer = dir + "/viewer.sh", log = dir + "/viewer.log";
  // The quoted "$@" keeps a path with blanks as one argument, and every argument gets a line of
  // its own in the log.
  std::ofstream(viewer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log
                        << "'\n";
  // The script is started as a program, so it needs the execute permission that a newly written
  // file lacks.
  ASSERT_EQ(chmod(viewer.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/pdf").c_str(), 0700), 0);
  std::ofstream(dir + "/pdf/PLAN.PDF") << "x";
  ASSERT_EQ(acc_station_set("ACROBAT PATH", viewer.c_str()), 0);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", (dir + "/pdf").c_str()), up_ok);
  file_job({.number = "P2", .title = "Drawings"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "P2");
  struct Case {
    const char *line;
    const char *opened;  // null: nothing starts
  };
  // PLAN is typed without an ending and is expected to be found as PLAN.PDF; GONE has no such file
  // in the folder.
  const Case cases[] = {{"PLAN", "/pdf/PLAN.PDF"}, {"GONE", nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The script appends, so a log left from the case before would be taken for this one's result.
    std::remove(log.c_str());
    msg_log_clear();
    type(w, "PDF", c.line, 1);
    go(w, "PDF", 1);
    ASSERT_EQ(session_key(s_, w, 342), session_ok);
    ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
    std::string got;
    // The viewer runs on its own after the screen has answered, so its log is polled: at most 200
    // times 10 ms, about two seconds. With nothing to open, the loop is skipped.
    for (int i = 0; i < 200 && c.opened && got.empty(); ++i) {
      std::ifstream in(log);
      std::getline(in, got);
      if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (c.opened) {
      EXPECT_EQ(got, dir + c.opened) << msg_log_text(0);
    } else {
      // There is no event to wait for when nothing starts. The pause gives a viewer started by
      // mistake time to write its log.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(std::ifstream(log).good()) << "nothing was started";
      EXPECT_TRUE(shown("PDF file not found")) << msg_log_text(0);
    }
  }
  acc_station_set("ACROBAT PATH", "");
  up_store_set(nullptr, "PDF FOLDER", nullptr);
}

// A folder of the test's own with a viewer script that writes each argument on a line of its
// log.
class JobPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/job-picture-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // "/c:" is an ordinary folder whose name looks like a drive; the test of a name with a colon
    // puts its file there.
    for (const char *sub : {"/pdf", "/pictures", "/system", "/c:"})
      ASSERT_EQ(mkdir((dir_ + sub).c_str(), 0700), 0);
    viewer_ = dir_ + "/viewer.sh";
    log_ = dir_ + "/log";
    // $0 is logged before the arguments, so the log also shows which program was started. One
    // start with one file gives exactly two lines.
    std::ofstream(viewer_)
        << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log_
        << "'\n";
    ASSERT_EQ(chmod(viewer_.c_str(), 0700), 0);
    // PDFs and pictures both go to the same script, so logged() works for either kind.
    paths_.pdf_program = viewer_;
    paths_.picture_viewer = viewer_;
    paths_.pdf_folder = dir_ + "/pdf";
    paths_.picture_folder = dir_ + "/pictures";
    paths_.system_folder = dir_ + "/system";
  }
  // gtest also calls this after a fatal failure in the test body, so the folder goes away then
  // too.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // The path is relative to the test's folder. Its folder must exist already, because opening a
  // stream creates the file only.
  void touch(const std::string &path) { std::ofstream(dir_ + "/" + path) << "x"; }

  // The viewer's arguments, waited for a while since it is not waited for.
  std::vector<std::string> logged() {
    // Two lines, the program and its file, make the log complete. After about two seconds without
    // them the answer is empty, which fails the caller's comparison.
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(log_);
      std::vector<std::string> out;
      for (std::string l; std::getline(in, l);) out.push_back(l);
      if (out.size() >= 2) return out;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  std::string dir_, viewer_, log_;
  job_paths paths_;
};

TEST_F(JobPicture, TheLineNamesTheFileTheViewerGets) {
  struct Case {
    const char *name;
    const char *file;  // made in the folder
    std::string text;  // the picture line
    std::string opened;
  };
  // A backslash in the typed name becomes a slash in the path. logo.bmp exists only in the system
  // folder, so it is found there after the picture folder has failed to supply it.
  const std::vector<Case> cases = {
      {"no dot: a PDF from the PDF folder", "pdf/PLAN.PDF", "PLAN", "/pdf/PLAN.PDF"},
      {"a picture from the picture folder", "pictures/site/front.jpg", "site\\front.jpg",
       "/pictures/site/front.jpg"},
      {"blanks and quotes stay one argument", "pictures/it's \"a\" b.png", "it's \"a\" b.png",
       "/pictures/it's \"a\" b.png"},
      {"the system folder when the folder has none", "system/logo.bmp", "logo.bmp",
       "/system/logo.bmp"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(log_.c_str());
    const std::string file = c.file;
    // Different first and last slashes mean a folder below the ones SetUp made:
    // "pictures/site/front.jpg" needs pictures/site, while "pdf/PLAN.PDF" needs nothing.
    if (file.find('/') != file.rfind('/'))
      mkdir((dir_ + "/" + file.substr(0, file.rfind('/'))).c_str(), 0700);
    touch(file);
    const job_open_result r = job_open_file(paths_, c.text);
    EXPECT_TRUE(r.started) << r.message;
    EXPECT_EQ(r.file, dir_ + c.opened);
    EXPECT_EQ(logged(), (std::vector<std::string>{viewer_, dir_ + c.opened}));
  }
}

TEST_F(JobPicture, ANameWithADriveColonIsUsedAsTyped) {
  // A name with a colon takes no folder in front of it.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  touch("c:/scan.pdf");
  const job_open_result r = job_open_file(paths_, "c:\\scan.pdf");
  EXPECT_TRUE(r.started) << r.message;
  // Only the backslash is changed; no folder is put in front.
  EXPECT_EQ(r.file, "c:/scan.pdf");
  EXPECT_EQ(logged(), (std::vector<std::string>{viewer_, "c:/scan.pdf"}));
}

TEST_F(JobPicture, AMissingFileStartsNothingAndAViewerThatCannotStartIsSaid) {
  job_open_result r = job_open_file(paths_, "GONE");
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.message, "PDF file not found");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::ifstream(log_).good()) << "nothing was started";

  touch("pdf/PLAN.PDF");
  // The file now exists, so only the program that can't be started is left as a reason to fail.
  paths_.pdf_program = dir_ + "/no-such-reader";
  r = job_open_file(paths_, "PLAN");
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.message.find("could not be started"), std::string::npos) << r.message;
}

}  // namespace
