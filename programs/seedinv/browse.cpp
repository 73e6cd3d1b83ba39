// The seed invoice's browse and search keys (next, previous, group over the invoice-number index
// with the criteria typed into the key prompts; setkey, view) and its thin document handlers
// (clear, QuikAdd, the journal screen, the void mark, the inventory window, the currency of a
// typed amount).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "biz/seedget.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/search.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "invoice_record.h"
#include "programs/common/browse.h"
#include "programs/common/companions.h"
#include "pws_flags.h"
#include "seed_held.h"
#include "seedinv.h"
#include "seedinv_load.h"
#include "seedinv_start.h"

namespace {

constexpr uint16_t event_interrupted = 14;
constexpr uint32_t prompt_show = 0x2000, prompt_painted = 0x1000000;
constexpr uint16_t memo_bits = 0x20 | 0x100;
constexpr uint16_t pos_bit = 0x10;  // second flag word: a point-of-sale invoice
// Upper limit for the loops over an invoice's lines or a prompt's elements.
constexpr int16_t lines_max = 500;
constexpr size_t key_size = sizeof(srch_state::key_text);

// Copies the field's bytes and joins them low byte first. A null record gives 0, since the buffer
// starts as zeros.
uint16_t raw16(memory_module *r, int16_t field) {
  uint8_t b[2] = {};
  if (r) fld_raw_copy(r, field, b, 2);
  return get_u16le(b);
}
int64_t raw64(memory_module *r, int16_t field) {
  uint8_t b[8] = {};
  if (r) fld_raw_copy(r, field, b, 8);
  return get_i64le(b);
}

// Stops at a zero byte or at 0xFF, which ends an element; a null record gives an empty string.
std::string text_of(memory_module *r, int16_t field, int16_t element) {
  std::string s;
  if (!r) return s;
  for (const char *t = fld_text(r, field, element); *t && static_cast<unsigned char>(*t) != 0xFF;
       ++t)
    s += *t;
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t from = 0;
  while (from < s.size() && s[from] == ' ') ++from;
  return s.substr(from);
}

int32_t number_in(memory_module *r, int16_t field, int16_t element) {
  const std::string t = trimmed(text_of(r, field, element));
  return t.empty() ? 0 : static_cast<int32_t>(sb_text_to_int64(t.c_str()));
}

// Clears the pointer as well, so a second release of the same one does nothing.
void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

// An address of 0 or below means no record and is not read.
memory_module *read_at(int16_t db, int64_t at) {
  return at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

// The candidate's journal entry, read once.
struct candidate {
  int16_t db;
  memory_module *inv;
  bool read = false, has = false;
  trn_entry head{};
  std::vector<trn_line> lines = {};
  // The flag is set before the attempt, so an entry that cannot be read is not tried again for
  // each criterion. In that case has stays false, and amount() and account() answer with zeros.
  const trn_entry &entry() {
    if (!read) {
      read = true;
      const int64_t at = fld_dint(inv, 1, 1);
      // Read twice: the first call brings only the head, whose line count sizes the vector, and
      // the second fills the lines. has becomes true only when both succeed.
      if (at > 0 && trn_read(db, at, &head, nullptr, 0) == 0) {
        lines.resize(static_cast<size_t>(head.line_count > 0 ? head.line_count : 0));
        has = trn_read(db, at, &head, lines.data(), head.line_count) == 0;
      }
    }
    return head;
  }
  // Line numbers count from 1, as the invoice stores them. A number of 0 or past the last line
  // gives 0.
  int64_t amount(int32_t e) {
    entry();
    return has && e >= 1 && e <= static_cast<int32_t>(lines.size()) ? lines[e - 1].amount : 0;
  }
  RelGL account(int32_t e) {
    entry();
    RelGL gl{};
    if (has && e >= 1 && e <= static_cast<int32_t>(lines.size())) {
      const trn_line &l = lines[e - 1];
      gl = RelGL{l.account, l.center[0], l.center[1], l.center[2], l.center[3], l.job};
    }
    return gl;
  }
};

bool link_kind(uint16_t type) {
  return type == srch_type_link || type == srch_type_link2;
}

// Key prompts whose value is a text field of the invoice (element 1 unless all lines).
struct text_key {
  uint8_t prompt;
  int16_t field;
};
// Each pair is the prompt's number and then the invoice field compared with it: {14, 17} matches
// what was typed in prompt 14 against field 17.
constexpr text_key text_keys[] = {{9, 1},     {12, 2},   {14, 17}, {15, 4},   {18, 3},   {19, 41},
                                  {20, 42},   {25, 38},  {27, 36}, {28, 18},  {31, 43},  {33, 44},
                                  {44, 30},   {62, 32},  {73, 34}, {110, 29}, {113, 84}, {134, 10},
                                  {194, 133}, {206, 46}, {116, 40}};
// Key prompts naming a name record through a link field.
constexpr text_key name_keys[] = {{13, 6}, {16, 4}, {17, 11}, {53, 14}};
// Key prompts whose elements are numbers (day numbers and the like).
constexpr text_key number_keys[] = {{34, 35}, {88, 26}, {89, 27}, {123, 19}, {91, 28}};
// Key prompts holding an amount.
constexpr text_key amount_keys[] = {{60, 5}, {61, 6}, {87, 33}, {79, 9}, {124, 31}};

const text_key *find(const text_key *keys, size_t n, uint16_t p) {
  for (size_t i = 0; i < n; ++i)
    if (keys[i].prompt == p) return &keys[i];
  return nullptr;
}
// Takes the table's length from its type, so callers cannot pass a wrong count.
template <size_t n>
const text_key *find(const text_key (&keys)[n], uint16_t p) {
  return find(keys, n, p);
}

bool is_key_prompt(uint16_t p) {
  // These are the prompts that compare() handles in its switch. The two must be kept in step: a
  // case added there but not listed here is refused by setkey before it can become a criterion.
  static const uint16_t others[] = {10,  11,  24,  35,  46,  56,  65,  75,  81,
                                    135, 141, 143, 149, 151, 157, 159, 167, 168};
  if (find(text_keys, p) || find(name_keys, p) || find(number_keys, p) || find(amount_keys, p))
    return true;
  for (uint16_t o : others)
    if (o == p) return true;
  return false;
}

// Hands each value to the library in turn while it answers above 0: the last answer.
int16_t each(srch_state *s, int32_t method, const std::vector<std::string> &texts,
             const std::vector<int64_t> &numbers) {
  // 10 is also what an empty list returns, and search_invoices counts a final 10 as a rejection.
  // Callers therefore put in a blank or zero when the invoice has no values, so that the criterion
  // is still compared.
  int16_t r = 10;
  if (method == srch_text) {
    for (const std::string &t : texts) {
      // The library gets only a pointer, which holds because the list outlives the step.
      s->val_text = t.c_str();
      s->val_text_mode = 2;
      r = srch_step(s, method);
      if (r <= 0) break;
    }
  } else {
    for (int64_t v : numbers) {
      // Each method reads its own value field, so only the matching one is filled.
      if (method == srch_number) s->val_num = static_cast<int32_t>(v);
      if (method == srch_link) s->val_link = v;
      if (method == srch_amount) s->val_amount = v;
      r = srch_step(s, method);
      if (r <= 0) break;
    }
  }
  return r;
}

std::string name_text(int16_t db, int64_t link, int16_t field) {
  // The record is released on return and its text goes out as a copy. A link of 0 gives an empty
  // text.
  held r(read_at(db, link));
  return text_of(r.m, field, 1);
}

// The candidate's value of key prompt p handed to the library: its answer.
int16_t compare(srch_state *s, uint16_t p, uint8_t kind, candidate &c) {
  memory_module *inv = c.inv;
  // Declared outside the lambda because the search state keeps a pointer to it; a temporary string
  // would be gone once the lambda returns.
  std::string text;
  auto step_text = [&](const std::string &t) {
    text = t;
    s->val_text = text.c_str();
    return srch_step(s, srch_text);
  };
  if (const text_key *k = find(text_keys, p)) return step_text(text_of(inv, k->field, 1));
  if (const text_key *k = find(name_keys, p)) {
    const int64_t link = fld_dint(inv, k->field, 1);
    // The same prompt can be searched in two ways: by the name record's address, or by text from
    // that record, where bit 0x10 of the kind picks field 3 instead of field 2.
    if (link_kind(kind)) {
      s->val_link = link;
      return srch_step(s, srch_link);
    }
    return step_text(name_text(c.db, link, (kind & 0x10) ? 3 : 2));
  }
  if (const text_key *k = find(number_keys, p)) {
    std::vector<int64_t> v;
    const int32_t n = fld_text_count(inv, k->field);
    for (int16_t i = 1; i <= n && i <= lines_max; ++i) v.push_back(number_in(inv, k->field, i));
    // An invoice with an empty field is compared as 0 rather than skipped.
    if (v.empty()) v.push_back(0);
    return each(s, srch_number, {}, v);
  }
  if (const text_key *k = find(amount_keys, p)) {
    text = text_of(inv, k->field, 0);
    s->val_text = text.c_str();
    s->val_mode = 16;
    s->val_text_mode = 1;
    return srch_step(s, srch_amount);
  }
  switch (p) {
    case 10:
      s->val_num = c.entry().date;
      return srch_step(s, srch_number);
    case 11: {
      const int64_t name = c.entry().name;
      if (link_kind(kind)) {
        s->val_link = name;
        return srch_step(s, srch_link);
      }
      // Both name fields go in as one text with two elements, divided by 0xFF.
      return step_text(name_text(c.db, name, 2) + '\xFF' + name_text(c.db, name, 3));
    }
    case 24:
      s->val_num = raw16(inv, -24);
      return srch_step(s, srch_number);
    case 35:
      s->val_flags = raw16(inv, -14);
      return srch_step(s, srch_flags);
    case 46:
    case 56:
    case 167: {
      // The three prompts share the loop and differ in the link field: prompt 46 reads field 12,
      // prompt 56 field 3 and prompt 167 field 5.
      const int16_t field = p == 46 ? 12 : p == 56 ? 3 : 5;
      std::vector<int64_t> links;
      std::vector<std::string> texts;
      for (int16_t i = 1; i <= lines_max; ++i) {
        const int64_t l = fld_dint(inv, field, i);
        // The list ends at its first zero link; links after a gap are not compared.
        if (!l) break;
        links.push_back(l);
        texts.push_back(name_text(c.db, l, p == 46 ? 10 : 1));
      }
      if (links.empty()) links.push_back(0), texts.emplace_back();
      return link_kind(kind) ? each(s, srch_link, {}, links) : each(s, srch_text, texts, {});
    }
    case 75: {
      std::vector<std::string> texts;
      const int32_t n = fld_text_count(inv, 7);
      for (int16_t i = 1; i <= n && i <= lines_max; ++i) texts.push_back(text_of(inv, 7, i));
      if (texts.empty()) texts.emplace_back();
      return each(s, srch_text, texts, {});
    }
    case 65:  // the items and the lots of the lines
      return srch_match_links(c.db, s, inv, 2, 1);
    case 81:  // the accounts of the lines
      return srch_match_lines(c.db, s, inv, srch_lines_accounts, 11);
    case 135: {
      // Field 11 holds no amounts but numbers of lines in the journal entry, so each one is looked
      // up there. Zeros are passed over.
      std::vector<int64_t> v;
      const int32_t n = fld_text_count(inv, 11);
      for (int16_t i = 1; i <= n && i <= lines_max; ++i)
        if (const int32_t e = number_in(inv, 11, i)) v.push_back(c.amount(e));
      if (v.empty()) v.push_back(0);
      s->val_mode = 1;
      return each(s, srch_amount, {}, v);
    }
    case 141:
    case 157: {
      // The amount lives in the journal entry; the invoice field only names the entry line, field
      // 16 for prompt 141 and field 15 for prompt 157. Without a line the amount is 0.
      const int32_t e = number_in(inv, p == 141 ? 16 : 15, 1);
      s->val_amount = e ? c.amount(e) : 0;
      return srch_step(s, srch_amount);
    }
    case 149:
      // The sign is turned before comparing: an entry line of -2500 matches a search for 2500.
      s->val_amount = -c.amount(number_in(inv, 14, 1));
      return srch_step(s, srch_amount);
    case 143:
    case 151:
    case 159: {
      // The account comes from the same entry lines whose amounts prompts 141, 149 and 157 search.
      const int32_t e = number_in(inv, p == 143 ? 16 : p == 151 ? 14 : 15, 1);
      const RelGL gl = c.account(e);
      if (link_kind(kind)) {
        s->val_link = gl.gl_account;
        return srch_step(s, srch_link);
      }
      // A text search sees account and first center joined by a dot: account 4000 with center 10
      // is compared as "4000.10".
      return step_text(name_text(c.db, gl.gl_account, 1) + "." + name_text(c.db, gl.center1, 1));
    }
    case 168:
      s->val_amount = raw64(inv, -12);
      return srch_step(s, srch_amount);
    default:
      return srch_fails;
  }
}

seedinv_block *block_of(PWS *w) {
  return w ? seedinv_of(w) : nullptr;
}

// A screen without this prompt is not repainted.
void put_mode(seedinv_block *b, const char *text) {
  seed_put(b, seedinv_at, text);
  if (b->pmt_cache[seedinv_at]) prompt(prompt_show, b->pmt_cache[seedinv_at]);
}

// The row of a listed invoice: date, number, name, description, amount.
void list_row(int16_t db, memory_module *inv, std::string (&cells)[5]) {
  // The entry is read once here and then serves the date, the name, the void mark and the total.
  candidate c{db, inv};
  const trn_entry &e = c.entry();
  char digits[20] = "", date[20] = "";
  if (e.date) {
    str_from_date6(e.date, digits, sizeof digits - 1);
    using_format(11, "' /  / '", date, digits, static_cast<const char *>(nullptr));
  }
  cells[0] = date;
  cells[1] = text_of(inv, 1, 1);
  std::string name = name_text(db, e.name, 2);
  // Without a text in the linked name record, the row shows the one in the invoice's own field 2.
  if (name.empty()) name = text_of(inv, 2, 1);
  cells[2] = name.substr(0, 99);
  cells[3] = text_of(inv, 7, 1);
  // A voided invoice shows the mark in place of its amount.
  if (c.has && (e.state & trn_state_voided)) {
    cells[4] = "**VOID.**";
  } else {
    int64_t total = 0;
    // The total is the sum of the entry lines named by fields 16 and 15. With 1500 on one and 1000
    // on the other the row shows the amount for 2500; a field that names no line adds nothing.
    for (int16_t f : {16, 15})
      if (const int32_t n = number_in(inv, f, 1)) total += c.amount(n);
    char cents[32] = "", amount[32] = "";
    str_from_int64(low_word(total), high_word(total), cents, sizeof cents - 1);
    using_format(19, "###,###,###^##", amount, cents, static_cast<const char *>(nullptr));
    cells[4] = trimmed(amount);
  }
}

// An empty invoice and no search position: what clear and the browse's end leave.
void forget_document(PWS *w, seedinv_block *b) {
  // Records and addresses are dropped before the new invoice is set up, so it does not start with
  // the old one still held.
  release(&b->inv_rec);
  release(&b->tj_rec);
  b->inv_dma = 0;
  b->tj_dma = 0;
  seed_new_invoice(static_cast<int16_t>(w->db_number));
}

}  // namespace

int16_t line_rows(const seedinv_block *b, seedinv_label label) {
  const uint16_t p = b ? b->pmt_cache[label] : 0;
  if (!p) return 0;
  // A null record stands for the running screen, here and in the field calls below. The count is
  // cut at 500 rows.
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(p));
  return static_cast<int16_t>(n > lines_max ? lines_max : n);
}

int32_t seed_number_key_length(int16_t db) {
  const uint16_t file = dadfil(db, inv_table_name);
  held index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  const uint8_t *d = index.m ? ix_handle_desc(index.m) : nullptr;
  const int32_t n = d ? ix_desc_key_length(d) : 0;
  // Gives 0 when the index cannot be opened, and also when its key would leave fewer than eight
  // bytes free in the search state's key buffer.
  return n > 0 && n <= static_cast<int32_t>(key_size) - 8 ? n : 0;
}

// The money prompts of the seed invoice with their companions (the prompt labelled with "$"
// after the label; a screen without one converts nothing for that prompt).
namespace {
constexpr seedinv_label money_labels[] = {seedinv_UP, seedinv_AM, seedinv_UC, seedinv_TM,
                                          seedinv_GT, seedinv_TT, seedinv_CA, seedinv_PA,
                                          seedinv_PD, seedinv_SU, seedinv_VT, seedinv_TFP};
// The line prompts with companions, and the totals' (in the order their home amounts add up).
constexpr seedinv_label line_money[] = {seedinv_UP, seedinv_AM};
constexpr seedinv_label total_money[] = {seedinv_TM, seedinv_GT, seedinv_CA, seedinv_TT,
                                         seedinv_PD};

// The companion of the label's prompt, asked quietly: 0 when the screen has none.
uint16_t companion_of(const seedinv_block *b, seedinv_label l) {
  const uint16_t p = b->pmt_cache[l];
  PWS *w = pws_preamble();
  if (!p || !w || !seedinv_label_text[l]) return 0;
  // The flag is remembered first and cleared afterwards only if it was off, so a caller that had
  // already asked for quiet keeps it.
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t c = pmtlbl((std::string(seedinv_label_text[l]) + "$").c_str());
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  // If the lookup answers with the prompt itself, that is not a companion; treating it as one
  // would write home amounts over the document's.
  return c != p ? c : 0;
}

struct money_pairs {
  // The lists run in parallel: the companion at an index belongs to the prompt at the same index.
  std::vector<uint16_t> prompts, companions;
};
money_pairs money_prompts(const seedinv_block *b) {
  money_pairs m;
  for (seedinv_label l : money_labels) {
    const uint16_t c = companion_of(b, l);
    // Skipping the label as a whole keeps both lists the same length.
    if (!c) continue;
    m.prompts.push_back(b->pmt_cache[l]);
    m.companions.push_back(c);
  }
  return m;
}

// An element of the running screen's prompt p, without its blanks.
std::string element_text(uint16_t p, int16_t n) {
  std::string s;
  for (const char *t = fld_text(nullptr, static_cast<int16_t>(p), n);
       *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
    s += *t;
  return trimmed(s);
}

// The home value of a prompt's element; false when it is empty or cannot be converted.
bool home_of(int16_t db, uint16_t day, uint16_t p, int16_t n, int64_t *home) {
  const std::string t = element_text(p, n);
  if (t.empty()) return false;
  int64_t v = sb_text_to_int64(t.c_str());
  if (!xch_convert(db, day, &v, xch_document_to_home)) return false;
  *home = v;
  return true;
}

void put_if_changed(uint16_t c, int16_t n, const std::string &text) {
  // Writes only a text that differs, compared without blanks at either end, so recomputing the
  // companions leaves equal ones alone.
  if (element_text(c, n) != text) fld_put_copy(nullptr, static_cast<int16_t>(c), n, text.c_str());
}
}  // namespace

bool seed_foreign(const PWS *w) {
  return w && (w->pws_flags7 & pws7_foreign_currency);
}

void seed_open_currency(PWS *w, int16_t db, int64_t name) {
  if (!w) return;
  // Taken before the currency is opened or closed, because the companions are switched only when
  // the state has turned and this is the running screen.
  const bool was = seed_foreign(w);
  if (name)
    xch_open_document(w, db, name);
  else
    xch_close_document(w);
  // The home companions show on the screen while the invoice is foreign.
  if (seed_foreign(w) != was && w == pws_preamble()) doc_show_companions(w, seed_foreign(w));
}

// Recomputes the companions of all lines and totals, not just those of the prompt named. The
// prompt and line only choose which failed conversion makes the result false. On an invoice in
// home currency the companions are emptied and the result is true.
bool seed_companions(const seedinv_block *b, int16_t db, uint16_t prompt, int16_t line) {
  const bool foreign = seed_foreign(pws_preamble());
  const uint16_t day = str_to_date(seed_text(b, seedinv_DT).c_str());
  bool converted = true;
  int64_t lines_home = 0;
  for (seedinv_label l : line_money) {
    const uint16_t c = companion_of(b, l);
    const uint16_t p = c ? b->pmt_cache[l] : 0;
    if (!p) continue;
    // The longer of the two columns counts, so a companion left below the last line in use is
    // emptied as well.
    const int32_t count = std::max(fld_text_count(nullptr, static_cast<int16_t>(p)),
                                   fld_text_count(nullptr, static_cast<int16_t>(c)));
    for (int16_t n = 1; n <= count && n <= lines_max; ++n) {
      int64_t home = 0;
      const bool has = foreign && home_of(db, day, p, n, &home);
      // An empty element is no failure; only text that was typed and could not be converted is.
      if (p == prompt && n == line && foreign && !has && !element_text(p, n).empty())
        converted = false;
      // The home amounts of the AM lines add up to the base of the total. UP is converted for its
      // own companion only.
      if (has && l == seedinv_AM) lines_home += home;
      put_if_changed(c, n, has ? std::to_string(home) : std::string());
    }
  }
  // The totals: the tax, cash and prepaid amounts convert; the total is the lines' and the
  // tax's home amounts, and what is posted the total less the cash.
  int64_t tax_home = 0, cash_home = 0, total_home = 0;
  // The order of total_money matters: the tax must be known before the total, the total before the
  // cash, and both before TT. With lines of 1000 and 500, tax of 120 and cash of 620 in home
  // currency, GT becomes 1620 and TT 1000.
  for (seedinv_label l : total_money) {
    const uint16_t c = companion_of(b, l);
    const uint16_t p = c ? b->pmt_cache[l] : 0;
    if (!p) continue;
    int64_t home = 0;
    bool has = false;
    if (foreign && !element_text(p, 1).empty()) {
      switch (l) {
        case seedinv_GT:
          // Added up rather than converted, because converting the total on its own could round to
          // something other than the sum of its parts.
          home = total_home = lines_home + tax_home;
          has = true;
          break;
        case seedinv_CA:
          // A cash sale takes the whole total.
          if (element_text(p, 1) == element_text(b->pmt_cache[seedinv_GT], 1)) {
            // Taking the home total as it stands leaves exactly 0 for TT; converting the same
            // amount separately could leave a small remainder.
            home = total_home;
            has = true;
          } else {
            has = home_of(db, day, p, 1, &home);
          }
          // A cash amount that cannot be converted counts as 0, so TT then shows the full total.
          cash_home = has ? home : 0;
          break;
        case seedinv_TT:
          home = total_home - cash_home;
          has = true;
          break;
        default:
          has = home_of(db, day, p, 1, &home);
          // PD passes through this branch too, but only the tax feeds a later total.
          if (l == seedinv_TM) tax_home = has ? home : 0;
      }
      if (p == prompt && !has) converted = false;
    }
    put_if_changed(c, 1, has ? std::to_string(home) : std::string());
  }
  return converted;
}

bool seed_to_document(const seedinv_block *b, int16_t db) {
  const money_pairs m = money_prompts(b);
  // A screen without companions has nothing to convert, which counts as success. The pairs are
  // converted for the day kept in the block, not for the date prompt that seed_companions reads.
  return m.prompts.empty() ||
         xch_pairs_to_document(db, b->inv_day, m.prompts.data(), m.companions.data(),
                               static_cast<int32_t>(m.prompts.size())) != 0;
}
bool seed_to_home(const seedinv_block *b, int16_t db) {
  const money_pairs m = money_prompts(b);
  return m.prompts.empty() ||
         xch_pairs_to_home(db, b->inv_day, m.prompts.data(), m.companions.data(),
                           static_cast<int32_t>(m.prompts.size())) != 0;
}

int16_t search_invoices(PWS *w, int16_t db, int16_t mode) {
  seedinv_block *b = block_of(w);
  if (!b) return 0;
  srch_state *s = &b->search;
  // Mode 1 asks a different question, with the opposite sense: 0 means the current prompt can hold
  // a search key, 1 that it cannot. Otherwise 1 accepts the invoice held in inv_rec and 0 rejects
  // it.
  if (mode == 1) return is_key_prompt(w->cur_prompt) ? 0 : 1;
  // With no criteria set, each candidate is accepted.
  if (!s->crit_count) return 1;
  if (!b->inv_rec) return 0;
  candidate c{db, b->inv_rec};
  srch_step(s, srch_begin);
  int16_t r = 10;
  // Criteria count from 1, and a prompt number of 0 ends the list early.
  for (uint16_t k = 1; k <= s->crit_count && k <= srch_criteria_max; ++k) {
    const uint8_t p = s->crit_prompt[k];
    if (!p) break;
    browse_criterion_start(s, k);
    r = compare(s, p, s->crit_type[k], c);
    // Either answer settles the matter, so the remaining criteria are not compared.
    if (r == -1 || r == 1) return 0;
  }
  // A last answer of 10, which is also the starting value when no criterion was compared, rejects
  // the invoice.
  return r == 10 ? 0 : 1;
}

void seed_browse(PWS *w, uint16_t database, char letter) {
  seedinv_block *b = block_of(w);
  if (!b) return;
  if (b->changed || b->entered) {
    // Answering no leaves the invoice and the search position as they were.
    if (!msg_ask(msg_ask_no, "Abandon your changes", 0, 0)) return;
    if (b->changed) release(&b->inv_rec);
    b->changed = b->entered = 0;
  }
  const int16_t db = static_cast<int16_t>(database);
  put_mode(b, "Searching...");
  if (letter != browse_group) w->pick_list.flags = 0;
  release(&b->inv_rec);
  const uint16_t file = dadfil(db, inv_table_name);
  held index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  const uint8_t *desc = index.m ? ix_handle_desc(index.m) : nullptr;
  if (!desc) return;
  const int32_t key_length = seed_number_key_length(db);
  // The search state's key buffer doubles as the index position. It stays between calls, so the
  // next or previous key goes on from the last invoice found.
  auto *key = reinterpret_cast<uint8_t *>(b->search.key_text);
  // Going back with no remembered position starts from the number shown: it is copied into a
  // zeroed buffer, cut at the key length, so a shorter number is padded with zeros.
  if (letter == browse_previous && !browse_key_dma(key, key_length)) {
    // Back from the number on the screen.
    std::memset(key, 0, key_size);
    const std::string number = trimmed(seed_text(b, seedinv_SI));
    std::memcpy(key, number.data(),
                number.size() < static_cast<size_t>(key_length) ? number.size()
                                                                : static_cast<size_t>(key_length));
  }
  // The list holds every matching invoice, from the top whatever is shown.
  if (letter == browse_group) std::memset(key, 0, key_size);
  reset_ctrlc();

  global_block *gb = globals_block();
  browse_walk walk;
  walk.db = db;
  walk.index = index.m;
  walk.key = key;
  walk.key_length = key_length;
  walk.letter = letter;
  // Tests one invoice, cheapest checks first. The record is left in inv_rec because
  // search_invoices compares that one and list_row builds the row from it; the next call releases
  // it.
  walk.accept = [&](int64_t dma) {
    release(&b->inv_rec);
    b->inv_rec = rcredf(db, low_word(dma), high_word(dma), file);
    if (!b->inv_rec) return false;
    // An invoice with either of these bits set is passed over in all three kinds of browse.
    if (raw16(b->inv_rec, -14) & memo_bits) return false;
    if (!search_invoices(w, db, 0)) return false;
    if (b->own_invoices_only &&
        !browse_salesman_allows(db, fld_dint(b->inv_rec, 4, 1), gb->user_name))
      return false;
    if (b->counter_mode && !(raw16(b->inv_rec, -26) & pos_bit)) return false;
    return true;
  };
  // The pick list receives pointers into these strings, so they are declared outside the callback
  // and live until the browse has run.
  std::string cells[5];
  if (letter == browse_group) {
    static const browse_column columns[5] = {{"Date", 60, 4130},
                                             {"Invoice", 90, 18},
                                             {"Name", 140, 18},
                                             {"Description", 190, 18},
                                             {"Amount", 90, 18498}};
    browse_list_start(&w->pick_list, columns, 5);
    walk.pick = &w->pick_list;
    walk.add_row = [&](int64_t) {
      list_row(db, b->inv_rec, cells);
      for (int i = 0; i < 5; ++i) w->pick_list.texts[i] = cells[i].c_str();
      release(&b->inv_rec);
    };
  }
  const browse_result res = browse_run(walk);
  // The walk's last candidate is dropped here; a chosen invoice is loaded anew from its address.
  release(&b->inv_rec);
  browse_hand_on_interrupt(w, res, event_interrupted);
  // The listing moved the position along, so it goes back to the top for the next key.
  if (letter == browse_group) std::memset(key, 0, key_size);
  if (res.dma) {
    // Cleared before loading, so the invoice brought in does not count as changed and cause the
    // question about abandoning changes.
    b->changed = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    b->inv_dma = res.dma;
    seed_load_invoice(w, db);
    return;
  }
  if (res.interrupted) {
    // An interrupted search keeps the address it had, and the mode goes back to what fits:
    // "Select:" with an invoice, "Add:" without one.
    put_mode(b, b->inv_dma ? "Select:" : "Add:");
    return;
  }
  browse_say_no_more(letter);
  // At the end of the index the screen goes back to an empty invoice, and the zeroed key makes the
  // next search start from the top.
  forget_document(w, b);
  std::memset(key, 0, key_size);
}

namespace seedinv {

int16_t next() {
  return browse_handler(seed_browse, browse_next);
}
int16_t previous() {
  return browse_handler(seed_browse, browse_previous);
}
int16_t group() {
  return browse_handler(seed_browse, browse_group);
}

int16_t setkey() {
  PWS *w = pws_preamble();
  seedinv_block *b = block_of(w);
  if (!b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  // A prompt that cannot hold a key leaves here with 1 and the search state unchanged.
  if (const int16_t not_key = search_invoices(w, db, 1)) return not_key;
  const uint16_t p = w->cur_prompt;
  srch_state *s = &b->search;
  // A new key starts a new search, so the old index position is dropped.
  std::memset(s->key_text, 0, key_size);
  char key[srch_key_max + 2] = "";
  const char *kept = s->key_rec ? fld_text(s->key_rec, 1, static_cast<int16_t>(p)) : "";
  if (kept[0] && static_cast<uint8_t>(kept[0]) != 0xFF) {
    str_copy(kept, key, srch_key_max);
  } else {
    const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
    str_copy(fld_text(nullptr, static_cast<int16_t>(p), line), key, srch_key_max);
    str_upper(key);
  }
  if (char *end = std::strchr(key, '\xFF')) *end = 0;

  const prompt_rec *pr = pws_prompt_slot(w, p);
  uint32_t flags = pr ? (pr->flags & 0x1F00480) : 0;
  const bool name_prompt = p == 11 || p == 13 || p == 16 || p == 17 || p == 53;
  if (name_prompt) flags |= 0x2000000;
  if (p == 35) flags |= 0x4000000;
  int32_t mode = 0;
  if (p == 34 || p == 67 || p == 143 || p == 151 || p == 159) mode = 128;
  if (p == 65) mode = 1024;
  srch_set_key(s, key, flags, mode);

  char buffer[srch_key_max + 1];
  int16_t answer = 0;
  // The library is called with pass 0 first and then with pass 1 until it answers 0. Between calls
  // the handler may resolve the key to a record's address.
  for (int32_t pass = 0;; pass = 1) {
    answer = static_cast<int16_t>(srch_find_key(s, p, pass, buffer, flags, mode));
    if (!answer) break;
    s->key_resolved = 0;
    if (p == 56 && link_kind(s->key_type) && s->key_link_out) {
      // A sales order by its number.
      char number[30] = "";
      str_copy(s->key_ptr, number, 29);
      const uint16_t so_file = dadfil(db, "SO");
      held index(so_file ? idx_open(db, static_cast<int16_t>(so_file), 1) : nullptr);
      if (index.m) {
        // The index compares whole keys, so the number is set in a zeroed element of full size.
        uint8_t element[key_size] = {};
        std::memcpy(element, number, std::strlen(number));
        *s->key_link_out = ixexac(db, index.m, element);
        s->key_resolved = 8;
      }
    } else if (name_prompt && pass == 0 && s->key_link_out) {
      // A name prompt's key is the name record whose ID it is (as the sales invoice reads it);
      // a text that names none is compared with the name lines instead.
      const int64_t name = browse_name_by_id(db, s->key_ptr);
      *s->key_link_out = name;
      if (name) {
        s->key_resolved = 8;
      } else {
        // Turning the criterion into a text one makes compare() take the name record's text
        // instead of its address; an unresolved link of 0 would be compared with the invoice's
        // link.
        for (uint16_t k = 1; k <= s->crit_count; ++k)
          if (s->crit_prompt[k] == p) s->crit_type[k] = srch_type_text;
      }
    }
  }
  // The loop ends only on 0, so this is 0 whenever the key was taken.
  return answer;
}

int16_t clear() {
  PWS *w = pws_preamble();
  seedinv_block *b = block_of(w);
  if (!b) return 0;
  // The criteria go as well, unlike at the end of a browse, where they stay for the next search.
  srch_reset(&b->search);
  release(&b->inv_rec);
  release(&b->tj_rec);
  b->inv_dma = 0;
  acc_goto_page(1);
  seed_new_invoice(static_cast<int16_t>(w->db_number));
  std::memset(b->search.key_text, 0, key_size);
  null_pageline();
  b->pc_relgl = RelGL{};
  b->cust_f34[0] = b->cust_f35[0] = 0;
  w->last_doc_key2[0] = 0;
  w->last_doc_key[0] = 0;
  w->last_doc_flag = 0;
  return 0;
}

int16_t QuikAdd() {
  pws_preamble();
  return 0;
}

int16_t view() {
  PWS *w = pws_preamble();
  seedinv_block *b = block_of(w);
  if (!b) return 0;
  // The callback takes everything it needs from this context, so it must be set before srch_view
  // runs.
  b->search.view_context = w;
  b->search.view_list = [](srch_state *, void *context) -> int32_t {
    PWS *pw = static_cast<PWS *>(context);
    seedinv_block *blk = seedinv_of(pw);
    if (!blk) return 0;
    std::memset(blk->search.key_text, 0, key_size);
    seed_browse(pw, pw->db_number, browse_group);
    // Tells the library whether the listing left an invoice on the screen.
    return blk->inv_dma != 0;
  };
  return static_cast<int16_t>(srch_view(&b->search));
}

int16_t superedit_tj() {
  PWS *w = pws_preamble();
  seedinv_block *b = block_of(w);
  if (!b) return 0;
  // The journal screen finds its entry through this address, so it is set before the screen opens.
  // Without an entry nothing is opened.
  w->handoff_dma = b->tj_dma;
  if (!w->handoff_dma) return 0;
  globals_block()->open_arg = 4;
  screen(1, 1, 0, "tj");
  return 0;
}

int16_t say_void() {
  PWS *w = pws_preamble();
  seedinv_block *b = block_of(w);
  // Nothing is painted unless a voided invoice is loaded; the return value is the same either way.
  if (!b || !b->inv_rec || !b->voided) return static_cast<int16_t>(0xFFFE);
  // The mark is painted through its prompt; the screen's own painting keeps the back copy.
  if (const uint16_t bv = b->pmt_cache[seedinv_BV]) prompt(prompt_painted, bv);
  b->void_shown = 1;
  return static_cast<int16_t>(0xFFFE);
}

int16_t show_inv() {
  PWS *w = pws_preamble();
  seedinv_block *b = block_of(w);
  if (!b) return 0;
  // Cleared first because the texts below are copied without an ending zero. UM fills at most
  // bytes 0 and 1, byte 2 stays zero and ends it, and PK starts at byte 3.
  std::memset(w->func_arg, 0, sizeof w->func_arg);
  const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
  const std::string um = seed_text(b, seedinv_UM, line).substr(0, 2);
  const std::string pk = seed_text(b, seedinv_PK, line).substr(0, 96);
  std::memcpy(w->func_arg, um.data(), um.size());
  std::memcpy(w->func_arg + 3, pk.data(), pk.size());
  return static_cast<int16_t>(sg_show_inventory());
}

int16_t StoreCurrency() {
  PWS *w = pws_preamble();
  seedinv_block *b = block_of(w);
  if (!b) return 0;
  did_it_change();
  // The amount typed is the document's: its companion (and the totals' that add up from it)
  // gets it in home currency. 0 when it could not be converted (its companion emptied).
  const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
  // On an invoice in home currency this gives 1, since there is nothing to convert.
  return seed_companions(b, static_cast<int16_t>(w->db_number), w->cur_prompt, line) ? 1 : 0;
}

}  // namespace seedinv
