// Header prompts that lead to other stored invoices or guard the invoice's flags: the invoice
// a credit invoice credits ("TO"), the flag letters ("FL") and the customer PO number ("PO").
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/transact.h"

namespace {

constexpr uint16_t event_enter = 13;  // input ended with Enter or an exit key
constexpr uint16_t event_again = 1;   // the prompt takes input again
constexpr uint16_t flags_max = 40;
constexpr size_t key_room = 300;  // a key element with a search's room

// The key bytes of a number in the invoice indexes: blanks dropped, upper case, cut.
void put_key(uint8_t *key, const std::string &text) {
  size_t n = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (n == static_cast<size_t>(inv_number_max)) break;
    key[n++] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c)));
  }
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

uint16_t flags_of(memory_module *r) {
  uint8_t b[2] = {};
  fld_raw_copy(r, inv_item_flags, b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// The customer of an invoice's journal entry (0 when it has none).
int64_t customer_of(int16_t db, memory_module *invoice) {
  trn_entry e{};
  const int64_t entry = fld_dint(invoice, inv_fld_number, 1);
  if (!entry || trn_read(db, entry, &e, nullptr, 0) != 0) return 0;
  return e.name;
}

std::string letters_with(uint16_t bits, const std::string &letters) {
  char buf[flags_max] = "";
  std::snprintf(buf, sizeof buf, "%s", letters.c_str());
  if (!acc_bits_to_flags(bits, buf, sizeof buf)) return letters;
  return buf;
}

}  // namespace

extern "C" int16_t credit_invoice() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const uint16_t to = si_pmt(b, si_TO);
  const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line.load(), 1));
  const std::string number = trimmed(si_prompt_value(to, line));
  si_prompt_put_link(to, line, 0);
  if (number.empty()) return 0;

  const uint16_t file = si_invoice_file(db);
  si_module_ptr index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  uint8_t key[key_room] = {};
  put_key(key, number);
  const int64_t found = index ? ixexac(db, index.get(), key) : 0;
  si_module_ptr invoice = found > 0 ? si_read(db, found, file) : nullptr;
  if (!invoice) {
    msg_show(si_styled(msg_refusal), "Invoice not found");
    return 0;
  }
  const int64_t customer = si_prompt_link(si_pmt(b, si_NM), 1);
  if (!customer || customer_of(db, invoice.get()) != customer) {
    msg_show(msg_note, "Invoice doesn't belong to customer");
    return 0;
  }
  if (!(flags_of(invoice.get()) & inv_flag_credit)) {
    const uint16_t fl = si_pmt(b, si_FL);
    si_prompt_put(fl, 1, letters_with(inv_flag_credit, si_prompt_value(fl, 1)));
    if (!b->credit_memo) {
      si_terms_flags(b) = (si_terms_flags(b) | acc_terms_credit) & ~acc_terms_invoice_kind;
      b->credit_memo = 1;
      b->terms_flag100 = 0;
      char terms[100] = "";
      acc_terms(1, si_prompt_value(fl, 1).c_str(), &b->terms_block, terms, sizeof terms);
      si_prompt_put(si_pmt(b, si_TR), 1, terms);
    }
  }
  si_prompt_put_link(to, line, found);
  return 0;
}

extern "C" int16_t flag() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  const uint16_t fl = si_pmt(b, si_FL);
  if (const uint16_t tn = si_pmt(b, si_TN)) {
    const uint16_t before = static_cast<uint16_t>(tn + 1);
    if (si_prompt_value(before, 1).empty()) si_prompt_put(before, 1, w->entry_value);
  }
  const std::string letters = si_prompt_value(fl, 1);
  uint16_t mask = acc_flags_to_bits(letters.c_str());
  const uint16_t stored = b->doc_rec && b->doc_dma ? flags_of(b->doc_rec) : 0;
  const uint16_t added = mask & (inv_flag_void | inv_flag_credit) & ~stored;
  if (!added) return 0;
  // Each is refused on its own, so that typing both letters does not slip the credit past.
  if (added & inv_flag_void) {
    msg_show(msg_plain, "You must use F8 to void a document");
    mask &= ~inv_flag_void;
  }
  if (added & inv_flag_credit) {
    msg_show(msg_plain, "You must use Invc to CR field to make credit invoice");
    mask &= ~inv_flag_credit;
  }
  // The letters other than the flag digits stay as they were typed.
  std::string others;
  for (char c : letters)
    if (!std::isxdigit(static_cast<unsigned char>(c))) others += c;
  si_prompt_put(fl, 1, letters_with(mask, others));
  return 0;
}

namespace {

// The key of index 2: the class byte (the void bit) and the PO number.
void po_key(uint8_t *key, uint8_t kind, const std::string &po) {
  std::memset(key, 0, key_room);
  key[0] = kind;
  put_key(key + 1, po);
}

bool same_po(const uint8_t *a, const uint8_t *b) {
  return std::memcmp(a, b, 1 + inv_number_max) == 0;
}

// Lists the customer's unpaid invoices whose PO numbers begin at po; the invoice chosen, 0
// when none (said when the list is empty).
int64_t pick_po(PWS *w, int16_t db, memory_module *index, uint16_t file, int64_t customer,
                const std::string &po) {
  static const char *const titles[] = {"Date", "Invoice", "Description", "Balance"};
  static const uint16_t widths[] = {60, 120, 250, 120};
  static const uint32_t attributes[] = {4130, 18, 18, 18562};
  db_pick_block &pb = w->pick_list;
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  pb.flags = db_pick_setup;
  pb.columns = 4;
  pb.rows_shown = 22;
  for (int i = 0; i < 4; ++i) {
    pb.titles[i] = titles[i];
    pb.widths[i] = widths[i];
    pb.attributes[i] = attributes[i];
  }
  reset_ctrlc();
  db_pick_start(&pb);
  if (!(pb.flags & db_pick_running)) return 0;

  uint8_t key[key_room];
  po_key(key, 0, po);
  int rows = 0;
  for (int64_t at = ixbest(db, index, key); at > 0 && key[0] == 0; at = ixstep(db, index, key, 1)) {
    if (ctrlc() || (pb.handshake & db_hs_no_more)) break;
    si_module_ptr inv = si_read(db, at, file);
    if (!inv) continue;
    const int64_t entry = fld_dint(inv.get(), inv_fld_number, 1);
    trn_entry head{};
    if (!entry || trn_read(db, entry, &head, nullptr, 0) != 0 || head.name != customer) continue;
    std::vector<trn_line> lines(static_cast<size_t>(std::max(head.line_count, 0)));
    if (trn_read(db, entry, &head, lines.data(), head.line_count) != 0) continue;
    // What is still owed: the receivable and the cash taken at filing, less what was paid
    // (which counts that cash too).
    auto amount = [&](int16_t field) -> int64_t {
      const auto e = static_cast<int32_t>(si_number(si_field_text(inv.get(), field, 1)));
      return e >= 1 && e <= static_cast<int32_t>(lines.size()) ? lines[e - 1].amount : 0;
    };
    uint8_t paid[8] = {};
    fld_raw_copy(inv.get(), inv_item_paid, paid, 8);
    const int64_t balance = amount(inv_fld_receivable) + amount(inv_fld_cash) - get_i64le(paid);
    if (!balance) continue;
    char date[16] = "";
    if (head.date) str_from_date6(head.date, date, sizeof date);
    const std::string texts[] = {date, si_field_text(inv.get(), 1, 1),
                                 si_field_text(inv.get(), 7, 1), si_number_text(balance)};
    for (int i = 0; i < 4; ++i) pb.texts[i] = texts[i].c_str();
    pb.row_dma = at;
    db_pick_add(&pb);
    for (int i = 0; i < 4; ++i) pb.texts[i] = nullptr;
    ++rows;
  }
  if (!rows) {
    db_cancel();
    msg_show(msg_note, "No unpaid orders");
    return 0;
  }
  return db_pick_finish(&pb, 1);
}

}  // namespace

extern "C" int16_t purchase_invoice() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const uint16_t po_prompt = si_pmt(b, si_PO);
  std::string input = si_prompt_value(po_prompt, 1);
  if (w->pmt_ctl.exit_code == event_enter && w->pmt_ctl.end_key == '*') {
    w->pmt_ctl.exit_code = event_again;
    input += "*";
  }
  if (input.empty()) return 0;

  const uint16_t file = si_invoice_file(db);
  si_module_ptr index(file ? idx_open(db, static_cast<int16_t>(file), 2) : nullptr);
  if (!index) return 0;
  int64_t chosen = 0;
  if (input.find('*') != std::string::npos) {
    const int64_t customer = si_prompt_link(si_pmt(b, si_NM), 1);
    if (!customer) {
      msg_show(si_styled(msg_refusal), "Customer must be specified");
      return 0;
    }
    std::string po = input;
    po.erase(std::remove(po.begin(), po.end(), '*'), po.end());
    chosen = pick_po(w, db, index.get(), file, customer, po);
    if (!chosen) {
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
  } else {
    uint8_t wanted[key_room], key[key_room];
    po_key(wanted, 0, input);
    std::memcpy(key, wanted, sizeof key);
    chosen = ixbest(db, index.get(), key);
    if (chosen <= 0 || !same_po(key, wanted)) {
      po_key(wanted, 1, input);
      std::memcpy(key, wanted, sizeof key);
      chosen = ixbest(db, index.get(), key);
      if (chosen <= 0 || !same_po(key, wanted)) return 0;
    }
    if (chosen == b->doc_dma) return 0;
    if (!msg_ask(msg_yes_no,
                 "Customer PO number has been used.\xFE"
                 "Examine it.",
                 0, 0))
      return 0;
  }

  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = chosen;
  b->edit_mode = 0;
  w->pws_flags1 &= ~pws1_value_changed;
  si_show_invoice(w, w->db_number);
  return 0;
}
