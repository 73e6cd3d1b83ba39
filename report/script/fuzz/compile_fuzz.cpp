// Fuzz target: any bytes, cut into lines, go through bas_begin, bas_compile_line, bas_evaluate
// and bas_end against a small dictionary; the front end must refuse what it cannot read with a
// message, never crash, hang or read out of bounds. The first byte picks the kind of unit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/rt/basic.h"
#include "report/script/dictionary.h"
#include "report/script/script.h"

namespace {

const script::text_dictionary *fixture() {
  static const script::text_dictionary *d = [] {
    auto *t = new script::text_dictionary;  // lives for the whole run
    t->read(
        "field|SI|INVOICE DATE|DATE||4\n"
        "field|SI|CUSTOMER|STRING|10|2\n"
        "field|SI|AMOUNT|DOUBLE||9|MULTI\n"
        "field|SI|CUST LINK|RELATION||12\n"
        "field|AR|NAME|STRING|30|3\n"
        "index|TJ|GL|3\n"
        "relation|SI|CUST LINK|1\n"
        "prompt|RG_REPORT|FROM|1\n",
        nullptr);
    return t;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  script::set_dictionary(fixture());
  const int32_t mode = size > 0 && (data[0] & 1) ? 2 : 1;
  bas_begin(mode);
  const std::string text(reinterpret_cast<const char *>(data), size);
  size_t start = size > 0 ? 1 : 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(start, nl - start);
    bas_compile_line(1, line.c_str(), 3);
    int16_t kind = 0, width = 0;
    bas_evaluate(&kind, &width);
    (void)bas_message();
    start = nl + 1;
  }
  bas_end();
  bas_lookup_name(1, text.c_str());
  return 0;
}
