// Coupled lines: rows of a coupled group opened, duplicated and removed at once in every column,
// so that line n of each member stays one row of the list. They work on the running screen's
// data record, for the group of the current prompt (the current prompt alone when uncoupled);
// scroll-bar columns are passed over. Nothing is repainted: callers repaint the rows.
#pragma once
#include <cstdint>

struct PWS;

// Longest text a duplicated line keeps.
constexpr int coupled_dup_max = 4999;

extern "C" {

// Opens an empty row at line: the column's text and 64-bit lists each get an empty element
// there when they reach that far, so the lines from there on move down one.
void CreateCoupledLine(PWS *pws, uint16_t line);
// Inserts a copy of row line at line; the copied row moves to line + 1.
void DupCoupledLine(PWS *pws, uint16_t line);
// Removes row line; the following lines move up.
void DeleteCoupledLine(PWS *pws, uint16_t line);

// The same for the calling thread's work space (the script language has no work-space pointer).
void CreateCoupledKDL(uint16_t line);
void DupCoupledKDL(uint16_t line);

}  // extern "C"
