// The lower library of the layer check's tree.
#include "low/low.h"

int low_value() {
  return 1;
}
