// The station's point-of-sale preferences: the receipt printer and its cash drawer, the pole
// display and its serial port, the scanner's lead-in and the card settings, read into the
// point-of-sale fields of the work space's printers block.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "biz/cardpay.h"
#include "common/printers.h"
#include "device_text.h"
#include "global_block.h"
#include "pws.h"
#include "record.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

constexpr int16_t system_defaults_slot = 10;
constexpr int16_t prefs_element = 45;  // field 2: the company's preferences text
constexpr unsigned char sub_item = 0xFE;
constexpr unsigned char comma_in_line = 0xFD;

// The module is released with the holder.
struct held_record {
  explicit held_record(memory_module *m) : m_(m) {}
  ~held_record() {
    if (m_) rcdmp(m_);
  }
  held_record(const held_record &) = delete;
  held_record &operator=(const held_record &) = delete;
  memory_module *get() const { return m_; }

 private:
  memory_module *m_;
};

void copy_text(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// The value of key: from after it to the first comma, at most max characters; found tells
// whether the key is there at all.
std::string value_of(const std::string &text, const char *key, size_t max, bool *found = nullptr) {
  const size_t at = text.find(key);
  if (found) *found = at != std::string::npos;
  if (at == std::string::npos) return "";
  const size_t from = at + std::strlen(key);
  std::string v = text.substr(from, std::min(max, text.size() - from));
  const size_t comma = v.find(',');
  if (comma != std::string::npos) v.resize(comma);
  return v;
}

std::string item(const std::string &v, int n) {
  size_t from = 0;
  for (int i = 0; i < n; ++i) {
    from = v.find(char(sub_item), from);
    if (from == std::string::npos) return "";
    ++from;
  }
  const size_t to = v.find(char(sub_item), from);
  return v.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Decimal byte codes separated by 0xFE into out (room bytes and the NUL after them); codes
// beyond the room are dropped -> how many were stored.
uint16_t codes_of(const std::string &v, uint8_t *out, size_t room) {
  size_t n = 0;
  if (!v.empty()) {
    size_t from = 0;
    while (n < room) {
      const size_t to = v.find(char(sub_item), from);
      const std::string one =
          v.substr(from, to == std::string::npos ? std::string::npos : to - from);
      out[n++] = str_to_byte(one.c_str());
      if (to == std::string::npos) break;
      from = to + 1;
    }
  }
  out[n] = 0;
  return uint16_t(n);
}

std::string setting(memory_module *defaults, int32_t scope, const char *key, int32_t max) {
  char buf[256] = "";
  up_setting(defaults, scope, key, buf, std::min<int32_t>(max, sizeof buf - 1));
  return buf;
}

// The current database's file name, as the preferences' key carries it.
std::string database_file_name(int16_t db) {
  memory_module *paths = globals_block()->pathnames_mmd;
  const std::string path = paths ? ptr_element(paths, 1, db) : "";
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" {

void pos_read_prefs(int16_t db, memory_module *defaults, char *out, int32_t max) {
  if (!out || max <= 0) return;
  out[0] = 0;
  const std::string key = "POS PREFS " + database_file_name(db);
  acc_station_get(key.c_str(), out, max);
  if (!out[0] && defaults) copy_text(out, size_t(max) + 1, ptr_element(defaults, 2, prefs_element));
}

void pos_apply_prefs(printer_state *ps, const char *prefs_text, memory_module *defaults) {
  if (!ps) return;
  const std::string text(prefs_text ? prefs_text : "");
  ps->receipt_invoice = text.find("IS=S") != std::string::npos ? 1 : 0;
  bool found = false;
  const std::string printer = value_of(text, "PP=", 39, &found);
  copy_text(ps->receipt_printer, sizeof ps->receipt_printer, found ? printer : "pos");

  const std::string port = value_of(text, "PD=", 299, &found);
  ps->pole_port = found ? pos_open_pole_port(port.c_str()) : -1;
  if (ps->pole_port >= 0) {
    const std::string line = value_of(text, "PDS=", 99, &found);
    if (found) pos_set_serial(ps->pole_port, line.c_str());
  }

  ps->pole_seq1_len = codes_of(value_of(text, "PD1=", 99), ps->pole_seq1, 5);
  ps->pole_seq2_len = codes_of(value_of(text, "PD4=", 99), ps->pole_seq2, 5);
  ps->pole_seq3_len = codes_of(value_of(text, "PD5=", 99), ps->pole_seq3, 5);
  ps->drawer_len = codes_of(value_of(text, "OD=", 99), ps->drawer_codes, 19);
  ps->pole_lines = str_to_int(value_of(text, "PD6=", 99).c_str());
  ps->pole_width = str_to_int(value_of(text, "PD7=", 99).c_str());
  // One width for every line the display is sent, within the room of the lines kept.
  if (ps->pole_width > pos_pole_width_max) {
    msg_status(("Pole display: lines of " + std::to_string(ps->pole_width) +
                " characters are cut to " + std::to_string(pos_pole_width_max))
                   .c_str(),
               0, 0, 0);
    ps->pole_width = pos_pole_width_max;
  }
  if (ps->pole_width < 0) ps->pole_width = 0;

  std::string idle = value_of(text, "PDI=", 99);
  std::replace(idle.begin(), idle.end(), char(comma_in_line), ',');
  copy_text(ps->pole_idle1, sizeof ps->pole_idle1, item(idle, 0));
  copy_text(ps->pole_idle2, sizeof ps->pole_idle2, item(idle, 1));

  const std::string prefix = setting(defaults, -1, "BARCODE PREFIX", 9);
  const std::string lead = value_of(text, "WL=", 1);
  ps->wedge_lead[0] = !lead.empty() ? lead[0] : !prefix.empty() ? prefix[0] : '^';
  ps->wedge_lead[1] = 0;
  copy_text(ps->barcode_prefix, sizeof ps->barcode_prefix, prefix);
  copy_text(ps->barcode_suffix, sizeof ps->barcode_suffix,
            setting(defaults, -1, "BARCODE SUFFIX", 9));
  copy_text(ps->cc_market_type, sizeof ps->cc_market_type,
            setting(defaults, 0, "CC MARKET TYPE", 3));
  copy_text(ps->cc_clerk, sizeof ps->cc_clerk, setting(defaults, 0, "CC CLERK", 19));

  char id[11] = "";
  acc_station_get("CASH REGISTER ID", id, 10);
  for (char *c = id; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  copy_text(ps->cash_register_id, sizeof ps->cash_register_id, id);
}

void pos_setup(PWS *w) {
  PWS *caller = pws_preamble();
  if (!w) w = caller;
  if (!w) return;
  auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  if (!ps) return;
  const int16_t db = int16_t(w->db_number);
  held_record defaults(rcone(db, system_defaults_slot));
  std::string prefs(4001, '\0');
  pos_read_prefs(db, defaults.get(), prefs.data(), 4000);
  pos_apply_prefs(ps, prefs.c_str(), defaults.get());
  pos_card_reset();
  card_init(nullptr);
}

}  // extern "C"
