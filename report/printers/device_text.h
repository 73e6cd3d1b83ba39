// Element texts as this library reads them: fld_text gives the element inside its record,
// ended by 0xFF or NUL, with the rest of the record after it.
#pragma once
#include <cstdint>
#include <string>

#include "rt/field.h"

// The element's text alone (r null: the running screen's values).
inline std::string ptr_element(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}
