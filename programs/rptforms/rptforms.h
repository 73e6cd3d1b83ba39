// The report designer (`rptforms`), screen program of the designer screen "RG_REPORT": its start
// and the dictionary "rep vars" it merges, the document handlers (new form, browse, delete, save
// with test compile, quit), the form file list and two small prompt handlers. The form lives in
// the prompt values of the screen; the designer's state is one per process (one designer runs
// at a time), held in rg_state.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/rt/search.h"
#include "common/rt/sysbase.h"
#include "layout.h"

struct PWS;
struct memory_module;

// Prompts of the designer screen by number (the screen record gives them these meanings).
namespace rg_pmt {
constexpr uint16_t keep_name = 3;   // report name line kept across new, delete and load
constexpr uint16_t mode = 4;        // "Add:", "Change:", "Select:", "Deleting...", ...
constexpr uint16_t date = 5;        // work date MMDDYYYY
constexpr uint16_t time = 6;        // time of day
constexpr uint16_t title = 8;       // report title
constexpr uint16_t directory = 9;   // folder of the form files
constexpr uint16_t file_name = 10;  // form file name without extension
constexpr uint16_t db_dot = 12;     // database dot markup
constexpr uint16_t db_names = 13;   // database paths
constexpr uint16_t authors = 11;
constexpr uint16_t version = 15;
constexpr uint16_t written = 16;  // date written MMDDYYYY
constexpr uint16_t revised = 17;  // date revised MMDDYYYY
constexpr uint16_t comments = 32;
constexpr uint16_t total_names = 45;
constexpr uint16_t sub_shown = 52;   // number of the subtotal shown (edited by the user)
constexpr uint16_t sub_loaded = 53;  // number of the subtotal loaded into prompts 62 to 78
constexpr uint16_t sub_store = 54;   // line k: subtotal k packed
constexpr uint16_t sub_count = 55;   // number of subtotals
constexpr uint16_t sub_controls = 62;
constexpr uint16_t sub_total_names = 75;
constexpr uint16_t sub_justify = 78;
constexpr uint16_t var_types = 93;
constexpr uint16_t var_names = 94;
constexpr uint16_t attribute_names = 118;
constexpr uint16_t prompt_action = 119;
constexpr uint16_t free_code = 130;
constexpr uint16_t program = 132;  // the generated program's lines
constexpr uint16_t sort_segments = 88;
constexpr uint16_t segment_types = 90;
constexpr uint16_t segment_sizes = 91;
constexpr uint16_t declarations = 103;
constexpr uint16_t last = 132;
}  // namespace rg_pmt

constexpr char rg_green_dot[] = "{{b=dot_green,h1,v1,w=.115}}";
constexpr char rg_vars_table[] = "rep vars";
// Flag word of a merged dictionary record (raw item -4).
constexpr uint16_t rg_vars_from_data = 0x1;  // taken from a data database
constexpr uint16_t rg_vars_hidden = 0x2;     // a data database has its own record for it
constexpr int16_t rg_vars_flag_item = -4;
constexpr int16_t rg_vars_type_item = -2;
// An entry of type 13 names an index of its file (field 4 its number); it is hidden as a field.
constexpr uint16_t rg_vars_index_type = 13;
// The dictionary keys: file name (20), field name (30), flag word; and kind, file name.
constexpr int rg_vars_file_chars = 20;
constexpr int rg_vars_field_chars = 30;
constexpr char rg_vars_index1[] = "1/4008/20 2/4008/30 -4/2/2";
constexpr char rg_vars_index2[] = "-2/2/2 1/4008/20";
// Compiled reports in a database's data dictionary: name (30, NUL padded), then kind 32.
constexpr uint16_t rg_report_kind = 32;

// The designer's state: one copy per process.
struct rg_state {
  int16_t started = 0;      // the one-time set-up has run (quit clears it)
  int16_t changed = 0;      // the form was altered since started, loaded or saved
  int16_t in_handler = 0;   // a document handler is asking the user or running
  int16_t loaded = 0;       // the form on screen came from a form file
  int16_t change_mode = 0;  // after loading, "Change:" when set, else "Select:"
  char keep_name[100] = {};
  char font[40] = {};
  memory_module *vars_idx1 =
      nullptr;  // "rep vars" of the temporary database (kept for the process)
  memory_module *vars_idx2 = nullptr;
  memory_module *lib_vars_idx1 = nullptr;  // "rep vars" of the product library
  memory_module *lib_vars_idx2 = nullptr;
  uint16_t vars_key_length = 0;
  bool merged = false;                 // the merged copy exists (once per process)
  memory_module *file_list = nullptr;  // 100-byte slots of form names, ended by an empty slot
  int16_t file_count = 0;
  int16_t file_pos = 0;
  memory_module *work = nullptr;          // 4000
  memory_module *line_x = nullptr;        // 520: 512 'x' and a NUL
  memory_module *header_items = nullptr;  // 520
  memory_module *big = nullptr;           // 8002
  memory_module *defaults = nullptr;      // the System Defaults record handed to access
  memory_module *file_names = nullptr;    // file names of the dictionary (lookup window)
  srch_state search{};
  int16_t compiling = 0;
  char select_file[40] = {};
  // The choice of the selection file and its relation paths (resolve.cpp).
  char prev_select[40] = {};           // selection file of the previous pass ("z" forces one)
  std::string candidates;              // "FILE," for each candidate, at most 119 characters
  std::string unreached;               // "FILE," for each file that failed to reach a file
  uint8_t miss_counts[40] = {};        // per try: the texts that met an unreachable file
  int16_t candidate_pos = 0;           // the current try, 0 to 39
  uint16_t type_prompt = 0;            // prompt of the value types of the current pair (43)
  std::vector<std::string> paths;      // the relation-path table: up to 24 chain rows
  std::string resolving;               // the source line last taken by the resolution
  uint16_t multi_seen = 0;             // a reference to a field with subfields was expanded
  int16_t ref_type = 0, ref_size = 0;  // code and size of the last dictionary field expanded
  int16_t in_eof_test = 0;             // get_eof_test is resolving
  int16_t decl_count = 0;
  uint16_t w1_prompt = 0, w2_prompt = 0;
  int16_t margin_mode = 0;
  int16_t painted = 0;        // painting state of the layout page
  bool script_begun = false;  // a compilation of the designer's lines is open
  PWS *owner = nullptr;       // work space of the designer that runs
  // The layout view's rectangle (pixels and character cells), kept during the margin drag.
  int16_t view_left = 0, view_top = 0, view_cols = 0, view_rows = 0;
  int16_t drag_x = 0, drag_y = 0;
  bool dragging = false;
  // The layout page (paint.cpp): the view, its scroll and what the last paint left.
  int16_t view_set = 0;       // the view was taken from the screen
  int16_t col_offset = 0;     // horizontal scroll in columns, 0 to rg_col_offset_max
  int16_t row_offset = 0;     // vertical scroll in rows
  bool drag_only = false;     // the margin loop paints only while a drag moves the view
  int16_t repaint = 1;        // a full repaint was asked for
  int16_t grid_drawn = 0;     // the grid was drawn since the last request
  int16_t paint_pending = 0;  // a paint was refused while a help window was up
  int16_t page = 0;           // page shown when the last paint began
  int16_t first_output = 0;
  int16_t page_last_col = 0;  // page width - 1
  int16_t title_row = 0, title_col = 1, last_row = 0, data_row = 0;
  std::vector<rg_header_item> header;  // the header table in full (the module keeps 86)
  int16_t header_last = -1;            // index of the last header item, -1 none
  // The launch-screen sample and the help preview (prompts.cpp).
  int16_t sample_wanted = 0;  // the nested designer runs as the launch-screen sample
  int16_t sample_loaded = 0;  // the sample screen has been built
  int16_t sample_drag = 0;    // sample prompts move by mouse deltas
  int16_t help_len = 0;       // length and byte total of the help text last shown
  uint16_t help_total = 0;
  std::string idle_copy;  // the input text last painted by the idle painter
  bool idle_copy_made = false;
  // Subtotals and the test compile.
  uint16_t subtot_copy = 0;  // the subtotal the copy command remembered (0 none)
  int16_t page_request = 0;  // 4 = the subtotal page was asked for
  int16_t compile_type = 0;  // value kind and size of the last test compile
  uint16_t compile_size = 0;
  // The form file.
  int form_handle = -1;  // the scratch file, open from phase 0 of a save to the end of phase 1
  int16_t capture = 0;   // the generator writes: rg2_out also keeps the lines in prompt 132
  uint16_t code_lines = 0;
  bool write_failed = false;  // a line of the current save could not be written
  // The resolution of data lines.
  int16_t of_quiet = 0;  // " OF " phrases are present: a reference without one is not reported
  int16_t lookup_inserted = 0;  // the lookup window has just inserted a field phrase
  char last_file[40] = {};      // file and field of the last lookup choice
  char last_field[40] = {};
  // The report-program generator (gen_*.cpp): what its three steps share. The select file is
  // select_file above (the resolution sets it; prompt 81 when it is empty at generation).
  std::string rg_of_select;    // ") OF " and the select file
  uint16_t rg_multi_seen = 0;  // see multi_seen; when sorting, the segments on the file
  uint16_t rg_index_mode = 0;  // 0x1 sorted through a temporary index, 0x2 subfield segment
  int16_t rg_several_dbs = 0;  // the report reads several databases
  int16_t rg_export = 0;       // data export
  int16_t rg_export_type = 0;  // first letter of the export type ('F' when empty), 0 none
  int16_t rg_wrap = 0, rg_doublespace = 0, rg_graybar = 0;
  int16_t rg_has_filters = 0;      // 0 none, 1 filters, 2 test_filter called in the element loop
  int16_t rg_filter_form = 0;      // how the main loop tests the filter result: 0 to 3, -1
  int16_t rg_end_test = 0;         // 0 none, 1 from segments or columns, 2 from filters
  int16_t rg_multi_print = 0;      // the element loop of print_multi_data may be written
  int16_t rg_footer_subtotal = 0;  // last subtotal with the footer control, 0 none
  int16_t rg_finish_subtotal = 0;  // last subtotal with the finish control, 0 none
  std::vector<uint16_t> rg_heading_subtotals;  // subtotals with the group-heading control
  uint16_t rg_heading_last = 0xFFFF;           // their count minus one, 0xFFFF none
  int16_t rg_changed_used = 0;                 // a break condition uses "CHANGED("
  int16_t rg_header_used = 0;                  // the program has a header routine
  std::string rg_old_list;         // old-value statements, each ended by 0xFE (no length bound)
  int16_t rg_index_on_select = 0;  // the select index is the select file's own
  int16_t rg_idx_used = 0;         // the program reads through "idx_handle"
  int16_t rg_tj_gl = 0;            // the select index is "INDEX GL OF TJ"
  int16_t rg_db_loop_closed = 0;   // the database loop was closed after the selection
  int16_t rg_preload_needed = 0;   // a launch prompt's default is computed by preload_pmts:
};
rg_state &rg();

// Handlers (the screen's function entries and calls by name).
int32_t rptforms_entry();
void *rg_version_info();
void rg_ini();
void rg_setkey();
void rg_clear();
void rg_next();
void rg_previous();
void rg_group();
void rg_delet();
void rg_file();
void rg_quit();
void rg_did_it_change();
void rg_working_dir();
void rg_change_margins();
void rg_plus_minus();
// The prompt handlers (prompts.cpp) and the launch-screen sample (sample.cpp).
void rg_paint_page();
void rg_paint_help();
void rg_enter_help();
void rg_did_help_chg();
void rg_prompt_action();
void rg_filename();
void rg_nextpage();
void rg_chk_row_col();
void rg_idle_paint();
void rg_db_dot();
void rg_load_sample_screen();
void rg_show_screen();
void rg_load_screen();
void rg_arrow_keys();
void rg_drag_window();
const sb_export *rg_export_table(uint32_t *count);

// The launch-screen sample: the frame around the patches and masks (row, column, width, depth
// each), a default value as the sample shows it (only a value in double quotes, without them),
// and the title patch under "Print Report" measured with measure (text, n) -> pixels.
struct rg_sample_box {
  int32_t row = 0, col = 0, width = 0, depth = 0;
};
rg_sample_box rg_sample_frame(const std::vector<rg_sample_box> &boxes);
std::string rg_sample_default(const std::string &value);
std::string rg_title_patch(const std::string &title, int (*measure)(const char *text, int n));

// The prompt-flag word of an action text: one bit per code found in its first 99 characters.
uint32_t rg_action_mask(const char *text);

// Inside the program
//
// A prompt line of the running screen as text (up to the element's end), and a put.
std::string rg_line(uint16_t prompt, uint16_t line = 1);
void rg_put(uint16_t prompt, uint16_t line, const std::string &text);
// The screen into the new-form state.
void rg_new_form(PWS *w);
// Loads the form named by prompts 9 and 10.
void rg_open_form(PWS *w);

// The dictionary: builds the merged copy of "rep vars" in the temporary database (once per
// process), from the product library lib and each data database: true when the copy exists.
bool rg_merge_vars(PWS *w, int16_t lib);
// The dictionary of the report language answered from the merged copy (set as the process's
// dictionary by the start).
void rg_use_vars_dictionary();
// The module is unloaded: the language's dictionary is no longer this one.
void rg_unload();
// Files the text source of "rep vars" (data/dict/rep_vars.txt) into db (open for writing): the
// table with its two indexes, one record per line. The records filed, or -1 with *fault
// ("line N: ...").
int32_t rg_file_vars_text(int16_t db, const std::string &text, std::string *fault);
// Forgets the merged copy and its handles (a new temporary database follows).
void rg_forget_vars();
// The key of a merged "rep vars" entry (file and field in the index's key bytes, no flag).
std::vector<uint8_t> rg_vars_key(const char *file, const char *field);

// The form file names of a folder (files "*.R$G", any letter case, the extension cut), in
// descending order of the case-sensitive comparison.
std::vector<std::string> rg_list_forms(const std::string &folder);
// Sorts by passes of neighbour swaps until a pass swaps nothing: descending.
void rg_sort_names(std::vector<std::string> &names);
// The dictionary name of a form: the file name cut at its first '.', in capitals.
std::string rg_report_name(const std::string &file_name);
// A form name is one file name: false for a path separator or "..".
bool rg_form_name_ok(const std::string &name);
// The value of a numeric prompt after '+' (1), '-' (-1) or another key (0): at least 1.
int32_t rg_step_value(const char *text, int32_t step);
// The form file of a folder and name, found with its extension in any letter case; the path
// with ".R$G" when none exists.
std::string rg_form_path(const std::string &folder, const std::string &name);
// The names of the form file list as the start or working_dir made it.
std::vector<std::string> rg_file_list_names();

// The later steps of the designer: the layout page, the form search, reader and writer, the
// resolution of data lines and the test compile.
// Paints the layout page: mode 0 a paint, 1 a full repaint, 2 only while a drag moves the view.
void rg_paint_layout(PWS *w, int32_t mode);
// The view of the last paint.
rg_view rg_current_view();
void rptforms2_search(PWS *w, int16_t db, int32_t key);
int32_t rptforms2_file(PWS *w, int32_t mode);
int32_t rptforms2_display(PWS *w, int32_t by_name);
void rg_resolve_all(PWS *w);
// Resolves the current line of the current data prompt, as leaving it does (the file handler
// runs it for the index segments).
void doldol_res_line(PWS *w);
// Expands the "$" references of text in place (mode 0 a translation, 1 a hot-spot
// translation) through the dictionary of database db.
void rg_expand_refs(PWS *w, int16_t db, std::string *text, int16_t mode);
// The selection file: from prompt 80, else the next file of the dictionary's relation files;
// its relation paths loaded, prompt 81 written.
void rg_choose_select();
// Puts the relation path from the selection file in front of each reference of text to
// another file; a text that meets an unreachable file counts as a miss of the current try.
void rg_relation_paths(int16_t db, std::string *text);
// Checks each "->" link of a chain as the user wrote it ("A OF F->B OF G->..."): 0 sound, 1
// a message was shown. The head file becomes a candidate selection file.
int16_t rg_check_relations(const std::string &chain, int16_t db);
// The value type text of a body column's translation ("9256" for a text of 256 characters).
std::string rg_value_type(const std::string &translation, int16_t dict_type, int16_t dict_size,
                          int16_t compiled_type, int32_t compiled_size);
// The end-of-data test of a data line: its translation by the end-of-data expressions; "" when
// the line has no reference. get_eof_test writes it into out (rg_eof_test_max bytes of room).
constexpr size_t rg_eof_test_max = 1000;
std::string rg_eof_test(PWS *w, int16_t db, uint16_t prompt, uint16_t line);
void get_eof_test(uint16_t db, char *out, uint16_t prompt, uint16_t line);
// The prompt function of the data prompts: the lookup request, the hot-spot line, the checks
// of the line and the resolution of the form when the line names a field.
void doldol_res();
// The selection state of the resolution (resolve.cpp): emptied (the unreached files, the
// candidates and the selection file); the try counters reset (the current try and its miss
// count); the miss count of the current try.
void rg_clear_selection();
void rg_reset_tries();
int32_t rg_current_misses();

// References of a data line. The dictionary entry of a file's field that is not hidden (the
// caller releases it), null when there is none.
memory_module *rg_vars_entry(const std::string &file, const std::string &field);
// The scanners: the nearest " OF " before end looking back at most back characters (case-blind,
// outside quotes; npos, said unless of_quiet, when none); the 1-based place of c outside
// brackets (0 none); the 1-based place of the first "->" before the next "$" outside brackets
// and quotes (0 none); the length up to the closing character of the one text starts with (0
// none); 1 when position stands inside an open "$" reference.
size_t rg_find_of(const std::string &text, size_t end, size_t back);
size_t rg_find_outside(char c, const std::string &text);
size_t rg_find_arrow(const std::string &text);
size_t rg_match_pair(const char *text);
int rg_in_reference(const std::string &text, size_t position);
// The references of text to the field itself (file and field of the dictionary record) marked
// as finished, so that they are not expanded again.
void rg_mark_self(const std::string &file, const std::string &field, std::string *text);
void rg_mark_self(memory_module *record, std::string *text);
// The lookup window: a file, then one of its fields, chosen and inserted into input at the
// 0-based place at; true when a field was inserted (input and *at, the end of the phrase, set).
bool rg_lookup(PWS *w, std::string *input, size_t *at);
// Whether the user may report on a file (list it in the lookup, name it in a data line): the
// right bit 32 of item 0 of the file's rights class; files without a class always.
bool rg_may_report_on(const std::string &file);

// The text of one element (up to its 0xFF or NUL).
std::string rg_text_of(const char *element);
// Whole values of the running screen's prompts: the lines (elements) of a prompt, and the
// value with its lines separated by 0xFF.
std::vector<std::string> rg_lines(uint16_t prompt);
std::string rg_value(uint16_t prompt);
void rg_set_value(uint16_t prompt, const std::string &value);

// Subtotals: k loaded into prompts 53 and 62 to 78 (0 does nothing); the loaded one packed
// into its line of prompt 54; the shown one's prompts emptied; and the subtotal number
// prompt's command by letter (N show, 1 next, 0 previous, I insert, D delete, C copy, P paste).
void rg_load_subtot(uint16_t k);
void rg_store_subtot();
void rg_clear_subtot();
void get_subtot(PWS *w, char letter);
// The segment type and size of an index segment of value kind kind.
struct rg_segment {
  const char *type;
  int32_t size;
};
rg_segment rg_segment_of(int16_t kind);
// Test-compiles the current line of the current prompt (kind and size kept; for the index
// segments also written into prompts 90 and 91).
void test_compil(PWS *w);
// Prompt functions of the screen: get_subtot with the letter of func_arg, and test_compil.
void rg_get_subtot();
void rg_test_compil();
// system_flags bit: a save asks before it files an altered record.
constexpr uint32_t rg_sys_ask_refile = 0x800;

// The form file. rg2_out writes one text to the scratch file: 0 written, 1 failed (said once).
int32_t rg2_out(const char *text);
int32_t rg_write_tag(const char *label, const char *tag, uint16_t prompt);
void rg_write_form(PWS *w);
// The tag field of a tag: "{", the tag filled with blanks to 8 characters, "}".
std::string rg_tag_field(const std::string &tag);
// Reads one tag of text at or after *position into prompt: 1 found, 0 not.
int32_t rg_read_tag(const std::string &text, const char *tag, uint16_t prompt, size_t *position);
// The form file and the scratch file of the form on screen (prompts 9 and 10).
std::string rg_form_file(const char *extension);
// A condition line of the generated program ("if " condition " &") written as program lines:
// one piece after each " AND " and " OR ", each but the last continued with "&"; a line that
// mixes the two first gets its halves bracketed (rg_bracket_line). 0 written, 1 a write failed.
void rg_bracket_line(std::string *line);
int16_t rg2_breakup_line(std::string *line);
// The relation path from one record file to another in the dictionary's chains (at most 79
// characters): the file itself when both are the same, "" when no chain leads there.
// path_between writes it into out (80 bytes of room).
std::string rg_path_between(const std::string &from, const std::string &to);
void path_between(const char *from, const char *to, char *out);
// A declaration line ("type name,name[10],fn()") without the names that a line of known
// already declares (the declarations collected in prompt 103 and the variables of prompt 94 for
// the second form); "" when no name is left.
std::string rg_drop_declared(const std::string &line, const std::vector<std::string> &known);
void rg_drop_declared(std::string *line);
// The check of a typed select index ("FILE,INDEX", "INDEX OF FILE" or an index of the select
// file): the message it gives, "" when none. known answers whether the script library knows
// "INDEX x OF f", path_to the relation path from a file to the select file.
std::string rg_index_message(const std::string &typed, const std::string &select_file,
                             bool sort_set, const std::function<bool(const std::string &)> &known,
                             const std::function<std::string(const std::string &)> &path_to);
// After the select-index prompt: the check above, its message shown.
void rg_resolve_index();
// A data line with "$" around each field phrase ("FIELD OF FILE", chains with "->" kept in
// one); a line without " OF " is one field name of the autoselect file when that file has it
// (field_of_autoselect), else it stays as it was.
std::string rg_insert_delims(const std::string &text,
                             const std::function<bool(const std::string &)> &field_of_autoselect,
                             const std::string &autoselect_file);
// The same on the running form: the autoselect file of prompt 81, the dictionary of db.
void rg_insert_delims(int16_t db, std::string *text);
// rg2_breakup_line as the export table takes it: the line text (kept as it was) and a work
// buffer (not used).
int16_t rg2_breakup_line_export(char *line, char *work);
// The generator's three steps, which append the report program to the form file through
// rg2_out: make_code1 the opening, declarations and main loop (0 written, else the result of
// the write that failed; nothing further is written then).
int16_t make_code1(uint16_t db);
// make_code2 print_data: and print_multi_data: (the same results).
int16_t make_code2(uint16_t db);
void make_code3();
// The second half of make_code3, the page header routine: 0 written, else the failed write's.
int16_t make_code3_header();
// The number of header values (hd_str texts) the header routine will use, counted by the same
// code before make_code1 declares them (after its page settings and event routines).
int32_t rg_header_value_count();
// A header item's plain translation taken apart into its expressions: cut at each comma outside
// a quoted text after which the brackets balance; nothing for "TITLE BAR".
std::vector<std::string> rg_header_expressions(const std::string &translation);
// The markup of a header print line: each "<<" ... ">>" block becomes "{{" ... "}}", a line
// width after "hl" or "vl" without its own thickness gets ",.05" or ",.1".
std::string rg_header_markup(std::string line);
// The last part of make_code3, the launch screen's routines (build_screen:, preload_pmts:,
// screen: and one scr_pmt n per launch prompt): 0 written, else the failed write's result.
int16_t make_code3_launch();
// The reference of launch prompt l in the report program: "$prompt 01 of rg_report$", ...
std::string rg_launch_ref(uint16_t l);
// The default a launch prompt's screen line shows for the translation e: a quoted text without
// its quotes, a bracketed text or a single character as it stands; else "" and computed is set.
std::string rg_launch_default(const std::string &e, bool *computed);
// Sorts the items of the loaded subtotal (prompts 70 to 78) by row and column: the item count.
uint16_t sort_subtotal_items();
// The program's line format: a comment line ("{        }!" and the text) and a program line
// ("{CODE    } " and the statement; an empty statement gives an empty program line), each with
// CR LF.
std::string rg_comment_line(const std::string &text);
std::string rg_code_line(const std::string &statement);
// Writes free-form section n: its marker line, then the code lines of prompts 129 and 130 that
// belong to it. 0 written, else the failed write's result.
int16_t emit_freeform_section(uint16_t n);
// In a resolved expression: with normalise every "MULT1" first becomes "MULTI"; then the
// "(MULTI" of each $-reference becomes "(MULT1". 1 when a reference was changed.
int16_t multi_to_mult1(char *text, int16_t normalise);
int16_t multi_to_mult1(std::string *text, int16_t normalise);
// Compiles an expression (at most 199 characters) and gives its value kind and width.
void var_type_size(uint16_t db, const char *expression, int16_t *kind_out, void *value_out);
// The check before saving: a form text that the program puts inside a literal may hold no
// double quote. "" when the form passes, else the message naming the prompt; *prompt and
// *line (when given) name the offending line.
std::string rg_quote_check(uint16_t *prompt = nullptr, uint16_t *line = nullptr);
// Compiles the form and, for "/D", checks it only; through the report language's
// run_report_form. The result left in run_result.
int32_t rg_compile_form(PWS *w);
// Runs a checked report program in a child work space: the argument text "name" 0xFE "-L".
void rg_run_in_child(PWS *w, const std::string &argument);
// The four declarations every compilation of the designer's lines begins with.
void rg_begin_script(int16_t db);
