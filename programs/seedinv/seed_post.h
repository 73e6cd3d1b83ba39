// The posting of a seed invoice: the invoice record filled from the posting image, its sales
// orders, paid state and flag words, G/L transaction and open-order links; the numbering of a
// line's pallet tags.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The flag word (item -14) and second flag word (item -26) of a filed invoice and its paid
// amount (item -12, in cents; set only when something was paid). flags: the letters of "FL";
// total, cash and paid: "TT", "CA" and "PD" as their texts (cents).
struct seed_paid_state {
  uint16_t flags = 0;
  uint16_t flags2 = 0;
  bool paid_set = false;
  int64_t paid_cents = 0;
};
seed_paid_state seed_invoice_paid_state(const char *flags, const char *total, const char *cash,
                                        const char *paid, bool refiling, bool counter_mode);

struct PWS;
struct memory_module;

// The posting step's function number in the trace frame; its step markers run 1 to 16.
constexpr uint16_t seed_trace_post = 726;
// Posts a filing: the invoice record (new, or emptied by the reversal) is filled from the
// posting image (null: the screen's record) of the invoice screen's work space w: the line
// numbers of "WV", the comments of "SC", the header map, the lines' orders (drawn unless the
// flags "FL" have "7" or "A"), the memorized document's use, package texts, pure-live-seed
// values, the links and dates, the stamp, the rate, the paid state and flag words, the paying
// documents that still list it; then its G/L transaction (previous: the old journal entry's
// record, or null) and, unless the flag word has 0x480, the open-order links (direction -1).
// "AUTORECEIVE" checks the lots first (CheckForEnough). The G/L transaction's line postings are
// seed_gl_line_posting unless another was set (seed_set_line_posting).
void seed_post(PWS *w, int16_t db, memory_module *invoice, memory_module *image,
               int64_t invoice_dma, memory_module *previous);
// The lots of the invoice on the calling thread's screen against what its lines ship: each lot
// that has too little is named ("Insufficient quantity of lot #" and its name). The number of
// such lots.
int32_t CheckForEnough();

// The tag after tag: without its last character (the check digit), advanced by one, with its
// check digit put back. "" when tag cannot be advanced.
std::string seed_next_pallet_tag(const std::string &tag);
// The tags of a line: count tags from first (at least one), each the one after the one before.
// mark (nonzero at the site HALVERSEN): the third character of the first tag ('1' pallets, '0'
// cases). At most 100, the lines of the tag page.
std::vector<std::string> seed_pallet_tags(const std::string &first, int64_t count, char mark);

// A line's "PT" as its tags (comma-separated, trimmed).
std::vector<std::string> seed_line_tags(const std::string &pt);
// The tag page of the current line (run from the line's function list) and the page's own
// handler: the tags of the line, new ones numbered from the counter, and, on leaving, the tags
// back into "PT" and the counter's next value stored (exported).
extern "C" int16_t GetPalletTags();
extern "C" int16_t PutPalletTags();
