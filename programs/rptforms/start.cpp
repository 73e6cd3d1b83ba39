// The designer's entry, version answer and start: the one-time set-up, the System Defaults
// font, the dictionary, the form list, the work buffers, the compilation of the designer's
// lines and the new form; one designer per process.
#include <cstring>

#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "report/script/script.h"
#include "rptforms.h"

namespace {

rg_state state;

constexpr const char *declarations[] = {
    "word TITLE,BAR,MULTI,MULT1", "unsigned datefunc()",
    "lword find_gl(),find_inv(),find_name(),find_ap(),find_ar(),find_emp()",
    "string which1(),which2(),whichn(),stodt(),data[10],date_scr[10]"};

void release(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// The designer that runs in w or in a work space above it.
bool designer_of(PWS *w) {
  for (PWS *p = w; p; p = p->parent_pws)
    if (p == state.owner) return true;
  return false;
}

void release_buffers() {
  release(state.work);
  release(state.line_x);
  release(state.header_items);
  release(state.big);
  release(state.file_list);
  release(state.file_names);
  state.file_count = 0;
}

void one_time(PWS *w) {
  (void)w;
  // What lives for the process (the merged dictionary and its handles, the System Defaults
  // record handed to access) survives; the rest starts over.
  memory_module *vars1 = state.vars_idx1, *vars2 = state.vars_idx2;
  memory_module *lib1 = state.lib_vars_idx1, *lib2 = state.lib_vars_idx2;
  memory_module *defaults = state.defaults;
  const bool merged = state.merged;
  const uint16_t key_length = state.vars_key_length;
  release_buffers();
  state = rg_state{};
  state.vars_idx1 = vars1;
  state.vars_idx2 = vars2;
  state.lib_vars_idx1 = lib1;
  state.lib_vars_idx2 = lib2;
  state.defaults = defaults;
  state.merged = merged;
  state.vars_key_length = key_length;
  state.started = 1;
  msg_version("12.3(C)", "RPTFORMS");
  state.w1_prompt = pmtlbl("w1");
  state.w2_prompt = pmtlbl("w2");
}

void read_font(int16_t db) {
  memory_module *d = rcone(db, 10);
  if (d) {
    acc_defaults_loaded(d);
    // The record handed to access stays alive while access keeps it.
    if (state.defaults && state.defaults != d) sb_free_module(state.defaults);
    state.defaults = d;
  }
  std::string font = d ? fld_text(d, 2, 50) : "";
  font = font.substr(0, font.find('\xFF'));
  if (font.empty()) font = "ARIAL";
  str_copy(font.c_str(), state.font, sizeof state.font - 1);
}

void open_library_vars(int16_t lib) {
  if (state.lib_vars_idx1) return;
  if (lib <= 0) return;
  const uint16_t file = dadfil(lib, rg_vars_table);
  if (!file) return;
  state.lib_vars_idx1 = idx_open(lib, static_cast<int16_t>(file), 1);
  state.lib_vars_idx2 = idx_open(lib, static_cast<int16_t>(file), 2);
  state.vars_key_length = state.lib_vars_idx1 ? index_sig(state.lib_vars_idx1) : 0;
}

memory_module *buffer(int32_t bytes) {
  return sb_alloc_module(bytes);
}

std::string data_path(int16_t db) {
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

}  // namespace

rg_state &rg() {
  return state;
}

int32_t rptforms_entry() {
  globals_block();
  return 1;
}

void *rg_version_info() {
  global_block *gb = globals_block();
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

std::string rg_line(uint16_t prompt, uint16_t line) {
  const char *t = fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

void rg_put(uint16_t prompt, uint16_t line, const std::string &text) {
  fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text.c_str());
}

void rg_begin_script(int16_t db) {
  bas_begin(2);
  state.script_begun = true;
  for (const char *d : declarations) bas_compile_line(db, d, 3);
}

void rg_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  // The state is one per process: a second designer in another window is refused.
  if (state.owner && !designer_of(w)) {
    msg_show(msg_refusal, "The report designer is already open");
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return;
  }
  const bool nested = state.owner && state.owner != w;
  // The launch-screen sample is the designer screen again: its own entry builds it.
  if (nested && state.sample_wanted) return;
  if (!state.started) one_time(w);
  if (!nested) state.owner = w;
  const auto db = static_cast<int16_t>(w->db_number);

  state.painted = 0;
  state.view_left = state.view_top = state.view_cols = state.view_rows = 0;
  state.view_set = 0;
  state.col_offset = state.row_offset = 0;
  state.grid_drawn = 0;
  state.margin_mode = 0;
  state.header_last = -1;
  state.header.clear();
  state.repaint = 1;
  state.file_pos = 0;
  state.compiling = 0;
  state.select_file[0] = 0;
  // The resolution of data lines starts afresh.
  state.of_quiet = state.lookup_inserted = state.ref_type = state.ref_size = 0;
  state.in_eof_test = 0;
  state.multi_seen = 0;
  state.last_file[0] = state.last_field[0] = 0;
  read_font(db);
  const int16_t lib = static_cast<int16_t>(globals_block()->product_lib_db);
  open_library_vars(lib);
  if (!state.merged) rg_merge_vars(w, lib);
  rg_use_vars_dictionary();

  str_copy(rg_line(rg_pmt::keep_name).c_str(), state.keep_name, sizeof state.keep_name - 1);
  rg_working_dir();
  // Buffers of an earlier start are given back before the new ones are made.
  release(state.work);
  release(state.line_x);
  release(state.header_items);
  release(state.big);
  state.work = buffer(4000);
  state.line_x = buffer(520);
  if (state.line_x) {
    char *x = reinterpret_cast<char *>(state.line_x->data);
    std::memset(x, 'x', 512);
    x[512] = 0;
  }
  state.header_items = buffer(520);
  state.big = buffer(8002);
  rg_begin_script(db);
  state.search = srch_state{};
  srch_init(&state.search);
  release(state.file_names);

  fld_put(nullptr, rg_pmt::db_names, 0, data_path(db).c_str());
  rg_put(rg_pmt::db_dot, 1, rg_green_dot);
  rg_new_form(w);
  acc_goto_page(1);
}

void rg_new_form(PWS *w) {
  (void)w;
  unhelp();
  rg_put(rg_pmt::keep_name, 1, state.keep_name);
  char day[12] = {};
  str_from_date8(globals_block()->work_date, day, sizeof day - 1);
  rg_put(rg_pmt::date, 1, day);
  rg_put(rg_pmt::time, 1, acc_time_text());
  rg_put(rg_pmt::mode, 1, "Add:");
  state.loaded = 0;
  state.changed = 0;
  state.change_mode = 0;
}

void rg_open_form(PWS *w) {
  rptforms2_display(w, 1);
  if (rg_line(rg_pmt::db_names).empty()) {
    fld_put(nullptr, rg_pmt::db_names, 0, data_path(static_cast<int16_t>(w->db_number)).c_str());
    rg_put(rg_pmt::db_dot, 1, rg_green_dot);
  }
}

void rg_quit() {
  PWS *w = pws_preamble();
  if (!w) return;
  // A designer refused at its start ends without a word: the state is the running one's.
  if (state.owner && !designer_of(w)) {
    w->pws_flags1 |= pws1_end_screen;
    return;
  }
  if (state.margin_mode) {
    mouse_push_key(27);
    return;
  }
  const uint32_t kept = w->pws_flags3 & pws3_normal_end;
  w->pws_flags3 &= ~pws3_normal_end;
  if (state.changed) {
    state.in_handler = 1;
    if (!msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) {
      state.in_handler = 0;
      globals_block()->run_state = 0;
      return;
    }
    state.in_handler = 0;
  }
  w->pws_flags1 |= pws1_end_screen;
  w->pws_flags3 |= kept;
  globals_block()->open_arg = 0;
  // A designer shown inside the designer (the launch-screen sample) leaves the state alone.
  if (state.owner != w) return;
  state.started = 0;
  state.owner = nullptr;
  // The start's buffers and the compilation end with the designer; the merged dictionary and
  // its two handles stay for the process.
  release_buffers();
  if (state.script_begun) bas_end();
  state.script_begun = false;
  state.changed = 0;
}
