// Finding an item or an auxiliary record by the number typed for it: exact over three indexes,
// then as a prefix, then shortened; several matches, one found only after shortening, or an
// item whose stock is spread open the inventory directory; none offers "add it now". An
// auxiliary number is sought first under the item of the lookup and at the document's
// location, then under any item and at any location.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "get/accounts.h"
#include "get/item_dir.h"
#include "get/items.h"
#include "record/index_search.h"

namespace {

constexpr uint16_t event_esc = 6;
memory_module *const running_screen = nullptr;  // slot 0: the running screen's values
// Text bytes of the keys of indexes 1 to 3: items' number, description, part number; the
// auxiliary indexes hold 20 of each.
constexpr uint32_t item_key_widths[3] = {get_item_key_text, 30, get_item_key_text};

// One search: the text sought and what the passes learnt about it.
struct search {
  std::string pattern;
  int64_t item = 0;  // the auxiliary's item in the pattern, 0 = any
  bool shortened = false;
  bool ambiguous = false;  // a match alone is shown in the directory
  bool mismatch = false;   // an auxiliary record of another item was passed over
};

struct index_outcome {
  int counted = 0;  // at most 2
  int64_t last = 0;
};

bool aux_mode(const item_lookup &l) {
  return l.b->aux_mode == 1;
}

index_outcome scan_index(item_lookup &l, search &s, int idx, const std::string &category) {
  index_outcome o;
  const bool aux = aux_mode(l);
  memory_module *h = aux ? l.f.aux_index[idx].get() : l.f.item_index[idx].get();
  if (!h) return o;
  const bool wild = s.pattern.find('*') != std::string::npos;
  const aux_pattern p = get_aux_pattern(s.pattern, wild ? 0 : s.item, wild ? 0 : l.location);
  ix_wild_block wb{};
  wb.handle = h;
  get_wild_pattern(&wb, s.pattern, aux ? get_item_key_text : item_key_widths[idx]);
  while (int64_t r = idxwld(l.f.db, &wb)) {
    if (aux && !get_aux_key_fits(wb.key, p)) {
      // Another item's record under the item of the lookup is remembered.
      const int64_t of = get_i64le(wb.key + get_aux_key_item);
      if (!wild && s.item && of && of != s.item) s.mismatch = true;
      continue;
    }
    module_ptr rec = aux ? get_read_aux(l.f, r) : get_read_item(l.f, r);
    if (!rec) break;
    if (!aux) {
      if (idx == 1 && !get_category_passes(category, get_element(rec.get(), 26, 1))) continue;
      if ((l.flags & get_inv_labor) && !get_item_is_labor(rec.get())) continue;
    }
    if (idx == 0 && get_upper_trimmed(get_element(rec.get(), 1, 1)) == s.pattern) {
      o.counted = 1;  // the number itself: the only match
      o.last = r;
      break;
    }
    if (!aux && get_item_spread(rec.get())) s.ambiguous = true;
    o.last = r;
    if (++o.counted >= 2) break;
  }
  return o;
}

// A row chosen under an item is one of its auxiliary records: the item is the result, and
// the record goes to the lookup in its role.
int64_t directory(item_lookup &l, const std::string &pattern) {
  if (l.w->pmt_ctl.exit_code == event_esc) return 0;
  int64_t chosen[3] = {};
  const int64_t dma = get_inventory_dir_choose(l.f.db, l.flags, pattern.c_str(), chosen);
  if (!aux_mode(l)) std::copy(chosen, chosen + 3, l.dir_aux);
  return dma;
}

int64_t passes(item_lookup &l, search &s, const std::string &category) {
  const bool quiet = (l.flags & get_inv_quiet) != 0;
  const bool esc = l.w->pmt_ctl.exit_code == event_esc;
  const bool aux = aux_mode(l);
  const int64_t item = s.item;
  // Each pass drops the item, appends a '*' or takes two characters off: they end with the
  // text.
  for (int pass = 0; pass < 3 * static_cast<int>(get_item_text_max) + 6; ++pass) {
    for (int idx = 0; idx < 3; ++idx) {
      const index_outcome o = scan_index(l, s, idx, category);
      if (o.counted == 0) {
        if (l.flags & get_inv_stop_at_first) return 0;
        continue;
      }
      if (o.counted == 1) {
        if ((s.shortened || s.ambiguous) && !quiet) return directory(l, s.pattern);
        get_ui_set(get_ui_chosen);
        return o.last;
      }
      if (esc || quiet) return 0;
      return directory(l, s.pattern);
    }
    if (s.pattern.empty() || (s.pattern.size() > 1 && s.pattern[1] == '*')) return 0;
    if (s.pattern.find('*') == std::string::npos) {
      if (aux && s.item) {
        s.item = 0;  // the number under any item
      } else {
        s.pattern += '*';
      }
    } else {
      s.pattern.resize(s.pattern.size() >= 2 ? s.pattern.size() - 2 : 0);
      if (aux) s.item = item;
      s.shortened = s.ambiguous = true;
    }
  }
  return 0;
}

}  // namespace

aux_pattern get_aux_pattern(const std::string &number, int64_t item, int64_t location) {
  aux_pattern p{};
  uint32_t n = 0;
  for (char c : number) {
    if (c == ' ') continue;
    if (n == get_item_key_text) break;
    p.bytes[n++] = static_cast<uint8_t>(c);
  }
  put_i64le(p.bytes + get_aux_key_item, item);
  p.bytes[get_aux_key_kind] = '?';
  p.bytes[get_aux_key_kind + 1] = '?';
  if (location) {
    put_i64le(p.bytes + get_aux_key_location, location);
  } else {
    p.bytes[get_aux_key_location] = '?';
  }
  return p;
}

bool get_aux_key_fits(const uint8_t *key, const aux_pattern &p) {
  if (!key) return false;
  const int64_t item = get_i64le(p.bytes + get_aux_key_item);
  if (item && get_i64le(key + get_aux_key_item) != item) return false;
  // Addresses are even: a '?' there is the wildcard.
  const bool any_location =
      p.bytes[get_aux_key_location] == '?' && p.bytes[get_aux_key_location + 1] == 0;
  return any_location ||
         get_i64le(key + get_aux_key_location) == get_i64le(p.bytes + get_aux_key_location);
}

bool get_on_screen(PWS *w, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (str_compare_nocase(w->screen_name, n) == 0) return true;
  return false;
}

int64_t get_document_location(PWS *w, std::initializer_list<const char *> screens) {
  if (!globals_block()->location_mode || !get_on_screen(w, screens)) return 0;
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t p = pmtlbl(get_location_label);
  w->pws_flags6 = (w->pws_flags6 & ~pws6_quiet_labels) | quiet;
  return p ? fld_dint(running_screen, static_cast<int16_t>(p), 1) : 0;
}

std::string get_category_filter(PWS *w, const get_data *b) {
  if (!get_on_screen(w, {"PO", "PI", "SO", "SI", "QUOTE"})) return "";
  return std::string(b->inv_category_key, strnlen(b->inv_category_key, sizeof b->inv_category_key));
}

bool get_category_passes(const std::string &filter, const std::string &category, bool either) {
  if (filter.empty()) return true;
  const bool exclude = filter[0] == '!';
  const std::string f = exclude ? filter.substr(1) : filter;
  auto holds = [](const std::string &text, const std::string &part) {
    return !part.empty() && !text.empty() && str_find(text.c_str(), part.c_str()) > 0;
  };
  // An item without a category is named by no filter. What a '!' filter leaves out is what
  // the directory leaves out: either text holding the other.
  const bool named = holds(f, category) || ((either || exclude) && holds(category, f));
  return exclude ? !named : named;
}

bool get_item_spread(memory_module *item) {
  for (int16_t field : {int16_t(9), int16_t(8)}) {
    const int32_t n = fld_dint_count(item, field);
    if (n <= 0) continue;
    const int64_t first = fld_dint(item, field, 1);
    for (int16_t e = 2; e <= n; ++e)
      if (fld_dint(item, field, e) != first) return true;
    return false;
  }
  return false;
}

uint16_t get_item_flags(memory_module *item) {
  return static_cast<uint16_t>(fld_dint(item, -2, 2));
}

uint16_t get_aux_flags(memory_module *aux) {
  return static_cast<uint16_t>(fld_dint(aux, -2, 2));
}

int64_t get_aux_item(memory_module *aux) {
  return fld_dint(aux, 2, 1);
}

bool get_item_is_labor(memory_module *item) {
  return (get_item_flags(item) & get_item_labor) == get_item_labor &&
         get_upper_trimmed(get_element(item, 26, 1)) == "LABOR";
}

int64_t get_item_search(item_lookup &l, std::string &text) {
  trace_scope t(get_trace::item_search);
  PWS *w = l.w;
  get_data *b = l.b;
  const bool aux = aux_mode(l);
  b->inv_dma[2] = 0;
  const std::string category = aux ? std::string() : get_category_filter(w, b);
  search s;
  s.pattern = text;
  s.item = aux ? b->inv_dma[0] : 0;
  int64_t dma = passes(l, s, category);
  if (!dma && get_on_screen(w, {"PI"})) {
    if (s.mismatch) msg_show(msg_refusal, "Item number doesn't match");
    if (aux && b->inv_dma[0]) {
      search again;
      again.pattern = text;
      dma = passes(l, again, category);
    }
  }
  if (w->pws_flags3 & pws3_no_wait) {
    text.clear();
    return 0;
  }
  module_ptr r = aux ? get_read_aux(l.f, dma) : get_read_item(l.f, dma);
  if (!r) {
    const int16_t mode = b->aux_mode;
    dma = get_add_now(w, l.flags & ~get_inv_no_card,
                      aux ? "?Aux item not found - add it now" : "?Item not found - add it now",
                      aux ? "INVENTORY AUX" : "INVENTORY");
    b->aux_mode = mode;
    r = aux ? get_read_aux(l.f, dma) : get_read_item(l.f, dma);
  }
  if (!get_ui_has(get_ui_chosen) && (l.flags & get_inv_silent) != get_inv_silent) l.stay = true;
  if (!r) return 0;
  text = get_element(r.get(), 1, 1).substr(0, get_item_number_max);
  if (aux) {
    if (const int64_t of = get_aux_item(r.get())) b->inv_dma[0] = of;
  } else {
    b->name_kind = static_cast<int16_t>(get_item_flags(r.get()));
  }
  return dma;
}
