// The pallet-tag column "#0" of the order lines: a tag is completed from the line above or
// numbered on from it, then checked against the line's item and lot. The order program keeps
// no pallet contents, so every tag is refused once it stands.
#include <cstring>
#include <string>

#include "common/library_ids.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "programs/common/pallet_tags.h"
#include "sales.h"

namespace {

memory_module *const running_screen = nullptr;

constexpr uint16_t ev_entered = 1;
constexpr int32_t tag_max = 99;

std::string tag_at(uint16_t p, int line) {
  const char *t = fld_text(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line));
  size_t n = 0;
  while (n < tag_max && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}
void put_tag(uint16_t p, int line, const std::string &t) {
  fld_put(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), t.c_str());
}

// Nothing the order program holds says what a pallet carries: no tag matches the line.
bool pallet_holds(int64_t /*item*/, int64_t /*lot*/) {
  return false;
}

}  // namespace

int16_t sales_pallet_tag(const sales_profile &P) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const so_block *b = sales_block_of(w, P);
  const uint16_t p = b ? b->pmt[so_n0] : 0;
  if (!p) return 0;
  const int line = w->cur_line ? static_cast<int>(w->cur_line) : 1;
  const pallet_tag_entry e = pallet_tag_complete(
      tag_at(p, line), line >= 2 ? tag_at(p, line - 1) : "", line >= 2, w->pmt_ctl.end_key);
  if (e.tag.empty()) return 0;
  if (e.changed) put_tag(p, line, e.tag);
  if (e.numbered) {
    str_copy(e.tag.c_str(), w->input_buf, sizeof w->input_buf - 1);
    w->pmt_ctl.exit_code = ev_entered;
  }
  const uint16_t IN = b->pmt[so_IN];
  const int64_t item =
      IN ? fld_dint(running_screen, static_cast<int16_t>(IN), static_cast<int16_t>(line)) : 0;
  const int64_t lot =
      IN ? fld_dint(running_screen, static_cast<int16_t>(IN + 1), static_cast<int16_t>(line)) : 0;
  if (!pallet_holds(item, lot)) {
    msg_show(msg_refusal, "Pallet doesn't contain this item");
    put_tag(p, line, "");
    w->pws_flags1 |= pws1_stay;
  }
  return 0;
}
