// seedinv_start_demo: the seed invoice's screen opened on a seed installation (the fixture of
// seed_install.h), for the real-window test of the invoice's start.
//
//   seedinv_start_demo --sdl | --headless WORK SCREEN [--lines | --filed | --customers |
//                                                      --refusals | --print]
//
// WORK is an empty folder for the company; SCREEN the screen to open ("OBZ_SI", or the seed
// library's "SI" or "POS"). The next invoice number stored is "S-1001", the work date 12/28/2026;
// the time stamp of the new invoice is set to 9:00 a.m. so that two runs show the same screen.
// Once the screen waits for its keys the program prints "open"; then it takes the commands of
// testsupport/demo_commands.h. With --lines the installation also holds the seed item CORN and
// its lot L1 (seed_install_corn) and the work space's sales-tax rate is 7%, for lines typed
// into the invoice. With --filed it holds those and two filed invoices before the next number
// (seed_install_file_invoice): S-0999, voided, and S-1000; and the commands take also
//   answer TEXT   the answer of the next question (headless: the row a list's window takes)
//   previous      F3, the invoice before the one on the screen (headless only; the real
//                 window gets the key from xdotool)
//   group         Shift+F4, the list of the filed invoices (headless only, as previous)
// With --customers it holds two customers linked to customer records: ACME (Acme Seed, 1 Main
// St, Ames IA, postal code 500101234, terms NET30) and GONE (Gone Farm, inactive: status "0");
// messages wait in their box for Enter, headless as in the window, and `boxed` waits for
// "Customer is inactive".
// With --refusals it holds what --filed does, the clerk has every right to the invoices, messages
// wait in their box as with --customers, it holds the customers of --customers, and the commands
// take also
//   boxed TEXT    until the message box shows TEXT, then says "boxed"
//   fkey N        the key numbered N (headless only, as previous)
//   cursor        says "cursor LABEL LINE": the label of the prompt with the cursor and its line
//   filed         says "filed NUMBER": the number of the invoice filed last
// With --print it holds what --refusals does, the invoice prints the invoice form of a counter
// sale after filing ("PIM" 8) into a PDF file in WORK/pdf through the PDF printer (nothing
// opens it), and the commands take also
//   where LABEL N says "at X Y": the middle of line N of the prompt in the window, on the screen
//   click LABEL N a click there (headless only; the real window gets it from xdotool)
//   voided        says "voided NUMBER 1" when the invoice filed last is voided, else "... 0"
// Exit 0 when every command did what it says, 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "common/seedinv.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "report/printers/printer_list.h"
#include "rt/index.h"
#include "screen/drive/drive.h"
#include "seed_install.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"

namespace {

constexpr char user[] = "CLERK";
constexpr uint32_t prompt_redisplay = 4;
constexpr uint16_t key_group = 330, key_previous = 313;  // Shift+F4, F3

// The time stamp "@T" of the screen's new invoice, fixed.
bool fix_time_stamp(PWS *w) {
  scr_drive_hold hold(w, "N");
  if (!hold.held() || !scr_handler_lock(w, scr_drive_default_ms)) return false;
  PutPWS(w);
  const seedinv_block *b = seedinv_of(w);
  const uint16_t t = b ? b->pmt_cache[seedinv_at_T] : 0;
  if (t) {
    fld_put(nullptr, static_cast<int16_t>(t), 1, "0900a");
    prompt(prompt_redisplay, t);
  }
  PutPWS(hold.get()->home);
  scr_handler_unlock(w);
  return t != 0;
}

// A name record of kind customer linked to a customer record.
bool file_customer(int16_t db, std::initializer_list<std::pair<int16_t, const char *>> name_texts,
                   std::initializer_list<std::pair<int16_t, const char *>> customer_texts) {
  memory_module *c = rcalc(db, dadfil(db, get_customer_table));
  if (!c) return false;
  for (const auto &[f, t] : customer_texts) fld_put(c, f, 1, t);
  const int64_t cust = rcwrt(db, c);
  sb_free_module(c);
  memory_module *n = cust ? rcalc(db, dadfil(db, get_name_table)) : nullptr;
  if (!n) return false;
  for (const auto &[f, t] : name_texts) fld_put(n, f, 1, t);
  fld_put_dint(n, 1, 1, static_cast<uint32_t>(cust), static_cast<uint32_t>(cust >> 32));
  uint8_t word[2];
  put_u16le(word, get_name_customer);
  fld_put(n, -2, 2, reinterpret_cast<const char *>(word));
  const int64_t dma = rcwrt(db, n);
  sb_free_module(n);
  return dma != 0;
}

// The account's flags (field -20) with the bit of an inventory account, as the filing checks
// the cost of a stocked item's line against.
bool mark_inventory_account(int16_t db, int64_t account) {
  memory_module *r = rcredl(db, low_word(account), high_word(account));
  if (!r) return false;
  uint8_t flags[4];
  put_u32le(flags, get_u32le(reinterpret_cast<const uint8_t *>(fld_text(r, -20, 4))) | 0x20000000);
  fld_put(r, -20, 4, reinterpret_cast<const char *>(flags));
  return rcwrtd(db, r) != 0;
}

// The flag word of the invoice of that number has its void bit: 1, 0, or -1 when not filed.
int voided(int16_t db, const char *number) {
  const uint16_t file = dadfil(db, "SI");
  memory_module *index = file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr;
  if (!index) return -1;
  uint8_t element[300] = {};
  std::memcpy(element, number, std::min<size_t>(std::strlen(number), 20));
  const int64_t at = ixexac(db, index, element);
  sb_free_module(index);
  memory_module *r = at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
  if (!r) return -1;
  uint8_t word[2] = {};
  fld_raw_copy(r, -14, word, 2);
  sb_free_module(r);
  return (get_u16le(word) & 0x1) ? 1 : 0;
}

// What printing after filing needs: the invoice form of a counter sale, to a PDF file in
// folder, which nothing opens.
bool print_settings(const char *user_name, const std::string &folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return !ec && up_store_set(nullptr, "PIM", "8") == up_ok &&
         up_store_set(nullptr, "FORMS DESTINATION", "A P;Vanta PDF") == up_ok &&
         up_store_set(user_name, "FORMS DESTINATION", "A P;Vanta PDF") == up_ok &&
         up_store_set(user_name, "PDF FOLDER", folder.c_str()) == up_ok &&
         acc_station_set("ACROBAT PATH", "/bin/true") == 0;
}

}  // namespace

int main(int argc, char **argv) {
  const bool print = argc == 5 && std::strcmp(argv[4], "--print") == 0;
  const bool refusals = argc == 5 && (std::strcmp(argv[4], "--refusals") == 0 || print);
  const bool filed = argc == 5 && (std::strcmp(argv[4], "--filed") == 0 || refusals);
  const bool customers = argc == 5 && std::strcmp(argv[4], "--customers") == 0;
  const bool lines = argc == 5 && (std::strcmp(argv[4], "--lines") == 0 || filed);
  const bool sdl = (argc == 4 || lines || customers) && std::strcmp(argv[1], "--sdl") == 0;
  if ((argc != 4 && !lines && !customers) || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr,
                 "usage: seedinv_start_demo --sdl | --headless WORK SCREEN [--lines | "
                 "--filed | --customers | --refusals | --print]\n");
    return 2;
  }
  if (!seed_install_folder(argv[2])) {
    std::fprintf(stderr, "the company was not made: %s\n", msg_log_text(0));
    return 1;
  }
  session_options o{};
  o.company = argv[2];
  o.backend = sdl ? "sdl" : "headless";
  o.modules = MODULES_DIR;
  session *s = nullptr;
  if (session_start(&o, &s) != session_ok) {
    std::fprintf(stderr, "the session did not start: %s\n", msg_log_text(0));
    return 1;
  }
  const auto db = static_cast<int16_t>(db_current());
  up_sign_on(user);
  seed_installation installation;
  seed_corn corn;
  global_block *gb = globals_block();
  demo_hold_clock();
  if (!seed_install_fill(db, user, &installation) ||
      smod_store_number(db, "si", "si", 0, gb->station_id, "S-1001") != 0 ||
      (lines && !seed_install_corn(db, &corn)) ||
      (filed && (!seed_install_file_invoice(db, installation, corn, {"S-0999", 1}) ||
                 !seed_install_file_invoice(db, installation, corn, {"S-1000"})))) {
    std::fprintf(stderr, "the installation was not filed: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  if (lines) gb->tax_rate = 0.07;
  if (refusals && (up_store_set_right(user, 4, 9, 0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x80) != up_ok ||
                   !mark_inventory_account(db, corn.inventory_account))) {
    std::fprintf(stderr, "the clerk's rights were not stored: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  if (print && !print_settings(user, std::string(argv[2]) + "/pdf")) {
    std::fprintf(stderr, "the print settings were not stored: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  if ((customers || refusals) &&
      (!file_customer(db,
                      {{1, "ACME"},
                       {2, "Acme Seed"},
                       {4, "1 Main St"},
                       {5, "Ames"},
                       {6, "IA"},
                       {7, "500101234"}},
                      {{8, "NET30"}}) ||
       !file_customer(db, {{1, "GONE"}, {2, "Gone Farm"}}, {{8, "NET30"}, {63, "0"}}))) {
    std::fprintf(stderr, "the customers were not filed: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  // The printers are listed before messages go to boxes: a machine without a print server
  // says so once, as the list is first made, and the test's machines differ in that.
  if (print) {
    ptr_list_guard g;
    ptr_list_now();
  }
  if (customers || refusals) {
    msg_set_backend(host_dialog_backend);
    host_dialog_show_messages(1);
  }
  PWS *w = nullptr;
  if (session_open(s, argv[3], &w) != session_ok || !fix_time_stamp(w)) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);

  const demo_command own = [&](const std::string &command, const std::string &what, int32_t *rc) {
    if (command == "answer") {
      msg_script_answer(what.c_str());
      *rc = session_ok;
      return true;
    }
    if (command == "group" || command == "previous") {
      *rc =
          sdl ? session_refused : session_key(s, w, command == "group" ? key_group : key_previous);
      return true;
    }
    if (refusals && command == "boxed" && !what.empty()) {
      *rc = session_timeout;
      for (int i = 0; i < 300 && *rc != session_ok; ++i) {
        screen_text t;
        gfx_rect box{};
        if (screen_text_read(w, &t, screen_text_drawn,
                             host_dialog_box_on(w, &box) ? &box : nullptr) == 0)
          for (const screen_text_loose &l : t.outside)
            if (l.text.find(what) != std::string::npos) *rc = session_ok;
        if (*rc != session_ok) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (*rc == session_ok) std::printf("boxed\n");
      std::fflush(stdout);
      return true;
    }
    if (refusals && command == "fkey") {
      *rc = sdl ? session_refused : session_key(s, w, static_cast<uint16_t>(std::stoi(what)));
      return true;
    }
    if (refusals && command == "cursor") {
      const seedinv_block *b = seedinv_of(w);
      const char *label = "?";
      for (uint16_t i = 0; b && i < seedinv_label_count; ++i)
        if (b->pmt_cache[i] && b->pmt_cache[i] == w->cur_prompt && seedinv_label_text[i])
          label = seedinv_label_text[i];
      std::printf("cursor %s %u\n", label, static_cast<unsigned>(w->cur_line));
      std::fflush(stdout);
      *rc = b ? session_ok : session_refused;
      return true;
    }
    if (print && (command == "where" || command == "click")) {
      // The window takes a person's clicks, not queued ones.
      if (command == "click" && sdl) {
        *rc = session_refused;
        return true;
      }
      return demo_where_or_click(s, w, command, what, rc);
    }
    if (print && command == "voided") {
      const int v = voided(db, w->last_doc_key);
      std::printf("voided %s %d\n", w->last_doc_key, v);
      std::fflush(stdout);
      *rc = v >= 0 ? session_ok : session_refused;
      return true;
    }
    if (refusals && command == "filed") {
      std::printf("filed %s\n", w->last_doc_key);
      std::fflush(stdout);
      *rc = session_ok;
      return true;
    }
    return false;
  };
  int faults = demo_command_loop(s, w, sdl, customers ? "Customer is inactive" : "", own);
  if (customers || refusals) msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  seed_install_forget();
  up_sign_on("");
  return faults ? 1 : 0;
}
