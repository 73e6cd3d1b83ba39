// Text record: the texts a surface shows, kept beside its pixels, so that a test can read back
// what a window says instead of guessing it from pictures. Every text drawn on an image page
// (a window, a background copy, a picture) is kept as a run of characters with their cells on
// the page, as much of it as the clip let show; whatever is painted over a run afterwards (a
// fill, a line, a picture, another text, a copy of another area, a new page) takes away the
// characters it covers, and a copy carries the runs of the copied area along, so what is left
// is what the page shows. Off unless switched on; then one load per drawing call.
#pragma once
#include <cstdint>

#include "platform/gfx/dc.h"

// One run of text as the page shows it now.
struct gfx_text_run {
  const char *text;  // Windows-1252, length bytes (no NUL)
  int32_t length;    // characters that show
  const int32_t *x;  // length + 1 column edges: character i covers x[i] .. x[i + 1] - 1
  gfx_rect box;      // the cells of the characters that show (rows: the part shown)
  int32_t baseline;  // row of the baseline
  int32_t cut;       // nonzero: characters of the text drawn were clipped or painted away
  gfx_color color;   // the text colour it was drawn in
};

struct gfx_text_list;  // a copy of a page's runs, owned by whoever asked for it

extern "C" {

// The switch, for the whole process (the tests and the host turn it on before screens open).
// Pages drawn on while it was off have no runs of that drawing.
void gfx_text_record_enable(int on);
int gfx_text_record_enabled();

// While on, the texts drawn on the context are kept as cut: its caller draws only part of a
// longer text (a value cut to the room it has, or scrolled sideways, before it is drawn). on -1
// leaves the setting as it is. Returns the previous setting.
int gfx_text_record_cut(gfx_dc *dc, int on);

// A copy of the runs the context's page shows now (image, PNG and memory contexts with a
// picture selected; an empty list for the others and while the record is off), in the order
// they were drawn. Null when dc is no live context (null, destroyed already, or never one:
// a stale pointer is refused, not followed) and when out of memory. The copy holds nothing of
// the context.
gfx_text_list *gfx_dc_text_list(gfx_dc *dc);
// The same for a picture's page.
gfx_text_list *gfx_picture_text_list(gfx_picture *pic);
// The runs of the part (x, y, width, height) of a list, moved by (-x, -y): what a copy of that
// part would carry. Characters cut at the part's edges are left out (the run is marked cut).
gfx_text_list *gfx_text_list_part(const gfx_text_list *list, int x, int y, int width, int height);
gfx_text_list *gfx_text_list_copy(const gfx_text_list *list);
// Lays one list over another, as a window's picture is made of its own and its children's: the
// characters of `to` inside the rectangle (null: none) go, and from's runs, moved by (dx, dy),
// are added. gfx_err_memory when it could not be done.
int gfx_text_list_lay(gfx_text_list *to, const gfx_text_list *from, int dx, int dy,
                      const gfx_rect *over);
void gfx_text_list_free(gfx_text_list *list);

// Reading a list: run i (0 .. count - 1); what *out points into stays valid while the list does.
int gfx_text_list_count(const gfx_text_list *list);
int gfx_text_list_run(const gfx_text_list *list, int i, gfx_text_run *out);

}  // extern "C"
