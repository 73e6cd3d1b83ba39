// vanta_host: the host program. Opens a company folder, opens the first screen by name in a
// screen thread, and either runs a tour script (headless by default) or lets a person work in
// the window until it is closed.
//
//   vanta_host [--headless | --sdl] [--steps] [--lib DIR] [--tour FILE] [--shots DIR]
//              [--user NAME] [--work-date DATE] COMPANY [SCREEN]
//   vanta_host --check | --mend COMPANY
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/biz/cardpay.h"
#include "common/global_block.h"
#include "common/record.h"
#include "host/filed_texts.h"
#include "host/host_dialog.h"
#include "host/host_window.h"
#include "host/payroll_filed.h"
#include "host/seed_filed.h"
#include "host/session.h"
#include "input/auto_keys.h"
#include "input/key_wait.h"
#include "platform/biz/cardpay/test_processor.h"
#include "platform/gfx/text_record.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/damage.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "record/record.h"
#include "report/rptrun/preview.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/pick/pick_window.h"
#include "testsupport/screen_text.h"

namespace fs = std::filesystem;

namespace {

// How long a tour step may take before the tour says it hung: longer than a session's own bound,
// since a step may print a PDF, and the sanitizer builds run the tours several times slower.
constexpr uint32_t tour_wait_ms = 30000;

struct command_line {
  const char *backend = nullptr;
  const char *libraries = nullptr;
  const char *tour = nullptr;
  const char *user = nullptr;
  uint16_t work_date = 0;  // --work-date: the day documents are dated, 0 = the system date
  std::string shots;
  const char *company = nullptr;
  const char *first_screen = nullptr;
  int32_t input = session_input_keys;
  bool check = false;  // --check: the integrity check of the company's databases, nothing else
  bool mend = false;   // --mend: the check, and the mending of what it is sure of
};

void usage() {
  std::fprintf(
      stderr,
      "usage: vanta_host [--headless | --sdl] [--steps] [--lib DIR] [--tour FILE] "
      "[--shots DIR] [--user NAME] [--work-date DATE] COMPANY [SCREEN]\n"
      "       vanta_host --check | --mend COMPANY\n"
      "  COMPANY   folder of the company's databases (*.DB)\n"
      "  SCREEN    the screen opened first\n"
      "  --steps   keys become whole prompt inputs (the session's own input), not the\n"
      "            field editor's keys\n"
      "  --lib     folder of QUINTERA.LIB and RVXWIN.LIB (default: the company folder,\n"
      "            else ../share/vanta/lib or ../data/lib from the program's folder)\n"
      "  --tour    a script of steps to run headless (see host/README.md)\n"
      "  --shots   folder the tour's and the first screen's pictures go to (it must exist)\n"
      "  --user    the user signed on: his rights and settings in the company's store\n"
      "  --work-date  the day new documents are dated and today's figures are of\n"
      "            (MM/DD/YYYY; default: the system date)\n"
      "  --check   checks every database of COMPANY and tells what is damaged\n"
      "  --mend    the same, and rebuilds what the check is sure of (indexes from their records)\n"
      "A SCREEN is needed unless a tour opens the screens.\n");
}

bool parse(int argc, char **argv, command_line *c) {
  std::vector<const char *> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char **to) {
      if (i + 1 >= argc) return false;
      *to = argv[++i];
      return true;
    };
    if (a == "--headless") {
      c->backend = "headless";
    } else if (a == "--sdl") {
      c->backend = "sdl";
    } else if (a == "--steps") {
      c->input = session_input_steps;
    } else if (a == "--lib") {
      if (!value(&c->libraries)) return false;
    } else if (a == "--user") {
      if (!value(&c->user)) return false;
    } else if (a == "--work-date") {
      const char *d = nullptr;
      if (!value(&d)) return false;
      c->work_date = acc_check_date(d);
      if (!c->work_date) {
        std::fprintf(stderr, "vanta_host: --work-date %s is not a date (MM/DD/YYYY)\n", d);
        return false;
      }
    } else if (a == "--tour") {
      if (!value(&c->tour)) return false;
    } else if (a == "--shots") {
      const char *s = nullptr;
      if (!value(&s)) return false;
      c->shots = s;
    } else if (a == "--check") {
      c->check = true;
    } else if (a == "--mend") {
      c->check = c->mend = true;
    } else if (a == "--help" || a == "-h") {
      return false;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "vanta_host: unknown option %s\n", a.c_str());
      return false;
    } else {
      plain.push_back(argv[i]);
    }
  }
  if (plain.empty() || plain.size() > 2) return false;
  c->company = plain[0];
  if (plain.size() == 2) c->first_screen = plain[1];
  if (c->check) return plain.size() == 1;
  if (!c->first_screen && !c->tour) return false;  // nothing to show
  // A tour runs without a display unless one is asked for.
  if (c->tour && !c->backend) c->backend = "headless";
  return true;
}

// The keys of a tour's names in braces, "\{pgdn}".
struct named_key {
  const char *name;
  uint16_t code;
};
const named_key named_keys[] = {
    {"left", ui_key_left},
    {"right", ui_key_right},
    {"up", ui_key_up},
    {"down", ui_key_down},
    {"home", ui_key_home},
    {"end", ui_key_end},
    {"pgup", ui_key_page_up},
    {"pgdn", ui_key_page_down},
    {"ins", ui_key_insert},
    {"del", ui_key_delete},
    {"shift-tab", ui_key_shift_block + ui_kb_tab},
    {"ctrl-home", ui_key_ctrl_block + ui_kb_home},
    {"ctrl-end", ui_key_ctrl_block + ui_kb_end},
    {"ctrl-pgup", ui_key_ctrl_block + ui_kb_page_up},  // the previous page of a screen
    {"ctrl-pgdn", ui_key_ctrl_block + ui_kb_page_down},
    {"ctrl-tab", ui_key_ctrl_block + ui_kb_tab},
};

// A function key's name: "f1" .. "f16", with "shift-", "ctrl-" or "alt-" before it.
uint16_t function_key(const std::string &name) {
  static const std::pair<const char *, uint16_t> heads[] = {{"shift-f", ui_key_shift_f1},
                                                            {"ctrl-f", ui_key_ctrl_f1},
                                                            {"alt-f", ui_key_alt_f1},
                                                            {"f", ui_key_f1}};
  for (const auto &[head, first] : heads) {
    const size_t n = std::strlen(head);
    if (name.compare(0, n, head) != 0 || name.size() == n || name.size() > n + 2) continue;
    int k = 0;
    for (size_t i = n; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return 0;
      k = k * 10 + (name[i] - '0');
    }
    return k >= 1 && k <= ui_function_keys ? static_cast<uint16_t>(first + k - 1) : 0;
  }
  return 0;
}

// The key codes of a `keys` text: "\n" or "\r" Enter, "\t" Tab, "\e" Esc, "\b" Backspace,
// "\\" a backslash, "\{name}" a key by its name. False with *bad for an unknown name.
bool key_codes(const std::string &t, std::vector<uint16_t> *out, std::string *bad) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\' || i + 1 == t.size()) {
      out->push_back(static_cast<unsigned char>(t[i]));
      continue;
    }
    const char n = t[++i];
    if (n == '{') {
      const size_t close = t.find('}', i);
      std::string name = t.substr(i + 1, close == std::string::npos ? close : close - i - 1);
      for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      uint16_t code = function_key(name);
      for (const named_key &k : named_keys)
        if (name == k.name) code = k.code;
      if (close == std::string::npos || code == 0) {
        *bad = name;
        return false;
      }
      out->push_back(code);
      i = close;
      continue;
    }
    out->push_back(n == 'n' || n == 'r' ? ui_key_enter
                   : n == 't'           ? ui_key_tab
                   : n == 'e'           ? ui_key_escape
                   : n == 'b'           ? ui_key_backspace
                                        : static_cast<unsigned char>(n));
  }
  return true;
}

std::string rest_after(const std::string &line, size_t word_end) {
  const size_t b = line.find_first_not_of(' ', word_end);
  return b == std::string::npos ? std::string() : line.substr(b);
}

const char *result_text(int32_t r) {
  switch (r) {
    case session_ended:
      return "the screen has ended";
    case session_timeout:
      return "timed out";
    case session_not_found:
      return "no such screen";
    case session_refused:
      return "refused";
    default:
      return "failed";
  }
}

// What a screen was doing when a wait for it gave up, so that a failed tour says which wait and
// where the screen stood.
std::string state_of(PWS *w) {
  if (!w) return "no current screen";
  char t[300];
  std::snprintf(t, sizeof t,
                "screen \"%.40s\": %s, key wait %s, %d event(s) not yet in its key queue, "
                "%d key(s) queued, %d automatic key(s)",
                w->screen_name, (w->pws_flags10 & pws10_screen_ended) ? "ended" : "running",
                __atomic_load_n(&w->key_waiting, __ATOMIC_SEQ_CST) == 1 ? "waiting" : "busy",
                host_input_pending(w), inp_queue_count(w), auto_queue_count(w));
  return t;
}

// The file a picture named name goes to: shots/name.png, only when it stays inside shots (no
// absolute name, no "..", no link that leads out). false otherwise.
bool shot_path(const std::string &shots, const std::string &name, std::string *out) {
  if (name.empty() || name[0] == '/') return false;
  const fs::path rel = fs::path(name + ".png");
  for (const fs::path &part : rel)
    if (part == "..") return false;
  std::error_code ec;
  const fs::path base = fs::canonical(shots, ec);
  if (ec) return false;
  const fs::path full = fs::weakly_canonical(base / rel, ec);
  if (ec) return false;
  const std::string b = base.string() + "/", f = full.string();
  if (f.compare(0, b.size(), b) != 0) return false;
  *out = f;
  return true;
}

// The databases of a company folder (*.DB in any case), in name order.
std::vector<std::string> databases_of(const std::string &folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    if (e.is_regular_file(ec) && ext == ".DB") found.push_back(e.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

void print_log(int32_t from) {
  for (int32_t i = from; i < msg_log_count(); ++i) std::fprintf(stderr, "%s\n", msg_log_text(i));
}

// --check: each database opened (a damaged header refuses the open) and checked; nothing is
// written. --mend: the same, rebuilding what the check is sure of. -> 0 when every database is
// sound (after mending), 1 when damage was found (and is left).
int run_check(const command_line &c) {
  const std::vector<std::string> dbs = databases_of(c.company);
  if (dbs.empty()) {
    std::fprintf(stderr, "vanta_host: no company database (*.DB) in %s\n", c.company);
    return 1;
  }
  int damaged = 0;
  for (const std::string &p : dbs) {
    const int32_t from = msg_log_count();
    const int16_t n = toropen(p.c_str());
    if (n <= 0) {
      print_log(from);
      std::fprintf(stderr, "vanta_host: %s: not checked, it can't be opened\n", p.c_str());
      ++damaged;
      continue;
    }
    static rec_integrity_report report;
    const int32_t problems =
        c.mend ? rec_mend_integrity(n, &report) : rec_check_integrity(n, &report);
    print_log(from);
    if (problems) {
      std::fprintf(stderr, "%s: %d problem(s):\n%s", p.c_str(), problems, report.text);
      ++damaged;
    } else {
      std::printf("%s%s: sound (%d records, %d indexes)\n", report.text, p.c_str(), report.records,
                  report.indexes);
    }
    torclose(n);
  }
  if (damaged)
    std::fprintf(stderr,
                 "vanta_host: %d of %zu database(s) of %s are damaged; restore them from a "
                 "backup\n",
                 damaged, dbs.size(), c.company);
  return damaged ? 1 : 0;
}

// What a tour sets up for itself besides its screens: the test card processor, a pole display
// on a pty, the signed-on user's settings it changed (put back when the tour ends) and the
// station settings, which go into the shots folder (STATION.TXT) so that the station's own
// stay as they are.
class tour_props {
 public:
  explicit tour_props(const std::string &shots) : shots_(shots) {}
  ~tour_props() {
    for (auto it = changed_.rbegin(); it != changed_.rend(); ++it)
      up_store_set(user(), it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    stop_pole();
    card_set_processor(nullptr, 0);
    if (stations_) acc_set_station_folder(nullptr);
  }
  tour_props(const tour_props &) = delete;
  tour_props &operator=(const tour_props &) = delete;

  // "{shots}" in a value stands for the shots folder.
  std::string expand(std::string v) const {
    for (size_t at = v.find("{shots}"); at != std::string::npos; at = v.find("{shots}", at))
      v.replace(at, 7, shots_), at += shots_.size();
    return v;
  }

  // `setting KEY = VALUE`: the user's setting for the rest of the tour.
  bool setting(const std::string &key, const std::string &value, std::string *why) {
    char before[512] = {}, company[512] = {};
    up_setting(nullptr, -1, key.c_str(), before, sizeof before - 1);
    up_setting(nullptr, 0, key.c_str(), company, sizeof company - 1);
    if (up_store_set(user(), key.c_str(), expand(value).c_str()) != up_ok) {
      *why = "the setting " + key + " could not be stored";
      return false;
    }
    // The same text as the company's: the user had none of his own (or the same), and
    // removing his gives back what he saw.
    if (std::strcmp(before, company) == 0)
      changed_.emplace_back(key, std::nullopt);
    else
      changed_.emplace_back(key, std::string(before));
    return true;
  }

  // `station KEY = VALUE`: a setting of the tour's station.
  bool station(const std::string &key, const std::string &value, std::string *why) {
    // Without a folder of its own the tour would change the station's real settings.
    if (shots_.empty()) {
      *why = "the tour's station settings go into the shots folder: give --shots";
      return false;
    }
    use_stations();
    if (acc_station_set(key.c_str(), expand(value).c_str()) != 0) {
      *why = "the station setting " + key + " could not be stored";
      return false;
    }
    return true;
  }

  // `processor`: the test card processor started in this process; the station's "CARD
  // PROCESSOR" names it, and the card library is pointed at it.
  bool processor(std::string *why) {
    if (!processor_) processor_ = std::make_unique<card_test_processor>();
    const std::string at = processor_->address();
    if (!station("CARD PROCESSOR", at, why)) return false;
    card_set_processor(at.c_str(), 0);
    return true;
  }

  // `ledger NAME`: what the test processor was asked and answered, one request a line, into
  // NAME.txt of the shots folder.
  bool ledger(const std::string &path, std::string *why) {
    if (!processor_) {
      *why = "no card processor was started (processor)";
      return false;
    }
    std::ofstream out(path);
    for (const card_test_processor::entry &e : processor_->ledger())
      out << e.transaction << ' ' << e.status << ' ' << e.reference << ' ' << e.amount << " card "
          << e.card << " invoice " << e.invoice << '\n';
    if (!out) *why = "the ledger could not be written into " + path;
    return bool(out);
  }

  // `pole NAME`: a pty stands for the pole display's serial port: the station's point-of-sale
  // preferences of the current database are the company's (System Defaults text 45) with the
  // port added, and what the display gets goes into NAME.txt of the shots folder as it comes.
  bool pole(const std::string &path, std::string *why) {
    stop_pole();
    char name[128] = "";
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      *why = "no pty could be opened for the pole display";
      return false;
    }
    const global_block *gb = globals_block();
    const auto db = static_cast<int16_t>(gb->current_db);
    std::string file = gb->pathnames_mmd ? fld_text(gb->pathnames_mmd, 1, db) : "";
    file = file.substr(0, file.find('\xFF'));
    file = file.substr(file.find_last_of("/\\") + 1);
    std::string prefs;
    if (memory_module *d = rcone(db, rec_slot_defaults)) {
      prefs = fld_text(d, 2, 45);
      sb_free_module(d);
    }
    prefs = prefs.substr(0, prefs.find('\xFF'));
    if (file.empty() || prefs.empty()) {
      *why = "the company has no point-of-sale preferences (System Defaults text 45)";
      return false;
    }
    if (!station("POS PREFS " + file, prefs + ",PD=" + name, why)) return false;
    pole_out_.open(path, std::ios::binary | std::ios::trunc);
    if (!pole_out_) {
      *why = "the pole display's bytes could not be written into " + path;
      return false;
    }
    stop_ = false;
    reader_ = std::thread([this] {
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[256];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        pole_out_.write(buf, n);
        pole_out_.flush();
      }
    });
    return true;
  }

 private:
  const char *user() const {
    const char *u = globals_block()->user_name;
    return u[0] ? u : nullptr;
  }
  void use_stations() {
    if (stations_) return;
    acc_set_station_folder(shots_.c_str());
    stations_ = true;
  }
  void stop_pole() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    pole_out_.close();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
  }

  std::string shots_;
  bool stations_ = false;
  std::unique_ptr<card_test_processor> processor_;
  std::vector<std::pair<std::string, std::optional<std::string>>> changed_;
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::ofstream pole_out_;
};

std::string hundredths_text(int64_t a) {
  char t[40];
  std::snprintf(t, sizeof t, "%s%lld.%02lld", a < 0 ? "-" : "",
                static_cast<long long>((a < 0 ? -a : a) / 100),
                static_cast<long long>((a < 0 ? -a : a) % 100));
  return plain_number(t);
}

// `filed order NUMBER ITEM QUANTITY ... total AMOUNT` (words as split): the sales order or
// quotation filed under NUMBER holds those lines (item code, quantity ordered) and its lines come
// to AMOUNT before tax (each quantity times its unit price, rounded to the cent).
bool order_filed_as(const std::vector<std::string> &words, bool none, std::string *why) {
  const std::string &number = words[1];
  const int16_t db = rec_db_first_data;
  const uint16_t file = dadfil(db, "SO");
  memory_module *doc = nullptr;
  for (int64_t ml = file ? mlfirst(db, static_cast<int16_t>(file)) : 0; ml && !doc;
       ml = mlget(db, ml, 1)) {
    memory_module *r = rcred(db, static_cast<uint32_t>(ml), static_cast<uint32_t>(ml >> 32));
    if (r && element_text(r, 1, 1) == number)
      doc = r;
    else if (r)
      sb_free_module(r);
  }
  if (none) {
    if (!doc) return true;
    sb_free_module(doc);
    *why = "order " + number + " is filed, and should not be";
    return false;
  }
  std::string wanted;
  for (size_t i = 2; i + 2 < words.size(); i += 2)
    wanted += words[i] + " " + plain_number(words[i + 1]) + "; ";
  wanted += "total " + plain_number(words.back());
  if (!doc) {
    *why = "no order " + number + " is filed (wanted " + wanted + ")";
    return false;
  }
  std::string held;
  __int128 total = 0;  // quantity (4 decimals) x price (4 decimals)
  const uint16_t items = dadfil(db, "INVENTORY");
  const int16_t lines = static_cast<int16_t>(std::min<int32_t>(fld_text_count(doc, 2), 500));
  for (int16_t n = 1; n <= lines; ++n) {
    const std::string ordered = element_text(doc, 2, n);
    const int64_t item = fld_dint(doc, 2, n);
    if (!item && ordered.empty()) continue;
    std::string code = "-";
    if (item)
      if (memory_module *i =
              rcredf(db, static_cast<uint32_t>(item), static_cast<uint32_t>(item >> 32), items)) {
        code = element_text(i, 1, 1);
        sb_free_module(i);
      }
    held += code + " " + plain_number(ordered.empty() ? "1" : ordered) + "; ";
    char q[64];
    str_copy(ordered.empty() ? "1" : ordered.c_str(), q, sizeof q - 1);
    str_to_scaled(q, 4, sizeof q - 1);
    total += static_cast<__int128>(sb_text_to_int64(q)) *
             sb_text_to_int64(element_text(doc, 5, n).c_str());
  }
  sb_free_module(doc);
  // Hundredths: 8 decimals down to 2, halves away from zero.
  const __int128 scale = 1000000;
  const __int128 cents = (total >= 0 ? total + scale / 2 : total - scale / 2) / scale;
  held += "total " + hundredths_text(static_cast<int64_t>(cents));
  if (held == wanted) return true;
  *why = "order " + number + " was filed as " + held + ", not as " + wanted;
  return false;
}

// `filed invoice NUMBER ITEM QUANTITY ... total AMOUNT`: the sales invoice filed under NUMBER in
// the company's first database holds those lines (item code, "-" for a line without an item,
// and quantity shipped, in order, and no others) and its journal entry puts AMOUNT on the
// customer's account (or into cash); `filed invoice NUMBER none`: no invoice is filed under NUMBER.
// True when it is so; else *why says what the records hold.
bool invoice_filed_as(const std::string &arg, std::string *why) {
  const std::vector<std::string> words = filed_words(arg);
  const bool kind_ok = !words.empty() && (words[0] == "invoice" || words[0] == "order");
  const bool none = kind_ok && words.size() == 3 && words[2] == "none";
  if (!none && (!kind_ok || words.size() < 4 || words[words.size() - 2] != "total" ||
                words.size() % 2 != 0)) {
    *why =
        "filed needs: invoice|order NUMBER ITEM QUANTITY ... total AMOUNT, or invoice|order "
        "NUMBER none, or ticket|check|ytd ...";
    return false;
  }
  if (words[0] == "order") return order_filed_as(words, none, why);
  const std::string number = words[1];
  std::string wanted;
  for (size_t i = 2; !none && i + 2 < words.size(); i += 2)
    wanted += words[i] + " " + plain_number(words[i + 1]) + "; ";
  wanted += "total " + plain_number(words.back());

  const int16_t db = rec_db_first_data;
  const uint16_t file = dadfil(db, "SI");
  memory_module *doc = nullptr;
  for (int64_t ml = file ? mlfirst(db, static_cast<int16_t>(file)) : 0; ml && !doc;
       ml = mlget(db, ml, 1)) {
    memory_module *r = rcred(db, static_cast<uint32_t>(ml), static_cast<uint32_t>(ml >> 32));
    if (r && element_text(r, 1, 1) == number)
      doc = r;
    else if (r)
      sb_free_module(r);
  }
  if (none) {
    if (!doc) return true;
    sb_free_module(doc);
    *why = "invoice " + number + " is filed, and should not be";
    return false;
  }
  if (!doc) {
    *why = "no invoice " + number + " is filed (wanted " + wanted + ")";
    return false;
  }
  std::string held;
  const int16_t lines = static_cast<int16_t>(
      std::min<int32_t>(std::max(fld_text_count(doc, 6), fld_text_count(doc, 7)), 500));
  const uint16_t items = dadfil(db, "INVENTORY");
  for (int16_t n = 1; n <= lines; ++n) {
    const int64_t item = fld_dint(doc, 2, n);
    const std::string shipped = element_text(doc, 6, n);
    if (!item && shipped.empty()) continue;
    std::string code = "-";  // a line without an item
    if (item)
      if (memory_module *i =
              rcredf(db, static_cast<uint32_t>(item), static_cast<uint32_t>(item >> 32), items)) {
        code = element_text(i, 1, 1);
        sb_free_module(i);
      }
    held += code + " " + plain_number(shipped.empty() ? "1" : shipped) + "; ";
  }
  // The amount the entry put on the customer's account, or into cash for a cash sale.
  std::string total = "(none posted)";
  if (const int64_t entry = fld_dint(doc, 1, 1)) {
    std::vector<trn_line> posted(trn_max_lines);
    trn_entry head{};
    if (trn_read(db, entry, &head, posted.data(), trn_max_lines) == 0)
      for (int16_t f : {int16_t{15}, int16_t{16}}) {
        const int32_t line = std::atoi(element_text(doc, f, 1).c_str());
        if (line < 1 || line > head.line_count) continue;
        total = hundredths_text(posted[static_cast<size_t>(line - 1)].amount);
        break;
      }
  }
  sb_free_module(doc);
  held += "total " + total;
  if (held == wanted) return true;
  *why = "invoice " + number + " was filed as " + held + ", not as " + wanted;
  return false;
}

bool key_value(const std::string &arg, std::string *key, std::string *value) {
  const size_t eq = arg.find(" = ");
  if (eq == std::string::npos || eq == 0) return false;
  *key = arg.substr(0, eq);
  *value = arg.substr(eq + 3);
  return true;
}

// Runs the tour: one command a line. -> 0 when every command did what it said.
//
// The current screen is the one the keys, waits and shots go to: the one opened last, or the
// one it opened (`follow`). Followed screens stack on their parents: `back`, or the end of the
// followed screen seen by `wait`, makes its parent the current screen again.
// The tour's lines, read as they come; while none is there `closing` looks at the window's
// close (and goes on with one asked for).
class tour_lines {
 public:
  explicit tour_lines(const char *path) : fd_(::open(path, O_RDONLY)) {}
  ~tour_lines() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool opened() const { return fd_ >= 0; }
  template <typename Closing>
  bool next(std::string *line, Closing closing) {
    for (;;) {
      const size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        *line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return true;
      }
      if (eof_) {
        if (buf_.empty()) return false;
        *line = buf_;
        buf_.clear();
        return true;
      }
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 20);
      closing();
      if (ready <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) {
        eof_ = true;
        continue;
      }
      buf_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buf_;
  bool eof_ = false;
};

// The window's close asked for: every screen is left as the user leaves it, and one with
// unsaved work asks first ("Abandon your changes"); a screen kept calls the close off. True
// when the program is to end.
bool close_asked(session *s, PWS *first) {
  host_close_clear();
  if (!first) return true;
  return session_leave(s, first, tour_wait_ms) != session_idle;
}

int run_tour(session *s, PWS *first, const command_line &c) {
  tour_lines in(c.tour);
  if (!in.opened()) {
    std::fprintf(stderr, "vanta_host: can't read the tour %s\n", c.tour);
    return 1;
  }
  PWS *cur = first;
  std::vector<PWS *> parents;  // of the followed screens, innermost last
  auto to_parent = [&]() {
    cur = parents.back();
    parents.pop_back();
  };
  auto picture = [&](PWS *w, const std::string &name, std::string *why) -> int32_t {
    if (c.shots.empty()) return session_ok;
    std::string path;
    if (!shot_path(c.shots, name, &path)) {
      *why = "the picture name must stay inside the shots folder " + c.shots;
      return session_refused;
    }
    const int32_t r = session_screenshot(s, w, path.c_str());
    if (r != session_ok) *why = "no picture could be taken into " + path;
    return r;
  };
  // The current screen's text as its window shows it (the screen text reader) into NAME.txt:
  // headless as its surface holds it, as `shot` pictures it; in a real window as last presented.
  auto text_dump = [&](PWS *w, const std::string &name, std::string *why) -> int32_t {
    if (c.shots.empty()) return session_ok;
    std::string path;
    if (!shot_path(c.shots, name, &path)) {
      *why = "the text's name must stay inside the shots folder " + c.shots;
      return session_refused;
    }
    path = path.substr(0, path.size() - 4) + ".txt";
    screen_text t;
    const int source = ui_backend() == ui_backend_sdl ? screen_text_shown : screen_text_drawn;
    if (w && session_wait(s, w, 0) == session_ended) {
      *why = "the screen has ended: nothing of it shows";
      return session_refused;
    }
    // A box up on the screen (a message, a question) is read as the box's own text.
    gfx_rect box{};
    const gfx_rect *cover = w && host_dialog_box_on(w, &box) ? &box : nullptr;
    const int read = w ? screen_text_read(w, &t, source, cover) : -1;
    if (read == screen_text_nothing) {
      *why = "the screen has drawn nothing that could be read: it has no window";
      return session_refused;
    }
    if (read != 0) {
      *why = "there is no screen whose text could be read";
      return session_refused;
    }
    // The screen's thread presents what it drew at its next pump, which may come a moment
    // after it waits for input: the window is given a second to come to show it.
    for (int i = 0; source == screen_text_shown && i < 100; ++i) {
      screen_text drawn;
      if (screen_text_read(w, &drawn, screen_text_drawn, cover) != 0 ||
          screen_text_dump(drawn) == screen_text_dump(t))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      screen_text_read(w, &t, source, cover);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << screen_text_dump(t);
    if (!out.flush()) {
      *why = "the text could not be written into " + path;
      return session_refused;
    }
    return session_ok;
  };
  // The pick-list window open over the current screen, as its picture shows it, into NAME.txt:
  // a line per row of text from top to bottom, its cells left to right joined by " | ".
  auto list_dump = [&](PWS *w, const std::string &name, std::string *why) -> int32_t {
    if (c.shots.empty()) return session_ok;
    std::string path;
    if (!shot_path(c.shots, name, &path)) {
      *why = "the text's name must stay inside the shots folder " + c.shots;
      return session_refused;
    }
    path = path.substr(0, path.size() - 4) + ".txt";
    ui_window *list = w ? pick_window_of(&w->pick_list, tour_wait_ms) : nullptr;
    pick_window_view view{};
    if (!list || pick_window_sync(list, &view) != ui_ok) {
      *why = "no list window is open over the screen";
      return session_refused;
    }
    gfx_text_list *t = ui_window_text_all(list, ui_backend() == ui_backend_sdl ? 1 : 0);
    if (!t) {
      *why = "the list window's text could not be read";
      return session_refused;
    }
    std::map<int32_t, std::map<int32_t, std::string>> rows;  // by baseline, then left edge
    for (int i = 0; i < gfx_text_list_count(t); ++i) {
      gfx_text_run run{};
      if (gfx_text_list_run(t, i, &run) != 0 || run.length <= 0) continue;
      rows[run.baseline][run.box.left] += std::string(run.text, static_cast<size_t>(run.length));
    }
    gfx_text_list_free(t);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto &[baseline, cells] : rows) {
      std::string line;
      for (const auto &[left, text] : cells) line += (line.empty() ? "" : " | ") + text;
      out << line << "\n";
    }
    if (!out.flush()) {
      *why = "the text could not be written into " + path;
      return session_refused;
    }
    return session_ok;
  };
  tour_props props(c.shots);
  // A text file of the shots folder: the ledger's and the pole display's.
  auto text_path = [&](const std::string &name, std::string *path, std::string *why) {
    if (c.shots.empty()) {
      *why = "there is no shots folder (--shots) to write into";
      return false;
    }
    std::string png;
    if (!shot_path(c.shots, name, &png)) {
      *why = "the name must stay inside the shots folder " + c.shots;
      return false;
    }
    *path = png.substr(0, png.size() - 4) + ".txt";
    return true;
  };
  std::string line;
  int number = 0, faults = 0;
  // A close of the window while the tour runs is the user's: the screens are left as he
  // leaves them, from the root of what the tour opened, while the tour goes on reading (a
  // question of a screen left stays up until it is answered). "closed" is said once every
  // screen has gone, "kept" when one stayed.
  std::optional<session_leaving> leaving;
  PWS *leaving_root = nullptr;
  auto closing = [&]() {
    if (host_close_requested()) {
      host_close_clear();
      if (!leaving) {
        leaving.emplace();
        leaving_root = parents.empty() ? cur : parents.front();
      }
    }
    if (!leaving) return;
    const int32_t r = leaving_root ? session_leave_step(s, leaving_root, &*leaving) : session_ended;
    if (r == session_timeout) return;
    leaving.reset();
    std::printf("%s\n", r == session_idle ? "kept" : "closed");
    std::fflush(stdout);
  };
  while (in.next(&line, closing)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos || line[b] == '#') continue;
    const size_t e = line.find(' ', b);
    const std::string word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    const std::string arg = e == std::string::npos ? "" : rest_after(line, e);
    int32_t r = session_ok;
    std::string why;  // how a wait gave up
    if ((word == "open" || word == "shot" || word == "window" || word == "drawn" ||
         word == "text" || word == "list" || word == "ledger" || word == "pole" ||
         word == "keep") &&
        arg.empty()) {
      std::fprintf(stderr, "%s:%d: %s needs a name\n", c.tour, number, word.c_str());
      ++faults;
      continue;
    }
    if (word == "open") {
      r = session_open(s, arg.c_str(), &cur);
      parents.clear();
      if (r == session_timeout)
        why = "it did not come to wait for input within " + std::to_string(tour_wait_ms) + " ms; " +
              state_of(cur);
    } else if (word == "follow") {
      PWS *child = nullptr;
      r = session_refused;
      if (cur) {
        // One that waits in a message box for its key is at rest too: the box may come up
        // before the screen first waits for input (a report whose printer failed).
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(tour_wait_ms);
        const auto boxed = [&] { return child && host_dialog_box_on(child, nullptr); };
        do {
          r = session_follow(s, cur, 100, &child);
        } while (r == session_timeout && !boxed() && std::chrono::steady_clock::now() < until);
        if (r == session_timeout && boxed()) r = session_ok;
      }
      if (r == session_timeout)
        why = child ? "the screen it opened did not come to wait for input within " +
                          std::to_string(tour_wait_ms) + " ms; " + state_of(child)
                    : "no screen was opened from the current one within " +
                          std::to_string(tour_wait_ms) + " ms; " + state_of(cur);
      if (child) {
        parents.push_back(cur);
        cur = child;
      }
      if (r == session_ended) r = session_ok;  // the next `wait` goes back to its parent
    } else if (word == "back") {
      if (parents.empty()) {
        r = session_refused;
      } else {
        to_parent();
        r = session_wait(s, cur, tour_wait_ms);
        if (r == session_timeout)
          why = "the parent did not come to wait for input within " + std::to_string(tour_wait_ms) +
                " ms; " + state_of(cur);
      }
    } else if (word == "keys") {
      std::vector<uint16_t> codes;
      std::string bad;
      if (!key_codes(arg, &codes, &bad)) {
        std::fprintf(stderr, "%s:%d: no key is named {%s}\n", c.tour, number, bad.c_str());
        ++faults;
        continue;
      }
      r = cur ? session_ok : session_refused;
      for (size_t i = 0; i < codes.size() && r == session_ok; ++i)
        r = session_key(s, cur, codes[i]);
    } else if (word == "click" || word == "where") {
      // "click LABEL [LINE]": the left button pressed and let go in the middle of that line
      // (1 unless given) of the prompt on the current screen's window, as a user's mouse does.
      // "where LABEL [LINE]" says that point instead ("at X Y"), in the window the screen's
      // window lies in, for whoever clicks there himself (a real window's test).
      const size_t gap = arg.find(' ');
      const std::string label = arg.substr(0, gap);
      const int line = gap == std::string::npos ? 1 : std::atoi(arg.c_str() + gap + 1);
      const uint16_t n = cur && !label.empty() ? session_prompt(s, cur, label.c_str()) : 0;
      const prompt_rec *p = n ? cur->prompt_recs[n] : nullptr;
      auto *window = cur ? static_cast<ui_window *>(cur->hwnd.load()) : nullptr;
      r = session_refused;
      if (p && window && line >= 1) {
        const int32_t lines = p->page_lines ? p->page_lines : 1;
        const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
        const int32_t x = p->mask.x + p->mask.width / 2;
        const int32_t y =
            p->mask.y + p->mask.edge_top + inner * (line - 1) / lines + inner / lines / 2;
        ui_rect at{};
        if (word == "where") {
          if (ui_window_geometry(window, &at) == ui_ok) {
            std::printf("at %d %d\n", at.x + x, at.y + y);
            std::fflush(stdout);
            r = session_ok;
          }
        } else if (ui_queue_mouse(window, ui_mouse_left_down, x, y, 0) == ui_ok &&
                   ui_queue_mouse(window, ui_mouse_left_up, x, y, 0) == ui_ok) {
          r = session_ok;
        }
      }
    } else if (word == "wait") {
      r = cur ? session_wait(s, cur, tour_wait_ms) : session_refused;
      while (r == session_ended && !parents.empty()) {
        to_parent();
        r = session_wait(s, cur, tour_wait_ms);
      }
      if (r == session_ended) r = session_ok;
      if (r == session_timeout)
        why = "the screen did not come to wait for input or end within " +
              std::to_string(tour_wait_ms) + " ms; " + state_of(cur);
    } else if (word == "preview") {
      // A report printed to the screen shows its preview on the screen's window once its first
      // page is there; until then the screen waits for input all the same.
      r = cur ? session_timeout : session_refused;
      for (uint32_t start = win_time_ms(); cur && win_time_ms() - start < tour_wait_ms;
           win_sleep(5))
        if (rpt::preview_seen_of(cur).running) {
          r = session_wait(s, cur, tour_wait_ms);
          break;
        }
      if (r == session_timeout)
        why = "no report's preview came up on it within " + std::to_string(tour_wait_ms) + " ms; " +
              state_of(cur);
    } else if (word == "answer") {
      session_answer(arg.c_str());
    } else if (word == "shot") {
      r = picture(cur, arg, &why);  // no screen yet: the main window
    } else if (word == "window") {
      r = picture(nullptr, arg, &why);
    } else if (word == "text") {
      r = text_dump(cur, arg, &why);
    } else if (word == "list") {
      r = list_dump(cur, arg, &why);
    } else if (word == "drawn") {
      // What the screens drew into the window, presented or not (the real-window test
      // compares it with the X window's picture).
      if (!c.shots.empty()) {
        std::string path;
        if (!shot_path(c.shots, arg, &path)) {
          why = "the picture name must stay inside the shots folder " + c.shots;
          r = session_refused;
        } else if (host_screenshot_drawn(path.c_str()) != ui_ok) {
          why = "no picture could be taken into " + path;
          r = session_refused;
        }
      }
    } else if (word == "setting" || word == "station") {
      std::string key, value;
      if (!key_value(arg, &key, &value)) {
        std::fprintf(stderr, "%s:%d: %s needs KEY = VALUE\n", c.tour, number, word.c_str());
        ++faults;
        continue;
      }
      if (!(word == "setting" ? props.setting(key, value, &why) : props.station(key, value, &why)))
        r = session_refused;
    } else if (word == "processor") {
      if (!props.processor(&why)) r = session_refused;
    } else if (word == "ledger" || word == "pole") {
      std::string path;
      if (!text_path(arg, &path, &why) ||
          !(word == "ledger" ? props.ledger(path, &why) : props.pole(path, &why)))
        r = session_refused;
    } else if (word == "messages") {
      // "shown": the messages come up in boxes on the window, as a person at it gets them, each
      // until a key takes it down; "logged": only logged (as a tour has them by default).
      if (arg != "shown" && arg != "logged") {
        why = "messages is shown or logged";
        r = session_refused;
      } else {
        host_dialog_show_messages(arg == "shown" ? 1 : 0);
      }
    } else if (word == "filed") {
      // What a step filed, read back from the company's records.
      bool filed;
      if (arg.rfind("seed ", 0) == 0)
        filed = seed_filed_as(arg.substr(5), &why);
      else if (payroll_filed_kind(arg))
        filed = payroll_filed_as(arg, c.shots, &why);
      else
        filed = invoice_filed_as(arg, &why);
      if (!filed) r = session_refused;
    } else if (word == "keep") {
      // "keep NAME": the company folder's file NAME (a form the designer saved there) copied
      // into the shots folder under its own name, to stay with the pictures.
      std::error_code ec;
      const fs::path name(arg);
      if (c.shots.empty()) {
        why = "there is no shots folder (--shots) to keep it in";
        r = session_refused;
      } else if (arg.empty() || name.has_parent_path() || !name.has_filename() || arg == "." ||
                 arg == "..") {
        why = "keep names a file of the company folder, without a folder: " + arg;
        r = session_refused;
      } else if (!fs::copy_file(fs::path(c.company) / name, fs::path(c.shots) / name,
                                fs::copy_options::overwrite_existing, ec)) {
        why = "the company folder's " + arg + " could not be copied into " + c.shots +
              (ec ? ": " + ec.message() : "");
        r = session_refused;
      }
    } else if (word == "say") {
      // Whoever feeds the tour line by line (a pipe) learns how far it has come.
      std::printf("%s\n", arg.c_str());
      std::fflush(stdout);
    } else {
      std::fprintf(stderr, "%s:%d: unknown command %s\n", c.tour, number, word.c_str());
      ++faults;
      continue;
    }
    if (r != session_ok) {
      std::fprintf(stderr, "%s:%d: %s: %s (%d)%s%s\n", c.tour, number, word.c_str(), result_text(r),
                   r, why.empty() ? "" : ": ", why.c_str());
      ++faults;
    }
  }
  return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  command_line c;
  if (!parse(argc, argv, &c)) {
    usage();
    return 2;
  }
  if (c.check) return run_check(c);
  std::error_code ec;
  if (!c.shots.empty() && !fs::is_directory(c.shots, ec)) {
    std::fprintf(stderr, "vanta_host: the shots folder %s does not exist; make it first\n",
                 c.shots.c_str());
    return 2;
  }
  session_options o{};
  o.company = c.company;
  o.libraries = c.libraries;
  o.user = c.user;
  o.backend = c.backend;
  o.input = c.input;
  session *s = nullptr;
  const int32_t started = session_start(&o, &s);
  if (started != session_ok) {
    std::fprintf(stderr, "vanta_host: can't start on %s (%d)\n", c.company, started);
    for (int32_t i = 0; i < msg_log_count(); ++i) std::fprintf(stderr, "  %s\n", msg_log_text(i));
    return 1;
  }
  if (c.work_date) globals_block()->work_date = c.work_date;
  // Only a tour reads the screens' texts back (`text`); a person's run draws without the record.
  if (!c.tour) gfx_text_record_enable(0);
  for (int16_t n = rec_db_first_data; n <= rec_db_last_data; ++n)
    if (rec_db_made_new(n))
      std::fprintf(stderr, "vanta_host: %s was empty; it was made a new, empty database\n",
                   rec_db_path(n));
  if (host_window_backend() != ui_backend_sdl && c.backend && std::strcmp(c.backend, "sdl") == 0)
    std::fprintf(stderr, "vanta_host: no display; running headless\n");

  // In a window the questions are asked there (a tour's scripted answers still go first); a
  // person at it also gets the messages in boxes. In steps mode the window's keys never reach a
  // key queue, so nothing could answer a box: questions are asked as headless.
  const bool windowed = host_window_backend() == ui_backend_sdl && c.input != session_input_steps;
  if (windowed) {
    host_dialog_show_messages(c.tour ? 0 : 1);
    msg_set_backend(host_dialog_backend);
  }

  int rc = 0;
  PWS *first = nullptr;
  if (c.first_screen) {
    const int32_t opened = session_open(s, c.first_screen, &first);
    if (opened == session_timeout) {
      std::fprintf(stderr,
                   "vanta_host: screen %s did not come to wait for input within %u ms; %s\n",
                   c.first_screen, static_cast<unsigned>(tour_wait_ms), state_of(first).c_str());
      rc = 1;
    } else if (opened != session_ok) {
      std::fprintf(stderr, "vanta_host: can't open screen %s\n", c.first_screen);
      rc = 1;
    }
  }
  if (rc == 0 && c.tour) {
    rc = run_tour(s, first, c);
  } else if (rc == 0 && host_window_backend() == ui_backend_sdl) {
    // A person works in the window until it is closed or the first screen ends.
    while (!(first && session_has_ended(s, first))) {
      if (host_close_requested() && close_asked(s, first)) break;
      win_sleep(20);
    }
  } else if (rc == 0 && first && !c.shots.empty()) {
    std::string path;
    if (!shot_path(c.shots, c.first_screen, &path) ||
        session_screenshot(s, first, path.c_str()) != session_ok) {
      std::fprintf(stderr, "vanta_host: no picture of %s could be taken into %s\n", c.first_screen,
                   c.shots.c_str());
      rc = 1;
    }
  }
  int32_t said = msg_log_count();
  for (int32_t i = 0; i < said; ++i) std::fprintf(stderr, "%s\n", msg_log_text(i));
  // The shutdown asks nothing of a person: what it says goes to the log.
  if (windowed) msg_set_backend(nullptr);
  const int32_t stuck = session_stop(s);
  // What the shutdown itself said (a screen thread that did not end) is told too.
  for (int32_t i = said; i < msg_log_count(); ++i) std::fprintf(stderr, "%s\n", msg_log_text(i));
  if (const int32_t damage = rec_damage_count(); damage > 0) {
    std::fprintf(stderr,
                 "vanta_host: %d damaged place(s) met in the company's databases; run "
                 "vanta_host --check %s\n",
                 damage, c.company);
    rc = 1;
  }
  if (stuck != 0) {
    std::fprintf(stderr, "vanta_host: %d screen thread(s) did not end at the shutdown\n", stuck);
    rc = 1;
  }
  return rc;
}
