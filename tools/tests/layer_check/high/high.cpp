// The upper library of the layer check's tree: it stands on the lower one.
#include "high/high.h"

#include "low/low.h"

int high_value() {
  return low_value() + 1;
}
