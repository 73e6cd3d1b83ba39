// PDF contexts that print several documents: a printer's device context lives from its
// creation to its deletion, while each print job is a document of its own.
#pragma once
#include "dc.h"

extern "C" {

// Finishes the document of a PDF context (the file at its path is then complete) and starts a
// new, empty one at path with the same page size and resolution. The selected pen, brush, font,
// colours and modes stay. gfx_err_device for a context that is no PDF; gfx_err_io when the old
// document could not be finished (the new one is started all the same) or the new path cannot
// be written (the context then draws into nothing until the next restart).
int gfx_dc_pdf_restart(gfx_dc *dc, const char *path);
// Pages the context's current document has ended so far.
int gfx_dc_pdf_pages(const gfx_dc *dc);

}  // extern "C"
