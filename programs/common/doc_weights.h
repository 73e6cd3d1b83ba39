// A document's weights for its weights screen ("INVOICEWEIGHT"): the document (invoice, sales
// order, quotation) works them out from its own lines when it opens the screen, and the screen
// takes them when it starts, so that neither reads the other's values while they change.
#pragma once
#include <cstdint>
#include <string>

struct doc_weights {
  std::string number;
  int32_t lines = 0;  // lines naming an item
  int32_t missing =
      0;  // of them, those whose item has no weight (field 22, four implied decimals, empty or 0)
  int64_t total = 0;  // each line's quantity times its item's weight, four implied decimals
};

// The running screen's lines weighed: the item of prompt "IN", the quantity of "QS" (of "QO"
// where the screen has no "QS"), the document's number from the prompt number_label.
doc_weights doc_weights_of_screen(const char *number_label);
// Hands w over to the weights screen opened next, in place of what was handed before.
void doc_weights_hand_over(const doc_weights &w);
// What was handed over last (all empty when nothing was).
doc_weights doc_weights_handed();
// A weight as shown: its four decimals with trailing zeros dropped ("6.75", "12").
std::string doc_weight_text(int64_t v);
