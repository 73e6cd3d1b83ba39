// scriptfn: function lookup by name. Turns the text of a function entry, as screen sources and
// the Task box write it ("billing,terms", "when (enter, changed) billing,terms CASH/1"), into
// the three function numbers, the mask word and the argument that the function runner takes;
// a handler's ordinal comes from the export registry of sysbase.
#pragma once
#include <cstdint>

// What a found entry gives.
struct sfn_entry {
  int16_t numbers[3];  // class, library id (or -1/-2 open a screen, -3 "RUN"), ordinal or screen
  int32_t mask;        // mask word; 0 = an entry without mask
  char argument[80];   // argument text, '/' between sub-arguments; at most 79 characters
};

// The longest entry text sfn_find takes.
constexpr int32_t sfn_text_max = 255;

extern "C" {

// Looking entries up
//
// text is one entry as a source line writes it after "when": "(EVENTS) TARGET [ARGUMENT]",
// with or without the word "when" in front; without "(EVENTS)" it is an entry without mask.
// The events and targets are those of the screen sources (data/screens/README.md). 1 = found
// (*out filled); 0 = not (out zero-filled): a text that is not an entry, longer than
// sfn_text_max or holding a control character, a library that is not registered, an export
// the library does not have.
int32_t sfn_find(const char *text, sfn_entry *out);

// The ordinal of handler in library, in the shape the screen compiler takes its resolver:
// 1 = found (*ordinal set), 0 = the library is registered without such an export, -1 = the
// library is not registered here. context is not used.
int sfn_ordinal(void *context, uint16_t library, const char *handler, uint16_t *ordinal);

}  // extern "C"
