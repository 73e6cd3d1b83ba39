// Inside the screen library: the saved screen strips of the mouse-over looks and hot bitmaps, and
// the outside services the hot spots call (the database library's list window and list-button
// painter; the asynchronous key state, else the prompt operations' key_state hook).
#pragma once
#include <cstdint>

struct PWS;
struct prompt_cell;
struct prompt_rec;

// Each may be null: that call is then left out. The library's own (installed when it is
// loaded): the database library's db_open_list, the stand-in list-button painter of
// hot_spots.cpp, and no key state of its own.
struct hot_services {
  void (*open_list)();  // db_open_list: runs the list of lbx_prompt / lbx_line
  // db_paint_list_button: a list button's rows with row highlighted.
  void (*paint_list_button)(uint16_t button, const uint32_t *colours, const uint32_t *mask_colours,
                            uint16_t row);
  uint16_t (*key_state)(uint16_t vk);  // GetAsyncKeyState (vk 1: the left button)
};

extern "C" {
void hot_set_services(const hot_services *services);  // copied; null puts the library's own back
}

// A tile holds the pixels of a rectangle of the drawing context. save: null when there is no
// drawing context or the rectangle is empty. restore puts the pixels back and frees the tile;
// drop frees it without painting.
void *hot_tile_save(PWS *w, int x, int y, int width, int height);
void hot_tile_restore(PWS *w, void *tile);
void hot_tile_drop(void *tile);
// Frees every tile a prompt record holds (without painting) and clears its slots: before the
// record is cleared, rebuilt or freed.
void hot_tiles_drop_all(prompt_rec *p);
