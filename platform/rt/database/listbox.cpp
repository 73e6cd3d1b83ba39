// Rows of list-box prompts, kept per work space in its private heap (they die with it) until
// the screen library keeps them itself.
#include <cstring>

#include "database_internal.h"
#include "platform/win/heap.h"
#include "pws.h"
#include "rt/database.h"

struct db_list_entry {
  int32_t prompt;  // list-box prompt
  char *rows;      // 0xFF-separated rows, null = none
  char *heading;   // column heading line
  char *title;     // heading text
};

struct db_list_table {
  uint32_t count;            // entries in use
  uint32_t capacity;         // entries allocated
  db_list_entry entries[1];  // capacity of them
};

namespace {

// The calling thread's list table; made (or, in a child's copied block, replaced by one of
// its own) when make is set.
db_list_table *table_of(PWS *pws, bool make) {
  db_state *s = db_state_of(pws);
  if (!s) return nullptr;
  if (s->lists_owner == pws && s->lists) return s->lists;
  if (!make) return nullptr;
  const uint32_t capacity = 8;
  size_t bytes = sizeof(db_list_table) + (capacity - 1) * sizeof(db_list_entry);
  auto *t = static_cast<db_list_table *>(win_heap_alloc(pws->priv_heap, bytes, 1));
  if (!t) return nullptr;
  t->capacity = capacity;
  s->lists = t;
  s->lists_owner = pws;
  return t;
}

db_list_entry *entry_of(PWS *pws, int32_t prompt, bool make) {
  db_list_table *t = table_of(pws, make);
  if (!t) return nullptr;
  for (uint32_t i = 0; i < t->count; ++i) {
    if (t->entries[i].prompt == prompt) return &t->entries[i];
  }
  if (!make) return nullptr;
  if (t->count == t->capacity) {
    uint32_t capacity = t->capacity * 2;
    size_t bytes = sizeof(db_list_table) + (capacity - 1) * sizeof(db_list_entry);
    auto *grown = static_cast<db_list_table *>(win_heap_realloc(pws->priv_heap, t, bytes));
    if (!grown) return nullptr;
    grown->capacity = capacity;
    db_state_of(pws)->lists = t = grown;
  }
  db_list_entry *e = &t->entries[t->count++];
  *e = db_list_entry{prompt, nullptr, nullptr, nullptr};
  return e;
}

// Replaces *slot by the first n bytes of text (with a NUL); false when out of memory.
bool set_text(PWS *pws, char **slot, const char *text, size_t n) {
  auto *copy = static_cast<char *>(win_heap_alloc(pws->priv_heap, n + 1, 0));
  if (!copy) return false;
  std::memcpy(copy, text, n);
  copy[n] = 0;
  win_heap_free(pws->priv_heap, *slot);
  *slot = copy;
  return true;
}

// The length of one row: up to its first 0xFF or NUL.
size_t row_length(const char *text) {
  size_t n = 0;
  while (text[n] && static_cast<unsigned char>(text[n]) != 0xFF) ++n;
  return n;
}

}  // namespace

extern "C" {

int32_t db_list_prompt(int32_t op, int32_t prompt, const char *text) {
  PWS *pws = db_thread_pws();
  if (!pws || !pws->priv_heap || prompt < 1) return 1;
  if (!text) text = "";
  db_list_entry *e = entry_of(pws, prompt, true);
  if (!e) return 1;
  switch (op) {
    case db_list_empty:
      win_heap_free(pws->priv_heap, e->rows);
      e->rows = nullptr;
      return 0;
    case db_list_add: {
      size_t had = e->rows ? std::strlen(e->rows) : 0;
      size_t n = row_length(text);
      auto *grown = static_cast<char *>(win_heap_alloc(pws->priv_heap, had + n + 2, 0));
      if (!grown) return 1;
      size_t at = 0;
      if (had) {
        std::memcpy(grown, e->rows, had);
        grown[had] = static_cast<char>(0xFF);
        at = had + 1;
      }
      std::memcpy(grown + at, text, n);  // an empty list takes the row as its first
      grown[at + n] = 0;
      win_heap_free(pws->priv_heap, e->rows);
      e->rows = grown;
      return 0;
    }
    case db_list_replace:
      return set_text(pws, &e->rows, text, std::strlen(text)) ? 0 : 1;
    case db_list_heading:
      return set_text(pws, &e->heading, text, std::strlen(text)) ? 0 : 1;
    case db_list_title:
      return set_text(pws, &e->title, text, std::strlen(text)) ? 0 : 1;
    default:
      return 1;
  }
}

const char *db_list_rows(int32_t prompt) {
  db_list_entry *e = entry_of(db_thread_pws(), prompt, false);
  return e && e->rows ? e->rows : "";
}

const char *db_list_heading_of(int32_t prompt, int32_t which) {
  db_list_entry *e = entry_of(db_thread_pws(), prompt, false);
  if (!e) return "";
  const char *t = which == db_list_heading ? e->heading : which == db_list_title ? e->title : 0;
  return t ? t : "";
}

}  // extern "C"
