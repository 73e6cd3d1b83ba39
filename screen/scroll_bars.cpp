// Scroll bars. Until bars are painted and dragged, a bar has no range or thumb and presses on it
// do nothing; every entry answers as a bar with nothing to scroll.
#include "screen/scroll_bars.h"

extern "C" {

void set_scrollbar_range(uint16_t bar, int32_t range) {
  (void)bar;
  (void)range;
}

int32_t get_thumb_range(uint16_t bar) {
  (void)bar;
  return 0;
}

int32_t get_thumb_position(uint16_t bar) {
  (void)bar;
  return 0;
}

uint16_t set_thumb_position(uint16_t bar, int32_t position, int32_t range) {
  (void)bar;
  (void)position;
  (void)range;
  return 0xFFFE;
}

uint16_t do_scrollbar(uint16_t bar, int32_t region) {
  (void)bar;
  (void)region;
  return 0xFFFE;
}

uint16_t drag_thumb(uint16_t bar) {
  (void)bar;
  return 0xFFFE;
}

void cancel_thumb_drag(PWS *pws, uint16_t bar) {
  (void)pws;
  (void)bar;
}

void connect_scrollbar() {}

uint16_t vert_scrollbar_block() {
  return 0xFFFE;
}

}  // extern "C"
