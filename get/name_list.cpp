// The name list: names fed row by row into the work space's pick-list block from the name
// indexes, filtered by kind, dormancy, status and the privacy of employees, while the list
// window runs; the two sides meet only through the block's handshake word.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "get/accounts.h"
#include "get/names.h"
#include "record/index_search.h"

namespace {

constexpr int columns = 7;
const char *const titles[columns] = {"ID No.", "", "Name", "Address", "City", "St", "Zip"};
constexpr uint16_t widths[columns] = {100, 15, 250, 150, 100, 25, 65};
constexpr char red_star[] = "{{s=24,v5,c=red}}*{{s=,v-5,c=}}";
constexpr uint32_t key_text_width = 12;  // the text segment of the name indexes
constexpr uint32_t kind_word_at = 12;    // the name's flag word in an index-2 key
constexpr int most_shortenings = 64;     // the pattern loses two characters at each

void fill_layout(db_pick_block &pb) {
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  pb.flags = db_pick_setup;
  pb.columns = columns;
  pb.rows_shown = 22;
  for (int i = 0; i < columns; ++i) {
    pb.titles[i] = titles[i];
    pb.widths[i] = widths[i];
    pb.attributes[i] = i == 0 ? 0x812 : 0x12;
  }
}

// The dormant and kind bits of the name's flag word (and of index-2 keys) for a kind.
struct kind_bits {
  uint16_t dormant = 0;         // in index-2 keys
  uint16_t kind = 0;            // in index-2 keys
  uint16_t record_dormant = 0;  // in the name record's flag word
};

kind_bits bits_of(int32_t kind) {
  switch (kind) {
    case get_kind_vendor:
      return {get_name_vendor_dormant, get_name_vendor, get_name_vendor_dormant};
    case get_kind_customer:
      return {get_name_customer_dormant, get_name_customer, get_name_customer_dormant};
    case get_kind_employee:
      return {get_name_employee_dormant, get_name_employee, get_name_employee_dormant};
    case get_kind_fourth:
      return {get_name_fourth_dormant, get_name_fourth, get_name_fourth_dormant};
    default:
      return {};
  }
}

uint16_t flag_word(memory_module *name) {
  return static_cast<uint16_t>(fld_dint(name, -2, 2));
}

bool inactive(memory_module *name) {
  char status[40];
  str_copy(get_element(name, 14, 1).c_str(), status, sizeof status - 1);
  str_trim(status);
  return str_compare_nocase(status, "INACTIVE") == 0;
}

// An employee's name (its field 3 links the employee record) is listed, while the station
// keeps employees private, only to a user who may see employees: in every list, whatever kind
// it was asked for, so that no list of all names shows them either.
bool hidden_employee(memory_module *name) {
  if (!(globals_block()->privacy_flags.load() & gb_privacy_employees)) return false;
  const int64_t employee = fld_dint(name, 3, 1);
  return employee && !acc_employee_allowed(employee);
}

std::string text_of(memory_module *name, int16_t field, size_t most = 0) {
  std::string s = get_element(name, field, 1);
  if (most && s.size() > most) s.resize(most);
  return s;
}

class feeder {
 public:
  feeder(name_lookup &l, bool index2_only) : l_(l), pb_(l.w->pick_list), only2_(index2_only) {}

  // One pass over the indexes with pattern p in mode; false when the window wants no more.
  bool pass(const std::string &p, int16_t mode, int *listed) {
    const int order[3] = {1, 0, 2};
    for (int k = 0; k < (only2_ ? 1 : 3); ++k) {
      const int idx = order[k];
      memory_module *h = l_.f.index[idx].get();
      if (!h) continue;
      if (idx == 0) {
        l_.w->pws_flags6 |= pws6_wild_skip;  // index 1 is read whole
      } else {
        l_.w->pws_flags6 &= ~pws6_wild_skip;
      }
      const bool more = scan(h, idx, p, mode, listed);
      l_.w->pws_flags6 &= ~pws6_wild_skip;
      if (!more) return false;
    }
    return true;
  }

 private:
  bool scan(memory_module *h, int idx, const std::string &p, int16_t mode, int *listed) {
    ix_wild_block wb{};
    wb.handle = h;
    uint32_t n = 0;
    for (char c : p) {
      if (c == ' ') continue;
      if (n == key_text_width) {
        wb.pattern[n] = '*';
        break;
      }
      wb.pattern[n++] = static_cast<uint8_t>(c);
    }
    while (int64_t r = idxwld(l_.f.db, &wb)) {
      if (pb_.handshake & db_hs_no_more) {
        pb_.handshake |= db_hs_feed_done;
        return false;
      }
      if (ctrlc()) return false;
      if (!wanted_key(h, idx, wb.key, mode)) continue;
      module_ptr name = get_read_name(l_.f, r);
      if (!name) break;
      bool marked = false;
      if (!wanted_name(name.get(), mode, &marked)) continue;
      if (db_pick_has(&pb_, low_word(r), high_word(r))) continue;
      add_row(name.get(), r, marked);
      ++*listed;
    }
    return true;
  }

  bool wanted_key(memory_module *h, int idx, const uint8_t *key, int16_t mode) {
    if (only2_ && index_sub(h, key) > 1) return false;  // each name once
    if (idx != 1 || l_.kind == get_kind_any || !key) return true;
    const uint16_t word = get_u16le(key + kind_word_at);
    const kind_bits kb = bits_of(l_.kind);
    if (!l_.b->show_dormant && (word & kb.dormant)) return false;
    if (mode == get_mode_kind && !(word & kb.kind)) return false;
    if (mode == get_mode_other && (word & kb.kind)) return false;
    return true;
  }

  bool wanted_name(memory_module *name, int16_t mode, bool *marked) {
    const uint16_t flags = flag_word(name);
    if (l_.kind != get_kind_any) {
      if (!l_.b->show_dormant && ((flags & bits_of(l_.kind).record_dormant) || inactive(name)))
        return false;
      if (l_.kind != get_kind_fourth || get_element(name, 12, 1) == "Y") {
        if (get_name_is(name, l_.kind)) {
          if (mode == get_mode_other) return false;
          *marked = true;
        } else if (mode == get_mode_kind) {
          return false;
        }
      } else {
        *marked = true;
      }
    } else if (!l_.b->show_dormant && ((flags & get_name_dormant) || inactive(name))) {
      return false;
    }
    if (hidden_employee(name)) return false;
    if ((l_.flags & get_nam_no_links) && fld_dint_count(name, 1) > 0) return false;
    return true;
  }

  void add_row(memory_module *name, int64_t dma, bool marked) {
    const std::string cells[columns] = {
        text_of(name, 1), marked ? red_star : "", text_of(name, 2), text_of(name, 4),
        text_of(name, 5), text_of(name, 6, 2),    text_of(name, 7)};
    for (int i = 0; i < columns; ++i) pb_.texts[i] = cells[i].c_str();
    pb_.row_dma = dma;
    db_pick_add(&pb_);
    for (int i = 0; i < columns; ++i) pb_.texts[i] = nullptr;
  }

  name_lookup &l_;
  db_pick_block &pb_;
  bool only2_;
};

bool kwt_only(get_data *b) {
  if (b->kwt_only < 0) {
    char text[4] = "";
    up_setting(nullptr, 0, "KWT ONLY", text, sizeof text - 1);
    b->kwt_only = text[0] == 'Y' ? 1 : 0;
  }
  return b->kwt_only == 1;
}

}  // namespace

int64_t get_name_list(name_lookup &l, const std::string &typed) {
  trace_scope t(get_trace::name_list);
  db_pick_block &pb = l.w->pick_list;
  const std::string text = typed.substr(0, get_list_text_max);
  std::string pattern = text;
  if (pattern.empty() || pattern.back() != '*') pattern += '*';
  const bool only2 = text.empty() || text[0] == '*';
  fill_layout(pb);
  reset_ctrlc();
  db_pick_start(&pb);
  if (!(pb.flags & db_pick_running)) {
    msg_show(0, "The name list could not be opened.");
    return 0;
  }
  feeder feed(l, only2);
  int16_t mode = l.b->kind_mode;
  bool more = true;
  while (more) {
    std::string p = pattern;
    for (int tries = 0; more && tries < most_shortenings; ++tries) {
      int listed = 0;
      more = feed.pass(p, mode, &listed);
      if (!more || listed) break;
      if (p[0] == '*' || (p.size() > 1 && p[1] == '*') || p.size() <= 3) break;
      p.resize(p.size() - 2);  // the '*' and the last typed character, then as a prefix
      p += '*';
    }
    if (!more || mode != get_mode_kind || kwt_only(l.b)) break;
    mode = get_mode_other;  // then the names not of the kind, from the typed text again
  }
  // The end of the feed is the same for every list of the lookups.
  return get_pick_end(l.w);
}
