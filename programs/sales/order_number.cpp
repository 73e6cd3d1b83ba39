// The document-number prompts ("SO", "QN"): a number typed there shows its document; and the
// next order number kept up to date on a new order while the screen waits.
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "platform/win/thread.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

memory_module *const running_screen = nullptr;
constexpr uint32_t number_poll_seconds = 3;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Sets the handler-done flag on every way out: the order total waits for it.
struct done_on_return {
  PWS *w;
  ~done_on_return() {
    if (w) w->pws_flags14 |= pws14_handler_done;
  }
};

std::string element_text(const char *t) {
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

// The number part of a number-index key: the characters before the flag word.
std::string key_number(const uint8_t *key) {
  size_t n = 0;
  while (n < static_cast<size_t>(ord_number_width) && key[n]) ++n;
  return std::string(reinterpret_cast<const char *>(key), n);
}

// The document of the number typed: key (the block's 260-byte search key) gets the typed text
// trimmed, and ixbest the entry not below it. The entry counts only when its number is the text
// as typed; among the entries of that number the first of the kind wanted (quotation or not) is
// taken, so that an order and a quotation of one number are both reached. *other is set when
// only the other kind has the number.
int64_t find_typed(int16_t db, const std::string &typed, bool quote, char *key_buffer,
                   bool *other) {
  *other = false;
  std::memset(key_buffer, 0, 260);
  char trimmed[260];
  str_copy(typed.c_str(), trimmed, 259);
  str_trim(trimmed);
  module_ptr h(ord_open_index(db, ord_ix_number));
  if (!h) return 0;
  uint8_t *key = reinterpret_cast<uint8_t *>(key_buffer);
  if (ord_number_key(h.get(), trimmed, 0, key, 260) <= 0) return 0;
  int64_t dma = ixbest(db, h.get(), key);
  for (int steps = 0; dma && key_number(key) == typed && steps < 1000; ++steps) {
    if (((key[ord_number_width] & ord_flag_quote) != 0) == quote) return dma;
    *other = true;
    dma = ixstep(db, h.get(), key, 1);
  }
  return 0;
}

// Another document over one being changed only when the user gives the changes up, as the
// browse keys ask; false keeps the screen and the cursor.
bool may_leave(PWS *w, bool changing) {
  if (!changing || msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) return true;
  w->pws_flags1 |= pws1_stay;
  return false;
}

// Limit salesman view, asked before anything of the document is shown.
bool may_view(PWS *w, int16_t db, int64_t dma, bool lsv) {
  if (!lsv) return true;
  const uint16_t file = ord_file(db);
  module_ptr r(file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
  return r && sales_may_view(w, db, r.get(), lsv);
}

uint32_t system_seconds() {
  return static_cast<uint32_t>(win_unix_seconds());
}

std::atomic<uint32_t (*)()> clock_seconds{system_seconds};

}  // namespace

void so_set_clock(uint32_t (*now)()) {
  clock_seconds.store(now ? now : system_seconds);
}

int16_t sales_order(const sales_profile &P) {
  PWS *w = pws_preamble();
  const bool quote = sales_is_quote(P);
  // The order total waits for the order's handler-done flag on every way out.
  done_on_return done{sales_has(P, sales_feature_handler_done) ? w : nullptr};
  sales_block *b = sales_block_of(w, P);
  if (!b) return 0;
  const std::string typed = element_text(w->input_buf);
  if (typed.empty()) {
    b->number_state = 0;
    return 0;
  }
  const int16_t db = static_cast<int16_t>(w->db_number);
  bool other_only = false;
  // A quotation's number is no order's, an order's no quotation's: each screen shows its own.
  const int64_t found = find_typed(db, typed, quote, b->search_key, &other_only);
  if (quote && !found && other_only) {
    w->pws_flags1 |= pws1_stay;
    msg_show(msg_refusal, "That is a Sales Order number.\nThis screen can only display Quotes.");
    w->input_buf[0] = 0;
    if (const uint16_t p = sales_prompt(b, P, sl_number)) {
      fld_put(running_screen, static_cast<int16_t>(p),
              static_cast<int16_t>(w->cur_line.load() ? w->cur_line.load() : 1), "");
      prompt(0x2000, p);
    }
    return 0;
  }
  if (!found || found == b->doc_dma) {
    if (!quote) b->number_state = 1;
    return 0;
  }
  if (!may_leave(w, b->edit_mode || (sales_has(P, sales_feature_changed_word) && b->changed)))
    return 0;
  if (!may_view(w, db, found, b->lsv != 0)) {
    msg_show(msg_refusal, quote ? "This quote belongs to another\rsalesman. You may not view it."
                                : "This order belongs to another\rsalesman. You may not view it.");
    sales_clear(P);
    return 0;
  }
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = found;
  b->edit_mode = 0;
  b->number_state = 0;  // a filed number, not one of the user's own
  w->pws_flags1 &= ~pws1_value_changed;
  sales_show_document(P, w, b, w->db_number);
  return 0;
}

int16_t sales_update_so_no(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b || b->doc_rec || b->number_state) return 0;
  const uint32_t now = clock_seconds.load()();
  uint32_t timer = static_cast<uint32_t>(b->number_timer);
  if (now < timer) timer = now;  // the clock went back
  if (now - timer < number_poll_seconds) {
    b->number_timer = timer;
    return 0;
  }
  b->number_timer = now;
  const uint16_t p = sales_prompt(b, P, sl_number);
  if (!p) return 0;
  char next[40] = {};
  smod_next_number(w->db_number, P.number_key[0], P.number_key[1], 0, globals_block()->station_id,
                   next, sizeof next - 1);
  if (next[0] && element_text(fld_text(running_screen, static_cast<int16_t>(p), 1)) != next) {
    sales_put(p, next);
    prompt(0x2000, p);
  }
  return 0;
}
