// The purchasing records as the programs share them: an order listed in its items, auxiliary
// records and jobs however often it is filed, taken out again by the zero-element rules, the
// invoice numbers found by their whole key, and the item card's last purchase read from the
// invoices' index of line items.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "get/item_dir.h"
#include "purch_session.h"

namespace {

using purch_test::purch_session_test;
using links = std::vector<int64_t>;

class PurchaseRecords : public purch_session_test {
 protected:
  void SetUp() override { start("vanta_pur_records"); }

  int64_t item(const char *number) { return record(get_item_table, {{1, number}, {2, number}}); }
  int64_t aux(const char *number, uint16_t kind, int64_t of, int64_t location = 0) {
    return record(get_aux_table, {{1, number}}, {{2, of}, {4, location}}, {{-2, 2, kind}});
  }
  int64_t job(const char *number) { return record(get_job_table, {{1, number}}); }

  // An order of two lines: line 1 an item with its lot, charged to a job; line 2 another item.
  int64_t order(const char *number, int64_t item1, int64_t lot1, int64_t job1, int64_t item2) {
    memory_module *r = rcalc(db_, po_file(db_));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, po_fld_number, 0, number);
    fld_put(r, po_fld_ordered, 1, "2");
    fld_put(r, po_fld_ordered, 2, "3");
    fld_put_dint(r, po_fld_ordered, 1, low_word(item1), high_word(item1));
    fld_put_dint(r, po_fld_ordered, 2, low_word(item2), high_word(item2));
    fld_put_dint(r, po_fld_co, 1, low_word(lot1), high_word(lot1));
    fld_put_dint(r, po_fld_description, 1, low_word(expense_), high_word(expense_));
    fld_put_dint(r, po_fld_cycles, 1, low_word(job1), high_word(job1));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
  memory_module *read(int64_t dma) { return rcred(db_, low_word(dma), high_word(dma)); }
  void set_links(int64_t dma, int16_t field, const links &values) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    while (fld_dint_count(r, field) > 0) fld_del_dint(r, field, 1);
    for (size_t i = 0; i < values.size(); ++i)
      fld_put_dint(r, field, static_cast<int16_t>(i + 1), low_word(values[i]),
                   high_word(values[i]));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
};

TEST_F(PurchaseRecords, AnOrderFiledTwiceIsListedOnceInItsItemsAuxiliaryRecordsAndJob) {
  const int64_t widget = item("WIDGET"), gadget = item("GADGET");
  const int64_t bin = aux("BIN1", get_aux_location, 0);
  const int64_t lot = aux("L1", get_aux_lot, widget, bin);
  const int64_t house = job("HOUSE");
  const int64_t po = order("PO-1", widget, lot, house, gadget);
  ASSERT_NE(po, 0);
  memory_module *r = read(po);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(po_line_count(r), 2);
  const po_line_links l1 = po_line(r, 1);
  EXPECT_EQ(l1.item, widget);
  EXPECT_EQ(l1.aux[1], lot);
  EXPECT_EQ(l1.account.gl_account, expense_);
  EXPECT_EQ(l1.account.gl_job, house);
  for (int filed = 0; filed < 2; ++filed) pur_link_order(db_, r, po);
  EXPECT_EQ(links_of(widget, pur_item_orders), links{po});
  EXPECT_EQ(links_of(gadget, pur_item_orders), links{po});
  // Element 1 of the lot's field 4 is where it is kept: the orders come after it.
  EXPECT_EQ(links_of(lot, pur_aux_orders), (links{bin, po}));
  EXPECT_EQ(links_of(house, pur_job_orders), links{po});

  // A second order of the same item comes after the first; taking the first out leaves it.
  const int64_t po2 = order("PO-2", widget, lot, house, 0);
  memory_module *r2 = read(po2);
  ASSERT_NE(r2, nullptr);
  pur_link_order(db_, r2, po2);
  EXPECT_EQ(links_of(widget, pur_item_orders), (links{po, po2}));
  pur_unlink_order(db_, r, po);
  EXPECT_EQ(links_of(widget, pur_item_orders), links{po2});
  EXPECT_EQ(links_of(gadget, pur_item_orders), links{});
  EXPECT_EQ(links_of(lot, pur_aux_orders), (links{bin, po2}));
  // Job lists keep the orders charged to them.
  EXPECT_EQ(links_of(house, pur_job_orders), (links{po, po2}));
  sb_free_module(r);
  sb_free_module(r2);
}

TEST_F(PurchaseRecords, TheListsDropTheirZeroElementsAndKeepWhatIsNotTheOrders) {
  const int64_t widget = item("WIDGET"), other = item("OTHER");
  const int64_t lot = aux("L1", get_aux_lot, widget);  // kept at no location
  const int64_t po = order("PO-1", widget, lot, 0, 0);
  const int64_t stranger = order("PO-9", other, 0, 0, 0);
  struct Case {
    const char *name;
    links before;
    bool add;  // add, else remove
    links after;
  };
  const Case cases[] = {
      {"added to an empty list", {}, true, {po}},
      {"zeros before it dropped", {0, 0, stranger}, true, {stranger, po}},
      {"there already", {stranger, po}, true, {stranger, po}},
      {"zeros dropped on the way to it", {0, po, stranger}, true, {po, stranger}},
      {"every copy removed with the zeros", {0, stranger, po, 0, po}, false, {stranger}},
      {"a list of zeros emptied", {0, 0}, false, {}},
      {"another order kept", {stranger}, false, {stranger}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_links(widget, pur_item_orders, c.before);
    const uint16_t items = dadfil(db_, get_item_table);
    if (c.add)
      pur_add_reference(db_, widget, items, pur_item_orders, 1, po);
    else
      pur_remove_reference(db_, widget, items, pur_item_orders, 1, po);
    EXPECT_EQ(links_of(widget, pur_item_orders), c.after);
  }
  // An auxiliary record kept at no location: its first element stays the (empty) location.
  EXPECT_EQ(pur_add_reference(db_, lot, dadfil(db_, get_aux_table), pur_aux_orders,
                              pur_aux_orders_first, po),
            1);
  EXPECT_EQ(links_of(lot, pur_aux_orders), (links{0, po}));
  pur_remove_reference(db_, lot, dadfil(db_, get_aux_table), pur_aux_orders, pur_aux_orders_first,
                       po);
  EXPECT_EQ(links_of(lot, pur_aux_orders), links{0});
  // A record of another kind is never given a list.
  EXPECT_EQ(pur_add_reference(db_, lot, dadfil(db_, get_item_table), pur_item_orders, 1, po), -1);
  EXPECT_EQ(pur_add_job_reference(db_, widget, po), -1);
  EXPECT_EQ(links_of(widget, pur_job_orders), links{});
}

TEST_F(PurchaseRecords, OrdersAreKeyedByVendorAndOpenOnesComeFirst) {
  const int64_t acme = record(get_name_table, {{1, "ACME"}, {2, "Acme Supply"}});
  const int64_t other = record(get_name_table, {{1, "OTHER"}, {2, "Other Supply"}});
  auto file_order = [&](const char *number, int64_t vendor, uint16_t flags) {
    memory_module *r = rcalc(db_, po_file(db_));
    EXPECT_NE(r, nullptr);
    fld_put(r, po_fld_number, 0, number);
    fld_put_dint(r, po_fld_number, 0, low_word(vendor), high_word(vendor));
    if (flags) fld_put_dint(r, po_item_flags, 2, flags, 0);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  };
  const int64_t a_open = file_order("A1", acme, 0);
  const int64_t a_closed = file_order("A2", acme, po_flag_closed | po_flag_refiled);
  const int64_t b_open = file_order("B1", other, po_flag_refiled);

  // By vendor: the vendor in 8 bytes and two zero bytes; the walk from the vendor's key finds
  // its orders, open or closed, and stops at the next vendor.
  memory_module *h = po_open_index(db_, po_ix_vendor);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(index_sig(h), po_vendor_key_width);
  uint8_t key[300] = {};
  put_i64le(key, acme & ~int64_t(1));
  std::vector<int64_t> found;
  for (int64_t d = ixbest(db_, h, key); d && get_i64le(key) == (acme & ~int64_t(1));
       d = ixstep(db_, h, key, 1)) {
    EXPECT_EQ(key[8], 0);
    EXPECT_EQ(key[9], 0);
    found.push_back(d);
  }
  sb_free_module(h);
  std::sort(found.begin(), found.end());
  links want{a_open, a_closed};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found, want);

  // The processing list's index: a status byte (0 while the order is not closed), then the
  // number; the walk from the start ends at the first closed order.
  h = po_open_index(db_, po_ix_open);
  ASSERT_NE(h, nullptr);
  uint8_t at[300] = {};
  found.clear();
  for (int64_t d = ixbest(db_, h, at); d && at[0] == 0; d = ixstep(db_, h, at, 1))
    found.push_back(d);
  EXPECT_EQ(found, (links{a_open, b_open})) << "open orders by number";
  sb_free_module(h);
}

TEST_F(PurchaseRecords, NumbersAreFoundByTheirWholeKey) {
  const int64_t first = record(pi_table_name, {{pi_fld_number, "1000"}});
  const int64_t second = record(pi_table_name, {{pi_fld_number, "10001"}});
  ASSERT_NE(pi_file(db_), 0);
  EXPECT_EQ(pi_find_number(db_, "1000", 0), first);
  EXPECT_EQ(pi_find_number(db_, "10001", 0), second);
  EXPECT_EQ(pi_find_number(db_, "100", 0), 0) << "only a whole key counts";
  EXPECT_EQ(pi_find_number(db_, "1000", first), 0);
  EXPECT_EQ(pi_find_number(db_, "", 0), 0);
  memory_module *o = rcalc(db_, po_file(db_));
  ASSERT_NE(o, nullptr);
  fld_put(o, po_fld_number, 0, "po-7");
  const int64_t order_dma = rcwrt(db_, o);
  sb_free_module(o);
  EXPECT_EQ(po_find_number(db_, "PO-7", 0), order_dma);
  // The invoice file is the purchase invoices' in the global block: the record kinds know it.
  EXPECT_EQ(globals_block()->std_files[gb_std_purchase_inv].file_no[db_], pi_file(db_));
  memory_module *r = rcred(db_, low_word(first), high_word(first));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(acc_rec_is(low_word(first), high_word(first), r, "PI"), 0);
  sb_free_module(r);
}

TEST_F(PurchaseRecords, TheItemCardShowsTheLastPurchaseOfTheItem) {
  const int64_t widget = item("WIDGET");
  const int64_t acme = record(get_name_table, {{1, "ACME"}, {2, "Acme Supply"}});
  const int64_t other = record(get_name_table, {{1, "OTHER"}, {2, "Other Supply"}});
  const uint16_t tj_file = dadfil(db_, "TRANSACT");
  ASSERT_NE(tj_file, 0);
  auto transaction = [&](int64_t vendor, uint16_t day) {
    return record("TRANSACT", {}, {{2, vendor}}, {{-2, 2, day}});
  };
  const uint16_t june = str_date_from_ymd(2023, 6, 24), may = str_date_from_ymd(2023, 5, 2);
  // The later one by due day is the last purchase, whatever its document date.
  const int64_t later = record(pi_table_name, {{pi_fld_number, "PI-9"}},
                               {{pi_link_tj, transaction(acme, june)}, {pi_link_item, widget}},
                               {{pi_item_due, 2, june + 30}});
  record(pi_table_name, {{pi_fld_number, "PI-7"}},
         {{pi_link_tj, transaction(other, may)}, {pi_link_item, 0}, {pi_link_item, widget}},
         {{pi_item_due, 2, june + 10}});
  ASSERT_NE(pi_file(db_), 0);
  const int64_t none[3] = {};
  const std::string card = get_item_card_text(db_, widget, none);
  EXPECT_NE(card.find("Last Purch: 06/24/2023 PI:{{hot}}{PI-9;dd=pi," + std::to_string(later) +
                      "} - Acme Supply"),
            std::string::npos)
      << card;
  // An item no invoice holds has no last purchase.
  EXPECT_EQ(get_item_card_text(db_, item("GADGET"), none).find("Last Purch"), std::string::npos);
}

}  // namespace
