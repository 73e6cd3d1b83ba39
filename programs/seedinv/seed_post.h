// Pieces of the posting of a seed invoice: its paid state and flag words, and the numbering of
// a line's pallet tags.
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
