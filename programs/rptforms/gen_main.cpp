// The first step of the report-program generator: the program's opening comment, page settings,
// event routines and declarations, the module check, the main program that opens the selection
// and the launch screen, and the routine run_report: with its selection, sorting and filtering
// loop, which calls the printing, filter, subtotal and heading routines of the later steps.
// Lines are collected into pieces and handed to rg2_out; no line is ever cut short.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/basic.h"
#include "common/rt/database.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "gen_out.h"
#include "record/index_key.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr char q = '"';
// Needed here because a test that spans several program lines is built as one string, so each
// break inside it must carry its own line prefix.
const std::string tag = "{CODE    } ";
constexpr char crlf[] = "\r\n";

std::string quoted(const std::string &text) {
  return q + text + q;
}

// Both texts are put in upper case first, yet callers use the position found as a position in the
// unchanged text. This rests on rg_upper keeping the length.
size_t find_blind(const std::string &text, const std::string &what, size_t from = 0) {
  const std::string t = rg_upper(text), w = rg_upper(what);
  return t.find(w, from);
}

bool contains_blind(const std::string &text, const std::string &what) {
  return find_blind(text, what) != std::string::npos;
}

// Drops leading blanks but not tabs; a text of blanks alone becomes empty.
std::string trim_left(const std::string &t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return t.substr(i);
}

// The comparison minds letter case, and an empty prompt answers false. A caller that wants "on
// unless N" must therefore negate the result, as prepare does for prompt 25.
bool first_is(uint16_t prompt, char c) {
  const std::string v = rg_line(prompt);
  return !v.empty() && v[0] == c;
}

int32_t number(const std::string &t) {
  return str_to_long(t.c_str());
}

// The pieces of the program: lines collected, then handed to rg2_out line by line. After a
// failed write nothing more is written and every later write reports the same result.
using program_out = rg_program_out;

// The path of the current database as the form names it: the data folder and the file name.
std::string current_database_path(uint16_t db) {
  // The folder in the global block wins; the folder of the database itself is asked for when that
  // one is empty. With data_dir "/data" and a database file "/x/main.db" the result is
  // "/data/main.db". prepare compares this text with the first database name of the form, so a
  // change in its spelling changes which reports get the database loop.
  global_block *g = globals_block();
  char name[260] = {};
  db_file_name(db, name, sizeof name - 1);
  std::string file = name;
  const size_t slash = file.find_last_of("/\\");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  std::string dir = g->data_dir;
  char folder[260] = {};
  if (dir.empty() && db_folder(db, folder, sizeof folder - 1)) dir = folder;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + file;
}

// The subtotals of the form: the lines of the store; one line shorter than 20 characters is
// an empty subtotal list.
int32_t subtotal_count() {
  const std::vector<std::string> stored = rg_lines(rg_pmt::sub_store);
  if (stored.size() == 1 && stored[0].size() < 20) return 0;
  return static_cast<int32_t>(stored.size());
}

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The "OLD(" calls of a line: each call's text from "OLD(" up to its closing bracket.
std::vector<std::string> old_calls(const std::string &line) {
  // The closing bracket is left off so that the caller can add a further argument: "OLD(A)" yields
  // "OLD(A", which collect_old_values completes to "OLD(A,0)".
  std::vector<std::string> calls;
  for (size_t at = find_blind(line, "OLD("); at != std::string::npos;
       at = find_blind(line, "OLD(", at + 4)) {
    // A name that merely ends in OLD, such as HOLD(, is not a call of OLD. The search then goes on
    // four characters further, which also finds an OLD( nested inside another one.
    if (at > 0 && name_char(line[at - 1])) continue;
    const size_t length = rg_match_pair(line.c_str() + at + 3);
    if (length == 0) continue;
    calls.push_back(line.substr(at, 3 + length - 1));
  }
  return calls;
}

// The old values of the loaded subtotal, appended to the list; *hot the running number of the
// hot-spot items that use old values.
void collect_old_values(rg_state &s, int32_t *hot) {
  // Reads the prompts of the subtotal that is loaded at the moment, so rg_load_subtot must run
  // before it. The byte FE closes each entry of the list.
  for (uint16_t p : {uint16_t{64}, uint16_t{67}, uint16_t{73}})
    for (const std::string &line : rg_lines(p))
      for (const std::string &call : old_calls(line)) s.rg_old_list += call + ",0)\xFE";
  const std::vector<std::string> items = rg_lines(73);
  for (size_t l = 0; l < items.size(); ++l) {
    if (rg_line(77, static_cast<uint16_t>(l + 1)) != "Y") continue;
    if (old_calls(items[l]).empty()) continue;
    // The number is taken before the data is looked at, so an item with an empty prompt 74 still
    // uses one up and the items after it keep their numbers in step.
    const std::string k = std::to_string(++*hot);
    std::string data = rg_line(74, static_cast<uint16_t>(l + 1));
    if (data.empty()) continue;
    // What follows the first comma is not part of the reference; without a comma the whole text
    // stays.
    data = data.substr(0, data.find(','));
    if (s.rg_multi_seen) multi_to_mult1(&data, static_cast<int16_t>(s.rg_index_mode));
    // One closing bracket after the data (the statement as once given had two, which no
    // program compiles).
    s.rg_old_list +=
        "ofd_str(" + k + ") = find_dma(" + data + "): old(ofd_str(" + k + ")" + ",0)\xFE";
  }
}

// A line cut to its one $-reference with "(MULTI)": the text before the reference dropped, a
// "->" after the subscript taken as the reference's end.
std::string multi_reference(const std::string &line) {
  // Example: "X $A(MULTI)->B$" first becomes "$A(MULTI)->B$" and then "$A(MULTI)$". A line without
  // exactly "(MULTI)" comes back unchanged.
  const size_t m = line.find("(MULTI)");
  if (m == std::string::npos) return line;
  const size_t open = line.rfind('$', m);
  std::string ref = open == std::string::npos ? line : line.substr(open);
  const size_t after = ref.find("(MULTI)") + 7;
  const size_t arrow = ref.find("->", after);
  // The arrow counts only when it stands before the closing $; one behind it belongs to later
  // text.
  const size_t close = ref.find('$', after);
  if (arrow != std::string::npos && (close == std::string::npos || arrow < close))
    return ref.substr(0, arrow) + "$";
  if (close != std::string::npos) return ref.substr(0, close + 1);
  return ref;
}

std::string without(std::string text, const std::string &what) {
  // The search resumes at the same place, because the erase has moved the rest of the text there.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.erase(at, what.size());
  return text;
}

// The end-of-data test of one line: the resolved end form, else the line's (MULTI) reference.
std::string eof_text(uint16_t db, uint16_t data_prompt, uint16_t line, uint16_t translated) {
  // The buffer is one longer than the test may be and filled with zeros, so the text read back
  // from it is terminated. An empty answer leads to the line's own reference, and that may hold no
  // element subscript at all; callers find this out from the result of multi_to_mult1.
  std::vector<char> out(rg_eof_test_max + 1, '\0');
  get_eof_test(db, out.data(), data_prompt, line);
  std::string e(out.data());
  if (e.empty()) e = multi_reference(rg_line(translated, line));
  return e;
}

// The condition that an element of e is empty, by its value kind.
std::string empty_condition(int16_t kind, const std::string &e) {
  // The kind decides how the program can ask for emptiness: for kind 9 the element "$A(MULT1)$"
  // gives "chr($A(MULT1)$) = chr(0)", and for kinds other than 9 and 11 it gives "$A(MULT1)$ = 0".
  if (kind == 9) return "chr(" + e + ") = chr(0)";
  if (kind == 11) return "eor(" + e + ") # 0";
  return e + " = 0";
}

// The kind is learned by compiling and evaluating the expression against the database, not by
// reading its text. var_type_size takes at most 199 characters of it.
int16_t kind_of(uint16_t db, const std::string &expression) {
  int16_t kind = 0;
  uint16_t width = 0;
  var_type_size(db, expression.c_str(), &kind, &width);
  return kind;
}

// Joins the conditions of an end test: "if " before the first, " and &" and a new program
// line before each later one.
void add_condition(std::string *test, const std::string &condition) {
  // The conditions "A = 0" and "B = 0" become "if A = 0 and &", a line break with a new tag, and
  // "B = 0". The caller adds " break" behind the last one, so the loop ends only where all of them
  // hold.
  if (test->empty())
    *test = "if " + condition;
  else
    *test += " and &" + std::string(crlf) + tag + condition;
}

// The file and index of the select-index prompt: "FILE,INDEX", else the index of the select
// file. split_of also takes "INDEX OF FILE".
void split_index(const std::string &typed, const std::string &select, bool split_of,
                 std::string *file, std::string *index) {
  // A comma decides first: "TJ,GL" is index GL of file TJ.
  const size_t comma = typed.find(',');
  if (comma != std::string::npos) {
    *file = rg_trim(typed.substr(0, comma));
    *index = trim_left(typed.substr(comma + 1));
    return;
  }
  // With split_of the text "GL of TJ" is also index GL of file TJ. Without it the whole text is
  // taken as the index name and the file stays the select file. An empty text gives an empty
  // index, which is how callers see that no index was chosen.
  const size_t of = split_of ? find_blind(typed, " OF ") : std::string::npos;
  if (of != std::string::npos) {
    *index = rg_trim(typed.substr(0, of));
    *file = rg_trim(typed.substr(of + 4));
    return;
  }
  *file = select;
  *index = typed;
}

// Conversion of an index key segment type in the range tests.
const char *key_conversion(uint16_t type) {
  // Each non-empty answer opens a bracket that the caller must close; sorted adds ")" exactly when
  // the text is not empty.
  switch (type) {
    case 2:
      return "word(";
    case 3:
      return "lword(";
    case 4:
    case 11:
      return "doubleint(";
    case 5:
      return "float(";
    case 6:
      return "double(";
    case 8:
      return "str(";
    case 10:
      return "unsigned(";
    default:
      return "";
  }
}

// The select index: its number and file from prompt 82 (the first index of the select file
// without it); whether one of its first 16 segments is the element number, and its first
// segment's type.
struct select_index {
  // These defaults stand when the index cannot be opened: no element loop comes from the index,
  // and type 0 means no conversion in the range tests.
  bool subfield = false;
  uint16_t first_type = 0;
  bool tj_gl = false;
};
select_index look_up_select_index(uint16_t db, const std::string &select) {
  select_index out;
  const std::string typed = rg_line(82);
  std::string file, index;
  // An empty prompt 82 means the first index of the file.
  int32_t number_of_index = 1;
  if (!typed.empty()) {
    split_index(typed, select, true, &file, &index);
    const std::string phrase = "INDEX " + index + " OF " + file;
    out.tj_gl = rg_upper(phrase) == "INDEX GL OF TJ";
    number_of_index = bas_lookup_name(db, phrase.c_str());
  } else {
    // A report without a select file is still looked up, with AP in its place, so the flags then
    // describe the first index of AP.
    file = select.empty() ? "AP" : select;
  }
  const uint16_t file_number = dadfil(static_cast<int16_t>(db), file.c_str());
  // The index is opened only when both the file and the index were found; a failed lookup leaves
  // the defaults in out.
  memory_module *handle =
      file_number && number_of_index > 0
          ? idx_open(static_cast<int16_t>(db), static_cast<int16_t>(file_number),
                     static_cast<int16_t>(number_of_index))
          : nullptr;
  if (handle) {
    for (uint32_t k = 0; k < 16; ++k) {
      const uint16_t kind = ix_segment_kind(ix_segment_get(handle->data, k));
      if (k == 0) out.first_type = kind;
      if (kind == ix_kind_element) out.subfield = true;
    }
    // The segments have been copied into out by now, so nothing that the caller receives points
    // into the freed module.
    sb_free_module(handle);
  }
  return out;
}

struct generator {
  uint16_t db;
  // A reference to the shared state, not a copy: what one step sets here is what the next steps
  // read.
  rg_state &s = rg();
  program_out out;
  int32_t subtotals = 0;
  int32_t width = 80;
  // Texts kept by emit_main and sorted so that database_loop can write the same openings and the
  // same restart again after each change of database. An empty one means there is nothing to
  // reopen.
  std::string reopen_select, reopen_index, reopen_restart;
  // Name of the handle that the finished program walks, not a handle of the generator: sel_handle,
  // or idx_handle when the index belongs to another file.
  std::string h = "sel_handle";
  uint16_t first_type = 0;
  std::string start, end, end_test;
  std::string path;  // relation path from the index's file to the select file
  // Set when the temporary index has a segment for the element number; the reading loop then takes
  // MULTI from _SUBFIELD.
  bool subfield_key = false;

  explicit generator(uint16_t d) : db(d) {}

  void prepare();
  void emit_head();
  void emit_declarations();
  void emit_main();
  void index_lookup();
  void sorted();
  void unsorted();
  void print_and_close();
  void database_loop(const char *opening, bool restart);
  void filter_call();
};

// Must run before the other steps. The state is shared and outlives one generator, so flags and
// lists of an earlier report are cleared here before anything is collected.
void generator::prepare() {
  // Wrapping is on unless the form says N, while double spacing and gray bars are off unless it
  // says Y.
  s.rg_wrap = !first_is(25, 'N');
  s.rg_doublespace = first_is(26, 'Y');
  s.rg_graybar = first_is(27, 'Y');
  s.rg_has_filters = !rg_line(97).empty();
  s.rg_end_test = 0;
  s.rg_index_mode = 0;
  s.rg_old_list.clear();
  s.rg_finish_subtotal = s.rg_footer_subtotal = 0;
  s.rg_header_used = 0;
  s.rg_heading_subtotals.clear();
  // Marks that there are no group headings; otherwise this is the zero-based place of the last
  // one, so three headings give 2.
  s.rg_heading_last = 0xFFFF;
  s.rg_filter_form = 0;
  s.rg_multi_print = 0;
  s.rg_db_loop_closed = 0;
  s.rg_idx_used = 0;
  s.rg_tj_gl = 0;
  // The resolution's mark of element subscripts, else the resolved lines themselves.
  s.rg_multi_seen = s.multi_seen;
  for (uint16_t p : {37, 42, 44, 84, 86, 89, 97, 100})
    for (const std::string &l : rg_lines(p))
      if (contains_blind(l, "(MULTI")) s.rg_multi_seen = 1;
  subtotals = subtotal_count();
  // An export takes nothing from the subtotals, so the footer, finish and heading numbers stay
  // cleared and the later tests on them write nothing.
  if (first_is(28, 'Y')) {
    s.rg_export = 1;
    const std::string type = rg_line(29);
    s.rg_export_type = type.empty() ? 'F' : type[0];
  } else {
    s.rg_export = 0;
    s.rg_export_type = 0;
    int32_t hot = 0;
    for (int32_t n = 1; n <= subtotals; ++n) {
      // The subtotal prompts hold one subtotal at a time, so it must be loaded before the reads
      // below.
      rg_load_subtot(static_cast<uint16_t>(n));
      const uint32_t bits = acc_flags_to_bits(rg_line(rg_pmt::sub_controls).c_str());
      // Footer and finish each keep a single number, so the last subtotal carrying the bit wins.
      // Headings are collected instead, in the order of their numbers. Subtotal 3 with bits 0x82
      // becomes the footer and also joins the headings.
      if (bits & 0x02) s.rg_footer_subtotal = static_cast<int16_t>(n);
      if (bits & 0x04) s.rg_finish_subtotal = static_cast<int16_t>(n);
      if (bits & 0x80) s.rg_heading_subtotals.push_back(static_cast<uint16_t>(n));
      for (uint16_t p : {64, 67, 73})
        for (const std::string &l : rg_lines(p))
          if (contains_blind(l, "(MULTI")) s.rg_multi_seen = 1;
      // The hot spots count their old values in the printed order of the items.
      sort_subtotal_items();
      collect_old_values(s, &hot);
    }
    if (!s.rg_heading_subtotals.empty())
      s.rg_heading_last = static_cast<uint16_t>(s.rg_heading_subtotals.size() - 1);
  }
  const std::vector<std::string> dbs = rg_lines(rg_pmt::db_names);
  // A single name counts as several databases too when it is not the current one, because the
  // program must then change database. The names are compared letter by letter, case included.
  s.rg_several_dbs =
      dbs.size() > 1 || (!dbs.empty() && !dbs[0].empty() && dbs[0] != current_database_path(db));
}

void generator::emit_head() {
  // rg_comment_line brings its own prefix and line end, so these lines go out raw instead of
  // through line, which is for statements.
  out.raw(rg_comment_line(""));
  out.raw(rg_comment_line(std::string(68, '*')));
  out.raw(rg_comment_line(" *** Report code begins here. ***"));
  out.raw(rg_comment_line(""));
  if (out.write()) return;

  // Page settings.
  if (!s.rg_export) {
    const std::string length = rg_line(19), footer = rg_line(20);
    out.line("pagelength(" + (length.empty() ? std::string("66") : length) + ")");
    // The body ends one line above the footer: an empty prompt gives 58 - 1 = 57, a footer at 60
    // gives 59.
    out.line("bodylength(" + std::to_string((footer.empty() ? 58 : number(footer)) - 1) + ")");
  } else {
    out.line("pagelength(66)");
    out.line("bodylength(66)");
  }
  // The largest of the typed width, the width reached by the columns and 80. With 100 typed and a
  // last column of 131 the width is 132, and the next line stores 131 again for the later steps.
  // Page width is 500 up to a width of 200 and grows from there: 250 gives 2 * 250 + 100 = 600.
  width = std::max({number(rg_line(18)), static_cast<int32_t>(s.page_last_col + 1), 80});
  s.page_last_col = static_cast<int16_t>(width - 1);
  if (!s.rg_export)
    out.line("pagewidth(" + (width <= 200 ? std::string("500") : std::to_string(2 * width + 100)) +
             ")");
  else
    out.line(std::string("pagewidth(") +
             (s.rg_export_type == 'C' || s.rg_export_type == 'Q' ? "4000" : "1000") + ")");
  if (out.write()) return;

  // Event routines.
  bool title_bar = false;
  for (const std::string &d : rg_lines(36))
    if (rg_upper(d).compare(0, 9, "TITLE BAR") == 0) title_bar = true;
  if (!s.rg_export && (!rg_line(34).empty() || title_bar)) {
    out.line("header(header)");
    // Remembered because the header routine has now been named in the program and a later step
    // needs to know that.
    s.rg_header_used = 1;
  }
  if (s.rg_footer_subtotal) out.line("footer(footer)");
  if (s.rg_finish_subtotal) out.line("finish(finish)");
  out.line("screen(screen)");
  out.write();
}

void generator::emit_declarations() {
  out.line("");
  out.line("void screen(),repaint(),tmpidx(),ini_report(),unhelp(),msg_window(),pause()");
  out.line("void put_prompt(),put_scr_title(),put_scr_pmt(),put_status(),rcwrt(),rcwrtd()");
  if (out.write()) return;

  // What the subtotals use.
  s.rg_changed_used = 0;
  bool hot_spots = false;
  size_t subtotal_hot = 0;
  for (int32_t n = 1; n <= subtotals; ++n) {
    rg_load_subtot(static_cast<uint16_t>(n));
    for (uint16_t p : {uint16_t{64}, uint16_t{67}})
      for (const std::string &l : rg_lines(p))
        if (contains_blind(l, "CHANGED(")) s.rg_changed_used = 1;
    const std::vector<std::string> hot = rg_lines(77);
    const size_t yes = static_cast<size_t>(std::count(hot.begin(), hot.end(), "Y"));
    if (yes) hot_spots = true;
    // The largest number of hot spots in one subtotal, not the sum.
    subtotal_hot = std::max(subtotal_hot, yes);
  }
  const std::vector<std::string> columns = rg_lines(40);
  size_t column_hot = 0;
  for (size_t l = 0; l < columns.size(); ++l)
    if (number(columns[l]) != 0 && rg_line(48, static_cast<uint16_t>(l + 1)) == "Y") {
      // A column counts only with a non-zero number in prompt 40 and Y in prompt 48.
      hot_spots = true;
      ++column_hot;
    }

  std::string v =
      s.rg_changed_used ? "void fdput(),lock_title(),hold_changed()" : "void fdput(),lock_title()";
  if (s.rg_several_dbs) v += ",close_database(),close_all_databases()";
  out.line(v);
  if (out.write()) return;

  std::string more;
  if (!rg_line(21).empty() || !rg_line(22).empty()) more += "ptr_set_string(),";
  if (s.rg_export)
    more += "using(),";
  else if (hot_spots)
    more += "get_hotspot(),get_hotspot_ex(),";
  if (!more.empty()) {
    // Each piece was added with a comma behind it; the last comma goes here. Without any piece no
    // void line is written, as it would declare nothing.
    more.pop_back();
    out.line("void " + more);
  }
  out.line(
      "word mod_ok(),priv_ok(),get_file_id(),srhs(),rpt_dest(),sel_handle,idx_handle,tmp_handle");
  out.line("word reject_data,prompts_loaded,group_headings,data_selected,gb_row,device");
  // A sorted report on a subfield index sets MULTI from the element number: these words are
  // declared then too.
  std::string select = s.select_file;
  // emit_main stores this same fallback in the shared state, but it runs later, so the choice has
  // to be made here as well.
  if (select.empty()) select = rg_line(81);
  const bool sorted_on_subfield = !select.empty() && !rg_line(rg_pmt::sort_segments).empty() &&
                                  look_up_select_index(db, select).subfield;
  // So does a selection through an index of another file (selfile_id).
  std::string index_file, index_name;
  // Must split as emit_main does, with split_of false. If the two differed, the program could use
  // selfile_id without having declared it.
  split_index(rg_line(82), select, false, &index_file, &index_name);
  const bool other_file =
      !select.empty() && !index_name.empty() && rg_upper(index_file) != rg_upper(select);
  if (s.rg_multi_seen || s.rg_several_dbs || sorted_on_subfield || other_file)
    out.line("word open_database(),dadfil(),selfile_id,db_id,MULTI,MULT1");
  out.line("unsigned datefunc()");
  out.line("lword selMMD,find_mmd()");
  out.line("doubleint selDMA,find_gl(),find_inv(),find_name()");
  out.line("doubleint find_ap(),find_ar(),find_emp(),find_dma()");
  out.line("string which1(),which2(),whichn(),whichbit(),nonblank(),stodt(),date_scr[10]");
  out.line("string print_detail[1],field_del[10],subfield_del[10],scr[200]");
  // Ten header texts at the least, more when the header routine numbers more values.
  const int32_t header_values = std::max(rg_header_value_count(), 10);
  out.line("string export_type[1],hd_str(" + std::to_string(header_values) +
           ")[60],ofd_str(10)[20]");
  for (const std::string &d : rg_lines(rg_pmt::declarations))
    if (!d.empty()) out.line(d);
  if (s.rg_wrap) out.line("string linebreakxc(),lb_test[10]");
  if (out.write()) return;

  // Column variables.
  if (!s.rg_export) {
    // One running number for each kind of variable; kinds 3 and 4 share slot 3.
    int32_t counts[10] = {};
    int32_t text_length = 0;
    const std::vector<std::string> kinds = rg_lines(43);
    for (size_t l = 0; l < kinds.size(); ++l) {
      const std::string &k = kinds[l];
      if (k.empty()) continue;
      // The first character is the kind and, for kind 9, the rest is the text length: "930" is a
      // text of 30 characters.
      const int kind = k[0] - '0';
      const char *prefix = nullptr;
      int slot = 0;
      switch (kind) {
        case 3:
        case 4:
          prefix = "word_var(";
          slot = 3;
          break;
        case 5:
          prefix = "lword_var(";
          slot = 5;
          break;
        case 6:
          prefix = "dint_var(";
          slot = 6;
          break;
        case 7:
          prefix = "float_var(";
          slot = 7;
          break;
        case 8:
          prefix = "dbl_var(";
          slot = 8;
          break;
        case 9:
          prefix = "str_var(";
          slot = 9;
          break;
        default:
          break;
      }
      if (!prefix) {
        // A kind without a variable is blanked, so the line never passes for a variable name
        // later.
        rg_put(43, static_cast<uint16_t>(l + 1), "");
        continue;
      }
      if (kind == 9) text_length = std::max(text_length, number(k.substr(1)));
      // The kind in prompt 43 is replaced by the variable's name: "3", "5", "4" become
      // word_var(1), lword_var(1), word_var(2). The kinds are gone after that, so this step cannot
      // be repeated on the same lines: it would read the "w" of a name as an unknown kind and
      // blank it. The loop itself runs over a copy.
      rg_put(43, static_cast<uint16_t>(l + 1), prefix + std::to_string(++counts[slot]) + ")");
    }
    // One array serves columns and subtotals, sized by the larger need: 3 column hot spots and
    // subtotals with 2 and 5 give hot_var(5).
    const size_t hot = std::max(column_hot, subtotal_hot);
    if (counts[3]) out.line("word word_var(" + std::to_string(counts[3]) + ")");
    if (counts[5]) out.line("lword lword_var(" + std::to_string(counts[5]) + ")");
    if (counts[7]) out.line("float float_var(" + std::to_string(counts[7]) + ")");
    if (counts[8]) out.line("double dbl_var(" + std::to_string(counts[8]) + ")");
    if (counts[6]) out.line("doubleint dint_var(" + std::to_string(counts[6]) + ")");
    const std::string hot_var = hot ? "hot_var(" + std::to_string(hot) + ")[40]" : "";
    if (counts[9])
      out.line("string str_var(" + std::to_string(counts[9]) + ")[" + std::to_string(text_length) +
               "]" + (hot ? "," + hot_var : ""));
    else if (hot)
      out.line("string " + hot_var);
    if (out.write()) return;
  }

  // Declared variables.
  const std::vector<std::string> types = rg_lines(rg_pmt::var_types);
  for (size_t l = 0; l < types.size(); ++l) {
    if (types[l].empty()) continue;
    out.line(types[l] + " " + rg_line(rg_pmt::var_names, static_cast<uint16_t>(l + 1)));
    if (out.write()) return;
  }
}

void generator::emit_main() {
  if (out.section(1)) return;

  // Module rights.
  const std::string module = rg_line(23);
  // An empty module or one starting with 0 gets no check.
  if (!module.empty() && module[0] != '0') {
    std::string m;
    // Module 6 has bit 28; for the others the first digit is lowered by one, so "3" gives "1L<<2".
    if (module[0] == '6') {
      m = "1L<<28";
    } else {
      std::string lowered = module;
      lowered[0] = static_cast<char>(lowered[0] - 1);
      m = "1L<<" + lowered;
    }
    out.line("");
    out.line("if mod_ok(" + m + ") = 0 or priv_ok(" + m + ",0,32) = 0 unhelp(): end");
    if (out.write()) return;
  }

  std::string select = s.select_file;
  if (select.empty()) {
    select = rg_line(81);
    // Stored because index_lookup and sorted read the select file from the shared state.
    str_copy(select.c_str(), s.select_file, sizeof s.select_file - 1);
  }
  // Holds unless the index of another file is chosen below.
  s.rg_index_on_select = 1;
  out.line(s.rg_export ? "_ENVIRONMENT = (1<<10)" : "_CENTER = " + std::to_string(width / 2));
  if (out.write()) return;

  // The selection.
  reopen_select.clear();
  reopen_index.clear();
  reopen_restart.clear();
  // Without a select file nothing is opened and the temporary index stays unused, so make_code1
  // goes on to unsorted.
  if (select.empty()) {
    s.rg_index_mode = 0;
  } else {
    std::string file, index;
    split_index(rg_line(82), select, false, &file, &index);
    // An index of another file needs two handles: with select file AP and "TJ,GL" the program
    // walks idx_handle, opened on "TJ by GL", and reaches AP from there. selfile_id is kept so
    // that the main loop can check which file the reached record belongs to. In the other two
    // cases one handle does both.
    if (!index.empty() && rg_upper(file) != rg_upper(select)) {
      out.line("sel_handle = open_select(" + select + ")");
      out.line("idx_handle = open_select(" + file + " by " + index + ")");
      out.line("selfile_id = dadfil(_DBAPL," + quoted(select) + ")");
      reopen_select = select;
      reopen_index = file + " by " + index;
      s.rg_index_on_select = 0;
      s.rg_idx_used = 1;
    } else if (!index.empty()) {
      out.line("sel_handle = open_select(" + file + " by " + index + ")");
      reopen_select = file + " by " + index;
      s.rg_idx_used = 0;
    } else {
      out.line("sel_handle = open_select(" + select + ")");
      reopen_select = select;
      s.rg_idx_used = 0;
    }
    if (out.write()) return;
    if (!rg_line(rg_pmt::sort_segments).empty()) {
      // Bit 0x1 means that the report is sorted through the temporary index.
      s.rg_index_mode = 1;
      out.line("tmp_handle = open_select(" + select + " by temp)");
      if (out.write()) return;
    } else {
      s.rg_index_mode = 0;
    }
  }
  if (out.section(2)) return;

  out.line("prompts_loaded = 0");
  out.line("screen(1|64,1,0L,\"RG_REPORT\")");
  if (s.rg_index_mode) out.line("tmpidx(0L,0L)");
  if (s.rg_several_dbs) out.line("close_all_databases()");
  if (out.write() || out.section(3)) return;

  out.line("end");
  out.line("");
  out.line("run_report:");
  out.line("ini_report()");
  out.line("if rpt_dest() & 62 = 0 device = 1 else device = 2");
  if (s.rg_export_type == 'C' || s.rg_export_type == 'Q') out.line("strsiz(256)");
  if (out.write()) return;

  // Declared variables and totals start empty.
  for (const std::string &names : rg_lines(rg_pmt::var_names)) {
    size_t at = 0;
    // The list is cut at its commas, and a size in square brackets is dropped: "a[10], b, f()"
    // clears a and b and passes over f, which is a function. Going up to and including the end
    // lets the last name through, and an empty rest is ignored.
    while (at <= names.size()) {
      size_t comma = names.find(',', at);
      if (comma == std::string::npos) comma = names.size();
      std::string name = trim_left(names.substr(at, comma - at));
      name = name.substr(0, name.find('['));
      if (!name.empty() && name.find("()") == std::string::npos)
        out.line(rg_trim(name) + " = " + q + q);
      at = comma + 1;
    }
  }
  if (out.write()) return;
  if (s.rg_multi_seen) {
    out.line("MULTI = 1");
    out.line("MULT1 = 1");
  }
  for (const std::string &name : rg_lines(rg_pmt::total_names))
    if (!name.empty()) out.line(name + " = 0");
  for (int32_t n = 1; n <= subtotals; ++n) {
    // Each subtotal has its own total names, so each one is loaded in turn before its names are
    // read.
    rg_load_subtot(static_cast<uint16_t>(n));
    for (const std::string &name : rg_lines(rg_pmt::sub_total_names))
      if (!name.empty()) out.line(name + " = 0");
  }
  if (out.write()) return;

  out.line("data_selected = 0");
  if (out.section(4)) return;
  out.line("changed(0)");
  out.line("put_status(\"Processing...\")");
  if (out.write()) return;
  const std::string setup = rg_line(21);
  if (!setup.empty()) {
    out.line("ptr_set_string(" + quoted(setup) + ")");
    if (out.write()) return;
  }
}

void generator::index_lookup() {
  // sorted looks for this text directly behind MULTI, to tell elements of the select file from
  // those of other files.
  s.rg_of_select = ") OF " + std::string(s.select_file);
  const select_index found = look_up_select_index(db, s.select_file);
  s.rg_tj_gl = found.tj_gl;
  first_type = found.first_type;
  // Bit 0x2 means that the select index holds the element number. It is added to bit 0x1, so later
  // code must test the bits one by one and not compare the whole value.
  if (found.subfield) s.rg_index_mode |= 0x2;
  h = s.rg_idx_used ? "idx_handle" : "sel_handle";
}

// Writes the top of a loop over the databases; the caller owes the "next" that closes it. Each
// turn closes the selections, opens the next database and opens the selections again from the kept
// texts.
void generator::database_loop(const char *opening, bool restart) {
  out.line(opening);
  const std::vector<std::string> dbs = rg_lines(rg_pmt::db_names);
  int32_t k = 0;
  for (size_t i = 0; i < dbs.size() && i < 1000 && !dbs[i].empty(); ++i) {
    // A database without a green mark is left out and takes no number. Of three databases with the
    // second unmarked, db_id 1 is the first and db_id 2 the third.
    if (rg_line(rg_pmt::db_dot, static_cast<uint16_t>(i + 1)).find("green") == std::string::npos)
      continue;
    out.line("if db_id == " + std::to_string(++k) + " scr = " + quoted(dbs[i]) + " else &");
    if (out.write()) return;
  }
  // Ends the chain of else branches above: once db_id passes the last database no name fits, and
  // the loop is left here.
  out.line("  break");
  out.line("close_select(sel_handle)");
  if (!reopen_index.empty()) out.line("close_select(idx_handle)");
  // A database that does not open ends the whole loop, not just its own turn.
  out.line("if #open_database(scr,\"0\") break");
  if (!reopen_select.empty()) out.line("sel_handle = open_select(" + reopen_select + ")");
  if (!reopen_index.empty()) out.line("idx_handle = open_select(" + reopen_index + ")");
  // Needed again because a newly opened selection knows nothing of the range. unsorted passes
  // false, as it writes its own restart right after this.
  if (restart && !reopen_restart.empty()) out.line("restart(" + reopen_restart + ")");
  if (out.write()) return;
  out.section(5);
}

void generator::filter_call() {
  // test_filter answers in reject_data. Section 9 stands between the call and the test, so the
  // form's own code can still see or change the answer.
  out.line("call test_filter");
  if (out.write() || out.section(9)) return;
  out.line("if reject_data == 1 continue");
}

void generator::sorted() {
  // The temporary index's declaration.
  const std::vector<std::string> sort_lines = rg_lines(89);
  uint16_t mask = 0;
  for (size_t n = 1; n <= sort_lines.size() && n <= 15; ++n) {
    const std::string &l = sort_lines[n - 1];
    for (size_t at = find_blind(l, s.rg_of_select); at != std::string::npos;
         at = find_blind(l, s.rg_of_select, at + 1))
      if (at >= 5 && l.compare(at - 5, 5, "MULTI") == 0) mask |= static_cast<uint16_t>(1u << n);
  }
  // Turns the plain mark into a set of sort lines. A plain 1 that stays has just bit 0, which no
  // line uses, so the search for an end test below then finds nothing in the sort lines and goes
  // on to the filters.
  if (mask) s.rg_multi_seen = mask;
  subfield_key = mask != 0 || (s.rg_index_mode & 0x2);
  // The segments are the sort values, then the element number, then the database number. The entry
  // written further down must follow the same order.
  std::string decl = "tmpidx(0L, ";
  const std::vector<std::string> types = rg_lines(rg_pmt::segment_types);
  for (size_t n = 0; n < types.size(); ++n)
    decl += types[n] + "," + rg_line(rg_pmt::segment_sizes, static_cast<uint16_t>(n + 1)) + ", ";
  if (subfield_key) decl += "_SUBNUM,2, ";
  if (s.rg_several_dbs) decl += "_DBNUM,2, ";
  out.line(decl + "0L)");

  // The range of the select index.
  start = !rg_line(83).empty() ? rg_line(84) : "";
  // The typed prompt decides whether there is a bound; the resolved line next to it gives the
  // text.
  end = !rg_line(85).empty() ? rg_line(86) : "";
  end_test.clear();
  if (!start.empty() || !end.empty()) {
    // For type 3 with start 10 and end 20 this writes "restart(sel_handle >= lword(10))" and "if
    // lword(_KEY[1;14]) > lword(20) break". Key and bound go through the same conversion so that
    // they compare as one type.
    const std::string c = key_conversion(first_type);
    const std::string closer = c.empty() ? "" : ")";
    std::string v = c;
    // Here the bounds are texts while the key is a number, so they are converted as dates. Both
    // conversions open one bracket, so closer still fits.
    if (first_type == 10 && !end.empty() && kind_of(db, end) == 9) v = "jdate(";
    const std::string restart = start.empty() ? h : h + " >= " + v + start + closer;
    out.line("restart(" + restart + ")");
    if (s.rg_several_dbs) reopen_restart = restart;
    if (!end.empty())
      end_test = "if " + c + "_KEY[1;14]" + closer + " > " + v + end + closer + " break";
  }

  if (s.rg_several_dbs) {
    database_loop("for db_id = 1 to 1001", true);
    if (out.failed) return;
  }

  out.line("while 1 # 0");
  out.line("selDMA = select(" + h + ")");
  out.line("if selDMA = 0 break");
  // Comes before the filters and the entry, so the first key past the end leaves the loop without
  // any more work.
  if (!end_test.empty()) out.line(end_test);
  // Such an index lists a record once for each element, so the entries after the first would
  // repeat it. With both bounds given, the program skips them only when the range turns out to be
  // open at run time; with a real range they stay, since the first element may lie outside it.
  if (s.rg_index_mode & 0x2) {
    if (!start.empty() && !end.empty()) {
      out.line("if (" + start + " = \"(FIRST)\" or " + start + " = \"\") and &");
      out.line("  (" + end + " = \"(LAST)\" or " + end + " = \"\") &");
      out.line("  if _SUBFIELD > 1 continue");
    } else {
      out.line("if _SUBFIELD > 1 continue");
    }
  }
  path.clear();
  if (s.rg_index_on_select == 0) {
    const std::string typed = rg_line(82);
    // The typed text has a comma here, since without one the file would be the select file itself.
    // The path leads from the index's record to the select file's record.
    path = rg_path_between(rg_trim(typed.substr(0, typed.find(','))), s.select_file);
    // The path is a chain of field phrases: a reference of the program.
    if (!path.empty() && path[0] != '$') path = "$" + path + "$";
    // An index record without a link, or one that links to a record of another file, is passed
    // over. The path is used again as the address in the index entry.
    out.line("if " + path + " = 0 continue");
    out.line("selMMD = dma(sel_handle," + path + ")");
    out.line("if get_file_id(selMMD) # selfile_id continue");
  }
  if (out.write()) return;

  bool no_element_loop = s.rg_multi_seen == 0;
  if (s.rg_multi_seen && (s.rg_index_mode & 0x2)) {
    // A subfield index walks the elements itself.
    s.rg_multi_print = 1;
    if (s.rg_has_filters) filter_call();
    if (out.failed) return;
    // With whole-number division the entries 1 and 2 both become element 1, and 3 and 4 become
    // element 2.
    if (s.rg_tj_gl) out.line("_SUBFIELD = (_SUBFIELD + 1) / 2");
  } else if (s.rg_multi_seen) {
    s.rg_multi_print = 1;
    // The end test of the element loop.
    std::string test;
    for (uint16_t n = 1; n <= 15; ++n) {
      if (!(s.rg_multi_seen & (1u << n))) continue;
      std::string e = eof_text(db, rg_pmt::sort_segments, n, 89);
      // Lines without an element subscript add nothing. For the others the test uses "$A(MULT1)$",
      // while the kind is taken from "$A$".
      if (multi_to_mult1(&e, 0))
        add_condition(&test, empty_condition(kind_of(db, without(e, "(MULT1)")), e));
    }
    // 1 means that the sort lines end the loop and each element gets its own index entry. 2 means
    // that only the filters walk the elements, and their loop is closed again before the entry is
    // written.
    if (!test.empty()) s.rg_end_test = 1;
    if (test.empty() && s.rg_multi_seen) {
      // The left sides of the filters are tried first, the right sides only if those give no
      // condition.
      for (const auto &[data, translated] : {std::pair<uint16_t, uint16_t>{96, 97}, {99, 100}}) {
        const std::vector<std::string> filters = rg_lines(translated);
        for (size_t n = 1; n <= filters.size(); ++n) {
          if (!contains_blind(filters[n - 1], "MULTI")) continue;
          std::string e = eof_text(db, data, static_cast<uint16_t>(n), translated);
          multi_to_mult1(&e, 0);
          if (e.find("(MULT1)") == std::string::npos) continue;
          add_condition(&test, empty_condition(kind_of(db, without(e, "(MULT1)")), e));
        }
        if (!test.empty()) break;
      }
      if (!test.empty()) s.rg_end_test = 2;
    }
    s.rg_filter_form = 0;
    if (out.section(6)) return;
    if (s.rg_end_test == 0) {
      no_element_loop = true;
    } else {
      bool filters_have_multi = false;
      for (uint16_t p : {uint16_t{97}, uint16_t{100}})
        for (const std::string &l : rg_lines(p))
          if (l.find("(MULTI)") != std::string::npos) filters_have_multi = true;
      // Filters that look at no element give the same answer for each one, so they are called once
      // ahead of the loop. The value 2 keeps the choice below from calling them again and is set
      // back to 1 there.
      if (s.rg_has_filters && !filters_have_multi) {
        out.line("call test_filter");
        if (out.write() || out.section(7)) return;
        out.line("if reject_data == 1 continue");
        s.rg_has_filters = 2;
      }
      // The upper limit is only a stop; the loop normally ends at the first element that the end
      // test finds empty.
      out.line("for MULT1 = 1 to 32000");
      if (out.write() || out.section(8)) return;
      test += " break";
      if (s.rg_end_test == 2) {
        s.rg_filter_form = 2;
        out.line("call test_filter");
        if (out.write() || out.section(9)) return;
        // Answers 0 and 1 settle the record, anything higher asks for the next element. The end
        // test comes after the call, so the first element is filtered even when it is empty.
        out.line("if reject_data <= 1 break");
        out.line(test);
        out.line("next");
        bool not_equal = false;
        const std::vector<std::string> ops = rg_lines(98);
        for (size_t n = 1; n <= ops.size() && n <= 15 && !ops[n - 1].empty(); ++n)
          if ((s.rg_multi_seen & (1u << n)) && ops[n - 1].find('#') != std::string::npos)
            not_equal = true;
        // After the loop an answer above 1 means that the elements ran out undecided. With a #
        // filter this lets the record through and only 1 rejects it; with other filters it rejects
        // the record.
        if (not_equal) {
          s.rg_filter_form = -1;
          out.line("if reject_data == 1 continue");
        } else {
          out.line("if reject_data >= 1 continue");
        }
      } else if (s.rg_has_filters == 2) {
        s.rg_has_filters = 1;
        out.line(test);
      } else if (s.rg_has_filters == 1) {
        s.rg_filter_form = 3;
        out.line("call test_filter");
        if (out.write() || out.section(9)) return;
        // The end test has to stand before the rejection test. Otherwise a filter that rejects
        // empty elements would keep the loop going up to its limit.
        out.line(test);
        out.line("if reject_data == 1 continue");
      } else {
        out.line(test);
      }
    }
  }
  if (no_element_loop && s.rg_has_filters) filter_call();
  if (out.failed) return;

  // The index entry.
  std::string entry = "tmpidx(";
  for (size_t n = 0; n < sort_lines.size(); ++n) {
    std::string l = sort_lines[n];
    // Under a subfield index the subscripts are first brought to one spelling, then those inside
    // references become MULT1.
    multi_to_mult1(&l, static_cast<int16_t>(s.rg_index_mode & 0x2));
    entry += "&" + l + "," + rg_line(rg_pmt::segment_sizes, static_cast<uint16_t>(n + 1)) + ", ";
  }
  if (s.rg_multi_seen || subfield_key || (s.rg_index_mode & 0x2)) {
    if (s.rg_index_mode & 0x2) {
      entry += "&_SUBFIELD,2, ";
    } else if (s.rg_end_test == 1) {
      entry += "&MULT1,2, ";
      // Each element now has its own entry, so print_and_close must not write its loop over
      // further elements, which would print them twice.
      s.rg_multi_print = 0;
    } else {
      // make_code1 has already chosen this path, so clearing the mode does not change the sorting;
      // it changes how the code below and print_and_close set MULT1.
      s.rg_index_mode = 0;
      if (subfield_key) {
        entry += "&MULT1,2, ";
        s.rg_multi_print = 0;
      }
    }
  }
  if (s.rg_several_dbs) entry += "&_DATABASE_ID,2, ";
  // The address comes last, after the sort values. Through another file's index it is the address
  // that the path leads to, not that of the index's record.
  entry += "&" + (path.empty() ? std::string("selDMA") : path) + ",8, 0L)";
  out.line(entry);
  if (out.write() || out.section(10)) return;

  // Closes the loop over MULT1. Where the filters alone needed it, it has been closed already,
  // above the entry.
  if (s.rg_multi_seen && !(s.rg_index_mode & 0x2) && s.rg_end_test == 1) {
    out.line("next");
    if (out.write() || out.section(11)) return;
  }
  out.line("endwhile");
  if (s.rg_several_dbs) {
    out.line("next");
    // The database loop ends before the sorted entries are read back, and print_and_close must not
    // close it a second time.
    s.rg_db_loop_closed = 1;
  }
  out.line("");
  if (out.write() || out.section(12)) return;

  // Reading back.
  const bool headings = !s.rg_heading_subtotals.empty();
  out.line("restart(tmp_handle)");
  if (first_is(87, 'D')) out.line("reverse(tmp_handle)");
  if (s.rg_multi_seen && (s.rg_index_mode || s.rg_export)) out.line("MULT1 = 1");
  if (headings) out.line("group_headings = 0");
  out.line("data_selected = 0");
  // This loop stays open here; print_and_close writes its endwhile. data_selected becomes 1 with
  // the first entry, so an empty result still ends as 0.
  out.line("while select(tmp_handle) # 0");
  out.line("data_selected = 1");
  // An entry without an element number counts as element 1, since a subscript of 0 would name no
  // element.
  if (subfield_key) out.line("MULTI = max(_SUBFIELD,1)");
  if (s.rg_multi_seen && !s.rg_export) out.line("MULT1 = max(_SUBFIELD,1)");
  // Printed when the first record arrives and not before the loop, so an empty report gets no
  // headings.
  if (headings) out.line("if group_headings = 0 call print_gheadings: group_headings = 1");
  if (s.rg_changed_used) out.line("hold_changed(-1)");
}

void generator::unsorted() {
  if (s.rg_multi_seen) s.rg_multi_print = 1;
  if (s.rg_several_dbs) {
    database_loop("for db_id = 1 to 1000", false);
    if (out.failed) return;
  }
  const bool headings = !s.rg_heading_subtotals.empty();
  out.line("restart(sel_handle)");
  if (first_is(87, 'D')) out.line("reverse(sel_handle)");
  if (headings) out.line("group_headings = 0");
  out.line("while select(sel_handle) # 0");
  if (out.write() || out.section(11)) return;
  if (s.rg_index_mode & 0x2) {
    out.line("if _SUBFIELD > 1 continue");
    // The entries of further elements have just been skipped, so from here on the report counts as
    // one on a plain index.
    s.rg_index_mode = 0;
  }
  if (headings) out.line("if group_headings = 0 call print_gheadings: group_headings = 1");
  if (s.rg_changed_used) {
    out.line("hold_changed(-1)");
    out.line("reject_data = -1");
  }
  if (s.rg_multi_seen) {
    if (s.rg_tj_gl) out.line("_SUBFIELD = (_SUBFIELD + 1) / 2");
    if (!s.rg_export) out.line("MULT1 = 1");
  }
  if (out.write()) return;
  s.rg_filter_form = 0;
  // No call and no jump to rr10 are written then; print_and_close writes the label under the same
  // condition.
  if (!s.rg_has_filters) return;

  // One set of filter lines for the left sides and one for the right sides, with bit n for line n.
  uint16_t a = 0, b = 0;
  const std::vector<std::string> data = rg_lines(97), target = rg_lines(100);
  for (size_t n = 1; n <= 15; ++n) {
    if (n <= data.size() && contains_blind(data[n - 1], "MULTI")) a |= uint16_t(1u << n);
    if (n <= target.size() && contains_blind(target[n - 1], "MULTI")) b |= uint16_t(1u << n);
  }
  if ((a || b) && !(s.rg_index_mode & 0x2)) {
    std::string test;
    const auto add = [&](const std::string &e) {
      std::string changed = e;
      // Either side may lack an element; such a side adds no condition.
      if (!multi_to_mult1(&changed, 0)) return;
      const std::string c = empty_condition(kind_of(db, e), changed);
      // Unlike add_condition, this puts the line break and the tag before the first condition too,
      // because the whole test goes out raw.
      if (test.empty())
        test = std::string(crlf) + tag + "if " + c;
      else
        test += " and &" + std::string(crlf) + tag + c;
    };
    for (uint16_t n = 1; n <= 15; ++n) {
      if (!((a | b) & (1u << n))) continue;
      add(eof_text(db, 96, n, 97));
      add(eof_text(db, 99, n, 100));
    }
    if (!test.empty()) test += " break";
    // A negative answer stands for "not decided yet". The end test comes before the call here, so
    // a record whose first element is empty leaves the loop still negative.
    out.line("reject_data = -1");
    out.line("for MULT1 = 1 to 32100");
    if (!test.empty()) out.raw(test + crlf);
    out.line("call test_filter");
    s.rg_filter_form = 1;
    if (out.write() || out.section(9)) return;
    // 1 rejects the record, 0 accepts it, and any other answer goes on to the next element.
    out.line("if reject_data = 1 goto rr10");
    out.line("if reject_data = 0 break");
    out.line("next");
  } else {
    out.line("call test_filter");
    if (out.write() || out.section(9)) return;
    out.line("if reject_data = 1 goto rr10");
  }
}

void generator::print_and_close() {
  if (out.write()) return;
  if (s.rg_filter_form != 0 && !(s.rg_index_mode & 0x1)) {
    // Passes over the records that the element loop left undecided. MULT1 then goes back to 1,
    // because the loop may have stopped at a later element and print_data is to start with the
    // first.
    out.line("if reject_data < 0 continue");
    out.line("MULT1 = 1");
  }
  if (!s.rg_export) {
    if (subtotals) {
      if (out.write() || out.section(13)) return;
      out.line("call test_subtots");
    }
    if (!s.rg_heading_subtotals.empty()) {
      if (out.write() || out.section(14)) return;
      out.line("call test_gheadings");
    }
  }
  if (out.write() || out.section(15)) return;
  out.line("call print_data");
  if (out.write() || out.section(16)) return;

  // The further elements of a body column.
  if (s.rg_multi_seen && !s.rg_export && s.rg_multi_print) {
    std::string test;
    const std::vector<std::string> columns = rg_lines(42);
    for (size_t n = 1; n <= columns.size(); ++n) {
      if (columns[n - 1].empty()) continue;
      std::vector<char> buffer(rg_eof_test_max + 1, '\0');
      get_eof_test(db, buffer.data(), 41, static_cast<uint16_t>(n));
      std::string e(buffer.data());
      if (e.empty()) e = columns[n - 1];
      // A column that is a whole IF statement cannot stand inside a condition.
      if (rg_upper(e).compare(0, 3, "IF ") == 0) continue;
      std::string changed = e;
      if (!multi_to_mult1(&changed, 0)) continue;
      add_condition(&test, empty_condition(kind_of(db, e), changed));
    }
    if (!test.empty()) {
      s.rg_end_test = 1;
      // Starts at 2 because print_data has had the first element. The conditions are joined by
      // "and", so the longest column decides: with 2 and 3 elements, lines are printed for 2 and
      // 3, and the loop ends at 4.
      out.line("for MULT1 = 2 to 32000");
      out.line(test + " break");
      if (out.write() || out.section(17)) return;
      out.line("call print_multi_data");
      out.line("next");
      if (out.write()) return;
    }
  }

  if (s.rg_has_filters) {
    // The label stands directly before endwhile, so a rejected record goes straight on to the next
    // one.
    out.line("rr10:");
    if (out.write() || out.section(18)) return;
  }
  out.line("endwhile");
  if (s.rg_several_dbs && !s.rg_db_loop_closed) out.line("next");
  out.line("");

  if (subtotals && !s.rg_export) {
    out.line(s.rg_multi_seen && s.rg_index_mode == 0 ? "MULT1 = 1" : "_SUBFIELD = 1");
    out.line("changed(1)");
    if (out.write() || out.section(19)) return;
    // Within the loop the subtotals are tested before each record prints, so no later record would
    // close the last group. This call after the loop does it, provided that there was any data.
    out.line("if data_selected = 1 call test_subtots");
  }
  out.line("_DONE = 1");
  out.line("changed(0)");
  if (out.write() || out.section(20)) return;
  out.line("if #data_selected put_status(\"Nothing to print\") else put_status(\"Done\")");
  out.line("formfeed(1)");
  const std::string exit = rg_line(22);
  if (!exit.empty()) out.line("ptr_set_string(" + quoted(exit) + ")");
  if (s.rg_several_dbs) out.line("close_all_databases()");
  out.line("repaint($prompt 01 of rg_report$)");
  out.line("return");
  out.write();
}

}  // namespace

// The order is fixed: emit_main settles the select file and the sorting, index_lookup needs that
// file, and the loops need the handle and key type it finds. sorted and unsorted leave their
// reading loop open for print_and_close. The answer is the result of the first failed write, or 0.
int16_t make_code1(uint16_t db) {
  generator g(db);
  g.prepare();
  g.emit_head();
  if (!g.out.failed) g.emit_declarations();
  if (!g.out.failed) g.emit_main();
  if (!g.out.failed) g.index_lookup();
  if (!g.out.failed) {
    if (g.s.rg_index_mode & 0x1)
      g.sorted();
    else
      g.unsorted();
  }
  if (!g.out.failed) g.print_and_close();
  return g.out.failed;
}
