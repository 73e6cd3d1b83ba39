// The journal-entry record: the one record of the journal-entry file ("GJ") that the three
// journals share. Amounts and accounts live in the entry's transaction; the entry keeps, per
// line, the transaction line that carries them, its item links, quantity and description.
#pragma once
#include <cstdint>

#include "common/rt/memory_module.h"

// The table of the data dictionary.
constexpr char jrn_table_name[] = "GJ";
// The MEMORIZE table of memorized entries.
constexpr char jrn_memorized_table[] = "MEMORIZE";

// The entry-number index (index 1): the number (30 characters, upper case) and the entry's
// 16-bit flag item in the key's last two bytes, so that each journal finds its own entries from
// the key alone.
constexpr char jrn_number_layout[] = "1/4008/30 -2/2/2";
constexpr int32_t jrn_number_width = 30;

// Fields.
constexpr int16_t jrn_item_flags = -2;      // u16 flag item
constexpr int16_t jrn_fld_number = 1;       // text 0: "NO"; 64-bit 1: the TJ, 2 the reversing TJ
constexpr int16_t jrn_fld_description = 2;  // text 0 and n: "DS"; 64-bit n: line n's item
constexpr int16_t jrn_fld_quantity = 3;     // text n: quantity (4 decimals); 64-bit n: aux 1
constexpr int16_t jrn_fld_reversing = 4;    // text 0: "RE"; 64-bit n: aux 2
constexpr int16_t jrn_fld_aux3 = 5;         // 64-bit n: aux 3
constexpr int16_t jrn_fld_tj_line = 6;      // text n: transaction line of line n; 64-bit "JBD"
constexpr int16_t jrn_fld_jsa = 7;          // 64-bit n: "JSA" (text 0: "#0")
constexpr int16_t jrn_fld_jcs = 8;          // 64-bit n: "JCS" (text 0: "#1")
constexpr int16_t jrn_fld_user_first = 7;   // "#0" .. "#9": fields 7 .. 16
constexpr int16_t jrn_fld_memorized = 9;    // 64-bit 0: the MEMORIZE record
constexpr int16_t jrn_fld_jam = 17;
constexpr int16_t jrn_fld_jbd = 18;
constexpr int16_t jrn_fld_comment = 19;

// Fields of other records the journal reads or writes: the job's list of the journal entries
// that charge it and its work-in-progress account, the item's cost handed back to stock.
constexpr int16_t jrn_job_fld_entries = 8;
constexpr int16_t jrn_job_fld_wip = 10;
constexpr int16_t jrn_item_cost = -10;

// Bits of the flag item.
constexpr uint16_t jrn_flag_void = 0x1;
constexpr uint16_t jrn_flag_refiled = 0x4;
constexpr uint16_t jrn_flag_inventory = 0x10;
constexpr uint16_t jrn_flag_job = 0x100;

// Defines the table (a company database open for writing); one already defined keeps its
// records. An up_result.
int32_t jrn_define_table(int16_t db);
// The journal-entry file of db (the global block's table, else the dictionary's), 0 when none.
uint16_t jrn_file(int16_t db);
// The handle of the entry-number index (released with sb_free_module), null when missing.
memory_module *jrn_open_number_index(int16_t db);
// Whether an entry's flag item belongs to the journal of that kind (0 general: neither 0x10
// nor 0x100; 1 inventory: 0x10; 2 job: 0x100).
bool jrn_flags_belong(uint16_t flags, uint16_t kind);
// The flag item (0 when none) and its store (a zero item is not kept).
uint16_t jrn_flags(memory_module *r);
void jrn_set_flags(memory_module *r, uint16_t flags);
// The entry numbered `number` (30 characters at most, compared as the index keeps it) that
// belongs to the journal of that kind, other than `except`; 0 when there is none.
int64_t jrn_find_number(int16_t db, const char *number, uint16_t kind, int64_t except);
