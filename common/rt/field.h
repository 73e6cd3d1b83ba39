// Field library: reads and writes the fields of a record by field number and element, both the
// texts and the 64-bit element lists, and the fixed-width raw items (layout: record_image.h).
// Programs reach their screens' prompt values the same way through screen slots.
#pragma once
#include <cstdint>

#include "rt/memory_module.h"

// The record argument r of every call is a memory module or a screen slot:
//   (memory_module *)0   the running screen's prompt values
//   (memory_module *)-1  the calling screen's
//   (memory_module *)1   those of the screen that last ran
// (pointer values -9..1 are all taken as slots). For a slot the field number is the prompt
// number: the call works on that field of the module the slot resolver gives for (slot, prompt).
// With no resolver, or none behind the slot, reads find the field missing and writes refuse.
//
// A write may grow the module and so move the record: pointers taken before it (from fld_text
// and the like) are stale afterwards. Texts are Windows-1252; 0xFF separates elements.
//
// Field numbers >= 1 are fields; field numbers <= 0 are raw items, for which the element is the
// width (2, 4 or 8) and the text is the raw bytes. Elements: 0 the field as a single value, 1 and
// up the lines or items, negative refused.
//
// A text put into one element (element >= 1, or an insert) is taken up to its first 0xFF or
// NUL: the rest of a multi-line value is not stored, so the pointer fld_text gives for an
// element of another record can be put as it stands. A put to element 0 takes the text up to its
// NUL, separators included.
//
// A record whose header or binary area is not sound is neither read nor changed: its fields
// read as missing and writes give fld_damaged.

// Results of the writes.
enum fld_result : int {
  fld_ok = 0,          // done
  fld_missing = 1,     // a delete found nothing there; nothing changed
  fld_refused = -1,    // bad element or width, or a call that does not apply to a raw item
  fld_no_record = -2,  // null or unsound module, or a screen slot with no record behind it
  fld_damaged = -3,    // the record is not sound (record_image.h rules): left as it was
  fld_too_big = -4,    // the record would pass 25,000,000 bytes or a field 32767 elements
  fld_no_memory = -5,  // the module could not grow: left as it was
};

typedef memory_module *(*fld_slot_resolver)(int slot, int prompt);
typedef void (*fld_slot_listener)(int slot, int prompt);

extern "C" {

// Screen slots.
//
// The screen run time registers the function that turns (slot, prompt) into the module holding
// the prompt values (null = none); prompt 0 asks whether the slot has a record at all. Null
// unregisters. fld_slot_mmd asks the registered resolver; null when there is none.
void fld_set_slot_resolver(fld_slot_resolver resolver);
memory_module *fld_slot_mmd(int slot, int prompt);
// The screen run time also registers the function told of every text of a slot that a write
// (put, insert or delete) changed: (slot, prompt), so that it shows the prompt again. Null
// unregisters; fld_slot_changed tells the registered one, if any.
void fld_set_slot_listener(fld_slot_listener listener);
void fld_slot_changed(int slot, int prompt);

// Reading texts.
//
// fld_text -> the element's text inside the record, ended by 0xFF or NUL; "" when missing, never
// null. For a raw item: its bytes, zero-extended into a per-thread buffer when stored narrower
// than asked (valid until the next such read on the thread); a missing item reads as 8 zero
// bytes. fld_text_chk also sets *missing (may be null) to 1 when absent, else 0. fld_text_ref
// takes field and element by address and sets *status like *missing; reserved is 0.
const char *fld_text(memory_module *r, int16_t field, int16_t element);
const char *fld_text_chk(memory_module *r, int16_t field, int16_t element, int *missing);
const char *fld_text_ref(memory_module *r, const int16_t *field, const int16_t *element,
                         int *status, int reserved);
// Number of text elements: 0 for a missing or empty field; 1 or 0 for a raw item.
int32_t fld_text_count(memory_module *r, int16_t field);

// Writing texts.
//
// fld_put replaces the element (element 0: the whole field), padding with empty fields and
// elements as needed. fld_put_copy is the same; both copy a text that lies inside the same
// module before the record changes. For a raw item the element is the width and text points to
// that many bytes.
int fld_put(memory_module *r, int16_t field, int16_t element, const char *text);
int fld_put_copy(memory_module *r, int16_t field, int16_t element, const char *text);
// Inserts a new element at element (0 counts as 1) / after it; later elements move down. Past
// the last element it is the same as fld_put. Refused for raw items.
int fld_ins_text(memory_module *r, int16_t field, int16_t element, const char *text);
int fld_ins_text_after(memory_module *r, int16_t field, int16_t element, const char *text);
// Removes the element; later ones move up. Element 0 empties the field. For a raw item: removes
// the item whatever the element.
int fld_del_text(memory_module *r, int16_t field, int16_t element);

// Stepping through a multi-line value.
//
// -> start of the element n places after the one p points into (n <= 0: p), or the NUL that ends
// the value when there are fewer; "" for a null p. reserved is 0.
const char *fld_next_elem(const char *p, int reserved, int n);

// 64-bit element lists.
//
// fld_dint -> the element's value (element 0: the first), 0 when missing; fld_dint_chk also sets
// *missing. For a raw item (field <= 0, element = width): its bytes zero-extended.
int64_t fld_dint(memory_module *r, int16_t field, int16_t element);
int64_t fld_dint_chk(memory_module *r, int16_t field, int16_t element, int *missing);
// Sets the element to hi:lo; element 0 makes it the list's only element; past the end pads with
// zeros. For a raw item: stores the value's low `element` bytes.
int fld_put_dint(memory_module *r, int16_t field, int16_t element, uint32_t lo, uint32_t hi);
// Inserts at element (0 counts as 1) / after it; past the end the same as fld_put_dint.
int fld_ins_dint(memory_module *r, int16_t field, int16_t element, uint32_t lo, uint32_t hi);
int fld_ins_dint_after(memory_module *r, int16_t field, int16_t element, uint32_t lo, uint32_t hi);
// Removes the element (0: the whole list); for a raw item removes the item.
int fld_del_dint(memory_module *r, int16_t field, int16_t element);
// Number of 64-bit elements: 0 for none; 1 or 0 for a raw item.
int32_t fld_dint_count(memory_module *r, int16_t field);
// -> byte offset from the record header of the element's 8 bytes (element 0: the first); for
// a raw item of the item's bytes when stored at least `element` wide. 0 and *missing = 1 when
// absent (missing may be null).
int32_t fld_dint_offset(memory_module *r, const int16_t *field, const int16_t *element,
                        int *missing);

// Raw items of any key width.
//
// Copies the raw item's bytes into dst (width 1..256 bytes): a narrower item is zero-extended, a
// wider one cut. -> 1 when the item is there, 0 when not (dst then all zeros).
int fld_raw_copy(memory_module *r, int16_t field, void *dst, int32_t width);

// Field-position cache.
//
// Forgets the remembered field positions of r (0 or another slot: of the slot's record) after
// its bytes were changed directly.
void fld_reset_cache(memory_module *r);

}  // extern "C"
