// PDF417: long division of decimal texts, the error-correction generators, the choice of
// compaction runs, the symbol's shape, refusal of data too large, and symbols read back by a
// real decoder.
#include <string>
#include <vector>

#include "input/barcode.h"
#include "input/pdf417.h"
#include "input/tests/barcode_reader.h"

namespace {

// Tests the PDF417 encoder from its parts up to whole symbols: the decimal division and the
// generator coefficients, then the data codewords, then the rows of the font text, and last
// pictures that a decoder reads back. codewords() returns the data codewords alone, cut to the
// count the encoder reports, so tests can compare them whole or search them with has(). Level and
// column count are passed in and out, with -1 leaving the choice to the encoder, so they are set
// again before each call.
std::vector<int> codewords(const std::string &data) {
  std::vector<int> cw(2000);
  int n = pdf417_codewords(data.c_str(), cw.data(), static_cast<int>(cw.size()));
  cw.resize(static_cast<size_t>(n));
  return cw;
}

bool has(const std::vector<int> &cw, int value) {
  for (int v : cw)
    if (v == value) return true;
  return false;
}

TEST(pdf417, DivideDecimalGivesQuotientAndRemainder) {
  struct Case {
    const char *digits;
    int divisor;
    const char *quotient;
    int remainder;
  };
  const Case cases[] = {
      {"1000", 900, "1", 100},
      {"0", 7, "0", 0},
      {"5", 9, "0", 5},
      {"000123", 10, "12", 3},
      {"123456789012345678901234567890", 900, "137174210013717421001371742", 90},
  };
  for (const Case &c : cases) {
    char q[64];
    // The same variable carries the divisor in and the remainder out, so it needs a copy of the
    // table's value. The quotient comes without leading zeros, but zero itself is still written as
    // one 0.
    int d = c.divisor;
    divide_decimal(c.digits, q, &d);
    EXPECT_STREQ(q, c.quotient) << c.digits;
    EXPECT_EQ(d, c.remainder) << c.digits;
  }
}

TEST(pdf417, GeneratorCoefficientsHaveThePowersOfThreeAsRoots) {
  // Index 0 is the constant term and the leading 1 is not stored. Level 0 is (x - 3)(x - 9) = x² -
  // 12x + 27, and -12 modulo 929 is 917.
  EXPECT_EQ(pdf417_coefficients(0)[0], 27);
  EXPECT_EQ(pdf417_coefficients(0)[1], 917);
  const int level1[] = {522, 568, 723, 809};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pdf417_coefficients(1)[i], level1[i]);
  EXPECT_EQ(pdf417_coefficients(9), nullptr);
  for (int level = 0; level <= 8; ++level) {
    const int *a = pdf417_coefficients(level);
    // Level 0 has 2 coefficients and each level doubles that, up to 512 at level 8.
    int k = 2 << level;
    int root = 1;
    for (int i = 1; i <= k; ++i) {
      root = root * 3 % 929;
      int64_t value = 1;  // the leading coefficient, then Horner
      // For level 0 and root 3: 1 * 3 + 917 = 920, then 920 * 3 + 27 = 2787 = 3 * 929, so the
      // remainder is 0.
      for (int j = k - 1; j >= 0; --j) value = (value * root + a[j]) % 929;
      ASSERT_EQ(value, 0) << "level " << level << " root 3^" << i;
    }
  }
}

TEST(pdf417, RunsAreChosenByLengthAndNeighbours) {
  // Two letters share a codeword as 30 * first + second: A and B give 0 * 30 + 1 = 1, C with the
  // pad gives 2 * 30 + 29 = 89.
  EXPECT_EQ(codewords("ABC"), (std::vector<int>{1, 89})) << "A B, C and the pad 29";
  struct Case {
    const char *data;
    bool numeric;
  };
  const Case cases[] = {
      {"AB1234567", true},                     // 7 digits at the end after text: a numeric run
      {"AB123456", false},                     // 6 stay text
      {"AB12345678CD", true},                  // between two text runs 8 digits are needed
      {"AB1234567CD", false}, {"1234", true},  // the first run is never re-classed
  };
  // 902 is the switch to numeric compaction, so finding it shows that a numeric run was chosen.
  for (const Case &c : cases) EXPECT_EQ(has(codewords(c.data), 902), c.numeric) << c.data;

  std::vector<int> six = codewords("\xE0\xE1\xE2\xE3\xE4\xE5");
  // Six bytes pack into five codewords behind the switch 924. A length that is no multiple of six
  // takes 901 instead, and the seventh byte follows unpacked as its own value.
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(six[0], 924);
  std::vector<int> seven = codewords("\xE0\xE1\xE2\xE3\xE4\xE5\xE6");
  ASSERT_EQ(seven.size(), 7u);
  EXPECT_EQ(seven[0], 901);
  EXPECT_EQ(seven[6], 0xE6);
  // A single byte between texts goes behind the shift 913, and 900 returns to text. The literal is
  // split because C and D are hex digits and would otherwise be read as part of the escape.
  EXPECT_EQ(codewords("AB\xE9"
                      "CD"),
            (std::vector<int>{30 * 0 + 1, 913, 0xE9, 900, 2 * 30 + 3}));
}

TEST(pdf417, LineBreaksBecomeCrLf) {
  std::vector<int> want = codewords("A\r\nB");
  EXPECT_EQ(codewords("A\\RB"), want);
  EXPECT_EQ(codewords("A\\r\\nB"), want) << "a \\N right after \\R belongs to it";
  EXPECT_EQ(codewords("A\\nB"), want);
}

// Rows of the font text: "+*" then left indicator, columns and right indicator, each three
// characters and "*", then "-".
std::vector<std::string> rows_of(const std::string &text) {
  std::vector<std::string> rows;
  for (size_t a = 0; a < text.size();) {
    size_t e = text.find("\r\n", a);
    // Without a further line break e is npos, and substr clips the huge length to the end of the
    // text. A break at the very end adds no empty row.
    rows.push_back(text.substr(a, e - a));
    a = e == std::string::npos ? text.size() : e + 2;
  }
  return rows;
}

TEST(pdf417, ShortTextGivesLevelTwoAndAtLeastThreeRows) {
  std::vector<char> out(barcode_out_max);
  int level = -1, columns = -1;
  ASSERT_EQ(encode_pdf417("Hi", out.data(), static_cast<int>(out.size()), &level, &columns, 3), 0);
  EXPECT_EQ(level, 2);
  EXPECT_GE(columns, 1);
  std::vector<std::string> rows = rows_of(out.data());
  ASSERT_GE(rows.size(), 3u);
  for (const std::string &r : rows) {
    // With one column a row is 2 + 4 * 3 + 1 = 15 characters long.
    EXPECT_EQ(r.size(), 2 + 4 * static_cast<size_t>(columns + 2) + 1);
    EXPECT_EQ(r.substr(0, 2), "+*");
    EXPECT_EQ(r.back(), '-');
  }
  // columns given above 30 become 30
  level = -1;
  columns = 45;
  ASSERT_EQ(encode_pdf417("Hi", out.data(), static_cast<int>(out.size()), &level, &columns, 3), 0);
  EXPECT_EQ(columns, 30);
}

TEST(pdf417, DataTooLargeGivesTwoAndNoText) {
  std::string big(1900, '\xE7');  // byte compaction: about 1,580 codewords
  // Filled with x, so a 0 in front can only have been written by the encoder.
  std::vector<char> out(barcode_out_max, 'x');
  int level = -1, columns = -1;
  EXPECT_EQ(
      encode_pdf417(big.c_str(), out.data(), static_cast<int>(out.size()), &level, &columns, 3),
      pdf417_too_large);
  EXPECT_EQ(out[0], 0);
  // Even three rows of one column need 45 characters, more than the 40 given.
  std::vector<char> small(40, 'x');
  level = columns = -1;
  EXPECT_EQ(
      encode_pdf417("Hello", small.data(), static_cast<int>(small.size()), &level, &columns, 3),
      pdf417_too_large)
      << "a text that does not fit the output";
  EXPECT_EQ(small[0], 0);
}

TEST(pdf417, SymbolsReadBackAsTheirData) {
  std::string text =
      "INVOICE 104522\\RSold to: Harlan Feed & Seed, 1200 County Road 9, Ames IA 50010\\R"
      "Item SEED-CORN-80K qty 14 @ 212.50; Item ALF-VERN-50 qty 3 @ 189.00\\R"
      "Lot 2026-000417-A  Terms: net 30  Phone (515) 555-0142  Order 7781234556677";
  std::string expected;
  for (size_t i = 0; i < text.size(); ++i) {
    // Builds what the decoder should return: each backslash and R becomes CR LF, and the extra
    // step skips the R.
    if (text.compare(i, 2, "\\R") == 0) {
      expected += "\r\n";
      ++i;
    } else {
      expected += text[i];
    }
  }
  struct Case {
    const char *name;
    std::string data, read;
    int factor;
  };
  const Case cases[] = {
      {"pdf417_text", text, expected, 3},
      {"pdf417_x2", text, expected, 2},
      {"pdf417_digits", "12345678901234567890123456789012345678901234567890",
       "12345678901234567890123456789012345678901234567890", 3},
  };
  for (const Case &c : cases) {
    std::vector<char> out(barcode_out_max);
    encode_barcode(c.data.c_str(), out.data(), static_cast<int>(out.size()), c.factor,
                   bc_kind_pdf417);
    // encode_barcode hands back no result here, so an empty output is the sign of a refusal.
    ASSERT_NE(out[0], 0) << c.name;
    std::string png = barcode_png(bc_kind_pdf417, out.data(), c.name, 2, 2 * c.factor);
    barcode_read r = read_barcode_png(png, ZXing::BarcodeFormat::PDF417);
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.read) << c.name;
  }
}

TEST(pdf417, BytesAboveAsciiReadBack) {
  std::string data;
  // Steps of 7 modulo 256 reach each value from 1 to 255 within 300 bytes. The 0 at i = 0 and 256
  // becomes 1, as it would end the C string. A backslash, 92, is followed by 99, so no line-break
  // escape arises.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7 % 256 == 0 ? 1 : i * 7 % 256);
  std::vector<char> out(barcode_out_max);
  int level = -1, columns = -1;
  ASSERT_EQ(
      encode_pdf417(data.c_str(), out.data(), static_cast<int>(out.size()), &level, &columns, 3),
      0);
  std::string png = barcode_png(bc_kind_pdf417, out.data(), "pdf417_bytes", 2, 6);
  barcode_read r = read_barcode_png(png, ZXing::BarcodeFormat::PDF417);
  ASSERT_TRUE(r.ok);
  // "\R" and "\N" never occur in this data, so it goes in as it is
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), data);
}

}  // namespace
