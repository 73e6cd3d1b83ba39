// Handlers not built yet: each does nothing and reports no result, so that screens naming
// them run. A file that builds one takes it out of here.
#include "sales.h"

int16_t so_order() {
  return 0;
}
int16_t so_inventory() {
  return 0;
}
int16_t so_quantity() {
  return 0;
}
int16_t so_did_it_change() {
  return 0;
}
int16_t so_launch_ship() {
  return 0;
}
int16_t so_update_so_no() {
  return 0;
}
int16_t so_PalletTag() {
  return 0;
}
int16_t so_LineCode() {
  return 0;
}
int16_t so_mmd() {
  return 0;
}
int16_t so_total_price() {
  return 0;
}
char *so_putup(PWS *, const char *text) {
  return const_cast<char *>(text);
}
char *so_getup(PWS *, const char *text) {
  return const_cast<char *>(text);
}
int64_t get_so_total() {
  return 0;
}
int16_t quote_order() {
  return 0;
}
int16_t quote_inventory() {
  return 0;
}
int16_t quote_quantity() {
  return 0;
}
int16_t quote_did_it_change() {
  return 0;
}
int16_t quote_launch_ship() {
  return 0;
}
int16_t quote_mmd() {
  return 0;
}
