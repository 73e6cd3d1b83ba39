// Record buffers: making empty records, emptying, copying, comparing and resizing them in their
// memory modules, and releasing the record lock that a locked read leaves on its buffer.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "record/format.h"
#include "record/lock.h"
#include "record/reads.h"

namespace {

bool is_slot(const memory_module *r) {
  const intptr_t v = reinterpret_cast<intptr_t>(r);
  return v >= -9 && v <= 1;
}
int slot_of(const memory_module *r) {
  return static_cast<int>(reinterpret_cast<intptr_t>(r));
}

// A module, or the module behind a screen slot; null when there is none.
memory_module *resolve(memory_module *r) {
  if (!is_slot(r)) return r;
  memory_module *m = fld_slot_mmd(slot_of(r), 0);
  return m && !is_slot(m) ? m : nullptr;
}

uint32_t record_offset(const memory_module *m) {
  return static_cast<uint32_t>(m->record - m->data);
}

// The size word of a module that passed its self-check, when the whole record lies in the
// buffer; -1 otherwise.
int32_t sound_size(const memory_module *m) {
  const int32_t size = rec_size(m->record);
  if (size < static_cast<int32_t>(rec_empty_size) || size > static_cast<int32_t>(rec_max_size))
    return -1;
  if (static_cast<uint64_t>(record_offset(m)) + static_cast<uint32_t>(size) > m->block->capacity)
    return -1;
  return size;
}

bool is_locked(const memory_module *m) {
  return (m->flags & mmd_flag_locked_copy) || (m->block->dma_lo & mmd_lock_mark);
}

// The lock key that a locked buffer holds: 100 + 2·slot for a one-of-a-kind record, else its
// mlDMA; 0 when the header names neither.
int64_t held_key(const uint8_t *rec) {
  const int64_t ml = rec_mldma(rec);
  if (rec_file(rec) >= db_slot_file_base && ml >= 0 && ml < db_slots)
    return lock_key_slot(static_cast<int>(ml));
  return ml >= lock_key_first_record ? ml : 0;
}

// Emptying the running screen's record marks every field that held a text as changed, with bit
// 0 of the map for "some field marked".
void mark_filled_fields(PWS *w, const memory_module *m) {
  w->pws_flags2 |= pws2_screen_cleared;
  rec_layout lay;
  const size_t avail = m->block->capacity - record_offset(m);
  if (rec_check(m->record, avail, &lay) != rec_sound) return;
  const uint8_t *rec = m->record;
  const uint32_t bits = sizeof(w->changed_map) * 8;
  bool any = false;
  uint32_t field = 1;
  for (uint32_t pos = lay.text_begin; pos < lay.text_end; ++field) {
    const void *nul = std::memchr(rec + pos, 0, lay.text_end - pos);
    const uint32_t end = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - rec);
    if (end > pos && field < bits) {
      w->changed_map[field / 8] |= static_cast<uint8_t>(1u << (field % 8));
      any = true;
    }
    pos = end + 1;
  }
  if (any) w->changed_map[0] |= 1;
}

// A new module with the layout of src (a cache when it has one) and room for bytes after the
// cache.
memory_module *module_like(const memory_module *src, uint32_t bytes) {
  if (src->cache) return sb_alloc_module_cached(static_cast<int32_t>(mmd_cache_size + bytes));
  return sb_alloc_module(static_cast<int32_t>(bytes));
}

}  // namespace

extern "C" {

// Making buffers.

memory_module *rcalc(int16_t db, uint16_t file) {
  PWS *w = rec_pws();
  if (db == 0 && w) db = static_cast<int16_t>(w->db_number);
  const bool large = w && (w->pws_flags1 & pws1_large);
  if (w) w->pws_flags1 &= ~pws1_large;
  memory_module *m = large ? sb_alloc_module_cached(rec_large_module_bytes + mmd_cache_size)
                           : sb_alloc_module(rec_new_module_bytes);
  if (!m) {
    msg_show(msg_engine_fault, "Insufficient memory");
    return nullptr;
  }
  rec_init_empty(m->record, file, 0);
  m->db = static_cast<uint16_t>(db);
  if (w) w->pws_flags1 |= pws1_new_record;
  return m;
}

memory_module *rctmp() {
  PWS *w = rec_pws();
  return rcalc(w ? static_cast<int16_t>(w->db_number) : 0, 0);
}

// Emptying, copying, comparing and releasing.

int32_t rcclr(memory_module *r) {
  const bool screen = is_slot(r) && slot_of(r) == 0;
  memory_module *m = resolve(r);
  if (!m) return 0;
  if (sb_module_check(m) != mmd_ok) {
    msg_show(msg_damage, "Invalid access handle");
    return 0;
  }
  if (screen) {
    if (PWS *w = rec_pws()) mark_filled_fields(w, m);
  }
  uint8_t *rec = m->record;
  rec_set_size(rec, static_cast<int32_t>(rec_empty_size));
  rec_set_bin_offset(rec, 0);
  rec_set_first_text(rec, rec_header_size);
  rec[rec_header_size] = 0;  // the final NUL of the empty record
  sb_module_cache_clear(m);
  return 1;
}

int32_t rccpy(memory_module *src_in, memory_module *dst_in) {
  PWS *w = rec_pws();
  const bool no_lock = w && (w->pws_flags13 & pws13_no_copy_lock);
  if (w) w->pws_flags13 &= ~pws13_no_copy_lock;

  memory_module *src = resolve(src_in);
  memory_module *dst = resolve(dst_in);
  if (!src || !dst) return 0;
  if (sb_module_check(src) != mmd_ok || sb_module_check(dst) != mmd_ok) {
    msg_show(msg_damage, "Invalid access handle");
    return 0;
  }
  if (src == dst) return 1;
  const int32_t size = sound_size(src);
  if (size < 0) {
    msg_show(msg_damage, "Can't copy record");
    return 0;
  }
  const bool src_locked = is_locked(src);
  const bool dst_locked = is_locked(dst);
  const uint16_t file = rec_file(dst->record);
  const int64_t mldma = rec_mldma(dst->record);
  const uint32_t dma_lo = dst->block->dma_lo, dma_hi = dst->block->dma_hi;

  // Too small: the descriptor takes over a new buffer laid out like the source's, and the old
  // buffer goes with the temporary descriptor.
  const uint32_t room = static_cast<uint32_t>(size) + 4;
  if (dst->block->capacity < static_cast<uint64_t>(record_offset(dst)) + room) {
    memory_module *fresh = module_like(src, room);
    if (!fresh) {
      msg_show(msg_engine_fault, "Can't copy record");
      return 0;
    }
    sb_module_swap_blocks(dst, fresh);
    dst->block->dma_lo = dma_lo;
    dst->block->dma_hi = dma_hi;
    sb_free_module(fresh);
  }

  // Records are copied header to header, so that a cache on only one side does not shift them;
  // positions cached for the source hold for the copy.
  std::memcpy(dst->record, src->record, static_cast<size_t>(size));
  if (dst->cache && src->cache)
    std::memcpy(dst->cache, src->cache, mmd_cache_size);
  else
    sb_module_cache_clear(dst);
  rec_set_file(dst->record, file);
  rec_set_mldma(dst->record, mldma);

  if (dst_locked) {
    dst->flags |= mmd_flag_locked_copy;
    dst->block->dma_lo |= mmd_lock_mark;
  } else if (src_locked && mldma != 0 && !no_lock) {
    // A one-of-a-kind record carries its slot as mlDMA; its lock is the slot's key, never the
    // slot number itself (which would name an area such as the whole database).
    const int64_t key = held_key(dst->record);
    if (key != 0) {
      memory_module *target = dst;
      TestLock(static_cast<int16_t>(w ? w->db_number : dst->db), low_word(key), high_word(key),
               lock_test_keep, nullptr, 0, &target);
    }
  }
  return 1;
}

int32_t rcdmp(memory_module *m) {
  if (!m || is_slot(m)) return 0;
  // Releasing the lock here too keeps rcdmp right whether or not sb_free_module calls the hook;
  // the hook clears the lock mark, so the hold goes only once.
  rec_release_read_lock(m);
  return sb_free_module(m);
}

int32_t rccmp(memory_module *a_in, memory_module *b_in) {
  if (!a_in || !b_in) return 1;
  memory_module *a = resolve(a_in);
  memory_module *b = resolve(b_in);
  if (!a || !b || sb_module_check(a) != mmd_ok || sb_module_check(b) != mmd_ok) return 1;
  const int32_t size = sound_size(a);
  if (size < 0 || size != sound_size(b)) return 1;
  // From the record headers: comparing from the start of the data areas would take in the
  // field-position caches and miss the records' last bytes.
  return std::memcmp(a->record, b->record, static_cast<size_t>(size)) == 0 ? 0 : 2;
}

int32_t rcsize(memory_module *r) {
  if (!r || is_slot(r) || sb_module_check(r) != mmd_ok) return 0;
  return rec_size(r->record);
}

char *rcxpd(uint16_t mode, memory_module *m, char *position, int32_t delta, char **caller) {
  if (!m || is_slot(m) || !position) return nullptr;
  const int check = sb_module_check(m);
  if (check == mmd_bad_handle) {
    msg_show(msg_damage, "Invalid access handle");
    return nullptr;
  }
  if (check == mmd_overflow) msg_show(msg_engine, "Memory module overflow in RCXPD");

  uint8_t *rec = m->record;
  const int32_t size = sound_size(m);
  const intptr_t at = reinterpret_cast<uint8_t *>(position) - rec;
  if (size < 0 || at < static_cast<intptr_t>(rec_header_size) || at >= size) return nullptr;
  const uint32_t pos = static_cast<uint32_t>(at);
  const int64_t new_size = static_cast<int64_t>(size) + delta;
  if (delta < 0 && static_cast<int64_t>(pos) - delta > size) return nullptr;  // past the end
  if (new_size < static_cast<int64_t>(rec_empty_size) || new_size > rec_max_size) return nullptr;

  // Where the caller's pointer lies in the record, so that it survives a growth.
  int64_t caller_at = -1;
  if (caller && *caller) {
    const intptr_t c = reinterpret_cast<uint8_t *>(*caller) - rec;
    if (c >= 0 && c <= size) caller_at = c;
  }

  const uint64_t need = static_cast<uint64_t>(record_offset(m)) + new_size + 4;
  if (need > m->block->capacity) {
    const uint64_t want =
        static_cast<uint64_t>(record_offset(m)) + new_size + rec_xpd_slack - m->block->capacity;
    const uint64_t grow = (want + rec_xpd_step - 1) / rec_xpd_step * rec_xpd_step;
    if (grow > mmd_max_capacity || !sb_resize_module(m, static_cast<int32_t>(grow))) {
      msg_show(msg_engine_fault, "Insufficient memory");
      return nullptr;
    }
    if (sb_module_check(m) != mmd_ok) msg_show(msg_engine, "Memory module overflow in RCXPD");
    rec = m->record;
  }

  if (delta > 0) {
    std::memmove(rec + pos + delta, rec + pos, static_cast<size_t>(size) - pos);
    std::memset(rec + pos, 0, static_cast<size_t>(delta));
  } else if (delta < 0) {
    const uint32_t gap = static_cast<uint32_t>(-static_cast<int64_t>(delta));
    std::memmove(rec + pos, rec + pos + gap, static_cast<size_t>(size) - pos - gap);
  }
  rec_set_size(rec, static_cast<int32_t>(new_size));
  if (mode & rec_xpd_first_text)
    rec_set_first_text(rec, static_cast<uint32_t>(rec_first_text(rec) + delta));
  // An offset of 0 at 4 means "none" and stays so.
  if (mode == rec_xpd_both && rec_bin_offset(rec) != 0)
    rec_set_bin_offset(rec, static_cast<uint32_t>(rec_bin_offset(rec) + delta));
  sb_module_cache_shift(m, pos, delta);

  if (caller_at >= 0) {
    if (caller_at >= pos) {
      // A pointer into a closed gap lands on the position itself.
      caller_at =
          delta < 0 && caller_at < static_cast<int64_t>(pos) - delta ? pos : caller_at + delta;
    }
    *caller = reinterpret_cast<char *>(rec + caller_at);
  }
  return reinterpret_cast<char *>(rec + pos);
}

// Record locks of buffers.

void rec_release_read_lock(memory_module *m) {
  if (!m || is_slot(m) || sb_module_check(m) == mmd_bad_handle) return;
  if (!(m->flags & mmd_flag_locked_copy) || !(m->block->dma_lo & mmd_lock_mark)) return;
  m->block->dma_lo &= ~mmd_lock_mark;
  const int64_t key = held_key(m->record);
  if (key == 0) return;
  rcdunlok(m->db ? static_cast<int16_t>(m->db) : -1, low_word(key), high_word(key));
}

}  // extern "C"

namespace {

// Registers the release hook with the memory module when the library loads.
struct free_hook_registration {
  free_hook_registration() { sb_set_module_free_hook(rec_release_read_lock); }
} free_hook_at_load;

}  // namespace
