// The inventory directory: items (or, in auxiliary mode, auxiliary records) fed into the pick
// list from the inventory indexes, with their quantities, filtered by category, dormancy and
// what is on hand, the item's auxiliary records listed under it, and the remote rows of the
// pipe service in their place when the work space asks for them.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "get/accounts.h"
#include "get/item_dir.h"
#include "get/items.h"
#include "record/index_search.h"

namespace {

constexpr uint32_t text_cell = 0x12;
constexpr uint32_t quantity_cell = 0x4882;
const pick_column aux_columns[] = {{"Invent Aux#", 150, text_cell},
                                   {"Description", 120, text_cell},
                                   {"Serial#", 80, text_cell},
                                   {"Location", 80, text_cell},
                                   {"On Hand", 80, quantity_cell}};
const pick_column flower_columns[] = {{"Invent#", 100, text_cell},
                                      {"Type", 80, text_cell},
                                      {"Description", 200, text_cell},
                                      {"Available", 90, quantity_cell}};
const pick_column remote_columns[] = {
    {"Location", 100, text_cell}, {"Invent#", 120, text_cell},    {"Description", 180, text_cell},
    {"Part#", 120, text_cell},    {"On Hand", 80, quantity_cell}, {"Available", 80, quantity_cell}};
const pick_column plain_columns[] = {{"Invent#", 140, text_cell},
                                     {"Description", 200, text_cell},
                                     {"Part#", 140, text_cell},
                                     {"On Hand", 80, quantity_cell},
                                     {"Available", 80, quantity_cell}};

// Text widths of the key segments the patterns are laid over.
constexpr uint32_t item_key_widths[5] = {20, 30, 20, 12, 20};
constexpr int16_t labor_key = 1;  // the labor bit at the head of an index-5 key
constexpr size_t description_max = 41;
constexpr size_t location_max = 19;
constexpr size_t aux_number_max = 20;
constexpr char dormant_mark[] = "[DORMANT] ";

enum class layout { aux, flower, plain };

std::string upper(std::string s) {
  std::vector<char> b(s.begin(), s.end());
  b.push_back(0);
  str_upper(b.data());
  return b.data();
}

bool contains(const std::string &text, const std::string &part) {
  return !part.empty() && !text.empty() && str_find(text.c_str(), part.c_str()) > 0;
}

bool word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

// Whether a text holds the word: anywhere, or (whole) only between non-word characters.
bool text_has(const std::string &text, const std::string &word, bool whole) {
  if (word.empty()) return true;
  const std::string t = upper(text), w = upper(word);
  for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
    if (!whole) return true;
    const bool left = at == 0 || !word_char(t[at - 1]);
    const size_t end = at + w.size();
    if (left && (end == t.size() || !word_char(t[end]))) return true;
  }
  return false;
}

// Whether any text field of the record holds the word.
bool record_has(memory_module *r, const std::string &word, bool whole) {
  int32_t first_missing = 0;
  CountFields(0, 0, 0, r, &first_missing, nullptr, nullptr, nullptr);
  for (int16_t f = 1; f < first_missing; ++f) {
    const char *t = fld_text(r, f, 0);
    std::string all;
    for (; *t; ++t) all += static_cast<unsigned char>(*t) == 0xFF ? ' ' : *t;
    if (text_has(all, word, whole)) return true;
  }
  return false;
}

// One word of a word search: '$' whole words only, '!' must not occur.
struct search_word {
  std::string text;
  bool whole = false;
  bool absent = false;
};

class directory {
 public:
  directory(PWS *w, get_data *b, uint32_t flags) : w_(w), b_(b), flags_(flags) {}

  int64_t run(int16_t db, const char *text_in, int64_t aux_out[3]) {
    trace_scope t(get_trace::item_dir);
    if (aux_out) aux_out[0] = aux_out[1] = aux_out[2] = 0;
    std::string text = text_in ? text_in : "";
    if (text.size() > get_pattern_max) text.resize(get_pattern_max);
    set_filters();
    get_ui_set(get_ui_list);
    w_->pws_flags3 |= pws3_input_changed;

    const uint32_t f11 = w_->pws_flags11;
    const bool remote = (f11 & pws11_dir_remote) && !(f11 & pws11_dir_words);
    if (remote) w_->pws_flags11 &= ~pws11_dir_remote;  // one list; without a pipe, local rows
    if (remote && get_pipe_configured()) {
      if (!get_pick_begin(w_, remote_columns, 6)) return 0;
      get_remote_rows(w_, text);
      return get_pick_end(w_);
    }
    if (!get_open_inventory(db, &f_)) return 0;
    aux_mode_ = b_->aux_mode == 1;
    kind_ = aux_mode_ ? layout::aux : b_->dir_flower ? layout::flower : layout::plain;
    const bool began = kind_ == layout::aux      ? get_pick_begin(w_, aux_columns, 5)
                       : kind_ == layout::flower ? get_pick_begin(w_, flower_columns, 4)
                                                 : get_pick_begin(w_, plain_columns, 5);
    if (!began) return 0;
    words_ = (w_->pws_flags11 & pws11_dir_words) != 0;
    std::string pattern = words_ ? take_words(text) : upper(text);
    if (pattern.empty() || pattern.back() != '*') pattern += '*';
    lookup_item_ = b_->inv_dma[0];
    if (aux_mode_) location_ = get_document_location(w_, {"SO"});
    feed(pattern, text.size() < 2);
    const int64_t chosen = get_pick_end(w_);
    const auto it = aux_rows_.find(chosen);
    if (it == aux_rows_.end()) return chosen;
    if (aux_out) aux_out[it->second.role] = chosen;
    return it->second.item;
  }

 private:
  struct aux_row {
    int64_t item;
    int role;  // 0 serial, 1 lot, 2 location
  };

  void set_filters() {
    if (get_on_screen(w_, {"PO", "PI", "SO", "SI", "QUOTE"})) category_ = b_->inv_category_key;
    const uint32_t f2 = w_->pws_flags2;
    zero_filter_ =
        b_->dir_zero_on_hand && !(f2 & pws2_show_dormant) && get_on_screen(w_, {"SI", "SO"});
    if (!b_->dir_flower) return;
    // The item lookup marks the "/B" view with the input mark and "/C" with the blank bit; one
    // directory uses them up.
    if (f2 & pws2_input_mark) {
      category_ = "BOX";
      w_->pws_flags2 &= ~pws2_input_mark;
      zero_filter_ = false;
    } else if (f2 & pws2_blank) {
      category_ = "CASE";
      w_->pws_flags2 &= ~pws2_blank;
      zero_filter_ = false;
    } else if (!(f2 & pws2_show_dormant)) {
      category_ = "!BOX";
    }
  }

  // The word search's text: a leading '$' for whole words, then words split at ','. The first
  // must occur in the key; the scan itself reads every key.
  std::string take_words(std::string text) {
    if (!text.empty() && text[0] == '$') {
      whole_ = true;
      text.erase(0, 1);
    }
    size_t at = 0;
    bool first = true;
    while (at <= text.size()) {
      size_t comma = text.find(',', at);
      if (comma == std::string::npos) comma = text.size();
      std::string part = text.substr(at, comma - at);
      while (!part.empty() && part.front() == ' ') part.erase(0, 1);
      while (!part.empty() && part.back() == ' ') part.pop_back();
      if (first) {
        key_word_ = upper(part);
        first = false;
      } else if (!part.empty()) {
        search_word sw;
        sw.whole = whole_;
        while (!part.empty() && (part[0] == '$' || part[0] == '!')) {
          (part[0] == '$' ? sw.whole : sw.absent) = true;
          part.erase(0, 1);
        }
        sw.text = part;
        if (!sw.text.empty()) words_list_.push_back(sw);
      }
      at = comma + 1;
    }
    return "*";
  }

  void feed(std::string pattern, bool short_text) {
    for (;;) {
      listed_ = 0;
      if (!pass(pattern, short_text)) return;
      if (listed_ || words_ || pattern.size() < 2 || pattern[0] == '*' || pattern[1] == '*') return;
      pattern.resize(pattern.size() - 2);  // the '*' and the last character, then a prefix
      if (pattern.empty()) return;
      pattern += '*';
    }
  }

  // One pass over the indexes; false when the list wants no more.
  bool pass(const std::string &pattern, bool short_text) {
    if (aux_mode_) return scan(f_.aux_index[0].get(), pattern, get_dir_key_text);
    if (flags_ & get_dir_labor) return scan(f_.item_index[4].get(), pattern, 20, labor_key);
    const int count = short_text ? 1 : 5;
    for (int k = 0; k < count; ++k) {
      // Index 5 holds every item behind its labor bit: the others are read under 0.
      const int16_t fixed = k == 4 ? 0 : -1;
      if (!scan(f_.item_index[k].get(), pattern, item_key_widths[k], fixed)) return false;
    }
    return true;
  }

  // A scan of one index with the pattern over its text segment of width bytes; fixed >= 0 is
  // the byte that stands in front of the text in every key.
  bool scan(memory_module *h, const std::string &pattern, uint32_t width, int16_t fixed = -1) {
    if (!h) return true;
    ix_wild_block wb{};
    wb.handle = h;
    const uint32_t skip = fixed >= 0 ? 1 : 0;
    wb.pattern[0] = static_cast<uint8_t>(fixed);
    ix_wild_block text{};
    get_wild_pattern(&text, pattern, width);
    std::memcpy(wb.pattern + skip, text.pattern, sizeof wb.pattern - skip);
    const uint16_t key_len = index_sig(h);
    while (int64_t r = idxwld(f_.db, &wb)) {
      if ((w_->pick_list.handshake & db_hs_no_more) || ctrlc()) return false;
      if (db_pick_has(&w_->pick_list, low_word(r), high_word(r))) continue;
      if (!wb.key) continue;
      if (words_ && !key_has_word(wb.key, key_len)) continue;
      if (!(aux_mode_ ? aux_key(wb.key) && aux_record(r) : item_record(r))) continue;
    }
    return true;
  }

  // The key's bytes as a text (NULs as blanks) hold the search's first word.
  bool key_has_word(const uint8_t *key, uint16_t len) {
    std::string t;
    for (uint16_t i = 0; i < len; ++i) t += key[i] ? static_cast<char>(key[i]) : ' ';
    return key_word_.empty() || contains(t, key_word_);
  }

  bool aux_key(const uint8_t *key) {
    const int64_t item = get_i64le(key + get_dir_key_item);
    if (lookup_item_ && item && item != (lookup_item_ & ~int64_t(1))) return false;
    if (location_ && get_i64le(key + get_dir_key_location) != location_) return false;
    const uint8_t kind = key[get_dir_key_kind];
    const uint32_t f5 = w_->pws_flags5;
    if ((f5 & pws5_aux_serials) && !(kind & get_aux_serial)) return false;
    if ((f5 & pws5_aux_lots) && !(kind & get_aux_lot)) return false;
    if ((f5 & pws5_aux_locations) && !(kind & get_aux_location)) return false;
    return true;
  }

  bool words_match(memory_module *r) {
    for (const search_word &sw : words_list_)
      if (record_has(r, sw.text, sw.whole) == sw.absent) return false;
    return true;
  }

  // A serial record entered on another line of the current prompt (as its own value or in the
  // serial prompt after it) is not offered again.
  bool serial_in_use(int64_t dma) {
    const auto p = static_cast<int16_t>(w_->cur_prompt.load());
    const int32_t line = w_->cur_line.load();
    for (int16_t f : {p, static_cast<int16_t>(p + 1)}) {
      const int32_t n = fld_dint_count(nullptr, f);
      for (int32_t l = 1; l <= n && l <= 32767; ++l)
        if (l != line && fld_dint(nullptr, f, static_cast<int16_t>(l)) == dma) return true;
    }
    return false;
  }

  bool aux_record(int64_t dma) {
    module_ptr a = get_read_aux(f_, dma);
    if (!a) return false;
    const auto flags = static_cast<uint16_t>(fld_dint(a.get(), -2, 2));
    const bool dormant = flags & get_aux_dormant;
    if (dormant && !(w_->pws_flags2 & pws2_show_dormant)) return false;
    if ((flags & get_aux_serial) && serial_in_use(dma)) return false;
    if (!words_match(a.get())) return false;
    std::string description = (dormant ? dormant_mark : "") + get_element(a.get(), 5, 1);
    if (module_ptr item = get_read_item(f_, fld_dint(a.get(), 2, 0)))
      description += " (" + get_element(item.get(), 1, 1) + ")";
    std::string location;
    if (module_ptr loc = get_read_aux(f_, fld_dint(a.get(), 4, 0)))
      location = get_element(loc.get(), 1, 1).substr(0, location_max);
    const std::string cells[5] = {
        get_element(a.get(), 1, 1), description, get_element(a.get(), 3, 1), location,
        get_item_qty_text(static_cast<int32_t>(fld_dint(a.get(), -6, 4)))};
    if (!get_pick_row(w_, cells, 5, dma)) return false;
    ++listed_;
    return true;
  }

  bool item_record(int64_t dma) {
    module_ptr item = get_read_item(f_, dma);
    if (!item) return false;
    memory_module *r = item.get();
    const auto flags = static_cast<uint16_t>(fld_dint(r, -2, 2));
    const bool dormant = flags & get_item_dormant;
    if (dormant && !(w_->pws_flags2 & pws2_show_dormant)) return false;
    if ((flags & get_item_hidden_b) && (flags_ & get_dir_skip_hidden_b)) return false;
    if ((flags & get_item_hidden_a) && (flags_ & get_dir_skip_hidden_a)) return false;
    const std::string category = get_element(r, 26, 1);
    if (flags_ & get_dir_labor) {
      if ((flags & get_item_labor) != get_item_labor) return false;
    } else if (!get_category_passes(category_, category, true)) {
      return false;
    }
    if ((w_->pws_flags4 & pws4_category_arg) && w_->func_arg[0] &&
        str_collate(w_->func_arg, category.c_str()) != 0)
      return false;
    const int64_t on_hand = get_item_on_hand(r);
    if (zero_filter_ && on_hand == 0) return false;
    if (!words_match(r)) return false;
    std::string description = (dormant ? dormant_mark : "") + get_element(r, 2, 1);
    if (description.size() > description_max) description.resize(description_max);
    const std::string number = get_element(r, 1, 1);
    const std::string available = get_item_qty_text(get_item_available(f_.db, r, dma));
    bool fed;
    if (kind_ == layout::flower) {
      const std::string cells[4] = {number, category, description, available};
      fed = get_pick_row(w_, cells, 4, dma);
    } else {
      const std::string cells[5] = {number, description, get_element(r, 3, 1),
                                    get_item_qty_text(on_hand), available};
      fed = get_pick_row(w_, cells, 5, dma);
    }
    if (!fed) return false;
    ++listed_;
    if (!(flags_ & get_dir_no_aux_rows)) return aux_rows_under(number, dma);
    return true;
  }

  // The item's auxiliary records from index 4 of the auxiliary file, each with a quantity.
  bool aux_rows_under(const std::string &number, int64_t item) {
    memory_module *h = f_.aux_index[3].get();
    if (!h) return true;
    uint8_t key[256] = {};
    const int64_t want = item & ~int64_t(1);
    put_i64le(key, want);
    for (int64_t r = ixstep(f_.db, h, key, 0); r; r = ixstep(f_.db, h, key, 1)) {
      if (get_i64le(key) != want) break;
      const int32_t quantity = get_i32le(key + get_dir_aux4_quantity);
      if (quantity == 0) continue;
      const uint8_t kind = key[get_dir_aux4_kind];
      const char *label = (kind & get_aux_serial) ? "{{c=green}}S/N: "
                          : (kind & get_aux_lot)  ? "{{c=green}}Lot: "
                                                  : "{{c=green}}Loc: ";
      const int role = (kind & get_aux_serial) ? 0 : (kind & get_aux_lot) ? 1 : 2;
      std::string aux_number;
      if (module_ptr a = get_read_aux(f_, r)) aux_number = get_element(a.get(), 1, 1);
      if (aux_number.size() > aux_number_max) aux_number.resize(aux_number_max);
      const std::string what = label + aux_number, qty = get_item_qty_text(quantity);
      bool fed;
      if (kind_ == layout::flower) {
        const std::string cells[4] = {number, "", what, qty};
        fed = get_pick_row(w_, cells, 4, r);
      } else {
        const std::string cells[5] = {number, what, "", qty, ""};
        fed = get_pick_row(w_, cells, 5, r);
      }
      if (!fed) return false;
      aux_rows_[r] = {item, role};
    }
    return true;
  }

  PWS *w_;
  get_data *b_;
  uint32_t flags_;
  inventory_files f_;
  layout kind_ = layout::plain;
  bool aux_mode_ = false;
  std::string category_;
  bool zero_filter_ = false;
  bool words_ = false;
  bool whole_ = false;
  std::string key_word_;
  std::vector<search_word> words_list_;
  int64_t lookup_item_ = 0;
  int64_t location_ = 0;  // the document's location, which the auxiliary records must be at
  int listed_ = 0;
  std::map<int64_t, aux_row> aux_rows_;  // rows of auxiliary records under an item
};

}  // namespace

int64_t get_inventory_dir_choose(int16_t db, uint32_t flags, const char *text, int64_t aux[3]) {
  PWS *w = pws_preamble();
  get_data *b = get_block();
  if (!w || !b) return 0;
  directory d(w, b, flags);
  return d.run(db, text, aux);
}

int64_t get_inventory_dir(int16_t db, uint32_t flags, const char *text) {
  return get_inventory_dir_choose(db, flags, text, nullptr);
}
