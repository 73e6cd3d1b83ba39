// The lookup library's state block in each work space and the lookup switches it keeps.
#include <cstdint>

#include "get.h"
#include "global_block.h"
#include "platform/rt/workspace/upper.h"
#include "platform/win/heap.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"

namespace {

// A setting's text (the user's own, else the company's), "" when unset; cut to fit out.
void setting(const char *key, char *out, int32_t size) {
  out[0] = 0;
  up_setting(nullptr, -1, key, out, size - 1);
}

uint8_t setting_is(const char *key, char letter) {
  char text[2];
  setting(key, text, sizeof text);
  return static_cast<unsigned char>(text[0]) == static_cast<unsigned char>(letter);
}

}  // namespace

extern "C" {

void ini_G_get() {
  PWS *w = pws_preamble();
  if (!w) return;
  auto *b = static_cast<get_data *>(w->lib_data[lib_slot::get]);
  if (!b) {
    b = static_cast<get_data *>(win_heap_alloc(w->priv_heap, sizeof(get_data), 1));
    if (!b) return;
    w->lib_data[lib_slot::get] = b;
    b->kwt_only = -1;
    msg_version("12.2(F)", "GET");
  }
  setting("INVENTORY CATEGORY KEY", b->inv_category_key, sizeof b->inv_category_key);
  b->inv_sort_alpha = setting_is("INVENTORY SORT ALPHA", 'Y');
  b->dir_zero_on_hand = setting_is("DIR ZERO ON HAND", 'N');
  b->dir_flower = setting_is("DIR FLOWER", 'Y');
  b->hide_dormant = setting_is("HIDE DORMANT", 'Y');
  b->zero_lot_dormant = setting_is("ZERO LOT DORMANT", 'Y');
  b->show_dormant = b->hide_dormant ? 0 : 1;
  b->initialised = 1;
}

void *get_version_info() {
  pws_preamble();
  sb_call_export("GET", "", "");
  global_block *g = globals_block();
  str_copy("NONE", g->build_code, 9);
  return g;
}

}  // extern "C"

get_data *get_block() {
  PWS *w = pws_preamble();
  if (!w) return nullptr;
  if (!w->lib_data[lib_slot::get]) ini_G_get();
  return static_cast<get_data *>(w->lib_data[lib_slot::get]);
}

namespace {

// Every new work space gets its lookup block.
struct linked_init {
  linked_init() { pws_set_linked_init(pws_svc_get, ini_G_get); }
  ~linked_init() { pws_set_linked_init(pws_svc_get, nullptr); }
};
const linked_init at_load;

}  // namespace
