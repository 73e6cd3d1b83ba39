// The seed invoice's start on its screens: the settings every start reads (shared by the
// process), the steps of ini and of a new invoice, the prompt values by label, and the few
// document steps the start hands over to (loading a stored invoice, leaving the screen).
#pragma once
#include <cstdint>
#include <string>

#include "common/seedinv.h"

// The settings and site flags read by every start of an invoice screen, shared by all work
// spaces of the process (each start reads them again from the same settings).
struct seed_settings {
  uint16_t site_pelloran, site_morrow;
  uint16_t auto_receive;          // "AUTORECEIVE" is exactly "Y"
  uint16_t allow_cash_sales;      // "ALLOWCASHSALES" does not begin with N
  uint16_t zero_shipped_from_so;  // "ZEROSHIPPEDFROMSO" begins with Y
  uint16_t all_items_taxable;     // "ALLITEMSTAXABLE" does not begin with N
  uint16_t allow_negative;        // "NEG" begins with Y
  uint16_t price_locked;          // "CHANGE SI PRICE" begins with N
  uint16_t hold_password;         // "CUSTOMERHOLDPASSWORD" begins with Y
  uint16_t over_limit_password;   // "OVERCREDITLIMITPASSWORD" begins with Y
  int32_t seed_tax_rate, nonseed_tax_rate, noninv_tax_rate;  // x10000
  uint16_t report_prepay;                                    // "REPORT PREPAY" begins with "Y"
};
const seed_settings &seed_current_settings();

// The seed build's profile of the invoice core (library, version, program name, captions), made
// the core's profile as the module registers its exports.
void seed_set_profile();
struct si_profile;
const si_profile &seed_profile();

// True while the running screen is one of the invoice's ("SI", "POS", "OBZ_SI").
bool seed_invoice_screen();
// ini's steps on an invoice screen, after the block is made.
void seed_start(PWS *w, seedinv_block *b);
// An empty invoice on the screen.
void seed_new_invoice(int16_t db);
// The invoice at the block's inv_dma shown on the screen: its header fields through the map.
void seed_load_invoice(PWS *w, int16_t db);
// The invoice the block holds in inv_rec (as read, or read locked for a change) on the screen.
void seed_show_invoice(PWS *w, int16_t db);
// Leaves the screen (the handler `quit`): 0 when the user keeps it.
int32_t seed_quit();
// The scanner's prefix and suffix characters added to the exit keys (screen record field 30) of
// the prompts from "NA" through "AM", each where the prompt has it not yet.
void seed_add_barcode_characters(PWS *w, const seedinv_block *b);
// The void mark taken off a new invoice.
void seed_clear_void(PWS *w, seedinv_block *b);

// The stored treatment rules (the seed orders' text block "SO"/"TR"); "" when none.
void GetTreatmentList(int16_t db, char *out, int32_t size);

// Prompt values by label on the running screen; a label the screen lacks is skipped.
std::string seed_text(const seedinv_block *b, seedinv_label label, int16_t line = 1);
void seed_put(const seedinv_block *b, seedinv_label label, const char *text, int16_t line = 1);
int64_t seed_link(const seedinv_block *b, seedinv_label label, int16_t line = 1);
void seed_put_link(const seedinv_block *b, seedinv_label label, int64_t value, int16_t line = 1);
// An account prompt: its text and first link, the five prompts after it the other links.
void seed_put_account(const seedinv_block *b, seedinv_label label, const char *text,
                      const RelGL &gl);

// The line, total and terms handlers (lines.cpp), in the small form the start, the loader and
// the filing rely on. did_it_change: the first change of a loaded invoice reads it again
// locked. terms: the terms prompt, run also by the loader (terms_quiet) and the filing thread
// (terms_keep_cc). calc_screen: the taxable lines' tax at cur_tax_rate into "TM" (mode 0; mode 1
// keeps the "TM" typed) and the total "GT". pole_display: 3 the idle lines, 1 the current line,
// 2 the tax and the total. CheckForEnough: each lot holding less than its line ships is named;
// the number of such lines. inventory and quantity: the line prompts. In a namespace of their
// own: the invoice core linked into the module has handlers of the same names; the export table
// gives these theirs.
namespace seedinv {
int16_t did_it_change();
int16_t terms();
void calc_screen(uint16_t database, uint16_t mode);
void pole_display(int16_t code);
int16_t CheckForEnough();
int16_t inventory();
int16_t quantity();
// Enter and Tab lead along the columns of a line (the amount on to the next line), Shift-Tab back.
int16_t line_column();
}  // namespace seedinv
