// seedprice_demo: a screen that prices a variety from a price table typed into it, on the seed
// company of testsupport/seed_records.h with a clover item and a coated lot of it, for the
// real-window test of a refused price table. Messages come up in a box over the screen (the
// host's window back-end) headless too, so that the headless picture of a step shows what the
// real window must come to show.
//
//   seedprice_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company; the demo puts two price tables into it: "SEED.CSV"
// and "BROKEN.CSV", whose fourth row has "abc" for a price. Once the screen "SEEDPRICE" waits for
// its keys it prints "open". Its prompts: the price table ("TB"), the item ("IT"), the lot
// ("LT"), the price ("PR") and its unit ("UN"); leaving "LT" prices with `GetPriceFromTable`.
// Commands as testsupport/demo_commands.h says. Exit 0 when every command did what it says,
// 1 otherwise.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "price.h"
#include "seedinv.h"
#include "testsupport/demo_commands.h"
#include "testsupport/seed_records.h"

namespace {

const char screen_source[] = R"(screen SEEDPRICE
number 9602
when (sn) _seedinv,ini

prompt TITLE
  text "{{B}}Seed price from a price table"
  patch 20 12 400 28
  patch-font-size 20
  mask-font-size 16

prompt TB
  text "Price table"
  patch 20 56 120 24
  picture "************"
  mask 150 56 160 24
  mask-edges 1 1 3 3

prompt IT
  text "Item"
  patch 20 88 120 24
  picture "************"
  mask 150 88 160 24

prompt LT
  text "Lot"
  patch 20 120 120 24
  picture "************"
  mask 150 120 160 24
  when (tab enter) _seedinv,seedprice

prompt PR
  text "Price"
  patch 20 152 120 24
  picture "********************"
  mask 150 152 220 24

prompt UN
  text "Unit"
  patch 20 184 120 24
  picture "*********"
  mask 150 184 160 24
)";

const char good_table[] =
    "SEED,ALFA1,CLOV2,UM=L\r\n"
    "NONE,2.10,3.40\r\n"
    "COATINGS:\r\n"
    "GOLD,2.60,3.90\r\n"
    "TREATMENTS:\r\n"
    "FUNG,0.25,0.30\r\n";
const char broken_table[] =
    "SEED,ALFA1,CLOV2,UM=L\r\n"
    "NONE,2.10,3.40\r\n"
    "COATINGS:\r\n"
    "GOLD,abc,3.90\r\n"
    "TREATMENTS:\r\n"
    "FUNG,0.25,0.30\r\n";

seed_records records;

std::string prompt_text(const char *label) {
  PWS *w = pws_preamble();
  const uint16_t p = w ? pmtlbl(label) : 0;
  return p ? fld_text(nullptr, static_cast<int16_t>(p), 1) : "";
}

void put_prompt(const char *label, const std::string &text) {
  if (const uint16_t p = pmtlbl(label)) fld_put(nullptr, static_cast<int16_t>(p), 1, text.c_str());
}

memory_module *read(const std::string &name) {
  const int64_t at = records[name];
  return at ? rcred(static_cast<int16_t>(db_current()), low_word(at), high_word(at)) : nullptr;
}

// The screen's pricing: the price of the item and lot typed from the table typed, or why there
// is none, into "PR" and the table's unit into "UN".
int32_t seedprice(const char *) {
  memory_module *item = read(prompt_text("IT")), *lot = read(prompt_text("LT"));
  double price = 0;
  char unit[16] = "";
  const std::string table = prompt_text("TB");
  GetPriceFromTable(table.c_str(), item, lot, &price, unit, "", nullptr, "", 0, 0);
  for (memory_module *m : {item, lot})
    if (m) sb_free_module(m);
  char text[40] = "no price";
  if (price != 0) std::snprintf(text, sizeof text, "%.2f", price);
  put_prompt("PR", text);
  put_prompt("UN", unit);
  return 0;
}

// The clover item and its coated, treated lot.
bool file_clover(int16_t db) {
  memory_module *item = rcalc(db, records.item_file);
  if (!item) return false;
  fld_put(item, 1, 0, "CLOV2");
  fld_put(item, 71, 0, "L");
  const int64_t item_at = rcwrt(db, item);
  sb_free_module(item);
  memory_module *lot = rcalc(db, records.lot_file);
  if (!lot || !item_at) return false;
  fld_put(lot, 1, 0, "GOLDLOT");
  fld_put(lot, 40, 0, "GOLD");
  fld_put(lot, 31, 0, "FUNG");
  fld_put_dint(lot, 2, 0, low_word(item_at), high_word(item_at));
  const int64_t lot_at = rcwrt(db, lot);
  sb_free_module(lot);
  records.at["CLOV2"] = item_at;
  records.at["GOLDLOT"] = lot_at;
  return lot_at != 0;
}

bool write_tables(int16_t db) {
  char folder[1024];
  if (!db_folder(db, folder, sizeof folder - 1) || !folder[0]) return false;
  const std::string dir = std::string(folder) + "/";
  std::ofstream(dir + "SEED.CSV", std::ios::binary) << good_table;
  std::ofstream(dir + "BROKEN.CSV", std::ios::binary) << broken_table;
  return true;
}

// The module's table and the screen's handler, under the seed invoice's id.
std::vector<sb_export> exports;

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: seedprice_demo --sdl | --headless WORK\n");
    return 2;
  }
  uint32_t n = 0;
  const sb_export *table = seed_export_table(&n);
  exports.assign(table, table + n);
  exports.push_back({901, "seedprice", seedprice});
  sb_register_exports(lib_seedinv, "_seedinv", exports.data(),
                      static_cast<uint32_t>(exports.size()));

  const char *sources[] = {screen_source};
  if (session_make_company(argv[2], "ACME", sources, 1) != session_ok) {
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
  if (!file_seed_records(db, &records) || !file_clover(db) || !write_tables(db)) {
    std::fprintf(stderr, "the seed records or tables were not made: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  // A person at the window: messages wait in their box for Enter, headless as in the window.
  msg_set_backend(host_dialog_backend);
  host_dialog_show_messages(1);
  PWS *w = nullptr;
  if (session_open(s, "SEEDPRICE", &w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);

  int faults = demo_command_loop(s, w, sdl, "price is not a number");
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
