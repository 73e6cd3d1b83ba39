// The printers library (`printers`): printer definitions, printer set-up and the point-of-sale
// devices. Each work space keeps one printer_state block (report_blocks.h) with the printer it
// has open.
#pragma once
#include <cstdint>

#include "common/printers.h"
#include "report_blocks.h"

// The report run time's calls in force (ptr_set_report_calls; entries may be null).
ptr_report_calls ptr_report();
