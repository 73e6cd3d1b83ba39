// The lower library's test in the layer check's tree.
#include "low/low.h"

int main() {
  return low_value() == 1 ? 0 : 1;
}
