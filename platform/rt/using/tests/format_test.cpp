// Picture-mask formatting: number fields, quoted pictures, '~' and '!' fields, markup, and the
// bound on the output buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "rt/using.h"

namespace {

// Feeds using_format a mask and value texts and compares the result with an exact expected string,
// blanks included. Most tests hold a table of rows that RUN passes to run_cases, which formats
// each row through fmt and checks it. The last three tests call using_format directly, because
// they need a buffer of their own: one that is also a value, one that must stay unchanged, or one
// of a chosen size.
struct Case {
  const char *mask;
  const char *v1;  // null: no value at all
  // Reached only when v1 is not null: reading stops at the first null, so a row with fewer values
  // leaves the rest null.
  const char *v2;
  const char *v3;
  const char *want;
};

// The default max is one less than the buffer, which leaves the last byte for the terminator.
std::string fmt(const Case &c, int max = 299) {
  char out[300];
  // With no zero byte in the buffer beforehand, a missing terminator shows up as trailing Z's in
  // the comparison.
  std::memset(out, 'Z', sizeof out);
  // The closing null ends the list even when all three values are set; the cast gives it the type
  // that va_arg reads.
  using_format(max, c.mask, out, c.v1, c.v2, c.v3, static_cast<const char *>(nullptr));
  return out;
}

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row.
void run_cases(const Case *cases, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const Case &c = cases[i];
    EXPECT_EQ(fmt(c), c.want) << "mask \"" << c.mask << "\" value \"" << (c.v1 ? c.v1 : "(none)")
                              << "\"";
  }
}

// Takes the array itself, not a pointer to it, since sizeof supplies the row count.
#define RUN(cases) run_cases(cases, sizeof(cases) / sizeof(cases[0]))

// "-0" loses its sign because nothing but zeros is left to print. "2.5" has a 5 just past the zero
// decimals kept, so 2 becomes 3.
TEST(UsingFormat, WholeNumbers) {
  const Case cases[] = {
      {"#####", "123", nullptr, nullptr, "  123"},
      {"#####", "0", nullptr, nullptr, "    0"},
      {"#####", "-0", nullptr, nullptr, "    0"},
      {"#####", "00042", nullptr, nullptr, "   42"},
      {"#####", "  42 ", nullptr, nullptr, "   42"},
      {"#####", "+42", nullptr, nullptr, "   42"},
      {"#####", "", nullptr, nullptr, "     "},
      {"#####", "   ", nullptr, nullptr, "     "},
      {"#####", nullptr, nullptr, nullptr, "     "},
      {"#####", "2.5", nullptr, nullptr, "    3"},  // a decimal text rounds to the mask
      {"#######################", "123456789012345678901", nullptr, nullptr,
       "  123456789012345678901"},  // wider than 64 bits: digits are never parsed to a word
  };
  RUN(cases);
}

// Digits fill the slots from the right, and a comma is printed only if a digit is still to come:
// "123" uses the last three slots and stops before the comma. The blank ending the 19-character
// result is the unused sign position.
TEST(UsingFormat, ThousandsSeparators) {
  const Case cases[] = {
      {"#,###,###", "1234567", nullptr, nullptr, "1,234,567"},
      {"#,###,###", "1234", nullptr, nullptr, "    1,234"},
      {"#,###,###", "123", nullptr, nullptr, "      123"},
      {"#,###,###", "0", nullptr, nullptr, "        0"},
      {"###,###,###,###^##-", "123456789012", nullptr, nullptr, "  1,234,567,890.12 "},
      {"###,###,###^####", "123456789", nullptr, nullptr, "     12,345.6789"},
  };
  RUN(cases);
}

// Without a point the text is a scaled integer: "5" is padded to "05", all of it decimals, and the
// empty integer part prints as 0. "9.999" is cut to 9.99 and rounded up as the digits 999, giving
// 1000, hence 10.00.
TEST(UsingFormat, Decimals) {
  const Case cases[] = {
      {"###^##", "12345", nullptr, nullptr, "123.45"},
      {"###^##", "5", nullptr, nullptr, "  0.05"},
      {"###^##", "0", nullptr, nullptr, "  0.00"},
      {"###^##", "-5", nullptr, nullptr, " -0.05"},
      {"##^####", "123456", nullptr, nullptr, "12.3456"},
      {"##^####", "7", nullptr, nullptr, " 0.0007"},
      {"$$^##", "5", nullptr, nullptr, " $.05"},  // no integer slot: no leading zero
      // A value with its own point is a decimal text, rounded half up to the decimals.
      {"###^##", "12.5", nullptr, nullptr, " 12.50"},
      {"###^##", "12.345", nullptr, nullptr, " 12.35"},
      {"###^##", "12.344", nullptr, nullptr, " 12.34"},
      {"###^##", "9.999", nullptr, nullptr, " 10.00"},
      {"###^##", "-0.001", nullptr, nullptr, "  0.00"},
      {"###^##", ".5", nullptr, nullptr, "  0.50"},
      // '.' before a '#' is a decimal point as '^' is.
      {"########.##", "12345", nullptr, nullptr, "     123.45"},
      {"#########^##", "100", nullptr, nullptr, "        1.00"},
  };
  RUN(cases);
}

// "$$" adds two positions but no digit slot: one for the dollar sign, the other for a leading
// minus or a blank. A minus may also land on an unused comma position, as in " -123,456.78".
TEST(UsingFormat, DollarAndSigns) {
  const Case cases[] = {
      {"$$###,###^##", "123456", nullptr, nullptr, "   $1,234.56"},
      {"$$###,###^##", "5", nullptr, nullptr, "       $0.05"},
      {"$$###,###^##", "-123456", nullptr, nullptr, "  -$1,234.56"},
      {"$$###^##", "99999", nullptr, nullptr, " $999.99"},
      {"$$#########^####", "12345678", nullptr, nullptr, "      $1234.5678"},
      {"$$###^##-", "-12345", nullptr, nullptr, " $123.45-"},
      {"###^##-", "-12345", nullptr, nullptr, "123.45-"},
      {"###^##-", "12345", nullptr, nullptr, "123.45 "},
      {"###^##-", "0", nullptr, nullptr, "  0.00 "},
      {"####^##", "-12345", nullptr, nullptr, "-123.45"},
      {"#,###,###^##", "-123456", nullptr, nullptr, "   -1,234.56"},
      {"#,###,###^##", "-12345678", nullptr, nullptr, " -123,456.78"},
  };
  RUN(cases);
}

// Stars replace the whole field, sign position included, but not the text around it. "999.995"
// rounds to 1000.00, four digits for three slots.
TEST(UsingFormat, TooWideOrNotANumberFillsWithStars) {
  const Case cases[] = {
      {"###", "1234", nullptr, nullptr, "***"},
      {"###^##", "123456", nullptr, nullptr, "******"},
      {"###^##", "-12345", nullptr, nullptr, "******"},    // no room for the leading minus
      {"###^##-", "-12345", nullptr, nullptr, "123.45-"},  // the sign has its own place
      {"#,###", "12345", nullptr, nullptr, "*****"},
      {"#,###,###^##", "-123456789", nullptr, nullptr, "************"},
      {"$$###", "1234", nullptr, nullptr, "*****"},
      {"###^##", "999.995", nullptr, nullptr, "******"},  // rounding carries past the width
      {"###", "abc", nullptr, nullptr, "***"},
      {"###", "-", nullptr, nullptr, "***"},
      {"###", "12x", nullptr, nullptr, "***"},
      {"[###]", "1234", nullptr, nullptr, "[***]"},
  };
  RUN(cases);
}

// The quote marks are themselves character positions, so the eight-character date mask takes six
// characters and keeps its two slashes. An empty value blanks the slashes too, while a short one
// keeps them.
TEST(UsingFormat, QuotedPictures) {
  const Case cases[] = {
      {"' /  / '", "123199", nullptr, nullptr, "12/31/99"},
      {"' /  /   '", "12311999", nullptr, nullptr, "12/31/1999"},
      {"`  -  -   `", "123456789", nullptr, nullptr, "123-45-6789"},
      {"Last Purch: ' /  /   '", "01022024", nullptr, nullptr, "Last Purch: 01/02/2024"},
      {"' /  / '", "1231", nullptr, nullptr, "12/31/  "},      // short value: blanks
      {"' /  / '", "12319999", nullptr, nullptr, "12/31/99"},  // extra characters dropped
      {"' /  / '", "", nullptr, nullptr, "        "},          // empty date stays blank
      {"' /  / '", nullptr, nullptr, nullptr, "        "},
      {"' '' '", "5", "12", nullptr, "5  12 "},          // two pictures side by side
      {"`(`   `)`", "AB", "CDE", nullptr, "A(B   C)D"},  // a backquote field each side
      {"'#,^'", "xyz", nullptr, nullptr, "x#,^y"},       // field characters are plain
      {"Bob's ##", "5", nullptr, nullptr, "Bob's  5"},   // no closing quote: plain text
  };
  RUN(cases);
}

// An empty value adds nothing at '~' but one blank at '!', and a number field keeps its full width
// in blanks.
TEST(UsingFormat, TextFieldsAndSeveralValues) {
  const Case cases[] = {
      {"Name: ~.", "Smith", nullptr, nullptr, "Name: Smith."},
      {"~", "", nullptr, nullptr, ""},
      {"[~]", nullptr, nullptr, nullptr, "[]"},
      {"!-!", "AB", "C", nullptr, "A-C"},
      {"!|", "", nullptr, nullptr, " |"},
      {"# ## ###", "1", "2", "3", "1  2   3"},
      {"## ##", "1", nullptr, nullptr, " 1   "},  // the values ran out
      {"~ ' /  / ' ###^##", "Ann", "010299", "1050", "Ann 01/02/99  10.50"},
      {"###,###,###,###^#### !", "123456", nullptr, nullptr, "             12.3456  "},
      {"##", "1", "2", "3", " 1"},  // extra values are not used
  };
  RUN(cases);
}

// Closed markup is copied before number fields are looked for, so the '#' in a colour uses up no
// value. A single '$' opens no field.
TEST(UsingFormat, MarkupAndPlainCharactersAreCopied) {
  const Case cases[] = {
      {"{{c=#ff0000,s=12}}###", "7", nullptr, nullptr, "{{c=#ff0000,s=12}}  7"},
      {"{{x1,l5}}~{{c=}}", "ab", nullptr, nullptr, "{{x1,l5}}ab{{c=}}"},
      {"{{#", "7", nullptr, nullptr, "{{7"},  // unclosed: not markup
      {"Total: $ ###", "5", nullptr, nullptr, "Total: $   5"},
      {"a,b^c-d.e $", nullptr, nullptr, nullptr, "a,b^c-d.e $"},
      {"\xE9\xFF\xFE", nullptr, nullptr, nullptr, "\xE9\xFF\xFE"},
      {"", "1", nullptr, nullptr, ""},
  };
  RUN(cases);
}

TEST(UsingFormat, ValueMayBeTheOutputBuffer) {
  char buf[32] = "123199";
  EXPECT_STREQ(using_format(31, "' /  / '", buf, buf, static_cast<const char *>(nullptr)),
               "12/31/99");
  // The first call replaced the value with its own result, so it has to be set again.
  std::strcpy(buf, "12345");
  // Both fields follow plain text: writing straight into buf would destroy "12345" before either
  // one reads it.
  using_format(31, "Amount ###^##, again ~", buf, buf, buf, static_cast<const char *>(nullptr));
  EXPECT_STREQ(buf, "Amount 123.45, again 12345");
}

TEST(UsingFormat, BadArguments) {
  char out[8] = "keep";
  // A negative max leaves no room even for the terminator, so the buffer must keep its text.
  EXPECT_EQ(using_format(-1, "###", out, "1", static_cast<const char *>(nullptr)), out);
  EXPECT_STREQ(out, "keep");
  EXPECT_STREQ(using_format(7, nullptr, out, "1", static_cast<const char *>(nullptr)), "");
  EXPECT_EQ(using_format(7, "###", nullptr, "1", static_cast<const char *>(nullptr)), nullptr);
}

// The buffer holds exactly max + 1 bytes (the sanitizer build catches any write past it), and a
// second, larger buffer shows the bytes beyond stay untouched in the plain build.
TEST(UsingFormat, NeverWritesPastMax) {
  // Longer than every max tried below, yet short enough for the reference buffer; it must outlive
  // the rows, which hold pointers into it.
  const std::string long_text(500, 'q');
  struct Bound {
    const char *mask;
    const char *value;
  };
  const Bound bounds[] = {
      {"#########", "123"},
      {"~", long_text.c_str()},
      {"' /  /   '", "12311999"},
      {"ab{{c=red}}~", long_text.c_str()},
      {"$$###,###,###^##-", "-123456789"},
  };
  for (const Bound &b : bounds) {
    char full[1024];
    // The uncut reference: the longest row gives 2 + 9 + 500 = 511 characters, well under 1023.
    using_format(1023, b.mask, full, b.value, static_cast<const char *>(nullptr));
    // 0 leaves room for the terminator alone, 5 cuts inside the markup ("ab{{c"), and 40 holds the
    // number and date rows whole.
    for (int max : {0, 1, 3, 5, 10, 40}) {
      auto exact = std::make_unique<char[]>(max + 1);
      using_format(max, b.mask, exact.get(), b.value, static_cast<const char *>(nullptr));
      // substr returns the whole text when it is shorter than max, so one check serves both cut
      // and uncut results.
      EXPECT_EQ(std::string(exact.get()), std::string(full).substr(0, max))
          << b.mask << " max " << max;

      char guarded[64];
      std::memset(guarded, '#', sizeof guarded);
      using_format(max, b.mask, guarded, b.value, static_cast<const char *>(nullptr));
      EXPECT_LE(std::strlen(guarded), static_cast<size_t>(max));
      // Index max may hold the terminator, so the untouched bytes start one later.
      for (size_t i = max + 1; i < sizeof guarded; i++) {
        ASSERT_EQ(guarded[i], '#') << b.mask << " max " << max << " byte " << i;
      }
    }
  }
}

}  // namespace
