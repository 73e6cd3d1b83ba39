// superhelp and its typed wrappers: F1 or a double click on a prompt that holds a record
// reference opens the search screen of the prompt's document type, on the record the prompt's
// link or text names, and writes back what the screen hands back.
#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "get/items.h"
#include "get/name_file.h"
#include "get/names.h"
#include "get/superhelp.h"
#include "record/index_key.h"
#include "record/index_search.h"

namespace {

// The help types of superhelp (its second argument).
enum help_type : uint16_t {
  h_gl = 1,
  h_inv,
  h_name,
  h_cust,
  h_vend,
  h_emp,
  h_invaux,
  h_pi,
  h_piv,
  h_po,
  h_so,
  h_cd,
  h_si,
  h_pj,
  h_tt,
  h_cr,
  h_siv,
  h_gj,
  h_by_word = 0xFFFF,
};

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

std::string cut_before(const std::string &s, char c) {
  return s.substr(0, s.find(c));
}

// The file of the record at dma, 0 when it cannot be read; *flags (may be null) gets its
// fixed-width flag word at item (u16).
uint16_t file_of(int16_t db, int64_t dma, int16_t item = 0, uint16_t *flags = nullptr) {
  if (!dma) return 0;
  module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  if (!r) return 0;
  if (flags) *flags = static_cast<uint16_t>(fld_dint(r.get(), item, 2));
  return acc_rec_fileno(r.get());
}

bool is_file(int16_t db, uint16_t file, const char *table) {
  return file && file == dadfil(db, table);
}

// A key search whose exact match becomes the handed record. An empty text hands nothing on:
// the flag an earlier search left is not taken for this one's.
bool key_search(PWS *w, int16_t db, const char *table, const std::string &text,
                bool names_by_key = false) {
  get_ui_clear(ix_exact_bit);
  bool exact = false;
  std::string key;
  const int64_t dma = get_help_search(db, table, 1, text, &exact, &key);
  if (exact || (names_by_key && dma && key == text)) {
    w->handoff_dma = dma;
    return true;
  }
  return false;
}

// The walk of a document index by number for the document whose party (the field-2 link of
// the record its field-1 link names) is the one open_arg holds. Ends after the last element
// with the typed key, and after get_help_walk_max of them.
void party_walk(PWS *w, int16_t db, const char *table, int16_t index, const std::string &text) {
  w->handoff_dma = 0;
  const uint16_t file = get_table_file(db, table, -1);
  module_ptr h(file ? idx_open(db, static_cast<int16_t>(file), index) : nullptr);
  const uint8_t *desc = h ? ix_handle_desc(h.get()) : nullptr;
  if (!desc || text.empty()) return;
  const uint32_t k = ix_desc_key_length(desc);
  const size_t n = std::min<size_t>(text.size(), k);
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, text.data(), n);
  const int64_t party = globals_block()->open_arg;
  for (int pass = 0; pass < get_help_walk_max; ++pass) {
    // The first element at the key, then each one after the element reached.
    const int64_t dma = pass == 0 ? ixbest(db, h.get(), element) : ixstep(db, h.get(), element, 1);
    w->handoff_dma = dma;
    if (!dma) return;
    // The typed key, exactly: a longer key or another one ends the walk.
    const bool same = std::memcmp(element, text.data(), n) == 0 &&
                      std::all_of(element + n, element + k, [](uint8_t b) { return b == 0; });
    if (!same) return;
    module_ptr doc(rcred(db, low_word(dma), high_word(dma)));
    const int64_t link = doc ? fld_dint(doc.get(), 1, 1) : 0;
    module_ptr linked(link ? rcred(db, low_word(link), high_word(link)) : nullptr);
    if (!linked) return;
    if (fld_dint(linked.get(), 2, 1) == party) return;
  }
  w->handoff_dma = 0;
}

// An item number with an auxiliary number after its '.': the auxiliary record under the item,
// else one without an item, else the item. -> the screen.
std::string item_and_aux(PWS *w, int16_t db, const std::string &text) {
  const std::string item_part = cut_before(text, '.');
  const std::string rest = text.substr(text.find('.') + 1);
  bool exact = false;
  get_ui_clear(ix_exact_bit);
  const int64_t item = get_help_search(db, get_item_table, 1, item_part, &exact);
  if (!exact) return "Inventory";
  const uint16_t file = get_table_file(db, get_aux_table, -1);
  module_ptr h(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  const uint8_t *desc = h ? ix_handle_desc(h.get()) : nullptr;
  if (desc && !rest.empty()) {
    // The auxiliary keys hold the number in their first bytes and the item's address after
    // them; the kind and location that follow are any.
    for (const int64_t under : {item, int64_t{0}}) {
      uint8_t element[ix_element_max + 16] = {};
      const size_t n = std::min<size_t>(rest.size(), get_aux_key_item);
      std::memcpy(element, rest.data(), n);
      put_i64le(element + get_aux_key_item, under);
      const int64_t dma = ixbest(db, h.get(), element);
      const bool same =
          dma && std::memcmp(element, rest.data(), n) == 0 &&
          std::all_of(element + n, element + get_aux_key_item, [](uint8_t b) { return b == 0; }) &&
          get_i64le(element + get_aux_key_item) == under;
      if (same) {
        w->handoff_dma = dma;
        return "InventoryAux";
      }
    }
  }
  key_search(w, db, get_item_table, item_part);
  return "Inventory";
}

int32_t by_type(PWS *w, uint16_t db, uint16_t type) {
  if (!get_help_asked(w)) return get_key_help;
  const int16_t d = static_cast<int16_t>(db);
  std::string text(w->input_buf, strnlen(w->input_buf, get_help_text_max));
  text = upper(get_trimmed(text));
  if (text.empty()) w->handoff_dma = 0;
  std::string screen_name;
  int name_kind = 0;
  const std::string arg =
      upper(get_trimmed(std::string(w->func_arg, strnlen(w->func_arg, sizeof w->func_arg))));
  switch (type) {
    case h_gl:
      if (arg == "JOB") {
        screen_name = "Job";
        key_search(w, d, get_job_table, cut_before(text, '+'));
      } else {
        screen_name = "GL";
        key_search(w, d, get_gl_table, cut_before(text, '.'));
      }
      break;
    case h_inv:
      if (text.find('.') != std::string::npos) {
        screen_name = item_and_aux(w, d, text);
      } else {
        screen_name = "Inventory";
        key_search(w, d, get_item_table, text);
      }
      break;
    case h_invaux:
      if (text.find('.') != std::string::npos) {
        screen_name = item_and_aux(w, d, text);
      } else {
        screen_name = "InventoryAux";
        bool exact = false;
        get_ui_clear(ix_exact_bit);
        if (!text.empty()) w->handoff_dma = get_help_search(d, get_aux_table, 1, text, &exact);
      }
      break;
    case h_name:
    case h_cust:
    case h_vend:
    case h_emp:
      screen_name = type == h_name ? "Name" : type == h_cust ? "AR" : type == h_vend ? "AP" : "Emp";
      name_kind = type == h_name ? 0 : type - h_name;
      key_search(w, d, get_name_table, text, true);
      break;
    case h_pi: {
      w->handoff_dma = get_help_stored(w);
      screen_name = is_file(d, file_of(d, w->handoff_dma), "SI") ? "SI" : "PI";
      break;
    }
    case h_piv:
      screen_name = "PI";
      party_walk(w, d, "PI", 4, text);
      break;
    case h_siv:
      screen_name = "SI";
      party_walk(w, d, "SI", 1, text);
      break;
    case h_po:
      w->handoff_dma = get_help_stored(w);
      screen_name = "PO";
      break;
    case h_so: {
      w->handoff_dma = get_help_stored(w);
      uint16_t flags = 0;
      screen_name = file_of(d, w->handoff_dma, -14, &flags) && (flags & 0x20) ? "Quote" : "SO";
      break;
    }
    case h_si: {
      w->handoff_dma = get_help_stored(w);
      uint16_t flags = 0;
      const uint16_t file = file_of(d, w->handoff_dma, -14, &flags);
      screen_name = "SI";
      if (is_file(d, file, "CR"))
        screen_name = "CR";
      else if (file && !is_file(d, file, "SI"))
        screen_name = "PI";
      else if (file && (flags & (0x100 | 0x20)))
        screen_name = "ARMEMO";
      break;
    }
    case h_cd:
    case h_cr: {
      w->handoff_dma = get_help_stored(w);
      const char *own = type == h_cd ? "CD" : "CR";
      const char *other = type == h_cd ? "CR" : "CD";
      const uint16_t file = file_of(d, w->handoff_dma);
      // A stored record of another file opens that file's screen; the "cd" help also searches
      // the "cr" index then, the "cr" help stays on its own.
      const bool foreign = file && !is_file(d, file, own);
      screen_name = foreign ? other : own;
      const char *table = type == h_cd && foreign ? "CR" : own;
      if (!key_search(w, d, table, text) && type == h_cd) {
        screen_name = "PJ";
        key_search(w, d, "PJ", text);
      }
      break;
    }
    case h_pj:
      screen_name = "PJ";
      key_search(w, d, "PJ", text);
      break;
    case h_tt:
      w->handoff_dma = get_help_stored(w);
      if (!w->handoff_dma) return 0;
      screen_name = "TimeTicket";
      break;
    case h_gj:
      w->handoff_dma = get_help_stored(w);
      screen_name = "GJ";
      key_search(w, d, "GJ", text);
      break;
    default:
      return 0;
  }
  get_help_open(w, screen_name, name_kind, help_text::after_bracket, true);
  return 1;
}

struct type_word {
  const char *word;
  const char *screen;
  int name_kind;
};
const type_word type_words[] = {
    {"AP", "AP", get_kind_vendor},
    {"AR", "AR", get_kind_customer},
    {"EMP", "Emp", get_kind_employee},
    {"NAME", "Name", 0},
    {"CD", "CD", 0},
    {"CR", "CR", 0},
    {"GJ", "GJ", 0},
    {"GL", "GL", 0},
    {"JOB", "Job", 0},
    {"INVENTORYAUX", "InventoryAux", 0},
    {"INVAUX", "InventoryAux", 0},
    {"INVENTORY", "Inventory", 0},
    {"IC", "IC", 0},
    {"LOT", "LOT", 0},
    {"PI", "PI", 0},
    {"PJ", "PJ", 0},
    {"PO", "PO", 0},
    {"SI", "SI", 0},
    {"SO", "SO", 0},
    {"QUOTE", "Quote", 0},
    {"TIMETICKET", "TimeTicket", 0},
    {"TT", "TimeTicket", 0},
    {"TJ", "TJ", 0},
};

// Help type -1: the type word in input_buf names the screen; nothing is searched and the
// record already in handoff_dma is handed on. A word not in the table opens nothing.
int32_t by_word(PWS *w) {
  for (const type_word &t : type_words) {
    if (std::strcmp(w->input_buf, t.word) != 0) continue;
    get_help_open(w, t.screen, t.name_kind, help_text::after_bracket, true);
    return 1;
  }
  return 0;
}

int32_t wrapped(uint16_t type) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  return superhelp(w->db_number, type);
}

}  // namespace

extern "C" {

int32_t superhelp(uint16_t db, uint16_t type) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::search_help);
  if (type == h_by_word) return by_word(w);
  if (type < h_gl || type > h_gj) return 0;
  return by_type(w, db, type);
}

int32_t shelp_gl() {
  return wrapped(h_gl);
}
int32_t shelp_inv() {
  return wrapped(h_inv);
}
int32_t shelp_name() {
  return wrapped(h_name);
}
int32_t shelp_cust() {
  return wrapped(h_cust);
}
int32_t shelp_vend() {
  return wrapped(h_vend);
}
int32_t shelp_emp() {
  return wrapped(h_emp);
}
int32_t shelp_invaux() {
  return wrapped(h_invaux);
}
int32_t shelp_pi() {
  return wrapped(h_pi);
}
int32_t shelp_piv() {
  return wrapped(h_piv);
}
int32_t shelp_po() {
  return wrapped(h_po);
}
int32_t shelp_so() {
  return wrapped(h_so);
}
int32_t shelp_cd() {
  return wrapped(h_cd);
}
int32_t shelp_si() {
  return wrapped(h_si);
}
int32_t shelp_siv() {
  return wrapped(h_siv);
}
int32_t shelp_pj() {
  return wrapped(h_pj);
}
int32_t shelp_tt() {
  return wrapped(h_tt);
}
int32_t shelp_cr() {
  return wrapped(h_cr);
}
int32_t shelp_gj() {
  return wrapped(h_gj);
}

}  // extern "C"
