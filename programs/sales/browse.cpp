// Stepping through and listing the orders (`ordering`) and quotations (`quote`) of the
// sales-order file: next, previous and group, the amount a listed document shows, and the
// limit-salesman-view rule every way of showing a document passes.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "programs/common/browse.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

constexpr uint16_t event_keys_handed_on = 14;

memory_module *const running_screen = nullptr;

struct index_ptr {
  memory_module *h;
  ~index_ptr() {
    if (h) sb_free_module(h);
  }
};

std::string first_line(memory_module *r, int16_t field, int16_t line = 1) {
  const char *t = fld_text(r, field, line);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

std::string screen_line(uint16_t p, int16_t line = 1) {
  return p ? first_line(running_screen, static_cast<int16_t>(p), line) : std::string();
}

// The customer's name (field 2 element 1 of the name record), at most 30 characters.
std::string customer_name(int16_t db, memory_module *r) {
  const int64_t c = ord_link(r, ord_link_customer, 1);
  if (c <= 0) return "";
  memory_module *n = rcred(db, low_word(c), high_word(c));
  if (!n) return "";
  std::string s = first_line(n, 2).substr(0, 30);
  sb_free_module(n);
  return s;
}

// What the shared steps of both browse routines need of a program.
struct program_view {
  PWS *w;
  int16_t db;
  uint16_t file;
  bool lsv;
  uint16_t mode_prompt, title_prompt;
  srch_state *search;
  memory_module **doc_rec;
  int64_t *doc_dma;
  char *key;                     // the key buffer (260 bytes)
  const sales_profile *profile;  // whose match routine tests a document
};

// A document read for the walk: of the file, matching the search, allowed to the user.
bool acceptable(const program_view &v, int64_t dma, bool quote) {
  memory_module *r = rcredf(v.db, low_word(dma), high_word(dma), v.file);
  if (!r) return false;
  if (ord_is_quote(r) != quote) {
    sb_free_module(r);
    return false;
  }
  if (*v.doc_rec) sb_free_module(*v.doc_rec);
  *v.doc_rec = r;
  if (!sales_match(*v.profile, v.w, static_cast<uint16_t>(v.db), 0)) return false;
  return sales_may_view(v.w, v.db, r, v.lsv);
}

void release_doc(memory_module **rec) {
  if (*rec) sb_free_module(*rec);
  *rec = nullptr;
}

// Nothing more to reach: the message, a new document, the position forgotten.
void at_the_end(const program_view &v, char letter) {
  std::memset(v.key, 0, 260);
  browse_say_no_more(letter);
  release_doc(v.doc_rec);
  *v.doc_dma = 0;
  sales_new_document(*v.profile, static_cast<uint16_t>(v.db));
  std::memset(v.key, 0, 260);
}

void list_row(const program_view &v, int64_t dma, std::string *texts) {
  memory_module *r = *v.doc_rec;
  char date[20] = {};
  char digits[20] = {};
  const uint16_t day = ord_date(r, ord_item_date);
  if (day) {
    str_from_date6(day, digits, sizeof digits - 1);
    using_format(sizeof date - 1, "' /  / '", date, digits, static_cast<const char *>(nullptr));
  }
  char amount[40] = {};
  char cents[30] = {};
  const int64_t total = sales_listed_amount(r, v.w->db_number);
  str_from_int64(low_word(total), high_word(total), cents, sizeof cents - 1);
  using_format(sizeof amount - 1, "###,###,###,###^##", amount, cents,
               static_cast<const char *>(nullptr));
  texts[0] = date;
  texts[1] = first_line(r, ord_fld_number);
  texts[2] = customer_name(v.db, r);
  texts[3] = first_line(r, ord_fld_description);
  texts[4] = amount;
  (void)dma;
}

// The steps both programs take around their walk: the list set up for 'G', the walk, the
// document reached or chosen shown, or the end.
browse_result walk(const program_view &v, browse_walk &wk, const char *number_title,
                   std::string *texts) {
  const browse_column columns[5] = {{"Date", 60, 0x1022},
                                    {number_title, 90, 18},
                                    {"Name", 160, 18},
                                    {"Description", 240, 18},
                                    {"Amount", 90, 0x4882}};
  browse_list_rows(v.w, wk, columns, 5, texts, [&](int64_t dma) {
    list_row(v, dma, texts);
    release_doc(v.doc_rec);
  });
  return browse_run(wk);
}

}  // namespace

bool sales_may_view(PWS *w, int16_t db, memory_module *r, bool lsv) {
  if (!lsv) return true;
  (void)w;
  return browse_salesman_allows(db, ord_link(r, ord_link_salesman, 1), globals_block()->user_name);
}

namespace {
// A stored price text: an integer with 4 implied decimals.
int64_t stored_price(memory_module *r, int16_t field, int32_t line) {
  return sb_text_to_int64(first_line(r, field, static_cast<int16_t>(line)).c_str());
}
}  // namespace

int64_t sales_listed_amount(memory_module *r, uint16_t database) {
  (void)database;
  so_block *b = so_current();
  const double rate = b ? b->tax_rate_default : globals_block()->tax_rate;
  const int64_t r6 = static_cast<int64_t>(rate * 1000000.0 + 0.5);
  auto qty = [&](int32_t line) {
    bool empty = false;
    const int64_t q = ord_line_scaled(r, ord_fld_quantity, line, &empty);
    return empty || q <= 0 ? int64_t{10000} : q;
  };
  auto line_text = [&](int16_t field, int32_t line) {
    return first_line(r, field, static_cast<int16_t>(line));
  };
  int64_t subtotal = 0, taxable = 0;
  // A blank line separates groups of lines, as on the screen: the lines after it still count.
  const int32_t last = std::min<int32_t>(
      std::max(fld_text_count(r, ord_fld_quantity), fld_text_count(r, ord_fld_unit_price)),
      ord_max_lines);
  for (int32_t i = 1; i <= last; ++i) {
    if (line_text(ord_fld_quantity, i).empty() && line_text(ord_fld_unit_price, i).empty())
      continue;
    const int64_t q = qty(i);
    if (line_text(ord_fld_line_code, i) == "1" && line_text(ord_fld_line_code, i + 1) == "4") {
      // The components' quantities are those of the whole kit line: their total is the
      // line's amount, and the kit's unit price that total per kit.
      int64_t components = 0;
      int32_t j = i + 1;
      for (; j <= ord_max_lines && line_text(ord_fld_line_code, j) == "4"; ++j) {
        components +=
            sales_money(money_mul_div(stored_price(r, ord_fld_kit_price, j), qty(j), money_one));
      }
      const int64_t unit = sales_money(money_mul_div(components, money_one, q));
      subtotal += sales_money(money_mul_div(unit, q, money_rate_one));
      char text[30];
      fld_put(r, ord_fld_unit_price, static_cast<int16_t>(i),
              str_from_int64(low_word(unit), high_word(unit), text, sizeof text - 1));
      i = j - 1;
      continue;
    }
    const int64_t amount =
        sales_money(money_mul_div(stored_price(r, ord_fld_unit_price, i), q, money_rate_one));
    subtotal += amount;
    if (line_text(ord_fld_tax, i) != "N") taxable += amount;
  }
  return subtotal + sales_money(money_apply_rate(taxable, r6, 6));
}

namespace {

// The order's walk of the number index: previous from nowhere starts at the number shown.
// -> the key length.
int32_t order_start(const sales_profile &P, sales_block *b, int16_t db, memory_module *index,
                    char letter) {
  uint8_t *key = reinterpret_cast<uint8_t *>(b->search_key);
  const int32_t key_length = ord_number_key(index, "", 0, nullptr, 0) > 0
                                 ? ord_number_key(index, "", 0, nullptr, 0)
                                 : ord_number_width + 1;
  (void)db;
  bool empty = true;
  for (int32_t i = 0; i < key_length + 8; ++i) empty = empty && key[i] == 0;
  // Previous from nowhere: from the number shown, or from the end when none is.
  if (letter == browse_previous && !b->search.crit_count && empty) {
    std::string number = screen_line(sales_prompt(b, P, sl_number));
    char trimmed[40];
    str_copy(number.c_str(), trimmed, sizeof trimmed - 1);
    str_trim(trimmed);
    if (trimmed[0]) {
      ord_number_key(index, trimmed, 0, key, 260);
      browse_set_key_dma(key, key_length, 1);
    }
  }
  return key_length;
}

// The quotation's walk of the quotes index, whose keys put a kind byte before the number.
// -> the key length.
int32_t quote_start(const sales_profile &P, sales_block *b, int16_t db, char letter) {
  uint8_t *key = reinterpret_cast<uint8_t *>(b->search_key);
  const int32_t key_length = 1 + ord_number_width;
  bool empty = true;
  for (int32_t i = 0; i < key_length + 8; ++i) empty = empty && key[i] == 0;
  if (empty) {
    std::memset(key, 0, 260);
    key[0] = 1;
    if (letter == browse_previous) {
      char number[24];
      str_copy(screen_line(sales_prompt(b, P, sl_number)).c_str(), number, 20);
      str_trim(number);
      if (number[0]) {
        uint8_t k[260] = {};
        index_ptr numbers{ord_open_index(db, ord_ix_number)};
        ord_number_key(numbers.h, number, 0, k, sizeof k);
        std::memcpy(key + 1, k, ord_number_width);
        browse_set_key_dma(key, key_length, 1);
      } else {
        // Nothing shown: from past the last quotation.
        std::memset(key + 1, 0xFF, ord_number_width);
        browse_set_key_dma(key, key_length, -1);
      }
    }
  } else if (key[0] != 1) {
    // A position of the number index (as setkey leaves it) moves behind the kind byte.
    index_ptr numbers{ord_open_index(db, ord_ix_number)};
    uint8_t k[260];
    std::memcpy(k, key, sizeof k);
    const int32_t nlen = ord_number_width + 1;
    if (numbers.h && ixbest(db, numbers.h, k) && std::memcmp(k, key, nlen) == 0) {
      std::memmove(key + 1, k, ord_number_width);
      key[0] = 1;
      std::memcpy(key + key_length, k + nlen, 8);
    }
  }
  return key_length;
}

}  // namespace

void sales_browse(const sales_profile &P, PWS *w, uint16_t database, char letter) {
  sales_block *b = sales_block_of(trace_current_pws(), P);
  if (!b) return;
  const bool quote = sales_is_quote(P);
  const uint16_t mode = sales_prompt(b, P, sl_mode);
  // A document opened for change, or changed since it was loaded, is given up only when asked.
  if (b->edit_mode || (sales_has(P, sales_feature_changed_word) && b->changed)) {
    if (!msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) return;
    if (quote || b->edit_mode) release_doc(&b->doc_rec);
    b->edit_mode = b->changed = 0;
  }
  sales_put(mode, "Searching...");
  if (mode) prompt(0x2000, mode);
  release_doc(&b->doc_rec);
  const int16_t db = static_cast<int16_t>(database);
  index_ptr index{ord_open_index(db, quote ? ord_ix_quotes : ord_ix_number)};
  if (!index.h) return;
  uint8_t *key = reinterpret_cast<uint8_t *>(b->search_key);
  const int32_t key_length =
      quote ? quote_start(P, b, db, letter) : order_start(P, b, db, index.h, letter);
  program_view v{
      w,          db,          ord_file(db), b->lsv != 0,   mode, sales_prompt(b, P, sl_title),
      &b->search, &b->doc_rec, &b->doc_dma,  b->search_key, &P};
  browse_walk wk;
  wk.db = db;
  wk.index = index.h;
  wk.key = key;
  wk.key_length = key_length;
  wk.letter = letter;
  if (quote) {
    wk.past_end = [](const uint8_t *k) { return k[0] == 0; };
  } else {
    // The number index keeps the flag word's low byte behind the number: a quotation's is
    // passed over before its record is read.
    wk.key_ok = [&](const uint8_t *k) { return (k[ord_number_width] & ord_flag_quote) == 0; };
  }
  wk.accept = [&](int64_t dma) { return acceptable(v, dma, quote); };
  std::string texts[5];
  const browse_result res = walk(v, wk, P.number_title, texts);
  browse_hand_on_interrupt(w, res, event_keys_handed_on);
  if (res.dma) {
    release_doc(&b->doc_rec);
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    b->doc_dma = res.dma;
    if (sales_show_document(P, w, b, database)) {
      w->cur_line = 1;
      return;
    }
  }
  at_the_end(v, letter);
}

namespace {

// What browse_handler does for a routine that needs no profile.
int16_t browse_as(const sales_profile &P, char letter) {
  PWS *w = pws_preamble();
  if (w) sales_browse(P, w, w->db_number, letter);
  return 0;
}

}  // namespace

int16_t sales_next(const sales_profile &P) {
  return browse_as(P, browse_next);
}
int16_t sales_previous(const sales_profile &P) {
  return browse_as(P, browse_previous);
}
int16_t sales_group(const sales_profile &P) {
  return browse_as(P, browse_group);
}
