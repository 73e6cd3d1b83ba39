// The phases of the line list, each over the list as it stands (for fin_1 and the tests).
#pragma once
#include <vector>

#include "finstmt.h"

// Step by step: the entries of the form's lines (false: the form was refused, said), the
// parents of tree mode, the profit-center breakdown and the level passes.
bool stmt_lines_entries(stmt_block *b, int16_t db, const acct_table *t,
                        std::vector<stmt_line> *list);
void stmt_lines_tree(stmt_block *b, const acct_table *t, std::vector<stmt_line> *list);
void stmt_lines_breakdown(stmt_block *b, int16_t db, std::vector<stmt_line> *list);
void stmt_lines_levels(stmt_block *b, std::vector<stmt_line> *list);
// The last level pass alone: base levels from the form's level numbers and the total links of
// the entries that a later entry totals.
void stmt_lines_targets(stmt_block *b, std::vector<stmt_line> *list);
