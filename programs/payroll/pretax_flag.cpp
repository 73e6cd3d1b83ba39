// The exemption flags of a pre-tax deduction line: a deduction kind typed among them brings the
// exemptions it implies (kind "A" codes 2 and 32; "B", "C", "E" codes 2, 4, 8, 16 and 32; "D"
// codes 2, 16 and 32), with a note on the local income tax when the line does not exempt it.
#include <algorithm>
#include <string>

#include "common/pws.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/string.h"
#include "payroll.h"

namespace {

constexpr uint32_t exempt_lit = 0x80;

std::string letters_of(uint32_t bits) {
  char buf[40] = {};
  if (!acc_bits_to_flags(bits, buf, sizeof buf - 1)) return {};
  std::string out;
  for (const char *c = buf; *c; ++c)
    if (*c != ',') out += *c;
  return out;
}

}  // namespace

void pj_pretax_ded_flag() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const uint16_t prompt = w->cur_prompt, line = std::max<uint16_t>(w->cur_line, 1);
  std::string flags = w->input_buf[0] ? std::string(w->input_buf) : pj_line(prompt, line);
  const std::string typed = flags;
  struct step {
    const char *letters;
    uint32_t bits;
    const char *plan;
  };
  const step steps[] = {
      {"A", 0x22, "401K"}, {"BCE", 0x3E, "cafeteria plan"}, {"D", 0x32, "cafeteria plan"}};
  for (const step &s : steps) {
    if (typed.find_first_of(s.letters) == std::string::npos) continue;
    // Each step reads the line's flags as the step before left them.
    const uint32_t before = acc_flags_to_bits(flags.c_str());
    flags = letters_of(before | s.bits);
    if (!(before & exempt_lit))
      msg_show(msg_plain, (std::string("If your locality exempts local income tax from ") + s.plan +
                           "\rdeductions, set status flag #7 (exempt from LIT)")
                              .c_str());
  }
  if (flags == typed) return;
  pj_put(prompt, line, flags);
  str_copy(flags.c_str(), w->input_buf, sizeof w->input_buf - 1);
}
