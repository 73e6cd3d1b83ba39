// Private heaps: each work space owns one; everything allocated from it dies with it. A free
// of a block that is not the heap's own is refused (the caller reports it and goes on).
#pragma once
#include <cstddef>

struct win_heap;  // a set of blocks; usable from several threads at once

extern "C" {

// Creating and destroying
win_heap *win_heap_create();
void win_heap_destroy(win_heap *h);  // frees every block of the heap

// Blocks. A foreign or already freed pointer is never touched: it is looked up first.
void *win_heap_alloc(win_heap *h, size_t n, int zero);   // null when out of memory
void *win_heap_realloc(win_heap *h, void *p, size_t n);  // null when out of memory (p kept)
int win_heap_free(win_heap *h, void *p);                 // nonzero on success; free(null) succeeds
size_t win_heap_size(win_heap *h, const void *p);  // usable bytes of the block; 0 when foreign
size_t win_heap_live(win_heap *h);                 // blocks allocated and not freed

}  // extern "C"
