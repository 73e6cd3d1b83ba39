// The line handler `quantity` and the steps of other files it runs: the line detail, the line
// extension, the totals and the point-of-sale line entry. A test puts recorders in their place
// to see which of them the handler runs, on which line and with which totals mode.
#pragma once
#include <cstdint>

#include "billing.h"

struct si_quantity_steps {
  void (*line_detail)(PWS *pws, uint16_t database, memory_module *item);
  void (*line_extension)(PWS *pws, uint16_t database);
  void (*totals)(uint16_t database, int16_t mode);
  void (*pos_line_entry)(PWS *pws);
};

// Replaces the steps quantity runs; null puts the invoice's own back. The table must stay
// alive while it is set.
void si_set_quantity_steps(const si_quantity_steps *steps);

// What the box-packing build adds to the line handler (its profile's box_steps).
struct si_box_steps {
  // Shares the quantity of line `line`, when its item is a category item, out over the items of
  // the category in lines inserted below it. true when it did.
  bool (*share_category)(PWS *w, int16_t line);
  // Holds the quantity typed at "QO" of line `line` to the item's stock when the stock check is
  // on. true when the quantity was lowered.
  bool (*hold_to_stock)(PWS *w, int16_t line);
  // The item just read for the current line, with what the line held before the lookup (its
  // four record links and its item text): a box item runs the box step. true when it did.
  bool (*box_item)(PWS *w, memory_module *item, const int64_t kept_links[4], const char *kept_text);
  // Line `line` was cleared (its amount and price emptied): the lines packed with it, or in the
  // box it was, are priced again without what it gave or took of the box's price.
  void (*line_cleared)(PWS *w, int16_t line);
};
