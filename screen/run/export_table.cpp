// The screen library's export table: every documented ordinal with its name and the code of
// the export. Every export is built, so each is named plainly (one the export header does not
// declare breaks the build, one not built breaks the link); scr_exports_missing still lists rows
// without code, for a table kept by hand.
#include "common/screen.h"
#include "rt/sysbase.h"

namespace {

// Any export's code as the registry's generic entry (through void (*)(), the one function type
// a cast may pass through without a warning); sysbase calls it with its own arguments.
template <typename Fn>
sb_export_fn as_export(Fn *f) {
  // Fn is deduced from each function's own type, so exports with different parameters and results
  // fit one column of the table. Only the pointer is converted here and nothing is called. The
  // signature is lost on the way: a caller has to convert the pointer back to the export's real
  // type before calling it, and the compiler can't check that the two agree. Because
  // reinterpret_cast isn't allowed in a constant expression, the table can't be constexpr and has
  // to be filled at run time.
  return reinterpret_cast<sb_export_fn>(reinterpret_cast<void (*)()>(f));
}

// Serves both as the array's bound and as the count handed to callers, so it has to move together
// with the list in make_rows. One initialiser too many fails to compile. One too few compiles
// without an error: the last element is then zero-filled, with ordinal 0 and no name or code, yet
// it is still counted. Adding ordinal 140 therefore means raising this to 140 as well.
constexpr uint32_t rows_count = 139;

// In ordinal order; a row's code is null while the export is not built. Made on first use: the
// library's start (another file) reads the table while the process is still starting.
struct rows_table {
  // The array sits inside a struct because a C++ function can't return a bare array, while a
  // struct holding one can be returned by value. The ordinals run from 1 without a gap, so the row
  // for ordinal n is at index n - 1; resize_repaint, ordinal 116, is at index 115. A row inserted
  // or dropped in the middle would break that relation for the rows after it.
  sb_export rows[rows_count];
};
// The outer braces of the initialiser open the struct and the inner ones its array. Each row gives
// the ordinal, the name as text and the function, and nothing ties the text to the function: a row
// pairing one export's name with another's code still compiles and links. Some names differ only
// in case and underscores, such as display_prompt at 60 and DisplayPrompt at 62, or are close,
// such as vanish at 14 and VanishPrompt at 53, so copy the spelling exactly.
rows_table make_rows() {
  return rows_table{{
      {1, "ini_G_screen", as_export(ini_G_screen)},
      {2, "screen", as_export(screen)},
      {3, "scrnexec", as_export(scrnexec)},
      {4, "scrndspl", as_export(scrndspl)},
      {5, "pmtlbl", as_export(pmtlbl)},
      {6, "pmtlbl_ext", as_export(pmtlbl_ext)},
      {7, "pmtfunc", as_export(pmtfunc)},
      {8, "prompt", as_export(prompt)},
      {9, "menu", as_export(menu)},
      {10, "hilite", as_export(hilite)},
      {11, "lolite", as_export(lolite)},
      {12, "popscreen", as_export(popscreen)},
      {13, "redisplay", as_export(redisplay)},
      {14, "vanish", as_export(vanish)},
      {15, "action", as_export(action)},
      {16, "nullscreenarrays", as_export(nullscreenarrays)},
      {17, "swap_page", as_export(swap_page)},
      {18, "jmpscreen", as_export(jmpscreen)},
      {19, "sreentryfnc", as_export(sreentryfnc)},
      {20, "load_defaults", as_export(load_defaults)},
      {21, "store_defaults", as_export(store_defaults)},
      {22, "blankscreen", as_export(blankscreen)},
      {23, "idlefunc", as_export(idlefunc)},
      {24, "to_last_prompt", as_export(to_last_prompt)},
      {25, "get_rowcol", as_export(get_rowcol)},
      {26, "pokescreenarrays", as_export(pokescreenarrays)},
      {27, "peekscreenarrays", as_export(peekscreenarrays)},
      {28, "hi_lo_bar", as_export(hi_lo_bar)},
      {29, "paint_invalid", as_export(paint_invalid)},
      {30, "pmt_exec", as_export(pmt_exec)},
      {31, "loadpmtfuncs", as_export(loadpmtfuncs)},
      {32, "get_input", as_export(get_input)},
      {33, "show_prompt", as_export(show_prompt)},
      {34, "hide_prompt", as_export(hide_prompt)},
      {35, "stop_painting", as_export(stop_painting)},
      {36, "start_painting", as_export(start_painting)},
      {37, "stop_funcs", as_export(stop_funcs)},
      {38, "ck_required", as_export(ck_required)},
      {39, "ck_whichpage", as_export(ck_whichpage)},
      {40, "loadscrfuncs", as_export(loadscrfuncs)},
      {41, "do_scrollbar", as_export(do_scrollbar)},
      {42, "set_scrollbar_range", as_export(set_scrollbar_range)},
      {43, "set_thumb_position", as_export(set_thumb_position)},
      {44, "get_thumb_position", as_export(get_thumb_position)},
      {45, "get_thumb_range", as_export(get_thumb_range)},
      {46, "_did_it_change", as_export(_did_it_change)},
      {47, "scr_exec", as_export(scr_exec)},
      {48, "keypress_when", as_export(keypress_when)},
      {49, "connect_scrollbar", as_export(connect_scrollbar)},
      {50, "vert_scrollbar_block", as_export(vert_scrollbar_block)},
      {51, "drag_thumb", as_export(drag_thumb)},
      {52, "get_pmt_level", as_export(get_pmt_level)},
      {53, "VanishPrompt", as_export(VanishPrompt)},
      {54, "get_screen_name", as_export(get_screen_name)},
      {55, "null_pageline", as_export(null_pageline)},
      {56, "set_prompt_page", as_export(set_prompt_page)},
      {57, "scr_disply", as_export(scr_disply)},
      {58, "pop_ovl_screen", as_export(pop_ovl_screen)},
      {59, "push_ovl_screen", as_export(push_ovl_screen)},
      {60, "display_prompt", as_export(display_prompt)},
      {61, "display_patch_text", as_export(display_patch_text)},
      {62, "DisplayPrompt", as_export(DisplayPrompt)},
      {63, "standard_mouse", as_export(standard_mouse)},
      {64, "prompt_mouse_turnon", as_export(prompt_mouse_turnon)},
      {65, "is_hot_spot", as_export(is_hot_spot)},
      {66, "hot_spot_onoff", as_export(hot_spot_onoff)},
      {67, "mouse_highlight", as_export(mouse_highlight)},
      {68, "get_display_xywd", as_export(get_display_xywd)},
      {69, "paint_under_msg", as_export(paint_under_msg)},
      {70, "paint_lbx_button", as_export(paint_lbx_button)},
      {71, "touching_lbx_button", as_export(touching_lbx_button)},
      {72, "auto_list_box", as_export(auto_list_box)},
      {73, "zap_bitmap", as_export(zap_bitmap)},
      {74, "v_3d_line", as_export(v_3d_line)},
      {75, "h_3d_line", as_export(h_3d_line)},
      {76, "unhot_bitmap", as_export(unhot_bitmap)},
      {77, "draw_line", as_export(draw_line)},
      {78, "shrink_big_prompt", as_export(shrink_big_prompt)},
      {79, "want_pen", as_export(want_pen)},
      {80, "want_brush", as_export(want_brush)},
      {81, "want_font", as_export(want_font)},
      {82, "zap_current_pen", as_export(zap_current_pen)},
      {83, "save_current_pen", as_export(save_current_pen)},
      {84, "add_font", as_export(add_font)},
      {85, "trans_color", as_export(trans_color)},
      {86, "button", as_export(button)},
      {87, "display_button", as_export(display_button)},
      {88, "get_button_xyz", as_export(get_button_xyz)},
      {89, "kill_button", as_export(kill_button)},
      {90, "release_prompt_tools", as_export(release_prompt_tools)},
      {91, "setup_bitmaps", as_export(setup_bitmaps)},
      {92, "display_bitmap", as_export(display_bitmap)},
      {93, "pokebitmaparrays", as_export(pokebitmaparrays)},
      {94, "display_wallpaper", as_export(display_wallpaper)},
      {95, "save_font", as_export(save_font)},
      {96, "restore_font", as_export(restore_font)},
      {97, "set_outtrm_font", as_export(set_outtrm_font)},
      {98, "get_font_info", as_export(get_font_info)},
      {99, "paint_bitmap", as_export(paint_bitmap)},
      {100, "make_scrollbar", as_export(make_scrollbar)},
      {101, "test_font_size", as_export(test_font_size)},
      {102, "color_scheme", as_export(color_scheme)},
      {103, "load_current_colors", as_export(load_current_colors)},
      {104, "load_screen_features", as_export(load_screen_features)},
      {105, "put_color", as_export(put_color)},
      {106, "getcolor", as_export(getcolor)},
      {107, "set_system_colors", as_export(set_system_colors)},
      {108, "swap_page_3", as_export(swap_page_3)},
      {109, "bitmap_wd", as_export(bitmap_wd)},
      {110, "release_bitmaps", as_export(release_bitmaps)},
      {111, "PutPatch", as_export(PutPatch)},
      {112, "tooltip", as_export(tooltip)},
      {113, "stayfield", as_export(stayfield)},
      {114, "put_topline", as_export(put_topline)},
      {115, "get_topline", as_export(get_topline)},
      {116, "resize_repaint", as_export(resize_repaint)},
      {117, "force_paint_invalid", as_export(force_paint_invalid)},
      {118, "screen_kdl", as_export(screen_kdl)},
      {119, "paint_frame_bitmap", as_export(paint_frame_bitmap)},
      {120, "do_task", as_export(do_task)},
      {121, "paint_background_bitmap", as_export(paint_background_bitmap)},
      {122, "font_adjust", as_export(font_adjust)},
      {123, "lock_DC", as_export(lock_DC)},
      {124, "load_screen_mods", as_export(load_screen_mods)},
      {125, "rgb_adjust", as_export(rgb_adjust)},
      {126, "CreatePWS", as_export(CreatePWS)},
      {127, "DestroyPWS", as_export(DestroyPWS)},
      {128, "PutPWS", as_export(PutPWS)},
      {129, "force_display", as_export(force_display)},
      {130, "draw_line_transparent", as_export(draw_line_transparent)},
      {131, "scale_bitmap", as_export(scale_bitmap)},
      {132, "CleanupPWS", as_export(CleanupPWS)},
      {133, "draw_rect_transparent", as_export(draw_rect_transparent)},
      {134, "launch", as_export(launch)},
      {135, "DeleteCoupledLine", as_export(DeleteCoupledLine)},
      {136, "CreateCoupledLine", as_export(CreateCoupledLine)},
      {137, "CreateCoupledKDL", as_export(CreateCoupledKDL)},
      {138, "DupCoupledLine", as_export(DupCoupledLine)},
      {139, "DupCoupledKDL", as_export(DupCoupledKDL)},
  }};
}

}  // namespace

extern "C" {

// Declared in module.h.
const sb_export *scr_export_rows(uint32_t *count) {
  // A static inside a function is initialised when control first reaches it, and the language
  // makes other threads calling at that moment wait until it is complete. At namespace scope the
  // rows would be filled in an order not fixed between source files, so an early reader could find
  // them still zero. Later calls skip make_rows and use the same table.
  static const rows_table table = make_rows();
  // The count is optional: a caller that passes null gets just the rows. It is a number of rows,
  // not bytes, and includes rows whose code is null, so a loop from 0 up to it stays inside the
  // array but should test the code before using it.
  if (count) *count = rows_count;
  // The array decays to a pointer to its first row, ordinal 1. It stays valid after the return
  // because the table is static; the caller doesn't own it and must not free it. Repeated calls
  // give the same address.
  return table.rows;
}

}  // extern "C"
