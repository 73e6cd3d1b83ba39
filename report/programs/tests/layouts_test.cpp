// The forms as the page sink gets them: the invoice form's header, addresses, lines and totals,
// the lists, and the narrow receipt; and the texts of amounts and quantities.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/rptrun.h"
#include "report/programs/tests/sample_documents.h"
#include "testsupport/pws_env.h"

namespace {

using page = std::vector<std::string>;

// The sink's text is one block of rows * width characters, so row r begins at r * width with no
// line break between rows. A row that fills its width has no end mark of its own, hence strnlen
// bounded by the width; a shorter one ends at its first zero byte.
void keep(void *context, PWS *, const rpt_state *, const char *text, int32_t rows, int32_t width) {
  page p;
  for (int32_t r = 0; r < rows; ++r) {
    const char *row = text + size_t(r) * width;
    p.emplace_back(row, strnlen(row, size_t(width)));
  }
  static_cast<std::vector<page> *>(context)->push_back(p);
}

// Each test prints the sample invoice into pages, which gains one entry for each page handed to
// the sink.
class forms : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    const rpt_page_sink sink{keep, &pages};
    rpt_set_page_sink(&sink);
    fill_sample_invoice(doc.get(), "1001");
    pws_preamble();
  }
  void TearDown() override {
    // The sink holds the address of pages, so it is taken away before the fixture and its vector
    // are destroyed.
    rpt_set_page_sink(nullptr);
    pws_env::TearDown();
  }
  std::unique_ptr<rpg_document> doc = std::make_unique<rpg_document>();
  std::vector<page> pages;
};

TEST_F(forms, TheInvoiceFormIsAPlainBusinessDocument) {
  rpg_print_document(doc.get(), rpg_form_invoice);
  ASSERT_EQ(pages.size(), 1u);
  const page &p = pages[0];
  ASSERT_EQ(p.size(), 66u);
  const char *top[] = {
      "{{b}}INVOICE                                                             Invoice 1001",
      "                                                                 Date 12/27/2026",
      "                                                                          Page 1",
      "Bill to:                                    Ship to:",
      "  Harbor Supply Co.                           Harbor Supply Warehouse",
      "  12 Dock Street                              4 Mill Road",
      "  Portsmouth, NH 03801                        Dover, NH 03820",
      "",
      "Customer C100           P.O. PO-77                  Terms Net 30",
      "",
      "Item            Description                       Quantity      Price     Amount",
  };
  for (size_t r = 0; r < sizeof top / sizeof top[0]; ++r) EXPECT_EQ(p[r], top[r]) << r;
  // Rows 0 to 10 are the header above and row 11 is its dashed rule, so lines start at row 12.
  // Numbers are placed by their right edge: "312.50" has 6 characters and starts at column 80 - 6
  // = 74.
  EXPECT_EQ(p[12],
            "W-100           Widget, steel                          2.5      12.50     312.50");
  EXPECT_EQ(p[13],
            "B-7             Bracket                                 10       0.25      25.00");
  // Row 14 is the blank row after the lines. Tax and freight print only when not zero, so Total
  // follows Subtotal directly here.
  EXPECT_EQ(p[15],
            "                                                             Subtotal     337.50");
  EXPECT_EQ(p[16],
            "                                                                Total     337.50");
  EXPECT_EQ(p[18], "Terms: Net 30");
  // The footer takes the last 3 of 66 rows, so the body ends at row 62 and the rule stands at 63.
  EXPECT_EQ(p[63], std::string(80, '-'));
  EXPECT_EQ(p[64], std::string(74, ' ') + "Page 1");
}

TEST_F(forms, ManyLinesRunOntoMorePagesUnderTheSameHeader) {
  // Of 63 body rows the header takes 12, leaving 51 for lines: 120 lines fill 51 + 51 + 18, and
  // the totals still fit on the third page.
  doc->line_count = 120;
  // Quantity and price count ten-thousandths and the amount counts hundredths, so each line is 1
  // at 1.00 for 1.00.
  for (int i = 0; i < 120; ++i) doc->lines[i] = {"X", "Part", 10000, 10000, 100};
  rpg_print_document(doc.get(), rpg_form_order);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t n = 0; n < pages.size(); ++n) {
    EXPECT_EQ(pages[n][0].substr(0, 16), "{{b}}SALES ORDER") << n;
    EXPECT_NE(pages[n][2].find("Page " + std::to_string(n + 1)), std::string::npos) << n;
    EXPECT_NE(pages[n][64].find("Page " + std::to_string(n + 1)), std::string::npos) << n;
  }
}

TEST_F(forms, ListsAndTheReceipt) {
  rpg_print_list(doc.get(), 2);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][0].substr(0, 17), "{{b}}PACKING SLIP");
  EXPECT_EQ(pages[0][12],
            "W-100           Widget, steel                                  2.5      ________");
  // keep only appends, so without this pages[0] would still be the packing slip.
  pages.clear();
  // 400.00 is tendered against a total of 337.50, which brings out the Tendered row and the Change
  // row of 62.50.
  doc->paid = 40000;
  rpg_print_receipt(doc.get());
  ASSERT_EQ(pages.size(), 1u);
  const char *receipt[] = {"                 RECEIPT",
                           "               12/27/2026",
                           "Invoice 1001",
                           "Harbor Supply Co.",
                           "----------------------------------------",
                           "Widget, steel",
                           "  2.5 @ 12.50                     312.50"};
  for (size_t r = 0; r < sizeof receipt / sizeof receipt[0]; ++r)
    EXPECT_EQ(pages[0][r], receipt[r]) << r;
  EXPECT_EQ(pages[0][13], "Change                             62.50");
  EXPECT_EQ(pages[0][15], "                Thank you");
  for (const std::string &row : pages[0]) EXPECT_LE(row.size(), 40u);
}

// A line of text alone (a card payment's "Paid ..." line) prints its text, no quantity at no
// price: on the receipt and on the invoice form.
TEST_F(forms, ALineOfTextPrintsItsTextAlone) {
  // With no item and three zeros the line counts as text only; a value in any of those fields
  // would bring back the quantity and price row.
  doc->lines[doc->line_count++] = {"", "Paid $337.50 VISA XXXXXXXXXXXX1111", 0, 0, 0};
  rpg_print_receipt(doc.get());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][9], "Paid $337.50 VISA XXXXXXXXXXXX1111");
  EXPECT_EQ(pages[0][10], "----------------------------------------");
  pages.clear();
  rpg_print_document(doc.get(), rpg_form_invoice);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][14], "                Paid $337.50 VISA XXXXXXXXXXXX1111");
  EXPECT_EQ(pages[0][15], "");
}

// A box line's description is the screen's red separator: the form prints its words, without the
// markup or the dashes, and its amount whole.
TEST_F(forms, ABoxLinePrintsTheBoxAndItsSizeWithoutTheSeparatorsMarkup) {
  doc->line_count = 0;
  // Once the colour groups are out, the text begins with "--", so its dash runs are dropped and
  // one blank is left between "BOX 1" and the size.
  doc->lines[doc->line_count++] = {
      "CTN-12", "{{c=_ired}}----------BOX 1----------{{c=}} 12 x 10 x 8 in", 10000, 15000, 150};
  // This text does not begin with dashes: only its markup groups and the hidden [[...]] part go.
  doc->lines[doc->line_count++] = {"GLOVE-L", "Work {{b}}gloves{{b=}}[[kept back]], large", 40000,
                                   65000, 2600};
  rpg_print_document(doc.get(), rpg_form_invoice);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][12],
            "CTN-12          BOX 1 12 x 10 x 8 in                     1       1.50       1.50");
  EXPECT_EQ(pages[0][13],
            "GLOVE-L         Work gloves, large                       4       6.50      26.00");
  pages.clear();
  rpg_print_receipt(doc.get());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][5], "BOX 1 12 x 10 x 8 in");
}

TEST(texts, MoneyAndQuantities) {
  struct Case {
    int64_t v;
    const char *money, *quantity;
  };
  // The same number is read as hundredths for money and as ten-thousandths for a quantity, whose
  // trailing zeros are dropped: -100050 leaves a fraction of 0050, printed as -10.005. INT64_MIN
  // has no positive int64_t counterpart, so it checks that the sign is taken off without overflow.
  const Case cases[] = {{0, "0.00", "0"},
                        {5, "0.05", "0.0005"},
                        {123456789, "1,234,567.89", "12345.6789"},
                        {-100050, "-1,000.50", "-10.005"},
                        {INT64_MIN, "-92,233,720,368,547,758.08", "-922337203685477.5808"}};
  for (const Case &c : cases) {
    char m[40], q[40];
    rpg_money(c.v, m, sizeof m);
    rpg_quantity(c.v, q, sizeof q);
    EXPECT_STREQ(m, c.money) << c.v;
    EXPECT_STREQ(q, c.quantity) << c.v;
  }
}

}  // namespace
