// A stand-in box-packing invoice for the drive tests, loaded by name from a folder of its own as
// a screen program is: `order` builds an invoice from the order number in input_buf (the one
// order it knows is 1001), `note` runs a stretch of work that must not overlap another, and
// `print` asks whether to print, as a report screen does, keeping the answer in last_doc_flag.
#include <cstdio>
#include <cstring>

#include "common/pws_atomic.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "screen/tests/drive_module/section.h"

namespace {

constexpr char known_order[] = "1001";
constexpr int16_t note_mark = 2;

// Always ends with the screen marked done and the driver's busy mark cleared, found or not:
// the driver waits for both.
int32_t order(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  std::snprintf(w->last_doc_key, sizeof w->last_doc_key, "%.99s", w->input_buf);
  int32_t found = std::strcmp(w->input_buf, known_order) == 0;
  if (!found) {
    char text[160];
    std::snprintf(text, sizeof text, "Order %.100s not found.", w->input_buf);
    msg_show(2, text);
  }
  pws_flag_set(w->pws_flags11, pws11_painted);
  pws_flag_clear(w->pws_flags3, pws3_driven_busy);
  return found;
}

int32_t note(const char *) {
  PWS *w = pws_preamble();
  if (w) drive_section(w, note_mark, 3);
  return 0;
}

int32_t print(const char *) {
  PWS *w = pws_preamble();
  if (w) w->last_doc_flag = static_cast<int16_t>(msg_ask(0x100400, "Print the document", 0, 0));
  return 0;
}

const sb_export exports[] = {{1, "order", order}, {2, "note", note}, {3, "print", print}};

struct registrar {
  registrar() { sb_register_exports(lib_boxinv, "_boxinv", exports, 3); }
  ~registrar() { sb_unregister_exports(lib_boxinv); }
} registered;

}  // namespace
