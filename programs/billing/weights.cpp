// The weights screen "INVOICEWEIGHT" that Shift+F9 opens from a document: the document's total
// weight (each line's shipped quantity, the ordered one where the document keeps no shipped
// quantity, times its item's weight) and the lines whose item has no weight, as the document
// handed them over when it opened the screen. It only shows: no document record keeps a
// shipping weight of its own. Esc returns to the document.
#include <string>

#include "billing.h"
#include "common/pws.h"
#include "common/screen.h"
#include "programs/common/doc_weights.h"
#include "pws_flags.h"
#include "rt/field.h"

namespace {

void put(PWS *w, const char *label, const std::string &text) {
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t p = pmtlbl(label);
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  if (p) fld_put_copy(nullptr, static_cast<int16_t>(p), 1, text.c_str());
}

}  // namespace

extern "C" {

void weights() {
  PWS *w = pws_preamble();
  if (!w) return;
  const doc_weights r = doc_weights_handed();
  put(w, "DN", r.number);
  put(w, "LN", std::to_string(r.lines));
  put(w, "NW", std::to_string(r.missing));
  put(w, "TW", doc_weight_text(r.total));
}

}  // extern "C"
