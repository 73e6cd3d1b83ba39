// The statement run (`fin_1`) in its order, the library entry and `version_info`.
#include <atomic>
#include <cstring>

#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/runtime.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "draw/draw.h"
#include "finstmt.h"

namespace {

constexpr int gb_instance_finstmt = 0;  // byte 16284 of the instance table

std::atomic<global_block *> library_globals{nullptr};

// The company and database names of the heading when the caller gave none.
void heading_names(stmt_block *b, int16_t db) {
  if (b->companies && b->company_name[0] && b->database_name[0]) return;
  if (b->companies) return;
  if (!b->company_name[0] || !b->database_name[0]) {
    if (memory_module *d = rcone(db, 10)) {
      str_copy(fld_text(d, 2, 18), b->company_name, 58);
      sb_free_module(d);
    }
    char path[261];
    db_file_name(db, path, 260);
    for (char *p = path; *p; ++p)
      if (*p == '\\') *p = '/';
    const char *name = std::strrchr(path, '/');
    str_copy(name ? name + 1 : path, b->database_name, 38);
  }
}

// The two messages of a form without statement lines, in their box.
void form_message(const char *text, int32_t column) {
  // The box waits for the user here: a box that only stays up would be taken down by the
  // unhelp at once, before anyone could read it.
  msg_show_at(msg_note | msg_caution | msg_ask_no, 16, column, text, "", "");
  unhelp();
}

bool form_has_lines(memory_module *form) {
  return fld_text_count(form, form_fld::spec) || fld_text_count(form, form_fld::text) ||
         fld_text_count(form, form_fld::type_filters);
}

}  // namespace

int32_t fin_library_entry(void *instance, uint32_t) {
  global_block *none = nullptr;
  global_block *g = globals_block();
  if (library_globals.compare_exchange_strong(none, g))
    g->instances[gb_instance_finstmt] = instance;
  return 1;
}

stmt_block *stmt_block_of(PWS *w) {
  return w ? static_cast<stmt_block *>(w->lib_data[lib_slot::finrpt]) : nullptr;
}

void stmt_release(stmt_block *b) {
  if (!b) return;
  delete[] b->lines;
  b->lines = nullptr;
  b->line_room = 0;
  b->line_last = -1;
  delete[] b->centers;
  b->centers = nullptr;
  b->center_room = 0;
  b->center_count = 0;
  delete[] b->zbank;
  b->zbank = nullptr;
  delete[] b->matrix;
  b->matrix = nullptr;
  delete[] b->acct_hash;
  b->acct_hash = nullptr;
  b->data_cols = 0;
  if (b->tj_handle) sb_free_module(b->tj_handle);
  b->tj_handle = nullptr;
  b->tj_db = 0;
  if (b->gl_handle) sb_free_module(b->gl_handle);
  b->gl_handle = nullptr;
  b->cur_db = 0;
}

void fin_version_info() {
  sb_call_export("FINSTMT", "", "");
  global_block *g = globals_block();
  str_copy("NONE", g->build_code, 9);
  g->build_answer |= 1;
}

extern "C" void fin_1(uint16_t database, memory_module *form) {
  msg_version("12.3(C)", "FINSTMT");
  PWS *w = pws_preamble();
  stmt_block *b = stmt_block_of(w);
  if (!b) return;
  const int16_t db = static_cast<int16_t>(database);
  // The screen thread may paint while the statement is computed.
  const uint32_t paint_depth = dc_lock_let_go(w);

  b->cur_company = 1;
  db_company_reset();
  b->center_total = 0;
  b->last_line_no = 0;
  b->prev_level = 0;
  b->last_printed_line = 0;
  heading_names(b, db);
  if (b->restart == 1) b->progress_step = 0;
  b->progress_total = 0;
  b->form = form;
  b->x_count = 0;
  b->center_detail = 0;
  if (!form) {
    rt_status(stmt_no_form);
    sb_pause(200);
  } else {
    const char *flags = fld_text(form, form_fld::flags, 1);
    b->gl_index = std::strchr(flags, '&') ? 2 : 1;
    if (!b->gl_handle) {
      b->cur_db = 0;
      // Zeroed when made, so that a formula never reads what the memory held before.
      b->zbank = new int64_t[stmt_zregs]();
    }
    stmt_select_company(b, db, 0);
    stmt_select_centers(b, db);
    b->form_flags = acc_flags_to_bits(flags);
    b->cash_basis = std::strchr(flags, '%') ? 1 : 0;
    b->tree_mode = (b->form_flags & stmt_form_tree) ? 1 : 0;
    if (!form_has_lines(form)) {
      form_message(stmt_no_lines, 18);
    } else {
      acct_table t;
      acct_build(b, db, &t);
      // The amounts of a previous statement go with it.
      delete[] b->matrix;
      b->matrix = nullptr;
      delete[] b->acct_hash;
      b->acct_hash = nullptr;
      b->data_cols = 0;
      if (!stmt_build_lines(b, db, &t)) {
        form_message(stmt_none_selected, 22);
      } else if (!stmt_columns(b, db, &t)) {
        b->line_last = -1;
      } else {
        b->form_flags |= str_to_int(fld_text(form, form_fld::number, 0)) < 5
                             ? stmt_form_low_number
                             : stmt_form_high_number;
        stmt_formulas(b, db);
        b->line_cursor = -1;
      }
    }
  }
  if (paint_depth) dc_lock_take_back(w, paint_depth);
}
