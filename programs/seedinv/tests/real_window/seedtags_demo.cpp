// seedtags_demo: the pallet tags of seed invoice lines on a screen of their own, on a seed
// installation (the fixture of seed_install.h), for the real-window test of the tag page.
//
//   seedtags_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. The screen "SEEDTAGS" holds the invoice's line
// prompts on page 2 (item and lot, shipped, unit, package, pallet tags) and the tag page on page
// 3, below where the lines stand ("P1" the tags, "P2" their numbers, "P3" the way back); F9 on a
// line's pallet tags opens the page (GetPalletTags), Enter, Tab or Shift+Tab on a tag runs the
// page's handler (PutPalletTags), Tab leaving the page. Line 1 ships 24 pounds of CORN.L1 in
// "1LB;EP8" (3 pallets) without tags, line 2 the same with the tags "A17,B26". The tag counter
// (label "pt" of screen "so") holds "10000". Once the screen waits for its keys the program prints
// "open"; then it takes the commands of testsupport/demo_commands.h and
//   f9            F9 (headless only; the real window gets the key from xdotool)
//   down          the Down arrow (headless only, as f9)
//   counter       prints "counter " and the counter's next value
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "common/seedinv.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "screen/drive/drive.h"
#include "seed_install.h"
#include "seedinv.h"
#include "seedinv_start.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"

namespace {

constexpr char user[] = "CLERK";

const char screen_source[] = R"(screen SEEDTAGS
number 9694
start PT
when (sn) _seedinv,ini
when (sn) _seedinv,tags_start
when (key:319) _seedinv,GetPalletTags

prompt BG
  text " "
  patch 0 0 1024 768
  flags no-auto-place

prompt LINES
  text "{{B}}Invoice lines"
  patch 20 12 400 28
  page 2
  patch-font-size 20

prompt IN
  text "Item.lot"
  patch 20 56 140 24
  picture "********************"
  mask 20 80 140 120
  lines 5
  max-lines 500
  page 2
  mask-font-size 14

prompt
  text " "
  patch 0 0 0 0
  picture "********************"
  mask 0 0 0 0
  flags no-auto-place
  visibility hidden
  max-lines 500

prompt QS
  text "Shipped"
  patch 170 56 90 24
  picture "##########"
  mask 170 80 90 120
  lines 5
  max-lines 500
  page 2
  mask-font-size 14

prompt UM
  text "Unit"
  patch 270 56 60 24
  picture "***"
  mask 270 80 60 120
  lines 5
  max-lines 500
  page 2
  mask-font-size 14

prompt PK
  text "Package"
  patch 340 56 140 24
  picture "********************"
  mask 340 80 140 120
  lines 5
  max-lines 500
  page 2
  mask-font-size 14

prompt PT
  text "Pallet tags"
  patch 490 56 300 24
  picture "****************************************"
  mask 490 80 300 120
  lines 5
  max-lines 500
  page 2
  mask-font-size 14

prompt HINT
  text "F9 on a line's pallet tags shows them"
  patch 20 216 500 24
  page 2

prompt TAGS
  text "{{B}}Pallet tags"
  patch 20 12 400 28
  page 3
  patch-font-size 20

prompt P3
  text "Tab goes back to the lines"
  patch 20 530 400 24
  page 3

prompt P2
  text "No."
  patch 20 256 60 24
  picture "*****"
  mask 20 280 60 240
  lines 10
  max-lines 100
  page 3
  mask-font-size 14

prompt P1
  text "Tag"
  patch 90 256 200 24
  picture "********************"
  mask 90 280 200 240
  lines 10
  max-lines 100
  page 3
  mask-font-size 14
  when (enter tab back) _seedinv,PutPalletTags
)";

// The screen's start: the seed invoice block's prompt numbers for the labels the screen has,
// the lines page shown first with the cursor on the first line's tags.
int32_t tags_start(const char *) {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!b) return 0;
  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < seedinv_label_count; ++i)
    b->pmt_cache[i] = seedinv_label_text[i] ? pmtlbl(seedinv_label_text[i]) : 0;
  w->pws_flags6 &= ~pws6_quiet_labels;
  acc_goto_page(2);
  return 0;
}

std::vector<sb_export> exports;

std::string counter(int16_t db) {
  char out[100] = "";
  smod_next_number(db, "so", "pt", 0, globals_block()->station_id, out, sizeof out - 1);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: seedtags_demo --sdl | --headless WORK\n");
    return 2;
  }
  uint32_t n = 0;
  const sb_export *table = seed_export_table(&n);
  exports.assign(table, table + n);
  exports.push_back({900, "tags_start", tags_start});
  sb_register_exports(lib_seedinv, "_seedinv", exports.data(),
                      static_cast<uint32_t>(exports.size()));

  const char *sources[] = {screen_source};
  if (!seed_install_folder(argv[2], sources, 1)) {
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
  up_sign_on(user);
  seed_installation installation;
  seed_corn corn;
  global_block *gb = globals_block();
  demo_hold_clock();
  if (!seed_install_fill(db, user, &installation) || !seed_install_corn(db, &corn) ||
      smod_store_number(db, "so", "pt", 0, gb->station_id, "10000") != 0) {
    std::fprintf(stderr, "the installation was not filed: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  PWS *w = nullptr;
  if (session_open(s, "SEEDTAGS", &w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  // The two lines, put in as the invoice's item prompt leaves them: the item's link, the lot's
  // in the hidden prompt after it.
  {
    scr_drive_hold hold(w, "N");
    if (!hold.held() || !scr_handler_lock(w, scr_drive_default_ms)) {
      std::fprintf(stderr, "the screen could not be held\n");
      session_stop(s);
      return 1;
    }
    PutPWS(w);
    const seedinv_block *b = seedinv_of(w);
    const uint16_t in = b ? b->pmt_cache[seedinv_IN] : 0;
    for (int16_t line = 1; in && line <= 2; ++line) {
      seed_put(b, seedinv_IN, "CORN.L1", line);
      seed_put_link(b, seedinv_IN, corn.item, line);
      fld_put_dint(nullptr, static_cast<int16_t>(in + 1), line, low_word(corn.lot),
                   high_word(corn.lot));
      seed_put(b, seedinv_QS, "24", line);
      seed_put(b, seedinv_UM, "L", line);
      seed_put(b, seedinv_PK, "1LB;EP8", line);
    }
    if (b) seed_put(b, seedinv_PT, "A17,B26", 2);
    for (uint16_t p = 1; p <= w->maxprompt; ++p) prompt(4, p);
    PutPWS(hold.get()->home);
    scr_handler_unlock(w);
    if (!in) {
      std::fprintf(stderr, "the screen has no item prompt\n");
      session_stop(s);
      return 1;
    }
  }
  std::printf("open\n");
  std::fflush(stdout);

  const demo_command own = [&](const std::string &command, const std::string &, int32_t *rc) {
    if (command == "f9" || command == "down") {
      *rc =
          sdl ? session_refused : session_key(s, w, command == "f9" ? ui_key_f1 + 8 : ui_key_down);
      return true;
    }
    if (command == "counter") {
      std::printf("counter %s\n", counter(db).c_str());
      std::fflush(stdout);
      *rc = session_ok;
      return true;
    }
    return false;
  };
  int faults = demo_command_loop(s, w, sdl, "", own);
  if (session_stop(s) != 0) ++faults;
  seed_install_forget();
  up_sign_on("");
  return faults ? 1 : 0;
}
