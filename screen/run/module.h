// The screen library as a module: what happens when it is loaded (its instance, its export
// table by ordinal registered with sysbase), its initialiser for each work space with the
// process-wide drawing objects it makes once, and small exports that read or set one value.
#pragma once
#include <cstdint>
#include <vector>

#include "common/screen.h"
#include "rt/sysbase.h"

struct PWS;
struct gfx_picture;
struct gfx_brush;
struct gfx_pen;
struct gfx_font;

constexpr uint32_t scr_export_last = 139;  // ordinals 1 .. 139

// Objects the initialiser makes once per process, shared by the painters.
struct scr_shared_objects {
  gfx_picture *mono_bitmap;              // 1 x 1 monochrome bitmap
  gfx_brush *black_brush;                // solid black brush
  gfx_font *default_font;                // face "Arial", every other value 0
  gfx_pen *black_pen;                    // solid black pen, width 0
  std::vector<uint8_t> *picture_stream;  // growable memory stream pictures are loaded through
};

extern "C" {

// Module start
//
// The library's entry routine: on its first call stores the global block and puts instance
// into the screen library's slot of the instance table; later calls change nothing. TRUE (1).
int32_t scr_library_entry(void *instance, uint32_t reason);
// Gives the navigation loop the input library's help window and pointer (done at load).
void scr_nav_input_install();
// The shared objects (null members until ini_G_screen made them).
const scr_shared_objects *scr_shared();

// The overlay options of a screen
//
// Reads the colour option ",c=<colour>" into w's overlay colour (through trans_color, the
// name upper-cased and marked with '_') and the number of ",t<n>" or ",t=<n>" into its overlay
// alpha. An option that is not there leaves its field alone.
void parse_colour_option(const char *text, PWS *w);

// The export table
//
// Every ordinal 1 .. 139 in order, with null code where the export is not built.
const sb_export *scr_export_rows(uint32_t *count);
// The rows registered with sysbase (those with code), and the names of those without.
const sb_export *scr_export_table(uint32_t *count);
uint32_t scr_exports_missing(const char **names, uint32_t max);

}  // extern "C"
