// The seed lookups' state block, unit letters, text rewriting and the inventory window.
#include <cstring>
#include <string>

#include "common/biz/seedget.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "platform/win/heap.h"

namespace {

void new_block() {
  PWS *w = pws_preamble();
  if (!w || w->lib_data[lib_slot::seedget]) return;
  if (void *b = win_heap_alloc(w->priv_heap, sizeof(sg_state), 1))
    w->lib_data[lib_slot::seedget] = b;
}

// A seed installation gives every new work space the block; a child copies its parent's.
struct registrar {
  registrar() { pws_register_service(pws_svc_seedget, new_block, sizeof(sg_state)); }
} registered;

char *squeeze(char *text, int32_t max) {
  if (!text) return text;
  std::string out;
  bool blank = false;
  for (const char *p = text; *p && static_cast<int32_t>(out.size()) < max; ++p) {
    if (*p == ' ') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += *p;
  }
  if (max >= 0 && static_cast<int32_t>(out.size()) > max) out.resize(static_cast<size_t>(max));
  std::memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

}  // namespace

extern "C" {

int32_t sg_setup(int16_t db, PWS *w, uint16_t pk_prompt, uint16_t loc_prompt) {
  if (!w) return 0;
  auto *s = static_cast<sg_state *>(w->lib_data[lib_slot::seedget]);
  if (!s) {
    s = static_cast<sg_state *>(win_heap_alloc(w->priv_heap, sizeof(sg_state), 1));
    if (!s) return 0;
    w->lib_data[lib_slot::seedget] = s;
  }
  s->db = db;
  s->pk_prompt = pk_prompt;
  s->loc_prompt = loc_prompt;
  return 1;
}

char *sg_uom_letter(int32_t n, char *out) {
  static const char letters[] = "#LKGOTSMXCZUEAHB";
  if (!out) return out;
  out[0] = n >= 0 && n < static_cast<int32_t>(sizeof letters - 1) ? letters[n] : 0;
  out[1] = 0;
  return out;
}

char *sg_rewrite_value(char *text, int32_t max) {
  return squeeze(text, max);
}

char *sg_rewrite_text(char *text, int32_t max) {
  return squeeze(text, max);
}

int32_t sg_show_inventory() {
  PWS *w = pws_preamble();
  std::string what = "No seed inventory window here";
  // func_arg: the unit in its first two bytes, the package text from its fourth on.
  if (w && (w->func_arg[0] || w->func_arg[3]))
    what += ": " + std::string(w->func_arg, strnlen(w->func_arg, 2)) + " " + (w->func_arg + 3);
  msg_show(0, what.c_str());
  return 0;
}

}  // extern "C"
