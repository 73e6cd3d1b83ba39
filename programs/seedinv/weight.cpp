// The weight handler of the seed invoice's quantity column: key 19 reads the station's scale and
// puts the reading, converted into the line's unit, into the quantity.
#include <cstring>
#include <string>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "seedinv.h"

namespace {

// When the weight key ended the prompt, takes the scale's reading as text, turns it into a scaled
// integer, converts that to the line's unit and writes it back as trimmed text. Any other key
// returns before the scale is read, and an empty reading only keeps the user on the prompt.
constexpr int32_t shown_max = 10;  // characters of the quantity written

std::string cell(uint16_t p, uint16_t line, size_t max) {
  std::string t = p ? fld_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : "";
  if (t.size() > max) t.resize(max);
  return t;
}

}  // namespace

int32_t GetWeight(const char *) {
  PWS *w = seed_preamble();
  if (!w || w->pmt_ctl.end_key != weight_key) return 0;
  char reading[40] = "", unit[16] = "";
  acc_get_weight(reading, sizeof reading - 1, unit, sizeof unit - 1);
  if (!reading[0]) {
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  // The 4 here and in str_insert_point below must match: a reading of 12.5 travels through the
  // conversion as 125000.
  str_to_scaled(reading, 4, sizeof reading - 1);
  int64_t q = sb_text_to_int64(reading);
  const uint16_t line = w->cur_line ? w->cur_line.load() : 1;
  const uint16_t um = pmtlbl("UM"), pk = pmtlbl("PK"), in = pmtlbl("IN");
  const std::string from = unit[0] ? unit : "L";
  const std::string line_unit = cell(um, line, 9);
  // With no unit on the line, both sides of the conversion are the scale's unit, and that unit is
  // then stored on the line below.
  const std::string to = line_unit.empty() ? from : line_unit;
  const std::string package = cell(pk, line, 99);
  int64_t at = 0;
  if (in) {
    // The prompt right after IN takes precedence; IN itself is read only when that one gives 0.
    at = fld_dint(nullptr, static_cast<int16_t>(in + 1), static_cast<int16_t>(line));
    if (!at) at = fld_dint(nullptr, static_cast<int16_t>(in), static_cast<int16_t>(line));
  }
  to_uom(&q, from.c_str(), to.c_str(), nullptr, static_cast<uint32_t>(at),
         static_cast<uint32_t>(static_cast<uint64_t>(at) >> 32), nullptr, nullptr, package.c_str(),
         nullptr, 0);

  char text[40];
  sb_int64_to_text(static_cast<uint32_t>(q), static_cast<uint32_t>(static_cast<uint64_t>(q) >> 32),
                   text, sizeof text - 1);
  str_insert_point(text, 4, sizeof text - 1);
  str_trim_zeros(text);
  str_copy(text, w->input_buf, shown_max);
  if (const uint16_t p = w->cur_prompt)
    fld_put(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), w->input_buf);
  if (um && line_unit.empty())
    fld_put(nullptr, static_cast<int16_t>(um), static_cast<int16_t>(line), to.c_str());
  w->pws_flags1 |= pws1_value_changed | pws1_caret_at_mark | pws1_stay;
  return 0;
}
