// Screen sources: the readable text form in which every screen of the system, a site's
// modifications of a screen and the bitmaps screens show are written (data/screens/README.md),
// and the compiler that turns sources into records held in memory modules. Writing the records
// into a library database is the caller's: the output is a list of records (kind, number, name,
// record) ready for that.
#pragma once
#include <cstddef>
#include <cstdint>

#include "prompt_record.h"

struct memory_module;

// Index kinds of the records the compiler makes (the kind word of the screen-name index key).
constexpr uint16_t scr_kind_screen = 1;     // screen definition record
constexpr uint16_t scr_kind_bitmap = 2048;  // bitmap record (source "bitmap NAME")
constexpr uint16_t scr_kind_mods = 4096;    // screen modification record ("modify SCREEN")
constexpr uint16_t scr_kind_run = 128;      // the platform's "RUN" entry

// Bitmap records. The image bytes cannot be a text (they hold NUL bytes): they are field 20's
// 64-bit element list, eight bytes to an element, little-endian, the last one padded with
// zeros; raw item -26 (4 bytes) gives their exact count. The other items are u16 (width 2).
namespace scr_bitmap {
constexpr int16_t name = 1;               // element 1: the name, upper case
constexpr int16_t trans_colour = 2;       // colour text of the colour left undrawn
constexpr int16_t image = 20;             // the image bytes (above)
constexpr int16_t type_item = -4;         // type number 1..31, also the name key's word
constexpr int16_t width_pct_item = -18;   // display width percent, 0 = none
constexpr int16_t height_pct_item = -20;  // display height percent, 0 = none
constexpr int16_t kind_item = -22;        // scr_bitmap_dib, _picture or _metafile, maybe | _alpha
constexpr int16_t count_item = -26;       // u32: the image's byte count
constexpr int16_t x_offset_item = -28;    // placing offsets in pixels
constexpr int16_t y_offset_item = -30;
constexpr uint32_t image_max = 32767 * 8;  // an element list runs to element 32767
}  // namespace scr_bitmap

// Kinds of bitmap (raw item -22).
constexpr uint16_t scr_bitmap_dib = 0;       // a packed DIB: info header, colours, pixels
constexpr uint16_t scr_bitmap_picture = 1;   // a whole image file (PNG, JPEG, BMP, ...)
constexpr uint16_t scr_bitmap_metafile = 3;  // enhanced-metafile bits
constexpr uint16_t scr_bitmap_alpha = 0x10;  // a picture with its own alpha channel

// Where a record or an entry came from, "file:line".
constexpr int scr_origin_max = 255;

// One compiled record.
struct scr_record {
  uint16_t kind;                    // index kind (scr_kind_screen, _mods, _bitmap)
  uint16_t number;                  // screen number for the number index; 0 = none
  char name[scr_name_max + 1];      // screen or bitmap name for the name index, upper case
  memory_module *mmd;               // the record; owned by the output
  char origin[scr_origin_max + 1];  // file:line of its "screen" line
};

// A function entry whose export ordinal was not known when it was compiled: its third number
// stands as 0 until scr_resolve fills it in. A record with pending entries must not be stored.
struct scr_pending {
  uint32_t record;                  // index in scr_output::records
  uint16_t prompt;                  // 0 = an entry of the screen's own lists, else the prompt
  uint16_t entry;                   // 1-based place of the entry in its list
  uint16_t library;                 // library id (library_ids.h)
  char handler[64];                 // export name
  char origin[scr_origin_max + 1];  // file:line of the entry
};

// What the compiler made, added to by every compile into the same output.
struct scr_output {
  scr_record *records;     // compiled records
  uint32_t count;          // records
  scr_pending *pending;    // entries still without their ordinal
  uint32_t pending_count;  // pending entries
  char **errors;           // "file:line: text", one per fault found
  uint32_t error_count;    // errors
};

// Results.
enum scr_result : int {
  scr_ok = 0,
  scr_bad_source = 1,  // faults in the source, each in errors; nothing of that source was added
  scr_no_file = 2,     // the source file could not be read (said in errors)
  scr_no_memory = 3,   // out of memory (said in errors when possible)
  scr_unresolved = 4,  // scr_resolve: entries still pending
};

// Finds the ordinal of export handler of library: 1 = found (*ordinal set), 0 = the library is
// known and has no such export (a fault of the source), -1 = the library is not known here (the
// entry stays pending).
typedef int (*scr_ordinal_fn)(void *context, uint16_t library, const char *handler,
                              uint16_t *ordinal);

extern "C" {

// Output life cycle
//
// An output starts zero-filled (scr_output_init); scr_output_free releases its records and
// texts and leaves it zero-filled again.
void scr_output_init(scr_output *out);
void scr_output_free(scr_output *out);

// Compiling
//
// Compiles one source: one screen, one screen's modifications or one bitmap. file_name names
// the source in messages, and a bitmap's image file is found from its folder. resolve may be
// null: entries naming a library and handler then stay pending. A screen whose name or number
// is already in out is refused, and so are a second modification of a screen and a second
// bitmap of a name. text need not end with NUL; a NUL byte inside is a fault.
int scr_compile_text(scr_output *out, const char *file_name, const char *text, size_t length,
                     scr_ordinal_fn resolve, void *context);
// The same for the file at path.
int scr_compile_file(scr_output *out, const char *path, scr_ordinal_fn resolve, void *context);

// Resolving later
//
// Asks resolve for every pending entry and writes the ordinals it finds into the records.
// An export the library does not have is added to errors. scr_ok when none is left pending.
int scr_resolve(scr_output *out, scr_ordinal_fn resolve, void *context);

// Bitmap records
//
// Copies the image bytes of bitmap record r into dst, at most room of them (dst may be null
// when room is 0). -> the image's byte count, -1 when r holds no image or its list and count
// disagree.
int64_t scr_bitmap_image(memory_module *r, void *dst, uint32_t room);

}  // extern "C"
