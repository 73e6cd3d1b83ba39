// Test support for the item lookups: the company's items and auxiliary records, and the clerk.
#include "testsupport/item_company.h"

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"

// Builds the items, serials, lots and locations for tests of the item lookup and runs that lookup
// on them. The filing functions pass field lists to file_test_record and return the new record's
// address, or 0 when nothing was filed. The fixture keeps these addresses in stock_ under readable
// names, so that later records can link to earlier ones and a lookup's four results can be turned
// back into text.
int64_t file_test_item(int16_t db, const test_item &i) {
  return file_test_record(
      db, get_item_table,
      {{1, 1, i.number}, {2, 1, i.description}, {3, 1, i.part}, {26, 1, i.category}}, {},
      {{-2, 2, i.flags}});
}

int64_t file_test_aux(int16_t db, const test_aux &a) {
  return file_test_record(db, get_aux_table, {{1, 1, a.number}, {5, 1, a.description}},
                          {{2, 1, a.item}, {4, 1, a.location}},
                          {{-2, 2, a.kind}, {-6, 4, a.quantity}});
}

bool add_test_stock(int16_t db, int64_t item, int64_t quantity, int64_t serial, int64_t lot,
                    int64_t location, const char *cost) {
  memory_module *r = rcredl(db, low_word(item), high_word(item));
  if (!r) return false;
  // The new entry goes one past the last text of field 8: with two quantities there, e is 3. Cost,
  // quantity and the three links must share that element, as together they make one entry. Fields
  // 7 and 8 each hold a text and a link under the same number, and neither replaces the other.
  const int16_t e = static_cast<int16_t>(fld_text_count(r, 8) + 1);
  fld_put(r, 7, e, cost);
  fld_put(r, 8, e, std::to_string(quantity).c_str());
  fld_put_dint(r, 7, e, low_word(serial), high_word(serial));
  fld_put_dint(r, 8, e, low_word(lot), high_word(lot));
  fld_put_dint(r, 9, e, low_word(location), high_word(location));
  return rcwrtd(db, r) != 0;
}

std::vector<std::string> test_pick_rows(const PWS *w) {
  std::vector<std::string> out;
  const db_pick_block *b = &w->pick_list;
  for (int32_t r = 0; r < db_pick_rows(b); ++r) {
    std::string row;
    for (int32_t c = 0; c < b->columns; ++c) {
      char cell[200] = "";
      db_pick_cell(b, r, c, cell, sizeof cell - 1);
      row += (c ? "|" : "") + std::string(cell);
    }
    out.push_back(row);
  }
  return out;
}

void ItemCompany::SetUp() {
  NameCompany::SetUp();
  stock_["R100"] = file_test_item(db_, {"R100", "Roses by the dozen", "FLOWER"});
  stock_["B200"] = file_test_item(db_, {"B200", "Rose box", "BOX"});
  stock_["TAG5"] = file_test_item(db_, {"TAG5", "Tagged shrub", "", get_item_aux_required});
  stock_["L1"] = file_test_aux(db_, {"L1", get_aux_location, 0, 0, 0, "Front store"});
  stock_["L2"] = file_test_aux(db_, {"L2", get_aux_location, 0, 0, 0, "Other site"});
  stock_["123"] = file_test_aux(db_, {"123", get_aux_location, 0, 0, 0, "Back room"});
  // Serials and lots come after the items and locations because at() gives 0 for a name not yet in
  // stock_. The check below would miss such an empty link, since it looks only at each record's
  // own address. Quantities have 4 decimals, so 10000 is one unit.
  stock_["S100"] = file_test_aux(db_, {"S100", get_aux_serial, at("R100"), at("L1"), 10000});
  stock_["S200"] = file_test_aux(db_, {"S200", get_aux_serial, at("B200"), at("L1"), 10000});
  stock_["LOT7@L1"] = file_test_aux(db_, {"LOT7", get_aux_lot, at("R100"), at("L1"), 50000});
  stock_["LOT7@L2"] = file_test_aux(db_, {"LOT7", get_aux_lot, at("R100"), at("L2"), 70000});
  stock_["LOT8"] = file_test_aux(db_, {"LOT8", get_aux_lot, at("R100"), at("L2"), 30000});
  for (const auto &[name, dma] : stock_) ASSERT_NE(dma, 0) << name;
  up_sign_on("CLERK");
  ASSERT_EQ(up_store_set_access("CLERK", 0x400000), up_ok);
  ASSERT_EQ(up_store_set_right("CLERK", 8, 11, 0x1), up_ok);
  msg_log_clear();
  globals_block()->shared_result = 0;
}

void ItemCompany::TearDown() {
  up_sign_on("");
  globals_block()->location_mode = 0;
  globals_block()->default_location = 0;
  NameCompany::TearDown();
}

int64_t ItemCompany::item_lookup(const std::string &text, uint32_t flags, int64_t out[4],
                                 const int64_t *quantity) {
  set_prompt_text(text);
  pws_->pmt_ctl.exit_code = 1;
  pws_->pmt_ctl.end_key = 13;
  // Cleared first, so that a result getinv does not set reads as "-" in names.
  out[0] = out[1] = out[2] = out[3] = 0;
  return getinv(flags, &out[0], &out[1], &out[2], &out[3], quantity);
}

int64_t ItemCompany::at(const std::string &name) const {
  const auto it = stock_.find(name);
  return it == stock_.end() ? 0 : it->second;
}

std::string ItemCompany::names(const int64_t out[4]) const {
  std::string t;
  for (int i = 0; i < 4; ++i) {
    // An address that is set but not in stock_ stays "?", which tells an unexpected record apart
    // from no record.
    std::string n = out[i] ? "?" : "-";
    for (const auto &[name, dma] : stock_)
      if (out[i] && dma == out[i]) n = name;
    t += (i ? " " : "") + n;
  }
  return t;
}
