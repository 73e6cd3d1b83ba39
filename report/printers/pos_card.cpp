// The card credentials: one holder for the process, loaded from the company's settings when a
// card request needs them and wiped when card processing starts again, so that no work
// space's block (and no child's copy of it) ever carries them.
#include <cstring>
#include <mutex>

#include "common/printers.h"
#include "rt/userprefs.h"

namespace {

std::mutex holder_lock;  // the card's thread and the invoice's may both ask
pos_card_credentials holder{};
bool loaded = false;

void wipe(void *p, size_t n) {
  volatile unsigned char *b = static_cast<volatile unsigned char *>(p);
  while (n--) *b++ = 0;
}

void load() {
  up_setting(nullptr, 0, "CC USER ID", holder.user_id, sizeof holder.user_id - 1);
  up_setting(nullptr, 0, "CC PASSWORD", holder.password, sizeof holder.password - 1);
  up_setting(nullptr, 0, "CC MERCHANT ID", holder.merchant_id, sizeof holder.merchant_id - 1);
  loaded = true;
}

}  // namespace

extern "C" {

void pos_card_reset() {
  std::lock_guard<std::mutex> g(holder_lock);
  wipe(&holder, sizeof holder);
  loaded = false;
}

int32_t pos_card_load(pos_card_credentials *out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> g(holder_lock);
  if (!loaded) load();
  *out = holder;
  return holder.user_id[0] && holder.merchant_id[0] ? 1 : 0;
}

void pos_card_forget(pos_card_credentials *c) {
  if (c) wipe(c, sizeof *c);
}

}  // extern "C"
