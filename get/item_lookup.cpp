// The item lookup at a prompt: getinv takes the typed item and its serial, lot and location
// numbers apart, finds each, checks that the records belong to the item, lets the user pick a
// combination the quantity needs, shows the card and rewrites the prompt; showinv shows the card
// of what a prompt holds and dspinventory gives the text form of an item and its records.
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "get/accounts.h"
#include "get/items.h"

namespace {

constexpr uint16_t key_star = '*';
constexpr size_t message_max = 199;
constexpr size_t display_max = 39;

bool ends_with(const std::string &s, const char *tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The '*' key: the directory of everything (of the auxiliary records after a '.'), in the view
// a suffix asks for: /B boxes, /C cases, a bare '/' with dormant records. -> whether the
// dormant view was switched on for this call.
bool star_key(item_lookup &l) {
  PWS *w = l.w;
  std::string typed = get_upper_trimmed(get_prompt_text(w));
  if (!typed.empty() && typed.back() == '*') typed.pop_back();
  w->pws_flags2 &= ~pws2_input_mark;
  bool dormant = false;
  if (ends_with(typed, "/B")) {
    w->pws_flags2 |= pws2_input_mark;
  } else if (ends_with(typed, "/C")) {
    w->pws_flags2 |= pws2_blank;
  } else if (ends_with(typed, "/")) {
    dormant = true;
  }
  const bool keep_dot = (l.flags & get_inv_aux_alone) ||
                        (w->pws_flags5 & (pws5_aux_serials | pws5_aux_lots | pws5_aux_locations));
  std::string text = !typed.empty() && typed[0] == '.' && keep_dot ? "." : "";
  get_put_prompt_text(w, text + "*");
  w->pmt_ctl.end_key = 0;
  w->pmt_ctl.exit_code = 1;
  if (dormant && !(w->pws_flags2 & pws2_show_dormant)) {
    w->pws_flags2 |= pws2_show_dormant;
    return true;
  }
  return false;
}

// The user may use auxiliary records: asked quietly.
bool aux_allowed(PWS *w) {
  const uint32_t quiet = w->pws_flags1 & pws1_quiet;
  w->pws_flags1 |= pws1_quiet;
  const bool allowed = up_has_access(0x400000) && up_has_right(8, 11, 0x1);
  w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet;
  return allowed;
}

std::vector<std::string> split_aux(const std::string &text) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() < 3) {
    const size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? dot : dot - from)
                        .substr(0, get_item_part_max));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  return parts;
}

std::string number_of(module_ptr r) {
  return r ? get_element(r.get(), 1, 1) : std::string();
}

// The records sorted into their roles by their flag words: the serial record first, the
// location third, any other (a lot) second. A role taken already gives its record the next free
// place: nothing found is dropped.
void sort_roles(const inventory_files &f, int64_t aux[3]) {
  int64_t sorted[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!aux[i]) continue;
    module_ptr r = get_read_aux(f, aux[i]);
    const uint16_t kind = r ? get_aux_flags(r.get()) : 0;
    int role = kind & get_aux_serial ? 0 : kind & get_aux_location ? 2 : 1;
    for (int k = 0; k < 3 && sorted[role]; ++k) role = k;
    if (!sorted[role]) sorted[role] = aux[i];
  }
  for (int i = 0; i < 3; ++i) aux[i] = sorted[i];
}

// The item's number and each record's after a '.'.
std::string rebuilt_text(const inventory_files &f, int64_t item, const int64_t aux[3]) {
  std::string t = number_of(get_read_item(f, item));
  for (int i = 0; i < 3; ++i)
    if (aux[i]) t += "." + number_of(get_read_aux(f, aux[i]));
  return t;
}

}  // namespace

extern "C" {

int64_t getinv(uint32_t flags, int64_t *item_io, int64_t *aux1, int64_t *aux2, int64_t *aux3,
               const int64_t *quantity) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::item_lookup);
  get_data *b = get_block();
  if (!b) return 0;
  if (!b->initialised) ini_G_get();
  item_lookup l;
  l.w = w;
  l.b = b;
  l.flags = flags;
  const int16_t db = static_cast<int16_t>(db_current());
  b->inv_extra[0] = b->inv_extra[1] = 0;
  get_ui().store(0, std::memory_order_relaxed);
  for (auto &h : b->scan_index) h = nullptr;
  const bool quiet = (flags & get_inv_quiet) != 0;
  const bool all_free = (flags & get_inv_silent) == get_inv_silent;
  const int64_t caller_item = item_io ? *item_io : 0;
  int64_t item = 0, result = 0;
  int64_t aux[3] = {};
  bool dormant_view = false, outputs = false;
  if (!get_left_by_key(w, true)) {
    outputs = true;
    if (w->pmt_ctl.end_key == key_star && !quiet) dormant_view = star_key(l);
    b->inv_dma[0] = b->inv_dma[1] = 0;
    std::string text = get_upper_trimmed(get_prompt_text(w));
    if (text.empty()) {
      if (!(flags & get_inv_no_fail)) get_ui_set(get_ui_failed);
    } else if (text.size() > get_item_text_max) {
      // Longer than any number the files hold with its records: refused, never cut.
      msg_show(msg_refusal, "The item number is too long: at most 199 characters.");
      l.stay = true;
    } else {
      get_open_inventory(db, &l.f);
      l.location = get_document_location(w, {"SO", "SI"});
      const size_t dot = text.find('.');
      std::string item_text = text.substr(0, dot);
      std::string aux_text = dot == std::string::npos ? "" : text.substr(dot + 1);
      if (!aux_text.empty() && !aux_allowed(w)) aux_text.clear();
      if (aux_text.size() > get_item_aux_max) aux_text.resize(get_item_aux_max);
      if ((flags & get_inv_aux_only) && aux_text.empty()) aux_text.swap(item_text);
      const bool item_typed = !item_text.empty();
      b->name_kind = 0;
      int n = 0;  // records found so far
      if (item_typed) {
        b->aux_mode = 0;
        item = get_item_search(l, item_text);
        b->inv_dma[0] = b->inv_dma[1] = item;
        if (!item && !all_free) l.stay = true;
        // A row chosen under the item in the directory: its record comes before those typed.
        for (int64_t a : l.dir_aux)
          if (item && a) aux[n++] = a;
      }
      // The item the auxiliary records say they belong to.
      int64_t aux_item = 0;
      bool last_found = true;
      if (!aux_text.empty()) {
        if ((w->pws_flags3 & pws3_caller_item) && !b->inv_dma[0]) b->inv_dma[0] = caller_item;
        const std::vector<std::string> parts = split_aux(aux_text);
        for (std::string part : parts) {
          if (part.empty()) continue;
          b->aux_mode = 1;
          const int64_t found = get_item_search(l, part);
          b->aux_mode = 0;
          last_found = found != 0;
          if (!found) {
            if (!all_free) l.stay = true;
            continue;
          }
          if (n < 3) aux[n++] = found;
          module_ptr r = get_read_aux(l.f, found);
          if (const int64_t of = r ? get_aux_item(r.get()) : 0; of && !aux_item) aux_item = of;
        }
      }
      const bool aux_typed = !aux_text.empty();
      result = item;
      bool refused = false;
      if (!(flags & get_inv_aux_alone) && aux_item) {
        if (item_typed && item && aux_item != item) {
          std::string m = "Wrong serial record";
          const std::string owner = number_of(get_read_item(l.f, aux_item));
          if (!owner.empty())
            m += ". This serial number" + std::string(1, static_cast<char>(text_sep_line)) +
                 "belongs to item " + owner;
          if (m.size() > message_max) m.resize(message_max);
          msg_show(msg_refusal, m.c_str());
          result = 0;
          refused = true;
          l.stay = true;
        } else if (!item_typed) {
          item = result = aux_item;
          item_text = number_of(get_read_item(l.f, item));
        }
      }
      // The same record typed twice counts once.
      for (int i = 1; i < 3; ++i)
        for (int k = 0; k < i; ++k)
          if (aux[i] && aux[i] == aux[k]) aux[i] = 0;
      int64_t packed[3] = {};
      for (int i = 0, n = 0; i < 3; ++i)
        if (aux[i]) packed[n++] = aux[i];
      std::memcpy(aux, packed, sizeof aux);
      std::string rebuilt = item_text;
      for (int i = 0; i < 3; ++i)
        if (aux[i]) rebuilt += "." + number_of(get_read_aux(l.f, aux[i]));
      if (!rebuilt.empty() && rebuilt.back() == '*') rebuilt.pop_back();
      // The checks of the last auxiliary part typed.
      const bool quiet_aux = (flags & get_inv_no_aux_checks) != 0;
      int last = -1;
      for (int i = 0; i < 3; ++i)
        if (aux[i]) last = i;
      if (!refused && aux_typed && result && last >= 0 && last_found) {
        module_ptr r = get_read_aux(l.f, aux[last]);
        const int64_t of = r ? get_aux_item(r.get()) : 0;
        if (of && of != result && !quiet_aux) {
          msg_show(msg_note, "Auxiliary record may not be used with this item");
          refused = true;
        }
      }
      if (!refused && aux_typed && !last_found && result &&
          (static_cast<uint16_t>(b->name_kind) & get_item_aux_required) && !quiet_aux) {
        msg_show(msg_framed, "Auxiliary record required");
        refused = true;
      }
      if (!refused && !item_typed && !result && last >= 0 &&
          !(flags & (get_inv_aux_alone | get_inv_no_aux_checks))) {
        msg_show(msg_note, "Auxiliary record may not be used alone");
        refused = true;
      }
      if (refused) {
        result = 0;
        l.stay = true;
      }
      if (rebuilt.size() > get_item_rebuilt_max) {
        // The numbers found do not fit the prompt: refused rather than cut.
        msg_show(msg_refusal, "The item and its records are too long: at most 81 characters.");
        result = 0;
        l.stay = true;
      } else if (!(flags & get_inv_keep_prompt)) {
        get_put_prompt_text(w, rebuilt);
      }
      str_copy(rebuilt.c_str(), w->input_buf, sizeof w->input_buf - 1);
    }
    if (!text.empty() && !result && !(flags & (get_inv_aux_alone | get_inv_no_aux_checks)))
      get_ui_set(get_ui_failed);
  }
  bool stay = l.stay || get_ui_has(get_ui_failed);
  if (outputs) {
    sort_roles(l.f, aux);
    const bool any_aux = aux[0] || aux[1] || aux[2];
    const int64_t wanted = quantity ? *quantity : 0;
    if (result && !globals_block()->location_mode && (wanted > 0 || any_aux)) {
      int64_t copy = wanted;
      if (get_quantity_pick(db, flags, item, &aux[0], &aux[1], &aux[2], &copy)) {
        sort_roles(l.f, aux);
        std::string picked = rebuilt_text(l.f, item, aux);
        if (picked.size() > get_item_picked_max) picked.resize(get_item_picked_max);
        if (!(flags & get_inv_keep_prompt)) get_put_prompt_text(w, picked);
      }
    }
    if (result && !(flags & get_inv_no_card) && !(w->pws_flags12 & pws12_load_only))
      get_item_card(db, flags, result, aux);
    if (get_ui_has(get_ui_list)) stay = true;
    if (item_io) *item_io = item;
    if (aux1) *aux1 = aux[0];
    if (aux2) *aux2 = aux[1];
    if (aux3) *aux3 = aux[2];
  }
  if (dormant_view) w->pws_flags2 &= ~pws2_show_dormant;
  if (b->cur_rec) sb_free_module(b->cur_rec);
  b->cur_rec = nullptr;
  b->aux_mode = 0;
  get_hold_or_release(w, stay);
  return result;
}

void showinv() {
  PWS *w = pws_preamble();
  if (!w || !get_block()) return;
  const std::string text = get_prompt_text(w);
  if (!get_card_wanted(w, text)) return;
  // No "add it now" from a card, and dormant records are found.
  const uint32_t had = w->pws_flags2 & (pws2_no_add_name | pws2_show_dormant);
  w->pws_flags2 |= pws2_no_add_name | pws2_show_dormant;
  int64_t item = 0, aux[3] = {};
  getinv(w->func_arg[0] ? get_inv_silent : get_inv_silent | get_nam_box_style, &item, &aux[0],
         &aux[1], &aux[2], nullptr);
  w->pws_flags2 = (w->pws_flags2 & ~(pws2_no_add_name | pws2_show_dormant)) | had;
  get_put_prompt_text(w, text);
}

char *dspinventory(uint32_t item_lo, uint32_t item_hi, uint32_t aux1_lo, uint32_t aux1_hi,
                   uint32_t aux2_lo, uint32_t aux2_hi, uint32_t aux3_lo, uint32_t aux3_hi,
                   char *out) {
  if (!out) return out;
  out[0] = 0;
  if (!pws_preamble()) return out;
  inventory_files f;
  get_open_inventory(static_cast<int16_t>(db_current()), &f);
  std::string t = number_of(get_read_item(f, join_i64(item_lo, item_hi)));
  for (int64_t a :
       {join_i64(aux1_lo, aux1_hi), join_i64(aux2_lo, aux2_hi), join_i64(aux3_lo, aux3_hi)}) {
    if (module_ptr r = get_read_aux(f, a)) t += "." + get_element(r.get(), 1, 1);
  }
  str_copy(t.c_str(), out, display_max);
  return out;
}

}  // extern "C"
