// Coupled lines: rows of a coupled group opened, duplicated and removed at once in every column,
// so that line n of each member stays one row of the list. They work on the running screen's
// data record, for the group of the current prompt (the current prompt alone when uncoupled);
// scroll-bar columns are passed over. Nothing is repainted: callers repaint the rows.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// Longest text a duplicated line keeps.
constexpr int coupled_dup_max = 4999;
