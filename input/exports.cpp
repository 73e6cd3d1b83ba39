// The input library as a module: what happens when it is loaded (its instance, its export table
// registered with sysbase, its initialiser registered for new work spaces).
#include "input/exports.h"

#include "common/input.h"

#include <dlfcn.h>

#include "input/auto_keys.h"
#include "input/barcode.h"
#include "input/caret.h"
#include "input/clipboard_io.h"
#include "input/entry.h"
#include "input/help.h"
#include "input/interrupt.h"
#include "input/key_wait.h"
#include "input/markup.h"
#include "pws.h"
#include "record/upper.h"

namespace {

// Loading the module constructs one static object, whose constructor runs the library entry, then
// hands the export table, the block initialiser and the record engine's callback to their
// registries; its destructor withdraws all three. The table is a function-local static, built on
// first use and shared by that registration and by input_exports, so both see the same rows. Rows
// are packed: with a null function for ordinal 5, ordinal 6 would sit at index 4. A row must
// therefore be found by its ordinal field, not by its position, and only the first count rows are
// filled.
struct export_table {
  sb_export rows[inp_export_last];  // the rows whose export exists, in ordinal order
  uint32_t count;
};

const export_table &table() {
  // Built inside the function rather than at namespace scope, so a caller that runs during another
  // file's static initialisation still gets a finished table.
  static const export_table t = [] {
    export_table x{};
    const sb_export all[] = {
        {1, "ini_G_input", sb_as_export(ini_G_input)},
        {2, "input", sb_as_export(input)},
        {3, "ctrlc", sb_as_export(ctrlc)},
        {4, "unhelp", sb_as_export(unhelp)},
        {5, "outcolor", sb_as_export(outcolor)},
        {6, "wait_for_key", sb_as_export(wait_for_key)},
        {7, "jiggle_mouse", sb_as_export(jiggle_mouse)},
        {8, "measure_text", sb_as_export(measure_text)},
        {9, "getachar", sb_as_export(getachar)},
        {10, "measure_text_xyz", sb_as_export(measure_text_xyz)},
        {11, "put_auto_data", sb_as_export(put_auto_data)},
        {12, "put_auto_spec_key", sb_as_export(put_auto_spec_key)},
        {13, "auto_mode_on", sb_as_export(auto_mode_on)},
        {14, "mousehelp", sb_as_export(mousehelp)},
        {15, "print_text_xyz", sb_as_export(print_text_xyz)},
        {16, "print_text", sb_as_export(print_text)},
        {17, "input_kbhit", sb_as_export(input_kbhit)},
        {18, "copy_to_clipboard", sb_as_export(copy_to_clipboard)},
        {19, "copy_from_clipboard", sb_as_export(copy_from_clipboard)},
        {20, "check_for_key", sb_as_export(check_for_key)},
        {21, "savehelp", sb_as_export(savehelp)},
        {22, "restorehelp", sb_as_export(restorehelp)},
        {23, "reset_ctrlc", sb_as_export(reset_ctrlc)},
        {24, "help", sb_as_export(help)},
        {25, "version_info", sb_as_export(version_info)},
        {26, "is_spec_key", sb_as_export(is_spec_key)},
        {27, "set_barcode_fonts", sb_as_export(set_barcode_fonts)},
        {28, "put_message", sb_as_export(put_message)},
        {29, "SetCursorInput", sb_as_export(SetCursorInput)},
        {30, "remove_keystrokes", sb_as_export(remove_keystrokes)},
        {31, "ShowCaretInput", sb_as_export(ShowCaretInput)},
        {32, "CreateCaretInput", sb_as_export(CreateCaretInput)},
        {33, "SetCaretPosInput", sb_as_export(SetCaretPosInput)},
        {34, "put_auto_wait", sb_as_export(put_auto_wait)},
        {35, "rehelp", sb_as_export(rehelp)},
        {36, "F2F3F4", sb_as_export(F2F3F4)},
        {37, "remove_auto_spec_key", sb_as_export(remove_auto_spec_key)},
        {38, "push_inp_vals", sb_as_export(push_inp_vals)},
        {39, "pop_inp_vals", sb_as_export(pop_inp_vals)},
    };
    // Catches a row added without raising inp_export_last, or the reverse. It compares counts
    // only; a duplicated or misplaced ordinal would still compile.
    static_assert(sizeof all / sizeof all[0] == inp_export_last, "one row per ordinal");
    for (const sb_export &r : all)
      if (r.fn) x.rows[x.count++] = r;
    return x;
  }();
  return t;
}

// The library's own load address: its instance handle.
void *own_instance() {
  Dl_info info{};
  // dladdr returns 0 on failure; on success dli_fbase is the base address of the module that
  // contains the entry function.
  if (dladdr(reinterpret_cast<void *>(&input_library_entry), &info) && info.dli_fbase)
    return info.dli_fbase;
  // The fallback is still a non-null address inside this module, though not its base.
  return reinterpret_cast<void *>(&input_library_entry);
}

struct library_start {
  library_start() {
    input_library_entry(own_instance(), 1);
    const export_table &t = table();
    sb_register_exports(lib_input, "input", t.rows, t.count);
    pws_register_service(pws_svc_input, ini_G_input, sizeof(input_data));
    // The record engine lies below this one and calls it through these.
    const rec_input_entries engine{unhelp};
    // The struct ends with this constructor, so its address must not be used after the call
    // returns.
    rec_set_input_entries(&engine);
  }
  ~library_start() {
    // The registries outlive the library's tables: take them back first.
    sb_unregister_exports(lib_input);
    rec_set_input_entries(nullptr);
    pws_register_service(pws_svc_input, nullptr, 0);
  }
};
// Nothing refers to this object by name; it exists for its constructor at load and its destructor
// at unload or exit.
const library_start at_load;

}  // namespace

extern "C" const sb_export *input_exports(uint32_t *count) {
  const export_table &t = table();
  // A null count is allowed, but the caller then has no row total to stop at.
  if (count) *count = t.count;
  return t.rows;
}
