// Line detail: an invoice line filled from its item. The customer's special-price entries, the
// item's price column for the line's price code, quantity breaks, margins, discounts and sale
// prices give the unit price; the stock's cost layers give the unit cost; then the taxable mark,
// the sales, cost and inventory accounts, and the stock on hand against the quantity ordered.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/record.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/account_mask.h"
#include "programs/common/doc_stock.h"
#include "programs/common/money.h"
#include "programs/common/pricing.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "si_prompt.h"

namespace {

constexpr int64_t one = 10000;  // 1 at four implied decimals

// Item record: raw items and their bits.
constexpr int16_t item_flags = -2;  // 2 bytes
constexpr uint32_t item_not_taxable = 0x8;
constexpr uint32_t item_no_stock_test = 0x10;
constexpr uint32_t item_price_typed = 0x1000;  // the price must be typed
constexpr int16_t item_replacement_cost = -34;
constexpr int64_t price_from_cost = -1;  // item -34 with all bits set
constexpr uint32_t type_not_discountable = 0x2;
constexpr uint32_t type_category_price = 0x20;
constexpr uint32_t type_no_stock_test = 0x40;
// The system flag word's bit that tests the stock of every line.
constexpr uint32_t sys_test_stock = 0x10000000;

constexpr char stock_short[] = "Insufficient quantity on hand";
constexpr char stock_cut[] =
    "Insufficient quantity on hand\rCan't sell negative quantity\rQuantity Shipped will be "
    "adjusted";
constexpr char kit_cost[] =
    "Kit has a cost which will NOT be used.\xFE"
    "Cost of individual items will be used.";

constexpr int account_width = 600;

// The box build's own rules of the line detail.
bool box_line_rules() {
  return si_current_profile().features & si_feature_box_line_rules;
}

// A price less a discount given in millionths, to the whole unit; a price past 64 bits is no
// price (0).
int64_t less_discount(int64_t price, int64_t millionths) {
  return money_apply_rate(price, money_rate_one - millionths, 6).value_or(0);
}
int64_t millionths_of(double fraction) {
  const double m = fraction * 1000000.0;
  return static_cast<int64_t>(m < 0 ? m - 0.5 : m + 0.5);
}

std::string whole(int64_t v) {
  return std::to_string(v);
}

// A decimal text ("2.5") as an integer with four implied decimals.
int64_t scaled_of(const std::string &text) {
  char t[64];
  str_copy(text.c_str(), t, sizeof t - 1);
  if (!str_to_scaled(t, 4, sizeof t - 1)) return 0;
  return sb_text_to_int64(t);
}
// An integer with four implied decimals as a plain decimal text ("3.5", "-2", "0").
std::string decimal_text(int64_t v) {
  char t[40];
  str_copy(whole(v).c_str(), t, sizeof t - 1);
  str_insert_point(t, 4, sizeof t - 1);
  str_trim_zeros(t);
  if (!std::strcmp(t, "-0") || !t[0]) return "0";
  return t;
}

// Fields of a record: element e's text and number (element 0 reads as the first), raw items.
std::string text_at(memory_module *r, int16_t field, int e) {
  return si_field_text(r, field, static_cast<int16_t>(e < 1 ? 1 : e));
}
int64_t number_at(memory_module *r, int16_t field, int e) {
  return sb_text_to_int64(text_at(r, field, e).c_str());
}
int64_t link_at(memory_module *r, int16_t field, int e) {
  return fld_dint(r, field, static_cast<int16_t>(e < 1 ? 1 : e));
}
int64_t raw_at(memory_module *r, int16_t item, int16_t width) {
  return fld_dint(r, item, width);
}
std::string upper(std::string t, size_t max) {
  char b[128];
  str_copy(t.c_str(), b, static_cast<int32_t>(max));
  str_trim(b);
  str_upper(b);
  return b;
}

memory_module *read_in(int16_t db, int64_t dma, const char *table) {
  if (dma <= 0) return nullptr;
  const uint16_t file = dadfil(db, table);
  return file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr;
}

// The links of a RelGL by number, 1 the account to 6 the job.
int64_t &link(RelGL &g, int n) {
  int64_t *links[] = {&g.gl_account, &g.center1, &g.center2, &g.center3, &g.center4, &g.gl_job};
  return *links[n - 1];
}
int64_t link(const RelGL &g, int n) {
  return link(const_cast<RelGL &>(g), n);
}
// Links 3 to 5 from `from` while each is set, then its job.
void take_centers(RelGL &to, const RelGL &from) {
  for (int n = 3; n <= 5 && link(from, n); ++n) link(to, n) = link(from, n);
  to.gl_job = from.gl_job;
}

// One run of the line detail on one line.
struct line_run {
  PWS *w;
  si_block *b;
  int16_t db;
  int16_t line;
  memory_module *item;  // owned until handed on or released
  int64_t item_dma;
  memory_module *price_rec = nullptr;  // R: the item or the category record
  si_module_ptr category;              // R when it is not the item

  std::string text(si_label l) const { return si_text(b, l, line); }
  void put(si_label l, const std::string &t) const { si_put(b, l, t.c_str(), line); }
  char kit_code() const { return text(si_KT)[0]; }
  uint32_t item_type() const { return static_cast<uint32_t>(raw_at(item, -50, 4)); }
  uint32_t price_type() const { return static_cast<uint32_t>(raw_at(price_rec, -50, 4)); }
  bool discountable() const { return !(item_type() & type_not_discountable); }
};

// Record n of the line after its item: 1 the serial, 2 the lot, 3 the location.
int64_t aux_of(const line_run &r, int n) {
  const uint16_t p = si_pmt(r.b, si_IN);
  return p ? si_prompt_link(static_cast<uint16_t>(p + n), r.line) : 0;
}

// The customer's special-price entry that fits the item, when the invoice's customer has one.
// -> true when an entry gave the line a price code.
bool special_price(line_run &r) {
  const int64_t name = si_link(r.b, si_NM);
  si_module_ptr n(read_in(r.db, name, get_name_table));
  if (!n) return false;
  si_module_ptr c(read_in(r.db, fld_dint(n.get(), 1, 1), get_customer_table));
  if (!c) return false;
  const uint16_t day = str_to_date(r.text(si_DT).c_str());
  const pricing_rule rule = pricing_special_rule(c.get(), r.item, r.item_dma, day);
  if (!rule.element) return false;
  if (!rule.price.empty())
    str_copy(rule.price.c_str(), r.b->line_special_price, 15);
  else if (!rule.discount.empty() && r.discountable())
    r.b->discount_pct = static_cast<double>(sb_text_to_int64(rule.discount.c_str())) / 1000000.0;
  // The box build writes the rule's code even while the cursor is on it.
  if (!rule.code.empty() && (box_line_rules() || r.w->cur_prompt != si_pmt(r.b, si_PC))) {
    r.put(si_PC, rule.code);
    return true;
  }
  return false;
}

// The description with the line's serial, lot or location, as the settings ask.
void describe(const line_run &r) {
  std::string d = text_at(r.item, 2, 1);
  if (d.empty()) return;
  auto setting = [](const char *key) {
    char v[8] = "";
    up_setting(nullptr, -1, key, v, sizeof v - 1);
    return v[0];
  };
  auto aux_text = [&](memory_module *a) {
    std::string t = text_at(a, 5, 1);
    return t.empty() ? text_at(a, 1, 1) : t;
  };
  if (setting("SERIAL IN DESCRIPTION") != 'N')
    if (si_module_ptr s{read_in(r.db, aux_of(r, 1), get_aux_table)}) {
      d += ", " + aux_text(s.get());
      if (globals_block()->location_mode && !box_line_rules())
        d += ", Times Sharpened = " + whole(1 - static_cast<int32_t>(raw_at(s.get(), -6, 4)) / one);
    }
  const struct {
    int n;
    const char *key;
  } others[] = {{2, "LOT IN DESCRIPTION"}, {3, "LOCATION IN DESCRIPTION"}};
  for (const auto &o : others)
    if (setting(o.key) == 'Y')
      if (si_module_ptr a{read_in(r.db, aux_of(r, o.n), get_aux_table)})
        d += ", " + aux_text(a.get());
  if (d.size() > 599) d.resize(599);
  r.put(si_DS, d);
}

// The category's price record: the item whose number is the item's category.
void find_price_record(line_run &r) {
  r.price_rec = r.item;
  if (!(r.item_type() & type_category_price) && !r.b->category_pricing) return;
  const std::string key = upper(text_at(r.item, 26, 1), 99);
  const uint16_t file = dadfil(r.db, get_item_table);
  if (key.empty() || !file) return;
  si_module_ptr index(idx_open(r.db, static_cast<int16_t>(file), 1));
  if (!index) return;
  uint8_t element[128] = {};
  std::memcpy(element, key.data(), std::min<size_t>(key.size(), 100));
  const int64_t found = ixbest(r.db, index.get(), element);
  index.reset();
  if (!found) return;
  si_module_ptr rec(rcredf(r.db, low_word(found), high_word(found), file));
  if (!rec || str_compare(upper(text_at(rec.get(), 1, 1), 99).c_str(), key.c_str()) != 0) return;
  r.category = std::move(rec);
  r.price_rec = r.category.get();
}

// Column k of the price code and the base price P with its quantity breaks.
struct column_price {
  int k = 0;
  int64_t base = 0;
};
// The box build: an empty code takes the first price of the list, and a level without a price
// of its own or a first price is not priced from cost.
pricing_base box_base_price(memory_module *R, const pricing_level &l) {
  if (const int64_t p = number_at(R, 9, l.level)) return {l.level, p};
  return {l.level, number_at(R, 9, 1)};
}

column_price price_of_column(line_run &r, const std::string &code, int64_t quantity) {
  const bool box = box_line_rules();
  const pricing_level level =
      box && code.empty() ? pricing_level{1, 0, ""} : pricing_level_of(r.price_rec, code);
  const pricing_base base =
      box ? box_base_price(r.price_rec, level) : pricing_base_price(r.price_rec, r.item, level);
  const pricing_break broke = pricing_break_of(r.price_rec, level, quantity, base.price);
  column_price c{base.level, broke.price};
  if (c.k == 0) c.k = broke.level ? broke.level : 1;
  return c;
}

// R's sale price in force on the invoice date when it is below price.
int64_t sale_price(memory_module *R, uint16_t day, int64_t price) {
  const uint16_t first = str_to_date(text_at(R, 20, 1).c_str());
  const uint16_t last = str_to_date(text_at(R, 21, 1).c_str());
  const std::string sale = text_at(R, 19, 1);
  if (!first || !last || sale.empty() || day < first || day > last) return price;
  const int64_t s = sb_text_to_int64(sale.c_str());
  return s < price ? s : price;
}

// A component of a kit without a price: the kit line's price is the total of its components.
void roll_up_kit(line_run &r) {
  si_block *b = r.b;
  int kit = 0;
  for (int j = r.line - 1; j >= 1 && !kit; --j)
    if (si_text(b, si_KT, static_cast<int16_t>(j))[0] == '1') kit = j;
  if (!kit) return;
  // A total past 64 bits leaves the kit line unpriced.
  money_wide total = 0;
  for (int j = kit + 1;; ++j) {
    const auto l = static_cast<int16_t>(j);
    if (si_text(b, si_KT, l)[0] != '4') break;
    if (!money_add_product(total, sb_text_to_int64(si_text(b, si_KP, l).c_str()),
                           scaled_of(si_text(b, si_QO, l))))
      return;
  }
  const auto k = static_cast<int16_t>(kit);
  int64_t kit_quantity = scaled_of(si_text(b, si_QO, k));
  if (kit_quantity == 0) kit_quantity = one;  // no quantity yet: the price of one kit
  money_wide divisor = kit_quantity;
  if (b->up_mode == 2) divisor *= 100;
  const auto price = money_div_round(total, divisor);  // price x 4-decimal quantity, shared
  if (!price) return;
  si_put(b, si_UP, whole(*price).c_str(), k);
  si_put(b, si_AM, "", k);
  const uint16_t here = r.w->cur_line;
  r.w->cur_line = static_cast<uint16_t>(kit);
  si_line_extension(r.w, static_cast<uint16_t>(r.db));
  r.w->cur_line = here;
}

// The unit cost of the quantity ordered, as the stock's cost layers give it, nothing moved.
int64_t line_cost(line_run &r, int64_t quantity, int64_t base) {
  doc_stock_line l;
  l.item = r.item_dma;
  l.serial = aux_of(r, 1);
  l.lot = aux_of(r, 2);
  l.location = aux_of(r, 3);
  // Scaled like every other quantity of an adjustment: an unscaled one would cost 1/10000
  // of the units from the first layer only.
  l.quantity = quantity;
  l.price = base;
  return doc_stock_cost(r.w, r.b->costing_flags, l, doc_stock_first_cost);
}

// The sales account of column k.
void sales_account(line_run &r, int k, int64_t aux_link) {
  si_block *b = r.b;
  RelGL a{};
  a.gl_account = link_at(r.price_rec, 4, k);
  a.center1 = link_at(r.price_rec, 5, k);
  if (!a.gl_account || !a.center1) {
    if (!a.gl_account) a.gl_account = link_at(r.price_rec, 1, 5);
    if (!a.center1) a.center1 = link_at(r.price_rec, 1, 6);
  }
  if (!a.gl_account) a.gl_account = b->acct_name_c.gl_account;
  if (!a.center1) {
    a.center1 = b->acct_name_c.center1;
    if (a.center1) take_centers(a, b->acct_name_c);
  }
  if (!a.gl_account) a.gl_account = b->acct_def_d.gl_account;
  if (!a.center1) {
    a.center1 = aux_link ? aux_link : b->acct_def_d.center1;
    if (a.center1) take_centers(a, b->acct_def_d);
  }
  char text[account_width] = "";
  dspaccount(&a, text, account_width);  // what the line shows when the mask names no account
  mask_account(&a, b->ship_text, text, account_width);
  si_put_account(b, si_AC, text, a, r.line);
}

// The cost ("HC") or inventory ("HI") account from the item's links first and second, the
// system's default and the line's sales account.
void stock_account(line_run &r, si_label label, int first, const RelGL &def, int64_t aux_link) {
  si_block *b = r.b;
  RelGL h{};
  h.gl_account = link_at(r.item, 1, first);
  h.center1 = link_at(r.item, 1, first + 1);
  char text[account_width] = "";
  dspaccount(&h, text, account_width);
  if (def.gl_account || def.center1 || b->acct_name_c.center1) {
    if (!h.gl_account) h.gl_account = def.gl_account;
    const uint16_t ac = si_pmt(b, si_AC);
    if (!h.center1 && ac) {
      RelGL sales{};
      for (int n = 2; n <= 6; ++n)
        link(sales, n) = si_prompt_link(static_cast<uint16_t>(ac + n - 1), r.line);
      h.center1 = sales.center1;
      if (h.center1) take_centers(h, sales);
    }
    if (!h.center1 && b->acct_name_c.center1) {
      h.center1 = b->acct_name_c.center1;
      take_centers(h, b->acct_name_c);
    }
    dspaccount(&h, text, account_width);
  }
  if (!h.center1 && aux_link) {
    h.center1 = aux_link;
    dspaccount(&h, text, account_width);
  }
  mask_account(&h, b->ship_text, text, account_width);
  si_put_account(b, label, text, h, r.line);
}

// What else moves the stock this line may ship: a stored invoice being changed already took
// its own quantities of the item out of stock (they come back when it is filed again), and the
// invoice's other lines of the same item take theirs.
int64_t held_for_line(const line_run &r) {
  const uint16_t in = si_pmt(r.b, si_IN);
  if (!in || !r.item_dma) return 0;
  int64_t held = 0;
  if (memory_module *doc = r.b->doc_rec)
    for (int16_t n = 1; n <= fld_text_count(doc, inv_fld_shipped); ++n) {
      const std::string shipped = text_at(doc, inv_fld_shipped, n);
      if (fld_dint(doc, inv_fld_items, n) == r.item_dma && !shipped.empty() &&
          static_cast<unsigned char>(shipped[0]) < 0x80)
        held += si_scaled_quantity(shipped);
    }
  const int32_t lines = fld_text_count(nullptr, static_cast<int16_t>(in));
  for (int16_t l = 1; l <= lines && l <= 500; ++l) {
    if (l == r.line || si_prompt_link(in, l) != r.item_dma) continue;
    const std::string shipped = si_text(r.b, si_QS, l);
    held -= shipped.empty() ? one : si_scaled_quantity(shipped);
  }
  return held;
}

// The quantity ordered against the stock on hand. -> true when the item went to a second run
// (which released it).
bool stock_test(line_run &r, int64_t quantity) {
  si_block *b = r.b;
  char neg[8] = "";
  up_setting(nullptr, -1, "STOP NEGATIVE INVENTORY", neg, sizeof neg - 1);
  // The counter sells what the customer brings to it: short stock is only warned of there.
  const bool stop = neg[0] == 'Y' && !b->pos_mode;
  if (b->stock_repricing || !((globals_block()->system_flags & sys_test_stock) || stop))
    return false;
  if ((raw_at(r.item, item_flags, 2) & item_no_stock_test) || (r.item_type() & type_no_stock_test))
    return false;
  int64_t on_hand = 0;
  for (int e = 1; e <= fld_text_count(r.item, 8); ++e) {
    const std::string t = text_at(r.item, 8, e);
    if (t.empty()) break;
    on_hand += sb_text_to_int64(t.c_str());
  }
  on_hand += held_for_line(r);
  if (on_hand >= quantity) return false;
  bool handed = false;
  if (stop) {
    msg_show(si_styled(msg_refusal), stock_cut);
    // Stock owed is no stock to ship: the line ships nothing rather than a return.
    const std::string shipped = decimal_text(on_hand > 0 ? on_hand : 0);
    r.put(si_QS, shipped);
    const std::string ordered = r.text(si_QO);
    r.put(si_QO, shipped);
    b->stock_repricing = 1;
    memory_module *item = r.item;
    r.item = nullptr;
    si_line_detail(r.w, static_cast<uint16_t>(r.db), item);
    handed = true;
    b->stock_repricing = 0;
    r.put(si_QO, ordered);
  } else if (!(r.w->pws_flags7 & pws7_unattended)) {
    // The counter's warning is a refusal's box in the build's style.
    msg_show(b->pos_mode ? si_styled(msg_account | msg_refusal) : msg_plain, stock_short);
  }
  unhelp();
  return handed;
}

}  // namespace

bool si_stock_cut(PWS *pws, uint16_t database, int16_t line, int64_t quantity) {
  si_block *b = si_block_of(pws);
  if (!b || line < 1 || quantity <= 0) return false;
  const auto db = static_cast<int16_t>(database ? database : pws->db_number);
  const int64_t item_dma = si_link(b, si_IN, line);
  memory_module *item = item_dma ? read_in(db, item_dma, get_item_table) : nullptr;
  if (!item) return false;
  const uint16_t was = pws->cur_line;
  pws->cur_line = static_cast<uint16_t>(line);
  line_run r{pws, b, db, line, item, item_dma, nullptr, {}};
  const std::string before = r.text(si_QS);
  const bool handed = stock_test(r, quantity);
  if (!handed) sb_free_module(item);
  pws->cur_line = was;
  return r.text(si_QS) != before;
}

void si_line_detail(PWS *pws, uint16_t database, memory_module *item) {
  si_block *b = si_block_of(pws);
  if (!b) {
    if (item) sb_free_module(item);
    return;
  }
  b->line_special_price[0] = 0;
  b->discount_pct = 0;
  const auto db = static_cast<int16_t>(database ? database : pws->db_number);
  const uint16_t cur = pws->cur_line;
  const auto line = static_cast<int16_t>(cur ? cur : 1);
  int64_t item_dma = si_link(b, si_IN, line);
  if (!item) item = read_in(db, item_dma, get_item_table);
  if (!item) return;
  if (!item_dma) item_dma = join_i64(item->block->dma_lo & ~mmd_lock_mark, item->block->dma_hi);
  line_run r{pws, b, db, line, item, item_dma, nullptr, {}};

  // What the line had: kept where the new pricing gives nothing.
  const std::string old_up = r.text(si_UP);
  const uint16_t hc = si_pmt(b, si_HC);
  const std::string old_hc = r.text(si_HC);
  RelGL old_hc_links{};
  for (int n = 1; n <= 6 && hc; ++n)
    link(old_hc_links, n) = si_prompt_link(static_cast<uint16_t>(hc + n - 1), line);
  r.put(si_HC, "");
  r.put(si_UP, "");

  int64_t aux_link = 0;
  for (int n = 1; n <= 3; ++n)
    if (const int64_t a = aux_of(r, n)) {
      if (si_module_ptr x{read_in(db, a, get_aux_table)}) aux_link = fld_dint(x.get(), 3, 1);
      break;
    }

  const bool code_mark = special_price(r);
  if (r.text(si_PC).empty()) r.put(si_PC, b->cost_code);
  const std::string code = r.text(si_PC).substr(0, 9);
  if (!(pws->pws_flags14 & pws14_keep_description) || box_line_rules()) describe(r);

  find_price_record(r);
  int64_t ordered = scaled_of(r.text(si_QO));
  if (ordered == 0) ordered = one;
  const column_price col = price_of_column(r, code, ordered);
  const int k = col.k;
  const int64_t base = col.base;

  int64_t price = base;
  if (b->line_special_price[0])
    price = sb_text_to_int64(b->line_special_price);
  else if (b->discount_pct != 0)
    price = less_discount(price, millionths_of(b->discount_pct));

  std::string aux_price = old_up;
  if (globals_block()->location_mode && base == 0 && !box_line_rules())
    for (int n = 1; n <= 3; ++n)
      if (const int64_t a = aux_of(r, n)) {
        if (si_module_ptr x{read_in(db, a, get_aux_table)}) {
          // Hundredths in the record; the price prompt's own decimals on the line. A price
          // past 64 bits leaves the line's own.
          if (const auto p = money_rescale(number_at(x.get(), 11, 1), 2, 4))
            aux_price = si_putup(pws, whole(*p).c_str());
        }
        break;
      }

  if (b->discount_pct2 != 0 && r.discountable())
    price = less_discount(price, millionths_of(b->discount_pct2));

  const uint16_t day = str_to_date(r.text(si_DT).c_str());
  price = sale_price(r.price_rec, day, price);
  if (r.price_rec != r.item) price = sale_price(r.item, day, price);

  if (raw_at(r.item, item_replacement_cost, 8) == price_from_cost) {
    const int64_t m = number_at(r.price_rec, 17, k);
    // A margin of 100 % or more on the selling price gives no price.
    price = m < one ? money_mul_div(raw_at(r.item, get_item_cost, 8), one, one - m).value_or(0) : 0;
  }

  const char kit = r.kit_code();
  // The item's price is the home currency's; a foreign invoice shows its own.
  price = si_from_home(b, db, price);
  const std::string price_text = whole(price);
  if (kit == '4') {
    r.put(si_KP, price_text);
    roll_up_kit(r);
  } else if (kit == '1' && price == 0 && text_at(r.price_rec, 9, k).empty()) {
    r.put(si_UP, si_putup(pws, ""));
  } else if (kit != '2') {
    r.put(si_UP, si_putup(pws, price_text.c_str()));
  }

  int64_t cost = line_cost(r, ordered, base);
  if (kit == '1' && cost != 0) {
    msg_status(kit_cost, 0, 0, 0);
    cost = 0;
  }
  r.put(si_UC, whole(si_from_home(b, db, cost)));

  if (raw_at(r.item, item_flags, 2) & item_price_typed) {
    pws->cur_prompt = si_pmt(b, si_UP);
    pws->pws_flags1 |= pws1_stay;
  }
  if (kit != '2' && kit != '4') {
    const bool not_taxable = text_at(r.price_rec, 12, k)[0] == 'N' ||
                             (raw_at(r.item, item_flags, 2) & item_not_taxable) ||
                             b->taxable_default == 'N';
    r.put(si_TX, not_taxable ? "N" : "Y");
  }
  if (!b->line_fill_busy) quantity();  // extends the line and works the totals out
  if (kit != '2' && kit != '4') sales_account(r, k, aux_link);
  stock_account(r, si_HC, 3, b->acct_def_c, aux_link);
  stock_account(r, si_HI, 1, b->acct_def_b, aux_link);

  const bool handed = stock_test(r, ordered);
  r.category.reset();
  if (!handed) sb_free_module(r.item);
  r.item = nullptr;
  if (code_mark && !b->line_special_price[0]) str_copy("1", b->line_special_price, 15);

  // A line whose accounts give no cost account keeps the one it had.
  if (r.text(si_HC).empty() && !old_hc.empty())
    si_put_account(b, si_HC, old_hc.c_str(), old_hc_links, line);
  // The box build puts the price back and works the line out again even when it is 0.
  if (si_number(r.text(si_UP)) == 0 && (si_number(aux_price) != 0 || box_line_rules())) {
    r.put(si_UP, aux_price);
    si_line_extension(pws, static_cast<uint16_t>(db));
    si_totals(static_cast<uint16_t>(db), 0);
  }
}
