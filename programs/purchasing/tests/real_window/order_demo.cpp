// order_demo: the purchase order screen "PO" on a small company (accounts payable 2000, the
// lines' default account 6000, terms "NET 30", the next order number 5001, a vendor "ACME"
// whose goods go to its dock, an item "WIDGET" at 1.2500 on the inventory account 1300), for
// its real-window test.
//
//   order_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints "open";
// then it runs the commands of testsupport/demo_commands.h on the screen, and these of its own:
//   where FILE    the label of the prompt the cursor is on and its line
//   lines FILE    the item, quantity, open quantity, unit cost and extended cost of lines 1
//                 and 2, then the total
//   file          F10 (files the order), then wait
//   previous      F3 (the order before the number shown), then wait
//   clock         the time of day the screen shows set again (after a new order)
//   filed N FILE  order N as filed: its vendor, then per line the item, quantity and unit cost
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
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/session.h"
#include "purchord.h"
#include "testsupport/company_db.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"

namespace {

int64_t put_record(int16_t db, const char *table, const char *f1, const char *f2) {
  memory_module *r = rcalc(db, dadfil(db, table));
  if (!r) return 0;
  fld_put(r, 1, 1, f1);
  fld_put(r, 2, 1, f2);
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

bool link_to(int16_t db, int64_t dma, int16_t field, int16_t element, int64_t v) {
  memory_module *r = rcredl(db, low_word(dma), high_word(dma));
  if (!r) return false;
  fld_put_dint(r, field, element, low_word(v), high_word(v));
  return rcwrtd(db, r) != 0;
}

bool make_company(int16_t db) {
  if (up_define_store_tables(db) != up_ok || get_define_tables(db) != up_ok ||
      po_define_table(db) != up_ok)
    return false;
  const int64_t payable = put_record(db, get_gl_table, "2000", "Accounts payable");
  const int64_t supplies = put_record(db, get_gl_table, "6000", "Supplies");
  const int64_t stock = put_record(db, get_gl_table, "1300", "Inventory");
  if (!payable || !supplies || !stock || !link_to(db, payable, -20, 4, 0x100) ||
      !put_system_default(db, 1, "NET 30"))
    return false;
  // The vendor: a name record with its vendor record, and the dock its goods go to.
  const int64_t acme = put_record(db, get_name_table, "ACME", "Acme Supply");
  const int64_t dock = put_record(db, get_name_table, "DOCK", "Loading dock");
  const int64_t vendor = put_record(db, get_vendor_table, "", "");
  if (!acme || !dock || !vendor || !link_to(db, acme, -2, 2, get_name_vendor) ||
      !link_to(db, acme, 2, 1, vendor) || !link_to(db, vendor, 1, 1, acme) ||
      !link_to(db, vendor, 4, 1, dock))
    return false;
  memory_module *n = rcredl(db, low_word(acme), high_word(acme));
  if (!n) return false;
  fld_put(n, 4, 1, "12 Harbor Rd");
  fld_put(n, 5, 1, "Salem");
  fld_put(n, 6, 1, "OR");
  if (!rcwrtd(db, n)) return false;
  memory_module *v = rcredl(db, low_word(vendor), high_word(vendor));
  if (!v) return false;
  fld_put(v, 12, 1, "FREIGHT");
  if (!rcwrtd(db, v)) return false;
  const int64_t widget = put_record(db, get_item_table, "WIDGET", "Blue widget");
  if (!widget || !link_to(db, widget, 1, 1, stock) || !link_to(db, widget, get_item_cost, 8, 12500))
    return false;
  memory_module *d = rconel(db, 10);
  if (!d) return false;
  fld_put_dint(d, 1, 5, low_word(payable), high_word(payable));
  fld_put_dint(d, 1, 15, low_word(supplies), high_word(supplies));
  if (!rcwrtd(db, d)) return false;
  return smod_store_number(db, "po", "po", 0, globals_block()->station_id, "5001") == 0;
}

std::string label_of(session *s, PWS *w, uint16_t p) {
  for (const char *l : {"NM", "DT", "SD", "ST", "OO", "OB", "FR", "CD", "NC", "TR", "SV",
                        "TA", "FL", "CC", "CO", "QO", "ND", "IN", "DS", "UC", "XC", "AC"})
    if (session_prompt(s, w, l) == p) return l;
  return std::to_string(p);
}

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc = demo_begin(argc, argv, "order_demo", &d)) return rc;
  const bool sdl = d.sdl;
  session *s = d.s;
  const int16_t db = d.db;
  if (!make_company(db)) return demo_fail(s, "the company's records were not filed");
  demo_sign_on(0x100000, {{2, 26, 0xFFFF}});
  PWS *w = nullptr;
  if (session_open(s, "PO", &w) != session_ok || !po_block_of(w))
    return demo_fail(s, "the screen did not open");
  // The clock the screen shows is set, so that the headless and the window pictures agree
  // whenever each is taken.
  const auto set_clock = [&] { demo_clock_at_nine(w, po_block_of(w)->pmt[ol_time]); };
  set_clock();
  demo_ready(s, w);
  const auto own = [&](const std::string &command, const std::string &what, int32_t *rc) {
    char v[200];
    if (command == "where") {
      std::ofstream(what) << label_of(s, w, w->cur_prompt) << " " << w->cur_line.load() << "\n";
    } else if (command == "lines") {
      std::ofstream out(what);
      for (uint16_t n = 1; n <= 2; ++n) {
        for (const char *label : {"IN", "QO", "ND", "UC", "XC"})
          out << (label[0] == 'I' ? "" : " ")
              << session_value(s, w, session_prompt(s, w, label), n, v, sizeof v);
        out << "\n";
      }
      out << session_value(s, w, session_prompt(s, w, "GT"), 1, v, sizeof v) << "\n";
    } else if (command == "file" || command == "previous") {
      *rc = session_key(s, w, command == "file" ? 320 : 313);
      if (*rc == session_ok) *rc = session_wait(s, w, session_wait_ms);
      *rc = *rc == session_idle ? session_ok : session_refused;
      return true;
    } else if (command == "clock") {
      set_clock();
      *rc = session_wait(s, w, session_wait_ms) == session_idle ? session_ok : session_refused;
      return true;
    } else if (command == "filed") {
      const std::string number = what.substr(0, what.find(' '));
      std::ofstream out(what.substr(what.find(' ') + 1));
      const int64_t dma = po_find_number(db, number.c_str(), 0);
      memory_module *r = dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
      *rc = r ? session_ok : session_refused;
      if (!r) return true;
      out << demo_number_of(db, fld_dint(r, po_fld_number, 0)) << "\n";
      for (int32_t n = 1; n <= po_line_count(r); ++n) {
        const auto e = static_cast<int16_t>(n);
        out << demo_number_of(db, fld_dint(r, po_fld_ordered, e)) << " "
            << fld_text(r, po_fld_ordered, e) << " " << fld_text(r, po_fld_unit_cost, e) << "\n";
      }
      sb_free_module(r);
      return true;
    } else {
      return false;
    }
    *rc = session_ok;
    return true;
  };
  int faults = demo_command_loop(s, w, sdl, "", own);
  if (session_stop(s) != 0) ++faults;
  up_sign_on("");
  return faults ? 1 : 0;
}
