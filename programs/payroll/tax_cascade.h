// The paycheck program's withholding: the engine's steps in the paycheck's order.
#pragma once
#include "programs/common/tax_engine.h"
#include "wage_calc.h"

static_assert(tax_exempt_count == ex_count);

// The paycheck's seventeen steps in their order.
extern const tax_step pj_tax_steps[17];
