// Secret settings: sealed with XChaCha20-Poly1305 under a 32-byte key kept in "USERPREFS.KEY"
// beside the store (mode 0600), the setting's name bound to the sealed text so that it cannot
// be moved to another setting. The stored text is "$seal1$" and the nonce and the sealed bytes
// in hexadecimal.
#include "secret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rt/userprefs.h"

namespace {

constexpr char seal_prefix[] = "$seal1$";
constexpr size_t key_bytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t tag_bytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t value_max = 4000;  // longest secret text

constexpr const char *secret_settings[] = {"CC PASSWORD"};

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The setting's name as the sealed text binds it: upper case.
std::string bound_name(const char *key) {
  std::string s = key ? key : "";
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool read_key(int fd, unsigned char *key) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(key_bytes))
    return false;
  // A key file others could read is closed to them (as far as its owner may).
  if (st.st_mode & 077) (void)fchmod(fd, 0600);
  size_t got = 0;
  while (got < key_bytes) {
    const ssize_t n = read(fd, key + got, key_bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The key of the store in folder; made when missing (written whole to a file of its own and
// linked into place, so that two workstations making it at once end with one key).
bool store_key(const std::string &folder, unsigned char *key, bool make) {
  if (folder.empty() || !sodium_ready()) return false;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += up_secret_key_file_name;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      const bool ok = read_key(fd, key);
      close(fd);
      if (!ok) sodium_memzero(key, key_bytes);
      return ok;
    }
    if (errno != ENOENT || !make) return false;
    std::string tmp = path + ".XXXXXX";
    const int t = mkostemp(tmp.data(), O_CLOEXEC);  // made 0600
    if (t < 0) return false;
    unsigned char fresh[key_bytes];
    randombytes_buf(fresh, sizeof fresh);
    const bool written =
        write(t, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && fsync(t) == 0;
    sodium_memzero(fresh, sizeof fresh);
    close(t);
    const bool linked = written && link(tmp.c_str(), path.c_str()) == 0;
    const int link_errno = errno;
    unlink(tmp.c_str());
    if (!written || (!linked && link_errno != EEXIST)) return false;
    // Linked, or another workstation's came first: read the one in place.
  }
  return false;
}

}  // namespace

bool up_secret_setting(const char *key) {
  if (!key) return false;
  const std::string k = bound_name(key);
  for (const char *s : secret_settings)
    if (k == s) return true;
  return false;
}

bool up_secret_seal(const std::string &folder, const char *key, const char *value,
                    std::string *stored) {
  stored->clear();
  const size_t len = std::strlen(value);
  if (len > value_max) return false;
  unsigned char k[key_bytes];
  if (!store_key(folder, k, true)) return false;
  const std::string ad = bound_name(key);
  unsigned char nonce[nonce_bytes];
  randombytes_buf(nonce, sizeof nonce);
  std::string sealed(nonce_bytes + len + tag_bytes, '\0');
  auto *out = reinterpret_cast<unsigned char *>(sealed.data());
  std::memcpy(out, nonce, nonce_bytes);
  unsigned long long sealed_len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      out + nonce_bytes, &sealed_len, reinterpret_cast<const unsigned char *>(value), len,
      reinterpret_cast<const unsigned char *>(ad.data()), ad.size(), nullptr, nonce, k);
  sodium_memzero(k, sizeof k);
  std::string hex(2 * sealed.size() + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), out, sealed.size());
  hex.pop_back();
  *stored = seal_prefix + hex;
  return true;
}

bool up_secret_open(const std::string &folder, const char *key, const std::string &stored,
                    std::string *value, bool *sealed) {
  up_secret_wipe(value);
  *sealed = stored.compare(0, sizeof seal_prefix - 1, seal_prefix) == 0;
  if (!*sealed) {
    *value = stored;
    return true;
  }
  const std::string hex = stored.substr(sizeof seal_prefix - 1);
  std::string bin(hex.size() / 2, '\0');
  size_t bin_len = 0;
  auto *b = reinterpret_cast<unsigned char *>(bin.data());
  if (sodium_hex2bin(b, bin.size(), hex.data(), hex.size(), nullptr, &bin_len, nullptr) != 0 ||
      bin_len != hex.size() / 2 || bin_len < nonce_bytes + tag_bytes)
    return false;
  unsigned char k[key_bytes];
  if (!store_key(folder, k, false)) return false;
  const std::string ad = bound_name(key);
  std::string plain(bin_len - nonce_bytes - tag_bytes, '\0');
  unsigned long long plain_len = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char *>(plain.data()), &plain_len, nullptr, b + nonce_bytes,
      bin_len - nonce_bytes, reinterpret_cast<const unsigned char *>(ad.data()), ad.size(), b, k);
  sodium_memzero(k, sizeof k);
  if (rc != 0) return false;
  plain.resize(plain_len);
  *value = std::move(plain);
  return true;
}

void up_secret_wipe(std::string *text) {
  if (!text) return;
  if (!text->empty()) sodium_memzero(text->data(), text->size());
  text->clear();
}

void up_secret_wipe(void *bytes, size_t n) {
  if (bytes && n) sodium_memzero(bytes, n);
}
