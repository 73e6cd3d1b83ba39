// Bitmaps of screens: one resolver finds a bitmap by name in the process-wide picture cache or
// the work space's bitmap list, or loads it from a file or a bitmap record, sizes it for the
// device it is drawn on and keeps it; the painters draw prompt bitmaps, named bitmaps, frame and
// background bitmaps, and the wallpaper tiled under wallpaper prompts.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct memory_module;
struct gfx_picture;

// A resolved bitmap (zero-filled when made). Picture-cache entries come from the process heap,
// all others from the work space's private heap.
struct bitmap_entry {
  char name[40];              // 0: base name (folders and extension removed), at most 39 chars
  uint8_t type;               // 40: type number of the request (low 5 bits); prompt slot 1..3
  uint8_t load_flags;         // 41: bme_loaded, bme_halftone
  uint8_t kind;               // 42: bmk_* in the low two bits, bmk_own_alpha
  uint8_t alpha_level;        // 43: 0 opaque; 1..100 translucency level
  uint32_t x_offset;          // 44: placing offset from the bitmap record (pixels)
  uint32_t y_offset;          // 48
  uint32_t natural_width;     // 52: size of the image as stored
  uint32_t natural_height;    // 56
  uint32_t width;             // 60: size on the device it was last sized for; never 0
  uint32_t height;            // 64
  uint32_t width_pct;         // 68: display percentages from the record; 0 when none
  uint32_t height_pct;        // 72
  uint32_t scaled_width;      // 76: size of scaled_image
  uint32_t scaled_height;     // 80
  uint32_t trans_colour;      // 84: colour left out when a DIB is drawn
  memory_module *bits;        // 88: DIB: prepared 24-bit rows (bottom row first), flag word 0x800
  void *metafile;             // 92: enhanced metafile (kind 3); never made here
  gfx_picture *scaled_image;  // 96: picture at scaled_width x scaled_height
  gfx_picture *picture;       // 100: picture as loaded (kind 1)
};

// bitmap_entry::load_flags
constexpr uint8_t bme_loaded = 0x1;    // loaded
constexpr uint8_t bme_halftone = 0x2;  // reduce with the halftone stretch only (no averaging)
// bitmap_entry::kind (low two bits) and its alpha bit
constexpr uint8_t bmk_dib = 0;
constexpr uint8_t bmk_picture = 1;
constexpr uint8_t bmk_metafile = 3;
constexpr uint8_t bmk_mask = 0x3;
constexpr uint8_t bmk_own_alpha = 0x10;  // the picture has its own alpha: no colour keying

// Flag word of a bits module (memory_module::flags): the pixels are the bitmap code's to free.
constexpr uint16_t bm_bits_owned = 0x800;

// Type bit of a request: keep the natural size (no percentage or work-space scaling).
constexpr int32_t bm_type_natural = 0x20;
// Resolver modes.
constexpr int32_t bm_mode_draw = 1;    // draw now at (x, y) into hdc_draw
constexpr int32_t bm_mode_size = 2;    // only the natural size is wanted
constexpr int32_t bm_mode_inches = 4;  // width and height in 1/10000 inch

// Limits of the caches.
constexpr int bm_picture_cache_max = 120;  // pictures from records, process-wide
constexpr int bm_list_max = 30;            // entries of a work space's list
// Kind word of bitmap records in the screen-name index.
constexpr uint16_t bm_record_kind = 2048;

// Global flag bits the bitmap code tests.
constexpr uint32_t bm_exchange_releasing = 0x40000;   // global bitmap_exchange: releasing
constexpr uint32_t bm_exchange_host_keeps = 0x80000;  // global bitmap_exchange: host keeps bits

// The process-wide bitmap lock: bit 0 is held by display_bitmap and paint_bitmap for their
// whole call (and by every other change of the picture cache); bit 1 marks a scaling under way
// by a caller that holds bit 0.
extern std::atomic<uint32_t> bitmap_lock;

extern "C" {

// Resolver and caches
//
// Finds, loads and sizes a bitmap for w: kind 0 takes it from the record, else bmk_* (with
// bmk_own_alpha); type: low 5 bits the type number, bm_type_natural keeps the natural size; x, y
// where to draw with bm_mode_draw; width, height the size asked (0: from the other or natural).
// The entry (owned by its cache) or null when it is found nowhere or cannot be loaded.
bitmap_entry *bitmap_cache_load(PWS *w, const char *name, int32_t kind, int32_t type, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t mode);

// Drawing
//
// Record callback for playing a metafile. Metafiles cannot be read on this platform: nothing is
// played; 1 (go on).
int32_t metafile_record_player(int32_t record_type, uint32_t flags, uint32_t data_size,
                               const uint8_t *data, void *metafile);

// Registers paint_bitmap as the markup renderer's bitmap hook (the input library calls it when it
// loads; calling it again does no harm).
void bitmaps_install();

// Test support: empties the process-wide picture cache.
void bitmap_picture_cache_reset();

}  // extern "C"

// Inside the screen library: what the resolver, the painters and the wallpaper share.
//
// Takes / gives back bit 0 of bitmap_lock (1 ms sleeps while another thread holds it).
void bm_lock_take();
void bm_lock_release();
// The layout of a packed DIB's header: false when it is too short or not a DIB header.
struct bm_dib_info {
  uint32_t width;         // pixels
  uint32_t height;        // pixels (absolute)
  uint32_t bpp;           // bits per pixel
  uint32_t pixel_offset;  // bytes from the header's start to the pixels
};
bool bm_dib_parse(const uint8_t *dib, size_t size, bm_dib_info *out);
// True when w draws into its report context.
bool bm_is_report(const PWS *w);
// Frees an entry's pictures, its bits and the entry (from heap): false when the heap refused.
bool bm_free_entry(bitmap_entry *e, struct win_heap *heap);
// Names of bitmaps that come from outside (markup items): a bitmap record's name, or a file
// under the system or data folder, relative to it, without "..". False for anything else.
bool bm_name_confined(const char *name);
// Set while a name from outside is resolved: a relative file name is then looked for only in
// the system and data folders, never from the current folder.
extern thread_local bool bm_outside_name;
// The markup renderer's bitmap hook (bitmaps_install registers it): paint_bitmap for confined
// names only, drawn into dc.
int bm_markup_bitmap(PWS *pws, void *dc, const char *name, int x, int y, int width, int depth,
                     int mode);
