// The text library of the run time: copies, compares, searches and in-place edits of
// Windows-1252 texts and multi-line values, comma-separated code lists, and the conversions
// between texts and numbers, scaled decimals, day numbers and times that every module uses.
#pragma once
#include <cstdint>

#include "texts.h"

// Conventions shared by every call below.
//
// Texts end with NUL. A multi-line value is texts separated by 0xFF and ended by NUL; 0xFE
// breaks lines inside a message. Calls that read one text (copies other than str_copy_lines and
// str_append, lengths, compares, number/date/time readers, code lists) also stop at 0xFF, so a
// pointer into a record's element can be handed over as it stands. Searches, in-place edits,
// str_mid and str_item see the whole value up to NUL, so their positions agree and 0xFF can be
// searched for and replaced. A null text in is read as "".
//
// `max` is the number of characters a buffer may hold (its size - 1), `size` the whole buffer;
// nothing is ever written past either, and a negative max writes nothing. Copies and appends
// cut at max. An edit that would not fit leaves its text as it was, and a number, date or time
// text that would not fit is written as ""; either way the call returns nullptr (str_list_add
// -1), so a result never comes back cut short.
//
// Positions are 1-based; 0 means absent. Comparisons give -1, 0 or 1 (0 equal; -1 when the first
// text sorts before the second); the end of a text sorts before any character. Bytes compare as
// unsigned values.
//
// Case folding (str_upper, the case-blind compares and searches, str_collate) maps a-z and the
// Windows-1252 accented small letters to their capitals (a grave -> A grave, s caron -> S caron,
// oe -> OE, z caron -> Z caron). 0xFE and 0xFF stay as they are, being separators here; sharp s
// has no single capital and stays.
//
// Numbers are read from optional leading blanks, an optional '+' or '-', digits, and for decimal
// texts a '.' and more digits; reading stops at the first other character. An integer reader
// saturates at its type's limits rather than wrapping.
//
// Scaled decimals: str_to_scaled("5.25", 4) gives "52500" and str_insert_point("52500", 4) gives
// "5.2500" (str_trim_zeros then "5.25"). Fraction digits beyond n round half away from zero
// ("0.00005" -> "1", "-0.00005" -> "-1"); a result of zero is "0", never "-0".
//
// Day numbers: day 1 is 1 January 1900 and days run on consecutively; 0 means no date; the last
// day a 16-bit number holds, 65535, is 5 June 2079. A date text is MMDDYY or MMDDYYYY, digits only
// (blanks around it are allowed); a two-digit year 00-49 is 2000-2049, 50-99 is 1950-1999. A text
// that is no real date (month 13, 31 February, 29 February outside a leap year, a non-digit, the
// wrong length, outside 1900 to 6/5/2079) gives 0.
//
// Times: minutes after midnight, 0 to 1439. A time text is hour and minute digits, "HMM",
// "HHMM", "H" or "HH" (hours only), with an optional ':' before the minutes, then an optional
// "a"/"p" ("am"/"pm"; any letter case). With "a" or "p" hour 12 (or 0) is the twelve o'clock hour:
// "1200a" is midnight, "1200p" noon. An empty or blank text is 0; any other text that is no time
// gives -1.

extern "C" {

// Copies
char *str_copy(const char *src, char *dst, int32_t max);        // one element, NUL-ended
char *str_copy_lines(const char *src, char *dst, int32_t max);  // the whole multi-line value
char *str_copy_bytes(const char *src, char *dst, int32_t n);    // exactly n bytes; may overlap
// Appends the pieces (a nullptr ends them) to dst's text, at most max characters in all.
char *str_append(int32_t max, char *dst, ...) __attribute__((sentinel));
// Appends piece at dst + *len and advances *len; at most max characters in all.
char *str_append_at(char *dst, const char *piece, int32_t *len, int32_t max);
char *str_clear(char *buf, int32_t size);    // size NUL bytes
char *str_blank(char *buf, int32_t n);       // n blanks and a NUL (n + 1 bytes)
char *str_fill(char *s, int32_t n, int ch);  // n copies of ch, no terminator

// Comparisons
int16_t str_compare(const char *a, const char *b);
int16_t str_compare_n(const char *a, const char *b, int32_t n);  // the first n characters
int16_t str_compare_nocase(const char *a, const char *b);
int16_t str_compare_n_nocase(const char *a, const char *b, int32_t n);
// Case-blind order of a text against a pattern, for from/to ranges and code matches: 0 when
// the pattern fits; '*' in the pattern fits any rest of the text, '?' any one character.
int16_t str_collate(const char *pattern, const char *text);
int16_t str_compare_bytes(const char *a, const char *b, int32_t n);  // n bytes, NUL included

// Lengths
int32_t str_length(const char *s);        // up to the first 0xFF or NUL
int32_t str_lines_length(const char *s);  // the whole value, up to NUL
// The last character of the value; s itself when it is empty, nullptr when s is null.
char *str_last_char(const char *s);

// Searches: the position of the first match, 0 when there is none (an empty sub is never found)
int32_t str_find_char(const char *s, int ch);
// The last ch among the first end characters (end 0: the whole text).
int32_t str_find_last_char(const char *s, int ch, int32_t end);
int32_t str_find(const char *s, const char *sub);        // case-blind
int32_t str_find_exact(const char *s, const char *sub);  // case-sensitive
// Case-sensitive, from position start on; the position counts from the start of s.
int32_t str_find_from(const char *s, const char *sub, int32_t start);
int32_t str_find_any(const char *s, const char *set);  // any one character of set
int str_has_any_char(const char *s, const char *set);  // 1 when s holds a character of set
int32_t str_count_char(const char *s, int ch);

// In-place edits, returning s
char *str_trim_left(char *s);   // leading blanks
char *str_trim_right(char *s);  // trailing blanks
char *str_trim(char *s);        // both
char *str_upper(char *s);
int str_upper_char(int ch);  // the capital of one byte, as str_upper folds it (0..255)
// Every from becomes to, through the whole value; to = 0 ends the text at the first from.
char *str_replace_char(char *s, int from, int to);
// Every old_text (left to right, not re-scanned) becomes new_text; nullptr and s unchanged
// when the result would pass max characters.
char *str_replace(char *s, const char *old_text, const char *new_text, int32_t max);
char *str_remove_char(char *s, int ch);  // every ch
// Inserts ch before position pos (len + 1 appends); nullptr and s unchanged when pos is out of
// range, ch is 0 or the text already holds max characters.
char *str_insert_char(char *s, int ch, int32_t pos, int32_t max);
// Deletes the one character at n; a negative n counts from the end (-1 the last). Out of range
// does nothing.
char *str_cut(char *s, int32_t n);
// Deletes n characters from pos on. fill 0 shortens the text; any other fill keeps its length
// and fills the freed end with that character.
char *str_delete(char *s, int32_t pos, int32_t n, int fill);

// Pieces
// Characters first to last, in a buffer of this library that belongs to the calling thread and
// stays until its next str_mid. Negative positions count from the end (-1 the last); first 0 is
// the start, last 0 the end; ranges are cut to the text.
char *str_mid(const char *s, int32_t first, int32_t last);
// The n-th item (1-based) of a list separated by sep into dst; "" when absent.
char *str_item(const char *list, int32_t n, int sep, char *dst, int32_t max);
// Replaces the n-th item, adding empty items when the list is shorter; nullptr and the list
// unchanged when the result would pass max characters or n < 1.
char *str_set_item(char *list, int32_t n, int sep, const char *value, int32_t max);

// Comma-separated code lists (blanks around a code do not count; empty codes are ignored)
int str_list_has(const char *list, const char *items);  // 1 when any code of items is in list
// Adds each code of item that the list lacks: 1 when one was added, 0 when none was missing,
// -1 when they would not fit size bytes (the list is then unchanged).
int str_list_add(char *list, const char *item, int32_t size);
int str_list_remove(char *list, const char *item);  // 1 when a code was there and went

// Numbers
int16_t str_to_int(const char *t);
int32_t str_to_long(const char *t);
double str_to_double(const char *t);  // the decimal value, unscaled
char *str_from_int(int32_t v, char *dst, int32_t max);
char *str_from_long(int32_t v, char *dst, int32_t max);
char *str_from_int64(uint32_t lo, uint32_t hi, char *dst, int32_t max);  // hi:lo signed
// The whole number nearest v (halves away from zero); infinities and NaN give "" and nullptr.
char *str_from_double(double v, char *dst, int32_t max);
// v rounded to 6 decimals, without trailing fraction zeros or a bare point; zero gives "".
char *str_from_double_dec(double v, char *dst, int32_t max);
// Rewrites a decimal text as the digits of an integer scaled by n decimals (see the top). A
// blank text becomes ""; a text with no number becomes "0".
char *str_to_scaled(char *t, int32_t n, int32_t max);
// Puts a point n digits from the right of an integer text; a text with a point already, or one
// that is no integer, stays as it is.
char *str_insert_point(char *t, int32_t n, int32_t max);
char *str_trim_zeros(char *t);  // trailing fraction zeros and a bare point go
// The amount a check is written for, in words: "838.00" gives "EIGHT HUNDRED THIRTY-EIGHT AND
// 00/100", "0.05" "ZERO AND 05/100". The amount is a decimal text (commas between the digit
// groups allowed; cents beyond two digits round half up); a negative amount, or a text that is
// no amount, gives "" and nullptr, as does a result longer than max.
char *str_check_amount_text(const char *amount, char *dst, int32_t max);
// The value of the last run of digits of a document number ("INV-00123" -> 123); 0 when none,
// 4294967295 when the run is larger.
uint32_t str_doc_number_value(const char *t);

// Dates and times (see the top for the day numbers and texts)
uint16_t str_to_date(const char *t);
char *str_from_date6(uint16_t day, char *dst, int32_t max);            // MMDDYY; day 0 gives ""
char *str_from_date8(uint16_t day, char *dst, int32_t max);            // MMDDYYYY; day 0 gives ""
uint16_t str_date_from_ymd(int32_t year, int32_t month, int32_t day);  // 0 when no real date
int str_date_to_ymd(uint16_t day, int32_t *year, int32_t *month, int32_t *mday);  // 0 for day 0
int16_t str_to_time(const char *t);
// "HHMMa" or "HHMMp" (midnight "1200a", noon "1200p"); minutes outside 0..1439 give "".
char *str_from_time(int16_t minutes, char *dst, int32_t max);

// Others
uint32_t str_checksum(const char *t);  // 32-bit FNV-1a of the whole value; "" gives 0
uint8_t str_to_byte(const char *t);    // decimal code 0..255; anything else gives 0
// The character an escape letter stands for after a backslash: n r t f b a v e (escape, 27);
// any other character, a backslash or quote among them, stands for itself; "" gives '\\'.
char str_escape_char(const char *t);

}  // extern "C"
