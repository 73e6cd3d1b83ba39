// The INVENTORY and INVENTORY AUX add screens' file keys: the item, or the serial number, lot
// or location typed into the screen filed, its address handed to the screen that opened this
// one, and the screen ended. An auxiliary record belongs to the item typed on its screen, which
// starts with the item of the lookup that opened it.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "get/accounts.h"
#include "get/items.h"
#include "record/index_search.h"

namespace {

memory_module *const running_screen = nullptr;

std::string prompt_text(const char *label) {
  const uint16_t p = pmtlbl(label);
  return p ? get_element(running_screen, static_cast<int16_t>(p), 1) : std::string();
}

void put_prompt_text(const char *label, const std::string &text) {
  if (const uint16_t p = pmtlbl(label))
    fld_put(running_screen, static_cast<int16_t>(p), 1, text.c_str());
}

int32_t refuse(PWS *w, const std::string &why) {
  w->pws_flags1 |= pws1_stay;
  msg_show(0, why.c_str());
  return 0;
}

// The item of the lookup that opened this screen, 0 when none.
int64_t lookup_item(PWS *w) {
  PWS *parent = w->parent_pws;
  const auto *b = parent ? static_cast<const get_data *>(parent->lib_data[lib_slot::get]) : nullptr;
  return b ? b->inv_dma[0] : 0;
}

// The address of a record of the auxiliary file with this number under item (0 = none) at
// location (0 = none), 0 when there is none: one number may stand under other items and at
// other places.
int64_t aux_taken(const inventory_files &f, const std::string &number, int64_t item,
                  int64_t location) {
  memory_module *h = f.aux_index[0].get();
  if (!h) return 0;
  ix_wild_block wb{};
  wb.handle = h;
  get_wild_pattern(&wb, number, get_item_key_text);
  while (int64_t r = idxwld(f.db, &wb)) {
    if (get_i64le(wb.key + get_aux_key_item) != item ||
        get_i64le(wb.key + get_aux_key_location) != location)
      continue;
    module_ptr rec = get_read_aux(f, r);
    if (rec && get_upper_trimmed(get_element(rec.get(), 1, 1)) == number) return r;
  }
  return 0;
}

struct kind_letter {
  char letter;
  uint16_t flag;
};
constexpr kind_letter kinds[] = {
    {'S', get_aux_serial}, {'L', get_aux_lot}, {'W', get_aux_location}};

}  // namespace

extern "C" {

int32_t get_file_item(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const int16_t db = static_cast<int16_t>(db_current());
  inventory_files f;
  if (!get_open_inventory(db, &f)) return refuse(w, "This company has no inventory file.");
  const std::string number = get_upper_trimmed(prompt_text("NUMBER"));
  if (number.empty()) return refuse(w, "Type the item number.");
  if (get_exact_number(db, f.items, number))
    return refuse(w, "The item number " + number + " is already used.");
  memory_module *r = rcalc(db, f.items);
  if (!r) return 0;
  const std::string category = get_upper_trimmed(prompt_text("CAT"));
  fld_put(r, 1, 1, number.c_str());
  fld_put(r, 2, 1, prompt_text("DESC").c_str());
  fld_put(r, 3, 1, get_upper_trimmed(prompt_text("PART")).c_str());
  fld_put(r, 16, 1, prompt_text("NOTE").c_str());
  fld_put(r, 26, 1, category.c_str());
  fld_put_dint(r, -2, 2, category == "LABOR" ? get_item_labor : 0, 0);
  return get_file_and_hand_back(w, db, r);
}

int32_t get_start_aux(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  inventory_files f;
  get_open_inventory(static_cast<int16_t>(db_current()), &f);
  if (module_ptr item = get_read_item(f, lookup_item(w)))
    put_prompt_text("ITEM", get_element(item.get(), 1, 1));
  return 1;
}

int32_t get_file_aux(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const int16_t db = static_cast<int16_t>(db_current());
  inventory_files f;
  if (!get_open_inventory(db, &f) || !f.aux)
    return refuse(w, "This company has no file of serial numbers, lots and locations.");
  const std::string number = get_upper_trimmed(prompt_text("NUMBER"));
  if (number.empty()) return refuse(w, "Type the number.");
  const std::string letter = get_upper_trimmed(prompt_text("KIND"));
  uint16_t kind = 0;
  for (const kind_letter &k : kinds)
    if (letter.size() == 1 && letter[0] == k.letter) kind = k.flag;
  if (!kind) return refuse(w, "Type S for a serial number, L for a lot or W for a location.");
  const std::string item_number = get_upper_trimmed(prompt_text("ITEM"));
  const int64_t item = item_number.empty() ? 0 : get_exact_number(db, f.items, item_number);
  if (!item_number.empty() && !item) return refuse(w, "There is no item " + item_number + ".");
  if (kind == get_aux_serial && !item) return refuse(w, "A serial number belongs to an item.");
  const std::string where = get_upper_trimmed(prompt_text("LOCATION"));
  int64_t location = 0;
  if (!where.empty()) {
    location = aux_taken(f, where, 0, 0);
    module_ptr at = get_read_aux(f, location);
    if (!at || !(get_aux_flags(at.get()) & get_aux_location))
      return refuse(w, "There is no location " + where + ".");
  }
  if (aux_taken(f, number, item, location))
    return refuse(w, "The number " + number + " is already used" +
                         (item ? " for item " + item_number : std::string()) + ".");
  memory_module *r = rcalc(db, f.aux);
  if (!r) return 0;
  fld_put(r, 1, 1, number.c_str());
  if (item) fld_put_dint(r, 2, 1, low_word(item), high_word(item));
  fld_put(r, 3, 1, get_upper_trimmed(prompt_text("SERIAL")).c_str());
  if (location) fld_put_dint(r, 4, 1, low_word(location), high_word(location));
  fld_put(r, 5, 1, prompt_text("DESC").c_str());
  fld_put_dint(r, -2, 2, kind, 0);
  fld_put_dint(r, -6, 4, 0, 0);
  return get_file_and_hand_back(w, db, r);
}

}  // extern "C"
