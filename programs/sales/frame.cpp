// The spine both programs share: start rights, settings, default accounts, the hand-over and
// the frame of a new document.
#include "frame.h"

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/rt/screenmods.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"

namespace {

constexpr uint32_t rights_class = 4;
constexpr uint32_t access_orders = 0x200000;
constexpr uint32_t right_start = 0x0001;
constexpr uint32_t right_hold = 0x8000;
constexpr uint32_t right_lsv = 0x0100;

}  // namespace

// The screen must have six adjacent prompts from p on: with p = 20 the account link goes to 20,
// the four centers to 21 to 24 and the job to 25. A p of 0 means the screen lacks the prompt, and
// nothing is written.
void sales_put_account(uint16_t p, const RelGL &gl, const char *text) {
  if (!p) return;
  sales_put(p, text);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int i = 0; i < 6; ++i)
    fld_put_dint(nullptr, static_cast<int16_t>(p + i), 1, low_word(links[i]), high_word(links[i]));
}

bool frame_may_start(PWS *w, const sales_profile &p) {
  const char *screen = get_screen_name(0);
  if (!screen || str_compare_nocase(screen, p.screen) != 0) return false;
  // A missing module in slot 0 ends the screen just as a missing right does.
  if (!up_has_access(access_orders) || !up_has_right(rights_class, p.rights_item, right_start) ||
      !fld_slot_mmd(0, 0)) {
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return false;
  }
  return true;
}

// The quiet flag covers both queries and must be cleared on every way out. The hold request is
// only set here, never taken back.
bool frame_read_rights(PWS *w, const sales_profile &p) {
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(rights_class, p.rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  const bool lsv = up_has_right(rights_class, p.rights_item, right_lsv) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  return lsv;
}

// At most 39 characters of the setting are read, so a longer value can never match.
bool frame_setting_is(memory_module *defaults, int32_t scope, const char *key, const char *value) {
  char v[40] = {};
  up_setting(defaults, scope, key, v, sizeof v - 1);
  str_trim(v);
  return str_compare_nocase(v, value) == 0;
}

RelGL frame_defaults_account(memory_module *defaults, int16_t first) {
  RelGL gl{};
  if (defaults) {
    gl.gl_account = fld_dint(defaults, 1, first);
    gl.center1 = fld_dint(defaults, 1, static_cast<int16_t>(first + 1));
  }
  return gl;
}

// frame_take_handed reads the address without clearing it, so until this runs the same document
// could be taken again.
void frame_handed_taken(PWS *w) {
  if (PWS *parent = w->parent_pws) parent->handoff_dma = 0;
}

void frame_new_number(uint16_t *new_count, const sales_profile &p, int16_t db, uint16_t number) {
  // The old count is tested: the first call sees 0 and skips the defaults, later ones load them.
  if ((*new_count)++ != 0) load_defaults(0);
  char next[40] = {};
  // The number is only a proposal; filing steps past one already in use and advances the counter
  // afterwards.
  smod_next_number(db, p.number_key[0], p.number_key[1], 0, globals_block()->station_id, next,
                   sizeof next - 1);
  sales_put(number, next);
}

void frame_new_cursor(PWS *w, const sales_profile &p, uint16_t mode) {
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  sales_put(mode, "Add:");
  global_block *gb = globals_block();
  str_copy(p.caption, gb->caption, sizeof gb->caption - 1);
}
