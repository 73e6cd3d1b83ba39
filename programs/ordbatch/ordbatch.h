// The order-processing list: its handlers, the module data block and the rules of selection
// that do not need a screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/rt/sysbase.h"
#include "programs/common/stay_lines.h"

// Handlers (the screen's function entries and calls by name).
void *ob_version_info();
void ob_ini();
void ob_select();
void ob_remov();
void ob_quit();
void ob_file();
void ob_number();
void ob_amount();
int32_t ob_move();
void ob_toggle();
void ob_leave_hilited();
void ob_resort();
void ob_customer();
void ob_item();
void ob_clear();
void ob_mouse_click();

int32_t ordbatch_entry();
const sb_export *ob_export_table(uint32_t *count);

// Selection rules
//
// Whether an order with cycle code `code`, last invoiced on day `last_invoiced`, is due for a
// run invoicing on day `invoice_day` under the screen's cycle text. An empty cycle text takes
// only orders without a code; ">n" takes numeric codes of at least n whose interval has run
// out; any other text (and the text after '>') takes a code equal to it.
bool ob_cycle_due(std::string_view cycle_text, std::string_view code, uint32_t last_invoiced,
                  uint32_t invoice_day);
// ob_stayfield and ob_line_amount are the processing lists' shared rules (stay_lines.h).
// Appends a line to a row text whose lines are broken by 0xFE.
void ob_append_line(std::string &joined, std::string_view line);

// Numbers as the order and the list keep them
//
// A 64-bit value as its integer text.
std::string ob_number_text(int64_t v);
// A decimal quantity text ("2.5") with four implied decimals (25000); 0 when empty or not a
// number.
int64_t ob_scaled_quantity(const std::string &t);
// A quantity of four implied decimals as the order keeps it: "2.5", "3", "0" when none.
std::string ob_quantity_text(int64_t q);
