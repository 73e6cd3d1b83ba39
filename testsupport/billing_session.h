// The invoice's session fixture: a company made from the demo's sources in a folder of the
// test's own, a user signed on with the invoice's rights, the sales-invoice screen opened by
// name in a screen thread, and readers of its prompts and of its data block.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "billing.h"
#include "host/session.h"
#include "screen/defs/screen_source.h"
#include "testsupport/name_company.h"

namespace billing_test {

namespace fs = std::filesystem;

// The user the fixture signs on, and the rights ini asks of him.
constexpr char clerk[] = "CLERK";
// Rights class and item of the invoice screen and of the point-of-sale screen.
constexpr uint32_t invoice_rights_class = 4, invoice_right_item = 9, pos_right_item = 22;

// A text for line `line` of the prompt with that label: the rows of the tests' tables of what
// goes into an invoice and what it shows.
struct text_at {
  const char *label;
  uint16_t line;
  const char *text;
};

// A company folder: the demo company made from data/demo, plus, when screens are given, a
// database "SCREENS.DB" holding those screen sources (searched before the product library, so a
// test's own screen of a name wins). Failures are test failures. -> the folder.
fs::path make_company(const std::string &folder, const std::vector<std::string> &screens = {});

// Gives user the rights that ini asks for (access 4, rights 4/9 and 4/22 with bit 1 and the
// further bits of `extra`), in the company store of the current database.
void grant_invoice_rights(const char *user, uint32_t extra = 0);

// A screen of the test's own named `name` and numbered `number`: a prompt for every label the
// invoice addresses, each account prompt followed by the five prompts of its further links and
// the item by its three companions.
std::string label_screen(const char *name, int number);

// Fills the block's prompt cache from the labels of the screen of w (the current work space),
// with no message for a label that screen lacks.
void cache_labels(PWS *w, si_block *b);

// Readers and writers of the current work space's data record by invoice label, through the
// prompt cache of the fixture's invoice block; `after` counts the link prompts past the label's.
struct label_fields {
  uint16_t prompt_of(si_label l) const { return block_->pmt_cache[l]; }
  std::string value(si_label l, int16_t line = 1) const;
  int64_t link(si_label l, int16_t line = 1, int after = 0) const;
  void put(si_label l, const std::string &text, int16_t line = 1);
  void put_link(si_label l, int64_t v, int16_t line = 1, int after = 0);

  // Compiles source (as file `file`) into out as w's screen and gives w the block of its own
  // that the invoice's handlers work on: its labels cached, prices with four decimals, and when
  // told the profile's copy table (run under ASSERT_NO_FATAL_FAILURE). out is set up here.
  void attach_block(PWS *w, scr_output *out, const char *file, const std::string &source,
                    bool copies = false);
  // Takes the block off w, the records it holds freed, and lets the screen go before out.
  void detach_block(PWS *w, scr_output *out);

  std::unique_ptr<si_block> block_;
};

// A session on a company with the clerk signed on.
class billing_session {
 public:
  billing_session() = default;
  ~billing_session() { stop(); }
  billing_session(const billing_session &) = delete;
  billing_session &operator=(const billing_session &) = delete;

  // Starts the session on the company folder; grants the clerk the invoice's rights unless
  // `rights` is false. true when it started.
  bool start(const fs::path &company, bool rights = true);
  // Opens the screen by name (the invoice "SI" unless told) and waits until it waits for
  // input; null when it did not open. The work space stays valid until stop.
  PWS *open(const char *name = "SI");
  // Types keys into the screen and waits until it waits again (or ends): session_idle or
  // session_ended.
  int32_t keys(PWS *screen, const char *text);
  int32_t wait(PWS *screen);
  // The module whose handlers call runs: "billing" unless told (the box build's "_boxinv").
  void use_module(const char *module) { module_ = module; }
  // Calls the handler of the session's module with the screen's work space as its own, under
  // the screen's handler lock (the screen idle); input (null: as it is) goes into its
  // input_buf. A question gets `answer`. drive_ok or why not; *result (may be null) gets the
  // handler's result.
  int32_t call(PWS *screen, const char *handler, const char *input = nullptr,
               int32_t *result = nullptr, const char *answer = "N");
  // As call, run as the key end_key runs it (the screen's end key set first).
  int32_t press(PWS *screen, uint16_t end_key, const char *handler, const char *answer = "N",
                const char *input = nullptr);
  // Puts text into line `line` of the prompt of the screen's data record (the screen idle).
  void put(PWS *screen, const char *label, const char *text, uint16_t line = 1);
  // Puts v into line `line` of the 64-bit value of the prompt `after` prompts past the label's
  // (the screen idle).
  void put_link(PWS *screen, const char *label, int64_t v, uint16_t line = 1, int after = 0);
  // Runs fn on this thread with the screen's work space as its own while the screen is idle.
  void as_screen(PWS *screen, const std::function<void()> &fn);
  // Ends every screen; what the message log holds stays for the test to read.
  void stop();

  // The prompt with that label (0 when none), and line `line` of its value.
  uint16_t prompt(PWS *screen, const char *label);
  std::string value(PWS *screen, const char *label, uint16_t line = 1);
  // The 64-bit value of line `line` of the prompt (0 when none).
  int64_t link(PWS *screen, const char *label, uint16_t line = 1);
  // The invoice block of the screen's work space, null before ini made one.
  si_block *block(PWS *screen);

  session *get() const { return s_; }

 private:
  session *s_ = nullptr;
  const char *module_ = "billing";
};

// A suite whose company is made once (in a folder named after the suite and the process) and
// whose tests each start a session; a message a test leaves in the log fails it unless the
// test took it out (take_messages).
class billing_session_test : public ::testing::Test {
 protected:
  // The screens a suite adds to the company (see make_company); none by default.
  static void make_suite_company(const char *prefix, const std::vector<std::string> &screens = {});
  static void remove_suite_company();

  void SetUp() override;
  void TearDown() override;

  // The messages logged so far, taken out of the log.
  std::vector<std::string> take_messages();

  // Opens the invoice screen and waits until it waits for input: its work space and its
  // block (run under ASSERT_NO_FATAL_FAILURE).
  void open_invoice_screen(PWS *&w, si_block *&b);
  // Files the chart's accounts into db, each by its number into accounts (run under
  // ASSERT_NO_FATAL_FAILURE).
  static void file_chart(int16_t db, std::span<const test_account> chart,
                         std::map<std::string, int64_t> &accounts);

  static inline fs::path company_;
  billing_session s_;
};

}  // namespace billing_test
