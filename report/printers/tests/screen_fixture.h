// What the printers library's screen tests share: the printer set-up screen's records and
// back-end put on a workspace and taken off again.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "report/printers/backend.h"
#include "report/printers/device.h"
#include "report/printers/printers.h"
#include "testsupport/png_image.h"

namespace printers_test {

// The set-up screen's definition (its name) and data on pws, with backend in force; the
// workspace's printers block, made when the library has not made it yet (null if it fails).
inline printer_state *attach_setup_screen(PWS *pws, ptr_backend *backend) {
  pws->screen_rec = rctmp();
  fld_put(pws->screen_rec, 1, 1, "PRINTERS");
  pws->screen_data = rctmp();
  ptr_set_backend(backend);
  if (!pws->lib_data[lib_slot::printers]) ini_G_printers();
  return static_cast<printer_state *>(pws->lib_data[lib_slot::printers]);
}

inline void detach_setup_screen(PWS *pws) {
  // An ending screen lets its printer go; these tests run none.
  if (auto *ps = static_cast<printer_state *>(pws->lib_data[lib_slot::printers])) {
    ptr_drop_device(pws, ps);
    if (ps->printer_handle) printer_close(ps->printer_handle);
    ps->printer_handle = nullptr;
  }
  ptr_set_backend(nullptr);
  sb_free_module(pws->screen_data);
  sb_free_module(pws->screen_rec);
  pws->screen_data = pws->screen_rec = nullptr;
}

}  // namespace printers_test
