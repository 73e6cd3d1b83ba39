// Voiding a filed document, where the document programs (journal, purchase invoice, paycheck)
// take the same steps: the use count of its memorized document, the date outside the current
// period, the banner of a voided document and its journal entry opened in the transaction
// screen.
#pragma once
#include <cstdint>

#include "common/rt/memory_module.h"

struct PWS;

// The MEMORIZE record memo's use count moved by delta (never below 0), under its lock; no
// record (0) or none read does nothing.
void doc_count_memorized(int16_t db, int64_t memo, int delta);
// The MEMORIZE record memo read under its lock (null when it cannot be).
memory_module *doc_memorized_locked(int16_t db, int64_t memo);
// A filing used the memorized record m (read under its lock): its use counted, its used-up mark
// set when the count reaches its limit, day kept as the day of its last use; m is written and
// let go.
void doc_memorized_used(int16_t db, memory_module *m, uint16_t day);

// A document dated outside the current period, to be voided ('V'), un-voided ('U') or deleted
// (any other answer): refused with "Date is outside current period" (in message style style)
// where the system refuses such dates and neither asks nor lets the user (period_override)
// override it, else asked. -> the change may go ahead.
bool doc_outside_period_allows(char answer, bool period_override, uint32_t style);

// The document event of the answer to the void question: voided ('V'), un-voided ('U'), else
// deleted (acc_event_*).
int32_t doc_void_event(char answer);

// The banner prompt bv of a voided document shown without a text of its own: what its
// default says, "VOID" when that is empty too.
void doc_void_banner_text(PWS *w, uint16_t bv);
// Paints the banner: into a copy of the background, shown in one piece, where the window keeps
// one; else over the screen. vanish_first: the prompt's old picture is taken away first.
void doc_paint_banner(PWS *w, uint16_t bv, bool vanish_first);
// The prompt() bit that shows a prompt again, as the banner is shown.
constexpr uint32_t doc_show_banner = 0x1000000;

// The journal entry tj of the document opened in the transaction screen "tj", which finds it
// through its parent's hand-over address. -> 0 when the document has none.
int32_t doc_open_transaction(PWS *w, int64_t tj);
