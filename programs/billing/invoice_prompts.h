// Helpers of the files that show a stored invoice and guard its header prompts: prompt values
// of the running screen by number and line, the invoice and journal files of a database with
// the lookup of an invoice by its number, a record's fixed items and texts, and the invoice's
// block in a work space.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "billing.h"
#include "rt/memory_module.h"
#include "rt/sysbase.h"

struct si_module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using si_module_ptr = std::unique_ptr<memory_module, si_module_free>;

// The invoice block of w, null when ini has made none there.
si_block *si_block_of(PWS *w);

// The file numbers of the invoices and of the transaction journal in db (0 = none). The
// invoice file is also put, with its indexes, into the standard-file cache's invoice group
// (where the number lookups, the record kinds and the index upkeep find it), unless the group
// already names this company's file.
uint16_t si_invoice_file(int16_t db);
uint16_t si_journal_file(int16_t db);
// The invoice file's number index in db (null when there is none).
si_module_ptr si_number_index(int16_t db);
// The invoice holding number in that index, by the index's own key rules (0 = none, and for an
// empty number). Only a whole key counts: "100" is not held by an invoice "1000".
int64_t si_number_holder(int16_t db, memory_module *index, const char *number);
// The record at dma read from file (null when it cannot be read, or dma is 0).
si_module_ptr si_read(int16_t db, int64_t dma, uint16_t file);

// Element texts of a record (up to the separator), "" when missing.
std::string si_field_text(memory_module *r, int16_t field, int16_t element);
// A fixed item of width bytes (1 to 8) of a record as a signed number.
int64_t si_raw_item(memory_module *r, int16_t item, int32_t width);

// s cut to at most n characters.
std::string si_cut(const std::string &s, size_t n);
// src into a buffer of size bytes, cut to fit, always ended.
void si_copy_text(char *dst, size_t size, const std::string &src);

// Prompt values of the running screen: prompt 0 reads as empty and takes no writes. Lines
// count from 1; line 0 is the whole value.
std::string si_prompt_value(uint16_t prompt, int16_t line);
void si_prompt_put(uint16_t prompt, int16_t line, const std::string &text);
int64_t si_prompt_link(uint16_t prompt, int16_t line);
void si_prompt_put_link(uint16_t prompt, int16_t line, int64_t link);
// An account into an account prompt and the five after it: the text and the account in the
// first, the centers 1 to 4 (until the first empty one) in the next four, the job in the sixth.
void si_prompt_put_account(uint16_t prompt, int16_t line, const RelGL &gl, const char *text);

// Whole numbers as the amount and quantity prompts keep them (scaled, no decimal point).
int64_t si_number(const std::string &text);
// Line `line` of an amount prompt negated; of a quantity prompt (a plain decimal, "2.5")
// negated. Empty lines stay empty.
void si_prompt_negate(uint16_t prompt, int16_t line);
void si_prompt_negate_quantity(uint16_t prompt, int16_t line);
std::string si_number_text(int64_t v);
