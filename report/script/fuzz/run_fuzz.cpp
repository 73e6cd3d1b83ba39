// Fuzz target: any bytes, cut into lines, are loaded as a whole program and, when the front end
// accepts them, run with a step budget; a run must end with a result or a message naming a
// line, never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/script/dictionary.h"
#include "report/script/runner.h"

namespace {

const script::text_dictionary *fixture() {
  static const script::text_dictionary *d = [] {
    auto *t = new script::text_dictionary;  // lives for the whole run
    t->read("field|SI|CUSTOMER|STRING|10|2\nfield|SI|AMOUNT|DOUBLE||9|MULTI\n", nullptr);
    return t;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  script::set_dictionary(fixture());
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<script::form_line> lines;
  size_t start = 0;
  int32_t n = 0;
  while (start <= text.size() && n < 2000) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back({++n, text.substr(start, nl - start)});
    start = nl + 1;
  }
  script::program p;
  p.set_step_budget(20000);
  if (p.load("FUZZ", lines)) {
    const bool ok = p.run();
    if (!ok && p.message().rfind("Report FUZZ", 0) != 0) __builtin_trap();
  }
  return 0;
}
