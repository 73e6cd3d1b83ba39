// The screen library as a module: its entry routine and export registration at load, the
// initialiser of each work space with the shared drawing objects, and the small exports that
// read or set one value of a prompt, a screen or a colour option.
#include "screen/run/module.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "common/input.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "input/upper.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/text.h"
#include "platform/ui/caret.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/bitmaps.h"
#include "screen/run/task_box.h"
#include "screen/upper.h"
#include "trace_frame.h"

namespace {

constexpr char version_text[] = "12.2(F)";
constexpr char program_name[] = "SCREEN";
constexpr size_t colour_text_max = 98;

global_block *library_globals = nullptr;  // kept by the entry routine
std::atomic<bool> entered{false};

std::mutex shared_lock;
scr_shared_objects shared{};
bool shared_made = false;

void *own_instance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&scr_library_entry), &info) && info.dli_fbase)
    return info.dli_fbase;
  return reinterpret_cast<void *>(&scr_library_entry);
}

// The shared objects, made on the first call in the process. -> the picture stream is there.
bool make_shared() {
  std::lock_guard<std::mutex> g(shared_lock);
  if (shared_made) return shared.picture_stream != nullptr;
  shared_made = true;
  int err = 0;
  shared.mono_bitmap = gfx_picture_create(1, 1, 24, 0, &err);
  shared.black_brush = gfx_brush_create_solid(gfx_rgb(0, 0, 0));
  gfx_logfont lf{};
  std::strcpy(lf.face, "Arial");
  shared.default_font = gfx_font_create(&lf);
  shared.black_pen = gfx_pen_create(gfx_ps_solid, 0, gfx_rgb(0, 0, 0));
  shared.picture_stream = new (std::nothrow) std::vector<uint8_t>();
  return shared.picture_stream != nullptr;
}

void free_shared() {
  std::lock_guard<std::mutex> g(shared_lock);
  if (shared.mono_bitmap) gfx_picture_destroy(shared.mono_bitmap);
  if (shared.black_brush) gfx_brush_delete(shared.black_brush);
  if (shared.default_font) gfx_font_delete(shared.default_font);
  if (shared.black_pen) gfx_pen_delete(shared.black_pen);
  delete shared.picture_stream;
  shared = scr_shared_objects{};
  shared_made = false;
}

// The rows that have code, in ordinal order, as sysbase registers them.
struct registered_table {
  sb_export rows[scr_export_last];
  uint32_t count = 0;
};
registered_table &registered() {
  static registered_table t = [] {
    registered_table x{};
    uint32_t n = 0;
    const sb_export *all = scr_export_rows(&n);
    for (uint32_t i = 0; i < n && i < scr_export_last; ++i)
      if (all[i].fn) x.rows[x.count++] = all[i];
    return x;
  }();
  return t;
}

// The pointer shapes the navigation loop asks for: 0 the arrow, 1 the wait cursor.
void nav_pointer(int32_t kind) {
  const intptr_t shape = kind == 1 ? ui_cursor_wait : ui_cursor_arrow;
  SetCursorInput(reinterpret_cast<void *>(shape));
}

struct library_start {
  library_start() {
    scr_library_entry(own_instance(), 1);
    const registered_table &t = registered();
    sb_register_exports(lib_screen, "screen", t.rows, t.count);
    scr_nav_input_install();
    // The input library lies below this one and calls it through these.
    const inp_screen_entries input{screen,
                                   prompt,
                                   display_prompt,
                                   _did_it_change,
                                   get_display_xywd,
                                   is_hot_spot,
                                   standard_mouse,
                                   keypress_when,
                                   lock_DC,
                                   paint_lbx_button,
                                   pmt_exec,
                                   scr_alt_key,
                                   scr_exec,
                                   set_thumb_position,
                                   unhot_bitmap,
                                   scr_handler_lock,
                                   scr_handler_unlock,
                                   scr_handler_let_go,
                                   scr_handler_take_back,
                                   get_display_xywd_for,
                                   task_setup_allowed};
    inp_set_screen_entries(&input);
    bitmaps_install();  // the markup renderer draws the screens' bitmaps
  }
  ~library_start() {
    // The registry outlives the library's table: take it back first.
    sb_unregister_exports(lib_screen);
    inp_set_screen_entries(nullptr);
    free_shared();
  }
};
const library_start at_load;

prompt_rec *prompt_record(PWS *w, uint16_t n) {
  if (!w || n < 1 || n > pws_prompts) return nullptr;
  return w->prompt_recs[n];
}

// The text of the option starting after key, to the next comma outside parentheses (a colour
// such as "RGB(1,2,3)" holds commas of its own).
std::string option_text(const char *from, size_t max) {
  std::string s;
  int depth = 0;
  for (const char *p = from; *p && s.size() < max; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')' && depth > 0) --depth;
    if (*p == ',' && depth == 0) break;
    s += *p;
  }
  return s;
}

}  // namespace

extern "C" {

int32_t scr_library_entry(void *instance, uint32_t reason) {
  bool first = false;
  if (entered.compare_exchange_strong(first, true)) {
    library_globals = globals_block();
    library_globals->instances[gb_instance_screen] = instance ? instance : own_instance();
  }
  return 1;
}

int32_t ini_G_screen() {
  msg_version(version_text, program_name);
  PWS *w = pws_preamble();
  if (w) {
    w->screen_ready = 1;
    w->screen_depth = -1;
  }
  return make_shared() ? 1 : 0;
}

const scr_shared_objects *scr_shared() {
  return &shared;
}

uint8_t get_pmt_level(uint16_t prompt) {
  PWS *w = pws_preamble();
  const prompt_rec *r = prompt_record(w, prompt ? prompt : 1);
  return r ? r->generation : 0;
}

void set_prompt_page(uint16_t prompt, uint8_t page) {
  PWS *w = pws_preamble();
  if (prompt_rec *r = prompt_record(w, prompt)) r->page = page;
}

const char *get_screen_name(int16_t level) {
  thread_local char name[80];
  name[0] = 0;
  PWS *w = pws_preamble();
  if (w) {
    if (level == -1) {
      w = w->parent_pws;
    } else if (level == -2) {
      w = w->parent_pws ? w->parent_pws->parent_pws : nullptr;
    } else if (level == 1) {
      w = w->child_pws;
    }
  }
  if (!w || !w->screen_rec) return name;
  const char *t = fld_text(w->screen_rec, 1, 1);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF && n < sizeof name - 1) {
    name[n] = t[n];
    ++n;
  }
  name[n] = 0;
  return name;
}

void parse_colour_option(const char *text, PWS *w) {
  if (!text || !w) return;
  if (const char *c = std::strstr(text, ",c=")) {
    std::string colour = option_text(c + 3, colour_text_max);
    for (char &ch : colour) ch = static_cast<char>(str_upper_char(static_cast<unsigned char>(ch)));
    if (colour.empty() || colour[0] != '_') colour.insert(colour.begin(), '_');
    w->overlay_colour = trans_color(colour.c_str());
  }
  if (const char *t = std::strstr(text, ",t")) {
    const char *p = t + 2;
    if (*p == '=') ++p;
    w->overlay_alpha = static_cast<int16_t>(sb_text_to_int64(p));
  }
}

void scr_nav_input_install() {
  nav_services s = nav_current_services();
  s.unhelp = unhelp;
  s.set_cursor = nav_pointer;
  nav_set_services(&s);
}

const sb_export *scr_export_table(uint32_t *count) {
  const registered_table &t = registered();
  if (count) *count = t.count;
  return t.rows;
}

uint32_t scr_exports_missing(const char **names, uint32_t max) {
  uint32_t n = 0, missing = 0;
  const sb_export *all = scr_export_rows(&n);
  for (uint32_t i = 0; i < n; ++i)
    if (!all[i].fn) {
      if (names && missing < max) names[missing] = all[i].name;
      ++missing;
    }
  return missing;
}

}  // extern "C"
