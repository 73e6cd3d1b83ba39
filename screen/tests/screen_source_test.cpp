// Screen source compiler: the sample's record field by field, event mnemonics and targets as
// numbers, the faults it refuses with their file and line, and ordinals resolved later; a
// modification source filed and applied by load_screen_mods, and a bitmap source filed and
// found by its name key with its image bytes whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "common/record.h"
#include "global_block.h"
#include "prompt_record.h"
#include "record/writes.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/run/functions.h"
#include "screen/run/screen_library.h"
#include "testsupport/db_fixture.h"
#include "testsupport/pws_env.h"

namespace {

// VANTA_SOURCE_DIR must be defined by the build as a string literal. Wrapping it in std::string
// makes each + a string concatenation, and the same path text comes back later as the prefix of a
// record's origin.
const std::string sample_path = std::string(VANTA_SOURCE_DIR) + "/data/screens/sample.scr";
const std::string samplemod_path = std::string(VANTA_SOURCE_DIR) + "/data/screens/samplemod.mod";
const std::string samplelogo_path = std::string(VANTA_SOURCE_DIR) + "/data/screens/samplelogo.scr";
const std::string samplelogo_bmp = std::string(VANTA_SOURCE_DIR) + "/data/bitmaps/samplelogo.bmp";

// One element as a string (up to 0xFF or NUL).
std::string elem(memory_module *r, int16_t field, int16_t element) {
  // Only 0xFF and NUL end the text, so a 0xFE inside an element is kept and a prompt with several
  // entries comes back as one string. The pointer must not be null, since std::strcspn reads it
  // unchecked.
  const char *t = fld_text(r, field, element);
  return std::string(t, std::strcspn(t, "\xFF"));
}

// Ordinals of the exports the sample names, as the libraries' tables would give them.
int table_resolver(void *context, uint16_t library, const char *handler, uint16_t *ordinal) {
  // The answer has three values: 1 with *ordinal set, 0 when the library is known but has no such
  // export, -1 when the library itself is unknown. Library 20 with handler "ini" is looked up as
  // "20,ini". On 0 and -1 *ordinal is left alone.
  const auto *table = static_cast<const std::map<std::string, uint16_t> *>(context);
  const std::string key = std::to_string(library) + "," + handler;
  auto it = table->find(key);
  if (it == table->end()) return library == 20 ? 0 : -1;  // billing is known, others are not
  *ordinal = it->second;
  return 1;
}

// Each test gets its own output, which gathers records, errors and pending ordinals across compile
// calls. Tests that loop over sources free it between cases; tests about clashes between sources
// leave it filled on purpose.
class screen_source : public ::testing::Test {
 protected:
  void SetUp() override { scr_output_init(&out); }
  void TearDown() override { scr_output_free(&out); }

  // The two nulls mean no resolver and no context, so ordinals of program libraries stay pending
  // instead of being looked up.
  int compile(const std::string &text, const char *file = "t.scr") {
    return scr_compile_text(&out, file, text.data(), text.size(), nullptr, nullptr);
  }
  std::string errors() const {
    std::string s;
    for (uint32_t i = 0; i < out.error_count; ++i) s += std::string(out.errors[i]) + "\n";
    return s;
  }
  // EXPECT is used because the ASSERT macros return void and cannot stand in a function with a
  // result. A wrong count is therefore reported but the first record is still returned; only an
  // empty output gives null. The record belongs to out and dies with scr_output_free.
  memory_module *only_record() {
    EXPECT_EQ(out.count, 1u) << errors();
    return out.count ? out.records[0].mmd : nullptr;
  }

  scr_output out;
};

TEST_F(screen_source, SampleCompilesToARecordOfItsFields) {
  ASSERT_EQ(scr_compile_file(&out, sample_path.c_str(), nullptr, nullptr), scr_ok) << errors();
  memory_module *r = only_record();
  ASSERT_NE(r, nullptr);
  const scr_record &rec = out.records[0];
  EXPECT_EQ(rec.kind, scr_kind_screen);
  EXPECT_EQ(rec.number, 9001);
  EXPECT_STREQ(rec.name, "SAMPLE");
  EXPECT_EQ(std::string(rec.origin), sample_path + ":3");

  EXPECT_EQ(elem(r, scr_field::name, 1), "SAMPLE");
  EXPECT_EQ(elem(r, scr_field::name, 2), "DLL: billing");
  EXPECT_EQ(fld_dint(r, scr_field::screen_flags_item, 2), scr_flag_no_esc);
  EXPECT_EQ(fld_dint(r, scr_field::start_item, 2), 2) << "start CUST";
  EXPECT_EQ(fld_text_count(r, scr_field::patch_text), 8);
  EXPECT_EQ(elem(r, scr_field::label, 8), "BAR");

  // The screen's entries: target text, then the five lists element by element.
  // The screen library's own exports are known when the source is compiled; the program's
  // ordinals are not, until its library is loaded.
  struct screen_entry {
    const char *name, *f1, *f2, *ordinal, *mask;
  };
  // The masks are decimal: 4194304 is 0x400000 and 8388608 is 0x800000, two of the screen event
  // bits, while 536879104 is 0x20002000, the key bit 0x2000 with key 327 in the top seven bits,
  // (327 - 311) << 25.
  const screen_entry entries[] = {{"billing,ini", "0", "20", "0", "4194304"},
                                  {"billing,quit", "0", "20", "0", "8388608"},
                                  {"screen,do_task", "0", "2", "120", "536879104"}};
  // Elements count from 1 and the array from 0. One index picks the same entry from each list, so
  // the lists must stay in step.
  for (int16_t i = 1; i <= 3; ++i) {
    const screen_entry &e = entries[i - 1];
    EXPECT_EQ(elem(r, scr_field::func_names, i), e.name);
    EXPECT_EQ(elem(r, 3, i), e.f1);
    EXPECT_EQ(elem(r, 4, i), e.f2);
    EXPECT_EQ(elem(r, 5, i), e.ordinal) << e.name;
    EXPECT_EQ(elem(r, 7, i), e.mask);
  }

  // A prompt's entries share one element per list, separated by 0xFE.
  const int16_t cust = 2, item = 4;
  // The literal is split because a hex escape takes as many hex digits as follow it: "\xFE20"
  // would be read as one oversized escape. Where a character such as '-' follows, no split is
  // needed.
  EXPECT_EQ(elem(r, 25, cust),
            "20\xFE"
            "20");
  // The first entry has no text, yet its separator is written. Without it CUST/1 would move to the
  // first position and be paired with the wrong entry's numbers and mask.
  EXPECT_EQ(elem(r, 27, cust),
            "\xFE"
            "CUST/1");
  EXPECT_EQ(elem(r, 28, cust),
            "16777216\xFE"
            "262153");
  // The second entry opens a screen: -1 stands where a library number would, and the third number,
  // 9002 in the next list, is the screen to open rather than an ordinal.
  EXPECT_EQ(elem(r, 25, item), "20\xFE-1");
  EXPECT_EQ(elem(r, 26, item),
            "0\xFE"
            "9002");
  // 7 is enter, down and up together. Key 380 gives (380 - 311) << 25 | 0x2000 = 0x8A002000, which
  // as a signed 32-bit number is -1979703296.
  EXPECT_EQ(elem(r, 28, item), "7\xFE-1979703296") << "key 380 sets bit 31";

  struct prompt_field {
    int16_t field, element;
    const char *text;
  };
  // Both flag words share one decimal number with flags2 in the upper 32 bits, so prompt 8 has
  // (0x2 << 32) + 0x80004000 = 8589934592 + 2147500032 = 10737434624. Patch fields given for
  // prompt 1 only are checked there, and the empty patch_width of prompt 7 shows nothing is copied
  // into it.
  const prompt_field fields[] = {
      {scr_field::flags, 2, "64"},
      {scr_field::flags, 8, "10737434624"},  // vscroll: 0x80004000 and flags2 0x2
      {scr_field::group, 4, "4"},
      {scr_field::group, 6, "4"},
      {scr_field::order, 2, "4"},
      {scr_field::page, 7, "2,3"},
      {scr_field::fill_char, 4, "_"},
      {scr_field::visibility, 7, "-"},
      {scr_field::default_value, 3, "[0]"},
      {scr_field::help, 2,
       "Who the order is for.\xFE"
       "F2 looks a customer up."},
      {scr_field::patch_width, 7, ""},  // left to prompt 1's
      {scr_field::patch_font, 1, "Arial"},
      {scr_field::patch_colour1, 1, "128"},
      {scr_field::tooltip(item), 1, "The item of the first line"},
  };
  for (const prompt_field &f : fields)
    EXPECT_EQ(elem(r, f.field, f.element), f.text) << "field " << f.field << "." << f.element;
  // The eight are the billing exports: ini, quit, customer_enter, customer, check_date, item,
  // quantity and price. do_task is not among them, because its ordinal 120 is filled in during the
  // compile.
  EXPECT_EQ(out.pending_count, 8u);
}

// A key is stored as its distance from 311 in the top seven bits plus the bit 0x2000. Key 311 thus
// adds only 0x2000, and key 438, at distance 127, fills the whole range: 127 << 25 is 0xFE000000.
// Mnemonics may be parted by spaces or commas, and a plain hex number is accepted in their place.
TEST_F(screen_source, EventMnemonicsGiveTheirMaskBits) {
  struct mask_case {
    const char *events;
    int64_t mask;
  };
  // The mask is kept as a signed 32-bit number, so a key with bit 31 set is written as negative
  // text: 0xFE002001 becomes -33546239. The cast to int32_t before widening to int64_t gives the
  // expected value the same sign.
  const mask_case cases[] = {
      {"enter", 0x1},
      {"down up", 0x6},
      {"tab, back esc", 0x38},
      {"home pgup pgdn end exit", 0x13C0},
      {"ev11 ev12", 0xC00},
      {"key:311", 0x2000},
      {"key:438 enter", static_cast<int32_t>(0xFE002001u)},
      {"changed unchanged filled blank", 0x3C000},
      {"if-changed if-unchanged if-filled if-blank", 0x3C0000},
      {"sn se pe", 0x1C00000},
      {"0x40001", 0x40001},
      {"any", 0},
  };
  for (const mask_case &c : cases) {
    // Each case compiles another screen S. Without the free, the second one would be refused as
    // already defined, and only_record would count more than one record.
    scr_output_free(&out);
    const std::string src =
        std::string("screen S\nprompt A\n  text a\n  when (") + c.events + ") #0,1,2\n";
    ASSERT_EQ(compile(src), scr_ok) << c.events << "\n" << errors();
    EXPECT_EQ(elem(only_record(), 28, 1), std::to_string(c.mask)) << c.events;
  }
}

// A named export gives 0, the library's number and a 0 that waits for its ordinal; open,
// open-flagged and run use -1, -2 and -3 in the library's place; a # target gives its three
// numbers as written. The library name matches in either case and with or without .dll. Only the
// named exports leave something pending.
TEST_F(screen_source, TargetsGiveTheirThreeNumbers) {
  struct target_case {
    const char *target;
    const char *f1, *f2, *f3;
    uint32_t pending;
  };
  const target_case cases[] = {
      {"billing,ini", "0", "20", "0", 1}, {"BILLING.dll,ini", "0", "20", "0", 1},
      {"open 12", "0", "-1", "12", 0},    {"open-flagged 12", "0", "-2", "12", 0},
      {"run", "0", "-3", "0", 0},         {"#1,28,-5", "1", "28", "-5", 0},
  };
  for (const target_case &c : cases) {
    scr_output_free(&out);
    const std::string src =
        std::string("screen S\nprompt A\n  text a\n  when (enter) ") + c.target + " a/b\n";
    ASSERT_EQ(compile(src), scr_ok) << c.target << "\n" << errors();
    // For a prompt the numbers land in fields 24 to 26 and the text after the target in 27; the
    // screen's own entries use other fields.
    memory_module *r = only_record();
    EXPECT_EQ(elem(r, 24, 1), c.f1) << c.target;
    EXPECT_EQ(elem(r, 25, 1), c.f2) << c.target;
    EXPECT_EQ(elem(r, 26, 1), c.f3) << c.target;
    EXPECT_EQ(elem(r, 27, 1), "a/b") << c.target;
    EXPECT_EQ(out.pending_count, c.pending) << c.target;
  }
}

// n copies of a line.
std::string lines(const std::string &line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

TEST_F(screen_source, FaultsAreRefusedWithFileAndLine) {
  const std::string head = "screen S\nprompt A\n  text a\n";  // the prompt's lines start at 4
  std::string many_prompts = "screen S\n";
  for (int i = 0; i < 511; ++i) many_prompts += "prompt\n  text t\n";
  struct fault {
    std::string source;
    int line;
    const char *says;
  };
  // A list's length is its digits plus one separator between entries. Eleven 5-digit ordinals take
  // 55 + 10 = 65 characters, where ten take exactly 59. Seventeen times "20" takes 34 + 16 = 50.
  // Sixty-three 7-digit masks take 441 + 62 = 503, where sixty-two take 495 and still fit in 499.
  // The line reported is that of the entry that goes over.
  const fault faults[] = {
      {"screen S\nprompt ABCDEFGHIJ\n  text a\n", 2, "label ABCDEFGHIJ is longer than 9"},
      {head + "prompt a\n  text b\n", 4, "label A is used twice (first at line 2)"},
      {many_prompts, 2 + 2 * 510, "more than 510 prompts"},
      // Ordinals not known yet count 5 digits: the 11th entry passes list 3's 59 characters.
      {head + lines("  when (enter) billing,x\n", 11), 14, "third numbers of its entries take 65"},
      {head + lines("  when (enter) #0,20,1\n", 17), 20, "second numbers of its entries take 50"},
      {"screen S\n" + lines("when (sn) billing,x\n", 63) + "prompt A\n  text a\n", 64,
       "the screen: the masks of its entries take 503 characters; the runner holds 499"},
      {head + "  when (enter) billing,x " + std::string(80, 'z') + "\n", 4,
       "80 characters; the runner passes at most 79"},
      {head + "  when (enter) nolib,x\n", 4, "unknown library nolib"},
      {head + "  when (bogus) billing,x\n", 4, "unknown event bogus"},
      {head + "  when (key:380 key:381) billing,x\n", 4, "one key only"},
      {head + "  when enter billing,x\n", 4, "in parentheses"},
      {head + "  colour 3\n", 4, "unknown prompt key colour"},
      {head + "  text b\n", 4, "already given at line 3"},
      {head + "  field 8 b\n", 4, "field 8 has a key of its own"},
      {head + "  page 2,100\n", 4, "pages of a list are numbers from 1 to 99"},
      {head + "  patch 10 70000\n", 4, "70000 is not a number from 0 to 65535"},
      {head + "  help \"open\n", 4, "no closing quote"},
      {head + "  text2 \xFF\n", 4, "separators"},
      {head + "  next NOPE\n", 4, "next: no prompt is labelled NOPE"},
      {head + "  group A\nprompt B\n  text b\nprompt C\n  text c\n  group A\n", 9,
       "the one before this is not in it"},
      {"number 5\nscreen S\nprompt A\n  text a\n", 1, "the screen line must come first"},
      {"prompt A\n", 1, "the screen line must come first"},
      {"screen S\nprompt\n", 2, "only prompt needs a text or a picture"},
      {"screen " + std::string(31, 'N') + "\nprompt A\n  text a\n", 1, "longer than 30"},
  };
  // The output is emptied first, so an error text found below comes from this source and not from
  // an earlier case.
  for (const fault &f : faults) {
    scr_output_free(&out);
    EXPECT_EQ(compile(f.source), scr_bad_source) << f.says;
    EXPECT_EQ(out.count, 0u) << f.says << ": nothing of a faulty source is kept";
    const std::string want = "t.scr:" + std::to_string(f.line) + ": ";
    EXPECT_NE(errors().find(want), std::string::npos) << f.says << "\n" << errors();
    EXPECT_NE(errors().find(f.says), std::string::npos) << f.says << "\n" << errors();
  }
}

TEST_F(screen_source, EveryFaultIsReportedNotOnlyTheFirst) {
  EXPECT_EQ(compile("screen S\nprompt A\n  text a\n  bogus\nprompt A\n  page x\n"), scr_bad_source);
  EXPECT_EQ(out.error_count, 3u) << errors();
}

// The accepting side of the prompt limit. The labels P0, P1 and so on are distinct and well under
// the 9-character limit, so the number of prompts is the only thing under test.
TEST_F(screen_source, ExactlyFiveHundredTenPromptsAreAccepted) {
  std::string src = "screen S\n";
  for (int i = 0; i < scr_max_prompts; ++i) src += "prompt P" + std::to_string(i) + "\n  text t\n";
  ASSERT_EQ(compile(src), scr_ok) << errors();
  EXPECT_EQ(fld_text_count(only_record(), scr_field::patch_text), scr_max_prompts);
}

// Output is deliberately not freed between the three compiles, because the clash is looked for
// among records already held. Names are compared without regard to case, and a refused source
// leaves the earlier record in place, so the count stays 1.
TEST_F(screen_source, AScreenNameOrNumberIsCompiledOnce) {
  ASSERT_EQ(compile("screen S\nnumber 5\nprompt A\n  text a\n", "a.scr"), scr_ok);
  EXPECT_EQ(compile("screen s\nprompt A\n  text a\n", "b.scr"), scr_bad_source);
  EXPECT_NE(errors().find("b.scr:1: screen S is already defined at a.scr:1"), std::string::npos)
      << errors();
  EXPECT_EQ(compile("screen T\nnumber 5\nprompt A\n  text a\n", "c.scr"), scr_bad_source);
  EXPECT_NE(errors().find("c.scr:1: screen number 5 is already taken by S"), std::string::npos)
      << errors();
  EXPECT_EQ(out.count, 1u);
}

TEST_F(screen_source, TooltipsKeepToTheirOwnFields) {
  // The tips of prompts 2 to 5 once fell on fields 100 to 103, the follow-on prompt, first
  // line, visibility and saved flags: those stay as the source gives them.
  std::string src = "screen S\n";
  for (const char *label : {"A", "B", "C", "D", "E"})
    src += std::string("prompt ") + label + "\n  text t\n  tip 2 tip of " + label + "\n";
  // Added after the loop, this line belongs to the last prompt, E. The label is turned into the
  // number of the prompt it names, so element 5 of the order list holds "1".
  src += "  next A\n";
  ASSERT_EQ(compile(src), scr_ok) << errors();
  memory_module *r = only_record();
  EXPECT_EQ(fld_text_count(r, scr_field::order), 5);
  EXPECT_EQ(elem(r, scr_field::order, 5), "1");
  // No prompt gives any of these, so their lists must have no elements at all; a tip written there
  // would make the count non-zero.
  for (int16_t f : {scr_field::top_line, scr_field::visibility, scr_field::flags_saved})
    EXPECT_EQ(fld_text_count(r, f), 0) << f;
  // Each prompt has its own tooltip field, and the 2 in "tip 2" picks the element within it.
  // Element 1 therefore stays empty and the text stands in element 2.
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(elem(r, scr_field::tooltip(n), 1), "") << n;
    EXPECT_EQ(elem(r, scr_field::tooltip(n), 2), "tip of " + std::string(1, "ABCDE"[n - 1])) << n;
  }
}

TEST_F(screen_source, KeyTextsLandOnTheFieldsTheFieldEditorReads) {
  // The edit loop hands field 29 to the field editor as the allowed characters (the same list
  // a one-character prompt cycles through), 30 as the exit keys and 31 as the key map. Once
  // `allowed` landed on 30, so every allowed character ended the input.
  const char *src =
      "screen S\n"
      "prompt A\n  text a\n  allowed \"ABC\"\n  exit-keys \"+\"\n  key-map \"ab\"\n"
      "prompt B\n  text b\n  cycle \"YN\"\n";
  ASSERT_EQ(compile(src), scr_ok) << errors();
  memory_module *r = only_record();
  struct Case {
    int16_t field, prompt;
    const char *want;
  };
  // Prompt 2 gives only a cycle list, which shares field 29 with the allowed characters. Its empty
  // 30 and 31 show that prompt 1's keys do not spill over.
  const Case cases[] = {{29, 1, "ABC"}, {30, 1, "+"}, {31, 1, "ab"},
                        {29, 2, "YN"},  {30, 2, ""},  {31, 2, ""}};
  for (const Case &c : cases)
    EXPECT_EQ(elem(r, c.field, c.prompt), c.want) << c.field << "/" << c.prompt;
  // One field under two names: a prompt gives one of them.
  EXPECT_NE(compile("screen T\nprompt A\n  allowed \"YN\"\n  cycle \"YN\"\n"), scr_ok);
  EXPECT_NE(errors().find("t.scr:4: field 29"), std::string::npos) << errors();
}

class screen_source_resolved : public screen_source {
 protected:
  // Keys have the form table_resolver builds, library number, comma, handler: 20 is billing and 2
  // the screen library. The map is a member, so a test can remove an entry without touching the
  // others.
  std::map<std::string, uint16_t> ordinals{
      {"20,ini", 1},       {"20,quit", 2},        {"20,customer_enter", 10},
      {"20,customer", 11}, {"20,check_date", 12}, {"20,item", 13},
      {"20,quantity", 14}, {"20,price", 15},      {"2,do_task", 120},
  };
};

TEST_F(screen_source_resolved, PendingOrdinalsAreFilledInLater) {
  ASSERT_EQ(scr_compile_file(&out, sample_path.c_str(), nullptr, nullptr), scr_ok);
  ASSERT_EQ(out.pending_count, 8u);
  // Resolving rewrites the record already compiled; nothing is compiled again. A pending entry is
  // dropped once its ordinal is filled in, which brings the count from 8 to 0.
  EXPECT_EQ(scr_resolve(&out, table_resolver, &ordinals), scr_ok) << errors();
  EXPECT_EQ(out.pending_count, 0u);
  memory_module *r = only_record();
  EXPECT_EQ(elem(r, 5, 1), "1");
  EXPECT_EQ(elem(r, 5, 3), "120");
  // Both entries of the prompt share this element, so each ordinal has to go into its own
  // position: customer_enter is 10 and customer is 11.
  EXPECT_EQ(elem(r, 26, 2),
            "10\xFE"
            "11");
  // Only the first position was pending. It grows from "0" to "13" while the neighbour behind the
  // separator must survive the longer text.
  EXPECT_EQ(elem(r, 26, 4),
            "13\xFE"
            "9002")
      << "a screen to open keeps its number";
  EXPECT_EQ(elem(r, 28, 2),
            "16777216\xFE"
            "262153")
      << "the other lists are untouched";
}

// Library 20 is known to the resolver, so the missing name is answered with 0. The other seven
// ordinals are still filled in and only the failed one stays pending, with the line of its source
// kept for the error.
TEST_F(screen_source_resolved, AnExportTheLibraryLacksIsAFault) {
  ordinals.erase("20,price");
  ASSERT_EQ(scr_compile_file(&out, sample_path.c_str(), nullptr, nullptr), scr_ok);
  EXPECT_EQ(scr_resolve(&out, table_resolver, &ordinals), scr_unresolved);
  ASSERT_EQ(out.pending_count, 1u);
  EXPECT_STREQ(out.pending[0].handler, "price");
  EXPECT_NE(errors().find("sample.scr:82: no export price"), std::string::npos) << errors();
}

// Each resolver answer has its own effect during a compile: ini is found and filled in at once,
// job gets -1 and waits without being an error, and an export missing from the known library is
// refused with its line.
TEST_F(screen_source_resolved, AResolverAtCompileTimeLeavesNothingPending) {
  const std::string src =
      "screen S\nwhen (sn) billing,ini\nprompt A\n  text a\n  when (enter) job,post\n";
  ASSERT_EQ(scr_compile_text(&out, "t.scr", src.data(), src.size(), table_resolver, &ordinals),
            scr_ok)
      << errors();
  EXPECT_EQ(elem(only_record(), 5, 1), "1");
  ASSERT_EQ(out.pending_count, 1u) << "job is not known to this resolver";
  EXPECT_EQ(out.pending[0].prompt, 1);

  // This source is compiled into the same output, so it needs another screen name; a second S
  // would bring in a fault about the name.
  const std::string bad = "screen T\nprompt A\n  text a\n  when (enter) billing,nothing\n";
  EXPECT_EQ(scr_compile_text(&out, "u.scr", bad.data(), bad.size(), table_resolver, &ordinals),
            scr_bad_source);
  EXPECT_NE(errors().find("u.scr:4: library billing has no export nothing"), std::string::npos)
      << errors();
}

}  // namespace

namespace {

// Reading in binary keeps each byte as it is on disk, without line-end translation. A file that
// cannot be opened gives an empty string.
std::string file_bytes(const std::string &path) {
  std::string s;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, got);
    std::fclose(f);
  }
  return s;
}

// A failed ASSERT leaves only this function; the calling test runs on with the failure recorded.
void write_bytes(const std::string &path, const std::string &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// A bottom-up BMP file: info header of hs bytes, `colours` table entries, `gap` bytes before
// the pixels, and pixel rows of the given depth.
std::string make_bmp(int width, int height, int bits, int colours, int gap, uint32_t hs = 40) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 * 4 =
  // 8 bytes.
  const uint32_t row = static_cast<uint32_t>((width * bits + 31) / 32 * 4);
  // Colour entries take 3 bytes after the 12-byte header and 4 after the longer one.
  const uint32_t table = static_cast<uint32_t>(colours) * (hs == 12 ? 3 : 4);
  // Where the pixels start, counted from the start of the file. For 5 x 3 at 8 bits with 4 colours
  // and a gap of 6 it is 14 + 40 + 16 + 6 = 76, and three rows of 8 bytes make the file 100 bytes.
  const uint32_t at = 14 + hs + table + static_cast<uint32_t>(gap);
  std::string f(at + row * static_cast<uint32_t>(height), '\0');
  auto *b = reinterpret_cast<uint8_t *>(f.data());
  b[0] = 'B';
  b[1] = 'M';
  put_u32le(b + 2, static_cast<uint32_t>(f.size()));
  put_u32le(b + 10, at);
  put_u32le(b + 14, hs);
  // The 12-byte header holds width and height as 16-bit numbers, which also moves planes and depth
  // to other offsets than in the longer header.
  if (hs == 12) {
    put_u16le(b + 18, static_cast<uint16_t>(width));
    put_u16le(b + 20, static_cast<uint16_t>(height));
    put_u16le(b + 22, 1);
    put_u16le(b + 24, static_cast<uint16_t>(bits));
  } else {
    put_u32le(b + 18, static_cast<uint32_t>(width));
    put_u32le(b + 22, static_cast<uint32_t>(height));
    put_u16le(b + 26, 1);
    put_u16le(b + 28, static_cast<uint16_t>(bits));
    // The number of colours used. Left at 0 it would mean a full table for the depth, 256 entries
    // at 8 bits, and the table would seem to run past the few entries written here.
    if (bits != 24) put_u32le(b + 46, static_cast<uint32_t>(colours));
  }
  // Table and pixels get bytes that change with their position, while the gap stays zero, so a
  // shifted copy or one that includes the gap differs from the expected image.
  for (uint32_t i = 14 + hs; i < 14 + hs + table; ++i) b[i] = static_cast<uint8_t>(0x10 + i);
  for (uint32_t i = at; i < f.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return f;
}

std::string image_of(memory_module *r) {
  const int64_t n = scr_bitmap_image(r, nullptr, 0);
  if (n < 0) return "<none>";
  std::string s(static_cast<size_t>(n), '\0');
  EXPECT_EQ(scr_bitmap_image(r, s.data(), static_cast<uint32_t>(s.size())), n);
  return s;
}

// Records filed into a library database of a test folder, as the tool files them, and a work
// space whose current database it is.
class source_filed : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    reset_engine_tables();
    // A failed ASSERT here skips the test body, but TearDown still runs. That is why w and db are
    // tested there and why out and screens start zeroed, as they may not have been initialised
    // yet.
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    scr_output_init(&out);
    scr_output_init(&screens);
    path = folder.file("FILED.DB");
    ASSERT_EQ(scr_library_create(path.c_str()), scr_lib_ok);
  }
  void TearDown() override {
    // The work space only borrows this record from screens. The pointer is cleared before screens
    // is freed, so nothing done later in the teardown can follow it into freed memory.
    if (w) w->screen_rec = nullptr;
    if (db > 0) torclose(db);
    scr_output_free(&out);
    scr_output_free(&screens);
    reset_engine_tables();
    pws_env::TearDown();
  }
  std::string errors() const {
    std::string s;
    for (uint32_t i = 0; i < out.error_count; ++i) s += std::string(out.errors[i]) + "\n";
    return s;
  }
  int compile(const std::string &file, const std::string &text) {
    return scr_compile_text(&out, file.c_str(), text.data(), text.size(), nullptr, nullptr);
  }
  // Files out and keeps the database open as the work space's current one.
  void file_out() {
    db = toropen(path.c_str());
    ASSERT_GT(db, 0);
    ASSERT_EQ(scr_library_write(&out, db), scr_lib_ok) << errors();
    // The work space must name this database as current before load_screen_mods is called, since
    // that call receives only a screen name.
    w->db_number = static_cast<uint16_t>(db);
    // Messages from opening and filing are dropped, so a later msg_log_count() of 0 speaks only of
    // what the test did afterwards.
    msg_log_clear();
  }
  // The screen whose modifications are applied: compiled apart, never filed.
  memory_module *load_screen(const std::string &file, const std::string &text) {
    // The screen goes into screens and not out, so file_out cannot file it along with the
    // modification. The pointer returned stays owned by screens, and the newest record becomes the
    // work space's screen.
    EXPECT_EQ(scr_compile_text(&screens, file.c_str(), text.data(), text.size(), nullptr, nullptr),
              scr_ok);
    if (!screens.count) return nullptr;
    w->screen_rec = screens.records[screens.count - 1].mmd;
    return w->screen_rec;
  }
  // The record under (name, kind, word) in the name index, read; null when not there.
  memory_module *find(const char *name, uint16_t kind, uint16_t word) {
    // The key has the name from byte 0, padded with zeros to 30 bytes, then the kind at 30 and the
    // word at 32, 34 bytes in all. A name longer than 30 would run into the kind. The database
    // must already be open through file_out, because db picks the index.
    uint8_t key[rec_key_buffer_bytes] = {};
    std::memcpy(key, name, std::strlen(name));
    put_u16le(key + 30, kind);
    put_u16le(key + 32, word);
    uint8_t want[34];
    std::memcpy(want, key, sizeof want);
    memory_module *h = static_cast<memory_module *>(globals_block()->dd_name_index[db]);
    // The search writes the key it found into the same buffer and may stop at a neighbour, so the
    // result is compared with the copy taken before. Only an exact match of all 34 bytes is read;
    // the caller frees the record returned.
    const int64_t ml = ixbest(db, h, key);
    if (!ml || std::memcmp(key, want, sizeof want) != 0) return nullptr;
    return rcred(db, low_word(ml), high_word(ml));
  }

  DbFolder folder;
  std::string path;
  PWS *w = nullptr;
  int16_t db = 0;
  scr_output out{}, screens{};
};

TEST_F(source_filed, TheSampleModificationChangesTheSampleScreenWhenItStarts) {
  ASSERT_EQ(scr_compile_file(&screens, sample_path.c_str(), nullptr, nullptr), scr_ok);
  memory_module *def = screens.records[0].mmd;
  w->screen_rec = def;
  enum { CUST = 2, DATE = 3 };
  // Taken before the modification is loaded, because load_screen_mods changes this same record in
  // place.
  const int64_t cust_flags = sb_text_to_int64(fld_text(def, scr_field::flags, CUST));
  // The flag must be set in the sample to begin with; otherwise the later check that it is gone
  // would prove nothing.
  ASSERT_TRUE(cust_flags & pr_required);

  ASSERT_EQ(scr_compile_file(&out, samplemod_path.c_str(), nullptr, nullptr), scr_ok) << errors();
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.records[0].kind, scr_kind_mods);
  EXPECT_STREQ(out.records[0].name, "SAMPLE");
  file_out();
  load_screen_mods("SAMPLE");
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);

  EXPECT_EQ(elem(def, scr_field::patch_text, CUST), "Account");
  EXPECT_EQ(elem(def, scr_field::default_value, CUST), "WALK-IN");
  EXPECT_EQ(elem(def, scr_field::help, CUST), "The account the order is charged to.");
  EXPECT_EQ(elem(def, scr_field::mask_width, CUST), "160");
  EXPECT_EQ(elem(def, scr_field::mask_x, CUST), "90");
  EXPECT_EQ(elem(def, scr_field::order, CUST), "3");
  const uint64_t now =
      static_cast<uint64_t>(sb_text_to_int64(fld_text(def, scr_field::flags, CUST)));
  // The comparison covers the whole number: required is gone, supervisor is added in the upper 32
  // bits, where flags2 lives, and no other bit may have moved.
  EXPECT_EQ(now, (static_cast<uint64_t>(cust_flags) & ~uint64_t{pr_required}) |
                     (uint64_t{pr2_supervisor} << 32));
  EXPECT_TRUE(sb_text_to_int64(fld_text(def, scr_field::flags, DATE)) & pr_hidden);
  // The start prompt was CUST, 2, before the modification and is now 3, the same number CUST's
  // order was changed to.
  EXPECT_EQ(fld_dint(def, scr_field::start_item, 2), DATE) << "the first changed prompt's next";
  EXPECT_EQ(elem(def, scr_field::patch_text, 1), "{{B}}Sample order") << "others untouched";
}

TEST_F(source_filed, FlagChangesTakeTheModificationFieldMadeForThem) {
  const char *const screen = R"(screen FLAGGED
prompt A
  text a
prompt B
  text b
  flags required no-default
prompt C
  text c
  flags2 0x80000
prompt D
  text d
  field 44 20
  mask 1 6 100 20
  width 30
)";
  memory_module *def = load_screen("f.scr", screen);
  ASSERT_NE(def, nullptr);
  // Names and labels are given in mixed case here, "modify flagged", "prompt a", "next a", and
  // still have to match the screen's FLAGGED and A.
  const char *const mods = R"(modify flagged
prompt a
  set no-stored-default no-default
  set 0x800 0x1000 0x8
prompt B
  clear required
  set no-stored-default
prompt C
  clear2 0x80000
  set supervisor no-auto-place
  page 1,3
prompt D
  mask 2 10 120 30
  patch 5 6
  field 19 nineteen
  field 20 twenty
  next a
)";
  ASSERT_EQ(compile("f.mod", mods), scr_ok) << errors();
  memory_module *m = out.records[0].mmd;
  // The record's own fields, element by prompt.
  struct Field {
    int16_t element, field;
    const char *value;
  };
  // A modification has its own field numbers. A flag set is "Y", a flag cleared "N", an untouched
  // one empty. no-stored-default alone goes to field 10, but together with no-default to field 11.
  // Pairs are stored with y first: mask 2 10 gives "10" in 21 and "2" in 22. The source's field 19
  // and 20 land in 15 and 16.
  const Field fields[] = {
      {1, 2, "A"},    {2, 2, "B"},   {3, 2, "C"},         {4, 2, "D"},       {1, 11, "Y"},
      {1, 10, ""},    {1, 5, "Y"},   {1, 9, "Y"},         {1, 28, "Y"},      {2, 13, "N"},
      {2, 10, "Y"},   {2, 11, ""},   {3, 7, "N"},         {3, 17, "Y"},      {3, 6, "Y"},
      {3, 18, "1,3"}, {4, 21, "10"}, {4, 22, "2"},        {4, 26, "120"},    {4, 27, "30"},
      {4, 19, "6"},   {4, 20, "5"},  {4, 15, "nineteen"}, {4, 16, "twenty"}, {4, 23, "A"}};
  for (const Field &f : fields)
    EXPECT_EQ(elem(m, f.field, f.element), f.value) << "field " << f.field << " of " << f.element;

  file_out();
  load_screen_mods("FLAGGED");
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  struct Flags {
    int prompt;
    uint64_t value;
  };
  // Prompt 1 gets both default flags as 0x2080000. Prompt 2 keeps the no-default its screen gave
  // it, loses required and gains only no-stored. Prompt 3 loses 0x80000 of flags2 and has
  // supervisor there instead.
  const Flags flags[] = {{1, 0x2080000 | 0x800 | 0x1000 | 0x8},
                         {2, pr_no_default | pr_no_stored},
                         {3, (uint64_t{pr2_supervisor} << 32) | pr_no_auto_place}};
  for (const Flags &f : flags)
    EXPECT_EQ(static_cast<uint64_t>(sb_text_to_int64(
                  fld_text(def, scr_field::flags, static_cast<int16_t>(f.prompt)))),
              f.value)
        << "prompt " << f.prompt;
  EXPECT_EQ(elem(def, scr_field::page, 3), "1,3");
  // The mask moved from y 6 to 10 takes field 44 along; its width narrows the input width.
  EXPECT_EQ(elem(def, scr_field::mask_y, 4), "10");
  // y rose by 4, so field 44 goes from 20 to 24. The mask grew from 100 to 120, and the same 20 on
  // top of the screen's width of 30 gives the 50 checked next.
  EXPECT_EQ(elem(def, 44, 4), "24");
  EXPECT_EQ(elem(def, scr_field::input_width, 4), "50");
  EXPECT_EQ(elem(def, scr_field::patch_x, 4), "5");
  EXPECT_EQ(elem(def, 19, 4), "nineteen");
  EXPECT_EQ(elem(def, scr_field::order, 4), "1");
}

TEST_F(source_filed, ModificationFaultsAreRefusedWithFileAndLine) {
  struct Case {
    const char *text, *error;
  };
  const Case cases[] = {
      {"modify S\nprompt A\n  set hscroll\n", "m.mod:3: flags 0x280000020 cannot be changed"},
      {"modify S\nprompt A\n  set no-default\n", "m.mod:3: flags 0x80000 cannot be changed"},
      {"modify S\nprompt A\n  set hidden\n  clear hidden\n", "m.mod:3: the same flag is set"},
      {"modify S\nprompt A\n  default \"[#]\"\n", "m.mod:3: a default beginning \"[#\""},
      {"modify S\nprompt A\n  default \"ab]c\"\n", "m.mod:3: a default beginning"},
      {"modify S\nprompt A\n  text \"\"\n", "m.mod:3: an empty text changes nothing"},
      {"modify S\nprompt A\nprompt B\n  set hidden\n", "m.mod:2: prompt A is given no change"},
      {"modify S\n  set hidden\n", "m.mod:2: a change follows the \"prompt LABEL\" line"},
      {"modify S\nprompt A\n  set hidden\nprompt a\n  set hidden\n",
       "m.mod:4: prompt A is already changed at line 2"},
      {"modify S\nprompt A\n  text x\n  text y\n", "m.mod:4: this change of the prompt is already"},
      {"modify S\nprompt TOOLONGLABEL\n  set hidden\n", "m.mod:2: label TOOLONGLABEL is longer"},
      {"modify S\nprompt A\n  colour 1\n", "m.mod:3: unknown modification key colour"},
      {"modify S\nprompt A\n  field 21 x\n", "m.mod:3: field takes 19 or 20"},
      {"modify S\nprompt A\n  mask 1 2 3\n", "m.mod:3: mask takes x y [width height]"},
      {"modify S\n", "m.mod:1: the modification changes no prompt"},
      {"modify S\nprompt A\n  set hidden\nmodify T\n", "m.mod:4: one modification per source"},
  };
  for (const Case &c : cases) {
    scr_output_free(&out);
    EXPECT_EQ(compile("m.mod", c.text), scr_bad_source) << c.text;
    EXPECT_NE(errors().find(c.error), std::string::npos) << c.text << "\n" << errors();
    EXPECT_EQ(out.count, 0u) << c.text;
  }
  // Emptied once so that a.mod is the first modification of S, then kept, because b.mod has to
  // meet it in the same output.
  scr_output_free(&out);
  const std::string ok = "modify S\nprompt A\n  set hidden\n";
  ASSERT_EQ(compile("a.mod", ok), scr_ok);
  EXPECT_EQ(compile("b.mod", ok), scr_bad_source);
  EXPECT_NE(errors().find("b.mod:1: the modification of S is already at a.mod:1"),
            std::string::npos)
      << errors();
}

TEST_F(source_filed, TheSampleBitmapIsFoundByNameWithItsImageWhole) {
  ASSERT_EQ(scr_compile_file(&out, samplelogo_path.c_str(), nullptr, nullptr), scr_ok) << errors();
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.records[0].kind, scr_kind_bitmap);
  EXPECT_STREQ(out.records[0].name, "SAMPLELOGO");
  file_out();
  memory_module *r = find("SAMPLELOGO", scr_kind_bitmap, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(elem(r, scr_bitmap::name, 1), "SAMPLELOGO");
  EXPECT_EQ(elem(r, scr_bitmap::trans_colour, 1), "LtGray");
  struct Item {
    int16_t item;
    int width;
    int64_t value;
  };
  // The last item is the image size: 16 rows of 16 pixels at 3 bytes, 48 bytes a row and so
  // without padding, plus the 40-byte info header, 808 in all. It is read at width 4, the others
  // at width 2.
  const Item items[] = {{scr_bitmap::kind_item, 2, scr_bitmap_dib},
                        {scr_bitmap::type_item, 2, 1},
                        {scr_bitmap::x_offset_item, 2, 2},
                        {scr_bitmap::y_offset_item, 2, 2},
                        {scr_bitmap::width_pct_item, 2, 100},
                        {scr_bitmap::height_pct_item, 2, 100},
                        {scr_bitmap::count_item, 4, 16 * 16 * 3 + 40}};
  for (const Item &i : items)
    EXPECT_EQ(fld_dint(r, i.item, static_cast<int16_t>(i.width)), i.value) << "item " << i.item;
  // A packed DIB: the file without its 14-byte file header.
  EXPECT_EQ(image_of(r), file_bytes(samplelogo_bmp).substr(14));
  sb_free_module(r);
  // The word of the key is the bitmap's type, so the same name filed as type 1 must not be found
  // as type 2.
  EXPECT_EQ(find("SAMPLELOGO", scr_kind_bitmap, 2), nullptr) << "another type";
  EXPECT_EQ(find("SAMPLELOGO", scr_kind_screen, 0), nullptr);
}

TEST_F(source_filed, ImagesAreStoredAsTheLoaderTakesThem) {
  // A picture keeps every byte, NULs and an odd length included.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0", 17);
  write_bytes(folder.file("logo.png"), png);
  // A BMP whose pixels stand apart from its colour table is packed with them right after it.
  const std::string gapped = make_bmp(5, 3, 8, 4, 6);
  write_bytes(folder.file("gap.bmp"), gapped);
  const std::string core = make_bmp(3, 2, 4, 16, 0, 12);
  write_bytes(folder.file("core.bmp"), core);
  write_bytes(folder.file("meta.emf"), std::string(9, '\x01'));

  // A bare file name is looked up in the folder of the source that names it, while the GAP source
  // gives a full path. Without a kind line the png becomes a picture and the bmp a DIB.
  ASSERT_EQ(compile(folder.file("a.scr"), "bitmap Logo\nfile logo.png\ntype 3\n"), scr_ok)
      << errors();
  ASSERT_EQ(compile(folder.file("b.scr"), "bitmap GAP\nfile " + folder.file("gap.bmp") + "\n"),
            scr_ok)
      << errors();
  ASSERT_EQ(compile(folder.file("c.scr"), "bitmap CORE\nfile core.bmp\n"), scr_ok) << errors();
  ASSERT_EQ(compile(folder.file("d.scr"), "bitmap ALPHA\nfile logo.png\nkind picture alpha\n"),
            scr_ok)
      << errors();
  ASSERT_EQ(compile(folder.file("e.scr"), "bitmap META\nfile meta.emf\nkind metafile\n"), scr_ok)
      << errors();
  ASSERT_EQ(compile(folder.file("f.scr"), "bitmap RAW\nfile core.bmp\nkind picture\n"), scr_ok)
      << errors();
  file_out();

  struct Case {
    const char *name;
    uint16_t type, kind;
    std::string image;
  };
  // The DIB images drop the 14-byte file header. GAP also drops its 6 bytes of gap: 40 of header
  // and 4 * 4 of colours are followed directly by the pixels. RAW is the same file as CORE, but
  // stored as a picture it keeps its file header.
  const Case cases[] = {
      {"LOGO", 3, scr_bitmap_picture, png},
      {"GAP", 1, scr_bitmap_dib, gapped.substr(14, 40 + 16) + gapped.substr(14 + 40 + 16 + 6)},
      {"CORE", 1, scr_bitmap_dib, core.substr(14)},
      {"ALPHA", 1, scr_bitmap_picture | scr_bitmap_alpha, png},
      {"META", 1, scr_bitmap_metafile, std::string(9, '\x01')},
      {"RAW", 1, scr_bitmap_picture, core},
  };
  for (const Case &c : cases) {
    memory_module *r = find(c.name, scr_kind_bitmap, c.type);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(fld_dint(r, scr_bitmap::kind_item, 2), c.kind) << c.name;
    EXPECT_EQ(image_of(r), c.image) << c.name;
    EXPECT_EQ(fld_dint(r, scr_bitmap::width_pct_item, 2), 0) << "no percentages given";
    sb_free_module(r);
  }
  // Reading asks for a sound record: a slot, a record without an image, a short room.
  EXPECT_EQ(scr_bitmap_image(nullptr, nullptr, 0), -1);
  EXPECT_EQ(scr_bitmap_image(screens.count ? screens.records[0].mmd : nullptr, nullptr, 0), -1);
  memory_module *r = find("LOGO", scr_kind_bitmap, 3);
  ASSERT_NE(r, nullptr);
  char four[5] = "....";
  // With too little room the call fills what fits and still returns the full size, so a caller can
  // tell 17 bytes from the 4 it received.
  EXPECT_EQ(scr_bitmap_image(r, four, 4), 17);
  EXPECT_EQ(std::string(four, 4), "\x89PNG");
  // Overwriting the image field leaves the stored count at 17, and the two no longer match; the
  // size query must then fail rather than report the old count.
  ASSERT_EQ(fld_put_dint(r, scr_bitmap::image, 4, 0, 0), fld_ok);
  EXPECT_EQ(scr_bitmap_image(r, nullptr, 0), -1) << "list and count disagree";
  sb_free_module(r);
}

TEST_F(source_filed, BitmapFaultsAreRefusedWithFileAndLine) {
  // Byte 22 holds the height, and a negative one marks a top-down file, which the DIB check
  // refuses with its message on pixel sizes.
  write_bytes(folder.file("top.bmp"), [] {
    std::string f = make_bmp(2, 2, 24, 0, 0);
    put_u32le(reinterpret_cast<uint8_t *>(f.data()) + 22, static_cast<uint32_t>(-2));
    return f;
  }());
  // Byte 30 holds the compression; 1 is run-length coding at 8 bits.
  write_bytes(folder.file("rle.bmp"), [] {
    std::string f = make_bmp(2, 2, 8, 2, 0);
    put_u32le(reinterpret_cast<uint8_t *>(f.data()) + 30, 1);
    return f;
  }());
  write_bytes(folder.file("deep.bmp"), make_bmp(2, 2, 32, 0, 0));
  // The whole file would be 54 bytes of headers and 4 rows of 12, 102 bytes, so 80 cuts it inside
  // the pixels.
  write_bytes(folder.file("short.bmp"), make_bmp(4, 4, 24, 0, 0).substr(0, 80));
  write_bytes(folder.file("not.bmp"), "GIF89a........................");
  write_bytes(folder.file("empty.png"), "");
  // One byte over the limit; the 262137 in the expected message is image_max + 1.
  write_bytes(folder.file("big.png"), std::string(scr_bitmap::image_max + 1, 'x'));
  // One byte is enough for a picture, whose content is stored without being examined. The cases
  // that use it therefore fail for their other lines and not for the image.
  write_bytes(folder.file("ok.png"), "x");
  struct Case {
    const char *text, *error;
  };
  const Case cases[] = {
      {"bitmap A\nfile nothere.png\n", "b.scr:2: "},
      {"bitmap A\nfile top.bmp\n", "b.scr:2: top.bmp: a DIB is 1 to 65535 pixels"},
      {"bitmap A\nfile rle.bmp\n", "b.scr:2: rle.bmp: a compressed BMP"},
      {"bitmap A\nfile deep.bmp\n", "b.scr:2: deep.bmp: a DIB has 1, 4, 8 or 24 bits"},
      {"bitmap A\nfile short.bmp\n", "b.scr:2: short.bmp: the BMP file is cut short"},
      {"bitmap A\nfile not.bmp\n", "b.scr:2: not.bmp: not a BMP file"},
      {"bitmap A\nfile empty.png\n", "empty.png is empty"},
      {"bitmap A\nfile big.png\n", "b.scr:2: the image has 262137 bytes"},
      {"bitmap A.PNG\nfile ok.png\n", "b.scr:1: bitmap name A.PNG would be taken for a file"},
      {"bitmap C:X\nfile ok.png\n", "b.scr:1: bitmap name C:X would be taken"},
      {"bitmap A\n", "b.scr:1: the bitmap needs its image"},
      {"bitmap A\nfile ok.png\nfile ok.png\n", "b.scr:3: file is already given at line 2"},
      {"bitmap A\nfile ok.png\ntype 32\n", "b.scr:3: type takes a number from 1 to 31"},
      {"bitmap A\nfile ok.png\npercent 0 50\n", "b.scr:3: percent takes two numbers from 1"},
      {"bitmap A\nfile ok.png\nkind dib alpha\n", "b.scr:3: only a picture may be marked alpha"},
      {"bitmap A\nfile ok.png\nprompt X\n", "b.scr:3: one bitmap per source"},
      {"bitmap A\nfile ok.png\nsize 1 2\n", "b.scr:3: unknown bitmap key size"},
      {"bitmap\n", "b.scr:1: bitmap takes one name"},
  };
  // The source is placed in the test folder so that the bare file names in the cases are found
  // there. The expected texts begin at "b.scr", as the error carries the full path in front of it.
  const std::string source = folder.file("b.scr");
  for (const Case &c : cases) {
    scr_output_free(&out);
    EXPECT_EQ(compile(source, c.text), scr_bad_source) << c.text;
    EXPECT_NE(errors().find(c.error), std::string::npos) << c.text << "\n" << errors();
    EXPECT_EQ(out.count, 0u) << c.text;
  }
  scr_output_free(&out);
  ASSERT_EQ(compile(folder.file("a.scr"), "bitmap A\nfile ok.png\n"), scr_ok) << errors();
  // Within one output the name alone decides, without regard to case: the second bitmap is refused
  // even though its type 2 would give it a different key in the index.
  EXPECT_EQ(compile(source, "bitmap a\nfile ok.png\ntype 2\n"), scr_bad_source);
  EXPECT_NE(errors().find("bitmap A is already at"), std::string::npos) << errors();
}

}  // namespace
