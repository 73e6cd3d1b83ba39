// Memory modules (MMDs): the buffers that each hold one record image (record_image.h) for the
// record engine, the field library and the programs. A descriptor keeps its address for life;
// its data area moves when it grows, so pointers into the data are stale after a growth.
#pragma once
#include <cstdint>

struct memory_module;

// Block header: in front of the data area, in the same allocation. The pointer-sized guard word
// right past the data area holds the descriptor's address; a write past the data area breaks it.
struct mmd_block {
  memory_module *owner;  // back pointer; differs from the descriptor: "Invalid access handle"
  uint32_t capacity;     // bytes of the data area (field-position cache included)
  uint32_t dma_lo;       // record DMA, low word; bit 0 = mmd_lock_mark
  uint32_t dma_hi;       // record DMA, high word
};

// Descriptor. The offsets in the comments are those of the 32-bit original.
struct memory_module {
  uint32_t valid;          // 0: nonzero while the module is valid, cleared when it is freed
  memory_module *partner;  // 8: before-image of a working copy, working copy of a before-image
  mmd_block *block;        // 16: block header
  uint8_t *data;           // 20: data area, block->capacity bytes
  uint8_t *cache;          // 24: field-position cache (= data), null when the module has none
  uint8_t *record;         // 28: record header: data + mmd_cache_size with a cache, else data
  uint16_t flags;          // 32: mmd_flag_* bits
  uint16_t db;             // 34: database number of the record
  uint32_t handed_out;     // 40: set to 0 when a read hands the module out
};

// Bits of memory_module::flags.
constexpr uint16_t mmd_flag_locked_copy = 4;   // working copy of a locked record (partner: image)
constexpr uint16_t mmd_flag_before_image = 8;  // the record as read (partner: working copy)

constexpr uint32_t mmd_valid_word = 0x444D4D31;  // what sb_alloc_module puts in `valid`
constexpr uint32_t mmd_lock_mark = 1;            // bit of mmd_block::dma_lo: the record is locked
// A record is at most 25,000,000 bytes; with its cache and growth room no module needs more.
constexpr uint32_t mmd_max_capacity = 32u << 20;

// Field-position cache: 96 bytes at the start of the data area, in front of the record header.
// 8 entries of 12 bytes: u16 field, u16 element, u16 reserved, 2 bytes, u32 offset of the
// element's text from the record header. Offset 0 marks an empty entry. Whoever moves a
// record's texts keeps it right (sb_module_cache_shift) or clears it (sb_module_cache_clear).
constexpr uint32_t mmd_cache_size = 96;
constexpr uint32_t mmd_cache_entries = 8;
constexpr uint32_t mmd_cache_entry_size = 12;
constexpr uint32_t mmd_cache_field = 0;    // u16 in an entry
constexpr uint32_t mmd_cache_element = 2;  // u16 in an entry
constexpr uint32_t mmd_cache_offset = 8;   // u32 in an entry

// Results of sb_module_check.
enum mmd_check_result : int {
  mmd_ok = 0,
  mmd_bad_handle = 1,  // null, freed, or the block does not point back: "Invalid access handle"
  mmd_overflow = 2,    // guard word broken: "Memory module overflow in RCXPD"
};

extern "C" {

// Making and releasing modules.
//
// sb_alloc_module(bytes) makes a module whose data area holds bytes (at least 25), zero-filled,
// with an empty record (size 25, first text at 24, final NUL) at its start; null when out of
// memory or bytes is negative or above mmd_max_capacity. sb_alloc_module_cached does the same
// with a field-position cache in front of the record; bytes then counts the cache too (at least
// 96 + 25).
memory_module *sb_alloc_module(int32_t bytes);
memory_module *sb_alloc_module_cached(int32_t bytes);
// The same for a caller that writes the record itself: the first head bytes at the record
// header (at most the data area behind the cache) are left for it to fill before the module is
// handed to anyone, and everything else (the cache, the rest of the data area) is zero as
// sb_alloc_module leaves it; no empty record is written (head 0: as sb_alloc_module). A record
// read clears only what it does not read over.
memory_module *sb_alloc_module_to_fill(int32_t bytes, int32_t cached, uint32_t head);
// The same for a record read: of the room behind the head bytes (where the record grows when
// its fields do, every byte written before it counts) only the first mmd_read_cleared bytes are
// cleared, the rest left as they come. The cache is zero.
constexpr uint32_t mmd_read_cleared = 64;
memory_module *sb_alloc_module_to_read(int32_t bytes, int32_t cached, uint32_t head);

// Grows the data area by bytes (>= 0), keeping its contents and zero-filling the new part. The
// data always moves: pointers into it must be taken again. 1 = done; 0 = refused (not a sound
// module, bytes negative, capacity would pass mmd_max_capacity) or out of memory, the module
// then left as it was.
int sb_resize_module(memory_module *m, int32_t bytes);

// Releases a module that sb_alloc_module handed out. Freeing a working copy (flag 4) frees its
// before-image partner too, since callers never hold the image themselves; freeing a
// before-image only unlinks it from its working copy. A working copy of a locked read gives up
// that read's hold on the record's lock first, through the hook the record engine registers.
// Null, or a module already freed, is refused without harm: 1 = freed, 0 = not.
int sb_free_module(memory_module *m);

// The record engine's release of a locked read's hold; called for every flag-4 module freed.
void sb_set_module_free_hook(void (*hook)(memory_module *));

// Self-checks.
//
// mmd_ok when m is valid, its block points back to it, its data, cache and record pointers
// agree with each other, and its guard word is intact. m must be null or a descriptor that has
// not been freed (only sb_free_module takes a freed one).
int sb_module_check(const memory_module *m);

// Helpers for the record engine.
//
// Exchanges the buffers (block, data area, cache and record pointers) of two modules and sets
// their back pointers and guard words to match: a module grown by copying into a new one keeps
// its descriptor. Flags, partners, database numbers stay with the descriptors.
void sb_module_swap_blocks(memory_module *a, memory_module *b);

// After the record's texts moved by delta at offset (from the record header; the size word
// already updated): every cache offset beyond offset moves by delta, and an entry that lands
// inside a closed gap or at or past the record's end is cleared.
void sb_module_cache_shift(memory_module *m, uint32_t offset, int32_t delta);

// Forgets every remembered position (no-op without a cache).
void sb_module_cache_clear(memory_module *m);

}  // extern "C"
