// A planted fault: the lower library reaches up into the upper one's header.
#include "high/high.h"

int low_planted() {
  return high_value();
}
