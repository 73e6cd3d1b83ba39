// Searching by key prompts: setkey hands the text of a key prompt to the search library, and
// the match routines test a document read while browsing against the criteria gathered.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/library_ids.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/search.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "programs/common/browse.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "record/index_key.h"
#include "sales.h"

namespace {

memory_module *const running_screen = nullptr;
constexpr uint32_t key_flag_mask = 0x1F00480;
constexpr uint32_t key_name = 0x2000000, key_flags = 0x4000000;
constexpr int32_t mode_items = 0x400, mode_accounts = 0x80;

// How a key prompt's value is taken from the record.
enum class value_kind {
  none,
  text,
  date,
  quantity,
  name_link,
  item_link,
  flags,
  lines_text,
  line_accounts,  // the lines' G/L accounts as shown
  doc_account,    // the document's receivable account as shown
  made_docs,      // the documents made from a quotation: their numbers
  line_prices,    // a quotation's line prices (quantity times unit price)
};
struct key_prompt {
  value_kind kind;
  int16_t field;  // field, fixed item or link list
};

// The two name lines of a linked name record as one two-line text.
std::string name_texts(int16_t db, int64_t dma) {
  if (dma <= 0) return "";
  memory_module *n = rcred(db, low_word(dma), high_word(dma));
  if (!n) return "";
  auto line = [&](int16_t f) {
    const char *t = fld_text(n, f, 1);
    size_t k = 0;
    while (t[k] && static_cast<uint8_t>(t[k]) != 0xFF) ++k;
    return std::string(t, k);
  };
  std::string s = line(2) + '\xFF' + line(3);
  sb_free_module(n);
  return s;
}

bool has_item(memory_module *r, int64_t item) {
  const int32_t n = fld_dint_count(r, ord_link_item);
  for (int32_t i = 1; i <= n; ++i)
    if (item && ord_link(r, ord_link_item, static_cast<int16_t>(i)) == item) return true;
  return false;
}

std::string account_text(const RelGL &gl) {
  if (!gl.gl_account) return "";
  char text[48] = {};
  return dspaccount(&gl, text, 40);
}

// The lines of a value, 0xFF between them.
std::string joined(const std::string &so_far, const std::string &line) {
  return so_far.empty() ? line : so_far + '\xFF' + line;
}

// A record's text for the criteria that are worked out rather than stored.
std::string worked_out(int16_t db, memory_module *r, value_kind kind) {
  std::string out;
  switch (kind) {
    case value_kind::line_accounts:
      for (int32_t i = 1; i <= ord_line_count(r); ++i)
        out = joined(out, account_text(ord_line_account(r, i)));
      break;
    case value_kind::doc_account:
      out = account_text(ord_receivable(r));
      break;
    case value_kind::made_docs:
      // Each as its number and as the screen shows it ("SO:" an order, "SI:" an invoice).
      for (int32_t i = 1; i <= fld_dint_count(r, ord_link_quote); ++i) {
        const int64_t dma = ord_link(r, ord_link_quote, static_cast<int16_t>(i));
        memory_module *d = dma > 0 ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
        if (!d) continue;
        std::string number = fld_text(d, 1, 1);
        number = number.substr(0, number.find('\xFF'));
        const bool order = acc_rec_fileno(d) == ord_file(db);
        sb_free_module(d);
        out = joined(joined(out, number), (order ? "SO:" : "SI:") + number);
      }
      break;
    case value_kind::line_prices:
      for (int32_t i = 1; i <= ord_line_count(r); ++i) {
        bool empty = false;
        // The stored price is an integer of 4 implied decimals; the quantity a decimal text.
        std::string price = fld_text(r, ord_fld_unit_price, static_cast<int16_t>(i));
        price = price.substr(0, price.find('\xFF'));
        const int64_t up = sb_text_to_int64(price.c_str());
        int64_t q = ord_line_scaled(r, ord_fld_quantity, i, &empty);
        if (!q) q = 10000;
        const int64_t cents = sales_money(money_mul_div(up, q, money_rate_one));
        const bool negative = cents < 0;
        const int64_t a = negative ? -cents : cents;
        out = joined(out, (negative ? "-" : "") + std::to_string(a / 100) + "." +
                              std::to_string(a % 100 / 10) + std::to_string(a % 10));
      }
      break;
    default:
      break;
  }
  return out;
}

// Tests r against every criterion of s; the prompt of each is told by kind_of.
template <typename KindOf>
short matches(srch_state *s, int16_t db, memory_module *r, KindOf kind_of) {
  if (!r) return 0;
  if (!s->crit_count) return 1;
  srch_step(s, srch_begin);
  for (uint16_t k = 1; k <= s->crit_count; ++k) {
    s->crit_index = k;
    const key_prompt kp = kind_of(s->crit_prompt[k]);
    s->val_mode = 0;
    s->val_text_mode = 0;
    s->val_text = "";
    std::string text;
    int32_t method = srch_text;
    switch (kp.kind) {
      case value_kind::none:
        continue;
      case value_kind::text:
      case value_kind::lines_text:
        s->val_text = fld_text(r, kp.field, 0);
        s->val_text_mode = 1;
        break;
      case value_kind::date:
        s->val_num = ord_date(r, kp.field);
        method = srch_number;
        break;
      case value_kind::quantity:
        s->val_text = fld_text(r, kp.field, 0);
        s->val_text_mode = 1;
        s->val_mode = 16;
        method = srch_amount;
        break;
      case value_kind::name_link:
        if (s->crit_type[k] == srch_type_link) {
          s->val_link = ord_link(r, kp.field, 1);
          method = srch_link;
        } else {
          text = name_texts(db, ord_link(r, kp.field, 1));
          s->val_text = text.c_str();
          s->val_text_mode = 1;
        }
        break;
      case value_kind::item_link:
        if (!has_item(r, s->links[k])) return 0;
        continue;
      case value_kind::line_accounts:
      case value_kind::doc_account:
      case value_kind::made_docs:
        text = worked_out(db, r, kp.kind);
        s->val_text = text.c_str();
        s->val_text_mode = 1;
        break;
      case value_kind::line_prices:
        text = worked_out(db, r, kp.kind);
        s->val_text = text.c_str();
        s->val_text_mode = 1;
        method = srch_amount;
        break;
      case value_kind::flags:
        s->val_flags = static_cast<uint16_t>(ord_flags(r) & 0xFF);
        method = srch_flags;
        break;
    }
    if (srch_step(s, method) == srch_fails) return 0;
  }
  return 1;
}

// The criteria a key prompt makes, by label: the order's and the quotation's.
struct kind_entry {
  sales_label label;
  key_prompt kp;
};
const kind_entry order_kinds[] = {
    {sl_number, {value_kind::text, ord_fld_number}},
    {sl_DT, {value_kind::date, ord_item_date}},
    {sl_SD, {value_kind::date, ord_item_ship_date}},
    {sl_NM, {value_kind::name_link, ord_link_customer}},
    {sl_SM, {value_kind::name_link, ord_link_salesman}},
    {sl_ST, {value_kind::name_link, ord_link_ship_to}},
    {sl_PO, {value_kind::text, ord_fld_po}},
    {sl_CY, {value_kind::text, ord_fld_cycle_code}},
    {sl_SV, {value_kind::text, ord_fld_ship_via}},
    {sl_FO, {value_kind::text, ord_fld_fo}},
    {sl_OB, {value_kind::text, ord_fld_ordered_by}},
    {sl_TR, {value_kind::text, ord_fld_terms}},
    {sl_PC, {value_kind::text, ord_fld_price_code}},
    {sl_QO, {value_kind::quantity, ord_fld_quantity}},
    {sl_ND, {value_kind::quantity, ord_fld_open_qty}},
    {sl_UP, {value_kind::quantity, ord_fld_unit_price}},
    {sl_DS, {value_kind::lines_text, ord_fld_description}},
    {sl_IN, {value_kind::item_link, ord_link_item}},
    {sl_FL, {value_kind::flags, ord_item_flags}},
    {sl_AC, {value_kind::line_accounts, 0}},
    {sl_TA, {value_kind::doc_account, 0}},
};
const kind_entry quote_kinds[] = {
    {sl_number, {value_kind::text, ord_fld_number}},
    {sl_DT, {value_kind::date, ord_item_date}},
    {sl_EX, {value_kind::date, ord_item_date_10}},
    {sl_NC, {value_kind::date, ord_item_date_12}},
    {sl_NM, {value_kind::name_link, ord_link_customer}},
    {sl_SM, {value_kind::name_link, ord_link_salesman}},
    {sl_OB, {value_kind::text, ord_fld_ordered_by}},
    {sl_OO, {value_kind::text, ord_fld_address}},
    {sl_PC, {value_kind::text, ord_fld_price_code}},
    {sl_TX, {value_kind::text, ord_fld_tax}},
    {sl_QO, {value_kind::quantity, ord_fld_quantity}},
    {sl_UC, {value_kind::quantity, ord_fld_unit_cost}},
    {sl_UP, {value_kind::quantity, ord_fld_unit_price}},
    {sl_DS, {value_kind::lines_text, ord_fld_description}},
    {sl_IN, {value_kind::item_link, ord_link_item}},
    {sl_FL, {value_kind::flags, ord_item_flags}},
    {sl_made, {value_kind::made_docs, 0}},
    {sl_LP, {value_kind::line_prices, 0}},
};

key_prompt kind_of(const sales_profile &P, const sales_block *b, uint16_t p) {
  if (!p) return {value_kind::none, 0};
  if (sales_is_quote(P)) {
    for (const kind_entry &e : quote_kinds)
      if (sales_prompt(b, P, e.label) == p) return e.kp;
  } else {
    for (const kind_entry &e : order_kinds)
      if (sales_prompt(b, P, e.label) == p) return e.kp;
  }
  for (int i = 0; i < 10; ++i)
    if (sales_prompt(b, P, static_cast<uint16_t>(sl_n0 + i)) == p)
      return {value_kind::text, static_cast<int16_t>(ord_fld_extra_first + i)};
  return {value_kind::none, 0};
}

// setkey: the current prompt's text as the key of its criterion. The name prompts give name
// records, the account prompts accounts (the order's only).
void set_key(const sales_profile &P, PWS *w, sales_block *b) {
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const bool quote = sales_is_quote(P);
  const uint16_t name_prompts[3] = {pm(sl_NM), pm(sl_SM), quote ? uint16_t{0} : pm(sl_ST)};
  const uint16_t flag_prompt = pm(sl_FL), item_prompt = pm(sl_IN);
  const uint16_t account_prompt = quote ? 0 : pm(sl_AC);
  const uint16_t account_prompt2 = quote ? 0 : pm(sl_TA);
  uint16_t choice_prompts[10];
  for (int i = 0; i < 10; ++i) choice_prompts[i] = pm(static_cast<sales_label>(sl_n0 + i));
  const uint16_t p = w->cur_prompt;
  if (kind_of(P, b, p).kind == value_kind::none && p != account_prompt && p != account_prompt2) {
    // A prompt no criterion is made of: the library's own list for it, else setkey ends.
    srch_pick(&b->search, srch_pick_prompt, p, nullptr, 0);
    return;
  }
  std::memset(b->search_key, 0, sizeof b->search_key);
  char key[102] = {};
  const char *kept = b->search_tmp ? fld_text(b->search_tmp, 1, static_cast<int16_t>(p)) : "";
  const char *typed =
      fld_text(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(w->cur_line));
  if (kept[0] && static_cast<uint8_t>(kept[0]) != 0xFF) {
    str_copy(kept, key, 101);
  } else if (typed[0] && static_cast<uint8_t>(typed[0]) != 0xFF) {
    str_copy(typed, key, 101);
    str_upper(key);
  } else if (!srch_pick(&b->search, srch_pick_key, p, key, 12)) {
    return;  // nothing typed and nothing chosen: the criteria stay as they are
  }
  bool choice_prompt = false;  // "#0" to "#9": the comparison is chosen
  for (int i = 0; i < 10; ++i) choice_prompt = choice_prompt || (p && choice_prompts[i] == p);
  const prompt_rec *pr = pws_prompt_slot(w, p);
  uint32_t flags = pr ? (pr->flags & key_flag_mask) : 0;
  int32_t mode = 0;
  for (int i = 0; i < 3; ++i)
    if (name_prompts[i] && name_prompts[i] == p) flags |= key_name;
  if (p == flag_prompt) flags |= key_flags;
  if (p == item_prompt) mode = mode_items;
  if (p && (p == account_prompt || p == account_prompt2)) mode = mode_accounts;
  if (choice_prompt) {
    const int32_t c = srch_pick(&b->search, srch_pick_key, p, nullptr, 0);
    if (c >= 1 && c <= 5) flags |= srch_cmp_begins << (c - 1);
  }
  srch_set_key(&b->search, key, flags, mode);
  char buffer[srch_key_max + 1];
  for (int32_t pass = 0; srch_find_key(&b->search, p, pass, buffer, flags, mode); pass = 1) {
    if (pass == 0 && (flags & key_name) && b->search.key_link_out) {
      // A name prompt's key is the name record it names; a text that names none is compared
      // with the names' lines instead.
      const int64_t name = browse_name_by_id(static_cast<int16_t>(w->db_number), b->search.key_ptr);
      *b->search.key_link_out = name;
      if (name) {
        b->search.key_resolved = 8;
      } else {
        for (uint16_t k = 1; k <= b->search.crit_count; ++k)
          if (b->search.crit_prompt[k] == p) b->search.crit_type[k] = srch_type_text;
      }
    }
    if (choice_prompt && !srch_pick(&b->search, srch_pick_again, p, nullptr, 0))
      b->search.choice = 0;
  }
}

}  // namespace

short sales_match(const sales_profile &P, PWS *w, uint16_t database, int32_t mode) {
  sales_block *b = sales_block_of(trace_current_pws(), P);
  if (!b) return 0;
  if (mode == 1)
    return kind_of(P, b, w->cur_prompt).kind == value_kind::none &&
           !srch_pick(&b->search, srch_pick_prompt, w->cur_prompt, nullptr, 0);
  return matches(&b->search, static_cast<int16_t>(database), b->doc_rec,
                 [&](uint16_t p) { return kind_of(P, b, p); });
}

int16_t sales_setkey(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (b) set_key(P, w, b);
  return 0;
}

int16_t sales_view(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b) return 0;
  b->profile = &P;  // the list below is the program's
  b->search.view_context = w;
  b->search.view_list = [](srch_state *s, void *context) -> int32_t {
    PWS *pw = static_cast<PWS *>(context);
    // The block whose search state is listing.
    sales_block *blk = nullptr;
    for (int slot : {lib_slot::ordering, lib_slot::quote}) {
      auto *candidate = static_cast<sales_block *>(pw->lib_data[slot]);
      if (candidate && &candidate->search == s) blk = candidate;
    }
    if (!blk || !blk->profile) return 0;
    std::memset(blk->search_key, 0, sizeof blk->search_key);
    sales_browse(*blk->profile, pw, pw->db_number, browse_group);
    return blk->doc_dma != 0;
  };
  return static_cast<int16_t>(srch_view(&b->search));
}
