// The bitmap resolver: the process-wide picture cache, the work space's bitmap list, loading
// from files and bitmap records, sizing for the device drawn on, and the prompts' bitmaps.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bytes.h"
#include "common/record.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/picture.h"
#include "platform/win/file.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/record.h"
#include "report_blocks.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/paint/bitmaps.h"

std::atomic<uint32_t> bitmap_lock{0};
thread_local bool bm_outside_name = false;

namespace {

constexpr size_t name_max = 259;          // characters of a name the resolver copies
constexpr size_t key_room = 300;          // an element of the screen-name index
constexpr int key_kind_at = 30;           // u16 kind in the name key
constexpr int key_type_at = 32;           // u16 type (the record's word) in the name key
constexpr uint32_t colour_ltgray = 1864;  // offsets of the named colours the resolver uses
constexpr uint32_t colour_white = 1868;
constexpr uint32_t named_colours_at = 1852;

uint32_t named_colour(uint32_t offset) {
  return globals_block()->named_colours[(offset - named_colours_at) / 4];
}

int pct(int16_t v) {
  return v ? v : 100;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

bool contains_nocase(const std::string &s, const char *part) {
  return upper(s).find(part) != std::string::npos;
}

// A file name: its second character is ':', or it holds '\' or '.'.
bool is_file_name(const std::string &s) {
  return (s.size() > 1 && s[1] == ':') || s.find('\\') != std::string::npos ||
         s.find('.') != std::string::npos;
}

// The name's last part: after the last '\' or '/', else after a ':'.
std::string last_part(const std::string &s) {
  size_t at = s.find_last_of("\\/");
  if (at == std::string::npos) at = s.find(':');
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The base name: the last part cut at its first '.', at most 39 characters.
std::string base_name(const std::string &s) {
  size_t at = s.find_last_of("\\/");
  std::string b = at == std::string::npos ? s : s.substr(at + 1);
  b = b.substr(0, b.find('.'));
  return b.substr(0, sizeof(bitmap_entry::name) - 1);
}

// The transparency option after the name's last '.' (the whole name without one): from a '/'
// on, an optional "T=" and one optional blank; a digit starts an alpha level, anything else is
// a colour text. The option is cut off the name.
struct trans_option {
  bool given = false;
  uint32_t colour = 0;
  uint8_t alpha = 0;
};
trans_option take_option(std::string *name) {
  trans_option o;
  const size_t dot = name->rfind('.');
  const size_t slash = name->find('/', dot == std::string::npos ? 0 : dot);
  if (slash == std::string::npos) return o;
  std::string v = name->substr(slash + 1);
  name->erase(slash);
  if (v.size() >= 2 && (v[0] == 'T' || v[0] == 't') && v[1] == '=') v.erase(0, 2);
  if (!v.empty() && v[0] == ' ') v.erase(0, 1);
  o.given = true;
  if (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0]))) {
    o.alpha = static_cast<uint8_t>(std::min<int64_t>(100, sb_text_to_int64(v.c_str())));
  } else {
    o.colour = trans_color(v.c_str());
  }
  return o;
}

bitmap_entry *new_entry(win_heap *heap) {
  return static_cast<bitmap_entry *>(win_heap_alloc(heap, sizeof(bitmap_entry), 1));
}

// Emptying the work-space list: every entry freed, every prompt's references cleared.
void empty_list(PWS *w) {
  for (int i = 0; i < w->bitmap_count && i < bm_list_max; ++i) {
    bitmap_entry *e = w->bitmap_list[i];
    if (!e) continue;
    const std::string n = e->name;
    if (!bm_free_entry(e, w->priv_heap))
      msg_show(msg_notice, ("HeapFree memory error resolving " + n).c_str());
    w->bitmap_list[i] = nullptr;
  }
  w->bitmap_count = 0;
  for (int p = 1; p <= pws_prompts; ++p)
    if (prompt_rec *r = w->prompt_recs[p])
      std::fill(std::begin(r->bitmaps), std::end(r->bitmaps), nullptr);
}

// Takes e out of the work-space list (later entries move up) and frees it.
void drop_from_list(PWS *w, int i, const char *message) {
  bitmap_entry *e = w->bitmap_list[i];
  for (int j = i; j + 1 < w->bitmap_count; ++j) w->bitmap_list[j] = w->bitmap_list[j + 1];
  w->bitmap_list[--w->bitmap_count] = nullptr;
  if (!bm_free_entry(e, w->priv_heap)) msg_show(msg_notice, message);
}

// Places a new entry: the picture cache (null when full) or the work-space list (a 31st entry
// empties the list first).
bool place(PWS *w, bitmap_entry *e, bool in_cache) {
  global_block *gb = globals_block();
  if (in_cache) {
    if (gb->picture_count >= bm_picture_cache_max) return false;
    gb->picture_cache[gb->picture_count++] = e;
    return true;
  }
  if (w->bitmap_count + 1 > bm_list_max) empty_list(w);
  w->bitmap_list[w->bitmap_count++] = e;
  return true;
}

// The size the entry gets on the drawing context for a request (both 0: natural).
void size_entry(PWS *w, bitmap_entry *e, int32_t width, int32_t height, int32_t mode,
                bool natural) {
  const bool report = bm_is_report(w);
  const bool preview = w->hdc_draw && w->hdc_draw == w->hdc_print_measure;
  int64_t fx = 10000, fy = 10000;
  if ((report || preview || (mode & bm_mode_inches)) && !(w->pws_flags5 & pws5_pixels)) {
    auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
    fx = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsx) : 0;
    fy = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsy) : 0;
    if (fx <= 0) fx = 96;
    if (fy <= 0) fy = 96;
  }
  const int64_t nw = e->natural_width, nh = e->natural_height;
  int64_t rw, rh;
  if (width == 0 && height == 0) {
    rw = nw;
    rh = nh;
  } else if (width == 0 && nh) {
    rh = height * fy / 10000;
    rw = (height * fy / nh) * nw / 10000;
  } else if (height == 0 && nw) {
    rw = width * fx / 10000;
    rh = (width * fx / nw) * nh / 10000;
  } else {
    const int64_t w_ = width ? width : height, h_ = height ? height : width;
    auto *rs = static_cast<const rpt_state *>(w->lib_data[lib_slot::rpt_state]);
    const uint16_t w134 = rs ? rs->line_height : 0;
    if ((w->pws_flags10 & pws10_no_groups) && rs && w134) {
      rh = int64_t(w134) * h_ * rs->lines_per_inch / 10000;
      rw = w_ * (fx * 96 / 100) / 10000;
    } else {
      rw = w_ * fx / 10000;
      rh = h_ * fy / 10000;
    }
  }
  rw &= 0xFFFF;
  rh &= 0xFFFF;
  if (!natural && !report && e->width_pct) {
    const int64_t xs = pct(w->x_scale_pct), ys = pct(w->y_scale_pct);
    if (width || height) {
      rw = rw * xs / 100;
      rh = rh * ys / 100;
    } else {
      rw = int64_t(e->width_pct) * xs * rw / 10000;
      rh = ys * int64_t(e->height_pct) * rh / 10000;
    }
    rw &= 0xFFFF;
    rh &= 0xFFFF;
  }
  e->width = rw ? static_cast<uint32_t>(rw) : 1;
  e->height = rh ? static_cast<uint32_t>(rh) : 1;
}

// A cached entry sized for a new request without loading it again.
void resize_match(PWS *w, bitmap_entry *e, int32_t width, int32_t height, int32_t mode,
                  bool natural, bool work_space_scale) {
  const int64_t xs = pct(w->x_scale_pct), ys = pct(w->y_scale_pct);
  const int64_t nw = e->natural_width, nh = e->natural_height;
  int64_t rw = width, rh = height;
  if (rw == 0 && rh == 0) {
    if (!work_space_scale) return;
    if (natural) {
      rw = nw;
      rh = nh;
    } else {
      rw = xs * pct(e->width_pct) * nw / 10000;
      rh = ys * pct(e->height_pct) * nh / 10000;
    }
  } else {
    if (rw == 0 && nh) rw = rh * nw / nh;
    if (rh == 0 && nw) rh = rw * nh / nw;
    if (mode & bm_mode_inches) {
      auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
      int64_t px = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsx) : 0;
      int64_t py = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsy) : 0;
      if (px <= 0) px = 96;
      if (py <= 0) py = 96;
      auto *rs = static_cast<const rpt_state *>(w->lib_data[lib_slot::rpt_state]);
      const uint16_t w134 = rs ? rs->line_height : 0;
      if ((w->pws_flags10 & pws10_no_groups) && rs && w134) {
        rh = int64_t(w134) * rh * rs->lines_per_inch / 10000;
        rw = rw * (px * 96 / 100) / 10000;
      } else {
        rw = rw * px / 10000;
        rh = rh * py / 10000;
      }
    }
    if (!natural && work_space_scale) {
      rw = rw * xs / 100;
      rh = rh * ys / 100;
    }
  }
  rw &= 0xFFFF;
  rh &= 0xFFFF;
  e->width = rw ? static_cast<uint32_t>(rw) : 1;
  e->height = rh ? static_cast<uint32_t>(rh) : 1;
}

// Reads a whole file into bytes: false when it cannot be opened or read whole. With size_only
// only the headers (14 + 80 bytes) are read.
bool read_bmp(const std::string &path, bool size_only, std::vector<uint8_t> *bytes) {
  file_handle *h = open_file(path.c_str(), rec_open_read_only);
  if (!h) return false;
  uint8_t head[14];
  bool ok = read_file(h, head, sizeof head) == sizeof head && head[0] == 'B' && head[1] == 'M';
  if (ok) {
    const uint32_t total = get_u32le(head + 2);
    uint32_t want = total > 14 ? total - 14 : 0;
    if (size_only) want = std::min<uint32_t>(want, 80);
    ok = want > 0 && want <= mmd_max_capacity;
    if (ok) {
      bytes->resize(want);
      uint32_t got = 0;
      while (got < want) {
        const uint32_t n = read_file(h, bytes->data() + got, want - got);
        if (n == 0) break;
        got += n;
      }
      ok = got == want || (size_only && got >= 12);
      bytes->resize(got);
    }
  }
  close_handle(h);
  return ok;
}

// The folder-relative name found case-blind (the system's names are upper-cased), or the path
// as it stands when nothing matches.
std::string on_disk(const std::string &folder, const std::string &name) {
  char out[1024];
  if (!folder.empty() && !name.empty() && name.find('/') == std::string::npos &&
      win_resolve_nocase(folder.c_str(), name.c_str(), out, sizeof out) == 0)
    return out;
  return folder.empty() ? name : folder + "/" + name;
}

// A path whose every part is found case-blind (painters upper-case the names they are given);
// the path as it stands when some part is missing.
std::string on_disk_path(const std::string &path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::string at = absolute ? "/" : ".";
  size_t from = absolute ? 1 : 0;
  while (from <= path.size()) {
    size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(from, end - from);
    from = end + 1;
    if (part.empty() || part == ".") continue;
    char found[1024];
    if (part == ".." || win_find_file_nocase(at.c_str(), part.c_str(), found, sizeof found) != 0)
      return path;
    at = (at == "/" ? "" : at) + "/" + found;
  }
  return absolute ? at : at.substr(2);
}

std::string trim_folder(const char *s) {
  std::string f = s;
  while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  return f;
}

// The three names a file is looked for under: as given, in the system folder and in the data
// folder (those two by its last part).
std::vector<std::string> file_candidates(const std::string &name) {
  const global_block *gb = globals_block();
  std::vector<std::string> out;
  std::string given = name;
  std::replace(given.begin(), given.end(), '\\', '/');
  const size_t slash = given.rfind('/');
  const bool absolute = !given.empty() && given[0] == '/';
  if (bm_outside_name && !(absolute && bm_name_confined(name.c_str()))) {
    // A name from outside is not taken as it stands.
  } else {
    out.push_back(slash != std::string::npos ? on_disk_path(given) : on_disk(".", given));
  }
  const std::string last = last_part(name);
  std::string sys = trim_folder(gb->system_dir);
  if (gb->system_drive[0] && !sys.empty() && sys[0] != '/')
    sys = trim_folder(gb->system_drive) + sys;
  if (!sys.empty()) out.push_back(on_disk(sys, last));
  const std::string data = trim_folder(gb->data_dir);
  if (!data.empty()) out.push_back(on_disk(data, last));
  return out;
}

// Natural size and kind of a freshly loaded entry from its image.
bool set_natural(bitmap_entry *e, const uint8_t *dib, size_t size) {
  if ((e->kind & bmk_mask) == bmk_picture) {
    e->natural_width = static_cast<uint32_t>(gfx_picture_width(e->picture));
    e->natural_height = static_cast<uint32_t>(gfx_picture_height(e->picture));
    return true;
  }
  if ((e->kind & bmk_mask) == bmk_dib) {
    bm_dib_info info{};
    if (!bm_dib_parse(dib, size, &info)) return false;
    e->natural_width = info.width;
    e->natural_height = info.height;
  }
  return true;
}

// Prepares a DIB's pixels at the entry's size: 24-bit rows, bottom row first, padded to 4.
bool prepare_dib(bitmap_entry *e, const uint8_t *dib, size_t size) {
  const int w = static_cast<int>(e->width), h = static_cast<int>(e->height);
  int err = 0;
  gfx_picture *pic = gfx_picture_create(w, h, 24, 0, &err);
  if (!pic) return false;
  gfx_dc *dc = gfx_picture_get_dc(pic, &err);
  bool ok = dc && gfx_stretch_dib(dc, 0, 0, w, h, 0, 0, static_cast<int>(e->natural_width),
                                  static_cast<int>(e->natural_height), dib, size) == gfx_ok;
  if (dc) gfx_picture_release_dc(pic);
  const size_t row = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  const size_t bytes = row * static_cast<size_t>(h);
  memory_module *m = ok && bytes < mmd_max_capacity
                         ? sb_alloc_module(static_cast<int32_t>(std::max<size_t>(bytes, 25)))
                         : nullptr;
  if (m) {
    const uint8_t *src = gfx_picture_bits(pic);
    const int pitch = gfx_picture_pitch(pic);
    for (int r = 0; r < h; ++r)
      std::memcpy(m->data + static_cast<size_t>(h - 1 - r) * row,
                  src + static_cast<size_t>(r) * pitch, static_cast<size_t>(w) * 3);
    m->flags = bm_bits_owned;
    e->bits = m;
  }
  gfx_picture_destroy(pic);
  return m != nullptr;
}

// Draws a picture entry now (bm_mode_draw) at (x, y) in its size.
void draw_now(PWS *w, bitmap_entry *e, int32_t x, int32_t y) {
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  if (!dc || !e->picture) return;
  const int ew = static_cast<int>(e->width), eh = static_cast<int>(e->height);
  if (bm_is_report(w)) {
    // The report route: straight onto the report's page, or stretched from the picture's own
    // context when the draw fails.
    if (gfx_picture_draw(e->picture, dc, x, y, ew, eh) != gfx_ok) {
      int err = 0;
      if (gfx_dc *own = gfx_picture_get_dc(e->picture, &err)) {
        gfx_stretch_blt(dc, x, y, ew, eh, own, 0, 0, static_cast<int>(e->natural_width),
                        static_cast<int>(e->natural_height), gfx_rop_srccopy);
        gfx_picture_release_dc(e->picture);
      }
    }
    return;
  }
  int err = 0;
  gfx_picture *tmp = gfx_picture_create(ew, eh, 24, 0, &err);
  if (!tmp) return;
  if (gfx_dc *t = gfx_picture_get_dc(tmp, &err)) {
    gfx_picture_draw(e->picture, t, 0, 0, ew, eh);
    gfx_picture_release_dc(tmp);
    const size_t row = (static_cast<size_t>(ew) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(row * eh);
    const uint8_t *src = gfx_picture_bits(tmp);
    const int pitch = gfx_picture_pitch(tmp);
    for (int r = 0; r < eh; ++r)
      std::memcpy(&rows[static_cast<size_t>(eh - 1 - r) * row],
                  src + static_cast<size_t>(r) * pitch, static_cast<size_t>(ew) * 3);
    sb_draw_bitmap(dc, x, y, ew, eh, rows.data(), e->trans_colour);
  }
  gfx_picture_destroy(tmp);
}

// The key of a bitmap record in the screen-name index, as the record writer builds it.
void record_key(uint8_t *k, const std::string &name, uint16_t type) {
  std::memset(k, 0, key_room);
  size_t n = 0;
  for (size_t i = 0; i < name.size() && n < static_cast<size_t>(scr_name_max); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ') continue;
    k[n++] = static_cast<uint8_t>(str_upper_char(str_key_char(c)));
  }
  put_u16le(k + key_kind_at, bm_record_kind);
  put_u16le(k + key_type_at, type);
}

// The name of an index element (its first 30 bytes, up to the first zero).
std::string key_name(const uint8_t *k) {
  size_t n = 0;
  while (n < static_cast<size_t>(scr_name_max) && k[n]) ++n;
  return std::string(reinterpret_cast<const char *>(k), n);
}

// The first database with an accepted element for the name: the record read (null: none).
memory_module *find_record(PWS *w, const std::string &name, uint16_t type) {
  global_block *gb = globals_block();
  std::string want;
  for (char c : name)
    if (c != ' ')
      want += static_cast<char>(str_upper_char(str_key_char(static_cast<unsigned char>(c))));
  want = want.substr(0, scr_name_max);
  for (int d = 1; d <= 25; ++d) {
    if (!gb->db_handle[d]) continue;
    if (w->db_number == 0 && d < 24) continue;
    auto *h = static_cast<memory_module *>(gb->dd_name_index[d]);
    if (!h) continue;
    uint8_t key[key_room];
    record_key(key, name, type);
    const int64_t ml = ixbest(static_cast<int16_t>(d), h, key);
    if (!ml) continue;
    if (get_u16le(key + key_kind_at) != bm_record_kind || get_u16le(key + key_type_at) != type)
      continue;
    const std::string found = key_name(key);
    if (found.compare(0, want.size(), want) != 0) continue;
    if (found.size() > want.size() && std::strchr("([/", found[want.size()]) == nullptr) continue;
    if (memory_module *r = rcredf(static_cast<int16_t>(d), low_word(ml), high_word(ml), 1))
      return r;
  }
  return nullptr;
}

// Loads an entry from a file; null when found nowhere or unreadable.
bitmap_entry *load_file(PWS *w, const std::string &name, uint8_t type, int32_t kind, int32_t mode,
                        std::vector<uint8_t> *dib) {
  bitmap_entry *e = new_entry(w->priv_heap);
  if (!e) return nullptr;
  const bool bmp = contains_nocase(name, ".BMP");
  bool loaded = false;
  for (const std::string &path : file_candidates(name)) {
    if (bmp) {
      loaded = read_bmp(path, mode & bm_mode_size, dib);
    } else {
      loaded = gfx_picture_load_file(path.c_str(), &e->picture) == gfx_ok;
    }
    if (loaded) break;
  }
  if (!loaded) {
    win_heap_free(w->priv_heap, e);
    return nullptr;
  }
  e->kind = bmp ? bmk_dib : static_cast<uint8_t>(bmk_picture | (kind & bmk_own_alpha));
  if (!bmp && gfx_picture_has_alpha(e->picture)) e->kind |= bmk_own_alpha;
  if (!bmp && contains_nocase(name, ".JPG")) e->load_flags |= bme_halftone;
  std::snprintf(e->name, sizeof e->name, "%s", base_name(name).c_str());
  e->type = type;
  return e;
}

// Loads an entry from a bitmap record; *in_cache tells whether it belongs to the picture cache.
bitmap_entry *load_record(PWS *w, const std::string &raw_name, uint8_t type, int32_t kind,
                          std::vector<uint8_t> *dib, bool *in_cache) {
  std::string name = raw_name;
  name.erase(0, name.find_first_not_of(' '));
  memory_module *r = find_record(w, name, type);
  if (!r) return nullptr;
  if (kind == 0) kind = static_cast<int32_t>(fld_dint(r, scr_bitmap::kind_item, 2));
  *in_cache = (kind & bmk_mask) == bmk_picture;
  global_block *gb = globals_block();
  win_heap *heap = *in_cache ? gb->process_heap : w->priv_heap;
  bitmap_entry *e = new_entry(heap);
  const int64_t count = scr_bitmap_image(r, nullptr, 0);
  bool ok = e && count > 0;
  if (ok) {
    dib->resize(static_cast<size_t>(count));
    ok = scr_bitmap_image(r, dib->data(), static_cast<uint32_t>(count)) == count;
  }
  if (ok) {
    std::snprintf(e->name, sizeof e->name, "%s", name.c_str());
    e->type = type;
    e->kind = static_cast<uint8_t>(kind & (bmk_mask | bmk_own_alpha));
    e->x_offset = static_cast<uint16_t>(fld_dint(r, scr_bitmap::x_offset_item, 2));
    e->y_offset = static_cast<uint16_t>(fld_dint(r, scr_bitmap::y_offset_item, 2));
    if (!(w->pws_flags7 & pws7_centre)) {
      // Percentages outside 1..200 count as 100.
      for (auto [item, out] : {std::pair{scr_bitmap::width_pct_item, &e->width_pct},
                               std::pair{scr_bitmap::height_pct_item, &e->height_pct}}) {
        const uint32_t v = static_cast<uint16_t>(fld_dint(r, item, 2));
        *out = v == 0 || v > 200 ? 100 : v;
      }
    }
    e->trans_colour = trans_color(fld_text(r, scr_bitmap::trans_colour, 1));
    if ((e->kind & bmk_mask) == bmk_picture)
      ok = gfx_picture_load_memory(dib->data(), dib->size(), &e->picture) == gfx_ok;
  }
  sb_free_module(r);
  if (!ok) {
    if (e) win_heap_free(heap, e);
    return nullptr;
  }
  return e;
}

// One load request: the picture asked for, where and how large it goes.
struct bitmap_request {
  PWS *w;
  std::string name;  // as asked, without its transparency option
  std::string base;  // the name the caches know it by
  uint8_t t;         // the picture type
  int32_t kind, x, y, width, height, mode;
  bool natural;      // natural size asked for
  bool report;       // the work space shows report pages
  trans_option opt;  // the transparency option the name carried
};

// Search: the picture cache for names without an extension, then the work-space list. ->
// the slot holding the entry, null when there is none; *list_at its place in the list (-1
// when in the picture cache).
bitmap_entry **find_cached(const bitmap_request &r, bool has_ext, int *list_at) {
  PWS *w = r.w;
  global_block *gb = globals_block();
  const uint8_t t = r.t;
  const std::string &base = r.base;
  bitmap_entry **slot = nullptr;
  if (!has_ext)
    for (int i = 0; i < gb->picture_count && i < bm_picture_cache_max; ++i) {
      bitmap_entry *e = gb->picture_cache[i];
      if (e && e->type == t && strcasecmp(e->name, base.c_str()) == 0) {
        slot = &gb->picture_cache[i];
        break;
      }
    }
  if (!slot)
    for (int i = 0; i < w->bitmap_count && i < bm_list_max && w->bitmap_list[i]; ++i) {
      bitmap_entry *e = w->bitmap_list[i];
      if (e->type == t && strcasecmp(e->name, base.c_str()) == 0) {
        slot = &w->bitmap_list[i];
        *list_at = i;
        break;
      }
    }
  return slot;
}

// A cached entry: sized (or drawn) as asked. -> the entry when it serves; null when it was let
// go of to be loaded again from its source.
bitmap_entry *use_cached(const bitmap_request &r, bitmap_entry *e, int list_at) {
  PWS *w = r.w;
  global_block *gb = globals_block();
  const int32_t width = r.width, height = r.height, mode = r.mode;
  const bool natural = r.natural;
  const std::string &base = r.base;
  if (!(mode & bm_mode_draw)) {
    if ((e->kind & bmk_mask) == bmk_dib) {
      // A DIB holds pixels for one size: another size (or the reload switch) loads it again.
      bitmap_entry probe = *e;
      size_entry(w, &probe, width, height, mode, natural);
      const bool stale = probe.width != e->width || probe.height != e->height ||
                         (w->pws_flags10 & pws10_reload_dibs) || !e->bits;
      if (stale && list_at >= 0) {
        drop_from_list(w, list_at, "HeapFree memory error.");
        return nullptr;
      }
      return e;
    }
    resize_match(w, e, width, height, mode, natural, true);
    return e;
  }
  if ((e->kind & bmk_mask) == bmk_picture && r.report) {
    if (e->scaled_image) gfx_picture_destroy(e->scaled_image);
    e->scaled_image = nullptr;
    e->scaled_width = e->scaled_height = 0;
    resize_match(w, e, width, height, mode, natural, false);
    draw_now(w, e, r.x, r.y);
    return e;
  }
  // Anything else is loaded again from its source and drawn; the fresh entry takes its place.
  if (list_at >= 0) {
    drop_from_list(w, list_at, ("HeapFree memory error resolving " + base).c_str());
  } else {
    for (int i = 0; i < gb->picture_count; ++i)
      if (gb->picture_cache[i] == e) {
        for (int j = i; j + 1 < gb->picture_count; ++j)
          gb->picture_cache[j] = gb->picture_cache[j + 1];
        gb->picture_cache[--gb->picture_count] = nullptr;
        break;
      }
    if (!bm_free_entry(e, gb->process_heap))
      msg_show(msg_notice, ("HeapFree memory error resolving " + base).c_str());
  }
  return nullptr;
}

// Loading: from a file or a bitmap record, sized, made ready (or drawn) by its kind, and
// placed in the list or the picture cache. -> the entry, null when it could not be had.
bitmap_entry *load_entry(const bitmap_request &r) {
  PWS *w = r.w;
  global_block *gb = globals_block();
  const std::string &name = r.name;
  const uint8_t t = r.t;
  const int32_t kind = r.kind, x = r.x, y = r.y, mode = r.mode;
  const bool report = r.report;
  const trans_option &opt = r.opt;
  std::vector<uint8_t> dib;
  bool in_cache = false;
  bitmap_entry *e = nullptr;
  if (is_file_name(name)) {
    e = load_file(w, name, t, kind, mode, &dib);
    if (e) {
      e->load_flags |= bme_loaded;
      e->trans_colour =
          opt.given ? opt.colour : named_colour(report ? colour_white : colour_ltgray);
      e->alpha_level = opt.alpha;
    }
  } else {
    e = load_record(w, name, t, kind, &dib, &in_cache);
    if (e) e->load_flags = bme_loaded;
  }
  if (!e) return nullptr;
  win_heap *heap = in_cache ? gb->process_heap : w->priv_heap;
  const uint8_t *image = dib.data();
  size_t image_size = dib.size();
  if (!set_natural(e, image, image_size)) {
    bm_free_entry(e, heap);
    return nullptr;
  }
  size_entry(w, e, r.width, r.height, mode, r.natural);

  if (!(w->pws_flags3 & pws3_measuring)) {
    const uint8_t k = e->kind & bmk_mask;
    if (k == bmk_dib && !(mode & bm_mode_size)) {
      e->load_flags = bme_loaded;
      if (mode & bm_mode_draw) {
        if (auto *dc = static_cast<gfx_dc *>(w->hdc_draw))
          gfx_stretch_dib(dc, x, y, static_cast<int>(e->width), static_cast<int>(e->height), 0, 0,
                          static_cast<int>(e->natural_width), static_cast<int>(e->natural_height),
                          image, image_size);
      } else if (!prepare_dib(e, image, image_size)) {
        bm_free_entry(e, heap);
        return nullptr;
      }
    } else if (k == bmk_picture) {
      e->load_flags |= bme_loaded;
      if (contains_nocase(name, "OCEAN") || contains_nocase(name, ".JPG"))
        e->load_flags |= bme_halftone;
      if (mode & bm_mode_draw) draw_now(w, e, x, y);
    } else if (k == bmk_metafile) {
      // Metafile bits are kept (they cannot be played on this platform).
      memory_module *m = sb_alloc_module(static_cast<int32_t>(std::max<size_t>(image_size, 25)));
      if (m) {
        std::memcpy(m->data, image, image_size);
        m->flags = bm_bits_owned;
        e->bits = m;
      }
      e->metafile = nullptr;
    }
  }
  if (!place(w, e, in_cache)) {
    bm_free_entry(e, heap);
    return nullptr;
  }
  return e;
}

}  // namespace

// Shared helpers

// The lock is the thread's for the whole of a drawing call; the resolver calls that a drawing
// call makes (centring, reloads) take it again without waiting.
namespace {
thread_local int bm_lock_depth = 0;
}

void bm_lock_take() {
  if (bm_lock_depth > 0) {
    ++bm_lock_depth;
    return;
  }
  while (bitmap_lock.fetch_or(1) & 1) {
    // Shutting down: go on without it, as the device-context lock does.
    if (globals_block()->run_state.load() != gb_running) return;
    sb_sleep(1);
  }
  bm_lock_depth = 1;
}

void bm_lock_release() {
  if (bm_lock_depth == 0) return;
  if (--bm_lock_depth == 0) bitmap_lock.store(0);
}

bool bm_dib_parse(const uint8_t *dib, size_t size, bm_dib_info *out) {
  if (!dib || size < 12) return false;
  const uint32_t hs = get_u32le(dib);
  uint32_t colours = 0;
  if (hs == 12) {
    out->width = get_u16le(dib + 4);
    out->height = get_u16le(dib + 6);
    out->bpp = get_u16le(dib + 10);
    if (out->bpp < 24) colours = 3u << out->bpp;
  } else {
    if (hs < 16 || size < 16) return false;
    out->width = static_cast<uint32_t>(std::abs(get_i32le(dib + 4)));
    out->height = static_cast<uint32_t>(std::abs(get_i32le(dib + 8)));
    out->bpp = get_u16le(dib + 14);
    const uint32_t used = hs >= 36 && size >= 36 ? get_u32le(dib + 32) : 0;
    if (used && out->bpp < 24)
      colours = 4 * std::min<uint32_t>(used, 256);
    else if (out->bpp <= 8)
      colours = 4u << out->bpp;
    else if (used)
      colours = 4 * std::min<uint32_t>(used, 256);
  }
  if (out->bpp == 0 || out->bpp > 32) return false;
  out->pixel_offset = hs + colours;
  return out->width > 0 && out->height > 0 && out->width <= gfx_max_size &&
         out->height <= gfx_max_size;
}

bool bm_is_report(const PWS *w) {
  return w && w->hdc_report && w->hdc_draw == w->hdc_report;
}

bool bm_free_entry(bitmap_entry *e, win_heap *heap) {
  if (!e) return true;
  if (e->scaled_image) gfx_picture_destroy(e->scaled_image);
  if (e->picture) gfx_picture_destroy(e->picture);
  if (e->bits && sb_module_check(e->bits) == mmd_ok) sb_free_module(e->bits);
  e->scaled_image = e->picture = nullptr;
  e->bits = nullptr;
  return win_heap_free(heap, e) != 0;
}

bool bm_name_confined(const char *raw) {
  if (!raw || !*raw) return false;
  std::string name = raw;
  take_option(&name);
  if (!is_file_name(name)) return true;
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  // No step out of a folder, whatever the folder.
  for (size_t at = 0; (at = n.find("..", at)) != std::string::npos; ++at) {
    const bool starts = at == 0 || n[at - 1] == '/';
    const bool ends = at + 2 == n.size() || n[at + 2] == '/';
    if (starts && ends) return false;
  }
  const bool absolute = n[0] == '/' || (n.size() > 1 && n[1] == ':');
  if (!absolute) return true;  // taken from the system and data folders by its last part
  const global_block *gb = globals_block();
  for (const char *folder : {gb->system_dir, gb->data_dir}) {
    std::string f = trim_folder(folder);
    std::replace(f.begin(), f.end(), '\\', '/');
    if (f.empty() || f == "/") continue;
    if (n.size() > f.size() && strncasecmp(n.c_str(), f.c_str(), f.size()) == 0 &&
        n[f.size()] == '/')
      return true;
  }
  return false;
}

extern "C" {

bitmap_entry *bitmap_cache_load(PWS *w, const char *raw_name, int32_t kind, int32_t type, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t mode) {
  if (!w || !raw_name) return nullptr;
  global_block *gb = globals_block();
  std::string name(raw_name, strnlen(raw_name, name_max));
  if ((gb->paint_options & 1) && name == "OCEAN") return nullptr;
  dc_guard lock(w);
  // The picture cache is the process's: its changes are made under the bitmap lock.
  bm_lock_take();
  struct release_at_end {
    ~release_at_end() { bm_lock_release(); }
  } release;
  bitmap_request r{w, "", "", 0, kind, x, y, width, height, mode, false, false, {}};
  r.natural = type & bm_type_natural;
  r.t = static_cast<uint8_t>(type & 0x1F);
  r.report = bm_is_report(w);
  if (!r.report) {
    r.x = x * pct(w->x_scale_pct) / 100;
    r.y = y * pct(w->y_scale_pct) / 100;
  }
  r.opt = take_option(&name);
  r.name = name;
  r.base = base_name(name);
  const bool has_ext = last_part(name).find('.') != std::string::npos;

  int list_at = -1;
  if (bitmap_entry **slot = find_cached(r, has_ext, &list_at))
    if (bitmap_entry *e = use_cached(r, *slot, list_at)) return e;
  return load_entry(r);
}

uint16_t setup_bitmaps(memory_module *s) {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  for (int p = 1; p <= pws_prompts; ++p)
    if (prompt_rec *r = w->prompt_recs[p])
      std::fill(std::begin(r->bitmaps), std::end(r->bitmaps), nullptr);
  if (!s) return 0xFFFE;
  bm_lock_take();
  for (int j = 1; j <= w->maxprompt && j <= scr_max_prompts; ++j) {
    prompt_rec *r = w->prompt_recs[j];
    if (!r) continue;
    const char *t = fld_text(s, scr_field::bitmap_names, static_cast<int16_t>(j));
    std::string name(t, std::min<size_t>(std::strcspn(t, "\xFF"), 299));
    if (name.empty()) continue;
    for (int state = 1; state <= 3; ++state) {
      bitmap_entry *e =
          bitmap_cache_load(w, name.c_str(), 0, state, 0, 0, r->bitmap_width, r->bitmap_height, 0);
      if (!e) continue;
      r->bitmaps[state - 1] = e;
      const int64_t bx =
          sb_text_to_int64(fld_text(s, scr_field::bitmap_x, static_cast<int16_t>(j)));
      const int64_t by =
          sb_text_to_int64(fld_text(s, scr_field::bitmap_y, static_cast<int16_t>(j)));
      r->bitmap_x = static_cast<int16_t>((bx + static_cast<int32_t>(e->x_offset)) *
                                         pct(w->x_scale_pct) / 100);
      r->bitmap_y = static_cast<int16_t>((by + static_cast<int32_t>(e->y_offset)) *
                                         pct(w->y_scale_pct) / 100);
    }
  }
  bm_lock_release();
  return 0xFFFE;
}

int16_t pokebitmaparrays(memory_module *s) {
  PWS *w = pws_preamble();
  if (!w || !s) return 0;
  const uint16_t c = w->cur_prompt;
  prompt_rec *r = c && c <= pws_prompts ? w->prompt_recs[c] : nullptr;
  if (!r) return 0;
  const int64_t bx = sb_text_to_int64(fld_text(s, scr_field::bitmap_x, static_cast<int16_t>(c)));
  const int64_t by = sb_text_to_int64(fld_text(s, scr_field::bitmap_y, static_cast<int16_t>(c)));
  r->bitmap_x = static_cast<int16_t>(bx * pct(w->x_scale_pct) / 100);
  r->bitmap_y = static_cast<int16_t>(by * pct(w->y_scale_pct) / 100);
  return r->bitmap_y;
}

bitmap_entry *bitmap_wd(const char *name, int32_t kind, int32_t type, uint32_t *width,
                        uint32_t *height) {
  if (width) *width = 0;
  if (height) *height = 0;
  PWS *w = pws_preamble();
  if (!w || !name) return nullptr;
  bm_lock_take();
  bitmap_entry *e = bitmap_cache_load(w, name, kind, type ? type : 1, 0, 0, 0, 0, bm_mode_size);
  bm_lock_release();
  if (e) {
    if (width) *width = e->natural_width;
    if (height) *height = e->natural_height;
  }
  return e;
}

uint16_t release_bitmaps() {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  global_block *gb = globals_block();
  for (int p = 1; p <= pws_prompts; ++p) {
    prompt_rec *r = w->prompt_recs[p];
    if (!r) continue;
    for (void *&ref : r->bitmaps) {
      if (!ref) continue;
      auto *e = static_cast<bitmap_entry *>(ref);
      gb->bitmap_exchange |= bm_exchange_releasing;
      // Only the entries of this work space's list are its own to free.
      bool own = false;
      for (int i = 0; i < w->bitmap_count && i < bm_list_max; ++i)
        own = own || w->bitmap_list[i] == e;
      if (own && e->bits && sb_module_check(e->bits) == mmd_ok &&
          !(gb->bitmap_exchange & bm_exchange_host_keeps) && (e->bits->flags & bm_bits_owned)) {
        e->bits->flags = 0;
        sb_free_module(e->bits);
        e->bits = nullptr;
      }
      gb->bitmap_exchange &= ~(bm_exchange_releasing | bm_exchange_host_keeps);
      ref = nullptr;
    }
  }
  for (int i = 0; i < w->bitmap_count && i < bm_list_max; ++i) {
    if (!bm_free_entry(w->bitmap_list[i], w->priv_heap))
      msg_show(msg_notice, "HeapFree memory error.");
    w->bitmap_list[i] = nullptr;
  }
  w->bitmap_count = 0;
  if (w->host_bitmap_mmd) {
    sb_free_module(w->host_bitmap_mmd);
    w->host_bitmap_mmd = nullptr;
  }
  return 0xFFFE;
}

void bitmap_picture_cache_reset() {
  global_block *gb = globals_block();
  bm_lock_take();
  for (int i = 0; i < gb->picture_count && i < bm_picture_cache_max; ++i) {
    bm_free_entry(gb->picture_cache[i], gb->process_heap);
    gb->picture_cache[i] = nullptr;
  }
  gb->picture_count = 0;
  bm_lock_release();
}

}  // extern "C"
