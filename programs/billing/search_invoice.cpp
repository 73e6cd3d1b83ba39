// Finding filed invoices from the invoice screen: next, previous and group over the
// invoice-number index with the criteria typed into the prompts, setkey and view, clear, and
// si_mmd for the callers that walk the invoices a search finds.
#include <cstring>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/screen.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/browse.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "pws_flags.h"
#include "record/index_key.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/search.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/using.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t event_keys_handed_on = 14;
constexpr size_t key_size = sizeof(srch_state::key_text);
constexpr int16_t lines_max = 500;  // the most lines an invoice files
constexpr uint8_t link_type_2 = 6;  // the second key type that names a record

// Key flags and modes of setkey, by the prompt's number on the build's invoice screen: the
// sales invoice's screen and the box build's number their prompts differently.
constexpr uint32_t key_flag_mask = 0x1F00480;
constexpr uint32_t key_name = 0x2000000, key_document = 0x4000000;
constexpr int32_t mode_item = 1024, mode_account = 128;
struct setkey_prompts {
  uint16_t names[3];     // customer, salesman, ship-to: a name record's ID
  uint16_t document;     // the document the invoice was made from
  uint16_t item;         // the item column
  uint16_t accounts[6];  // the line and total accounts
  uint16_t order;        // a sales order's number
  uint16_t applies_to;   // an invoice's number
  uint16_t choices[10];  // the comparison is picked from the search's list
};
constexpr setkey_prompts sales_prompts{{11, 13, 18},
                                       26,
                                       32,
                                       {44, 53, 59, 68, 79, 88},
                                       12,
                                       27,
                                       {139, 140, 141, 142, 143, 144, 145, 146, 147, 148}};
constexpr setkey_prompts box_prompts{{11, 13, 16},
                                     28,
                                     33,
                                     {52, 61, 67, 77, 88, 97},
                                     12,
                                     29,
                                     {22, 43, 140, 150, 151, 152, 153, 154, 155, 156}};

const setkey_prompts &setkey_prompts_of_build() {
  return (si_current_profile().features & si_feature_box_lines) ? box_prompts : sales_prompts;
}

template <size_t n>
bool one_of(uint16_t p, const uint16_t (&list)[n]) {
  for (uint16_t q : list)
    if (q == p) return true;
  return false;
}

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

uint16_t item16(memory_module *r, int16_t item) {
  uint8_t b[2] = {};
  fld_raw_copy(r, item, b, 2);
  return get_u16le(b);
}

int64_t item64(memory_module *r, int16_t item) {
  uint8_t b[8] = {};
  fld_raw_copy(r, item, b, 8);
  return get_i64le(b);
}

bool is_link_type(uint16_t type) {
  return type == srch_type_link || type == link_type_2;
}

// Hundredths or four-decimal integers as the decimal texts the criteria compare.
std::string decimal_text(int64_t v, int places) {
  const uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  uint64_t scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  std::string frac = std::to_string(a % scale);
  frac.insert(0, static_cast<size_t>(places) - frac.size(), '0');
  return (v < 0 ? "-" : "") + std::to_string(a / scale) + "." + frac;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) s += '\xFF';
    s += lines[i];
  }
  return s;
}

// The invoice being compared or listed, with its journal entry read once when asked for.
struct candidate {
  int16_t db;
  memory_module *doc;
  bool read = false, found = false;
  trn_entry head{};
  std::vector<trn_line> lines;

  candidate(int16_t d, memory_module *r) : db(d), doc(r) {}
  const trn_entry &entry() {
    if (!read) {
      read = true;
      const int64_t dma = fld_dint(doc, inv_fld_number, 1);
      if (dma && trn_read(db, dma, &head, nullptr, 0) == 0) {
        lines.resize(static_cast<size_t>(head.line_count));
        found = trn_read(db, dma, &head, lines.data(), head.line_count) == 0;
      }
      if (!found) head = trn_entry{};
    }
    return head;
  }
  // The journal element an invoice field names (its text: the entry's line number), 0 = none.
  int32_t element(int16_t field, int16_t n) const {
    return static_cast<int32_t>(si_number(si_field_text(doc, field, n)));
  }
  int64_t amount(int32_t e) {
    entry();
    return e >= 1 && e <= static_cast<int32_t>(lines.size()) ? lines[e - 1].amount : 0;
  }
  int64_t amount_of(int16_t field) { return amount(element(field, 1)); }
  std::string account_text(int32_t e) {
    entry();
    if (e < 1 || e > static_cast<int32_t>(lines.size())) return "";
    const trn_line &l = lines[e - 1];
    const RelGL gl{l.account, l.center[0], l.center[1], l.center[2], l.center[3], l.job};
    char text[48] = "";
    return gl.gl_account ? dspaccount(&gl, text, 40) : "";
  }
  // Elements of a per-line field: the lines an invoice keeps in it.
  int16_t line_count(int16_t field) const {
    const int32_t n = fld_text_count(doc, field);
    return static_cast<int16_t>(n < lines_max ? n : lines_max);
  }
};

// The record's field 1 text at link (a name record's, an order's, an invoice's number).
std::string number_of(int16_t db, int64_t link, int16_t field = 1) {
  si_module_ptr r(link > 0 ? rcred(db, low_word(link), high_word(link)) : nullptr);
  return r ? si_field_text(r.get(), field, 1) : "";
}

// How a prompt's criterion is compared.
enum class kind {
  none,
  text,          // a field's text, any line
  first_text,    // a field's first element's text
  date,          // a day number
  name,          // a name record: by address, else its two name lines
  document,      // an order or invoice: by address, else its number
  paid,          // the amount paid
  flags,         // the flag word
  tax_rate,      // item -18 as the "XR" prompt shows it
  amount,        // a journal amount of the invoice
  grand_total,   // the receivable and the cash entry
  account,       // the account of a journal element the invoice names
  line_account,  // the accounts of the lines' journal elements
  items,         // the items' numbers
  quantities,    // the lines' quantity texts
  prices,        // the lines' unit prices
  descriptions,  // each line's description
  line_amounts,  // each line's sales amount
  unit_costs,    // each line's cost per unit
};
struct key_prompt {
  si_label label;
  kind how;
  int16_t field;  // field, raw item or the field naming the journal element
};
constexpr key_prompt key_prompts[] = {
    {si_SI, kind::text, inv_fld_number},
    {si_DT, kind::date, 0},
    {si_OD, kind::date, inv_item_order_date},
    {si_SD, kind::date, inv_item_ship_date},
    {si_NM, kind::name, 0},
    {si_SM, kind::name, inv_fld_salesman},
    {si_ST, kind::name, inv_fld_ship_to},
    {si_SO, kind::document, inv_fld_order},
    {si_TO, kind::document, inv_fld_applies_to},
    {si_OO, kind::text, 2},
    {si_PO, kind::text, inv_fld_po},
    {si_SV, kind::text, 3},
    {si_OB, kind::text, 4},
    {si_TR, kind::text, inv_fld_terms},
    {si_PC, kind::text, 8},
    {si_TX, kind::text, inv_fld_taxable},
    {si_FO, kind::text, 41},
    {si_SID, kind::text, 64},
    {si_PD, kind::paid, inv_item_paid},
    {si_FL, kind::flags, inv_item_flags},
    {si_XR, kind::tax_rate, inv_item_tax_rate},
    {si_CA, kind::amount, inv_fld_cash},
    {si_TA, kind::amount, inv_fld_tax},
    {si_TT, kind::amount, inv_fld_receivable},
    {si_GT, kind::grand_total, 0},
    {si_CC, kind::account, inv_fld_cash},
    {si_TC, kind::account, inv_fld_tax},
    {si_TN, kind::account, inv_fld_receivable},
    {si_AC, kind::line_account, inv_fld_sales},
    {si_HC, kind::line_account, inv_fld_cost},
    {si_HI, kind::line_account, inv_fld_inventory},
    {si_IN, kind::items, inv_fld_items},
    {si_QO, kind::quantities, inv_fld_ordered},
    {si_QS, kind::quantities, inv_fld_shipped},
    {si_UP, kind::prices, inv_fld_price},
    {si_DS, kind::descriptions, inv_fld_describe},
    {si_AM, kind::line_amounts, inv_fld_sales},
    {si_UC, kind::unit_costs, inv_fld_cost},
    {si_T1, kind::first_text, 53},  // the box build's only
};

key_prompt key_prompt_of(const si_block *b, uint16_t p) {
  const bool box = si_current_profile().features & si_feature_box_show;
  if (p)
    for (const key_prompt &k : key_prompts)
      if (si_pmt(b, k.label) == p && (k.label != si_T1 || box)) return k;
  return {si_label_count, kind::none, 0};
}

// One comparison per line, every line must hold: the first that does not ends it.
int16_t each_line(srch_state *s, const std::vector<std::string> &lines, int32_t method) {
  if (lines.empty()) return srch_fails;
  s->val_text_mode = 2;
  for (const std::string &line : lines) {
    s->val_text = line.c_str();
    if (srch_step(s, method) <= 0) return srch_fails;
  }
  return srch_matches;
}

// Compares the candidate's value of the criterion's prompt; srch_step's answer.
int16_t compare(srch_state *s, const key_prompt &kp, uint8_t type, candidate &c) {
  memory_module *doc = c.doc;
  std::string text;
  std::vector<std::string> lines;
  auto step_text = [&](int32_t method) {
    s->val_text = text.c_str();
    return srch_step(s, method);
  };
  switch (kp.how) {
    case kind::none:
      return srch_fails;
    case kind::text:
      text = fld_text(doc, kp.field, 0);
      return step_text(srch_text);
    case kind::first_text:
      text = si_field_text(doc, kp.field, 1);
      return step_text(srch_text);
    case kind::date:
      s->val_num = kp.field ? item16(doc, kp.field) : c.entry().date;
      return srch_step(s, srch_number);
    case kind::name: {
      const int64_t name = kp.field ? fld_dint(doc, kp.field, 1) : c.entry().name;
      if (is_link_type(type)) {
        s->val_link = name;
        return srch_step(s, srch_link);
      }
      // Either name line may hold the key.
      text = number_of(c.db, name, 2) + '\xFF' + number_of(c.db, name, 3);
      return step_text(srch_text);
    }
    case kind::document: {
      const int64_t link = fld_dint(doc, kp.field, 1);
      if (is_link_type(type)) {
        s->val_link = link;
        return srch_step(s, srch_link);
      }
      text = number_of(c.db, link);
      return step_text(srch_text);
    }
    case kind::paid:
      s->val_amount = item64(doc, kp.field);
      return srch_step(s, srch_amount);
    case kind::flags:
      s->val_flags = item16(doc, kp.field);
      return srch_step(s, srch_flags);
    case kind::tax_rate:
      s->val_num = static_cast<int32_t>(item16(doc, kp.field)) * 10;
      return srch_step(s, srch_number);
    case kind::amount:
      // As the screen shows them: the tax is the entry's credit turned round.
      s->val_amount = kp.field == inv_fld_tax ? -c.amount_of(kp.field) : c.amount_of(kp.field);
      return srch_step(s, srch_amount);
    case kind::grand_total:
      s->val_amount = c.amount_of(inv_fld_receivable) + c.amount_of(inv_fld_cash);
      return srch_step(s, srch_amount);
    case kind::account:
      text = c.account_text(c.element(kp.field, 1));
      return step_text(srch_text);
    case kind::line_account:
      for (int16_t n = 1; n <= c.line_count(kp.field); ++n)
        lines.push_back(c.account_text(c.element(kp.field, n)));
      text = joined(lines);
      s->val_text_mode = 1;
      return step_text(srch_text);
    case kind::items: {
      const uint16_t file = dadfil(c.db, get_item_table);
      const int32_t n = fld_dint_count(doc, kp.field);
      for (int16_t i = 1; i <= n && i <= lines_max; ++i) {
        si_module_ptr item = si_read(c.db, fld_dint(doc, kp.field, i), file);
        if (item) lines.push_back(si_field_text(item.get(), 1, 1));
      }
      text = joined(lines);
      s->val_text_mode = 1;
      return step_text(srch_text);
    }
    case kind::quantities:
      text = fld_text(doc, kp.field, 0);
      s->val_mode = 16;
      s->val_text_mode = 1;
      return step_text(srch_amount);
    case kind::prices:
      // Stored with four implied decimals: compared as the decimals they stand for.
      for (int16_t n = 1; n <= c.line_count(kp.field); ++n) {
        const std::string t = si_field_text(doc, kp.field, n);
        if (!t.empty()) lines.push_back(decimal_text(si_number(t), 4));
      }
      text = joined(lines);
      s->val_mode = 16;
      s->val_text_mode = 1;
      return step_text(srch_amount);
    case kind::descriptions:
      for (int16_t n = 1; n <= c.line_count(kp.field); ++n)
        lines.push_back(si_field_text(doc, kp.field, n));
      return each_line(s, lines, srch_text);
    case kind::line_amounts:
      // The line's sales amount as shown (the entry credits it); 0 for a line without one.
      for (int16_t n = 1; n <= c.line_count(kp.field); ++n)
        lines.push_back(decimal_text(-c.amount(c.element(kp.field, n)), 2));
      s->val_mode = 1;
      return each_line(s, lines, srch_amount);
    case kind::unit_costs:
      for (int16_t n = 1; n <= c.line_count(kp.field); ++n) {
        int64_t quantity = si_scaled_quantity(si_field_text(doc, inv_fld_shipped, n));
        if (!quantity) quantity = 10000;
        // A unit cost past 64 bits matches as none, as a line without one does.
        const int64_t unit =
            money_mul_div(c.amount(c.element(kp.field, n)), 1000000, quantity).value_or(0);
        lines.push_back(decimal_text(unit, 4));
      }
      s->val_mode = 16;
      return each_line(s, lines, srch_amount);
  }
  return srch_fails;
}

// The match routine. With start set (setkey) it tells whether the current prompt can take a
// criterion: 0 when the invoice supplies its value. Otherwise it compares doc_rec with every
// criterion: 1 when the candidate matches.
short si_match(PWS *w, si_block *b, int16_t db, bool start) {
  srch_state *s = &b->search;
  if (start) {
    if (key_prompt_of(b, w->cur_prompt).how != kind::none) return 0;
    return srch_pick(s, srch_pick_prompt, w->cur_prompt, nullptr, 29) == 0 ? 1 : 0;
  }
  if (!s->crit_count) return 1;
  if (!b->doc_rec) return 0;
  candidate c(db, b->doc_rec);
  srch_step(s, srch_begin);
  bool compared = false;
  for (uint16_t k = 1; k <= s->crit_count && k <= srch_criteria_max; ++k) {
    const uint8_t p = s->crit_prompt[k];
    if (!p) break;
    if (k > 1 && p == s->crit_prompt[k - 1]) {
      s->text_pos = static_cast<uint16_t>(s->text_pos + s->crit_len[k]);
      continue;
    }
    browse_criterion_start(s, k);
    const key_prompt kp = key_prompt_of(b, p);
    int16_t r = 0;
    if (kp.how == kind::none) {
      // A prompt the invoice has no value for: the search library compares it itself.
      r = static_cast<int16_t>(srch_pick(s, srch_pick_prompt, p, nullptr, 29));
      if (!r) return 0;
    } else {
      r = compare(s, kp, s->crit_type[k], c);
    }
    compared = true;
    if (r == 1 || r == srch_fails) return 0;
  }
  return compared ? 1 : 0;
}

// The invoice-number index's key element of a number (its address part 0): false when the
// index builds none for it.
bool number_key(memory_module *index, const char *number, uint8_t *key) {
  si_module_ptr scratch(rctmp());
  const uint8_t *d = index ? ix_handle_desc(index) : nullptr;
  if (!d || !scratch) return false;
  fld_put(scratch.get(), inv_fld_number, 1, number);
  uint8_t built[300] = {};
  const uint16_t element = 1;
  uint16_t repeat = 0;
  char words[512];
  if (bldkey(scratch.get(), built, index, &element, &repeat, sizeof built, words, sizeof words) !=
      ix_key_built)
    return false;
  const int32_t length = ix_desc_key_length(d);
  std::memset(key, 0, key_size);
  std::memcpy(key, built, static_cast<size_t>(length));
  return true;
}

// Puts the screen in "Add:" mode for a new invoice; keep_search keeps the criteria once.
void clear_screen(PWS *w, si_block *b) {
  if (!(w->pws_flags9 & pws9_keep_search)) {
    srch_reset(&b->search);
    w->pick_list.flags &= ~db_pick_running;
  }
  w->pws_flags9 &= ~pws9_keep_search;
  std::memset(b->search.key_text, 0, key_size);
  si_restore_reversed(w, w->db_number);
  release(&b->doc_rec);
  release(&b->tj_rec);
  b->doc_dma = 0;
  if (si_current_profile().features & si_feature_page_at_ini) {
    // The box build stays on the page shown; a new invoice does not take its filing
    // requests with it, so they go here.
    if (w->parent_pws) w->parent_pws->launch_prompt = 0;
    b->savefile_321 = b->copy_req = 0;
  } else {
    acc_goto_page(1);
  }
  si_new_invoice(static_cast<uint16_t>(w->db_number));
  w->last_doc_key[0] = 0;
  w->last_doc_key2[0] = 0;
  w->last_doc_flag = 0;
}

void put_mode(si_block *b, const char *text) {
  si_put(b, si_mode, text);
  if (si_pmt(b, si_mode)) prompt(0x2000, si_pmt(b, si_mode));
}

// The texts of a listed invoice's row.
struct row_texts {
  std::string cells[5];
};

void list_row(int16_t db, memory_module *doc, row_texts *row) {
  candidate c(db, doc);
  const trn_entry &e = c.entry();
  char digits[20] = "", date[20] = "";
  if (e.date) {
    str_from_date6(e.date, digits, sizeof digits - 1);
    using_format(11, "' /  / '", date, digits, static_cast<const char *>(nullptr));
  }
  row->cells[0] = date;
  row->cells[1] = si_field_text(doc, inv_fld_number, 1);
  std::string name = number_of(db, e.name, 2);
  if (name.empty()) name = si_field_text(doc, 2, 0);
  row->cells[2] = name.substr(0, 99);
  row->cells[3] = si_field_text(doc, inv_fld_describe, 1);
  if (e.state & trn_state_voided) {
    row->cells[4] = "   **VOID.**";
  } else {
    const int64_t total = c.amount_of(inv_fld_cash) + c.amount_of(inv_fld_receivable);
    char cents[32] = "", amount[32] = "";
    str_from_int64(low_word(total), high_word(total), cents, sizeof cents - 1);
    using_format(19, "#########^##", amount, cents, static_cast<const char *>(nullptr));
    row->cells[4] = amount;
  }
}

// Steps ('N', 'P') to the next matching invoice and shows it, or lists ('G') every matching
// invoice and shows the one chosen; at the end a new invoice with the criteria kept.
void si_browse(PWS *w, uint16_t database, char letter) {
  si_block *b = si_block_of(w);
  if (!b) return;
  if (b->edit_mode || b->entered) {
    if (!msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) return;
    // What a refile that failed undid goes back before its invoice is let go.
    si_restore_reversed(w, w->db_number);
    if (b->edit_mode) release(&b->doc_rec);
    b->edit_mode = 0;
    b->entered = 0;
  }
  release(&b->doc_rec);
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t file = si_invoice_file(db);
  si_module_ptr index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  const uint8_t *desc = index ? ix_handle_desc(index.get()) : nullptr;
  if (!desc) return;

  put_mode(b, "Searching...");
  const int32_t key_length = ix_desc_key_length(desc);
  auto *key = reinterpret_cast<uint8_t *>(b->search.key_text);
  if (letter == browse_previous && !b->search.crit_count) {
    // Back from the invoice on the screen (from the last one when none is).
    std::memset(key, 0, key_size);
    char number[inv_number_max + 4] = "";
    str_copy(si_text(b, si_SI).c_str(), number, inv_number_max);
    str_trim(number);
    if (number[0] && number_key(index.get(), number, key)) browse_set_key_dma(key, key_length, 1);
  }
  reset_ctrlc();

  browse_walk walk;
  walk.db = db;
  walk.index = index.get();
  walk.key = key;
  walk.key_length = key_length;
  walk.letter = letter;
  walk.accept = [&](int64_t dma) {
    release(&b->doc_rec);
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), file);
    if (!b->doc_rec) return false;
    // Debit and credit memos have their own screen.
    if (item16(b->doc_rec, inv_item_flags) & inv_flag_memo) return false;
    return si_match(w, b, db, false) != 0;
  };
  row_texts row;
  bool first_row = true;
  static const browse_column columns[5] = {{"Date", 60, 4130},
                                           {"Invoice", 90, 18},
                                           {"Name", 140, 18},
                                           {"Description", 190, 18},
                                           {"Amount", 90, 18562}};
  browse_list_rows(w, walk, columns, 5, row.cells, [&](int64_t) {
    list_row(db, b->doc_rec, &row);
    if (first_row) put_mode(b, "Add:");
    first_row = false;
    release(&b->doc_rec);
  });
  const browse_result res = browse_run(walk);
  release(&b->doc_rec);
  browse_hand_on_interrupt(w, res, event_keys_handed_on);
  if (letter == browse_group) std::memset(key, 0, key_size);
  if (res.dma) {
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    b->doc_dma = res.dma;
    si_show_invoice(w, database);
    return;
  }
  browse_no_more(w, letter, [&] { clear_screen(w, b); });
  std::memset(key, 0, key_size);
}

// The key text of the current prompt's criterion: the one kept for it, the prompt's value, or
// what the user types when asked. At most srch_key_max characters.
std::string key_text_of(PWS *w, si_block *b) {
  const uint16_t p = w->cur_prompt;
  char key[srch_key_max + 2] = "";
  const char *kept = b->search_tmp ? fld_text(b->search_tmp, 1, static_cast<int16_t>(p)) : "";
  const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
  const char *typed = fld_text(nullptr, static_cast<int16_t>(p), line);
  if (kept[0] && static_cast<uint8_t>(kept[0]) != 0xFF) {
    str_copy(kept, key, srch_key_max);
  } else if (typed[0] && static_cast<uint8_t>(typed[0]) != 0xFF) {
    str_copy(typed, key, srch_key_max);
    str_upper(key);
  } else {
    srch_pick(&b->search, srch_pick_key, p, key, srch_key_max);
  }
  std::string s = key;
  return s.substr(0, s.find('\xFF'));
}

}  // namespace

extern "C" {

int16_t next() {
  return browse_handler(si_browse, browse_next);
}
int16_t previous() {
  return browse_handler(si_browse, browse_previous);
}
int16_t group() {
  return browse_handler(si_browse, browse_group);
}

int16_t setkey() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  if (const short taken = si_match(w, b, db, true)) return taken;
  const uint16_t p = w->cur_prompt;
  srch_state *s = &b->search;
  w->pick_list.flags &= ~db_pick_running;
  std::memset(s->key_text, 0, key_size);
  const std::string key = key_text_of(w, b);

  const prompt_rec *pr = pws_prompt_slot(w, p);
  uint32_t flags = pr ? (pr->flags & key_flag_mask) : 0;
  int32_t mode = 0;
  const setkey_prompts &sp = setkey_prompts_of_build();
  const bool name_prompt = one_of(p, sp.names);
  if (name_prompt) flags |= key_name;
  if (p == sp.document) flags |= key_document;
  if (p == sp.item) mode = mode_item;
  if (one_of(p, sp.accounts)) mode = mode_account;
  const bool choice_prompt = one_of(p, sp.choices);
  if (choice_prompt) {
    const int32_t c = srch_pick(s, srch_pick_key, p, nullptr, 29);
    if (c >= 1 && c <= 5) flags |= srch_cmp_begins << (c - 1);
  }
  srch_set_key(s, key.c_str(), flags, mode);

  char buffer[srch_key_max + 1];
  for (int32_t pass = 0; srch_find_key(s, p, pass, buffer, flags, mode); pass = 1) {
    s->key_resolved = 0;
    if ((p == sp.order || p == sp.applies_to) && is_link_type(s->key_type) && s->key_link_out) {
      // An order or an invoice by its number: the record its index reaches from there.
      char text[40] = "";
      str_copy(s->key_ptr, text, 39);
      uint8_t element[key_size] = {};
      si_module_ptr index;
      bool built = false;
      if (p == sp.order) {
        index.reset(ord_open_index(db, ord_ix_number));
        built = index && ord_number_key(index.get(), text, 0, element, key_size) > 0;
      } else if (const uint16_t file = si_invoice_file(db)) {
        index.reset(idx_open(db, static_cast<int16_t>(file), 1));
        built = index && number_key(index.get(), text, element);
      }
      if (built) {
        *s->key_link_out = ixbest(db, index.get(), element);
        s->key_resolved = 8;
      }
    } else if (name_prompt && pass == 0 && s->key_link_out) {
      // A name prompt's key is the name record whose ID it is; a text that names none is
      // compared with the name lines instead.
      const int64_t name = browse_name_by_id(db, s->key_ptr);
      *s->key_link_out = name;
      if (name) {
        s->key_resolved = 8;
      } else {
        for (uint16_t k = 1; k <= s->crit_count; ++k)
          if (s->crit_prompt[k] == p) s->crit_type[k] = srch_type_text;
      }
    }
    if (choice_prompt && !srch_pick(s, srch_pick_again, p, nullptr, 29)) s->key_resolved = 0;
  }
  return 0;
}

int16_t clear() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (b) clear_screen(w, b);
  return 0;
}

int16_t view() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  b->search.view_context = w;
  b->search.view_list = [](srch_state *, void *context) -> int32_t {
    PWS *pw = static_cast<PWS *>(context);
    si_block *blk = si_block_of(pw);
    std::memset(blk->search.key_text, 0, key_size);
    si_browse(pw, pw->db_number, browse_group);
    return blk->doc_dma != 0;
  };
  return static_cast<int16_t>(srch_view(&b->search));
}

memory_module *si_mmd(uint16_t database, uint16_t restart) {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return nullptr;
  auto *key = reinterpret_cast<uint8_t *>(b->search.key_text);
  if (restart) {
    std::memset(key, 0, key_size);
    reset_ctrlc();
  }
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t file = si_invoice_file(db);
  si_module_ptr index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  if (!index) return nullptr;
  for (;;) {
    b->doc_dma = ixstep(db, index.get(), key, 1);
    if (!b->doc_dma || ctrlc()) return nullptr;
    release(&b->doc_rec);
    b->doc_rec = rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), file);
    if (!b->doc_rec) continue;
    if (si_match(w, b, db, false)) {
      memory_module *r = b->doc_rec;
      b->doc_rec = nullptr;  // the caller's now
      return r;
    }
    release(&b->doc_rec);
  }
}

}  // extern "C"
