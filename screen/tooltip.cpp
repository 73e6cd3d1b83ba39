// Tooltips and stay-field. Until tooltips are drawn, tooltip shows nothing.
#include "screen/tooltip.h"

extern "C" {

void tooltip() {}

uint16_t stayfield() {
  return 0xFFFE;
}

}  // extern "C"
