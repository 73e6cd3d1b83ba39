// What the parts of the report run time share: finding the report state and its page
// environment, the metrics in force, the page sink, and the steps one part asks of another.
#pragma once
#include <cstdint>
#include <string>

#include "common/rptrun.h"

struct PWS;

namespace rpt {

// The page environment of a state (null without its module).
pg_env *env(rpt_state *rs);
// The text at a pg_env offset (an empty text for an offset outside the module).
const char *env_text(rpt_state *rs, int32_t offset);
// The 16-bit variable at a pg_env offset (0 outside the module).
uint16_t env_word(rpt_state *rs, int32_t offset);

// Measuring with the metrics in force.
int32_t measure(int32_t mode, const char *text, const char *font, int32_t size);
int32_t device_dpi_x(PWS *w);
int32_t device_line_height(PWS *w);

// Hands the page to the sink and resets the page (the spooler's part).
void spool_page(PWS *w, rpt_state *rs, pg_env *e);

// A value in hundredths as text with two decimals ("12.50"); "0" for 0 when zero_plain.
std::string hundredths(int64_t v, bool zero_plain);

}  // namespace rpt
