// The supervisor password: kept as a salted slow hash in a company setting, asked with the
// typed text echoed as '*' and never logged, compared by the hash's own check.
#include <sodium.h>

#include <cstring>

#include "rt/access.h"
#include "rt/error.h"
#include "rt/userprefs.h"

namespace {

constexpr char setting_key[] = "SUPERVISOR PASSWORD";
constexpr int32_t typed_max = 99;

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

extern "C" {

int32_t acc_ask_supervisor() {
  char hash[crypto_pwhash_STRBYTES + 1];
  up_setting(nullptr, 0, setting_key, hash, crypto_pwhash_STRBYTES);
  if (!hash[0]) {
    msg_show(msg_plain | msg_stop, "No supervisor password has been set.");
    return 0;
  }
  if (!sodium_ready() || std::strncmp(hash, "$argon2", 7) != 0) {
    // Anything but a hash (a password typed into the setting by hand, say) is never compared.
    msg_show(msg_plain | msg_stop,
             "The supervisor password setting is not usable. Set the password again.");
    return 0;
  }
  char typed[typed_max + 1] = "";
  int32_t answered = msg_input(msg_typed | msg_code2 | msg_ask_no | msg_input_hidden,
                               "Enter supervisor password:", 10, 20, typed, "", typed_max);
  bool right =
      answered && typed[0] && crypto_pwhash_str_verify(hash, typed, std::strlen(typed)) == 0;
  sodium_memzero(typed, sizeof typed);
  if (!right && answered) msg_status(" \xFE    Incorrect Password    \xFE ", 0, 0, 1);
  return right ? 1 : 0;
}

int32_t acc_set_supervisor_password(const char *password) {
  if (!password || !*password) return up_store_set(nullptr, setting_key, nullptr);
  if (!sodium_ready()) return 1;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password, std::strlen(password), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return 1;
  return up_store_set(nullptr, setting_key, hash);
}

}  // extern "C"
