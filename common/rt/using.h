// Picture masks and line splitting: formats numbers, dates and texts through a picture mask for
// prompts, pick lists and reports, and cuts a text into the first line that fits a width
// (characters or display units) and the rest.
#pragma once

extern "C" {

// Formatting through a picture mask.
//
// using_format(max, mask, out, value, ..., (const char *)0) fills out from mask and returns out.
// The values are texts, one per mask field in order, the list ended by a null pointer; a field
// with no value left formats as an empty value. out receives at most max characters and a NUL
// (out holds max + 1 bytes); the rest of a longer result is dropped. Values, mask and out may
// share storage. max < 0 writes nothing; a null mask formats as "".
//
// Mask fields:
//   number   starts at '#' or at "$$" followed by '#' or '^'. '#' a digit; ',' between digits a
//            thousands separator, printed only when a digit stands to its left (else a blank);
//            '^' (or a '.' followed by '#') the decimal point, the '#' after it the decimals;
//            "$$" a dollar sign floating just left of the number; a '-' right after the field
//            the sign: '-' when negative, else a blank. The number is right-aligned in the
//            field's width (all of its mask characters). The value is a scaled integer whose last
//            digits, as many as the decimals, print after the point; a value with its own '.'
//            is taken as a decimal text instead and rounded to the decimals. A negative value
//            in a field without a trailing '-' gets a leading '-' inside the width. A value
//            that does not fit, or that is not a number, fills the field with '*'. An empty
//            value leaves the field blank.
//   picture  from a single quote or a backquote to the next same quote: each quote and blank
//            of it takes the next character of the value (a blank when the value is used up),
//            other characters print as they stand; extra value characters are dropped. An
//            empty value leaves the whole picture blank. A quote with no closing quote is a
//            plain character.
//   '~'      the whole value text.
//   '!'      the first character of the value (a blank when empty).
// Markup groups "{{...}}" and all other characters are copied as they stand.
char *using_format(int max, const char *mask, char *out, ...);

// Line splitting.
//
// Each call moves the first line of text that fits width into line and the remainder into rest,
// and returns the length of line (-1 when line or rest is null; nothing is written then).
// line and rest must each hold strlen(text) + 1 bytes and must be two different buffers; text
// may be either of them (callers pass text again as rest). A line ends at 0xFE, "\r", "\n" or
// "\r\n" (the break is dropped). A longer line breaks at the last blank that fits (not a blank
// inside a "{{...}}" group), its trailing blanks dropped; a word longer than width is cut at
// width, never inside a "{{...}}" group, and a line takes at least one character so a loop over
// rest always ends. Leading blanks of rest are dropped. width <= 0 means no limit: the whole
// first line goes to line.
//
// mode: using_mode_chars measures in characters, using_mode_units in display units through the
// measure set by using_set_measure. using_split is called with 0 and using_split_width with 1;
// both honour the mode they are given.
constexpr int using_mode_chars = 0;  // width counts characters
constexpr int using_mode_units = 1;  // width counts display units

int using_wrap(const char *text, int width, char *line, char *rest);  // characters
int using_split(int mode, const char *text, int width, char *line, char *rest);
int using_split_width(int mode, const char *text, int width, char *line, char *rest);

// Display measuring for using_mode_units: measure(text, n) gives the width of the first n
// characters of text. Without one (or after setting null) a character is one unit. Returns the
// measure set before, null for the built-in one. The measure must be safe to call from any
// thread that splits.
typedef int (*using_measure_fn)(const char *text, int n);
using_measure_fn using_set_measure(using_measure_fn measure);
}
