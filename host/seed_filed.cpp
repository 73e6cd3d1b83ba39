// The tour's read-back of a seed invoice: the invoice record, its journal entry and what its
// postings changed (lots, seed orders, allocations, account balances), each said as the tour
// line says it, so that a difference names what the records hold.
#include "host/seed_filed.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/record.h"
#include "host/filed_texts.h"
#include "rt/field.h"
#include "rt/transact.h"

namespace {

// The seed tables the read-back looks in (their first field the code or number).
constexpr char invoice_table[] = "SI";
constexpr char lot_table[] = "LOT";
constexpr char order_table[] = "SO";
constexpr char item_table[] = "INVENTORY";
constexpr char name_table[] = "NAME";
constexpr char account_table[] = "GL";

// Fields of the seed invoice record.
constexpr int16_t inv_journal = 1;   // 64-bit: the journal entry
constexpr int16_t inv_item = 2;      // 64-bit per line: the item
constexpr int16_t inv_shipped = 6;   // text per line: the quantity shipped
constexpr int16_t inv_lot = 8;       // 64-bit per line: the lot
constexpr int16_t inv_amount = 15;   // text: the journal line of the amount
constexpr int16_t inv_amount2 = 16;  // text: the journal line of a second amount
constexpr int16_t inv_unit = 32;     // text per line: the unit
constexpr int16_t inv_flags = -14;   // fixed item, 2 bytes: the flag word
constexpr uint16_t inv_flag_void = 0x1;
// Fields of the others.
constexpr int16_t lot_stock = 90;       // text, 4 decimals: the stock in the lot's unit
constexpr int16_t order_left = 9;       // text: the quantity left to ship
constexpr int16_t name_record = 1;      // 64-bit: the customer record of the name
constexpr int16_t customer_taken = 29;  // text, 4 decimals: the allocation taken this year

constexpr int16_t db = rec_db_first_data;

// A whole number of 10^-places units as a plain decimal text.
std::string scaled_text(int64_t v, int places) {
  int64_t unit = 1;
  for (int i = 0; i < places; ++i) unit *= 10;
  const uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char t[48];
  std::snprintf(t, sizeof t, "%s%llu.%0*llu", v < 0 ? "-" : "",
                static_cast<unsigned long long>(a / static_cast<uint64_t>(unit)), places,
                static_cast<unsigned long long>(a % static_cast<uint64_t>(unit)));
  return plain_number(t);
}

std::string scaled4_text(const std::string &t) {
  return t.empty() ? "0" : scaled_text(std::strtoll(t.c_str(), nullptr, 10), 4);
}

// A record read by its address; released with the holder.
struct held {
  memory_module *m = nullptr;
  explicit held(memory_module *r) : m(r) {}
  held(const held &) = delete;
  held &operator=(const held &) = delete;
  ~held() {
    if (m) sb_free_module(m);
  }
};

memory_module *read_at(int64_t at) {
  return at > 0 ? rcred(db, static_cast<uint32_t>(at), static_cast<uint32_t>(at >> 32)) : nullptr;
}

// The address of the record of table whose first field says key, 0 when there is none.
int64_t find(const char *table, const std::string &key) {
  const uint16_t file = dadfil(db, table);
  for (int64_t ml = file ? mlfirst(db, static_cast<int16_t>(file)) : 0; ml; ml = mlget(db, ml, 1)) {
    held r(read_at(ml));
    if (r.m && element_text(r.m, 1, 1) == key) return ml;
  }
  return 0;
}

// The code of the record at (its first field), "-" when there is none.
std::string code_at(int64_t at) {
  held r(read_at(at));
  return r.m ? element_text(r.m, 1, 1) : "-";
}

struct invoice_read {
  int64_t at = 0;                  // the invoice record, 0 when none is filed under the number
  std::vector<std::string> lines;  // "ITEM.LOT QUANTITY UNIT" each
  int64_t entry = 0;               // its journal entry
  bool voided = false;             // the invoice's void mark
};

invoice_read read_invoice(const std::string &number) {
  invoice_read out;
  out.at = find(invoice_table, number);
  held doc(read_at(out.at));
  if (!doc.m) return out;
  out.entry = fld_dint(doc.m, inv_journal, 1);
  uint8_t w[2] = {};
  fld_raw_copy(doc.m, inv_flags, w, 2);
  out.voided = (static_cast<uint16_t>(w[0] | w[1] << 8) & inv_flag_void) != 0;
  int32_t count = 0;
  for (int16_t f : {inv_item, inv_shipped, inv_lot})
    count = std::max(count, fld_text_count(doc.m, f));
  for (int16_t n = 1; n <= std::min<int32_t>(count, 500); ++n) {
    const int64_t item = fld_dint(doc.m, inv_item, n), lot = fld_dint(doc.m, inv_lot, n);
    const std::string shipped = element_text(doc.m, inv_shipped, n);
    if (!item && !lot && shipped.empty()) continue;
    std::string code = item ? code_at(item) : "-";
    if (lot) code += "." + code_at(lot);
    out.lines.push_back(code + " " + plain_number(shipped) + " " +
                        element_text(doc.m, inv_unit, n));
  }
  return out;
}

// The journal entry's lines, false when it cannot be read.
bool read_entry(int64_t entry, trn_entry *head, std::vector<trn_line> *lines) {
  lines->assign(trn_max_lines, trn_line{});
  if (!entry || trn_read(db, entry, head, lines->data(), trn_max_lines) != 0) return false;
  lines->resize(static_cast<size_t>(std::min<int32_t>(head->line_count, trn_max_lines)));
  return true;
}

// How many words a clause takes after its own; -1 for a word that is no clause.
int clause_words(const std::string &clause) {
  struct kind {
    const char *name;
    int words;
  };
  static const kind kinds[] = {{"line", 3}, {"total", 1}, {"balanced", 0},   {"voided", 0},
                               {"lot", 2},  {"order", 2}, {"allocation", 2}, {"balance", 2}};
  for (const kind &k : kinds)
    if (clause == k.name) return k.words;
  return -1;
}

}  // namespace

bool seed_filed_as(const std::string &arg, std::string *why) {
  const std::vector<std::string> words = filed_words(arg);
  const char *usage =
      "filed seed needs: invoice NUMBER, then line ITEM.LOT QUANTITY UNIT, total AMOUNT, "
      "balanced, voided, lot CODE QUANTITY, order NUMBER QUANTITY, allocation CUSTOMER QUANTITY "
      "or balance ACCOUNT AMOUNT";
  if (words.size() < 3 || words[0] != "invoice") {
    *why = usage;
    return false;
  }
  const std::string &number = words[1];
  const invoice_read inv = read_invoice(number);
  if (!inv.at) {
    *why = "no seed invoice " + number + " is filed";
    return false;
  }
  trn_entry head{};
  std::vector<trn_line> posted;
  const bool entry_read = read_entry(inv.entry, &head, &posted);

  std::string wanted, held_text;
  auto say = [&](const std::string &w, const std::string &h) {
    wanted += (wanted.empty() ? "" : "; ") + w;
    held_text += (held_text.empty() ? "" : "; ") + h;
  };
  size_t line = 0;
  for (size_t i = 2; i < words.size();) {
    const std::string &clause = words[i];
    const int takes = clause_words(clause);
    if (takes < 0 || i + static_cast<size_t>(takes) >= words.size()) {
      *why = std::string(usage) + " (at '" + clause + "')";
      return false;
    }
    const std::vector<std::string> a(words.begin() + static_cast<long>(i) + 1,
                                     words.begin() + static_cast<long>(i) + 1 + takes);
    i += 1 + static_cast<size_t>(takes);
    if (clause == "line") {
      const std::string w = "line " + a[0] + " " + plain_number(a[1]) + " " + a[2];
      say(w, line < inv.lines.size() ? "line " + inv.lines[line]
                                     : "no line " + std::to_string(line + 1));
      ++line;
    } else if (clause == "total") {
      // The amount the entry put on the customer's account, or into cash for a cash sale.
      std::string total = "(none posted)";
      held doc(read_at(inv.at));
      for (int16_t f : {inv_amount, inv_amount2}) {
        const int32_t n = std::atoi(element_text(doc.m, f, 1).c_str());
        if (!entry_read || n < 1 || n > static_cast<int32_t>(posted.size())) continue;
        total = scaled_text(posted[static_cast<size_t>(n - 1)].amount, 2);
        break;
      }
      say("total " + plain_number(a[0]), "total " + total);
    } else if (clause == "balanced") {
      int64_t sum = 0;
      for (const trn_line &l : posted) sum += l.amount;
      say("balanced", !entry_read ? "no journal entry read"
                      : sum == 0  ? "balanced"
                                  : "the entry is off by " + scaled_text(sum, 2));
    } else if (clause == "voided") {
      const bool entry_voided = entry_read && (head.state & trn_state_voided) != 0;
      say("voided", inv.voided && entry_voided ? "voided"
                    : inv.voided               ? "marked void, its entry not voided"
                    : entry_voided             ? "its entry voided, the invoice not marked void"
                                               : "not voided");
    } else if (clause == "lot") {
      held r(read_at(find(lot_table, a[0])));
      say("lot " + a[0] + " " + plain_number(a[1]),
          "lot " + a[0] + " " + (r.m ? scaled4_text(element_text(r.m, lot_stock, 1)) : "(none)"));
    } else if (clause == "order") {
      held r(read_at(find(order_table, a[0])));
      say("order " + a[0] + " " + plain_number(a[1]),
          "order " + a[0] + " " +
              (r.m ? plain_number(element_text(r.m, order_left, 1)) : "(none)"));
    } else if (clause == "allocation") {
      held name(read_at(find(name_table, a[0])));
      held r(read_at(name.m ? fld_dint(name.m, name_record, 1) : 0));
      say("allocation " + a[0] + " " + plain_number(a[1]),
          "allocation " + a[0] + " " +
              (r.m ? scaled4_text(element_text(r.m, customer_taken, 1)) : "(no customer)"));
    } else {  // balance
      const int64_t account = find(account_table, a[0]);
      int64_t b = 0;
      const bool ok = account && trn_balance(db, account, &b) == 0;
      say("balance " + a[0] + " " + plain_number(a[1]),
          "balance " + a[0] + " " + (ok ? scaled_text(b, 2) : "(no account)"));
    }
  }
  if (line > 0)
    for (size_t n = line; n < inv.lines.size(); ++n) say("(no more lines)", "line " + inv.lines[n]);
  if (wanted == held_text) return true;
  *why = "seed invoice " + number + " holds " + held_text + "; not " + wanted;
  return false;
}
