// The request block: writing and reading its text fields.
#include <strings.h>
#include <algorithm>
#include <cstring>

#include "biz/cardpay.h"

void card_put(card_request *block, card_field field, const char *text) {
  uint8_t *at = block->bytes + field.offset;
  std::memset(at, 0, field.length);
  if (!text) return;
  size_t n = std::min<size_t>(std::strlen(text), field.length - 1);
  std::memcpy(at, text, n);
}

std::string card_get(const card_request *block, card_field field) {
  const char *at = reinterpret_cast<const char *>(block->bytes + field.offset);
  return std::string(at, strnlen(at, field.length - 1));
}

void card_wipe(card_request *block) {
  // Not a plain memset: the block held a password and a card number.
  volatile uint8_t *p = block->bytes;
  for (int32_t i = 0; i < card_request_size; ++i) p[i] = 0;
}

bool card_approved(const card_request *block) {
  return strcasecmp(card_get(block, card_status).c_str(), "ACCEPT") == 0;
}
