// receiver_demo: the receiving screen "RECEIVER" of the purchase invoice on a small company
// (accounts payable 2000, freight 5100, terms "NET 30", the next invoice number 1040, a hand
// scanner "SCANNER" at 125.00 received by serial number, a bolt box "BOLTS" at 12.50, the
// vendor "ACME" and its open order "PO-7" of 5 boxes of bolts and a set-up charge of 8.00), for
// its real-window tests.
//
//   receiver_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints "open";
// then it runs the commands of testsupport/demo_commands.h on the screen, and these of its own:
//   follow        until the screen the invoice opened (the serial numbers) waits for its keys
//   subtype TEXT  the keys of TEXT into that screen ("\r" for Enter)
//   subfile       F10 on that screen, and until it has ended
//   lines FILE    the item, received quantity and amount of the invoice's lines 1 to 3
//   file          F10 on the invoice, and until the screen waits for its keys again
//   clock         the time of day the screen shows set again (filing shows the clock's)
//   filed NUMBER FILE  the filed invoice of that number: its lines' items and quantities, and
//                 its journal entry's lines (amount and account number)
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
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
#include "host/session.h"
#include "purchinv.h"
#include "testsupport/company_db.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"

namespace {

bool make_company(int16_t db) {
  if (up_define_store_tables(db) != up_ok || get_define_tables(db) != up_ok ||
      pi_define_table(db) != up_ok || po_define_table(db) != up_ok || cd_define_table(db) != up_ok)
    return false;
  const int64_t payable = demo_account(db, "2000", "Accounts payable", 0x100);
  const int64_t freight = demo_account(db, "5100", "Freight in", 0);
  const int64_t stock = demo_account(db, "1300", "Inventory", 0);
  if (!payable || !freight || !stock || !put_system_default(db, 1, "NET 30")) return false;
  // The serialized item: flag 0x400 asks for its serial numbers, lots or locations.
  memory_module *item = rcalc(db, dadfil(db, get_item_table));
  if (!item) return false;
  fld_put(item, 1, 1, "SCANNER");
  fld_put(item, 2, 1, "Hand scanner");
  fld_put_dint(item, 1, 1, low_word(stock), high_word(stock));
  fld_put_dint(item, -2, 2, get_item_aux_required, 0);
  fld_put_dint(item, get_item_cost, 8, 1250000, 0);
  if (!rcwrtd(db, item)) return false;
  memory_module *bolts = rcalc(db, dadfil(db, get_item_table));
  if (!bolts) return false;
  fld_put(bolts, 1, 1, "BOLTS");
  fld_put(bolts, 2, 1, "Box of bolts");
  fld_put_dint(bolts, 1, 1, low_word(stock), high_word(stock));
  fld_put_dint(bolts, get_item_cost, 8, 125000, 0);
  const int64_t bolts_dma = rcwrt(db, bolts);
  sb_free_module(bolts);
  if (!bolts_dma) return false;
  // The vendor: a name record that is a vendor, and its vendor record.
  memory_module *name = rcalc(db, dadfil(db, get_name_table));
  if (!name) return false;
  fld_put(name, 1, 1, "ACME");
  fld_put(name, 2, 1, "Acme Supply");
  fld_put_dint(name, -2, 2, get_name_vendor, 0);
  const int64_t name_dma = rcwrt(db, name);
  memory_module *vendor = rcalc(db, dadfil(db, get_vendor_table));
  if (!name_dma || !vendor) return false;
  fld_put(vendor, 31, 1, "N");
  fld_put_dint(vendor, 1, 1, low_word(name_dma), high_word(name_dma));
  const int64_t vendor_dma = rcwrt(db, vendor);
  sb_free_module(vendor);
  fld_put_dint(name, 2, 1, low_word(vendor_dma), high_word(vendor_dma));
  if (!vendor_dma || !rcwrtd(db, name)) return false;
  // An open order of the vendor: 5 boxes of bolts still due at 12.50, and a set-up charge.
  memory_module *order = rcalc(db, po_file(db));
  if (!order) return false;
  fld_put(order, po_fld_number, 0, "PO-7");
  fld_put_dint(order, po_fld_number, 0, low_word(name_dma), high_word(name_dma));
  fld_put(order, po_fld_ordered, 1, "5");
  fld_put_dint(order, po_fld_ordered, 1, low_word(bolts_dma), high_word(bolts_dma));
  fld_put(order, po_fld_description, 1, "Box of bolts");
  fld_put(order, po_fld_unit_cost, 1, "125000");
  fld_put(order, po_fld_due, 1, "5");
  fld_put(order, po_fld_description, 2, "Set-up charge");
  fld_put(order, po_fld_unit_cost, 2, "80000");
  fld_put_dint(order, po_item_date, 2, str_date_from_ymd(2026, 12, 20), 0);
  if (!rcwrtd(db, order)) return false;
  memory_module *d = rconel(db, 10);
  if (!d) return false;
  fld_put_dint(d, 1, 5, low_word(payable), high_word(payable));
  fld_put_dint(d, 1, 49, low_word(freight), high_word(freight));
  fld_put(d, 2, 13, "UPS");
  if (!rcwrtd(db, d)) return false;
  return smod_store_number(db, "pi", "pi", 0, globals_block()->station_id, "1040") == 0;
}

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc = demo_begin(argc, argv, "receiver_demo", &d)) return rc;
  const bool sdl = d.sdl;
  session *s = d.s;
  const int16_t db = d.db;
  if (!make_company(db)) return demo_fail(s, "the company's records were not filed");
  // The invoice's access and right, and those of serial numbers (entering and making them).
  demo_sign_on(0x2 | 0x400000, {{2, 20, 0xFFFF}, {8, 11, 0x3}});
  PWS *w = nullptr;
  if (session_open(s, "RECEIVER", &w) != session_ok || !pi_block_of(w))
    return demo_fail(s, "the screen did not open");
  // The clock the screen shows is set, so that the headless and the window pictures agree
  // whenever each is taken.
  const auto set_clock = [&] { demo_clock_at_nine(w, pi_block_of(w)->pmt[pl_time]); };
  set_clock();
  demo_ready(s, w);
  PWS *sub = nullptr;
  const auto own = [&](const std::string &command, const std::string &what, int32_t *rc) {
    if (command == "follow") {
      *rc = session_follow(s, w, 30000, &sub);
    } else if (command == "subtype") {
      std::string keys;
      for (size_t i = 0; i < what.size(); ++i)
        keys +=
            what[i] == '\\' && i + 1 < what.size() && what[i + 1] == 'r' ? (++i, '\r') : what[i];
      *rc = sub ? session_keys(s, sub, keys.c_str()) : session_refused;
      if (*rc == session_ok) *rc = session_wait(s, sub, session_wait_ms);
    } else if (command == "subfile") {
      *rc = sub ? session_key(s, sub, 320) : session_refused;
      if (*rc == session_ok)
        *rc = session_wait(s, sub, session_wait_ms) == session_ended ? session_ok : session_refused;
    } else if (command == "lines") {
      std::ofstream out(what);
      for (uint16_t n = 1; n <= 3; ++n) {
        char v[200];
        for (const char *label : {"IN", "QR", "AM"})
          out << (label[0] == 'I' ? "" : " ")
              << session_value(s, w, session_prompt(s, w, label), n, v, sizeof v);
        out << "\n";
      }
      *rc = session_ok;
    } else if (command == "file") {
      *rc = session_key(s, w, 320);
      if (*rc == session_ok) *rc = session_wait(s, w, session_wait_ms);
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
      for (int16_t n = 1; n <= fld_dint_count(r, pi_link_item); ++n)
        out << demo_number_of(db, fld_dint(r, pi_link_item, n)) << " "
            << fld_text(r, pi_fld_received, n) << "\n";
      trn_entry head{};
      trn_line lines[20] = {};
      if (trn_read(db, fld_dint(r, pi_link_tj, 1), &head, lines, 20) == 0)
        for (int i = 0; i < head.line_count && i < 20; ++i)
          out << lines[i].amount << " " << demo_number_of(db, lines[i].account) << "\n";
      sb_free_module(r);
    } else {
      return false;
    }
    return true;
  };
  int faults = demo_command_loop(s, w, sdl, "", own);
  if (session_stop(s) != 0) ++faults;
  up_sign_on("");
  return faults ? 1 : 0;
}
