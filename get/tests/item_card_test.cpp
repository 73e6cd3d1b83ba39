// The item card on the item company: the links of the item and its records, the table of
// combinations with what is committed, on hand and available with what is on order, the
// notes and the last purchase; and the two lines of an item without combinations.
#include <string>

#include "common/get.h"
#include "common/rt/error.h"
#include "get/item_dir.h"
#include "get/tests/item_display_company.h"

namespace {

class ItemCard : public ItemDisplayCompany {
 protected:
  // The card shown for the item and records, its line breaks as '\n'.
  std::string card(const char *item, const char *lot = nullptr) {
    msg_log_clear();
    const int64_t aux[3] = {0, lot ? at(lot) : 0, 0};
    get_item_card(db_, 0, at(item), aux);
    const int i = msg_log_count() - 1;
    if (i < 0 || msg_log_kind(i) != msg_kind_box) return "(no card)";
    std::string t = msg_log_text(i);
    for (char &c : t)
      if (static_cast<unsigned char>(c) == 0xFE) c = '\n';
    return t;
  }
  std::string item_link(const char *n) {
    return "{{hot}}{" + std::string(n) + ";dd=inventory," + std::to_string(at(n)) + "}";
  }
  std::string aux_link(const char *n) {
    return "{{hot}}{" + std::string(n) + ";dd=inventoryaux," + std::to_string(at(n)) + "}";
  }
};

TEST_F(ItemCard, AnItemWithCombinations) {
  const std::string tail =
      "Keep dry. Order in dozens from the east\n"
      "coast warehouse only.\n"
      "Last Purch: 06/24/2023 PI:{{hot}}{PI-9;dd=pi," +
      std::to_string(at("PI9")) + "} - Acme Supply";
  // Every combination: 8 on hand, 2 of them committed on L1, 4 on order: 10 available.
  EXPECT_EQ(card("WIDGET"),
            item_link("WIDGET") +
                " - Blue widget\n"
                "{{a=0}}S/N{{100}}Lot{{160}}Location{{220}}Quantity{{x0,y15,hl280}}\n"
                "{{l97}}{{100,l57}}L1{{160,l57}}{{220}}5.00\n"
                "{{l97}}{{100,l57}}L2{{160,l57}}BIN1{{220}}3.00\n"
                "{{l97}}{{100,l57}}L1{{160,l57}}[Committed]{{220,c=ired}}<2.00>{{c=}}\n"
                "{{x160,y15,hl120}}\n"
                "{{160}}{On Hand:}{{220}}8.00\n"
                "{{160}}{Available:}{{220}}10.00\n" +
                tail);
  // Lot L1 alone: its 5, less its 2 committed; what is on order is of no lot.
  EXPECT_EQ(card("WIDGET", "L1"),
            item_link("WIDGET") + "." + aux_link("L1") +
                " - Blue widget, First lot\n"
                "{{a=0}}S/N{{100}}Lot{{160}}Location{{220}}Quantity{{x0,y15,hl280}}\n"
                "{{l97}}{{100,l57}}L1{{160,l57}}{{220}}5.00\n"
                "{{l97}}{{100,l57}}L1{{160,l57}}[Committed]{{220,c=ired}}<2.00>{{c=}}\n"
                "{{x160,y15,hl120}}\n"
                "{{160}}{On Hand:}{{220}}5.00\n"
                "{{160}}{Available:}{{220}}3.00\n" +
                tail);
}

TEST_F(ItemCard, AnItemWithoutCombinationsShowsTwoLines) {
  EXPECT_EQ(card("BOX10"),
            item_link("BOX10") + " - Ten-inch box\n{On Hand:}{{x60}}4.00\n{Available:}{{x60}}4.00");
  EXPECT_EQ(card("LABOR1"), item_link("LABOR1") +
                                " - Install labor\n{On Hand:}{{x60}}0.00\n{Available:}{{x60}}0.00");
  EXPECT_EQ(card("NOSUCH"), "(no card)");
}

TEST_F(ItemCard, MoreThanSixCombinationsShareAnOverflowLine) {
  std::vector<test_qty> entries;
  std::vector<std::string> lots;
  for (int i = 0; i < 8; ++i) lots.push_back("LOT" + std::to_string(i));
  const int64_t item = file_item("MANY", "Many lots", "PARTS");
  for (const std::string &n : lots) at_[n] = file_aux(n.c_str(), "", item, get_aux_lot, 10000);
  for (const std::string &n : lots) entries.push_back({10000, 0, at(n)});
  set_entries(item, entries);
  const std::string c = card("MANY");
  EXPECT_NE(c.find("LOT5{{160,l57}}{{220}}1.00"), std::string::npos) << c;
  EXPECT_EQ(c.find("LOT6"), std::string::npos) << c;
  EXPECT_NE(c.find("\n{{l97}}(2 more){{100,l57}}{{160,l57}}{{220}}2.00\n"), std::string::npos) << c;
  EXPECT_NE(c.find("{On Hand:}{{220}}8.00"), std::string::npos) << c;
}

}  // namespace
