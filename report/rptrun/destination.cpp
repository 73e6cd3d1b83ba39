// The destination set-up: where a report goes (a printer, a port, the screen preview, a text
// file, a spreadsheet or word-processor file), the question when more than one is allowed, the
// output-file pop-ups, the output file opened safely, and the page size and metrics after it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "export.h"
#include "global_block.h"
#include "pdf_output.h"
#include "platform/print/print_job.h"
#include "platform/win/process.h"
#include "preview.h"
#include "pws.h"
#include "record.h"
#include "rptrun_internal.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/userprefs.h"
#include "screen.h"
#include "screen/upper.h"

namespace {

constexpr char path_error[] = "File path or directory error.\rClick [OK] to type correct path.";

std::mutex runner_lock;
rpt_popup_fn runner = nullptr;

// The work spaces whose report runs an output-file pop-up now (a count each: a pop-up may run
// while another is up, "printtofile" after a path error).
std::mutex waiting_lock;
std::map<const PWS *, int> waiting;

struct popup_wait {
  explicit popup_wait(const PWS *w) : w_(w) {
    std::lock_guard<std::mutex> g(waiting_lock);
    ++waiting[w_];
  }
  ~popup_wait() {
    std::lock_guard<std::mutex> g(waiting_lock);
    if (--waiting[w_] <= 0) waiting.erase(w_);
  }
  popup_wait(const popup_wait &) = delete;
  popup_wait &operator=(const popup_wait &) = delete;

 private:
  const PWS *w_;
};

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void copy_text(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool has(const std::string &s, const char *part) {
  return s.find(part) != std::string::npos;
}

bool same_name(const std::string &a, const std::string &b) {
  return !a.empty() && upper(a) == upper(b);
}

// A printer text that names a printer type ("TYPE=5"), not a printer.
bool is_type_text(const std::string &t) {
  const std::string u = upper(t);
  return has(u, "TYPE=") || has(u, "TYPE =");
}

// The selection took the printer the text names: by its definition's description or its device
// (the part after a comma, when there is one), any case. "PDF" names the built-in PDF printer.
bool names_selected(const printer_state *ps, const std::string &text) {
  if (!ps) return false;
  const size_t comma = text.find(',');
  std::string description = text.substr(0, comma);
  std::string device = comma == std::string::npos ? text : text.substr(comma + 1);
  auto trim = [](std::string &s) {
    s.erase(0, s.find_first_not_of(' '));
    while (!s.empty() && s.back() == ' ') s.pop_back();
  };
  trim(description);
  trim(device);
  for (const std::string &n : {description, device}) {
    if (same_name(n, ps->description) || same_name(n, ps->device_name) ||
        same_name(n, ps->printer_name))
      return true;
    if (same_name(n, "PDF") && same_name(ps->device_name, prn_pdf_printer)) return true;
  }
  return false;
}

// The destination text taken apart: its letters and the values of its options.
struct dest_text {
  std::string letters;  // the destination letters, upper case
  std::string printer;  // "P;..." option
  std::string file;     // any other letter's option
};

// "L;value": the option letter stands right before the ';' (one blank allowed between). A value
// holding ", L;" goes on with the next option after the comma.
void take_options(const std::string &t, dest_text *d) {
  size_t semi = t.find(';');
  while (semi != std::string::npos && semi > 0) {
    size_t at = semi - 1;
    if (t[at] == ' ' && at > 0) --at;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[at])));
    std::string value = t.substr(semi + 1);
    size_t next = std::string::npos;
    for (size_t c = value.find(','); c != std::string::npos; c = value.find(',', c + 1)) {
      size_t k = c + 1;
      if (k < value.size() && value[k] == ' ') ++k;
      const size_t s2 = value.find(';', k);
      if (k < value.size() && std::isalpha(static_cast<unsigned char>(value[k])) &&
          (s2 == k + 1 || (s2 == k + 2 && value[k + 1] == ' '))) {
        next = semi + 1 + c + 1;
        value.resize(c);
        break;
      }
    }
    (letter == 'P' ? d->printer : d->file) = value;
    if (next == std::string::npos) break;
    semi = t.find(';', next);
  }
}

dest_text parse(const std::string &t) {
  dest_text d;
  // The letters run up to the first blank, option or comma; an option's own letter counts.
  for (size_t i = 0; i < t.size() && d.letters.size() < 4; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    if (c == ';' || c == ' ' || c == ',') break;
    d.letters += c;
  }
  take_options(t, &d);
  return d;
}

// The user's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents).
std::string documents_folder() {
  char path[4096];
  if (win_special_folder(win_folder_documents, path, sizeof path) != win_ok) return ".";
  return path;
}

// A folder setting: empty or "MY DOCUMENTS" means the documents folder; one trailing slash goes.
std::string folder_of(const char *key) {
  char value[260] = {};
  up_setting(nullptr, -1, key, value, sizeof value);
  std::string f = value;
  const std::string u = upper(f);
  if (f.empty() || has(u, "MY DOCUMENTS") || has(u, "MY_DOCUMENTS") || has(u, "MYDOCUMENTS"))
    f = documents_folder();
  if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  return f;
}

// The last part of a path has an extension.
bool has_extension(const std::string &p) {
  const size_t slash = p.find_last_of("/\\");
  return p.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

std::string with_extension(const std::string &p, const char *ext) {
  const size_t slash = p.find_last_of("/\\");
  const size_t dot = p.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return p.substr(0, dot) + ext;
  return p + ext;
}

// The output-file pop-up by name: its answers, starting from the report's out_path (or the
// path given, which may be longer).
rpt_popup run_popup(PWS *w, rpt_state *rs, const char *name, const std::string &from = "") {
  rs->popup = rpt_popup{};
  copy_text(rs->popup.path, sizeof rs->popup.path, from.empty() ? rs->out_path : from);
  {
    const popup_wait asking(w);
    rpt::popup_runner()(w, name, &rs->popup);
  }
  rpt_popup a = rs->popup;
  // A pop-up that never ran is given up, as Esc gives it up.
  if (!a.done) a.esc = 1;
  return a;
}

bool given_up(const rpt_popup &a) {
  return a.esc || a.answer == 'Q' || a.answer == 'q';
}

// The user gave up a pop-up: nothing is made of the report.
void give_up(PWS *w, rpt_state *rs, const std::string &previous) {
  if (std::strcmp(rs->out_path, "Q") == 0) copy_text(rs->out_path, sizeof rs->out_path, previous);
  if (w->pmt_ctl.exit_code == 6) w->pmt_ctl.exit_code = 0;  // the Esc is taken
  stop_funcs();
  rs->section_mark = 0;
  rs->print_error = 1;
}

// Creates the output file at path as typed. The last part is never followed as a symbolic link,
// and a file already there is emptied only when the user says so. -> the open file, or -1 with
// the reason said (a refused replacement says nothing more).
int create_output(const std::string &path, bool *declined) {
  *declined = false;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) return -1;
    const std::string q = path + "\rThis file exists and will be overwritten. Replace it?";
    if (!msg_ask(0, q.c_str(), 0, 0)) {
      *declined = true;
      return -1;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    // It must still be the plain file the user agreed to replace.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
      close(fd);
      return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// The PDF printer's output: a new PDF name, the printer's settings file pointed at it, and the
// print job's document named after it. -> false (said) when no name can be made.
bool take_pdf_name(rpt_state *rs) {
  const std::string folder = rpt::pdf_folder();
  const std::string name = rpt::pdf_new_name(folder);
  if (name.empty() || name.size() >= sizeof rs->out_path) {
    rpt::say(msg_plain, ("No PDF file can be made in the folder " + folder + ".").c_str());
    rs->section_mark = 0;
    rs->print_error = 1;
    return false;
  }
  if (!rpt::pdf_point_driver(name))
    rpt::say(msg_plain, "The PDF printer's settings file cannot be written.");
  copy_text(rs->out_path, sizeof rs->out_path, name);
  copy_text(rs->doc_name, sizeof rs->doc_name, name);
  rs->to_pdf = 1;
  return true;
}

// The file printer's output: a new name in the PDF folder, the print job's document named after
// it. -> false (said) when no name can be made.
bool take_file_printer_name(rpt_state *rs) {
  const std::string folder = rpt::pdf_folder();
  const std::string name = rpt::pdf_new_name(folder);
  if (name.empty() || name.size() >= sizeof rs->out_path) {
    rpt::say(msg_plain,
             ("No file can be made for the report in the folder " + folder + ".").c_str());
    rs->section_mark = 0;
    rs->print_error = 1;
    return false;
  }
  copy_text(rs->out_path, sizeof rs->out_path, name);
  copy_text(rs->doc_name, sizeof rs->doc_name, name);
  return true;
}

// Ports: the station setting "PORT LPT1" (and so on) names a device file ("/dev/...") or a
// printer queue. -> false (said) when the port is not set up or its device does not open.
bool take_port(PWS *w, rpt_state *rs, int kind) {
  static const char *const names[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  const char *port = names[kind - 1];
  char key[16], target[260] = {};
  std::snprintf(key, sizeof key, "PORT %s", port);
  acc_station_get(key, target, sizeof target);
  std::string t = target;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) {
    const std::string m = std::string("Port ") + port +
                          " is not set up on this workstation: give it a device or a printer "
                          "queue in the station setting \"" +
                          key + "\".";
    rpt::say(msg_plain, m.c_str());
    return false;
  }
  copy_text(rs->port_name, sizeof rs->port_name, port);
  if (t[0] == '/') {
    // A device takes the lines as text; it is never created.
    const int fd = open(t.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_APPEND);
    if (fd < 0) {
      const std::string m =
          std::string("The device ") + t + " of port " + port + " cannot be opened.";
      rpt::say(msg_plain, m.c_str());
      rs->port_name[0] = 0;
      return false;
    }
    rs->out_file = fd;
    rs->to_file = 1;
    rs->fixed_font = 1;
  } else if (printer_state *ps = rpt::printers_of(w)) {
    copy_text(ps->device_name, sizeof ps->device_name, t);
    copy_text(ps->printer_name, sizeof ps->printer_name, t);
  }
  rs->to_printer = uint16_t(kind);
  return true;
}

// A number field of the printers library's page record.
uint32_t page_field(PWS *w, int16_t field) {
  const printer_state *ps = rpt::printers_of(w);
  if (!ps || !ps->page_record) return 0;
  return uint32_t(std::strtoul(fld_text(ps->page_record, field, 1), nullptr, 10));
}

// One element's text of a record, without the elements after it.
std::string element_text(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  return std::string(t, std::strcspn(t, "\xFF"));
}

// A setting text of the company's System Defaults record (field 2 element): "" when the work
// space has no database open.
std::string system_default(const PWS *w, int16_t element) {
  constexpr int16_t system_defaults_slot = 10;
  const uint16_t db = w->db_number;
  if (db >= gb_databases || !globals_block()->db_handle[db]) return "";
  memory_module *r = rcone(int16_t(db), system_defaults_slot);
  if (!r) return "";
  std::string text = element_text(r, 2, element);
  sb_free_module(r);
  return text;
}

// Page and font for a printer or a port: the company's report font and size (System Defaults
// elements 50 and 51), then what the selected printer's page record says.
void page_from_printer(PWS *w, rpt_state *rs, pg_env *e) {
  const std::string company_font = system_default(w, 50);
  if (!company_font.empty()) copy_text(e->env_font_name, sizeof e->env_font_name, company_font);
  const unsigned long company_size = std::strtoul(system_default(w, 51).c_str(), nullptr, 10);
  if (company_size > 0 && company_size <= 0xFFFF) e->env_font_size = uint16_t(company_size);
  const printer_state *ps = rpt::printers_of(w);
  if (!ps || !ps->page_record) return;
  const std::string font = element_text(ps->page_record, 7, 1);
  if (!font.empty()) copy_text(e->env_font_name, sizeof e->env_font_name, font);
  if (const uint32_t size = page_field(w, 8)) e->env_font_size = uint16_t(size);
  if (const uint32_t lines = page_field(w, 5)) {
    if (!rs->orig_page_length) rs->orig_page_length = rs->orig_body_lines = 66;
    const uint32_t v = lines == 6600 ? uint32_t(rs->orig_page_length) * 100 : lines;
    rs->page_length = uint16_t(std::min<uint32_t>(v / 100, 0xFFFF));
    rs->body_lines = rs->page_length > rs->footer_lines ? rs->page_length - rs->footer_lines : 0;
  }
  if (!e->env_page_width)
    if (const uint32_t width = page_field(w, 6)) rs->page_width = uint16_t(width / 100);
  if (!rs->page_length) rs->page_length = rs->orig_page_length;
  if (!rs->page_width) rs->page_width = rs->orig_page_width;
}

// Waits for the page printer before the destination changes under it.
void wait_for_pages(PWS *w, rpt_state *rs) {
  // The page printer draws on its own; the report's thread holds no lock it needs here.
  int32_t last = rs->pages_queued.load();
  for (int still = 0; last > 0 && still < 20; ++still) {
    sleep_ms(10);
    const int32_t now = rs->pages_queued.load();
    if (now != last) still = 0;
    last = now;
  }
  for (int i = 0; i < 9 && rs->doc_started && rs->page_started; ++i) sleep_ms(10);
  if (rs->doc_started) rpt::end_document(w, rs);
}

// Step "-" and the end of the set-up: the page size settled and the buffers made for it.
void settle_page(PWS *w, rpt_state *rs, pg_env *e) {
  if (rs->page_length > 300) rs->page_length = 66;
  if (rs->page_width > 5000) rs->page_width = 1000;
  e->env_page_length = rs->page_length;
  e->env_body_lines = rs->body_lines;
  e->env_page_width = rs->page_width;
  pagesize();
}

}  // namespace

namespace rpt {

void open_popup_screen(PWS *, const char *name, rpt_popup *) {
  screen(0x81, 1, 0, name);
}

bool popup_waiting(PWS *w) {
  std::lock_guard<std::mutex> g(waiting_lock);
  return waiting.count(w) != 0;
}

rpt_popup_fn popup_runner() {
  std::lock_guard<std::mutex> g(runner_lock);
  return runner ? runner : open_popup_screen;
}

}  // namespace rpt

extern "C" {

void rpt_set_popup_runner(rpt_popup_fn r) {
  std::lock_guard<std::mutex> g(runner_lock);
  runner = r;
}

void rpt_setup(const char *text_in) {
  PWS *w = pws_preamble();
  if (!w) return;
  static std::once_flag logged;
  std::call_once(logged, [] { msg_version("12.1(C)", "RPTRUN"); });
  rpt_state *rs = rpt_state_of(w);
  if (!rs) rs = rpt_prog_begin(0, nullptr, nullptr);
  pg_env *e = rpt::env(rs);
  if (!rs || !e) return;

  wait_for_pages(w, rs);
  e->page_no = 1;
  std::string t = text_in ? text_in : "";
  if (t.size() > 199) t.resize(199);
  const dest_text d = parse(t);
  rs->length_mode = 0;
  const std::string previous_path = rs->out_path;

  if (t == "-") {
    if (!e->env_page_length) {
      const uint32_t lines = page_field(w, 5) / 100;
      if (lines && lines != 66) {
        rs->page_length = uint16_t(lines);
        rs->body_lines = lines > rs->footer_lines ? uint16_t(lines - rs->footer_lines) : 0;
      } else {
        if (!rs->orig_page_length) rs->orig_page_length = 66;
        rs->page_length = rs->orig_page_length;
      }
    }
    if (!e->env_body_lines) {
      if (!rs->orig_body_lines) rs->orig_body_lines = 56;
      rs->body_lines = rs->orig_body_lines;
    }
    if (!e->env_page_width && rs->orig_page_width) rs->page_width = rs->orig_page_width;
    settle_page(w, rs, e);
    if (rs->to_screen) rs->preview_ready = 0;
    setup_page_metrics(w);
    return;
  }

  rs->pages_printed = 0;
  if (rs->landscape_set) scr_printers().reset_landscape();
  if (t.empty() || t[0] == ' ') {
    settle_page(w, rs, e);
    if (rs->to_screen) rs->preview_ready = 0;
    setup_page_metrics(w);
    return;
  }
  const uint16_t was_screen = rs->to_screen, was_printer = rs->to_printer;
  rpt::pdf_drop(rs);  // a PDF set up before and never printed
  rs->to_printer = rs->to_pdf = 0;
  if (rs->out_file > 0) close(rs->out_file);
  rs->out_file = -1;
  rs->to_file = 0;
  // Only X and W make an export: one that failed before its end leaves nothing for this one.
  rs->to_spreadsheet = rs->to_wordproc = rs->html_cells = 0;
  rs->port_name[0] = 0;

  // The letter chosen.
  const std::string &L = d.letters;
  auto allows = [&](char c) { return L.find(c) != std::string::npos; };
  const bool any = allows('0');
  bool f = any || allows('F'), p = any || allows('P') || allows('D'), s = any || allows('S');
  const bool x = allows('X'), wp = allows('W');
  if (e->env_flags & env_ask_on_preview) s = false;
  const int port = L.size() == 1 && L[0] >= '1' && L[0] <= '5' ? L[0] - '0' : 0;
  char letter = 0;
  bool want_pdf = false;       // "E" or "A": the report becomes a PDF
  bool asked = false;          // the user chose the letter in the question
  bool kept_previous = false;  // no printer could be selected: the previous choice stays
  if (port) {
    rs->to_screen = 0;
    if (!take_port(w, rs, port)) {
      rs->to_screen = was_screen;
      rs->to_printer = was_printer;
      rs->section_mark = 0;
      rs->print_error = 1;
      return;
    }
    letter = 'P';
  } else if (allows('D')) {
    letter = 'P';
  } else if (int(f) + int(p) + int(s) >= 2) {
    std::string offered;
    if (f) offered += 'F';
    if (p) offered += 'P';
    if (s) offered += 'S';
    if (offered == "PS") offered = "SP";
    copy_text(rs->dest_letters, sizeof rs->dest_letters, offered);
    const char preset = s && !was_screen ? 'S' : p ? 'P' : 'F';
    rs->answer_key = uint16_t(preset);
    const uint32_t flags = msg_repeat | msg_default_no | msg_capitals | msg_letters | msg_note |
                           msg_typed | msg_wide | msg_code2 |
                           ((e->env_flags & env_ask_style) ? msg_framed : 0);
    const bool three = offered.size() == 3;
    const std::string q = std::string(" Send Report To: *") + std::string(three ? 24 : 100, ' ');
    char answer[4] = {preset, 0};
    // The box shows a button for each letter, the preset one the default.
    void (*const painter)() = w->msg_callback;
    w->msg_callback = rpt::destination_box_buttons;
    const int32_t answered = msg_input(flags, q.c_str(), three ? 160 : 14, three ? 260 : 323,
                                       answer, offered.c_str(), 1);
    w->msg_callback = painter;
    if (rs->button1 || rs->button2 || rs->button3) {
      rs->button_cleanup = 1;  // a box that put them up and left them
      destination_buttons();
    }
    if (!answered) {
      rs->to_screen = was_screen;
      rs->to_printer = was_printer;
      rs->section_mark = 0;
      rs->print_error = 1;
      return;
    }
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
    if (offered.find(letter) == std::string::npos) letter = preset;
    asked = true;
  } else if (s) {
    letter = 'S';
  } else if (p) {
    letter = 'P';
  } else if (f) {
    letter = 'F';
  } else if (x) {
    letter = 'X';
  } else if (wp) {
    letter = 'W';
  } else if (allows('E') || allows('A')) {
    // Mail goes as a PDF: both print on the PDF printer.
    letter = 'P';
    want_pdf = true;
    rs->to_mail = allows('E') ? 1 : 0;
  }

  bool file_output = false;
  std::string file_path;  // the text file's path as typed
  if (letter == 'P' && !port) {
    printer_state *ps = rpt::printers_of(w);
    rs->doc_name[0] = 0;
    if (!want_pdf) rs->to_mail = 0;  // mail goes only with the PDF it was asked for
    char printer[260];
    copy_text(printer, sizeof printer, want_pdf && d.printer.empty() ? "PDF" : d.printer);
    uint32_t options;
    if (printer[0])
      options = want_pdf ? 0x184 : 4;
    else
      options = rs->rerun ? 0x10 : (allows('D') || (e->env_flags & env_no_output_name)) ? 8 : 0;
    const bool typed = (allows('P') || asked) && !(w->pws_flags11 & pws11_program_p);
    if (ps)
      ps->want_dc =
          int16_t(w->pmt_ctl.end_key == 313 || typed || upper(w->screen_name) == "ENCRYPT");
    const uint32_t section = rs->in_section;
    const std::string named = printer;  // the printer the text names ("" none)
    int32_t ok = scr_printers().ptr_select(printer, section | options, 0, 0);
    // A printer named and not there is said, and nothing is printed: another printer (the
    // one selected before, the default) would print what the user meant for that one.
    if (!named.empty() && !is_type_text(named) && !(ok && names_selected(ps, named))) {
      const std::string why = prn_server_answers()
                                  ? "Define a Vanta printer of that name, or name another."
                                  : "No print server answers: the printers it has are not there.";
      rpt::status("Report not printed");
      rpt::say(
          msg_plain,
          ("The printer " + named + " is not there: the report was not printed.\r" + why).c_str());
      rs->to_screen = was_screen;
      rs->to_printer = was_printer;
      rs->to_mail = 0;
      rs->section_mark = 0;
      rs->print_error = 1;
      return;
    }
    if (!ok) {
      printer[0] = 0;
      ok = scr_printers().ptr_select(printer, section | 8, 0, 0);
    }
    if (!ok) {
      kept_previous = true;
      rs->to_screen = was_screen;
      rs->to_printer = (options & 4) && upper(d.printer).rfind("TYPE=", 0) != 0 ? 0 : was_printer;
    } else {
      const std::string name = ps ? upper(ps->printer_name) : std::string();
      // The PDF printer is the built-in one, by its name: a queue of the print server whose name
      // holds "PDF" is a printer like any other.
      const bool pdf_printer = ps && (same_name(ps->device_name, prn_pdf_printer) ||
                                      same_name(ps->printer_name, prn_pdf_printer));
      if (want_pdf && !pdf_printer) {
        rs->to_screen = was_screen;
        rs->to_mail = 0;
        rpt::say(msg_plain, ("The printer " + name + " makes no PDF files.").c_str());
        rs->section_mark = 0;
        rs->print_error = 1;
        return;
      }
      if (pdf_printer && !take_pdf_name(rs)) {
        rs->to_screen = was_screen;
        rs->to_mail = 0;
        return;
      }
      // The file printer writes the report where the user's PDFs go, under a name of its own,
      // never into whatever folder the program runs in.
      if (!pdf_printer && ps && same_name(ps->device_name, prn_file_printer) &&
          !take_file_printer_name(rs)) {
        rs->to_screen = was_screen;
        rs->to_mail = 0;
        return;
      }
      rs->to_printer = 1;
      rs->to_screen = 0;
      page_from_printer(w, rs, e);
      copy_text(rs->output_name, sizeof rs->output_name,
                ps && ps->printer_name[0] ? ps->printer_name : printer);
    }
  } else if (letter == 'P') {
    page_from_printer(w, rs, e);
    copy_text(rs->output_name, sizeof rs->output_name, rs->port_name);
  } else {
    rs->to_printer = 0;
    rpt_popup a{};
    switch (letter) {
      case 'F': {
        rs->to_file = 1;
        rs->fit_to_page = rs->tight_text = 0;
        rs->fixed_font = 1;
        std::strcpy(e->env_font_name, "COURIER NEW");
        copy_text(rs->font_face, sizeof rs->font_face, "COURIER NEW");
        // No file named: the company's report file (System Defaults element 55), else
        // "REPORT.TXT".
        std::string path = d.file;
        if (path.empty()) path = system_default(w, 55);
        if (path.empty()) path = "REPORT.TXT";
        if (path.find_first_of(":/\\") == std::string::npos) {
          const global_block *gb = globals_block();
          const std::string base = gb->system_dir[0] ? gb->system_dir : documents_folder();
          path = base + "/" + path;
        }
        copy_text(rs->out_path, sizeof rs->out_path, path);
        if (d.file.empty()) {
          a = run_popup(w, rs, "printtofile");
          if (given_up(a)) return give_up(w, rs, previous_path);
          path = a.path;
          rs->length_mode = a.flag;
          if (a.csv == 'Y' || a.csv == 'y') rs->to_csv = 1;
        }
        file_path = path;
        file_output = true;
        break;
      }
      case 'X':
      case 'W': {
        const bool sheet = letter == 'X';
        rs->html_cells = 1;
        rs->to_file = 1;
        if (sheet) {
          e->export_flag = 1;
          rs->to_spreadsheet = 1;
          rs->length_mode = 'X';
        } else {
          rs->to_wordproc = 1;
          rs->length_mode = 'N';
        }
        bool ours = false;  // the numbered file was made here, empty
        const std::string made = rpt::export_name(folder_of(sheet ? "EXCEL FOLDER" : "WORD FOLDER"),
                                                  sheet ? "vanta_excel_" : "vanta_word_", &ours);
        copy_text(rs->out_path, sizeof rs->out_path, made);
        // The pop-up starts from the whole name, even one longer than the report keeps: the
        // user shortens it there, or is told it is too long.
        a = run_popup(w, rs, sheet ? "printtoexcel" : "printtoword", made);
        if (given_up(a)) {
          if (ours) unlink(made.c_str());
          return give_up(w, rs, previous_path);
        }
        std::string path = a.path;
        if (sheet) {
          if (a.csv == 'Y' || a.csv == 'y') {
            rs->to_csv = 1;
            rs->html_cells = 0;
          }
          path = with_extension(path, rs->to_csv ? ".csv" : ".htm");
        } else if (!has_extension(path)) {
          path += ".HTM";
        }
        copy_text(rs->out_path, sizeof rs->out_path, path);
        if (a.flag == 'Y' || a.flag == 'y')
          e->env_flags &= ~env_export_option;
        else
          e->env_flags |= env_export_option;
        // The numbered file made for the name is ours and empty: it is taken as it is. Any other
        // name is opened as a typed output file is, and the numbered file goes again.
        if (ours && path == made && path.size() < sizeof rs->out_path) {
          rs->out_file = open(made.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
          if (rs->out_file < 0) {
            rpt::say(msg_caution, path_error);
            return give_up(w, rs, previous_path);
          }
          copy_text(rs->output_name, sizeof rs->output_name, path + "  ");
        } else {
          if (ours) unlink(made.c_str());
          file_path = path;
          file_output = true;
        }
        if (rs->to_csv) rs->blank_page = 1;
        break;
      }
      default:  // S
        e->export_flag = 0;
        rs->to_csv = rs->html_cells = rs->to_wordproc = rs->to_mail = rs->to_spreadsheet = 0;
        break;
    }
  }

  // The output file: a path error or a refused replacement asks for the path again.
  // A path longer than the report keeps is a path error too: a shortened one would name
  // another file.
  while (file_output) {
    bool declined = false;
    int fd = -1;
    if (file_path.size() < sizeof rs->out_path) {
      copy_text(rs->out_path, sizeof rs->out_path, file_path);
      fd = create_output(file_path, &declined);
    }
    if (fd >= 0) {
      rs->out_file = fd;
      std::string shown = file_path + "  ";
      copy_text(rs->output_name, sizeof rs->output_name, shown);
      rs->too_long_shown = 0;
      break;
    }
    if (file_path.size() >= sizeof rs->out_path)
      rpt::say(msg_caution, (file_path + "\rThis path is too long: at most " +
                             std::to_string(sizeof rs->out_path - 1) +
                             " characters.\rClick [OK] to type a "
                             "shorter one.")
                                .c_str());
    else if (!declined)
      rpt::say(msg_caution, path_error);
    const rpt_popup a = run_popup(w, rs, "printtofile", file_path);
    if (given_up(a)) return give_up(w, rs, previous_path);
    file_path = a.path;
    rs->length_mode = a.flag;
    if (a.csv == 'Y' || a.csv == 'y') rs->to_csv = 1;
  }
  if (letter == 'S') {
    rs->to_screen = 1;
    copy_text(rs->output_name, sizeof rs->output_name, "Screen, ");
  } else if (!kept_previous) {
    rs->to_screen = 0;
  }

  std::string shown = rs->output_name;
  if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, ", ") == 0) {
    shown.resize(shown.size() - 2);
    copy_text(rs->output_name, sizeof rs->output_name, shown);
  }
  if (!(e->env_flags & env_no_output_name) && !rs->to_screen) say_printer("");

  rs->dest_mask = rs->to_screen    ? 1
                  : rs->to_printer ? uint16_t(1u << std::min<int>(rs->to_printer, 5))
                                   : 0;
  if (rs->fixed_font) rs->dest_mask |= 0x40;
  if (const uint32_t lines = page_field(w, 5);
      lines && lines != 6600 && (rs->page_length > 60 || rs->to_printer)) {
    rs->page_length = uint16_t(std::min<uint32_t>(lines / 100, 0xFFFF));
    rs->body_lines =
        rs->orig_page_length == rs->orig_body_lines
            ? rs->page_length
            : uint16_t(rs->page_length > rs->footer_lines ? rs->page_length - rs->footer_lines : 0);
  }
  if (rs->page_length) settle_page(w, rs, e);
  if (rs->to_screen) rs->preview_ready = 0;
  setup_page_metrics(w);
}

void rpt_setup_pf() {
  PWS *w = pws_preamble();
  if (!w) return;
  rpt_state *rs = rpt_state_of(w);
  if (!rs) rs = rpt_prog_begin(0, nullptr, nullptr);
  pg_env *e = rpt::env(rs);
  if (!rs || !e) return;
  rs->env_flags_copy = e->env_flags;
  if ((w->func_arg[0] == 'D' || w->func_arg[0] == 'd') && !(e->env_flags & 0x20)) {
    if (rs->cancel_button) kill_button(rs->cancel_button);
    rs->cancel_button = rpt::cancel_button(w);
  }
  char text[sizeof w->func_arg];
  copy_text(text, sizeof text, w->func_arg);
  w->pws_flags11 |= pws11_program_p;
  rpt_setup(text);
  w->pws_flags11 &= ~pws11_program_p;
  w->func_arg[0] = 0;
}

}  // extern "C"
