// Screen modifications: a site's changes to a standard screen, kept in a modification record of
// the data database under the screen's name and applied to the loaded definition record each
// time the screen starts; the stored definition is never rewritten.
#include <cstdio>
#include <cstring>
#include <string>

#include "bytes.h"
#include "common/record.h"
#include "global_block.h"
#include "prompt_record.h"
#include "pws.h"
#include "record_image.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "trace_frame.h"

namespace {

// Kind word of a modification record's key in the screen-name index.
constexpr uint16_t mod_kind = 4096;
constexpr int key_kind_at = 30;  // the name fills bytes 0-29, the kind 30-31
// Room for any key element of the name index with its mlDMA, and then some.
constexpr int key_room = 300;

// Fields of a modification record; element b of each belongs to the prompt of element b of
// field 2.
namespace mod_field {
constexpr int16_t label = 2;
constexpr int16_t default_value = 3;
constexpr int16_t patch_text = 12;
constexpr int16_t next_label = 23;
}  // namespace mod_field

// 'Y' sets and 'N' clears these bits of the prompt's 64-bit flag value.
struct flag_switch {
  int16_t field;
  uint64_t bits;
};
constexpr uint64_t high(uint32_t b) {
  return static_cast<uint64_t>(b) << 32;
}
constexpr flag_switch switches[] = {
    {4, 0x10000},    {5, 0x800},      {6, 0x2},   {7, high(0x80000)}, {8, 0x20000}, {9, 0x1000},
    {10, 0x2000000}, {11, 0x2080000}, {13, 0x40}, {17, high(0x10)},   {28, 0x8},
};
constexpr uint64_t flag_hidden = pr_hidden;
constexpr uint64_t flag_no_stored = pr_no_stored;
constexpr uint64_t flag_list_box = pr_no_stored | pr_no_default;

// Plain copies: modification field -> definition field.
struct copy_rule {
  int16_t from, to;
};
constexpr copy_rule plain_copies[] = {{14, scr_field::help},
                                      {15, 19},
                                      {16, 20},
                                      {19, scr_field::patch_y},
                                      {20, scr_field::patch_x},
                                      {24, scr_field::patch_width},
                                      {25, scr_field::patch_height}};
// Copies that move a second field by the same difference (when that one is nonzero).
struct move_rule {
  int16_t from, to, moved;
};
constexpr move_rule moved_copies[] = {{21, scr_field::mask_y, 44},
                                      {22, scr_field::mask_x, 45},
                                      {26, scr_field::mask_width, scr_field::input_width},
                                      {27, scr_field::mask_height, 83}};
constexpr copy_rule page_copy = {18, scr_field::page};
constexpr int16_t mask_edge_right = 65;

// An empty element inside a field reads as its separator.
bool is_empty(const char *t) {
  return t[0] == 0 || static_cast<unsigned char>(t[0]) == text_sep_element;
}

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return std::string(t, std::strcspn(t, "\xFF"));
}

int64_t number(memory_module *r, int16_t field, int16_t e) {
  return sb_text_to_int64(fld_text(r, field, e));
}

void put_number(memory_module *r, int16_t field, int16_t e, int64_t v) {
  char buf[24];
  sb_int64_to_text(static_cast<uint32_t>(v), static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32),
                   buf, sizeof buf - 1);
  fld_put(r, field, e, buf);
}

// The prompt labelled label in the definition record (labels are compared on their first 9
// characters, in upper case, and the whole stored label must match). 0 when none: a site's
// modification naming a prompt that is not there changes nothing, also while lookups are quiet.
int prompt_by_label(PWS *w, memory_module *def, const char *label) {
  char want[scr_label_max + 1];
  int n = 0;
  while (n < scr_label_max && label[n] &&
         static_cast<unsigned char>(label[n]) != text_sep_element) {
    want[n] = static_cast<char>(str_upper_char(static_cast<unsigned char>(label[n])));
    ++n;
  }
  want[n] = 0;
  if (!n) return 0;
  const int count = fld_text_count(def, scr_field::label);
  for (int e = 1; e <= count && e <= rec_max_element; ++e) {
    const char *t = fld_text(def, scr_field::label, static_cast<int16_t>(e));
    if (std::strncmp(t, want, static_cast<size_t>(n)) == 0 &&
        (t[n] == 0 || static_cast<unsigned char>(t[n]) == text_sep_element))
      return e;
  }
  if (!(w->pws_flags6 & pws6_quiet_labels)) {
    char text[40];
    std::snprintf(text, sizeof text, "?Screen label %s not found", want);
    msg_show(msg_query | msg_caution, text);
  }
  return 0;
}

// The modification record of the screen in database db, or null.
memory_module *find_mods(int16_t db, const char *name) {
  global_block *gb = globals_block();
  if (db <= 0 || db >= gb_databases) return nullptr;
  memory_module *h = static_cast<memory_module *>(gb->dd_name_index[db]);
  if (!h) return nullptr;
  // The search key is built apart: the caller's buffer is neither written nor read past the
  // name, and the bytes after the name are zero as in every stored key.
  uint8_t key[key_room] = {};
  char want[scr_name_max + 1] = {};
  for (int i = 0; i < scr_name_max && name[i]; ++i)
    want[i] = static_cast<char>(str_upper_char(static_cast<unsigned char>(name[i])));
  std::memcpy(key, want, scr_name_max);
  put_u16le(key + key_kind_at, mod_kind);
  const int64_t ml = ixbest(db, h, key);
  if (ml == 0 || std::memcmp(key, want, scr_name_max) != 0 ||
      get_u16le(key + key_kind_at) != mod_kind)
    return nullptr;
  return rcred(db, static_cast<uint32_t>(ml),
               static_cast<uint32_t>(static_cast<uint64_t>(ml) >> 32));
}

// A list-box prompt (no stored default newly set) needs room for its button on the right.
void make_button_room(memory_module *def, int16_t e) {
  const char *t = fld_text(def, mask_edge_right, e);
  int64_t a = sb_text_to_int64(t);
  int64_t now;
  if (is_empty(t) || a == 4) {
    a = 4;
    now = 14;
  } else if (a < 4) {
    now = a + 12;
  } else if (a <= 13) {
    now = 14;
  } else {
    now = a;
  }
  put_number(def, mask_edge_right, e, now);
  const int64_t width = number(def, scr_field::input_width, e);
  if (now != a && width != 0) {
    const int64_t narrower = width - (now - a);
    put_number(def, scr_field::input_width, e, narrower < 0 ? 0 : narrower);
  }
}

void apply_prompt(PWS *w, memory_module *mods, memory_module *def, int16_t b, int16_t e) {
  // Flags.
  uint64_t set = 0, clear = 0;
  for (const flag_switch &s : switches) {
    const char c = fld_text(mods, s.field, b)[0];
    if (c == 'Y') set |= s.bits;
    if (c == 'N') clear |= s.bits;
  }
  const uint64_t old = static_cast<uint64_t>(number(def, scr_field::flags, e));
  const uint64_t now = (old & ~clear) | set;
  if (now & flag_hidden) fld_put(def, scr_field::page, e, "");
  if (!(old & flag_no_stored) && (now & flag_no_stored) && (now & flag_list_box) != flag_list_box)
    make_button_room(def, e);
  put_number(def, scr_field::flags, e, static_cast<int64_t>(now));

  // Texts and numbers, in this order.
  std::string v = element(mods, mod_field::patch_text, b);
  if (!v.empty()) {
    fld_put(def, scr_field::patch_text, e, v.c_str());
    fld_put(def, scr_field::patch_shift_x, e, "0");
    fld_put(def, scr_field::patch_shift_x + 1, e, "0");
  }
  v = element(mods, mod_field::default_value, b);
  // A default of the form "[#...", or with ']' third, is a placeholder, not a value.
  if (!v.empty() && !(v.size() >= 2 && v[0] == '[' && v[1] == '#') &&
      !(v.size() >= 3 && v[2] == ']'))
    fld_put(def, scr_field::default_value, e, v.c_str());
  for (const copy_rule &c : plain_copies) {
    v = element(mods, c.from, b);
    if (!v.empty()) fld_put(def, c.to, e, v.c_str());
  }
  for (const move_rule &m : moved_copies) {
    v = element(mods, m.from, b);
    if (v.empty()) continue;
    const int64_t diff = sb_text_to_int64(v.c_str()) - number(def, m.to, e);
    fld_put(def, m.to, e, v.c_str());
    const int64_t moved = number(def, m.moved, e);
    if (moved != 0) put_number(def, m.moved, e, moved + diff);
  }
  v = element(mods, page_copy.from, b);
  if (!v.empty()) fld_put(def, page_copy.to, e, v.c_str());
  v = element(mods, mod_field::next_label, b);
  if (!v.empty()) {
    const int next = prompt_by_label(w, def, v.c_str());
    if (next) {
      put_number(def, scr_field::order, e, next);
      if (b == 1) {
        // The whole 16-bit prompt number, also when its low byte is 0.
        uint8_t raw[2];
        put_u16le(raw, static_cast<uint16_t>(next));
        fld_put(def, scr_field::start_item, 2, reinterpret_cast<const char *>(raw));
      }
    }
  }
}

}  // namespace

extern "C" {

void load_screen_mods(const char *name) {
  PWS *w = pws_preamble();
  if (!w || !name) return;
  trace_scope trace(trace_id::load_screen_mods);
  memory_module *def = w->screen_rec;
  if (!def || sb_module_check(def) != mmd_ok) return;
  char copy[80];
  str_copy(name, copy, sizeof copy - 1);
  memory_module *mods = find_mods(static_cast<int16_t>(w->db_number), copy);
  if (!mods) return;
  const uint32_t was_applying = w->pws_flags1 & pws1_quiet;
  w->pws_flags1 |= pws1_quiet;
  const int count = fld_text_count(mods, mod_field::label);
  for (int b = 1; b <= count && b <= rec_max_element; ++b) {
    const int16_t el = static_cast<int16_t>(b);
    const char *label = fld_text(mods, mod_field::label, el);
    if (is_empty(label)) continue;  // an empty element between others is skipped
    const int e = prompt_by_label(w, def, label);
    if (e) apply_prompt(w, mods, def, el, static_cast<int16_t>(e));
  }
  sb_free_module(mods);
  w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | was_applying;
}

}  // extern "C"
