// Screen source compiler: reads the text form of a screen, a screen modification or a bitmap
// line by line, checks it against what the run time can hold (labels, prompt count, function
// lists, image sizes) and builds the record in a memory module through the field library.
#include "screen/defs/screen_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bytes.h"
#include "library_ids.h"
#include "record_image.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/scriptfn.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

// What the function runner sees of a list: the shortest copy it makes of each of the five
// lists (numbers 1, 2, 3, argument, mask). An entry past that would be lost without a word.
constexpr int prompt_list_max[5] = {39, 49, 59, 99, 159};
// These five limits apply to the screen's own entries taken together, although build() stores each
// such entry in an element of its own. check_entries compares them with the joined length,
// separators included, so n entries cost n - 1 characters on top of their values.
constexpr int screen_list_max[5] = {149, 199, 399, 249, 499};
// entry() refuses a longer argument. The error text there spells out 79, so the two change
// together.
constexpr int argument_max = 79;           // the entry-selecting runs cut arguments there
// list_lengths counts a pending ordinal at this width. The highest ordinal accepted, 16383, has
// five digits, so filling it in later cannot push a list past a limit that check_entries has
// already tested.
constexpr int ordinal_width = 5;           // room kept for an ordinal not resolved yet
// The same bound holds for the screen number of "open N", which also travels as the third number,
// and it is tested again in scr_resolve for ordinals that become known later.
constexpr int32_t runner_max_3rd = 16383;  // the runner clears bit 0x4000 of the third number
constexpr int handler_max = 63;

// Event mnemonics of "when (...)" and the mask bits they stand for.
struct mnemonic {
  const char *name;
  uint32_t bits;
};
// Several words of one "when" are joined by OR, so "enter tab" gives 0x1 | 0x8 = 0x9. Two names
// may share a bit, as esc and es do. The names stay below bit 25, where the key number of a key
// entry begins.
constexpr mnemonic mnemonics[] = {
    {"enter", 0x1},
    {"down", 0x2},
    {"up", 0x4},
    {"tab", 0x8},
    {"back", 0x10},
    {"esc", 0x20},
    {"home", 0x40},
    {"pgup", 0x80},
    {"pgdn", 0x100},
    {"end", 0x200},
    {"exit", 0x1000},
    {"changed", 0x4000},
    {"unchanged", 0x8000},
    {"filled", 0x10000},
    {"blank", 0x20000},
    {"if-changed", 0x40000},
    {"if-unchanged", 0x80000},
    {"if-filled", 0x100000},
    {"if-blank", 0x200000},
    {"sn", 0x400000},
    {"se", 0x800000},
    {"pe", 0x1000000},
    {"es", 0x20},  // the launch-screen sample's short name of Esc
};
// Short names of key entries: F9, the left-button drag (the click key) and the arrow keys (the
// key-press entry, which also runs for a key that ended the input on its own).
struct key_alias {
  const char *name;
  const char *key;
};
// events() replaces the short name by the "key:N" text before it looks at the word, so an alias
// obeys the same rule of one key per entry.
constexpr key_alias key_aliases[] = {{"fn9", "key:319"}, {"ldr", "key:358"}, {"ar", "key:380"}};
// A key entry has this bit and, in bits 25 to 31, its key number less 311. For key:319 that is 319
// - 311 = 8, and 8 << 25 is 0x10000000, which makes the mask 0x10002000.
constexpr uint32_t mask_key = 0x2000;
// Seven bits hold 0 to 127, hence the range 311 to 438. From key 375 on the number reaches 64 and
// sets bit 31, so the mask is a negative number once it is kept as int32_t.
constexpr int key_first = 311, key_last = 311 + 127;

// Symbolic prompt flags: bits of flags (low half) and flags2 (high half) of field 34.
struct flag_name {
  const char *name;
  uint32_t low, high;
};
constexpr flag_name flag_names[] = {
    {"no-auto-place", pr_no_auto_place, 0},
    {"input-colours", pr_input_colours, 0},
    {"required", pr_required, 0},
    {"date-defaults", pr_date_defaults, 0},
    {"no-redisplay", pr_no_redisplay, 0},
    {"bitmap", pr_bitmap, 0},
    {"hidden", pr_hidden, 0},
    {"no-default", pr_no_default, 0},
    {"no-stored-default", pr_no_stored, 0},
    {"editor", pr_editor, 0},
    {"control", pr_control, 0},
    {"hscroll", pr_hbar, pr2_scroll_bar},
    {"vscroll", pr_vbar, pr2_scroll_bar},
    {"free-bar", pr_free_bar, 0},
    {"backwards", pr_backwards, 0},
    {"wallpaper", pr_wallpaper, 0},
    {"supervisor", 0, pr2_supervisor},
    {"grow-lines", 0, pr2_grow_lines},
};

// Symbolic screen flags (raw item -8).
constexpr flag_name screen_flag_names[] = {
    {"no-esc", scr_flag_no_esc, 0},
    {"popup", scr_flag_popup, 0},
    {"modal", scr_flag_modal, 0},
    {"custom-menu", scr_flag_custom_menu, 0},
};

// One "when" line after parsing. f1, f2, f3, argument and mask are the entry's values in the five
// parallel lists that the function runner reads; the target text is stored as well for a screen
// entry. library and handler matter while the ordinal is pending, because scr_resolve looks it up
// from them.
struct entry_src {
  int line = 0;
  std::string target;  // as written: "billing,ini", "open 12", "run", "#0,28,5"
  int16_t f1 = 0, f2 = 0;
  int32_t f3 = 0;
  bool pending = false;  // f3 is the ordinal of handler, not known yet
  uint16_t library = 0;
  std::string handler;
  std::string argument;
  // 0 stands for an entry without a mask, written "(any)".
  int32_t mask = 0;
};

// One prompt as read, before labels are turned into numbers. Its number is its place in
// screen_src::prompts plus 1. Values that need more than one text per field (flags, group, next,
// tips, entries) are held apart from fields and put in by build().
struct prompt_src {
  int line = 0;
  std::string label;  // upper case
  std::map<int16_t, std::string> fields;
  // Line on which a field was first given, for the message about a second one.
  std::map<int16_t, int> field_lines;
  uint64_t flags = 0;  // field 34: low half flags, high half flags2
  std::string group_label, next_label;
  int group_line = 0, next_line = 0;
  std::map<int, std::string> tips;  // line -> tip text
  std::vector<entry_src> entries;
};

// One prompt of a modification: what changes, by modification field (load_screen_mods).
struct mod_prompt {
  int line = 0;
  std::string label;  // upper case
  std::map<int16_t, std::string> fields;
  std::map<int16_t, int> field_lines;
  uint64_t set = 0, clear = 0;  // flag bits, high half the high 32 bits
  // Line of the first set or clear key of the prompt. check_mods works on the collected bits, when
  // the separate lines are no longer known, and reports flag faults here.
  int flag_line = 0;
};

struct mods_src {
  std::string screen;  // upper case
  int line = 0;
  std::vector<mod_prompt> prompts;
};

// Which modification field sets ('Y') or clears ('N') which flag bits. The list-box pair comes
// before its no-stored-default half so that both bits together take the field made for them.
struct mod_switch {
  int16_t field;
  uint64_t bits;
};
// These pairs must agree with the switches table of screen_mods.cpp, which turns 'Y' and 'N' back
// into bits when the screen starts. With this order 0x2080000 is taken whole by field 11;
// 0x2000000 alone goes to field 10; 0x80000 alone matches no pair and is refused by check_mods.
constexpr mod_switch mod_switches[] = {
    {11, 0x2080000}, {10, 0x2000000},       {4, 0x10000}, {5, 0x800},
    {6, 0x2},        {7, 0x80000ull << 32}, {8, 0x20000}, {9, 0x1000},
    {13, 0x40},      {17, 0x10ull << 32},   {28, 0x8},
};

// The values of a bitmap source as they were given. The image file is not opened while lines are
// read: check_bitmap does that at the end, when kind and file are both known whatever their order
// in the source.
struct bitmap_src {
  std::string name;  // upper case
  int line = 0;
  std::string file;
  int file_line = 0;
  int kind = -1;  // -1: from the file's name
  uint16_t type = 1;
  std::string colour;
  bool has_offset = false, has_pct = false;
  int64_t x = 0, y = 0, width_pct = 0, height_pct = 0;
  std::map<std::string, int> seen;  // key -> line
};

// A whole screen source. Parsing only collects here; labels, groups, list lengths and clashes with
// earlier records are checked in run() after the last line, so a label may be used before the
// prompt that bears it.
struct screen_src {
  std::string name;
  int name_line = 0;
  uint16_t number = 0;
  uint16_t flags = 0;
  std::string libraries;  // "a,b"
  std::string start_label;
  int start_line = 0;
  std::vector<entry_src> entries;
  std::vector<prompt_src> prompts;
  bool too_many = false;  // the prompt limit was reported
};

// Per-prompt fields that a named key sets; `field N` is for the others only.
bool named_field(int f) {
  // The key "field N" stores its text with no check of its meaning. A field whose own key checks
  // or converts the value therefore has to be listed here, or a source could go round that check.
  static const int named[] = {8,  9,  10, 13, 14, 15, 18, 22, 24, 25, 26, 27, 28,  29,  30,  31, 32,
                              33, 34, 35, 36, 37, 38, 39, 89, 92, 93, 95, 96, 100, 101, 102, 103};
  for (int n : named)
    if (n == f) return true;
  // The block 48 to 75 holds the sizes, edges, fonts, colours, shifts and styles of the two cells,
  // which have keys in prompt_key.
  return (f >= 48 && f <= 75);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Reads a whole-token integer: optional sign, decimal digits or 0x and hex digits.
bool parse_int(const std::string &t, int64_t lo, int64_t hi, int64_t *out) {
  // On failure *out keeps its old value, and the callers then report the word themselves. An empty
  // word fails, which is how a missing number at the end of a line is noticed.
  if (t.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    i = 1;
  }
  int base = 10;
  // At least one character must follow the prefix. A bare "0x" stays decimal and fails at the 'x'.
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  // 128 bits leave room for one more digit after the test against 2^64 below, so the sum itself
  // cannot overflow however long the word is.
  unsigned __int128 v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    if (v > (static_cast<unsigned __int128>(1) << 64)) return false;
  }
  // Hex is a bit pattern: 0xFFFFFFFFFFFFFFFF is a 64-bit value of -1.
  __int128 s = neg ? -static_cast<__int128>(v) : static_cast<__int128>(v);
  // Only keys whose upper bound is INT64_MAX, such as the colours, read hex as a bit pattern:
  // 0x8000000000000000 becomes INT64_MIN there. With a smaller bound the value stays positive and
  // a large one fails the range test. A hex number with a minus sign is an ordinary negative
  // number.
  if (base == 16 && !neg && hi == INT64_MAX && s <= UINT64_MAX) s = static_cast<int64_t>(s);
  if (s < lo || s > hi) return false;
  *out = static_cast<int64_t>(s);
  return true;
}

std::string decimal(int64_t v) {
  return std::to_string(v);
}

// One line of the source, taken apart token by token.
class line_cursor {
 public:
  explicit line_cursor(const std::string &s) : s_(s) {}
  void skip() {
    while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_;
  }
  bool at_end() {
    skip();
    return pos_ >= s_.size();
  }
  // Up to the next blank.
  std::string word() {
    skip();
    const size_t b = pos_;
    while (pos_ < s_.size() && !is_blank(s_[pos_])) ++pos_;
    return s_.substr(b, pos_ - b);
  }
  // The rest of the line as one text: a quoted text (with escapes) and nothing after it, or the
  // bytes as they stand, trimmed. line_breaks allows \n (0xFE) in it.
  bool text(std::string *out, bool line_breaks, std::string *why) {
    // Returns false with *why set when the text is malformed. With nothing left on the line it
    // succeeds and gives an empty text, so callers that need a value test for that themselves.
    skip();
    out->clear();
    if (pos_ < s_.size() && s_[pos_] == '"') {
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) return fail(why, "the quoted text has no closing quote");
        const char c = s_[pos_++];
        if (c == '"') break;
        if (c != '\\') {
          out->push_back(c);
          continue;
        }
        if (pos_ >= s_.size()) return fail(why, "the quoted text has no closing quote");
        const char e = s_[pos_++];
        if (e == '\\' || e == '"') {
          out->push_back(e);
        } else if (e == 'n') {
          if (!line_breaks) return fail(why, "a line break (\\n) cannot stand here");
          // The two characters \n become the single byte 0xFE, the line separator inside an
          // element. parse_line refuses that byte in raw form, so the escapes are the way to write
          // it.
          out->push_back(static_cast<char>(text_sep_line));
        } else if (e == 'x' && pos_ + 2 <= s_.size()) {
          int64_t v;
          if (!parse_int("0x" + s_.substr(pos_, 2), 0, 255, &v))
            return fail(why, "\\x needs two hex digits");
          pos_ += 2;
          // A NUL would end the stored text, and 0xFF would end the element, so the rest of the
          // text would be read as the value of the next prompt.
          if (v == 0 || v == text_sep_element)
            return fail(why, "bytes 0x00 and 0xFF cannot be stored");
          if (v == text_sep_line && !line_breaks)
            return fail(why, "a line break (0xFE) cannot stand here");
          out->push_back(static_cast<char>(v));
        } else {
          return fail(why, "unknown escape \\" + std::string(1, e));
        }
      }
      if (!at_end()) return fail(why, "nothing may follow the closing quote");
      return true;
    }
    // Without quotes a backslash is an ordinary character: text a\nb keeps four characters, while
    // "a\nb" gives a, 0xFE, b. Blanks at either end can be kept only by quoting.
    size_t end = s_.size();
    while (end > pos_ && is_blank(s_[end - 1])) --end;
    *out = s_.substr(pos_, end - pos_);
    pos_ = s_.size();
    return true;
  }
  // The text between "(" and the next ")".
  bool parenthesised(std::string *out) {
    skip();
    if (pos_ >= s_.size() || s_[pos_] != '(') return false;
    // The first closing parenthesis ends the list; parentheses do not nest.
    const size_t close = s_.find(')', pos_);
    if (close == std::string::npos) return false;
    *out = s_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    return true;
  }

 private:
  static bool fail(std::string *why, const std::string &text) {
    *why = text;
    return false;
  }
  // A reference, not a copy: the line must outlive the cursor. In parse_line it is the string that
  // run() holds while the line is processed.
  const std::string &s_;
  size_t pos_ = 0;
};

class compiler {
 public:
  // One compiler object serves one source, while out may already hold the records of earlier
  // sources. Those are compared with the new one, and they stay as they are when this source
  // fails.
  compiler(scr_output *out, const char *file, scr_ordinal_fn resolve, void *context)
      // Without a resolver of the caller's, ordinals come from the export registry.
      : out_(out),
        file_(file ? file : ""),
        resolve_(resolve ? resolve : sfn_ordinal),
        context_(context) {}

  // Compiles one whole source and returns the result of finish(). A record is added to the output
  // only when no error was noted.
  int run(const char *text, size_t length);
  int finish();

 private:
  // Messages
  void error(int line, const std::string &text) {
    // Reading goes on after an error, so one run reports as many faults as it can. The list being
    // empty is the condition for building, so a fault that is not entered here would let a bad
    // record through.
    errors_.push_back(file_ + ":" + std::to_string(line) + ": " + text);
  }
  std::string origin(int line) const { return file_ + ":" + std::to_string(line); }

  // Parsing
  void parse_line(int line, const std::string &s);
  void header_key(int line, const std::string &key, line_cursor &c);
  void prompt_key(int line, const std::string &key, line_cursor &c, prompt_src &p);
  bool entry(int line, line_cursor &c, entry_src *e);
  bool target(int line, const std::string &t, entry_src *e);
  bool events(int line, const std::string &list, int32_t *mask);
  bool set_field(int line, prompt_src &p, int16_t f, const std::string &value);
  bool numbers(int line, line_cursor &c, prompt_src &p, const int16_t *fields, int count,
               int64_t lo, int64_t hi, int required);
  bool flags(int line, line_cursor &c, const flag_name *names, size_t n, bool high_word,
             uint64_t *bits);

  bool page_list(int line, const std::string &w, std::string *out);

  // Modification and bitmap sources
  void mods_key(int line, const std::string &key, line_cursor &c);
  void bitmap_key(int line, const std::string &key, line_cursor &c);
  void check_mods();
  void check_bitmap(std::string *image);
  bool build_mods();
  bool build_bitmap(const std::string &image);
  bool hand_over(memory_module *m, uint16_t kind, const std::string &name, int line);
  bool read_image(std::string *bytes);

  // Checking and building
  void check_labels();
  void check_entries(const std::vector<entry_src> &list, const int *limits, const char *whose);
  int label_number(int line, const std::string &label, const char *what);
  bool build();

  scr_output *out_;
  std::string file_;
  scr_ordinal_fn resolve_;
  void *context_;
  std::vector<std::string> errors_;
  screen_src scr_;
  // Empty until check_labels runs after the last line. Lookups through label_number are valid from
  // then on.
  std::map<std::string, int> labels_;  // label -> prompt number
  // Decided by the first key of the source. Once it is mods or bitmap, parse_line sends each later
  // key to mods_key or bitmap_key.
  enum { src_screen, src_mods, src_bitmap } kind_ = src_screen;
  mods_src mods_;
  bitmap_src bmp_;
};

// Each source line: blank, a comment ("#" first), or a key and its values.
void compiler::parse_line(int line, const std::string &s) {
  line_cursor c(s);
  if (c.at_end()) return;
  size_t first = s.find_first_not_of(" \t");
  if (s[first] == '#') return;
  // Comment lines have left the function before this test, so they may hold these two bytes. UTF-8
  // text never contains either, so the test bears on single-byte encodings.
  for (unsigned char ch : s) {
    if (ch == text_sep_element || ch == text_sep_line) {
      error(line, "bytes 0xFE and 0xFF are separators; write a line break in a text as \\n");
      return;
    }
  }
  const std::string key = c.word();
  if (kind_ == src_mods) return mods_key(line, key, c);
  if (kind_ == src_bitmap) return bitmap_key(line, key, c);
  // modify and bitmap choose the kind of source only before a screen line. After one they go on to
  // header_key, where they are unknown; inside a prompt, bitmap is the key for the prompt's bitmap
  // names.
  if ((key == "modify" || key == "bitmap") && scr_.name.empty() && scr_.prompts.empty()) {
    std::string name = upper(c.word());
    if (name.empty() || !c.at_end()) return error(line, key + " takes one name");
    if (name.size() > static_cast<size_t>(scr_name_max))
      return error(line, "name " + name + " is longer than 30 characters");
    if (key == "modify") {
      kind_ = src_mods;
      mods_.screen = name;
      mods_.line = line;
    } else {
      kind_ = src_bitmap;
      bmp_.name = name;
      bmp_.line = line;
    }
    return;
  }
  if (key == "prompt") {
    if (scr_.name.empty()) {
      error(line, "the screen line must come first");
      return;
    }
    if (scr_.prompts.size() >= static_cast<size_t>(scr_max_prompts)) {
      // Said once; the flag then makes prompt_key ignore the keys of the prompts in excess, so one
      // fault does not bring a long list of others.
      if (!scr_.too_many) error(line, "more than 510 prompts");
      scr_.too_many = true;
      scr_.prompts.emplace_back();  // later lines still go somewhere
      scr_.prompts.back().line = line;
      return;
    }
    prompt_src p;
    p.line = line;
    std::string label = c.word();
    if (!c.at_end()) error(line, "a label is one word");
    label = upper(label);
    if (label.size() > static_cast<size_t>(scr_label_max))
      error(line, "label " + label + " is longer than 9 characters");
    p.label = label;
    // The prompt is added even when its label was refused. The keys after it then reach the right
    // prompt and the numbers of later prompts stay correct in messages. An empty label is allowed:
    // such a prompt has a number but cannot be named by group, next or start.
    scr_.prompts.push_back(std::move(p));
    return;
  }
  if (scr_.prompts.empty())
    header_key(line, key, c);
  else
    prompt_key(line, key, c, scr_.prompts.back());
}

void compiler::header_key(int line, const std::string &key, line_cursor &c) {
  std::string why, value;
  if (key == "screen") {
    if (!scr_.name.empty()) {
      error(line, "one screen per source: a screen line is already at line " +
                      std::to_string(scr_.name_line));
      return;
    }
    if (!c.text(&value, false, &why)) return error(line, why);
    char buf[256];
    str_copy(value.c_str(), buf, sizeof buf - 1);
    str_trim(buf);
    value = upper(buf);
    if (value.empty()) return error(line, "the screen needs a name");
    if (value.size() > static_cast<size_t>(scr_name_max))
      return error(line, "screen name " + value + " is longer than 30 characters");
    scr_.name = value;
    scr_.name_line = line;
    return;
  }
  if (scr_.name.empty()) return error(line, "the screen line must come first");
  if (key == "number") {
    int64_t v;
    if (!parse_int(c.word(), 1, 65535, &v) || !c.at_end())
      return error(line, "number takes one screen number from 1 to 65535");
    scr_.number = static_cast<uint16_t>(v);
  } else if (key == "flags") {
    uint64_t bits = 0;
    if (!flags(line, c, screen_flag_names, std::size(screen_flag_names), false, &bits)) return;
    if (bits > 0xFFFF) return error(line, "the screen flag word has 16 bits");
    // Several flags lines add up; there is no key that takes a flag away again.
    scr_.flags |= static_cast<uint16_t>(bits);
  } else if (key == "libraries") {
    if (!c.text(&value, false, &why)) return error(line, why);
    std::string list;
    size_t at = 0;
    // The loop also runs with at equal to the length, so that a trailing comma yields an empty
    // last name and is refused. For "a," the comma is at 1, at becomes 2, which is the length, and
    // the name found there is empty.
    while (at <= value.size()) {
      size_t comma = value.find(',', at);
      if (comma == std::string::npos) comma = value.size();
      char name[80];
      str_copy(value.substr(at, comma - at).c_str(), name, sizeof name - 1);
      str_trim(name);
      if (!name[0]) return error(line, "libraries takes names separated by commas");
      if (!sb_library_by_name(name)) return error(line, std::string("unknown library ") + name);
      if (!list.empty()) list += ",";
      list += name;
      at = comma + 1;
    }
    scr_.libraries = list;
  } else if (key == "start") {
    scr_.start_label = upper(c.word());
    scr_.start_line = line;
    if (scr_.start_label.empty() || !c.at_end()) error(line, "start takes one prompt label");
  } else if (key == "when") {
    entry_src e;
    // An entry with a fault is not stored, so entry numbers may be off from there on. That does no
    // harm, because the error keeps the record from being built.
    if (entry(line, c, &e)) scr_.entries.push_back(std::move(e));
  } else {
    error(line, "unknown screen key " + key);
  }
}

bool compiler::set_field(int line, prompt_src &p, int16_t f, const std::string &value) {
  // The guard against a field given twice. It works on field numbers, not key names, so two keys
  // for one field, such as allowed and cycle, also exclude each other.
  auto seen = p.field_lines.find(f);
  if (seen != p.field_lines.end()) {
    error(line, "field " + std::to_string(f) + " of this prompt is already given at line " +
                    std::to_string(seen->second));
    return false;
  }
  p.fields[f] = value;
  p.field_lines[f] = line;
  return true;
}

// Reads up to count numbers into the fields; "-" leaves a field out. At least required.
bool compiler::numbers(int line, line_cursor &c, prompt_src &p, const int16_t *fields, int count,
                       int64_t lo, int64_t hi, int required) {
  // Words are counted before they are read, and "-" counts as one. For "patch 5 - 40" the 5 goes
  // to field 10, field 9 is left out and 40 goes to field 48.
  std::vector<std::string> words;
  while (!c.at_end()) words.push_back(c.word());
  if (static_cast<int>(words.size()) < required || static_cast<int>(words.size()) > count) {
    error(line, required == count ? "takes " + std::to_string(count) + " numbers"
                                  : "takes " + std::to_string(required) + " to " +
                                        std::to_string(count) + " numbers");
    return false;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "-") continue;
    int64_t v;
    if (!parse_int(words[i], lo, hi, &v)) {
      error(line, words[i] + " is not a number from " + decimal(lo) + " to " + decimal(hi));
      return false;
    }
    // The number is stored in plain decimal whatever its form in the source: 0x10 becomes "16".
    if (!set_field(line, p, fields[i], decimal(v))) return false;
  }
  return true;
}

bool compiler::flags(int line, line_cursor &c, const flag_name *names, size_t n, bool high_word,
                     uint64_t *bits) {
  if (c.at_end()) {
    error(line, "flags takes names or numbers");
    return false;
  }
  while (!c.at_end()) {
    const std::string w = c.word();
    bool found = false;
    // A name carries its own bits for both halves, so it means the same after flags and flags2;
    // hscroll, for instance, sets a bit in each. high_word matters for numbers only: "flags2 0x10"
    // sets 0x10 << 32.
    for (size_t i = 0; i < n; ++i)
      if (w == names[i].name) {
        *bits |= names[i].low | (static_cast<uint64_t>(names[i].high) << 32);
        found = true;
      }
    int64_t v;
    if (!found && parse_int(w, 0, UINT32_MAX, &v)) {
      *bits |= high_word ? static_cast<uint64_t>(v) << 32 : static_cast<uint64_t>(v);
      found = true;
    }
    if (!found) {
      error(line, "unknown flag " + w);
      return false;
    }
  }
  return true;
}

void compiler::prompt_key(int line, const std::string &key, line_cursor &c, prompt_src &p) {
  if (scr_.too_many) return;
  std::string why, value;
  // Keys whose value is one text.
  struct text_key {
    const char *key;
    int16_t field;
    bool line_breaks;
  };
  static const text_key texts[] = {
      {"text", scr_field::patch_text, true},
      {"picture", scr_field::mask, false},
      {"help", scr_field::help, true},
      // A one-character prompt cycles through the characters it allows: one field, two names.
      {"allowed", scr_field::allowed_chars, false},
      {"cycle", scr_field::allowed_chars, false},
      {"exit-keys", scr_field::exit_keys, false},
      {"key-map", scr_field::key_map, false},
      {"default", scr_field::default_value, false},
      {"bitmap", scr_field::bitmap_names, false},
      {"patch-font", scr_field::patch_font, false},
      {"mask-font", scr_field::mask_font, false},
  };
  for (const text_key &t : texts) {
    if (key != t.key) continue;
    if (!c.text(&value, t.line_breaks, &why)) return error(line, why);
    // font_name_max in screen_arrays.cpp is the same 31. There a longer name is cut while it is
    // copied, and could then name another font.
    if ((t.field == scr_field::patch_font || t.field == scr_field::mask_font) && value.size() > 31)
      return error(line, "a font name has at most 31 characters");
    set_field(line, p, t.field, value);
    return;
  }
  // Keys whose values are numbers.
  struct number_key {
    const char *key;
    int16_t fields[4];
    int count, required;
    int64_t lo, hi;
  };
  // The field numbers stand in the order in which the words are written, not in ascending order:
  // "patch 5 7" puts 5 into field 10 and 7 into field 9. required is the least count of words,
  // count the greatest. The colours have the full 64-bit range, which also lets parse_int take
  // them as hex bit patterns.
  static const number_key nums[] = {
      {"patch", {10, 9, 48, 49}, 4, 2, 0, 65535},
      {"mask", {15, 14, 60, 61}, 4, 2, 0, 65535},
      {"patch-edges", {50, 51, 52, 53}, 4, 4, 0, 65535},
      {"mask-edges", {62, 63, 64, 65}, 4, 4, 0, 65535},
      {"patch-font-size", {55}, 1, 1, 0, 255},
      {"mask-font-size", {67}, 1, 1, 0, 255},
      {"patch-colours", {56, 57}, 2, 1, INT64_MIN, INT64_MAX},
      {"mask-colours", {68, 69}, 2, 1, INT64_MIN, INT64_MAX},
      {"patch-shift", {58, 59}, 2, 2, INT16_MIN, INT16_MAX},
      {"mask-shift", {70, 71}, 2, 2, INT16_MIN, INT16_MAX},
      {"patch-style", {72, 73}, 2, 1, 0, UINT32_MAX},
      {"mask-style", {74, 75}, 2, 1, 0, UINT32_MAX},
      {"width", {35}, 1, 1, 0, 65535},
      {"lines", {36}, 1, 1, 0, 65535},
      {"max-lines", {37}, 1, 1, 0, 32767},
      {"top-line", {101}, 1, 1, 0, 65535},
      {"bitmap-offset", {92, 93}, 2, 2, INT16_MIN, INT16_MAX},
      {"bitmap-size", {95, 96}, 2, 2, 0, 65535},
  };
  for (const number_key &n : nums) {
    if (key != n.key) continue;
    numbers(line, c, p, n.fields, n.count, n.lo, n.hi, n.required);
    return;
  }
  if (key == "flags" || key == "flags2") {
    flags(line, c, flag_names, std::size(flag_names), key == "flags2", &p.flags);
  } else if (key == "group") {
    // Only the label is noted. Its prompt may come later in the source, so the number is looked up
    // in run() for the check and in build() for the record.
    p.group_label = upper(c.word());
    p.group_line = line;
    if (p.group_label.empty() || !c.at_end())
      error(line, "group takes the label of its first prompt");
  } else if (key == "next") {
    p.next_label = upper(c.word());
    p.next_line = line;
    if (p.next_label.empty() || !c.at_end()) error(line, "next takes one prompt label");
  } else if (key == "page") {
    const std::string w = c.word();
    if (w.empty() || !c.at_end())
      return error(line, "page takes a page or pages separated by commas");
    std::string list;
    if (page_list(line, w, &list)) set_field(line, p, scr_field::page, list);
  } else if (key == "fill") {
    if (!c.text(&value, false, &why)) return error(line, why);
    // The two-character form is stored as it stands; fill_of in screen_arrays.cpp reads the
    // backslash and decodes the escape when the prompt arrays are made. Inside quotes the
    // backslash itself has to be doubled to arrive here.
    const bool escaped = value.size() == 2 && value[0] == '\\';
    if (value.size() != 1 && !escaped)
      return error(line, "fill takes one character, or a backslash and an escape letter");
    set_field(line, p, scr_field::fill_char, value);
  } else if (key == "visibility") {
    const std::string w = c.word();
    // read_prompt in screen_arrays.cpp looks at the first character only: '1' becomes 1, '-'
    // becomes 255 and, when the arrays are built, anything else becomes 0.
    const char *v = w == "hidden" ? "1" : w == "shown" ? "-" : w == "flags" ? "0" : nullptr;
    if (!v || !c.at_end()) return error(line, "visibility is hidden, shown or flags");
    set_field(line, p, scr_field::visibility, v);
  } else if (key == "tip") {
    int64_t l;
    // The line number is used as the element number in the prompt's tooltip field, hence the upper
    // bound.
    if (!parse_int(c.word(), 1, rec_max_element, &l))
      return error(line, "tip takes a line number and a text");
    if (!c.text(&value, true, &why)) return error(line, why);
    if (p.tips.count(static_cast<int>(l))) return error(line, "this line's tip is already given");
    p.tips[static_cast<int>(l)] = value;
  } else if (key == "field") {
    int64_t f;
    if (!parse_int(c.word(), 8, 102, &f))
      return error(line, "field takes a field number from 8 to 102 and a text");
    if (named_field(static_cast<int>(f)))
      return error(line, "field " + decimal(f) + " has a key of its own");
    if (!c.text(&value, false, &why)) return error(line, why);
    set_field(line, p, static_cast<int16_t>(f), value);
  } else if (key == "when") {
    entry_src e;
    if (entry(line, c, &e)) p.entries.push_back(std::move(e));
  } else {
    error(line, "unknown prompt key " + key);
  }
}

// A page or a list of pages as field 39 holds them.
bool compiler::page_list(int line, const std::string &w, std::string *out) {
  int64_t v;
  if (w.find(',') == std::string::npos) {
    // 255 is kept out because page_of in screen_arrays.cpp uses it as the mark of a page list; a
    // single page 255 could not be told from one.
    if (!parse_int(w, 0, 254, &v)) {
      error(line, "a page is a number from 0 to 254");
      return false;
    }
    *out = decimal(v);
    return true;
  }
  // In a list the run time tells a list by a comma in second or third place: pages 1 to 99.
  out->clear();
  size_t at = 0;
  while (at <= w.size()) {
    size_t comma = w.find(',', at);
    if (comma == std::string::npos) comma = w.size();
    // Items are rewritten by decimal(), so "07,2" is stored as "7,2" and leading zeros cannot move
    // the first comma past the third place. A page of three digits would do so: page_of would read
    // "100,2" as one number.
    if (!parse_int(w.substr(at, comma - at), 1, 99, &v)) {
      error(line, "the pages of a list are numbers from 1 to 99");
      return false;
    }
    if (!out->empty()) *out += ",";
    *out += decimal(v);
    at = comma + 1;
  }
  return true;
}

// "when (events) target [argument]".
bool compiler::entry(int line, line_cursor &c, entry_src *e) {
  e->line = line;
  std::string list;
  if (!c.parenthesised(&list)) {
    error(line, "when takes its events in parentheses: when (events) library,handler argument");
    return false;
  }
  if (!events(line, list, &e->mask)) return false;
  std::string t = c.word();
  // These two targets are written as two words. They are joined with one blank, so target() sees
  // the whole text and the record stores it in one form.
  if (t == "open" || t == "open-flagged") t += " " + c.word();
  if (!target(line, t, e)) return false;
  std::string why;
  if (!c.text(&e->argument, false, &why)) {
    error(line, why);
    return false;
  }
  if (e->argument.size() > static_cast<size_t>(argument_max)) {
    error(line, "the argument has " + std::to_string(e->argument.size()) +
                    " characters; the runner passes at most 79");
    return false;
  }
  return true;
}

bool compiler::events(int line, const std::string &list, int32_t *mask) {
  // Collects the mask of one entry. Words are separated by blanks, commas or both. A mask of 0 is
  // returned for "any" alone; other ways to reach an empty mask are refused below, so an entry
  // that runs on every event has to be asked for by name.
  uint32_t bits = 0;
  bool any = false, key = false;
  size_t at = 0;
  int words = 0;
  while (at < list.size()) {
    while (at < list.size() && (is_blank(list[at]) || list[at] == ',')) ++at;
    size_t end = at;
    while (end < list.size() && !is_blank(list[end]) && list[end] != ',') ++end;
    if (end == at) break;
    std::string w = list.substr(at, end - at);
    at = end;
    ++words;
    for (const key_alias &a : key_aliases)
      if (w == a.name) w = a.key;
    int64_t v;
    bool found = false;
    for (const mnemonic &m : mnemonics)
      if (w == m.name) {
        bits |= m.bits;
        found = true;
      }
    if (found) continue;
    if (w == "any") {
      any = true;
    } else if (w.size() > 2 && w[0] == 'e' && w[1] == 'v' && parse_int(w.substr(2), 1, 13, &v)) {
      // ev1 to ev13 name the low 13 bits by position: ev4 is 1 << 3 = 0x8, the same bit as tab.
      // ev14 fails here and ends as an unknown event.
      bits |= 1u << (v - 1);
    } else if (w.compare(0, 4, "key:") == 0 && parse_int(w.substr(4), key_first, key_last, &v)) {
      // The key number is a value in seven bits, not a bit of its own. Two of them joined by OR
      // would give a third key: numbers 8 and 69 would make 77.
      if (key) {
        error(line, "an entry answers one key only");
        return false;
      }
      key = true;
      bits |= mask_key | (static_cast<uint32_t>(v - key_first) << 25);
    } else if (parse_int(w, 0, UINT32_MAX, &v)) {
      bits |= static_cast<uint32_t>(v);
    } else {
      error(line, "unknown event " + w);
      return false;
    }
  }
  if (words == 0) {
    error(line, "no events: write (any) for an entry that runs on every event");
    return false;
  }
  if (any && words > 1) {
    error(line, "any stands alone");
    return false;
  }
  // A number such as 0 or 0xFFFFFFFF can produce these masks without the word any.
  if (!any && (bits == 0 || bits == 0xFFFFFFFF)) {
    error(line, "these events make an entry without mask: write (any)");
    return false;
  }
  *mask = static_cast<int32_t>(bits);
  return true;
}

bool compiler::target(int line, const std::string &t, entry_src *e) {
  // Turns the target into the three numbers of the entry. The forms are tried in a fixed order:
  // open, run, # and last library,handler, which is known by its comma. f1 stays 0 for open and
  // run.
  e->target = t;
  int64_t v;
  if (t.compare(0, 5, "open ") == 0 || t.compare(0, 13, "open-flagged ") == 0) {
    const bool flagged = t[4] == '-';
    if (!parse_int(t.substr(flagged ? 13 : 5), 1, runner_max_3rd, &v)) {
      error(line, "open takes a screen number from 1 to 16383");
      return false;
    }
    // A negative second number marks an entry that calls no library: -1 is open, -2 open-flagged
    // and -3 run. For the first two the third number is the screen to open.
    e->f2 = flagged ? -2 : -1;
    e->f3 = static_cast<int32_t>(v);
    return true;
  }
  if (t == "run") {
    e->f2 = -3;
    return true;
  }
  if (!t.empty() && t[0] == '#') {
    // Three raw numbers, written into the entry without a look at the library table: "#0,28,5"
    // gives f1 = 0, f2 = 28, f3 = 5. The third takes the rest of the word, so a fourth number
    // fails because a comma is no digit.
    int64_t n[3];
    size_t at = 1;
    for (int i = 0; i < 3; ++i) {
      size_t comma = i < 2 ? t.find(',', at) : t.size();
      if (comma == std::string::npos ||
          !parse_int(t.substr(at, comma - at), INT16_MIN, INT16_MAX, &n[i])) {
        error(line, "#numbers are three numbers of 16 bits: #class,library,ordinal");
        return false;
      }
      at = comma + 1;
    }
    e->f1 = static_cast<int16_t>(n[0]);
    e->f2 = static_cast<int16_t>(n[1]);
    e->f3 = static_cast<int32_t>(n[2]);
    return true;
  }
  const size_t comma = t.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 >= t.size()) {
    error(line, "an entry names library,handler, open N, open-flagged N, run or #numbers");
    return false;
  }
  const std::string lib = t.substr(0, comma), handler = t.substr(comma + 1);
  const lib_entry *le = sb_library_by_name(lib.c_str());
  if (!le) {
    error(line, "unknown library " + lib);
    return false;
  }
  // The length is limited because a pending entry copies the name into a fixed buffer, where a cut
  // name would later be looked up as a different one.
  if (handler.size() > static_cast<size_t>(handler_max) || handler.find(',') != std::string::npos) {
    error(line, "bad handler name " + handler);
    return false;
  }
  e->f1 = lib_class_export;
  e->f2 = static_cast<int16_t>(le->id);
  e->library = le->id;
  e->handler = handler;
  // Taken as pending until the resolver gives an ordinal. A result of 0 means that the library has
  // no such export and is an error; a negative one means that it cannot tell yet, and the entry
  // stays pending for scr_resolve with f3 = 0.
  e->pending = true;
  if (resolve_) {
    uint16_t ordinal = 0;
    const int found = resolve_(context_, le->id, handler.c_str(), &ordinal);
    if (found == 0) {
      error(line, "library " + lib + " has no export " + handler);
      return false;
    }
    if (found > 0) {
      if (ordinal > runner_max_3rd) {
        error(line, "export " + handler + " has ordinal " + std::to_string(ordinal) +
                        "; the runner takes at most 16383");
        return false;
      }
      e->f3 = ordinal;
      e->pending = false;
    }
  }
  return true;
}

// Characters each of the five lists takes, joined with sep between entries.
void list_lengths(const std::vector<entry_src> &list, int out[5]) {
  // Starts with the separators, one fewer than the entries, and with 0 for an empty list rather
  // than -1.
  for (int k = 0; k < 5; ++k) out[k] = list.empty() ? 0 : static_cast<int>(list.size()) - 1;
  for (const entry_src &e : list) {
    out[0] += static_cast<int>(decimal(e.f1).size());
    out[1] += static_cast<int>(decimal(e.f2).size());
    out[2] += e.pending ? ordinal_width : static_cast<int>(decimal(e.f3).size());
    out[3] += static_cast<int>(e.argument.size());
    out[4] += static_cast<int>(decimal(e.mask).size());
  }
}

// Measures ever longer heads of the list, so that the message names the line of the entry that
// goes over. Thirteen masks of 11 characters take 13 * 11 + 12 = 155 and fit a prompt's 159; a
// fourteenth makes 167 and is reported. One fault per list is enough, since longer heads fail too.
void compiler::check_entries(const std::vector<entry_src> &list, const int *limits,
                             const char *whose) {
  static const char *names[5] = {"first numbers", "second numbers", "third numbers", "arguments",
                                 "masks"};
  // Report at the first entry that no longer fits.
  for (size_t n = 1; n <= list.size(); ++n) {
    int len[5];
    std::vector<entry_src> head(list.begin(), list.begin() + n);
    list_lengths(head, len);
    for (int k = 0; k < 5; ++k)
      if (len[k] > limits[k]) {
        error(list[n - 1].line, std::string(whose) + ": the " + names[k] + " of its entries take " +
                                    std::to_string(len[k]) + " characters; the runner holds " +
                                    std::to_string(limits[k]));
        return;
      }
  }
}

// Numbers the labels by the place of their prompt. Of two equal labels the first keeps its number,
// so that references to it still resolve and do not cause further errors.
void compiler::check_labels() {
  std::map<std::string, int> first_line;
  for (size_t i = 0; i < scr_.prompts.size(); ++i) {
    const prompt_src &p = scr_.prompts[i];
    if (p.label.empty()) continue;
    auto seen = first_line.find(p.label);
    if (seen != first_line.end()) {
      error(p.line, "label " + p.label + " is used twice (first at line " +
                        std::to_string(seen->second) + ")");
      continue;
    }
    first_line[p.label] = p.line;
    labels_[p.label] = static_cast<int>(i + 1);
  }
}

// Reports an unknown label at the given line and returns 0, which is no prompt's number. For next
// and start the call is made for that check alone.
int compiler::label_number(int line, const std::string &label, const char *what) {
  auto it = labels_.find(label);
  if (it == labels_.end()) {
    error(line, std::string(what) + ": no prompt is labelled " + label);
    return 0;
  }
  return it->second;
}

// Joins the per-prompt values of one field; trailing empties are left out.
std::string join(const std::vector<std::string> &v, bool keep_all) {
  // An element that is empty between others must stay, because its place is the prompt number:
  // values "", "B", "" become 0xFF B, which leaves B as element 2. With keep_all the last
  // separator stays too.
  size_t n = v.size();
  if (!keep_all)
    while (n > 0 && v[n - 1].empty()) --n;
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s.push_back(static_cast<char>(text_sep_element));
    s += v[i];
  }
  return s;
}

// Gives one of the five lists, k = 0 to 4: the three numbers, the argument, the mask. Entry i has
// the same place in all five, so an empty argument still needs its separator. A pending entry puts
// 0 in list 2, which patch_ordinal replaces later.
std::string entry_list(const std::vector<entry_src> &list, int k) {
  std::string s;
  for (size_t i = 0; i < list.size(); ++i) {
    const entry_src &e = list[i];
    if (i) s.push_back(static_cast<char>(text_sep_line));
    switch (k) {
      case 0:
        s += decimal(e.f1);
        break;
      case 1:
        s += decimal(e.f2);
        break;
      case 2:
        s += decimal(e.f3);
        break;
      case 3:
        s += e.argument;
        break;
      default:
        s += decimal(e.mask);
        break;
    }
  }
  return s;
}

// Frees the module when a build function leaves early. Once the output has taken the module, m
// must be set to null, or the record in the output would point to freed memory.
struct mmd_owner {
  memory_module *m;
  ~mmd_owner() {
    if (m) sb_free_module(m);
  }
};

// Builds the screen record from a source that has passed the checks in run(). Results of the field
// calls are gathered in ok and tested once, before the output is touched.
bool compiler::build() {
  const int n = static_cast<int>(scr_.prompts.size());
  mmd_owner rec{sb_alloc_module_cached(4096)};
  if (!rec.m) {
    error(scr_.name_line, "out of memory");
    return false;
  }
  memory_module *r = rec.m;
  bool ok = fld_put(r, scr_field::name, 1, scr_.name.c_str()) == fld_ok;
  if (!scr_.libraries.empty())
    ok &= fld_put(r, scr_field::name, 2, ("DLL: " + scr_.libraries).c_str()) == fld_ok;
  // Screen entries and prompt entries are laid out differently. Here entry i has element i of each
  // list field to itself; a prompt's entries share one element, the prompt's own, with 0xFE
  // between them. patch_ordinal depends on this difference.
  for (size_t i = 0; i < scr_.entries.size(); ++i) {
    const entry_src &e = scr_.entries[i];
    const int16_t el = static_cast<int16_t>(i + 1);
    ok &= fld_put(r, scr_field::func_names, el, e.target.c_str()) == fld_ok;
    const std::vector<entry_src> one{e};
    for (int k = 0; k < 5; ++k)
      ok &= fld_put(r, static_cast<int16_t>(scr_field::func_list1 + k), el,
                    entry_list(one, k).c_str()) == fld_ok;
  }

  // Per-prompt fields, one whole field at a time.
  std::map<int16_t, std::vector<std::string>> fields;
  // Puts a value into the column of its field, which is as long as the number of prompts. Writing
  // each joined column in one go (element 0 of fld_put) saves a separate insertion into the record
  // for each prompt.
  const auto put = [&](int16_t f, int i, const std::string &v) {
    auto &col = fields[f];
    col.resize(static_cast<size_t>(n));
    col[static_cast<size_t>(i)] = v;
  };
  for (int i = 0; i < n; ++i) {
    const prompt_src &p = scr_.prompts[static_cast<size_t>(i)];
    for (const auto &[f, v] : p.fields) put(f, i, v);
    put(scr_field::label, i, p.label);
    // Both halves go out as one signed 64-bit decimal: "flags 0x2" with "flags2 0x10" is stored as
    // 68719476738. read_prompt in screen_arrays.cpp splits the number again.
    if (p.flags) put(scr_field::flags, i, decimal(static_cast<int64_t>(p.flags)));
    if (!p.group_label.empty())
      put(scr_field::group, i, decimal(labels_.count(p.group_label) ? labels_[p.group_label] : 0));
    if (!p.next_label.empty())
      put(scr_field::order, i, decimal(labels_.count(p.next_label) ? labels_[p.next_label] : 0));
    if (!p.entries.empty())
      for (int k = 0; k < 5; ++k)
        put(static_cast<int16_t>(scr_field::pmt_list1 + k), i, entry_list(p.entries, k));
  }
  // This column must exist even if no prompt has a text. It is joined with its trailing empties,
  // one element per prompt, because the prompt count of the running screen is taken from the
  // element counts of this field and the mask field.
  fields[scr_field::patch_text].resize(static_cast<size_t>(n));
  for (const auto &[f, col] : fields) {
    const std::string text = join(col, f == scr_field::patch_text);
    if (!text.empty()) ok &= fld_put(r, f, 0, text.c_str()) == fld_ok;
  }
  for (int i = 0; i < n; ++i)
    for (const auto &[l, tip] : scr_.prompts[static_cast<size_t>(i)].tips)
      ok &= fld_put(r, scr_field::tooltip(i + 1), static_cast<int16_t>(l), tip.c_str()) == fld_ok;

  // Binary items are written as raw bytes in little-endian order, with the item's width in bytes
  // as the third argument of fld_put.
  uint8_t raw[2];
  if (scr_.flags) {
    put_u16le(raw, scr_.flags);
    ok &=
        fld_put(r, scr_field::screen_flags_item, 2, reinterpret_cast<const char *>(raw)) == fld_ok;
  }
  if (!scr_.start_label.empty()) {
    put_u16le(raw, static_cast<uint16_t>(labels_[scr_.start_label]));
    ok &= fld_put(r, scr_field::start_item, 2, reinterpret_cast<const char *>(raw)) == fld_ok;
  }
  if (!ok) {
    error(scr_.name_line, "the record could not be built (out of memory or too large)");
    return false;
  }

  // Hand the record and its pending entries to the output.
  scr_record *grown = static_cast<scr_record *>(
      std::realloc(out_->records, sizeof(scr_record) * (out_->count + 1)));
  if (!grown) {
    error(scr_.name_line, "out of memory");
    return false;
  }
  // realloc may have moved the array, so the new address is stored at once. count is raised only
  // at the very end; if a later step fails, the output has some spare room and still describes
  // just its earlier records.
  out_->records = grown;
  std::vector<scr_pending> pend;
  const auto add_pending = [&](const entry_src &e, uint16_t prompt, uint16_t place) {
    if (!e.pending) return;
    scr_pending p{};
    // The index that the new record will have, as nothing else is added to the array before it.
    p.record = out_->count;
    p.prompt = prompt;
    p.entry = place;
    p.library = e.library;
    str_copy(e.handler.c_str(), p.handler, sizeof p.handler - 1);
    // The place in the source is copied as text, because scr_resolve reports faults when the
    // source is no longer at hand.
    str_copy(origin(e.line).c_str(), p.origin, scr_origin_max);
    pend.push_back(p);
  };
  for (size_t i = 0; i < scr_.entries.size(); ++i)
    add_pending(scr_.entries[i], 0, static_cast<uint16_t>(i + 1));
  for (int i = 0; i < n; ++i) {
    const auto &list = scr_.prompts[static_cast<size_t>(i)].entries;
    for (size_t k = 0; k < list.size(); ++k)
      add_pending(list[k], static_cast<uint16_t>(i + 1), static_cast<uint16_t>(k + 1));
  }
  if (!pend.empty()) {
    scr_pending *pg = static_cast<scr_pending *>(
        std::realloc(out_->pending, sizeof(scr_pending) * (out_->pending_count + pend.size())));
    if (!pg) {
      error(scr_.name_line, "out of memory");
      return false;
    }
    out_->pending = pg;
    std::memcpy(pg + out_->pending_count, pend.data(), sizeof(scr_pending) * pend.size());
    out_->pending_count += static_cast<uint32_t>(pend.size());
  }
  scr_record &out = out_->records[out_->count++];
  std::memset(&out, 0, sizeof out);
  out.kind = scr_kind_screen;
  out.number = scr_.number;
  str_copy(scr_.name.c_str(), out.name, scr_name_max);
  out.mmd = rec.m;
  str_copy(origin(scr_.name_line).c_str(), out.origin, scr_origin_max);
  // The output owns the module from here on and scr_output_free frees it.
  rec.m = nullptr;
  return true;
}

int compiler::run(const char *text, size_t length) {
  int line = 1;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    // Lines end at \n, and one \r before it is dropped, so both common line endings work. A last
    // line without an end is still read, since end then stops at length.
    std::string s(text + at, end - at);
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.find('\0') != std::string::npos)
      error(line, "a NUL byte in the source");
    else
      parse_line(line, s);
    at = end + 1;
    ++line;
  }
  if (kind_ == src_mods) {
    check_mods();
    // The second test of errors_ catches a build that failed without saying why. A failure that
    // reported its own reason keeps that message alone. The bitmap and screen branches do the
    // same.
    if (errors_.empty() && !build_mods() && errors_.empty()) error(mods_.line, "out of memory");
    return finish();
  }
  if (kind_ == src_bitmap) {
    std::string image;
    check_bitmap(&image);
    if (errors_.empty() && !build_bitmap(image) && errors_.empty())
      error(bmp_.line, "out of memory");
    return finish();
  }
  if (scr_.name.empty())
    error(1,
          "no screen line: a source starts with \"screen NAME\", \"modify SCREEN\" or "
          "\"bitmap NAME\"");
  if (scr_.prompts.empty() && !scr_.name.empty())
    error(scr_.name_line, "the screen has no prompts");

  check_labels();
  for (size_t i = 0; i < scr_.prompts.size(); ++i) {
    const prompt_src &p = scr_.prompts[i];
    const int number = static_cast<int>(i + 1);
    const std::string whose = "prompt " + (p.label.empty() ? std::to_string(number) : p.label);
    check_entries(p.entries, prompt_list_max, whose.c_str());
    if (!p.next_label.empty()) label_number(p.next_line, p.next_label, "next");
    if (!p.group_label.empty()) {
      // g equals the prompt's own number for the first of a group, which must name itself. With A
      // as prompt 3, prompts 3, 4 and 5 may all say "group A"; if 4 leaves it out, 5 is refused
      // because the prompt before it is not in the group.
      const int g = label_number(p.group_line, p.group_label, "group");
      // A group is a run of prompts one after another, numbered by its first.
      if (g > number)
        error(p.group_line, "group " + p.group_label + " starts after this prompt");
      else if (g != 0 && g < number && scr_.prompts[i - 1].group_label != p.group_label)
        error(p.group_line, "group " + p.group_label +
                                ": the prompts of a group follow one another, and the one before "
                                "this is not in it");
    }
  }
  check_entries(scr_.entries, screen_list_max, "the screen");
  if (!scr_.start_label.empty()) label_number(scr_.start_line, scr_.start_label, "start");
  // With one prompt there is no separator in the text column, so without a text the column is
  // empty and is not written. If the picture is absent too, the record would count no prompts at
  // all. From two prompts on the separators keep the count.
  if (scr_.prompts.size() == 1 && !scr_.prompts[0].fields.count(scr_field::patch_text) &&
      !scr_.prompts[0].fields.count(scr_field::mask))
    error(scr_.prompts[0].line, "a screen's only prompt needs a text or a picture");

  // Compares with the records that earlier sources left in the same output. Names must differ
  // among screens only; a modification or bitmap may bear the same name. A number of 0 means none
  // was given and clashes with nothing.
  for (uint32_t i = 0; i < out_->count && !scr_.name.empty(); ++i) {
    const scr_record &o = out_->records[i];
    if (o.kind != scr_kind_screen) continue;
    if (scr_.name == o.name)
      error(scr_.name_line, "screen " + scr_.name + " is already defined at " + o.origin);
    else if (scr_.number && o.number == scr_.number)
      error(scr_.name_line, "screen number " + std::to_string(scr_.number) +
                                " is already taken by " + o.name + " at " + o.origin);
  }

  if (errors_.empty() && !build() && errors_.empty()) error(scr_.name_line, "out of memory");
  return finish();
}

// Hands the faults found to the output.
int compiler::finish() {
  const bool failed = !errors_.empty();
  // The extra element keeps the size above zero when there is nothing to report. realloc with size
  // 0 may return null, which the next line would take for lack of memory.
  char **grown = static_cast<char **>(
      std::realloc(out_->errors, sizeof(char *) * (out_->error_count + errors_.size() + 1)));
  if (!grown) return scr_no_memory;
  out_->errors = grown;
  for (const std::string &e : errors_) {
    char *copy = static_cast<char *>(std::malloc(e.size() + 1));
    if (!copy) return scr_no_memory;
    std::memcpy(copy, e.c_str(), e.size() + 1);
    // Counted after the copy is complete, so scr_output_free finds a valid pointer in each counted
    // slot even if a later copy fails.
    out_->errors[out_->error_count++] = copy;
  }
  return failed ? scr_bad_source : scr_ok;
}

// A modification source: "modify SCREEN", then "prompt LABEL" and its changes.
void compiler::mods_key(int line, const std::string &key, line_cursor &c) {
  if (key == "modify" || key == "bitmap" || key == "screen")
    return error(line, "one modification per source: modify is already at line " +
                           std::to_string(mods_.line));
  if (key == "prompt") {
    mod_prompt p;
    p.line = line;
    p.label = upper(c.word());
    if (p.label.empty() || !c.at_end()) return error(line, "prompt takes the label to change");
    if (p.label.size() > static_cast<size_t>(scr_label_max))
      error(line, "label " + p.label + " is longer than 9 characters");
    mods_.prompts.push_back(std::move(p));
    return;
  }
  if (mods_.prompts.empty())
    return error(line, "a change follows the \"prompt LABEL\" line of the prompt it changes");
  mod_prompt &p = mods_.prompts.back();
  // Refuses a second value for the same modification field of this prompt, and names the line of
  // the first.
  const auto put = [&](int16_t f, const std::string &v) {
    auto seen = p.field_lines.find(f);
    if (seen != p.field_lines.end())
      return error(line, "this change of the prompt is already given at line " +
                             std::to_string(seen->second));
    p.fields[f] = v;
    p.field_lines[f] = line;
  };
  std::string why, value;
  // Texts: key, modification field, line breaks allowed.
  struct text_key {
    const char *key;
    int16_t field;
    bool line_breaks;
  };
  static const text_key texts[] = {{"text", 12, true}, {"default", 3, false}, {"help", 14, true}};
  for (const text_key &t : texts) {
    if (key != t.key) continue;
    if (!c.text(&value, t.line_breaks, &why)) return error(line, why);
    // When the modification is applied, an empty element means that the prompt keeps what it has,
    // so an empty text cannot be used to clear one.
    if (value.empty()) return error(line, "an empty " + key + " changes nothing");
    // The modification leaves such defaults alone: they stand for values filled in later.
    if (t.field == 3 && ((value.size() >= 2 && value[0] == '[' && value[1] == '#') ||
                         (value.size() >= 3 && value[2] == ']')))
      return error(line, "a default beginning \"[#\" or with ']' third is not applied");
    return put(t.field, value);
  }
  // Rectangles: x y [width height], into the modification fields of each.
  struct rect_key {
    const char *key;
    int16_t fields[4];
  };
  static const rect_key rects[] = {{"patch", {20, 19, 24, 25}}, {"mask", {22, 21, 26, 27}}};
  for (const rect_key &r : rects) {
    if (key != r.key) continue;
    std::vector<std::string> words;
    while (!c.at_end()) words.push_back(c.word());
    if (words.size() != 2 && words.size() != 4)
      return error(line, key + " takes x y [width height]");
    // The word's place selects the field: "mask 5 - 40 -" sets field 22 to 5 and field 26 to 40,
    // and leaves fields 21 and 27 out.
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i] == "-") continue;
      int64_t v;
      if (!parse_int(words[i], 0, 65535, &v))
        return error(line, words[i] + " is not a number from 0 to 65535");
      put(r.fields[i], decimal(v));
    }
    return;
  }
  if (key == "page") {
    const std::string w = c.word();
    if (w.empty() || !c.at_end())
      return error(line, "page takes a page or pages separated by commas");
    std::string list;
    if (page_list(line, w, &list)) put(18, list);
  } else if (key == "next") {
    const std::string label = upper(c.word());
    if (label.empty() || !c.at_end()) return error(line, "next takes one prompt label");
    if (label.size() > static_cast<size_t>(scr_label_max))
      return error(line, "label " + label + " is longer than 9 characters");
    put(23, label);
  } else if (key == "field") {
    // The two texts of the definition that have no key of their own.
    int64_t f;
    // plain_copies in screen_mods.cpp moves modification fields 15 and 16 to definition fields 19
    // and 20. The source names the definition field, and put stores it under the modification's
    // number.
    if (!parse_int(c.word(), 19, 20, &f))
      return error(line, "field takes 19 or 20 and a text: the definition field to replace");
    if (!c.text(&value, false, &why)) return error(line, why);
    if (value.empty()) return error(line, "an empty field changes nothing");
    put(f == 19 ? 15 : 16, value);
  } else if (key == "set" || key == "clear" || key == "set2" || key == "clear2") {
    uint64_t bits = 0;
    // The ending 2 makes numbers count for the high 32 bits, as flags2 does in a screen source.
    // The first letter tells set from clear.
    const bool high_word = key.back() == '2';
    if (!flags(line, c, flag_names, std::size(flag_names), high_word, &bits)) return;
    (key[0] == 's' ? p.set : p.clear) |= bits;
    if (!p.flag_line) p.flag_line = line;
  } else {
    error(line, "unknown modification key " + key);
  }
}

void compiler::check_mods() {
  if (mods_.prompts.empty()) return error(mods_.line, "the modification changes no prompt");
  if (mods_.prompts.size() > static_cast<size_t>(scr_max_prompts))
    error(mods_.prompts[scr_max_prompts].line, "more than 510 prompts: a screen has no more");
  std::map<std::string, int> first;
  for (mod_prompt &p : mods_.prompts) {
    auto seen = first.find(p.label);
    if (seen != first.end())
      error(p.line,
            "prompt " + p.label + " is already changed at line " + std::to_string(seen->second));
    else
      first[p.label] = p.line;
    // Switch fields hold either 'Y' or 'N', so one flag cannot be both. The prompt's other flag
    // checks are skipped, as they would split the same bits again.
    if (p.set & p.clear) {
      error(p.flag_line, "the same flag is set and cleared");
      continue;
    }
    // Each bit must belong to a switch that the modification has.
    for (uint64_t want : {p.set, p.clear}) {
      const char letter = want == p.set ? 'Y' : 'N';
      for (const mod_switch &s : mod_switches)
        if ((want & s.bits) == s.bits) {
          // The bits taken are removed, so a later switch cannot claim them too. What is left
          // after the table has no field to carry it and is reported in hex.
          want &= ~s.bits;
          p.fields[s.field] = std::string(1, letter);
        }
      if (want) {
        char hex[40];
        std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(want));
        error(p.flag_line, std::string("flags ") + hex + " cannot be changed by a modification");
      }
    }
    // Tested after the switches have been turned into fields, so a prompt with only set or clear
    // lines counts as changed.
    if (p.fields.empty()) error(p.line, "prompt " + p.label + " is given no change");
  }
  for (uint32_t i = 0; i < out_->count; ++i)
    if (out_->records[i].kind == scr_kind_mods && mods_.screen == out_->records[i].name)
      error(mods_.line,
            "the modification of " + mods_.screen + " is already at " + out_->records[i].origin);
}

// Field 1 holds the screen's name, field 2 the labels. load_screen_mods walks field 2 and reads
// element b of the other fields for the same prompt, so each column is sized to all prompts before
// its value is placed.
bool compiler::build_mods() {
  const size_t n = mods_.prompts.size();
  mmd_owner rec{sb_alloc_module(1024)};
  if (!rec.m) return false;
  bool ok = fld_put(rec.m, 1, 1, mods_.screen.c_str()) == fld_ok;
  // Element b of every field belongs to the prompt of element b of field 2.
  std::map<int16_t, std::vector<std::string>> fields;
  for (size_t b = 0; b < n; ++b) {
    const mod_prompt &p = mods_.prompts[b];
    auto &labels = fields[2];
    labels.resize(n);
    labels[b] = p.label;
    for (const auto &[f, v] : p.fields) {
      auto &col = fields[f];
      col.resize(n);
      col[b] = v;
    }
  }
  for (const auto &[f, col] : fields) {
    const std::string text = join(col, false);
    if (!text.empty()) ok &= fld_put(rec.m, f, 0, text.c_str()) == fld_ok;
  }
  if (!ok || !hand_over(rec.m, scr_kind_mods, mods_.screen, mods_.line)) return false;
  rec.m = nullptr;
  return true;
}

// A bitmap source: "bitmap NAME", then its image file and how it is shown.
void compiler::bitmap_key(int line, const std::string &key, line_cursor &c) {
  if (key == "modify" || key == "bitmap" || key == "screen" || key == "prompt")
    return error(line,
                 "one bitmap per source: bitmap is already at line " + std::to_string(bmp_.line));
  auto seen = bmp_.seen.find(key);
  if (seen != bmp_.seen.end())
    return error(line, key + " is already given at line " + std::to_string(seen->second));
  // Reads exactly two numbers within the bounds; false means that the fault has been reported.
  const auto two = [&](int64_t lo, int64_t hi, int64_t *a, int64_t *b) {
    const std::string x = c.word(), y = c.word();
    if (!parse_int(x, lo, hi, a) || !parse_int(y, lo, hi, b) || !c.at_end()) {
      error(line, key + " takes two numbers from " + decimal(lo) + " to " + decimal(hi));
      return false;
    }
    return true;
  };
  std::string why;
  if (key == "file") {
    if (!c.text(&bmp_.file, false, &why)) return error(line, why);
    if (bmp_.file.empty()) return error(line, "file takes the name of the image file");
    bmp_.file_line = line;
  } else if (key == "kind") {
    const std::string k = c.word();
    bmp_.kind = k == "dib"        ? scr_bitmap_dib
                : k == "picture"  ? scr_bitmap_picture
                : k == "metafile" ? scr_bitmap_metafile
                                  : -1;
    if (bmp_.kind < 0) return error(line, "kind is dib, picture or metafile");
    if (!c.at_end()) {
      if (c.word() != "alpha" || !c.at_end() || bmp_.kind != scr_bitmap_picture)
        return error(line, "only a picture may be marked alpha");
      bmp_.kind |= scr_bitmap_alpha;
    }
  } else if (key == "type") {
    int64_t v;
    if (!parse_int(c.word(), 1, 31, &v) || !c.at_end())
      return error(line, "type takes a number from 1 to 31");
    bmp_.type = static_cast<uint16_t>(v);
  } else if (key == "transparent") {
    if (!c.text(&bmp_.colour, false, &why)) return error(line, why);
    if (bmp_.colour.empty()) return error(line, "transparent takes a colour");
  } else if (key == "offset") {
    // Kept as 16 bits: a negative offset is stored as its two's complement.
    if (!two(INT16_MIN, UINT16_MAX, &bmp_.x, &bmp_.y)) return;
    bmp_.has_offset = true;
  } else if (key == "percent") {
    if (!two(1, 200, &bmp_.width_pct, &bmp_.height_pct)) return;
    bmp_.has_pct = true;
  } else {
    return error(line, "unknown bitmap key " + key);
  }
  // Reached only when the key's value was good, so a corrected second try in the same source is
  // not reported as a repetition.
  bmp_.seen[key] = line;
}

bool ends_with_bmp(const std::string &path) {
  if (path.size() < 4) return false;
  return upper(path.substr(path.size() - 4)) == ".BMP";
}

// The file named in the source, found from the source's folder when the name is relative.
bool compiler::read_image(std::string *bytes) {
  std::string path = bmp_.file;
  const size_t slash = file_.rfind('/');
  // With the source at "scr/a.txt", the name "img/x.bmp" becomes "scr/img/x.bmp". A name that
  // starts with '/' is used as it is, and so is any name when the source has no folder in its
  // path.
  if (path[0] != '/' && slash != std::string::npos) path = file_.substr(0, slash + 1) + path;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error(bmp_.file_line, path + " cannot be read: " + std::strerror(errno));
    return false;
  }
  char buf[8192];
  size_t got;
  bool too_big = false;
  // A file is read only as far as a record could take it.
  while (!too_big && (got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes->append(buf, got);
    too_big = bytes->size() > rec_max_size;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    error(bmp_.file_line, path + " cannot be read");
    return false;
  }
  if (too_big) {
    error(bmp_.file_line, path + " is too large for a bitmap record");
    return false;
  }
  if (bytes->empty()) {
    error(bmp_.file_line, path + " is empty");
    return false;
  }
  return true;
}

// A .BMP file as the packed DIB that the bitmap loader draws: its info header, its colour
// table and its pixels right after, as the loader finds them. "" and *why when the file is not
// one the loader can take.
std::string pack_dib(const std::string &file, std::string *why) {
  const auto *b = reinterpret_cast<const uint8_t *>(file.data());
  const size_t size = file.size();
  // 14 bytes of file header and 12 of the smallest info header must be there before the fields
  // below are read. In these returns the comma expression first stores the reason in *why and then
  // returns the empty string that means failure.
  if (size < 14 + 12 || b[0] != 'B' || b[1] != 'M') return *why = "not a BMP file", "";
  const uint32_t pixels_at = get_u32le(b + 10), hs = get_u32le(b + 14);
  if (hs != 12 && (hs < 40 || hs > 124)) return *why = "a BMP header of unknown size", "";
  if (14 + static_cast<size_t>(hs) > size) return *why = "the BMP file is cut short", "";
  // The 12-byte header has 16-bit sizes and 3-byte colour entries; the longer ones have 32-bit
  // signed sizes and 4-byte entries. That is why each offset below is chosen by this flag.
  const bool core = hs == 12;
  const uint32_t bits = get_u16le(b + (core ? 24 : 28));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
    return *why = "a DIB has 1, 4, 8 or 24 bits per pixel; store it as a picture", "";
  const int64_t width = core ? get_u16le(b + 18) : get_i32le(b + 18);
  // A negative height marks an image stored top row first. It is read as signed, so that the range
  // test below refuses it.
  const int64_t height = core ? get_u16le(b + 20) : get_i32le(b + 22);
  // 3u << bits is 3 bytes times the 2^bits colours: 768 bytes at 8 bits. 24-bit pixels hold their
  // colours themselves and need no table.
  uint32_t colours = bits == 24 ? 0 : 3u << bits;
  if (!core) {
    if (get_u32le(b + 30) != 0) return *why = "a compressed BMP; store it as a picture", "";
    const uint32_t used = get_u32le(b + 46);
    if (bits != 24 && used > (1u << bits)) return *why = "more colours than the depth has", "";
    colours = bits == 24 ? 0 : 4 * (used ? used : 1u << bits);
  }
  // The loader reads the size as 16-bit words and draws bottom row first.
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    return *why = "a DIB is 1 to 65535 pixels wide and high, stored bottom row first", "";
  // Rows are padded to a multiple of 4 bytes. At 10 pixels of 24 bits: 240 + 31 = 271, divided by
  // 32 gives 8, times 4 is 32 bytes for 30 bytes of pixels.
  const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t pixels = row * static_cast<uint64_t>(height);
  if (14 + static_cast<uint64_t>(hs) + colours > pixels_at || pixels_at + pixels > size)
    return *why = "the BMP file is cut short", "";
  // A file may have a gap between the colour table and the pixels. It is left out here, because in
  // a packed DIB the pixels follow the table directly. Bytes after the last row are dropped as
  // well.
  return file.substr(14, hs + colours) + file.substr(pixels_at, pixels);
}

void compiler::check_bitmap(std::string *image) {
  const std::string &n = bmp_.name;
  // Any other name is taken for a file by the loader.
  if (n.find('.') != std::string::npos || n.find('\\') != std::string::npos ||
      (n.size() > 1 && n[1] == ':'))
    error(bmp_.line, "bitmap name " + n + " would be taken for a file name");
  for (uint32_t i = 0; i < out_->count; ++i)
    if (out_->records[i].kind == scr_kind_bitmap && n == out_->records[i].name)
      error(bmp_.line, "bitmap " + n + " is already at " + out_->records[i].origin);
  if (bmp_.file.empty()) return error(bmp_.line, "the bitmap needs its image: file NAME");
  // Without a kind key the file name decides: .bmp in upper or lower case is a DIB, anything else
  // a picture whose bytes are stored unchanged.
  if (bmp_.kind < 0) bmp_.kind = ends_with_bmp(bmp_.file) ? scr_bitmap_dib : scr_bitmap_picture;
  std::string bytes;
  if (!read_image(&bytes)) return;
  if (bmp_.kind == scr_bitmap_dib) {
    std::string why;
    *image = pack_dib(bytes, &why);
    if (image->empty()) return error(bmp_.file_line, bmp_.file + ": " + why);
  } else {
    *image = std::move(bytes);
  }
  if (image->size() > scr_bitmap::image_max)
    error(bmp_.file_line, "the image has " + std::to_string(image->size()) +
                              " bytes; a bitmap record holds at most " +
                              std::to_string(scr_bitmap::image_max));
}

bool put_item(memory_module *m, int16_t item, int width, uint32_t value) {
  uint8_t raw[4];
  // The low byte comes first, so with width 2 the first two bytes are the low 16 bits of value. An
  // offset of -1 is stored as 0xFFFF.
  put_u32le(raw, value);
  return fld_put(m, item, static_cast<int16_t>(width), reinterpret_cast<const char *>(raw)) ==
         fld_ok;
}

bool compiler::build_bitmap(const std::string &image) {
  mmd_owner rec{sb_alloc_module(static_cast<uint32_t>(image.size() + 1024))};
  if (!rec.m) return false;
  memory_module *m = rec.m;
  bool ok = fld_put(m, scr_bitmap::name, 1, bmp_.name.c_str()) == fld_ok;
  if (!bmp_.colour.empty())
    ok &= fld_put(m, scr_bitmap::trans_colour, 1, bmp_.colour.c_str()) == fld_ok;
  ok &= put_item(m, scr_bitmap::type_item, 2, bmp_.type);
  ok &= put_item(m, scr_bitmap::kind_item, 2, static_cast<uint32_t>(bmp_.kind));
  // The exact size in bytes. The image is stored in elements of 8 bytes with the last one filled
  // up with zeros, so the element count alone would not tell where the image ends.
  ok &= put_item(m, scr_bitmap::count_item, 4, static_cast<uint32_t>(image.size()));
  if (bmp_.has_pct) {
    ok &= put_item(m, scr_bitmap::width_pct_item, 2, static_cast<uint32_t>(bmp_.width_pct));
    ok &= put_item(m, scr_bitmap::height_pct_item, 2, static_cast<uint32_t>(bmp_.height_pct));
  }
  if (bmp_.has_offset) {
    ok &= put_item(m, scr_bitmap::x_offset_item, 2, static_cast<uint16_t>(bmp_.x));
    ok &= put_item(m, scr_bitmap::y_offset_item, 2, static_cast<uint16_t>(bmp_.y));
  }
  // The last element first: the list is made whole at once and the others go in place.
  const auto put_eight = [&](size_t e) {
    uint8_t eight[8] = {};
    const size_t from = (e - 1) * 8;
    std::memcpy(eight, image.data() + from, std::min<size_t>(8, image.size() - from));
    return fld_put_dint(m, scr_bitmap::image, static_cast<int16_t>(e), get_u32le(eight),
                        get_u32le(eight + 4)) == fld_ok;
  };
  // 20 bytes take 3 elements: two full ones, and a third with 4 bytes of image and 4 zero bytes.
  const size_t elements = (image.size() + 7) / 8;
  if (ok && elements) ok = put_eight(elements);
  for (size_t e = 1; ok && e < elements; ++e) ok = put_eight(e);
  if (!ok) {
    error(bmp_.line, "the record could not be built (out of memory or too large)");
    return false;
  }
  if (!hand_over(m, scr_kind_bitmap, bmp_.name, bmp_.line)) return false;
  rec.m = nullptr;
  return true;
}

// Adds a finished record to the output, which owns it from then on.
bool compiler::hand_over(memory_module *m, uint16_t kind, const std::string &name, int line) {
  // On failure the array in the output is unchanged and the caller still owns m, which its
  // mmd_owner then frees.
  scr_record *grown = static_cast<scr_record *>(
      std::realloc(out_->records, sizeof(scr_record) * (out_->count + 1)));
  if (!grown) return false;
  out_->records = grown;
  scr_record &r = out_->records[out_->count++];
  std::memset(&r, 0, sizeof r);
  r.kind = kind;
  str_copy(name.c_str(), r.name, scr_name_max);
  r.mmd = m;
  str_copy(origin(line).c_str(), r.origin, scr_origin_max);
  return true;
}

// Adds one message directly to the output, for faults met where no compiler object can collect
// them: file reading, resolving, or an exception in compilation. Without memory for it the message
// is dropped and the output stays valid.
void add_error(scr_output *out, const std::string &text) {
  char **grown =
      static_cast<char **>(std::realloc(out->errors, sizeof(char *) * (out->error_count + 1)));
  if (!grown) return;
  out->errors = grown;
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (!copy) return;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  out->errors[out->error_count++] = copy;
}

// Writes a resolved ordinal into the third-number list of its entry.
bool patch_ordinal(memory_module *r, const scr_pending &p, uint16_t ordinal) {
  // Screen entries have an element of their own, which is simply overwritten. For a prompt the
  // shared element is copied, changed at one place and put back whole.
  const std::string number = decimal(ordinal);
  if (p.prompt == 0)
    return fld_put(r, static_cast<int16_t>(scr_field::func_list1 + 2),
                   static_cast<int16_t>(p.entry), number.c_str()) == fld_ok;
  const int16_t field = static_cast<int16_t>(scr_field::pmt_list1 + 2);
  const char *t = fld_text(r, field, static_cast<int16_t>(p.prompt));
  // The text returned by the field library runs on into the elements after this one, so it is cut
  // at the first 0xFF.
  std::string list(t, std::strcspn(t, "\xFF"));
  size_t begin = 0;
  // Steps over entry - 1 separators. In 0, 0, 7 with entry 2 and ordinal 130 the middle item is
  // replaced, giving 0, 130, 7. Places are counted afresh on each call, so a change in length does
  // not upset the entries that are still pending.
  for (int k = 1; k < p.entry; ++k) {
    begin = list.find(static_cast<char>(text_sep_line), begin);
    if (begin == std::string::npos) return false;
    ++begin;
  }
  size_t end = list.find(static_cast<char>(text_sep_line), begin);
  if (end == std::string::npos) end = list.size();
  list.replace(begin, end - begin, number);
  return fld_put(r, field, static_cast<int16_t>(p.prompt), list.c_str()) == fld_ok;
}

}  // namespace

extern "C" {

void scr_output_init(scr_output *out) {
  // Needed before the first compile: null pointers and zero counts are what the realloc calls
  // start from.
  std::memset(out, 0, sizeof *out);
}

void scr_output_free(scr_output *out) {
  for (uint32_t i = 0; i < out->count; ++i) sb_free_module(out->records[i].mmd);
  for (uint32_t i = 0; i < out->error_count; ++i) std::free(out->errors[i]);
  std::free(out->records);
  std::free(out->pending);
  std::free(out->errors);
  // Leaves an empty output that can be filled again; freeing it a second time finds nothing.
  scr_output_init(out);
}

int scr_compile_text(scr_output *out, const char *file_name, const char *text, size_t length,
                     scr_ordinal_fn resolve, void *context) {
  if (!out || (!text && length)) return scr_bad_source;
  try {
    compiler c(out, file_name, resolve, context);
    return c.run(text ? text : "", length);
  } catch (const std::bad_alloc &) {
    // Memory failures inside the standard containers arrive as an exception, which must not pass
    // through the C interface. They are turned into a message and a result code here.
    add_error(out, std::string(file_name ? file_name : "") + ": out of memory");
    return scr_no_memory;
  }
}

int scr_compile_file(scr_output *out, const char *path, scr_ordinal_fn resolve, void *context) {
  if (!out || !path) return scr_no_file;
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    add_error(out, std::string(path) + ": cannot be read: " + std::strerror(errno));
    return scr_no_file;
  }
  std::string text;
  char buf[8192];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    add_error(out, std::string(path) + ": cannot be read");
    return scr_no_file;
  }
  // The path also serves as the source's name, so it opens each message and gives the folder from
  // which a bitmap's image file is found.
  return scr_compile_text(out, path, text.data(), text.size(), resolve, context);
}

// Fills in the ordinals that were unknown at compile time and returns scr_ok when none are left.
// It may be called again later, for instance when more exports are known: entries already patched
// are gone from the list.
int scr_resolve(scr_output *out, scr_ordinal_fn resolve, void *context) {
  if (!out) return scr_unresolved;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < out->pending_count; ++i) {
    // A copy, because the list is closed up in place: slot kept, which is never beyond i, is
    // overwritten further down.
    const scr_pending p = out->pending[i];
    uint16_t ordinal = 0;
    const int found = (resolve ? resolve : sfn_ordinal)(context, p.library, p.handler, &ordinal);
    if (found > 0 && ordinal <= runner_max_3rd && p.record < out->count &&
        patch_ordinal(out->records[p.record].mmd, p, ordinal))
      continue;
    // A negative result adds no message; the entry just stays pending for another call.
    if (found == 0) add_error(out, std::string(p.origin) + ": no export " + p.handler);
    if (found > 0 && ordinal > runner_max_3rd)
      add_error(out, std::string(p.origin) + ": export " + p.handler +
                         " has an ordinal above 16383, which the runner cannot call");
    out->pending[kept++] = p;
  }
  out->pending_count = kept;
  return kept ? scr_unresolved : scr_ok;
}

// Returns the image size in bytes, 0 for an empty image and -1 when the record is not a sound
// bitmap record. With a null dst or no room nothing is copied, so a caller can ask for the size
// first and call again with a buffer.
int64_t scr_bitmap_image(memory_module *r, void *dst, uint32_t room) {
  // Screen slots and unsound modules hold no bitmap record.
  const intptr_t v = reinterpret_cast<intptr_t>(r);
  if ((v >= -9 && v <= 1) || sb_module_check(r) != mmd_ok) return -1;
  uint8_t raw[4];
  if (!fld_raw_copy(r, scr_bitmap::count_item, raw, 4)) return -1;
  const uint32_t count = get_u32le(raw);
  // The stored byte count must fit the number of 8-byte elements, or the copy below could read
  // beyond the image: 20 bytes need exactly (20 + 7) / 8 = 3.
  if (static_cast<uint32_t>(fld_dint_count(r, scr_bitmap::image)) != (count + 7) / 8) return -1;
  if (count == 0) return 0;
  const int16_t field = scr_bitmap::image, first = 1;
  int missing = 0;
  const int32_t at = fld_dint_offset(r, &field, &first, &missing);
  if (missing || at <= 0) return -1;
  // The elements lie one after another in the binary area.
  if (dst && room) std::memcpy(dst, r->record + at, std::min(room, count));
  // The full size, also when room was smaller and the copy was cut. A caller can compare it with
  // room to notice that.
  return count;
}

}  // extern "C"
