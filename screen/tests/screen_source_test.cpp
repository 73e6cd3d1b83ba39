// Screen source compiler: the sample's record field by field, event mnemonics and targets as
// numbers, the faults it refuses with their file and line, and ordinals resolved later.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "prompt_record.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "screen/screen_source.h"

namespace {

const std::string sample_path = std::string(VANTA_SOURCE_DIR) + "/data/screens/sample.scr";

// One element as a string (up to 0xFF or NUL).
std::string elem(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  return std::string(t, std::strcspn(t, "\xFF"));
}

// Ordinals of the exports the sample names, as the libraries' tables would give them.
int table_resolver(void *context, uint16_t library, const char *handler, uint16_t *ordinal) {
  const auto *table = static_cast<const std::map<std::string, uint16_t> *>(context);
  const std::string key = std::to_string(library) + "," + handler;
  auto it = table->find(key);
  if (it == table->end()) return library == 20 ? 0 : -1;  // billing is known, others are not
  *ordinal = it->second;
  return 1;
}

class screen_source : public ::testing::Test {
 protected:
  void SetUp() override { scr_output_init(&out); }
  void TearDown() override { scr_output_free(&out); }

  int compile(const std::string &text, const char *file = "t.scr") {
    return scr_compile_text(&out, file, text.data(), text.size(), nullptr, nullptr);
  }
  std::string errors() const {
    std::string s;
    for (uint32_t i = 0; i < out.error_count; ++i) s += std::string(out.errors[i]) + "\n";
    return s;
  }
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
  struct screen_entry {
    const char *name, *f1, *f2, *mask;
  };
  const screen_entry entries[] = {{"billing,ini", "0", "20", "4194304"},
                                  {"billing,quit", "0", "20", "8388608"},
                                  {"screen,do_task", "0", "2", "536879104"}};
  for (int16_t i = 1; i <= 3; ++i) {
    const screen_entry &e = entries[i - 1];
    EXPECT_EQ(elem(r, scr_field::func_names, i), e.name);
    EXPECT_EQ(elem(r, 3, i), e.f1);
    EXPECT_EQ(elem(r, 4, i), e.f2);
    EXPECT_EQ(elem(r, 5, i), "0") << "ordinal not known yet";
    EXPECT_EQ(elem(r, 7, i), e.mask);
  }

  // A prompt's entries share one element per list, separated by 0xFE.
  const int16_t cust = 2, item = 4;
  EXPECT_EQ(elem(r, 25, cust),
            "20\xFE"
            "20");
  EXPECT_EQ(elem(r, 27, cust),
            "\xFE"
            "CUST/1");
  EXPECT_EQ(elem(r, 28, cust),
            "16777216\xFE"
            "262153");
  EXPECT_EQ(elem(r, 25, item), "20\xFE-1");
  EXPECT_EQ(elem(r, 26, item),
            "0\xFE"
            "9002");
  EXPECT_EQ(elem(r, 28, item), "7\xFE-1979703296") << "key 380 sets bit 31";

  struct prompt_field {
    int16_t field, element;
    const char *text;
  };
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
  EXPECT_EQ(out.pending_count, 9u);
}

TEST_F(screen_source, EventMnemonicsGiveTheirMaskBits) {
  struct mask_case {
    const char *events;
    int64_t mask;
  };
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
    scr_output_free(&out);
    const std::string src =
        std::string("screen S\nprompt A\n  text a\n  when (") + c.events + ") #0,1,2\n";
    ASSERT_EQ(compile(src), scr_ok) << c.events << "\n" << errors();
    EXPECT_EQ(elem(only_record(), 28, 1), std::to_string(c.mask)) << c.events;
  }
}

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

TEST_F(screen_source, ExactlyFiveHundredTenPromptsAreAccepted) {
  std::string src = "screen S\n";
  for (int i = 0; i < scr_max_prompts; ++i) src += "prompt P" + std::to_string(i) + "\n  text t\n";
  ASSERT_EQ(compile(src), scr_ok) << errors();
  EXPECT_EQ(fld_text_count(only_record(), scr_field::patch_text), scr_max_prompts);
}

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
  src += "  next A\n";
  ASSERT_EQ(compile(src), scr_ok) << errors();
  memory_module *r = only_record();
  EXPECT_EQ(fld_text_count(r, scr_field::order), 5);
  EXPECT_EQ(elem(r, scr_field::order, 5), "1");
  for (int16_t f : {scr_field::top_line, scr_field::visibility, scr_field::flags_saved})
    EXPECT_EQ(fld_text_count(r, f), 0) << f;
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(elem(r, scr_field::tooltip(n), 1), "") << n;
    EXPECT_EQ(elem(r, scr_field::tooltip(n), 2), "tip of " + std::string(1, "ABCDE"[n - 1])) << n;
  }
}

class screen_source_resolved : public screen_source {
 protected:
  std::map<std::string, uint16_t> ordinals{
      {"20,ini", 1},       {"20,quit", 2},        {"20,customer_enter", 10},
      {"20,customer", 11}, {"20,check_date", 12}, {"20,item", 13},
      {"20,quantity", 14}, {"20,price", 15},      {"2,do_task", 120},
  };
};

TEST_F(screen_source_resolved, PendingOrdinalsAreFilledInLater) {
  ASSERT_EQ(scr_compile_file(&out, sample_path.c_str(), nullptr, nullptr), scr_ok);
  ASSERT_EQ(out.pending_count, 9u);
  EXPECT_EQ(scr_resolve(&out, table_resolver, &ordinals), scr_ok) << errors();
  EXPECT_EQ(out.pending_count, 0u);
  memory_module *r = only_record();
  EXPECT_EQ(elem(r, 5, 1), "1");
  EXPECT_EQ(elem(r, 5, 3), "120");
  EXPECT_EQ(elem(r, 26, 2),
            "10\xFE"
            "11");
  EXPECT_EQ(elem(r, 26, 4),
            "13\xFE"
            "9002")
      << "a screen to open keeps its number";
  EXPECT_EQ(elem(r, 28, 2),
            "16777216\xFE"
            "262153")
      << "the other lists are untouched";
}

TEST_F(screen_source_resolved, AnExportTheLibraryLacksIsAFault) {
  ordinals.erase("20,price");
  ASSERT_EQ(scr_compile_file(&out, sample_path.c_str(), nullptr, nullptr), scr_ok);
  EXPECT_EQ(scr_resolve(&out, table_resolver, &ordinals), scr_unresolved);
  ASSERT_EQ(out.pending_count, 1u);
  EXPECT_STREQ(out.pending[0].handler, "price");
  EXPECT_NE(errors().find("sample.scr:82: no export price"), std::string::npos) << errors();
}

TEST_F(screen_source_resolved, AResolverAtCompileTimeLeavesNothingPending) {
  const std::string src =
      "screen S\nwhen (sn) billing,ini\nprompt A\n  text a\n  when (enter) job,post\n";
  ASSERT_EQ(scr_compile_text(&out, "t.scr", src.data(), src.size(), table_resolver, &ordinals),
            scr_ok)
      << errors();
  EXPECT_EQ(elem(only_record(), 5, 1), "1");
  ASSERT_EQ(out.pending_count, 1u) << "job is not known to this resolver";
  EXPECT_EQ(out.pending[0].prompt, 1);

  const std::string bad = "screen T\nprompt A\n  text a\n  when (enter) billing,nothing\n";
  EXPECT_EQ(scr_compile_text(&out, "u.scr", bad.data(), bad.size(), table_resolver, &ordinals),
            scr_bad_source);
  EXPECT_NE(errors().find("u.scr:4: library billing has no export nothing"), std::string::npos)
      << errors();
}

}  // namespace
