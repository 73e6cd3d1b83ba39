// purbatch_demo: the purchase-order processing list "PURBATCH" on a small company (accounts
// payable 2000 and supplies 6000, terms "NET 30", the next purchase-invoice number 1040, the
// items BOLTS, NUTS and PAPER, the vendors "ACME" (Acme Supply) and "ZED" (Zed Paper) with an
// open order each: "PO-7" of 2 boxes of bolts at 12.50 and 10 bags of nuts at 0.80, "PO-8" of 4
// reams of paper at 5.25), for its real-window test. Questions wait in their box for the keys,
// headless as in the window.
//
//   purbatch_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints "open";
// then it runs the commands of testsupport/demo_commands.h on the screen (`boxed` waits for the
// filing question's box), and these of its own:
//   press CODE    the key of that code (F2 312, F5 315, F10 320, Down 303), headless
//   clock         the time of day the screen shows set again to 09:00
//   filed NUMBER FILE  the filed invoice of that number: its order and vendor, its lines'
//                 quantities and descriptions, its journal entry's lines (amount and account
//                 number) and the order's open quantities and closed mark
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "purbatch.h"
#include "purchase_records.h"
#include "testsupport/company_db.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"

namespace {

int64_t vendor(int16_t db, const char *id, const char *name) {
  memory_module *n = rcalc(db, dadfil(db, get_name_table));
  if (!n) return 0;
  fld_put(n, 1, 1, id);
  fld_put(n, 2, 1, name);
  fld_put(n, 3, 1, id);
  fld_put_dint(n, -2, 2, get_name_vendor, 0);
  const int64_t dma = rcwrt(db, n);
  sb_free_module(n);
  return dma;
}

int64_t item(int16_t db, const char *number, const char *name, int64_t expense) {
  memory_module *r = rcalc(db, dadfil(db, get_item_table));
  if (!r) return 0;
  fld_put(r, 1, 1, number);
  fld_put(r, 2, 1, name);
  fld_put_dint(r, 1, 1, low_word(expense), high_word(expense));
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

struct line_in {
  const char *quantity, *description, *unit_cost;
  int64_t item;
};

bool order(int16_t db, const char *number, int64_t by, int64_t expense,
           std::initializer_list<line_in> lines) {
  memory_module *o = rcalc(db, po_file(db));
  if (!o) return false;
  fld_put(o, po_fld_number, 0, number);
  fld_put_dint(o, po_fld_number, 1, low_word(by), high_word(by));
  int16_t n = 0;
  for (const line_in &l : lines) {
    ++n;
    fld_put(o, po_fld_ordered, n, l.quantity);
    fld_put(o, po_fld_due, n, l.quantity);
    fld_put(o, po_fld_description, n, l.description);
    fld_put(o, po_fld_unit_cost, n, l.unit_cost);
    fld_put_dint(o, po_fld_ordered, n, low_word(l.item), high_word(l.item));
    fld_put_dint(o, po_fld_description, static_cast<int16_t>(2 * n - 1), low_word(expense),
                 high_word(expense));
  }
  fld_put_dint(o, po_item_date, 2, str_date_from_ymd(2026, 12, 20), 0);
  return rcwrtd(db, o) != 0;
}

bool make_company(int16_t db) {
  if (up_define_store_tables(db) != up_ok || get_define_tables(db) != up_ok ||
      pi_define_table(db) != up_ok || po_define_table(db) != up_ok || cd_define_table(db) != up_ok)
    return false;
  const int64_t payable = demo_account(db, "2000", "Accounts payable", 0x100);
  const int64_t expense = demo_account(db, "6000", "Supplies", 0);
  if (!payable || !expense || !put_system_default(db, 1, "NET 30")) return false;
  const int64_t acme = vendor(db, "ACME", "Acme Supply");
  const int64_t zed = vendor(db, "ZED", "Zed Paper");
  if (!acme || !zed) return false;
  const int64_t bolts = item(db, "BOLTS", "Box of bolts", expense);
  const int64_t nuts = item(db, "NUTS", "Bag of nuts", expense);
  const int64_t paper = item(db, "PAPER", "Ream of paper", expense);
  if (!bolts || !nuts || !paper) return false;
  if (!order(db, "PO-7", acme, expense,
             {{"2", "Box of bolts", "125000", bolts}, {"10", "Bag of nuts", "8000", nuts}}) ||
      !order(db, "PO-8", zed, expense, {{"4", "Ream of paper", "52500", paper}}))
    return false;
  memory_module *d = rconel(db, 10);
  if (!d) return false;
  fld_put_dint(d, 1, 5, low_word(payable), high_word(payable));
  fld_put(d, 2, 1, "NET 30");
  if (!rcwrtd(db, d)) return false;
  return smod_store_number(db, "pi", "pi", 0, globals_block()->station_id, "1040") == 0;
}

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc = demo_begin(argc, argv, "purbatch_demo", &d)) return rc;
  const bool sdl = d.sdl;
  session *s = d.s;
  const int16_t db = d.db;
  if (!make_company(db)) return demo_fail(s, "the company's records were not filed");
  // The list's access and right, and the purchase invoice's.
  demo_sign_on(0x100000 | 0x2, {{2, 29, 0xFFFF}, {2, 20, 0xFFFF}});
  // A person at the window: the filing question waits in its box for the keys.
  msg_set_backend(host_dialog_backend);
  PWS *w = nullptr;
  if (session_open(s, "PURBATCH", &w) != session_ok || !pb_block(w))
    return demo_fail(s, "the screen did not open");
  // The clock the screen shows is set, so that the headless and the window pictures agree
  // whenever each is taken.
  const auto set_clock = [&] { demo_clock_at_nine(w, pb_block(w)->pmt[pb_time]); };
  set_clock();
  demo_ready(s, w);
  const auto own = [&](const std::string &command, const std::string &what, int32_t *rc) {
    if (command == "press") {
      *rc = sdl ? session_refused
                : session_key(s, w, static_cast<uint16_t>(std::strtoul(what.c_str(), nullptr, 10)));
    } else if (command == "clock") {
      set_clock();
      *rc = session_wait(s, w, session_wait_ms) == session_idle ? session_ok : session_refused;
    } else if (command == "filed") {
      const std::string number = what.substr(0, what.find(' '));
      std::ofstream out(what.substr(what.find(' ') + 1));
      const int64_t dma = pi_find_number(db, number.c_str(), 0);
      memory_module *r = dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
      *rc = r ? session_ok : session_refused;
      if (!r) return true;
      const int64_t po = fld_dint(r, pi_fld_received, 0);
      memory_module *order = po ? rcred(db, low_word(po), high_word(po)) : nullptr;
      out << "invoice " << number << " order "
          << (order ? pb_element(order, po_fld_number, 0) : "-") << "\n";
      for (int16_t n = 1; n <= fld_dint_count(r, pi_link_item); ++n)
        out << demo_number_of(db, fld_dint(r, pi_link_item, n)) << " "
            << pb_element(r, pi_fld_received, n) << " " << pb_element(r, pi_fld_description, n)
            << "\n";
      trn_entry head{};
      trn_line lines[20] = {};
      if (trn_read(db, fld_dint(r, pi_link_tj, 1), &head, lines, 20) == 0)
        for (int i = 0; i < head.line_count && i < 20; ++i)
          out << lines[i].amount << " " << demo_number_of(db, lines[i].account) << "\n";
      if (order) {
        out << "open";
        for (int16_t n = 1; n <= fld_dint_count(order, po_fld_ordered); ++n)
          out << " " << pb_element(order, po_fld_due, n);
        out << ((fld_dint(order, po_item_flags, 2) & po_flag_closed) ? " closed" : " open") << "\n";
        sb_free_module(order);
      }
      sb_free_module(r);
    } else {
      return false;
    }
    return true;
  };
  int faults = demo_command_loop(s, w, sdl, "File now", own);
  if (session_stop(s) != 0) ++faults;
  msg_set_backend(nullptr);
  up_sign_on("");
  return faults ? 1 : 0;
}
