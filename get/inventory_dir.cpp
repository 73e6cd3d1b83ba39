// The item lookup's displays: not built yet, so nothing is listed, picked or shown.
#include "get/inventory.h"

int64_t get_inventory_dir(int16_t, uint32_t, const char *) {
  return 0;
}
int32_t get_quantity_pick(int16_t, uint32_t, int64_t, int64_t *, int64_t *, int64_t *, int64_t *) {
  return 0;
}
void get_item_card(int16_t, uint32_t, int64_t, const int64_t *) {}
