// Secret settings ("CC PASSWORD"): the stores keep them sealed under a key that lives in a file
// of its own beside the store, readable by its owner only, so that neither the company database
// nor the folder store (nor a copy of either) holds them in the clear.
#pragma once
#include <cstddef>
#include <string>

// True for the name of a secret setting (case-blind).
bool up_secret_setting(const char *key);
// Seals value as the text the store keeps for setting key, under the key file of folder (made
// when missing). False when no key can be had: then nothing may be stored.
bool up_secret_seal(const std::string &folder, const char *key, const char *value,
                    std::string *stored);
// The value of a stored text of setting key. A text that is not sealed (stored before secrets
// were sealed) is the value itself, with *sealed false. False when a sealed text does not open
// (another key, or changed): the value is then "".
bool up_secret_open(const std::string &folder, const char *key, const std::string &stored,
                    std::string *value, bool *sealed);
// Overwrites what held a secret.
void up_secret_wipe(std::string *text);
void up_secret_wipe(void *bytes, size_t n);
