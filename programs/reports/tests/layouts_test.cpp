// The forms as the page sink gets them and as a text file lays them out: the invoice form's
// seller, title, addresses, lines and totals placed by position, a foreign currency named, the
// lists, and the receipt on its roll; and the texts of amounts and quantities.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/rptrun.h"
#include "programs/reports/tests/sample_documents.h"
#include "testsupport/pws_env.h"

namespace {

using page = std::vector<std::string>;

void keep(void *context, PWS *, const rpt_state *, const char *text, int32_t rows, int32_t width) {
  page p;
  for (int32_t r = 0; r < rows; ++r) {
    const char *row = text + size_t(r) * width;
    p.emplace_back(row, strnlen(row, size_t(width)));
  }
  static_cast<std::vector<page> *>(context)->push_back(p);
}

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
    rpt_set_page_sink(nullptr);
    pws_env::TearDown();
  }
  std::unique_ptr<rpg_document> doc = std::make_unique<rpg_document>();
  std::vector<page> pages;
};

// The rows of the last page as a text file lays them out (columns of a tenth of an inch).
std::vector<std::string> plain_rows() {
  std::vector<std::string> out;
  for (int r = 0; r < 100; ++r) out.push_back(rpg_last_page_row(r));
  return out;
}
int row_with(const std::vector<std::string> &rows, const std::string &text) {
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].find(text) != std::string::npos) return int(r);
  return -1;
}

// The invoice as a business form: the seller's block and the title at the top, both lines of
// both names and streets, the terms, the headings and each line in its columns, the totals
// under the amounts, a page number at the foot; half an inch of margin all round.
TEST_F(forms, TheInvoiceFormIsABusinessDocument) {
  std::strcpy(doc->seller.name, "Demo Hardware");
  std::strcpy(doc->seller.line[0], "100 Commerce Way");
  std::strcpy(doc->seller.line[1], "Springfield, IL 62701");
  std::strcpy(doc->bill_to.name2, "Purchasing Dept.");
  std::strcpy(doc->bill_to.line[1], "Pier 4");
  std::strcpy(doc->bill_to.line[2], "Portsmouth, NH 03801");
  std::strcpy(doc->ship_via, "UPS GROUND");
  rpg_print_document(doc.get(), rpg_form_invoice);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 66u);
  const std::vector<std::string> p = plain_rows();
  const char *top[] = {
      "",
      "",
      "",
      "     Demo Hardware                                                       INVOICE",
      "     100 Commerce Way                                               Invoice 1001",
      "     Springfield, IL 62701                                       Date 12/27/2026",
      "                                                                          Page 1",
      "",
      "     Bill to:                             Ship to:",
      "      Harbor Supply Co.                    Harbor Supply Warehouse",
      "      Purchasing Dept.                     4 Mill Road",
      "      12 Dock Street                       Dover, NH 03820",
      "      Pier 4",
      "      Portsmouth, NH 03801",
      "",
      "     Customer C100    P.O. PO-77                  Terms Net 30   Ship via UPS GROUND",
      "",
      "     Item           Description                   Quantity     Price      Amount",
      "     ---------------------------------------------------------------------------",
      "     W-100          Widget, steel                      2.5     12.50      312.50",
      "     B-7            Bracket                             10      0.25       25.00",
      "",
      "                                                            Subtotal      337.50",
      "                                                               Total      337.50",
      "",
      "     Terms: Net 30",
  };
  for (size_t r = 0; r < std::size(top); ++r) EXPECT_EQ(p[r], top[r]) << r;
  EXPECT_EQ(p[61], "     " + std::string(75, '-'));
  EXPECT_EQ(p[62], std::string(74, ' ') + "Page 1");
  // On paper the pieces are placed by position, in inches: amounts end where "Amount" ends,
  // quantities and prices where theirs do, whatever the font measures them.
  const page &m = pages[0];
  EXPECT_NE(m[17].find("{{r8.00}}Amount"), std::string::npos) << m[17];
  EXPECT_NE(m[17].find("{{r5.80}}Quantity"), std::string::npos) << m[17];
  EXPECT_NE(m[19].find("{{r8.00}}312.50"), std::string::npos) << m[19];
  EXPECT_NE(m[19].find("{{r5.80}}2.5"), std::string::npos) << m[19];
  EXPECT_NE(m[23].find("{{r8.00}}337.50"), std::string::npos) << m[23];
  EXPECT_EQ(m[19].rfind("{{x0.50,l1.40}}W-100", 0), 0u) << m[19];
  EXPECT_NE(m[18].find("{{x0.50,hl7.50"), std::string::npos) << "a rule, not dashes: " << m[18];
  for (const std::string &row : m) EXPECT_EQ(row.find("{{x0.00"), std::string::npos) << row;
}

// A document in another currency names it, and its totals are said in it.
TEST_F(forms, ADocumentInAForeignCurrencyNamesIt) {
  std::strcpy(doc->currency, "CAD");
  rpg_print_document(doc.get(), rpg_form_invoice);
  const std::vector<std::string> p = plain_rows();
  EXPECT_GE(row_with(p, "Currency CAD"), 0);
  const int total = row_with(p, "Total CAD");
  ASSERT_GE(total, 0);
  EXPECT_NE(p[size_t(total)].find("337.50"), std::string::npos) << p[size_t(total)];
  pages.clear();
  fill_sample_invoice(doc.get(), "1002");
  rpg_print_document(doc.get(), rpg_form_invoice);
  EXPECT_LT(row_with(plain_rows(), "Currency"), 0) << "the company's own currency goes unsaid";
}

// Names and addresses print every character of the code page as it is.
TEST_F(forms, AccentedNamesPrintAsTheyAre) {
  std::strcpy(doc->bill_to.name, "M\xFCller & S\xF6hne");
  std::strcpy(doc->bill_to.line[1], "50667 K\xF6ln");
  rpg_print_document(doc.get(), rpg_form_invoice);
  const std::vector<std::string> p = plain_rows();
  EXPECT_GE(row_with(p, "M\xFCller & S\xF6hne"), 0);
  EXPECT_GE(row_with(p, "50667 K\xF6ln"), 0);
  bool in_markup = false;
  for (const std::string &row : pages[0])
    in_markup |= row.find("M\xFCller & S\xF6hne") != std::string::npos;
  EXPECT_TRUE(in_markup);
}

TEST_F(forms, ManyLinesRunOntoMorePagesUnderTheSameHeader) {
  doc->line_count = 120;
  for (int i = 0; i < 120; ++i) doc->lines[i] = {"X", "Part", 10000, 10000, 100};
  rpg_print_document(doc.get(), rpg_form_order);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t n = 0; n < pages.size(); ++n) {
    const std::string page_no = "Page " + std::to_string(n + 1);
    EXPECT_NE(pages[n][3].find("SALES ORDER"), std::string::npos) << n;
    EXPECT_NE(pages[n][6].find(page_no), std::string::npos) << n;
    EXPECT_NE(pages[n][62].find(page_no), std::string::npos) << n;
  }
}

TEST_F(forms, ListsAndTheReceipt) {
  rpg_print_list(doc.get(), 2);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> p = plain_rows();
  EXPECT_NE(p[3].find("PACKING SLIP"), std::string::npos) << p[3];
  EXPECT_EQ(p[15],
            "     Item           Description                           Ordered        Shipped");
  EXPECT_EQ(p[17],
            "     W-100          Widget, steel                             2.5       ________");
  pages.clear();
  std::strcpy(doc->seller.name, "Demo Hardware");
  doc->paid = 40000;
  rpg_print_receipt(doc.get());
  ASSERT_EQ(pages.size(), 1u);
  p = plain_rows();
  const char *receipt[] = {"",
                           "",
                           "         Demo Hardware",
                           "",
                           "            RECEIPT",
                           "          12/27/2026",
                           " Invoice 1001",
                           " Harbor Supply Co.",
                           " ----------------------------",
                           " Widget, steel",
                           "   2.5 @ 12.50         312.50"};
  for (size_t r = 0; r < std::size(receipt); ++r) EXPECT_EQ(p[r], receipt[r]) << r;
  const int change = row_with(p, "Change");
  ASSERT_GE(change, 0);
  EXPECT_EQ(p[size_t(change)], " Change                 62.50");
  EXPECT_GE(row_with(p, "Thank you"), 0);
  // It fits the roll: nothing past 3 inches, and its page is as long as it is.
  for (const std::string &row : p) EXPECT_LE(row.size(), 30u) << row;
  EXPECT_EQ(pages[0].size(), size_t(row_with(p, "Thank you") + 3));
}

// A line of text alone (a card payment's "Paid ..." line) prints its text, no quantity at no
// price: on the receipt and on the invoice form.
TEST_F(forms, ALineOfTextPrintsItsTextAlone) {
  doc->lines[doc->line_count++] = {"", "Paid $337.50 VISA XXXXXXXXXXXX1111", 0, 0, 0};
  rpg_print_receipt(doc.get());
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> p = plain_rows();
  const int paid = row_with(p, "Paid $337.50");
  ASSERT_GE(paid, 0);
  EXPECT_EQ(p[size_t(paid)], " Paid $337.50 VISA XXXXXXXXXXXX1111");
  EXPECT_EQ(p[size_t(paid) + 1], " ----------------------------");
  pages.clear();
  rpg_print_document(doc.get(), rpg_form_invoice);
  ASSERT_EQ(pages.size(), 1u);
  p = plain_rows();
  EXPECT_EQ(p[19], "                    Paid $337.50 VISA XXXXXXXXXXXX1111");
  EXPECT_EQ(p[20], "");
}

// A box line's description is the screen's red separator: the form prints its words, without the
// markup or the dashes, and its amount whole.
TEST_F(forms, ABoxLinePrintsTheBoxAndItsSizeWithoutTheSeparatorsMarkup) {
  doc->line_count = 0;
  doc->lines[doc->line_count++] = {
      "CTN-12", "{{c=_ired}}----------BOX 1----------{{c=}} 12 x 10 x 8 in", 10000, 15000, 150};
  doc->lines[doc->line_count++] = {"GLOVE-L", "Work {{b}}gloves{{b=}}[[kept back]], large", 40000,
                                   65000, 2600};
  rpg_print_document(doc.get(), rpg_form_invoice);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> p = plain_rows();
  EXPECT_EQ(p[17],
            "     CTN-12         BOX 1 12 x 10 x 8 in                 1      1.50        1.50");
  EXPECT_EQ(p[18],
            "     GLOVE-L        Work gloves, large                   4      6.50       26.00");
  for (const std::string &row : pages[0]) EXPECT_EQ(row.find("ired"), std::string::npos) << row;
  pages.clear();
  rpg_print_receipt(doc.get());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GE(row_with(plain_rows(), " BOX 1 12 x 10 x 8 in"), 0);
}

TEST(texts, MoneyAndQuantities) {
  struct Case {
    int64_t v;
    const char *money, *quantity;
  };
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
