// The library's entry and version answer, the labels and header map, and the small helpers the
// handlers share.
#include <cstring>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "programs/common/ticket_record.h"
#include "timecard.h"

// Supplies the tables and small helpers the ticket handlers rest on. The tables tie screen labels
// to record fields, tt_block_of finds the state of one screen, and tt_line and tt_put reach a
// single line of a prompt, taking prompt 0 as a label the screen lacks. The letter helpers turn
// code letters into bits and back, and tt_parse_limits reads the hour limits from a setting.
int32_t timecard_entry() {
  globals_block();
  return 1;
}

void *tt_version_info() {
  global_block *gb = globals_block();
  sb_call_export("TIMECARD", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

const char *const tt_labels[tt_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7",  "#8",  "#9", "!",   "@D",  "@T",  "@",
    "#",  "#M", "SD", "ED", "DT", "UN", "RT", "TH",  "NM",  "CA", "FL",  "GL",  "TF",  "TT",
    "DS", "CH", "CD", "WC", "TW", "CW", "FI", "JCS", "JAM", "GJ", "JBD", "JCG", "JSG", "AD"};

// Each pair links a text column to its field. The ten numbered columns take fields 12 to 21 in
// order.
const tt_column tt_header_map[tt_header_pairs] = {{tt_DT, tt_field::dates},
                                                  {tt_TF, tt_field::times_from},
                                                  {tt_TT, tt_field::times_to},
                                                  {tt_UN, tt_field::hours},
                                                  {tt_RT, tt_field::rates},
                                                  {tt_DS, tt_field::descriptions},
                                                  {tt_CD, tt_field::pay_codes},
                                                  {tt_WC, tt_field::labor_class},
                                                  {tt_JBD, tt_field::jbd_column},
                                                  {tt_c0, 12},
                                                  {tt_c1, 13},
                                                  {tt_c2, 14},
                                                  {tt_c3, 15},
                                                  {tt_c4, 16},
                                                  {tt_c5, 17},
                                                  {tt_c6, 18},
                                                  {tt_c7, 19},
                                                  {tt_c8, 20},
                                                  {tt_c9, 21},
                                                  {tt_CW, tt_field::wage_codes},
                                                  {tt_JCS, tt_field::job_costs},
                                                  {tt_JAM, tt_field::labor_charges},
                                                  {tt_AD, tt_field::ad_column}};

// Gives null for a null PWS or an empty slot, so handlers test the result before using it.
tt_block *tt_block_of(PWS *w) {
  return w ? static_cast<tt_block *>(w->lib_data[lib_slot::timecard]) : nullptr;
}

std::string tt_line(uint16_t prompt, uint16_t line) {
  if (!prompt) return "";
  const char *t = fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
  // An element ends at a 0xFF byte or at the end of the text; the caller gets its own copy.
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

void tt_put(uint16_t prompt, uint16_t line, const std::string &text) {
  if (prompt)
    fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text.c_str());
}

std::string tt_letters(uint32_t bits, const char *others) {
  char buf[80] = {};
  str_copy(others ? others : "", buf, 40);
  // Letters the line had that stand for no bit stay behind the digits.
  std::string kept;
  // Each character is tested alone. Those that stand for a bit are dropped, because
  // acc_bits_to_flags writes them again from bits.
  for (const char *p = buf; *p; ++p)
    if (!tt_bits(std::string(1, *p).c_str())) kept += *p;
  str_copy(kept.c_str(), buf, 40);
  return acc_bits_to_flags(bits, buf, sizeof buf) ? std::string(buf) : kept;
}

uint32_t tt_bits(const char *letters) {
  return acc_flags_to_bits(letters ? letters : "");
}

tt_limits tt_parse_limits(const char *setting) {
  // A null or blank setting keeps these three values. Once there is some text they no longer
  // apply: 900 alone gives 900, -1 and -1.
  tt_limits l{800, 1200, 4000};
  if (!setting) return l;
  std::string s = setting;
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) return l;
  int32_t v[3] = {0, 0, 0};
  size_t at = 0;
  // After a trailing slash, at equals s.size(), where substr still returns an empty part instead
  // of throwing.
  for (int i = 0; i < 3 && at <= s.size(); ++i) {
    const size_t slash = s.find('/', at);
    const std::string part =
        s.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    v[i] = str_to_long(part.c_str());
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  // A value of 0, or none, is never reached.
  l.ot_day = v[0] > 0 ? v[0] : -1;
  l.dt_day = v[1] > 0 ? v[1] : -1;
  l.ot_week = v[2] > 0 ? v[2] : -1;
  return l;
}
