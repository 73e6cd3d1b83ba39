// job_demo: the job screen on a company with one customer, for its real-window test. The
// commands on the standard input (testsupport/demo_commands.h) stand in for the user's keys
// headless, wait for the screen, take pictures and read back what the window shows; two of its
// own:
//   f10, f11     the F10 and F11 keys (headless)
//   filed NUMBER says "filed NUMBER|TITLE|CUSTOMER" of the job filed under that number, read
//                from the job file ("none" when there is none)
//   documents NUMBER  files job NUMBER for the customer with the documents that charge it: a
//                time ticket of two lines (one billed), a journal entry that moved 3 units of
//                tile in for 45.00, a purchase invoice and two purchase orders (the first
//                closed); says "documents NUMBER"
//   f7, pgdn     the F7 and Ctrl+PgDn keys (headless)
//   bill NUMBER  files job NUMBER for the customer with a time ticket of two lines to bill
//                (150.00 and 90.00, costs 100.00 and 60.00), the accounts the billing posts to
//                and the rights to bill; from then on questions wait in their box for the keys
//                (`boxed` waits for the billing amount's); says "bill NUMBER"
//   where LABEL LINE  says "at X Y": the middle of the prompt's line in the window
//   click LABEL LINE  a left click there (headless)
//   f9           the F9 key (headless)
//   follow       waits for the screen the job screen opened (the sales invoice) to take keys,
//                its clock set to 09:00 as the job screen's
//   sitext FILE  that screen's text per prompt and line, as `text` reads the job screen's
//   staff NUMBER files job NUMBER with a schedule line dated 12/30/2026 and the employee ANN
//                (Ann Baker) on file; says "staff NUMBER"
//   popup        waits for the pop-up the job screen opened to take keys (`sitext` reads it)
//   ptype TEXT   the keys of TEXT into the pop-up ("\t" for Tab; headless)
//   pwait        until the pop-up waits for a key again
//   pesc         Esc into the pop-up (headless)
//   gone         until the pop-up has ended and the job screen waits for a key again
//   staffed NUMBER  says "staffed NUMBER|ID" of the first employee of the job's first
//                schedule line, read from the job file
//
//   job_demo --sdl | --headless WORK
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "invoice_record.h"
#include "job.h"
#include "job_documents.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"

namespace {

constexpr char clerk[] = "CLERK";
constexpr uint16_t key_f7 = 317, key_f9 = 319, key_f10 = 320, key_f11 = 321, key_next_page = 459;

// The customer's name record.
int64_t acme = 0;

int64_t file_customer(int16_t db, const char *id, const char *name) {
  memory_module *n = rcalc(db, dadfil(db, get_name_table));
  if (!n) return 0;
  fld_put(n, 1, 1, id);
  fld_put(n, 2, 1, name);
  fld_put_dint(n, -2, 2, get_name_customer, 0);
  const int64_t name_dma = rcwrt(db, n);
  if (memory_module *c = rcalc(db, dadfil(db, get_customer_table))) {
    fld_put_dint(c, 1, 1, low_word(name_dma), high_word(name_dma));
    const int64_t customer = rcwrt(db, c);
    sb_free_module(c);
    fld_put_dint(n, 1, 1, low_word(customer), high_word(customer));
    rcwrt(db, n);
  }
  sb_free_module(n);
  return name_dma;
}

std::string filed(int16_t db, const std::string &number) {
  const int64_t dma = job_find(db, number);
  memory_module *r = job_read(db, dma);
  if (!r) return "none";
  std::string out =
      "filed " + job_field_text(r, job_fld_number) + "|" + job_field_text(r, job_fld_title) + "|";
  if (const int64_t name = fld_dint(r, job_fld_customer, 0)) {
    if (memory_module *n = rcred(db, low_word(name), high_word(name))) {
      out += job_field_text(n, 1);
      sb_free_module(n);
    }
  }
  sb_free_module(r);
  return out;
}

bool file_documents(int16_t db, const std::string &number) {
  memory_module *r = rcalc(db, job_file_no(db));
  if (!r) return false;
  fld_put(r, job_fld_number, 0, number.c_str());
  fld_put(r, job_fld_title, 0, "Patio and garden path");
  fld_put(r, job_fld_description, 0, "Stone patio behind the house");
  if (acme) fld_put_dint(r, job_fld_customer, 0, low_word(acme), high_word(acme));
  const int64_t job = rcwrt(db, r);
  sb_free_module(r);
  if (!job) return false;
  const int64_t ann = job_docs::name(db, "ANN", "Ann Baker");
  const int64_t stone = job_docs::name(db, "STONE", "Stone Supply");
  const int64_t tile = job_docs::item(db, "TILE", "Ceramic tile");
  const int64_t ticket = job_docs::ticket(
      db,
      {{job, "800", "2500", nullptr, "30000", true}, {job, "400", "2500", nullptr, "15000", false}},
      0, "122926", ann, "Laying the base");
  const int64_t entry =
      job_docs::journal(db, job, "-4500", "J7", tile, "-30000", "Tiles for the patio", "6000");
  const int64_t invoice =
      job_docs::purchase(db, job, "12000", "V-88", stone, "Sand and gravel", "15000");
  const int64_t po1 = job_docs::order(db, job, "PO-301", 2, stone);
  const int64_t po2 = job_docs::order(db, job, "PO-302", 0, stone);
  return ticket && entry && invoice && po1 && po2 &&
         job_docs::attach(db, job, job_fld_tickets, {ticket}) &&
         job_docs::attach(db, job, job_fld_journal, {entry}) &&
         job_docs::attach(db, job, job_fld_purchases, {invoice}) &&
         job_docs::attach(db, job, job_fld_orders, {po1, po2});
}

bool file_billing(int16_t db, const std::string &number) {
  if (si_define_invoice_table(db) != up_ok || !put_system_default(db, 1, "")) return false;
  const int64_t sales = job_docs::account(db, "4000", "Sales");
  const int64_t cost = job_docs::account(db, "5000", "Cost of sales");
  const int64_t receivable = job_docs::account(db, "1100", "Receivables");
  job_docs::account(db, "1310", "Labor in progress");
  memory_module *d = rconel(db, 10);
  if (!d) return false;
  for (const auto &[e, dma] :
       std::vector<std::pair<int16_t, int64_t>>{{13, sales}, {11, cost}, {7, receivable}})
    fld_put_dint(d, 1, e, low_word(dma), high_word(dma));
  if (!rcwrtd(db, d)) return false;
  up_store_set(nullptr, "WIP G/L", "1310");
  up_store_set(nullptr, "WIP LABOR G/L", "1310");
  up_store_set_access(clerk, 4);
  up_store_set_right(clerk, 4, 9, 0xFFFF);
  memory_module *r = rcalc(db, job_file_no(db));
  if (!r) return false;
  fld_put(r, job_fld_number, 0, number.c_str());
  fld_put(r, job_fld_title, 0, "Porch");
  if (acme) fld_put_dint(r, job_fld_customer, 0, low_word(acme), high_word(acme));
  const int64_t job = rcwrt(db, r);
  sb_free_module(r);
  const int64_t ann = job_docs::name(db, "ANN", "Ann Baker");
  const int64_t ticket = job_docs::ticket(
      db,
      {{job, "150", "1000", "10000", "15000", false}, {job, "100", "1000", "6000", "9000", false}},
      0, "122926", ann, "Framing");
  return job && ticket && job_docs::attach(db, job, job_fld_tickets, {ticket});
}

bool file_staff(int16_t db, const std::string &number) {
  if (!job_docs::name(db, "ANN", "Ann Baker")) return false;
  memory_module *r = rcalc(db, job_file_no(db));
  if (!r) return false;
  fld_put(r, job_fld_number, 0, number.c_str());
  fld_put(r, job_fld_title, 0, "Garden wall");
  constexpr int16_t sched_date = 24, sched_desc = 25;  // "SDT", "SDS" per schedule line
  fld_put(r, sched_date, 1, "12302026");
  fld_put(r, sched_desc, 1, "Footings");
  if (acme) fld_put_dint(r, job_fld_customer, 0, low_word(acme), high_word(acme));
  const int64_t job = rcwrt(db, r);
  sb_free_module(r);
  return job != 0;
}

std::string staffed(int16_t db, const std::string &number) {
  memory_module *r = job_read(db, job_find(db, number));
  if (!r) return "none";
  std::string out = "staffed " + number + "|";
  if (const int64_t e = fld_dint(r, job_fld_sched_emp, 1)) {
    if (memory_module *n = rcred(db, low_word(e), high_word(e))) {
      out += job_field_text(n, 1);
      sb_free_module(n);
    }
  }
  sb_free_module(r);
  return out;
}

// The point of the middle of a prompt's line in its window (0 0 when the screen lacks it).
std::pair<int32_t, int32_t> point_of(session *s, PWS *w, const std::string &what) {
  char label[20] = {};
  int line = 1;
  if (std::sscanf(what.c_str(), "%19s %d", label, &line) < 1) return {0, 0};
  const uint16_t p = session_prompt(s, w, label);
  const prompt_rec *r = p ? w->prompt_recs[p] : nullptr;
  if (!r) return {0, 0};
  const int32_t lines = r->page_lines ? r->page_lines : 1;
  const int32_t inner = r->mask.height - r->mask.edge_top - r->mask.edge_bottom;
  return {r->mask.x + r->mask.width / 2,
          r->mask.y + r->mask.edge_top + inner / lines * (line - 1) + inner / lines / 2};
}

// The screen's clock set to 09:00 and painted, on the screen's work space (scr_drive_call).
int32_t demo_clock(const char *) {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  if (const uint16_t t = jp(b, "@T")) {
    fld_put(nullptr, static_cast<int16_t>(t), 1, "0900a");
    prompt(4, t);
  }
  return 1;
}

// The same for the screen this one opened (the sales invoice), found by its prompt's label.
int32_t demo_si_clock(const char *) {
  const uint16_t t = pmtlbl("@T");
  if (!t) return 0;
  fld_put(nullptr, static_cast<int16_t>(t), 1, "0900a");
  prompt(4, t);
  return 1;
}

std::vector<sb_export> exports;

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: job_demo --sdl | --headless WORK\n");
    return 2;
  }
  // The job program's exports and the demo's clock.
  uint32_t n = 0;
  const sb_export *table = job_export_table(&n);
  exports.assign(table, table + n);
  exports.push_back({900, "demo_clock", demo_clock});
  exports.push_back({901, "demo_si_clock", demo_si_clock});
  sb_register_exports(lib_job, "job", exports.data(), static_cast<uint32_t>(exports.size()));
  if (session_make_company(argv[2], "ACME", nullptr, 0) != session_ok) {
    std::fprintf(stderr, "the company was not made: %s\n", msg_log_text(0));
    return 1;
  }
  session_options o{};
  o.company = argv[2];
  o.backend = sdl ? "sdl" : "headless";
  session *s = nullptr;
  if (session_start(&o, &s) != session_ok) {
    std::fprintf(stderr, "the session did not start: %s\n", msg_log_text(0));
    return 1;
  }
  const auto db = static_cast<int16_t>(db_current());
  up_define_store_tables(db);
  get_define_tables(db);
  acme = file_customer(db, "ACME", "Acme Builders");
  up_sign_on(clerk);
  up_store_set_right(clerk, 2048, 35, 0xFFFF);
  demo_hold_clock();
  PWS *w = nullptr;
  if (session_open(s, "JOB", &w) != session_ok || !job_of(w)) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  // The clock the screen shows is set and painted, so that the headless and the window pictures
  // of a step agree whenever each is taken.
  auto set_clock = [&] {
    scr_drive_hold hold(w);
    int32_t done = 0;
    return hold.held() && scr_drive_call(hold.get(), "job", "demo_clock", nullptr, &done) == 0 &&
           done == 1;
  };
  if (!set_clock()) {
    std::fprintf(stderr, "the clock was not set: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  session_wait(s, w, session_wait_ms);
  std::printf("open\n");
  std::fflush(stdout);

  PWS *invoice_screen = nullptr;
  int faults = demo_command_loop(
      s, w, sdl, "Enter new billing amount",
      [&](const std::string &command, const std::string &what, int32_t *rc) {
        if (command == "f10" || command == "f11") {
          *rc = sdl ? session_refused : session_key(s, w, command == "f10" ? key_f10 : key_f11);
          return true;
        }
        if (command == "f7" || command == "pgdn") {
          *rc = sdl ? session_refused : session_key(s, w, command == "f7" ? key_f7 : key_next_page);
          return true;
        }
        if (command == "documents") {
          const bool ok = file_documents(db, what);
          if (ok) {
            std::printf("documents %s\n", what.c_str());
            std::fflush(stdout);
          }
          *rc = ok ? session_ok : session_refused;
          return true;
        }
        if (command == "bill") {
          // A person at the window: the billing amount's question waits in its box for the
          // keys, headless as in the window.
          msg_set_backend(host_dialog_backend);
          const bool ok = file_billing(db, what);
          if (ok) {
            std::printf("bill %s\n", what.c_str());
            std::fflush(stdout);
          }
          *rc = ok ? session_ok : session_refused;
          return true;
        }
        if (command == "where") {
          const auto [x, y] = point_of(s, w, what);
          std::printf("at %d %d\n", x, y);
          std::fflush(stdout);
          *rc = x ? session_ok : session_refused;
          return true;
        }
        if (command == "click") {
          const auto [x, y] = point_of(s, w, what);
          auto *window = static_cast<ui_window *>(w->hwnd.load());
          *rc = sdl || !x ? session_refused : ui_queue_mouse(window, ui_mouse_left_down, x, y, 0);
          if (*rc == ui_ok)
            *rc = ui_queue_mouse(window, ui_mouse_left_up, x, y, 0) == ui_ok ? session_ok
                                                                             : session_refused;
          return true;
        }
        if (command == "f9") {
          *rc = sdl ? session_refused : session_key(s, w, key_f9);
          return true;
        }
        if (command == "follow") {
          *rc = session_follow(s, w, session_wait_ms, &invoice_screen);
          if (*rc == session_ok) {
            scr_drive_hold hold(invoice_screen);
            int32_t done = 0;
            *rc = hold.held() &&
                          scr_drive_call(hold.get(), "job", "demo_si_clock", nullptr, &done) == 0 &&
                          done == 1
                      ? session_ok
                      : session_refused;
          }
          if (*rc == session_ok) *rc = session_wait(s, invoice_screen, session_wait_ms);
          return true;
        }
        if (command == "staff") {
          const bool ok = file_staff(db, what);
          if (ok) {
            std::printf("staff %s\n", what.c_str());
            std::fflush(stdout);
          }
          *rc = ok ? session_ok : session_refused;
          return true;
        }
        if (command == "popup") {
          *rc = session_follow(s, w, session_wait_ms, &invoice_screen);
          return true;
        }
        if (command == "ptype" || command == "pesc") {
          std::string keys;
          for (size_t i = 0; i < what.size(); ++i)
            keys += what[i] == '\\' && i + 1 < what.size() && what[i + 1] == 't' ? (++i, '\t')
                                                                                 : what[i];
          if (command == "pesc") keys = "\x1b";
          *rc = sdl || !invoice_screen ? session_refused
                                       : session_keys(s, invoice_screen, keys.c_str());
          return true;
        }
        if (command == "pwait") {
          *rc = invoice_screen ? session_wait(s, invoice_screen, session_wait_ms) : session_refused;
          return true;
        }
        if (command == "gone") {
          *rc = invoice_screen && session_wait(s, invoice_screen, session_wait_ms) == session_ended
                    ? session_wait(s, w, session_wait_ms)
                    : session_refused;
          invoice_screen = nullptr;
          return true;
        }
        if (command == "staffed") {
          std::printf("%s\n", staffed(db, what).c_str());
          std::fflush(stdout);
          *rc = session_ok;
          return true;
        }
        if (command == "sitext") {
          screen_text t;
          *rc = invoice_screen && screen_text_read(invoice_screen, &t,
                                                   sdl ? screen_text_shown : screen_text_drawn) == 0
                    ? session_ok
                    : session_refused;
          std::ofstream(what) << screen_text_dump(t);
          return true;
        }
        if (command == "clock") {
          *rc = set_clock() ? session_ok : session_refused;
          return true;
        }
        if (command == "filed") {
          std::printf("%s\n", filed(db, what).c_str());
          std::fflush(stdout);
          *rc = session_ok;
          return true;
        }
        return false;
      });
  if (session_stop(s) != 0) ++faults;
  msg_set_backend(nullptr);
  up_sign_on("");
  return faults ? 1 : 0;
}
