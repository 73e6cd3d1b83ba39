// PDF contexts that print several documents (pdf_document.h).
#include "pdf_document.h"

#include <cairo-pdf.h>

#include "internal.h"

extern "C" {

int gfx_dc_pdf_restart(gfx_dc *dc, const char *path) {
  if (!dc || !path || !*path) return gfx_err_invalid;
  if (dc->kind != dc_pdf) return gfx_err_device;
  int rc = gfx_ok;
  cairo_destroy(dc->cr);
  dc->cr = nullptr;
  // Finishing writes out the rest of the document, so the status is read after it, while the
  // surface still exists.
  cairo_surface_finish(dc->surface);
  if (cairo_surface_status(dc->surface) != CAIRO_STATUS_SUCCESS) rc = gfx_err_io;
  cairo_surface_destroy(dc->surface);
  // A PDF page is sized in points, 72 to the inch: 960 pixels at 96 dpi give 720.
  const double width_pt = dc->width * 72.0 / dc->dpi_x, height_pt = dc->height * 72.0 / dc->dpi_y;
  dc->surface = cairo_pdf_surface_create(path, width_pt, height_pt);
  dc->path = path;
  dc->page = 1;
  dc->page_dirty = false;
  if (!dc_rebuild(dc) || cairo_surface_status(dc->surface) != CAIRO_STATUS_SUCCESS) rc = gfx_err_io;
  return rc;
}

// page is the page being drawn, counted from 1, so one fewer has ended.
int gfx_dc_pdf_pages(const gfx_dc *dc) {
  return dc && dc->kind == dc_pdf ? dc->page - 1 : 0;
}

}  // extern "C"
