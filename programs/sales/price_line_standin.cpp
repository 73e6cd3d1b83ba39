// Stand-in for the line price routines and the kept re-price decision until the pricing file
// replaces this one: a line takes its item's first price, description, the default line
// account and the taxable mark; no customer rules, levels, breaks or stock test.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "sales.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// The text ends at a zero byte or at the 0xFF that closes an element; prompt 0, a column the
// screen lacks, reads as empty.
std::string cell(uint16_t p, int16_t line) {
  if (!p) return {};
  const char *t = fld_text(nullptr, static_cast<int16_t>(p), line);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

void put_cell(uint16_t p, int16_t line, const std::string &text) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), line, text.c_str());
}

struct line_cols {
  uint16_t in, ds, up, kt, kp, ac, tx;
};

// The record read is handed to owned, so the pointer returned is good only while owned lives. No
// prompt, no link in the line or no item file gives null.
memory_module *line_item(int16_t db, uint16_t in, int16_t line, module_ptr &owned) {
  const int64_t dma = in ? fld_dint(nullptr, static_cast<int16_t>(in), line) : 0;
  const uint16_t file = dma > 0 ? dadfil(db, get_item_table) : 0;
  if (file) owned.reset(rcredf(db, low_word(dma), high_word(dma), file));
  return owned.get();
}

// What both programs do; a line without a readable item is left alone.
void price(PWS *w, int16_t db, memory_module *item, const line_cols &c, const RelGL &account,
           const char *account_text, bool two_decimals) {
  const auto line = static_cast<int16_t>(w->cur_line.load());
  module_ptr owned;
  // A record given by the caller is used as it is and stays the caller's; only one read here is
  // freed on return.
  if (!item) item = line_item(db, c.in, line, owned);
  if (!item) return;
  const std::string kit = cell(c.kt, line);
  const char *d = fld_text(item, 2, 1);
  // The keep flag protects only a description already there: an empty cell is still filled.
  if (*d && !((w->pws_flags14 & pws14_keep_description) && !cell(c.ds, line).empty()))
    put_cell(c.ds, line, d);
  const int64_t amount = sb_text_to_int64(fld_text(item, 9, 1));
  char text[40];
  str_from_int64(low_word(amount), high_word(amount), text, sizeof text - 1);
  // A "4" line has its price in the kp column alone; its unit price, account and taxable mark stay
  // untouched.
  if (kit == "4") {
    put_cell(c.kp, line, text);
    return;
  }
  if (kit == "2") return;
  // Cleared first, so that a "1" line whose item has a zero price ends up blank, not with a 0.
  put_cell(c.up, line, "");
  if (!(kit == "1" && amount == 0)) {
    if (two_decimals) so_putup(text, sizeof text - 1);
    put_cell(c.up, line, text);
  }
  // An account already linked to the line is kept; the default goes in only where the link is 0.
  if (c.ac && !fld_dint(nullptr, static_cast<int16_t>(c.ac), line) && account.gl_account) {
    put_cell(c.ac, line, account_text);
    fld_put_dint(nullptr, static_cast<int16_t>(c.ac), line, low_word(account.gl_account),
                 high_word(account.gl_account));
  }
  uint8_t flags[2] = {};
  fld_raw_copy(item, -2, flags, 2);
  // Bit 0x08 forces "N" over whatever stands there. Without it only an empty cell changes, to "Y",
  // so an "N" already in the line survives.
  if (cell(c.tx, line).empty() || (flags[0] & 0x08))
    put_cell(c.tx, line, flags[0] & 0x08 ? "N" : "Y");
}

std::mutex reprice_lock;
std::map<const PWS *, uint16_t> reprice;

}  // namespace

void so_price_line(PWS *pws, uint16_t database, memory_module *item) {
  so_block *b = so_current();
  if (!pws || !b) return;
  b->special_price[0] = 0;
  b->cust_discount = 0;
  const uint16_t *p = b->pmt;
  // The prompts fill line_cols by position, so their order here must follow its fields.
  price(pws, static_cast<int16_t>(database), item,
        {p[so_IN], p[so_DS], p[so_UP], p[so_KT], p[so_KP], p[so_AC], p[so_TX]},
        b->acct_default_line, b->acct_default_line_text, b->up_decimals == 2);
}

void quote_price_line(PWS *pws, uint16_t database, memory_module *item) {
  quote_block *b = quote_current();
  if (!pws || !b) return;
  b->special_price[0] = 0;
  b->cust_discount = 0;
  const uint16_t *p = b->pmt;
  // The final false leaves the unit price text as converted, without the so_putup step.
  price(pws, static_cast<int16_t>(database), item,
        {p[qt_IN], p[qt_DS], p[qt_UP], p[qt_KT], p[qt_KP], p[qt_AC], p[qt_TX]},
        b->acct_default_line, b->acct_default_line_text, false);
}

void sales_keep_reprice(PWS *pws, uint16_t decision) {
  if (!pws) return;
  {
    // The lock covers the map only; it is released before the shared result is written.
    std::lock_guard<std::mutex> g(reprice_lock);
    reprice[pws] = decision;
  }
  globals_block()->shared_result = decision;
}

uint16_t sales_reprice(PWS *pws) {
  std::lock_guard<std::mutex> g(reprice_lock);
  // A lookup with find adds no entry for an unknown work space; its 0 reads the same as a kept
  // decision of 0.
  const auto it = reprice.find(pws);
  return it == reprice.end() ? 0 : it->second;
}
