// The customer helpers the sales documents share: address line, ship-to choices, sales tax.
#include "programs/common/customer.h"

#include <cstring>

#include "common/bytes.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"

namespace {

constexpr int16_t list_kind_field = 65;  // the screen record's list-kind field of a prompt

std::string first_line(memory_module *r, int16_t field, int16_t line = 1) {
  const char *t = r ? fld_text(r, field, line) : "";
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// The caller owns the record returned and must free it; null for an address of 0 or less.
memory_module *read_at(int16_t db, int64_t dma) {
  return dma > 0 ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
}

}  // namespace

// The separators are written even when a field is empty, and the cut counts bytes.
std::string cust_address_line(memory_module *n, size_t max) {
  std::string s = first_line(n, 2) + ", " + first_line(n, 4) + ", " + first_line(n, 5) + " " +
                  first_line(n, 6) + " " + first_line(n, 7);
  return s.size() > max ? s.substr(0, max) : s;
}

cust_ship_tos cust_ship_to_list(int16_t db, memory_module *c) {
  cust_ship_tos out{0, false, {}};
  if (!c) return out;
  out.first = fld_dint(c, 2, 1);
  // Both elements must be set. With a single ship-to, first alone is filled and choices stays
  // empty, as there is nothing to choose.
  out.several = out.first && fld_dint(c, 2, 2);
  if (!out.several) return out;
  for (int16_t i = 1; out.choices.size() < cust_choices_max; ++i) {
    memory_module *s = read_at(db, fld_dint(c, 2, i));
    if (!s) break;
    out.choices += first_line(s, 1) + "; - {" + first_line(s, 2) + "}\xFE";
    sb_free_module(s);
  }
  // The loop tests the size before adding an entry, so the last one can pass the limit: 3990 bytes
  // plus a 40-byte entry make 4030, cut to 3999. A separator left at the end is then dropped.
  if (out.choices.size() > cust_choices_max) out.choices.resize(cust_choices_max);
  if (!out.choices.empty() && out.choices.back() == '\xFE') out.choices.pop_back();
  return out;
}

void cust_put_choices(PWS *w, uint16_t p, const std::string &choices, const char *kind) {
  if (!w || !p || !w->screen_rec) return;
  fld_put_copy(w->screen_rec, scr_field::default_value, static_cast<int16_t>(p), choices.c_str());
  fld_put_copy(w->screen_rec, list_kind_field, static_cast<int16_t>(p), kind ? kind : "");
  // pokescreenarrays works on the current prompt, so p is made current for the call and the user's
  // prompt is put back afterwards.
  const uint16_t at = w->cur_prompt.load();
  w->cur_prompt = p;
  pokescreenarrays(w->screen_rec);
  w->cur_prompt = at;
  prompt(8, p);
}

// The customer record is reached through field 1 of the name record. exempt is set independently
// of the rate, so it can be true when found is false.
cust_tax cust_tax_of(int16_t db, int64_t name, int64_t ship_to, uint16_t day) {
  cust_tax out{};
  std::string customer_state, ship_state;
  if (memory_module *n = read_at(db, name)) {
    customer_state = first_line(n, 6);
    if (memory_module *c = read_at(db, fld_dint(n, 1, 1))) {
      out.exempt = fld_text(c, 4, 0)[0] != 0;
      sb_free_module(c);
    }
    sb_free_module(n);
  }
  if (memory_module *s = read_at(db, ship_to)) {
    ship_state = first_line(s, 6);
    sb_free_module(s);
  }
  tax_rate found{};
  if (tax_choose(db, ship_state.c_str(), customer_state.c_str(), day, &found, out.code) != tax_ok) {
    // Clears whatever the failed choice may have left, so code is "" whenever found is false.
    out.code[0] = 0;
    return out;
  }
  out.found = true;
  // The rate is stored in millionths: 82500 becomes 0.0825.
  out.rate = static_cast<double>(found.rate) / 1000000.0;
  out.account = found.account;
  return out;
}
