// The upper library's test in the layer check's tree.
#include "high/high.h"

int main() {
  return high_value() == 2 ? 0 : 1;
}
