// The invoice's session fixture (billing_session.h).
#include "testsupport/billing_session.h"

#include <stdlib.h>
#include <unistd.h>

#include "common/bytes.h"
#include "common/record.h"
#include "common/screen.h"
#include "invoice_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/screen_env.h"
#include "tools/demo/demo_company.h"

namespace billing_test {

// Wipes the folder first, so a rerun on the same path starts from nothing. The checks are EXPECTs,
// so a failed step fails the test but the folder is still returned.
fs::path make_company(const std::string &folder, const std::vector<std::string> &screens) {
  fs::remove_all(folder);
  demo::company c;
  std::vector<std::string> errors;
  EXPECT_TRUE(demo::read_sources(DEMO_SOURCES, &c, &errors))
      << (errors.empty() ? "" : errors.front());
  std::string error;
  EXPECT_TRUE(demo::make_company(c, folder, false, &error)) << error;
  // The invoice table, as a company that keeps invoices has it.
  const int16_t db = toropen((folder + "/" + c.name + ".DB").c_str());
  EXPECT_GT(db, 0);
  // The number must be positive before the table is defined or the database closed. The failure
  // itself is already recorded by the check above.
  if (db > 0) {
    EXPECT_EQ(si_define_invoice_table(db), up_ok);
    torclose(db);
  }
  if (!screens.empty()) {
    // These pointers borrow the text of screens, which outlives the call.
    std::vector<const char *> sources;
    for (const std::string &t : screens) sources.push_back(t.c_str());
    EXPECT_EQ(session_make_company(folder.c_str(), "SCREENS", sources.data(),
                                   static_cast<uint32_t>(sources.size())),
              session_ok);
  }
  // What making it said (the databases growing) is no test's.
  msg_log_clear();
  return folder;
}

// The order of prompts matters: links are reached by counting on from a label's prompt. If "AC" is
// prompt 12, its links are 13 to 17, and put_link with after 5 writes prompt 17.
std::string label_screen(const char *name, int number) {
  std::string s = std::string("screen ") + name + "\nnumber " + std::to_string(number) + "\n";
  for (int i = 0; i < si_label_count; ++i) {
    const std::string label = si_label_text[i];
    s += "prompt " + label + "\n  text \"" + label + "\"\n";
    int after = 0;
    if (label == "AC" || label == "HC" || label == "HI" || label == "TC" || label == "TN" ||
        label == "CC" || label == "GP")
      after = 5;
    if (label == "IN") after = 3;
    for (int k = 0; k < after; ++k) s += "prompt\n  text \"link\"\n";
  }
  return s;
}

// pmtlbl takes no work space, so w has to be the current one. Entry i belongs to label i, which is
// how prompt_of indexes it. The quiet flag ends up cleared even if it was set on entry.
void cache_labels(PWS *w, si_block *b) {
  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < si_label_count; ++i) b->pmt_cache[i] = pmtlbl(si_label_text[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
}

// Cuts the text at the first 0xFF byte; without one, find gives npos and the whole text is
// returned.
std::string label_fields::value(si_label l, int16_t line) const {
  std::string t = fld_text(nullptr, static_cast<int16_t>(prompt_of(l)), line);
  return t.substr(0, t.find('\xFF'));
}

int64_t label_fields::link(si_label l, int16_t line, int after) const {
  return fld_dint(nullptr, static_cast<int16_t>(prompt_of(l) + after), line);
}

void label_fields::put(si_label l, const std::string &text, int16_t line) {
  fld_put(nullptr, static_cast<int16_t>(prompt_of(l)), line, text.c_str());
}

void label_fields::put_link(si_label l, int64_t v, int16_t line, int after) {
  fld_put_dint(nullptr, static_cast<int16_t>(prompt_of(l) + after), line, low_word(v),
               high_word(v));
}

// out is set up before the first check that can return early, so detach_block can free it even
// after a failed compile. w gets the block last, once it is filled.
void label_fields::attach_block(PWS *w, scr_output *out, const char *file,
                                const std::string &source, bool copies) {
  scr_output_init(out);
  ASSERT_FALSE(source.empty());
  ASSERT_TRUE(compile_screen_into(w, out, file, source));
  block_ = std::make_unique<si_block>();
  si_block *b = block_.get();
  cache_labels(w, b);
  if (copies) {
    // The profile names labels, the block wants prompt numbers: an entry with label 3 takes
    // pmt_cache[3]. The cache must therefore be filled before this loop.
    const si_profile &p = si_current_profile();
    b->copy_count = p.copy_count;
    for (int i = 0; i < p.copy_count; ++i) {
      b->copy_prompts[i] = b->pmt_cache[p.copy_table[i].label];
      b->copy_fields[i] = p.copy_table[i].field;
    }
  }
  b->up_mode = 4;
  w->lib_data[lib_slot::billing] = b;
}

// Copes with an attach_block that stopped before making its block. The block itself stays with
// block_ until the next attach or the end of this object.
void label_fields::detach_block(PWS *w, scr_output *out) {
  if (si_block *b = block_.get()) {
    // Goes through the addresses of the two pointers so that they can be cleared as well; a second
    // detach then frees nothing twice.
    for (memory_module **m : {&b->doc_rec, &b->tj_rec}) {
      if (*m) sb_free_module(*m);
      *m = nullptr;
    }
  }
  w->lib_data[lib_slot::billing] = nullptr;
  w->screen_rec = nullptr;
  scr_output_free(out);
}

// The lowest bit is granted whatever extra holds: extra 2 stores 3, extra 0 stores 1.
void grant_invoice_rights(const char *user, uint32_t extra) {
  EXPECT_EQ(up_store_set_access(user, 4), up_ok);
  for (uint32_t item : {invoice_right_item, pos_right_item})
    EXPECT_EQ(up_store_set_right(user, invoice_rights_class, item, 1 | extra), up_ok);
}

// Ends a session still running, so one object can be started repeatedly. A failed start leaves s_
// null, which open and stop both check for.
bool billing_session::start(const fs::path &company, bool rights) {
  stop();
  // Kept in a variable because the options hold a bare pointer into it while the session starts.
  const std::string folder = company.string();
  session_options o{};
  o.company = folder.c_str();
  o.input = session_input_keys;
  o.user = clerk;
  if (session_start(&o, &s_) != session_ok) {
    s_ = nullptr;
    return false;
  }
  if (rights) grant_invoice_rights(clerk);
  return true;
}

PWS *billing_session::open(const char *name) {
  PWS *w = nullptr;
  if (!s_ || session_open(s_, name, &w) != session_ok) return nullptr;
  return w;
}

int32_t billing_session::keys(PWS *screen, const char *text) {
  session_keys(s_, screen, text);
  return wait(screen);
}

int32_t billing_session::wait(PWS *screen) {
  return session_wait(s_, screen, session_wait_ms);
}

// Does nothing without a session, so TearDown, start and the destructor can all call it. Work
// spaces obtained from open must not be used afterwards.
void billing_session::stop() {
  if (!s_) return;
  EXPECT_EQ(session_stop(s_), 0);
  s_ = nullptr;
}

uint16_t billing_session::prompt(PWS *screen, const char *label) {
  return session_prompt(s_, screen, label);
}

// A missing label gives an empty string, just as an empty field may; ask prompt to tell them
// apart.
std::string billing_session::value(PWS *screen, const char *label, uint16_t line) {
  const uint16_t p = prompt(screen, label);
  if (!p) return {};
  char v[512];
  return session_value(s_, screen, p, line, v, sizeof v);
}

// 0 can mean a missing label, no data record or a stored 0.
int64_t billing_session::link(PWS *screen, const char *label, uint16_t line) {
  const uint16_t p = prompt(screen, label);
  memory_module *data = session_data(s_, screen);
  return p && data ? fld_dint(data, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}

// The hold lasts until return, so the screen stays held, with answer ready, while the handler
// runs. If it cannot be had, its own result is returned and *result is left untouched.
int32_t billing_session::call(PWS *screen, const char *handler, const char *input, int32_t *result,
                              const char *answer) {
  scr_drive_hold hold(screen, answer);
  if (!hold.held()) return hold.result();
  return scr_drive_call(hold.get(), module_, handler, input, result);
}

// The end key is written once the screen is held and before the handler runs. It stays set
// afterwards, and the handler's own result is not passed on.
int32_t billing_session::press(PWS *screen, uint16_t end_key, const char *handler,
                               const char *answer, const char *input) {
  scr_drive_hold hold(screen, answer);
  if (!hold.held()) return hold.result();
  screen->pmt_ctl.end_key = end_key;
  return scr_drive_call(hold.get(), module_, handler, input, nullptr);
}

// A failed ASSERT returns from this method alone; the calling test goes on unless it checks for
// fatal failures.
void billing_session::put(PWS *screen, const char *label, const char *text, uint16_t line) {
  const uint16_t p = prompt(screen, label);
  memory_module *data = session_data(s_, screen);
  ASSERT_NE(p, 0) << label;
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(fld_put(data, static_cast<int16_t>(p), static_cast<int16_t>(line), text), fld_ok);
}

void billing_session::put_link(PWS *screen, const char *label, int64_t v, uint16_t line,
                               int after) {
  const uint16_t p = prompt(screen, label);
  ASSERT_NE(p, 0) << label;
  fld_put_dint(session_data(s_, screen), static_cast<int16_t>(p + after),
               static_cast<int16_t>(line), low_word(v), high_word(v));
}

// The steps nest: hold, handler lock, work space, then back in reverse. An ASSERT that fails
// inside fn leaves just fn, so the restore still runs; an exception would skip it, so fn must not
// throw.
void billing_session::as_screen(PWS *screen, const std::function<void()> &fn) {
  scr_drive_hold hold(screen, "N");
  ASSERT_TRUE(hold.held());
  ASSERT_TRUE(scr_handler_lock(screen, scr_drive_default_ms));
  PutPWS(screen);
  fn();
  PutPWS(hold.get()->home);
  scr_handler_unlock(screen);
}

si_block *billing_session::block(PWS *screen) {
  return screen ? static_cast<si_block *>(screen->lib_data[lib_slot::billing]) : nullptr;
}

// The wait comes before the block is read because ini creates the block while the screen starts.
void billing_session_test::open_invoice_screen(PWS *&w, si_block *&b) {
  w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  b = s_.block(w);
  ASSERT_NE(b, nullptr);
}

// Stops at the first account that cannot be filed, leaving its number in the map with 0. A number
// listed twice keeps the later account.
void billing_session_test::file_chart(int16_t db, std::span<const test_account> chart,
                                      std::map<std::string, int64_t> &accounts) {
  for (const test_account &a : chart) {
    accounts[a.number] = file_test_account(db, a);
    ASSERT_NE(accounts[a.number], 0) << a.number;
  }
}

void billing_session_test::make_suite_company(const char *prefix,
                                              const std::vector<std::string> &screens) {
  // A fixture of the record engine may have left TMPDIR naming a folder it removed; the
  // engine's temporary files need one that is there.
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) {
    tmp = "/tmp";
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  // With prefix "si_" and process 4321 the company lies in si_4321/company under the temporary
  // folder, so parallel runs do not share one.
  const fs::path dir = tmp / (prefix + std::to_string(getpid()));
  company_ = make_company((dir / "company").string(), screens);
}

// Removes the parent, the folder made for this suite and process, not just the company in it.
// Clearing the path makes a later SetUp fail with a message.
void billing_session_test::remove_suite_company() {
  if (!company_.empty()) fs::remove_all(company_.parent_path());
  company_.clear();
}

void billing_session_test::SetUp() {
  ASSERT_FALSE(company_.empty()) << "the suite made no company";
  ASSERT_TRUE(s_.start(company_));
}

// The session ends first, so messages logged while its screens close count against the test too.
void billing_session_test::TearDown() {
  s_.stop();
  for (const std::string &m : take_messages()) ADD_FAILURE() << "message: " << m;
}

std::vector<std::string> billing_session_test::take_messages() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < msg_log_count(); ++i) out.push_back(msg_log_text(i));
  msg_log_clear();
  return out;
}

}  // namespace billing_test
