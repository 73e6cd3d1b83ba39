// Printer definitions as the set-up screen stores them: the one-of-a-kind record of slot 11
// (one element number per definition, numbered without gaps from 1) and the "ee" change log
// that every stored save and deletion leaves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "report_blocks.h"

// Fields of a definition in the printer-definition record.
namespace ptr_def {
constexpr int16_t windows_name = 10, attributes = 11, margin_top = 12, margin_left = 13,
                  description = 14, station = 15, copies = 16, paper_length = 17, paper_width = 18,
                  paper_bin = 19, font = 20, font_size = 21, lines_per_inch = 22, pitch = 23,
                  id = 24, stamp = 25, margin_bottom = 27, margin_right = 28, font_quality = 29,
                  font_width = 30, font_weight = 31;
// Per-user default entries, one element each.
constexpr int16_t user_default_user = 40, user_default_id = 41, user_default_station = 42;
}  // namespace ptr_def

// Kinds of change-log records.
constexpr int16_t ptr_log_changed = 1;
constexpr int16_t ptr_log_deleted = 2;

// Number of definitions (field 10 elements up to the first empty one).
int16_t ptr_def_count(memory_module *defs);
// The 19 labelled texts of definition k that the change log keeps (199 characters each).
std::vector<std::string> ptr_def_log_texts(memory_module *defs, int16_t k);
// Writes a change-log record of kind with the definition before (and after, for a change) ->
// 1 written, 0 when the database has no "ee" table or the write failed.
int ptr_def_log(int16_t db, int16_t kind, const std::vector<std::string> &before,
                const std::vector<std::string> &after);
// Removes definition k from every definition field; later definitions move up one.
void ptr_def_erase(memory_module *defs, int16_t k);
// A new definition id for the signed-on user: the checksum of the name plus the low 32 bits of
// the time in seconds.
int32_t ptr_def_new_id();
// Deletes the per-user default entry k (fields 40 to 42).
void ptr_def_erase_user_default(memory_module *defs, int16_t k);
