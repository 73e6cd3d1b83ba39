// Compiled report programs in a database's data dictionary, run_report_form, and the runner the
// `run` registry hands the names it does not hold.
#include "report/script/compiled.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/memory_module.h"
#include "common/rt/run.h"
#include "common/rt/runtime.h"
#include "common/rt/userprefs.h"
#include "common/trace_frame.h"
#include "record/index_key.h"
#include "report/script/engine_records.h"
#include "report/script/report_print.h"
#include "report/script/runner.h"

namespace {

constexpr uint16_t dictionary_file = 1;
constexpr int16_t kind_item = -2;        // u16 kind of a dictionary record's name key
constexpr size_t key_room = 300;         // one key element with its address, and room
constexpr size_t said_shown_max = 1999;  // characters of what is shown at the end

std::string upper(std::string_view s) {
  std::string u(s);
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

memory_module *name_index(int16_t db) {
  if (db < 1 || db >= gb_databases) return nullptr;
  return static_cast<memory_module *>(globals_block()->dd_name_index[db]);
}

// A database without tables yet has dictionary indexes without a root block: each gets an
// empty one, so that the entry filed now is found.
bool dictionary_rooted(int16_t db) {
  global_block *g = globals_block();
  void *handles[2] = {g->dd_name_index[db], g->dd_number_index[db]};
  for (int16_t k = 1; k <= 2; ++k) {
    const uint8_t *d = ix_handle_desc(static_cast<memory_module *>(handles[k - 1]));
    if (!d) return false;
    if (ix_desc_root_dma(d) == 0 && idx_setup(db, dictionary_file, nullptr, k, "DD") != idx_ok)
      return false;
  }
  return true;
}

// The address of the entry of that name, 0 when there is none.
int64_t entry_address(int16_t db, const std::string &name) {
  memory_module *h = name_index(db);
  if (!h || name.empty() || name.size() > script::compiled_name_max) return 0;
  uint8_t key[key_room] = {};
  std::memcpy(key, name.data(), name.size());
  put_u16le(key + script::compiled_name_max, script::compiled_kind);
  uint8_t want[script::compiled_name_max + 2];
  std::memcpy(want, key, sizeof want);
  const int64_t found = ixbest(db, h, key);
  if (!found || std::memcmp(key, want, sizeof want) != 0) return 0;
  return found;
}

// The entry's fields from r, its other fields kept.
bool fill(memory_module *m, const script::compiled_report &r) {
  uint8_t kind[2];
  put_u16le(kind, script::compiled_kind);
  bool ok = fld_put(m, script::compiled_name_field, 1, r.name.c_str()) == fld_ok &&
            fld_put(m, kind_item, 2, reinterpret_cast<const char *>(kind)) == fld_ok &&
            fld_put(m, script::compiled_path_field, 1, r.form_path.c_str()) == fld_ok;
  fld_del_text(m, script::compiled_lines_field, 0);
  fld_del_text(m, script::compiled_numbers_field, 0);
  int16_t e = 0;
  for (const script::form_line &l : r.lines) {
    if (!ok) break;
    ++e;
    ok = fld_put(m, script::compiled_lines_field, e, l.text.c_str()) == fld_ok &&
         fld_put(m, script::compiled_numbers_field, e, std::to_string(l.number).c_str()) == fld_ok;
  }
  return ok;
}

// The line as the entry keeps it: its tag dropped, and bytes that would end an element made
// blanks.
std::string kept_text(const std::string &line) {
  constexpr std::string_view tag = "{CODE    } ";
  std::string t = line.compare(0, tag.size(), tag) == 0 ? line.substr(tag.size()) : line;
  for (char &c : t)
    if (c == '\0' || c == '\xFF') c = ' ';
  return t;
}

// An element's text, up to the separator that ends it.
std::string element_text(memory_module *m, int16_t field, int16_t element) {
  const char *t = fld_text(m, field, element);
  size_t n = 0;
  while (t[n] && t[n] != '\xFF') ++n;
  return std::string(t, n);
}

// The work space's database, else the current one.
int16_t database_of(const PWS *w) {
  if (w && w->db_number) return static_cast<int16_t>(w->db_number);
  return static_cast<int16_t>(db_current());
}

void show_fault(const std::string &text) {
  msg_show(msg_notice, text.c_str());
}

// Where the report goes: the user's "FORMS DESTINATION" (the letters and options of the
// destination set-up: "A" a PDF, "P" the printer, ...), as the forms of the other report
// programs; empty keeps the one the work space's report has.
std::string forms_destination() {
  char dest[200] = {};
  up_setting(nullptr, -1, "FORMS DESTINATION", dest, sizeof dest - 1);
  std::string t(dest);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The report of a run, kept in the work space that began the run. A routine of the program's
// launch screen runs on the screen's own thread, in the screen's work space (its keys, its
// status line): what it prints goes, for that call, through the work space of the run.
class home_report : public script::report_target {
  // f run with the run's work space as the calling thread's, the thread's own put back after.
  template <class F>
  auto at_home(F f) {
    PWS *here = pws_preamble();
    if (!home_ || here == home_) return f();
    struct put_back {
      PWS *w;
      ~put_back() { PutPWS(w); }
    } back{here};
    PutPWS(home_);
    return f();
  }

 public:
  explicit home_report(std::string destination)
      : home_(pws_preamble()), report_(std::move(destination)) {
    report_.run_section = [this](int section) {
      if (run_section) run_section(section);
    };
  }
  bool failed() const { return report_.failed(); }

  void begin() override {
    at_home([&] { report_.begin(); });
  }
  int32_t destination() override {
    return at_home([&] { return report_.destination(); });
  }
  void page_size(int32_t length, int32_t body, int32_t width) override {
    at_home([&] { report_.page_size(length, body, width); });
  }
  void environment(uint32_t flags) override {
    at_home([&] { report_.environment(flags); });
  }
  void print(const std::string &text, int kind, int32_t row, int32_t col, bool stay) override {
    at_home([&] { report_.print(text, kind, row, col, stay); });
  }
  void line_feed(int32_t n) override {
    at_home([&] { report_.line_feed(n); });
  }
  void form_feed(bool last) override {
    at_home([&] { report_.form_feed(last); });
  }
  void sections(bool header, bool footer, bool finish) override {
    at_home([&] { report_.sections(header, footer, finish); });
  }
  int32_t row() override {
    return at_home([&] { return report_.row(); });
  }
  void set_row(int32_t row) override {
    at_home([&] { report_.set_row(row); });
  }
  int32_t page() override {
    return at_home([&] { return report_.page(); });
  }
  int32_t body_length() override {
    return at_home([&] { return report_.body_length(); });
  }
  int32_t page_length() override {
    return at_home([&] { return report_.page_length(); });
  }
  void lock_title() override {
    at_home([&] { report_.lock_title(); });
  }
  void printer_string(const std::string &text) override {
    at_home([&] { report_.printer_string(text); });
  }
  std::string hotspot(int64_t address, const std::string &name, bool ex, int32_t db, int32_t d,
                      int32_t e) override {
    return at_home([&] { return report_.hotspot(address, name, ex, db, d, e); });
  }
  void end() override {
    at_home([&] { report_.end(); });
  }

 private:
  PWS *home_;
  script::rptrun_report report_;
};

// What the program had to say when it ends: its msg_window texts, a line each, then the status
// it left ("Done", "Nothing to print"), as the lines of one message.
void show_said(const std::string &messages, const std::string &status) {
  std::string shown = messages;
  if (!status.empty()) shown += status;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
  if (shown.empty()) return;
  if (shown.size() > said_shown_max) shown.resize(said_shown_max);
  for (char &c : shown) {
    if (c == '\n') c = '\xFE';
    if (c == '\0' || c == '\xFF') c = ' ';
  }
  msg_show(0, shown.c_str());
}

bool interrupt_key() {
  return ctrlc() != 0;
}

// Loads and runs a program, its report printed through the report run time to where the forms
// go: true when it ran to its end and what it printed went there; a fault has been shown.
bool load_and_run(const std::string &name, const std::vector<script::form_line> &lines, int16_t db,
                  int64_t *outcome) {
  script::program p;
  if (!p.load(name, lines, db)) {
    show_fault(p.message());
    *outcome = report_refused;
    return false;
  }
  p.set_interrupt_check(interrupt_key);
  script::engine_records records(db);
  p.set_records(&records);
  p.set_status(rt_status);
  reset_ctrlc();
  bool ran = false, printed = true;
  {
    // The report ends with the run; its state goes when the run is over.
    home_report report(forms_destination());
    p.set_report(&report);
    ran = p.run();
    p.set_report(nullptr);
    printed = !report.failed();
  }
  if (!ran) {
    show_said(p.messages(), {});
    show_fault(p.message());
    *outcome = report_run_fault;
    return false;
  }
  if (!printed) {
    // The report run time has said why.
    *outcome = report_not_printed;
    return false;
  }
  show_said(p.messages(), p.status());
  *outcome = report_compiled;
  return true;
}

int32_t finish(int64_t outcome) {
  globals_block()->run_result.store(outcome);
  return static_cast<int32_t>(outcome);
}

// The `run` registry's fallback: the compiled entry of that name in the work space's database.
// The designer names a program to check and run as the name, byte 0xFE and "-L": the name ends
// at the 0xFE.
int32_t run_compiled(const char *name, const char *, int32_t *result) {
  if (!name) return run_not_found;
  std::string n(name);
  const size_t mark = n.find('\xFE');
  if (mark != std::string::npos) n.resize(mark);
  const PWS *w = trace_current_pws();
  script::compiled_report r;
  if (!find_compiled(database_of(w), n, &r)) return run_not_found;
  int64_t outcome = report_compiled;
  load_and_run(r.name, r.lines, database_of(w), &outcome);
  if (result) *result = static_cast<int32_t>(outcome);
  return run_ok;
}

struct fallback_at_load {
  fallback_at_load() { run_set_fallback(run_compiled); }
  ~fallback_at_load() { run_set_fallback(nullptr); }
};
const fallback_at_load at_load;

}  // namespace

namespace script {

std::string compiled_name(std::string_view form_path) {
  const size_t slash = form_path.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? form_path : form_path.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  while (!base.empty() && base.front() == ' ') base.remove_prefix(1);
  if (base.empty() || base.size() > static_cast<size_t>(compiled_name_max)) return {};
  for (unsigned char c : base)
    if (c < 0x20 || c >= 0xFE) return {};
  return upper(base);
}

bool store_compiled(int16_t db, const compiled_report &r) {
  if (!name_index(db) || r.name.empty() || r.name.size() > compiled_name_max ||
      r.lines.size() > static_cast<size_t>(compiled_lines_max) || !dictionary_rooted(db))
    return false;
  compiled_report kept = r;
  kept.name = upper(r.name);
  for (form_line &l : kept.lines) l.text = kept_text(l.text);
  if (const int64_t at = entry_address(db, kept.name)) {
    memory_module *m = rcredl(db, low_word(at), high_word(at));
    if (!m) return false;
    if (!fill(m, kept)) {
      sb_free_module(m);
      return false;
    }
    return rcwrtd(db, m) != 0;
  }
  memory_module *m = sb_alloc_module(256);
  if (!m) return false;
  rec_set_file(m->record, dictionary_file);
  const bool ok = fill(m, kept) && rcwrt(db, m) != 0;
  sb_free_module(m);
  return ok;
}

bool find_compiled(int16_t db, std::string_view name, compiled_report *out) {
  const int64_t at = entry_address(db, upper(name));
  if (!at) return false;
  memory_module *m = rcred(db, low_word(at), high_word(at));
  if (!m) return false;
  compiled_report r;
  r.name = element_text(m, compiled_name_field, 1);
  r.form_path = element_text(m, compiled_path_field, 1);
  const int32_t n = fld_text_count(m, compiled_numbers_field);
  for (int32_t e = 1; e <= n; ++e) {
    const auto k = static_cast<int16_t>(e);
    r.lines.push_back({std::atoi(element_text(m, compiled_numbers_field, k).c_str()),
                       element_text(m, compiled_lines_field, k)});
  }
  sb_free_module(m);
  if (out) *out = std::move(r);
  return true;
}

}  // namespace script

extern "C" {

int32_t run_report_form() {
  PWS *w = pws_preamble();
  if (!w) return finish(report_no_form);
  std::string arg(w->func_arg, strnlen(w->func_arg, sizeof w->func_arg));
  bool compile_only = false;
  if (arg.size() >= 2 && arg[arg.size() - 2] == '/' && (arg.back() == 'D' || arg.back() == 'd')) {
    compile_only = true;
    arg.resize(arg.size() - 2);
  }
  // The designer writes the path with backslashes.
  std::string path = arg;
  for (char &c : path)
    if (c == '\\') c = '/';
  script::compiled_report r;
  r.name = script::compiled_name(path);
  r.form_path = arg;
  if (r.name.empty()) {
    show_fault("Report form \"" + arg + "\": expected the path of a form file");
    return finish(report_no_form);
  }
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) {
    text.resize(static_cast<size_t>(report_form_max) + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
  }
  if (!in && !in.eof()) {
    show_fault("Report " + r.name + ": the form " + arg + " can't be read");
    return finish(report_no_form);
  }
  if (text.size() > static_cast<size_t>(report_form_max)) {
    show_fault("Report " + r.name + ": the form " + arg + " is larger than 4 MB");
    return finish(report_no_form);
  }
  if (!script::form_program(text, &r.lines)) {
    show_fault("Report " + r.name + ": the form " + arg + " holds no report code");
    return finish(report_no_form);
  }
  const int16_t db = database_of(w);
  {
    // The whole program is checked before anything is filed.
    script::program p;
    if (!p.load(r.name, r.lines, db)) {
      show_fault(p.message());
      return finish(report_refused);
    }
  }
  if (!script::store_compiled(db, r)) {
    show_fault("Report " + r.name + ": the compiled program could not be filed");
    return finish(report_not_filed);
  }
  if (compile_only) return finish(report_compiled);
  int64_t outcome = report_compiled;
  load_and_run(r.name, r.lines, db, &outcome);
  return finish(outcome);
}

}  // extern "C"
