// The third step of the report-program generator, its first half: the routines the main loop
// calls for every record. test_filter: accepts or rejects the record by the data filters;
// test_gheadings: and test_subtots: find the breaks of group headings and subtotals and call
// their print routines; print_gheadings: prints every heading at once; and one print routine
// per subtotal (footer:, finish:, print_ghead n, print_subtot n) with its totals, rows and
// resets. Lines are collected into pieces and handed to rg2_out; no line is ever cut short.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/rt/access.h"
#include "common/rt/string.h"
#include "common/rt/using.h"
#include "gen_out.h"
#include "layout.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr char q = '"';
// These numbers are prompts of the form. Line n of the four prompts in a row belongs together as
// one condition: data, operator, target and the word that joins it to line n + 1.
constexpr uint16_t filter_data = 97, filter_op = 98, filter_target = 100, filter_join = 101;
constexpr uint16_t break_data = 64, break_op = 65, break_target = 67, break_join = 68;
constexpr uint16_t item_row = 70, item_col = 71, item_data = 73, item_hot_data = 74, item_mask = 76,
                   item_hot = 77;
constexpr uint16_t detail = 24;
constexpr uint32_t marked_max = 15;

// A piece of program lines; after a failed write nothing more is written.
struct piece_out : rg_program_out {
  // A finished condition group: " &" appended, written broken at its connectors.
  int16_t condition(std::string d) {
    // Lines collected earlier go out first, so the condition cannot overtake them. A nonzero
    // result from either call sets the failure that stops the whole step.
    if (write()) return failed;
    d += " &";
    if (rg2_breakup_line(&d)) failed = 1;
    return failed;
  }
};

bool contains_nocase(const std::string &t, const char *w) {
  return rg_find_nocase(t, w) != std::string::npos;
}

int32_t number(const std::string &t) {
  return str_to_long(t.c_str());
}

// One term of a condition. For the break tests of subtotals (plain) a "contains" test is only
// an operator beginning with '$' and "=" stays as it is.
std::string term(const std::string &a, const std::string &op, const std::string &t, bool plain) {
  // Builds one comparison. Operator "$" gives "instr(a,t) # 0" and "#$" gives "instr(a,t) == 0".
  // "=" becomes "==" for filters and headings but stays "=" for plain subtotals. If the operator
  // or the target is empty, the data alone is tested as "a # 0".
  const bool contains = plain ? (!op.empty() && op[0] == '$')
                              : ((!op.empty() && op[0] == '$') || (op.size() > 1 && op[1] == '$'));
  if (contains) {
    const bool negated = !plain && (op[0] == '#' || op[0] == q);
    return "instr(" + a + "," + t + ") " + (negated ? "==" : "#") + " 0";
  }
  if (!op.empty() && !t.empty()) return a + " " + (op == "=" && !plain ? "==" : op) + " " + t;
  return a + " # 0";
}

void add_term(std::string *d, const std::string &previous_join, const std::string &t) {
  // The joining word comes from the line before and is written only when the group already has a
  // term; "if " alone means that the group is still empty.
  if (*d != "if ") *d += " " + previous_join + " ";
  *d += t;
}

// The subtotals' total names (prompt 75 of each), read once.
std::vector<std::vector<std::string>> subtotal_totals(int32_t count) {
  std::vector<std::vector<std::string>> all;
  for (int32_t n = 1; n <= count; ++n) {
    // Loading a subtotal replaces the one whose prompts rg_line reads, so after this loop the last
    // one is loaded and print_routine has to load its own again.
    rg_load_subtot(static_cast<uint16_t>(n));
    all.push_back(rg_lines(rg_pmt::sub_total_names));
  }
  return all;
}

int32_t subtotal_count() {
  const std::vector<std::string> stored = rg_lines(rg_pmt::sub_store);
  // A single stored entry of fewer than 20 characters counts as no subtotal at all.
  if (stored.size() == 1 && stored[0].size() < 20) return 0;
  return static_cast<int32_t>(stored.size());
}

bool uses_old(const std::string &t) {
  for (size_t at = rg_find_nocase(t, "OLD("); at != std::string::npos;
       at = rg_find_nocase(t, "OLD(", at + 4)) {
    const char c = at > 0 ? t[at - 1] : ' ';
    // "OLD(" must not be the end of a longer name: "THRESHOLD(" has an 'H' before it and is passed
    // over, and the search goes on behind it.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return true;
  }
  return false;
}

// Holds what the routines of this step share: the output with its failure flag, the subtotals
// already tested and the running number of old-value items. The methods have to run in the order
// make_code3 calls them.
class step {
 public:
  rg_state &s = rg();
  piece_out out;
  // Members are set in the order they are declared, and marked takes its size from count, so count
  // has to stay above it.
  int32_t count = subtotal_count();
  bool detail_totals = rg_line(detail).rfind("T", 0) == 0;  // print detail "T": totals only
  // Indexed by subtotal number from 1; entry 0 is unused.
  std::vector<bool> marked = std::vector<bool>(static_cast<size_t>(count) + 1, false);
  int32_t old_items = 0;  // hot-spot items that use old values, over the whole step

  void test_filter();
  void test_gheadings();
  void test_subtots();
  void print_gheadings();
  void print_routines();

 private:
  bool is_event(int32_t n) const { return n == s.rg_footer_subtotal || n == s.rg_finish_subtotal; }
  void break_test(int32_t n, bool plain, const std::string &call);
  void print_routine(int32_t n, const std::vector<std::vector<std::string>> &totals);
};

void step::test_filter() {
  if (!s.rg_has_filters) return;
  out.line("");
  out.line("test_filter:");
  if (out.write() || out.section(33)) return;
  const std::vector<std::string> data = rg_lines(filter_data);
  // The filter lines are gathered into d until a line without a joining word closes the group, so
  // one report can have several conditions tested in turn.
  std::string d = "if ", join;
  bool m = false;
  const int16_t normalise = static_cast<int16_t>(s.rg_index_mode & 0x2);
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i].empty()) continue;
    const uint16_t n = static_cast<uint16_t>(i + 1);
    std::string a = data[i], t = rg_line(filter_target, n);
    if (s.rg_multi_seen) {
      multi_to_mult1(&a, normalise);
      multi_to_mult1(&t, normalise);
    }
    const std::string op = rg_line(filter_op, n);
    const bool mult1 = a.find("MULT1") != std::string::npos || t.find("MULT1") != std::string::npos;
    const bool contains = (!op.empty() && op[0] == '$') || (op.size() > 1 && op[1] == '$');
    std::string tm;
    if (contains) {
      tm = term(a, op, t, false);
      // m notes a negated test that needs the element-wise result codes. Once set it stays set for
      // all the groups that follow.
      if ((op[0] == '#' || op[0] == q) && (mult1 || s.rg_filter_form == 0)) m = true;
    } else if (!op.empty() && op[0] == '#' && mult1) {
      tm = a + " " + op + " " + t;
      m = true;
    } else {
      tm = term(a, op, t, false);
    }
    add_term(&d, join, tm);
    join = rg_line(filter_join, n);
    // With a joining word the condition goes on in the next line, so nothing is written yet.
    if (!join.empty()) continue;
    if (out.condition(d)) return;
    // The codes for "group true else false" depend on the filter form: 2 and 1 for form 0 or
    // whenever m is set, 0 and 2 for form 2, 0 and -1 for form 1, and 0 and 1 otherwise. m is
    // asked first and so overrides the form.
    if (m || s.rg_filter_form == 0)
      out.line("  reject_data = 2 else reject_data = 1: return");
    else if (s.rg_filter_form == 2)
      out.line("  reject_data = 0 else reject_data = 2: return");
    else if (s.rg_filter_form == 1)
      out.line("  reject_data = 0 else reject_data = -1: return");
    else
      out.line("  reject_data = 0 else reject_data = 1: return");
    if (out.write()) return;
    d = "if ";
  }
  // Reached when the last filter line still named a joining word, so its group was never closed
  // above. It is written here, with "reject_data = 1" as the line that follows when the condition
  // fails.
  if (d != "if ") {
    if (out.condition(d)) return;
    out.line(std::string("  reject_data = ") + (m ? "-1" : "0") + ": return");
    out.line("reject_data = 1");
  }
  if (out.write() || out.section(34)) return;
  out.line("return");
  out.write();
}

// The break test of the loaded subtotal n: its condition group, the re-evaluation of the
// "CHANGED(" tests an "OR" may pass over, and the call of its routine.
void step::break_test(int32_t n, bool plain, const std::string &call) {
  // The prompts read here are those of the loaded subtotal, so the caller has to run
  // rg_load_subtot(n) first.
  const std::vector<std::string> data = rg_lines(break_data);
  std::string d = "if ", join;
  bool any = false;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i].empty()) continue;
    const uint16_t l = static_cast<uint16_t>(i + 1);
    std::string a = data[i], t = rg_line(break_target, l);
    if (s.rg_multi_seen) {
      const int16_t normalise = static_cast<int16_t>(s.rg_index_mode);
      // The rewritten text is put back into the prompt, because the "CHANGED(" search below and
      // later steps read it from there.
      if (multi_to_mult1(&a, normalise)) rg_put(break_data, l, a);
      if (multi_to_mult1(&t, normalise)) rg_put(break_target, l, t);
    }
    add_term(&d, join, term(a, rg_line(break_op, l), t, plain));
    join = rg_line(break_join, l);
    // Unlike the filters, an empty joining word does not end the group: all break lines form one
    // condition.
    if (join.empty()) join = "AND";
    any = true;
  }
  // A subtotal without break data gets no test and no call, and neither does one numbered above
  // 15; such a subtotal is not marked either.
  if (!any || n > static_cast<int32_t>(marked_max)) return;
  marked[static_cast<size_t>(n)] = true;
  if (out.condition(d)) return;
  // After the first "OR" the later "CHANGED(" tests may not run: they are run here.
  // Without an "OR" every test runs and none is run again.
  const std::vector<std::string> joins = rg_lines(break_join);
  const size_t lines = std::max(data.size(), rg_lines(break_target).size());
  size_t from = lines;
  for (size_t i = 0; i < joins.size(); ++i)
    if (joins[i].rfind("OR", 0) == 0) {
      // joins[i] stands between lines i + 1 and i + 2, so the first line that may be passed over
      // has index i + 1. With "AND", "OR", "AND" from starts at 2, the third line.
      from = i + 1;
      break;
    }
  std::string again;
  for (size_t i = from; i < lines; ++i) {
    const uint16_t l = static_cast<uint16_t>(i + 1);
    for (uint16_t p : {break_data, break_target}) {
      const std::string text = rg_line(p, l);
      if (contains_nocase(text, "CHANGED(")) again += "  " + text + ":";
    }
  }
  // The tests end in ':' and the line in " &", so they and the call below form one statement under
  // the same condition.
  if (!again.empty()) out.line(again + " &");
  out.line("  call " + call + std::to_string(n));
  out.write();
}

void step::test_gheadings() {
  // No headings means no routine at all, and print_gheadings keeps to the same rule.
  if (s.rg_heading_subtotals.empty()) return;
  out.line("");
  out.line("test_gheadings:");
  if (out.write() || out.section(35)) return;
  for (uint16_t h : s.rg_heading_subtotals) {
    // A heading that is the page footer or the finish prints through that event instead.
    if (is_event(h)) continue;
    rg_load_subtot(h);
    break_test(h, false, "print_ghead");
    if (out.failed) return;
  }
  if (out.section(36)) return;
  out.line("return");
  out.write();
}

void step::test_subtots() {
  if (s.rg_export || count == 0) return;
  out.line("");
  out.line("test_subtots:");
  if (out.write() || out.section(37)) return;
  for (int32_t n = 1; n <= count; ++n) {
    // Subtotals marked by test_gheadings have their test already and would otherwise break twice.
    // This is why that method has to run first.
    if (is_event(n) || marked[static_cast<size_t>(n)]) continue;
    rg_load_subtot(static_cast<uint16_t>(n));
    break_test(n, true, "print_subtot");
    if (out.failed) return;
  }
  if (out.section(38)) return;
  out.line("return");
  out.write();
}

// Writes the calls without any condition, so every heading prints. The footer and finish subtotals
// are left out, as they have labels of their own and no print_ghead routine.
void step::print_gheadings() {
  if (s.rg_heading_subtotals.empty()) return;
  out.line("");
  out.line("print_gheadings:");
  for (uint16_t h : s.rg_heading_subtotals)
    if (!is_event(h)) out.line("  call print_ghead" + std::to_string(h));
  out.line("return");
  out.write();
}

// The mask's printed width: without its font groups "<<" ... ">>".
int32_t mask_width(const std::string &mask) {
  // Font groups take no room on paper: "<<s12>>#####" counts as 5. After an erase the search goes
  // on from the same position, where the following text now stands. An unclosed "<<" is counted as
  // text.
  std::string t = mask;
  for (size_t at = t.find("<<"); at != std::string::npos; at = t.find("<<", at)) {
    const size_t end = t.find(">>", at + 2);
    if (end == std::string::npos) break;
    t.erase(at, end + 2 - at);
  }
  return static_cast<int32_t>(t.size());
}

// The markup of a line-drawing mask ("DOUBLELINE(n)", "SINGLELINE(n)", "LINE(n)"), "" when the
// mask draws none.
std::string line_markup(const std::string &mask, const std::string &justify, int32_t c) {
  const std::string u = rg_upper(rg_trim(mask));
  if (u.find("LINE") == std::string::npos) return "";
  const bool dbl = u.rfind("DOUBLELINE(", 0) == 0;
  if (!dbl && u.rfind("SINGLELINE(", 0) != 0 && u.rfind("LINE(", 0) != 0) return "";
  // n is the length of the line and c its first column counted from 1. For n = 40 and c = 10 the
  // left-justified line starts at 9, the right-justified position is 48 and the centre is 2000 +
  // 1000 - 100 = 2900 hundredths.
  const int32_t n = number(u.substr(u.find('(') + 1));
  std::string x;
  if (justify == "C")
    x = rg_hundredths(int64_t(n) * 50 + int64_t(c) * 100 - 100);
  else if (justify == "R")
    x = std::to_string(c + n - 2);
  else
    x = std::to_string(c - 1);
  const std::string open = justify == "R" ? "{{r" : "{{x";
  // A double line is two strokes at different heights: "DOUBLELINE(40)" at column 10,
  // left-justified, gives "{{x9,y.4,hl40,.05}}{{x9,y.6,hl}}".
  if (dbl) return open + x + ",y.4,hl" + std::to_string(n) + ",.05}}" + open + x + ",y.6,hl}}";
  return open + x + ",y.5,hl" + std::to_string(n) + ",.05}}";
}

// A date mask ("/-" or "//"): each text between two '/' becomes a width group and '~'.
std::string date_widths(const std::string &mask, bool hot) {
  // A pair of '/' is replaced by its width, both slashes included: "/--------/" becomes
  // "{{l10}}~". When hot, a '{' is put before the '~', and the caller adds the closing '}'. Other
  // masks come back unchanged, and so does a '/' without a partner.
  if (mask.find("/-") == std::string::npos && mask.find("//") == std::string::npos) return mask;
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t a = mask.find('/', at);
    const size_t b = a == std::string::npos ? a : mask.find('/', a + 1);
    if (b == std::string::npos) break;
    out +=
        mask.substr(at, a - at) + "{{l" + std::to_string(b - a + 1) + "}}" + (hot ? "{" : "") + "~";
    at = b + 1;
  }
  return out + mask.substr(at);
}

// Font groups "<<" ... ">>" as markup, the font reset after the first.
std::string font_markup(std::string l) {
  bool any = false;
  for (size_t at = l.find("<<"); at != std::string::npos; at = l.find("<<", at)) {
    const size_t end = l.find(">>", at + 2);
    if (end == std::string::npos) break;
    // Both replacements keep the length, so end is still right after the first one and the search
    // can go on from there.
    l.replace(end, 2, "}}");
    l.replace(at, 2, "{{");
    any = true;
    at = end;
  }
  if (any) l += "{{f=,a=,s=,c=}}";
  return l;
}

void step::print_routine(int32_t n, const std::vector<std::vector<std::string>> &totals) {
  // Another subtotal may be loaded at this point, and everything below reads the prompts of the
  // current one.
  rg_load_subtot(static_cast<uint16_t>(n));
  const bool finish = n == s.rg_finish_subtotal;
  const bool heading = std::find(s.rg_heading_subtotals.begin(), s.rg_heading_subtotals.end(), n) !=
                       s.rg_heading_subtotals.end();
  out.line("");
  uint16_t section = 0;
  if (n == s.rg_footer_subtotal) {
    out.line("footer:");
    section = 39;
  } else if (finish) {
    out.line("finish:");
    section = 40;
  } else if (heading) {
    out.line("print_ghead" + std::to_string(n) + ":");
    // Headings and plain subtotals get section numbers by their own number, 103 for heading 3 and
    // 203 for subtotal 3, while the footer and the finish have fixed ones.
    section = static_cast<uint16_t>(100 + n);
  } else {
    out.line("print_subtot" + std::to_string(n) + ":");
    section = static_cast<uint16_t>(200 + n);
  }
  if (out.write() || out.section(section)) return;

  const std::vector<std::string> names = rg_lines(rg_pmt::sub_total_names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    const uint16_t l = static_cast<uint16_t>(i + 1);
    std::string e = rg_line(item_data, l);
    if (s.rg_multi_seen && multi_to_mult1(&e, static_cast<int16_t>(s.rg_index_mode)))
      rg_put(item_data, l, e);
    // The totals grow before anything prints, so the values of this break are already in the sums
    // that the rows below may show.
    out.line(names[i] + " = " + names[i] + " + " + e);
    if (out.write()) return;
  }

  // With totals-only detail just the finish routine prints. The others still add up and reset
  // their totals, which is why this flag guards the printing and not the whole routine.
  const bool printing = !detail_totals || finish;
  const uint32_t bits = acc_flags_to_bits(rg_line(rg_pmt::sub_controls).c_str());
  if (printing) {
    // The same flags govern both ends of the routine: 0x08 and 0x20 feed before the rows, 0x10 and
    // 0x40 after them. When both of a pair are set the line feed wins.
    if (bits & 0x08)
      out.line("linefeed(1)");
    else if (bits & 0x20)
      out.line("formfeed(1)");
    if (out.write()) return;
  }

  // Sorting has to come first: the old-value numbers are given by line in the sorted order, and
  // the row loop closes a row as soon as the row number changes.
  const uint16_t items = sort_subtotal_items();
  // The old-value numbers of the hot-spot items, in the printed order (as the old-value list of
  // the first step counts them).
  std::vector<int32_t> old_number(rg_lines(item_data).size() + 1, 0);
  for (size_t i = 1; i < old_number.size(); ++i) {
    const uint16_t l = static_cast<uint16_t>(i);
    // The counter runs on from one subtotal to the next, so the order of the routines is part of
    // the numbering.
    if (rg_line(item_hot, l) == "Y" && uses_old(rg_line(item_data, l))) old_number[i] = ++old_items;
  }
  // Totals printed by this routine: the body's (prompt 45), then each subtotal's.
  const std::vector<std::string> body_totals = rg_lines(rg_pmt::total_names);
  std::vector<bool> body_noted(body_totals.size(), false);
  std::vector<std::vector<bool>> sub_noted;
  for (const auto &t : totals) sub_noted.emplace_back(t.size(), false);

  std::string L, V;
  // row is -1 while no row is open, and next_row is the row the paper stands at after the last
  // print.
  int32_t hot = 0, row = -1, next_row = 1;
  const auto flush = [&]() {
    if (row < 0) return;
    L = font_markup(L);
    if (printing) {
      // After row 2 is printed next_row is 3, so a first item in row 5 needs linefeed(2).
      if (row > next_row) out.line("linefeed(" + std::to_string(row - next_row) + ")");
      if (!L.empty()) {
        if (V.empty()) {
          out.line("??" + std::string(1, q) + L + q);
        } else {
          out.line("??" + std::string(1, q) + L + q + ", &");
          // A copy is rewritten for MULT1, so that the search for total names below still sees V
          // as it was entered.
          std::string v = V;
          multi_to_mult1(&v, static_cast<int16_t>(s.rg_index_mode));
          out.line(v);
        }
      }
    }
    out.write();
    // The totals are noted even when the row is not printed, so they are reset in a totals-only
    // report as well.
    for (size_t i = 0; i < body_totals.size(); ++i)
      if (!body_totals[i].empty() && V.find(body_totals[i]) != std::string::npos)
        body_noted[i] = true;
    for (size_t k = 0; k < totals.size(); ++k)
      for (size_t i = 0; i < totals[k].size(); ++i)
        if (!totals[k][i].empty() && V.find(totals[k][i]) != std::string::npos)
          sub_noted[k][i] = true;
    next_row = row + 1;
    L.clear();
    V.clear();
    // hot_var numbers start again with every row, since each row is a print statement of its own.
    hot = 0;
    row = -1;
  };

  for (uint16_t l = 1; l <= items && !out.failed; ++l) {
    const int32_t r = number(rg_line(item_row, l)), c = number(rg_line(item_col, l));
    const std::string e = rg_line(item_data, l);
    if (row >= 0 && r != row) flush();
    if (out.failed) return;
    // An item in row 0 that holds an IF is program text: it is written as a line before the first
    // row and takes no place in the print.
    if (r == 0 && L.empty() && V.empty()) {
      const std::string u = rg_upper(e);
      if (u.rfind("IF ", 0) == 0 || u.find(":IF ") != std::string::npos ||
          u.find(": IF ") != std::string::npos) {
        out.line(e);
        if (out.write()) return;
        continue;
      }
    }
    // Column 0 means the item is not shown; its data may still have been added to a total above.
    if (c == 0) continue;
    row = r;
    std::string justify = rg_line(rg_pmt::sub_justify, l);
    if (justify.empty()) justify = "L";
    const bool is_hot = rg_line(item_hot, l) == "Y";
    std::string mask = rg_line(item_mask, l);
    const int32_t w = mask_width(mask);
    // A mask that draws a line is replaced by markup and needs neither a position nor a hot-spot
    // opening.
    const std::string drawn = line_markup(mask, justify, c);
    if (!drawn.empty()) {
      L += drawn;
    } else {
      std::string pos;
      if (justify == "R")
        pos = "{{r" + std::to_string(w + c - 3) + "}}";
      else if (justify == "C")
        pos = "{{cn" + rg_hundredths(int64_t(w) * 50 + int64_t(c) * 100 - 100) + "}}";
      else
        pos = "{{x" + std::to_string(c - 1) + "}}";
      const std::string dated = date_widths(mask, is_hot);
      // A date mask carries its own hot-spot opening.
      const bool opened = dated != mask;
      // A hot item opens with "~{" before its mask. If date_widths changed the mask, the '{' is
      // already in it, so only the closing brace is added here.
      L += pos + (is_hot && !opened ? "~{" : "") + dated + (is_hot ? "}" : "");
    }
    // An item without data is fixed text from its mask, so no value goes into the list.
    if (e.empty()) continue;
    if (is_hot) {
      const std::string k = std::to_string(++hot);
      std::string data = rg_line(item_hot_data, l), name;
      // The last comma divides data from name, so the data itself may hold commas. An empty name
      // is taken from the text after " OF ", without a final '$'.
      const size_t comma = data.rfind(',');
      if (comma != std::string::npos) {
        name = data.substr(comma + 1);
        data = data.substr(0, comma);
        if (name.empty()) {
          const size_t of = rg_find_nocase(data, " OF ");
          if (of != std::string::npos) name = data.substr(of + 4);
          if (!name.empty() && name.back() == '$') name.pop_back();
        }
      }
      if (s.rg_multi_seen) multi_to_mult1(&data, static_cast<int16_t>(s.rg_index_mode));
      // Both forms leave their last parenthesis open, and the line below closes it: old number 2
      // ends up as "doubleint(old(ofd_str(2)))".
      const std::string target =
          old_number[l] ? "doubleint(old(ofd_str(" + std::to_string(old_number[l]) + "))"
                        : "find_dma(" + data;
      out.line("get_hotspot(hot_var(" + k + ")," + target + ")," + q + name + q + ")");
      if (out.write()) return;
      // hot_var goes in before its value, since the hot-spot opening stands before the value's
      // field in the mask.
      V += (V.empty() ? "" : ",") + ("hot_var(" + k + ")");
    }
    V += (V.empty() ? "" : ",") + e;
  }
  // The loop closes a row only when another one begins, so the last row has to be closed here.
  flush();
  if (out.failed) return;

  if (printing) {
    if (bits & 0x10)
      out.line("linefeed(1)");
    else if (bits & 0x40)
      out.line("formfeed(1)");
  }
  // With flag 0x100 every total is set to 0, printed or not. Otherwise only the totals seen in
  // this routine's rows are reset, and only among the first 31 of each list.
  const bool all = bits & 0x100;
  constexpr size_t noted_max = 31;
  for (size_t i = 0; i < body_totals.size(); ++i)
    if (!body_totals[i].empty() && (all || (i < noted_max && body_noted[i])))
      out.line(body_totals[i] + " = 0");
  for (size_t k = 0; k < totals.size(); ++k)
    for (size_t i = 0; i < totals[k].size(); ++i)
      if (!totals[k][i].empty() && (all || (i < noted_max && sub_noted[k][i])))
        out.line(totals[k][i] + " = 0");
  out.line("return");
  out.write();
}

void step::print_routines() {
  if (s.rg_export || count == 0) return;
  // The names of all subtotals are read before the first routine, because each routine may also
  // print and reset totals that belong to other subtotals.
  const std::vector<std::vector<std::string>> totals = subtotal_totals(count);
  for (int32_t n = 1; n <= count && !out.failed; ++n) print_routine(n, totals);
}

}  // namespace

uint16_t sort_subtotal_items() {
  std::vector<std::vector<std::string>> cells;
  for (uint16_t p = item_row; p <= rg_pmt::sub_justify; ++p) cells.push_back(rg_lines(p));
  // The row prompt sets the number of items, and lines at the end with neither row nor column are
  // then left off. Empty lines in between are kept.
  size_t n = cells[0].size();
  const auto at = [&](size_t p, size_t i) -> const std::string & {
    static const std::string none;
    return i < cells[p].size() ? cells[p][i] : none;
  };
  while (n > 0 && at(0, n - 1).empty() && at(1, n - 1).empty()) --n;
  // The prompts can differ in length; all are brought to at least n lines so that the swap below
  // never reaches past the end of one.
  for (auto &c : cells)
    if (c.size() < n) c.resize(n);
  // By row, then column, as numbers: as texts row 10 would come before row 3.
  const auto key = [&](size_t i) {
    return std::pair(str_to_long(cells[0][i].c_str()), str_to_long(cells[1][i].c_str()));
  };
  bool swapped_any = false;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < n; ++i) {
      // Items with the same row and column keep their order, and because equal keys are never
      // swapped the passes come to an end.
      if (key(i) <= key(i + 1)) continue;
      // All prompts of the range are swapped together, otherwise an item would lose its data, mask
      // or justification to another.
      for (auto &c : cells) std::swap(c[i], c[i + 1]);
      swapped = swapped_any = true;
    }
  }
  // The prompts are written back only after a real change, with FF between the lines of each.
  if (swapped_any)
    for (uint16_t p = item_row; p <= rg_pmt::sub_justify; ++p) {
      std::string whole;
      const auto &c = cells[p - item_row];
      for (size_t i = 0; i < c.size(); ++i) whole += (i ? "\xFF" : "") + c[i];
      rg_set_value(p, whole);
    }
  return static_cast<uint16_t>(n);
}

// Runs the parts in a fixed order and stops at the first failed write. test_gheadings goes before
// test_subtots because it marks the subtotals the second must leave out. The launch is made only
// when the header step returns 0.
void make_code3() {
  step g;
  g.test_filter();
  if (!g.out.failed) g.test_gheadings();
  if (!g.out.failed) g.test_subtots();
  if (!g.out.failed) g.print_gheadings();
  if (!g.out.failed) g.print_routines();
  if (!g.out.failed && make_code3_header() == 0) make_code3_launch();
}
