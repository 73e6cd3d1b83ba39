// A stored invoice on the screen: the record and its journal entry loaded into the prompts,
// and the first change of a shown invoice, which loads it again under its record lock.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/input.h"
#include "common/record.h"
#include "common/screen.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/money.h"
#include "prompt_record.h"
#include "record/lock.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/taxrate.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "si_prompt.h"

namespace {

constexpr int32_t account_width = 40;
constexpr uint16_t key_f2 = 312, key_f4 = 314;  // keys that leave a prompt without a change
constexpr int16_t lines_max = 500;              // the most lines an invoice files
constexpr size_t kept_line_max = 511;           // the box build keeps this much of a changed line

// The box screen's three name columns (prompt numbers) and the invoice fields whose links
// they show, in that order.
struct name_column {
  uint16_t prompt;
  int16_t field;
};
constexpr name_column name_columns[] = {{46, 13}, {48, 14}, {47, 15}};

bool box_build() {
  return si_current_profile().features & si_feature_box_show;
}

std::string date_text(uint16_t day) {
  char t[16] = "";
  if (day) str_from_date8(day, t, sizeof t);
  return t;
}

uint16_t item16(memory_module *r, int16_t item) {
  uint8_t b[2] = {};
  fld_raw_copy(r, item, b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// The journal element an invoice field names (its text: the entry's line number), 0 = none.
int32_t element_of(memory_module *doc, int16_t field, int16_t element) {
  return static_cast<int32_t>(si_number(si_field_text(doc, field, element)));
}

// The lines of the journal entry, indexed from 1 as the invoice names them.
struct journal_lines {
  std::vector<trn_line> lines;
  bool has(int32_t e) const { return e >= 1 && e <= static_cast<int32_t>(lines.size()); }
  int64_t amount(int32_t e) const { return has(e) ? lines[e - 1].amount : 0; }
  RelGL account(int32_t e, char *text) const {
    RelGL gl{};
    if (has(e)) {
      const trn_line &l = lines[e - 1];
      gl = RelGL{l.account, l.center[0], l.center[1], l.center[2], l.center[3], l.job};
    }
    dspaccount(&gl, text, account_width);
    return gl;
  }
};

bool read_journal(int16_t db, int64_t entry, trn_entry *head, journal_lines *out) {
  if (trn_read(db, entry, head, nullptr, 0) != 0) return false;
  out->lines.resize(static_cast<size_t>(std::max(head->line_count, 0)));
  return trn_read(db, entry, head, out->lines.data(), head->line_count) == 0;
}

// Field 1 of the record at dma (any file) as text and link into prompt at line.
bool show_number_of(int16_t db, int64_t dma, uint16_t prompt, int16_t line) {
  if (dma <= 0) return false;
  si_module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  if (!r) return false;
  si_prompt_put(prompt, line, si_field_text(r.get(), 1, 1));
  si_prompt_put_link(prompt, line, dma);
  return true;
}

// Lines of a prompt's value (0 when it is empty).
int16_t line_count(uint16_t prompt) {
  const std::string whole = si_prompt_value(prompt, 0);
  if (whole.empty()) return 0;
  const auto n = std::count(whole.begin(), whole.end(), '\xFF') + 1;
  return static_cast<int16_t>(std::min<long>(n, lines_max));
}

// The box screen's name columns: line n of each shows the name record of element n of its field.
// A record that cannot be read leaves its line empty; the lines after it are still shown.
void show_name_columns(int16_t db, memory_module *doc) {
  const uint16_t names = dadfil(db, get_name_table);
  for (const name_column &c : name_columns) {
    for (int16_t n = 1; n <= lines_max; ++n) {
      int missing = 0;
      const int64_t dma = fld_dint_chk(doc, c.field, n, &missing);
      if (missing) break;
      if (si_module_ptr r = si_read(db, dma, names)) {
        si_prompt_put(c.prompt, n, si_field_text(r.get(), 1, 1));
        si_prompt_put_link(c.prompt, n, dma);
      }
    }
  }
}

// The document prompts: record-copy table, the linked records and the dates.
void show_record(PWS *w, si_block *b, int16_t db) {
  memory_module *doc = b->doc_rec;
  for (int i = 0; i < b->copy_count; ++i) {
    if (!b->copy_prompts[i] || !b->copy_fields[i]) continue;
    const char *t = fld_text(doc, static_cast<int16_t>(b->copy_fields[i]), 0);
    if (t[0]) si_prompt_put(b->copy_prompts[i], 0, t);
  }
  if (b->up_mode == 2) {
    // Prices are kept with four decimals; this screen shows two (the box prices too).
    for (si_label l : {si_UP, si_FP}) {
      if (l == si_FP && !box_build()) break;
      const uint16_t up = si_pmt(b, l);
      for (int16_t n = 1; n <= line_count(up); ++n) {
        const std::string v = si_prompt_value(up, n);
        if (v.size() <= 2 || static_cast<unsigned char>(v[0]) >= 0x80) continue;
        si_prompt_put(up, n, si_putup(w, v.c_str()));
      }
    }
  }

  const int64_t order = fld_dint(doc, inv_fld_order, 1);
  if (order > 0) {
    si_module_ptr r(rcred(db, low_word(order), high_word(order)));
    if (r) {
      const uint16_t file = static_cast<uint16_t>(acc_rec_fileno(r.get()));
      if (file && file == dadfil(db, "SO")) {
        si_prompt_put(si_pmt(b, si_SO), 1, si_field_text(r.get(), 1, 1));
        si_prompt_put_link(si_pmt(b, si_SO), 1, order);
        b->so_flag8 = (item16(r.get(), inv_item_flags) & 0x8) ? 1 : 0;
      } else if (file && file == dadfil(db, "agronomy")) {
        show_number_of(db, order, si_pmt(b, si_RE), 1);
      }
    }
  }
  if (const int64_t rec = fld_dint(doc, inv_fld_cost, 1))
    show_number_of(db, rec, si_pmt(b, si_RE), 1);

  const uint16_t tr = si_pmt(b, si_TR);
  if (si_prompt_value(tr, 1).empty()) {
    const int32_t number = static_cast<int32_t>(si_raw_item(doc, inv_item_terms_number, 4));
    if (number) {
      char code[100] = "";
      acc_terms_code(number, code, sizeof code);
      si_prompt_put(tr, 1, code);
    }
  }
  acc_terms(0, si_prompt_value(tr, 1).c_str(), &b->terms_block, nullptr, 0);

  if (uint16_t d = item16(doc, inv_item_order_date))
    si_prompt_put(si_pmt(b, si_OD), 1, date_text(d));
  if (uint16_t d = item16(doc, inv_item_ship_date))
    si_prompt_put(si_pmt(b, si_SD), 1, date_text(d));
  // The due date is shown by both builds, so that a refile files it again as it stood.
  if (uint16_t d = item16(doc, inv_item_due_date)) si_prompt_put(si_pmt(b, si_DD), 1, date_text(d));
  b->paid_amount = si_raw_item(doc, inv_item_paid, 8);
  if (b->paid_amount) si_prompt_put(si_pmt(b, si_PD), 1, si_number_text(b->paid_amount));

  const uint16_t flags = item16(doc, inv_item_flags);
  if (flags) {
    char letters[40] = "";
    acc_bits_to_flags(flags, letters, sizeof letters);
    si_prompt_put(si_pmt(b, si_FL), 1, letters);
  }
  if (flags & inv_flag_void) {
    b->void_shown = 1;
    // The void mark stands over the invoice while it is shown.
    if (const uint16_t bv = si_pmt(b, si_BV)) {
      // The mark says what its prompt's default says ("VOID"): the record shown has no text
      // of its own for it, and an empty mark is an empty box.
      if (si_prompt_value(bv, 1).empty() && w->screen_rec) {
        std::string mark = fld_text(w->screen_rec, scr_field::default_value, bv);
        mark = mark.substr(0, mark.find('\xFF'));
        si_prompt_put(bv, 1, mark.empty() ? "VOID" : mark);
      }
      vanish(bv, -1);
      b->void_painted = 1;
    }
  } else if (b->void_shown) {
    b->void_shown = 0;
    if (b->void_painted) {
      b->void_painted = 0;
      vanish(si_pmt(b, si_BV), 1);
      prompt(1, 0);
      prompt(36, w->cur_prompt.load());
      si_prompt_put(si_pmt(b, si_today), 1, b->doc_date_text);
      si_prompt_put(si_pmt(b, si_now), 1, acc_time_text());
      prompt(0x2000, si_pmt(b, si_today));
      prompt(0x2000, si_pmt(b, si_now));
    }
  }

  // The box build has no memorized documents.
  b->memo_dma = box_build() ? 0 : fld_dint(doc, inv_fld_terms, 1);
  for (int16_t n = 1; n <= lines_max; ++n)
    if (!show_number_of(db, fld_dint(doc, inv_fld_line_links, n), si_pmt(b, si_CR), n)) break;
  show_number_of(db, fld_dint(doc, inv_fld_salesman, 1), si_pmt(b, si_SM), 1);
  show_number_of(db, fld_dint(doc, inv_fld_ship_to, 1), si_pmt(b, si_ST), 1);
  for (int16_t n = 1; n <= lines_max; ++n)
    if (!show_number_of(db, fld_dint(doc, inv_fld_applies_to, n), si_pmt(b, si_TO), n)) break;

  if (box_build()) {
    // The names of the lines; the price code stays as the new invoice set it.
    show_name_columns(db, doc);
  } else {
    const uint16_t pc = si_pmt(b, si_PC);
    for (int16_t n = 1; n <= line_count(pc); ++n) {
      const std::string v = si_prompt_value(pc, n);
      if (!v.empty() && static_cast<unsigned char>(v[0]) < 0x80) {
        si_copy_text(b->cost_code, sizeof b->cost_code, v);
        break;
      }
    }
  }
  if (const uint16_t rate = item16(doc, inv_item_tax_rate)) {
    b->stored_tax_rate = rate / 100000.0;
    b->cur_tax_rate = b->stored_tax_rate;
    char t[32] = "";
    str_from_double(b->cur_tax_rate * 1000000.0, t, sizeof t);
    si_prompt_put(si_pmt(b, si_XR), 1, t);
  }
  si_copy_text(b->tax_code, sizeof b->tax_code, si_field_text(doc, inv_fld_tax_code, 1));
}

// The customer of the journal entry: name, address, the customer's own account and tax rate.
void show_customer(PWS *w, si_block *b, int16_t db, int64_t name) {
  if (name <= 0) return;
  si_module_ptr n(rcred(db, low_word(name), high_word(name)));
  if (!n) return;
  si_prompt_put(si_pmt(b, si_NM), 1, si_field_text(n.get(), 1, 1));
  si_prompt_put_link(si_pmt(b, si_NM), 1, name);
  si_open_currency(w, db, name);
  si_put_address(b, n.get());

  const int64_t cust = fld_dint(n.get(), 1, 1);
  if (si_module_ptr c =
          cust > 0 ? si_module_ptr(rcred(db, low_word(cust), high_word(cust))) : nullptr) {
    si_copy_text(b->ship_text, sizeof b->ship_text, si_field_text(c.get(), 43, 1));
    if (fld_dint(c.get(), 4, 1)) {
      int64_t *links = &b->acct_name_c.gl_account;
      for (int16_t i = 0; i < 6; ++i) links[i] = fld_dint(c.get(), 4, static_cast<int16_t>(i + 1));
      dspaccount(&b->acct_name_c, b->acct_name_c_text, account_width);
    } else if (const int64_t center = fld_dint(c.get(), 4, 2)) {
      b->acct_name_c = RelGL{b->acct_def_d.gl_account, center, 0, 0, 0, 0};
      dspaccount(&b->acct_name_c, b->acct_name_c_text, account_width);
    }
  }
  si_customer_step(w, name);

  // The rate of the jurisdiction filed with the invoice, unless the invoice keeps its own.
  tax_rate found{};
  if (b->tax_code[0] && tax_find(db, b->tax_code, b->doc_date, &found) == tax_ok)
    b->cur_tax_rate = static_cast<double>(found.rate) / 1000000.0;
  if (b->stored_tax_rate != 0) b->cur_tax_rate = b->stored_tax_rate;
  char t[32] = "";
  str_from_double(b->cur_tax_rate * 1000000.0, t, sizeof t);
  si_prompt_put(si_pmt(b, si_XR), 1, t);
  b->taxable_default = b->tax_exempt ? 'N' : 'Y';
}

// The amounts and accounts of the journal entry into the line and total prompts.
void show_journal(PWS *w, si_block *b, int16_t db) {
  memory_module *doc = b->doc_rec;
  trn_entry head{};
  journal_lines j;
  if (!read_journal(db, b->tj_dma, &head, &j)) return;
  b->doc_date = head.date;
  si_prompt_put(si_pmt(b, si_DT), 1, date_text(head.date));
  show_customer(w, b, db, head.name);
  // A foreign invoice's entry holds the home amounts: they are its companions' values.
  const auto put_posted = [&](si_label l, int16_t n, const std::string &text) {
    si_prompt_put(si_posted_prompt(b, l), n, text);
  };

  char text[account_width] = "";
  int64_t total = 0;
  // A line of text alone (a card payment's description, say) posts nothing: the lines after it
  // still have their amounts.
  const int32_t posted =
      std::max(fld_text_count(doc, inv_fld_sales), fld_text_count(doc, inv_fld_cost));
  for (int16_t n = 1; n <= lines_max && n <= posted; ++n) {
    const std::string sales = si_field_text(doc, inv_fld_sales, n);
    const std::string cost = si_field_text(doc, inv_fld_cost, n);
    if (sales.empty() && cost.empty()) continue;
    if (const int32_t e = element_of(doc, inv_fld_sales, n)) {
      const RelGL gl = j.account(e, text);
      si_prompt_put_account(si_pmt(b, si_AC), n, gl, text);
      const int64_t amount = -j.amount(e);
      put_posted(si_AM, n, si_number_text(amount));
      total += amount;
    }
    if (const int32_t e = element_of(doc, inv_fld_cost, n)) {
      const std::string qs = si_prompt_value(si_pmt(b, si_QS), n);
      int64_t quantity = 10000;
      if (!qs.empty() && static_cast<unsigned char>(qs[0]) < 0x80)
        quantity = si_scaled_quantity(qs);
      // No quantity, or a unit cost past 64 bits: "UC" stays as it is.
      if (const auto unit = money_mul_div(j.amount(e), 1000000, quantity))
        put_posted(si_UC, n, si_number_text(*unit));
      const RelGL gl = j.account(e, text);
      si_prompt_put_account(si_pmt(b, si_HC), n, gl, text);
      if (const int32_t f = element_of(doc, inv_fld_inventory, n)) {
        const RelGL inv = j.account(f, text);
        si_prompt_put_account(si_pmt(b, si_HI), n, inv, text);
      }
    }
  }

  if (const int32_t e = element_of(doc, inv_fld_tax, 1)) {
    const int64_t tax = -j.amount(e);
    put_posted(si_TA, 1, si_number_text(tax));
    total += tax;
    const RelGL gl = j.account(e, text);
    si_prompt_put_account(si_pmt(b, si_TC), 1, gl, text);
  } else {
    si_prompt_put_account(si_pmt(b, si_TC), 1, b->acct_def_e, b->acct_def_e_text);
  }
  put_posted(si_GT, 1, si_number_text(total));

  // Cash and card terms take their money at once: what filing posted as the receivable is
  // the cash received.
  const bool paid_at_once = si_terms_flags(b) & (acc_terms_cash | acc_terms_card);
  int32_t cash = element_of(doc, inv_fld_cash, 1);
  if (const int32_t e = element_of(doc, inv_fld_receivable, 1)) {
    if (paid_at_once) {
      cash = e;
    } else {
      put_posted(si_TT, 1, si_number_text(j.amount(e)));
      const RelGL gl = j.account(e, text);
      si_prompt_put_account(si_pmt(b, si_TN), 1, gl, text);
    }
  } else {
    si_prompt_put_account(si_pmt(b, si_TN), 1, b->acct_tn, b->acct_tn_text);
  }
  if (cash) {
    put_posted(si_CA, 1, si_number_text(j.amount(cash)));
    b->paid_amount -= j.amount(cash);
    const RelGL gl = j.account(cash, text);
    si_prompt_put_account(si_pmt(b, si_CC), 1, gl, text);
  } else if (si_terms_flags(b) & acc_terms_card) {
    si_prompt_put_account(si_pmt(b, si_CC), 1, b->acct_def_g, b->acct_def_g_text);
  } else {
    si_prompt_put_account(si_pmt(b, si_CC), 1, b->acct_def_h, b->acct_def_h_text);
  }
}

// The items of the lines, with their lots, serials and locations and their accounts.
void show_items(PWS *w, si_block *b, int16_t db) {
  memory_module *doc = b->doc_rec;
  const uint16_t in = si_pmt(b, si_IN);
  const uint16_t item_file = dadfil(db, get_item_table);
  const uint16_t aux_file = dadfil(db, get_aux_table);
  const int16_t companions[] = {inv_fld_lot, inv_fld_serial, inv_fld_sales};
  const int32_t count = fld_dint_count(doc, inv_fld_items);
  for (int16_t n = 1; n <= count && n <= lines_max; ++n) {
    const int64_t dma = fld_dint(doc, inv_fld_items, n);
    si_module_ptr item = si_read(db, dma, item_file);
    if (!item) continue;
    std::string text = si_field_text(item.get(), 1, 1);
    si_prompt_put_link(in, n, dma);
    for (int k = 0; k < 3; ++k) {
      const int64_t link = fld_dint(doc, companions[k], n);
      if (!link) continue;
      si_prompt_put_link(static_cast<uint16_t>(in + 1 + k), n, link);
      if (si_module_ptr aux = si_read(db, link, aux_file))
        text += "." + si_field_text(aux.get(), 1, 1);
    }
    si_prompt_put(in, n, text);
    // The item's inventory and cost accounts stand in where the entry posted none, so that
    // an account text and its link never disagree.
    const uint16_t hi = si_pmt(b, si_HI), hc = si_pmt(b, si_HC);
    if (hi && !si_prompt_link(hi, n)) si_prompt_put_link(hi, n, fld_dint(item.get(), 1, 1));
    if (hc && !si_prompt_link(hc, n)) si_prompt_put_link(hc, n, fld_dint(item.get(), 1, 3));
    if (hi && !si_prompt_link(hi + 1, n)) si_prompt_put_link(hi + 1, n, fld_dint(item.get(), 1, 2));
    if (hc && !si_prompt_link(hc + 1, n)) si_prompt_put_link(hc + 1, n, fld_dint(item.get(), 1, 4));
    if (box_build()) {
      // A line's box price may come from a handler of that name; none is built in, so the call
      // finds nothing and nothing depends on it.
      const uint16_t line = w->cur_line.load();
      w->cur_line = static_cast<uint16_t>(n);
      sb_call_export("_boxinv", "get_fob", "");
      w->cur_line = line;
    }
  }
}

// A credit invoice keeps its amounts negated; it is shown as the user typed it.
void show_credit(si_block *b) {
  b->credit_memo = (si_terms_flags(b) & acc_terms_credit) ? 1 : 0;
  if (!b->credit_memo) return;
  const uint16_t qo = si_pmt(b, si_QO), qs = si_pmt(b, si_QS), am = si_pmt(b, si_AM);
  for (int16_t n = 1; n <= lines_max; ++n) {
    const std::string o = si_prompt_value(qo, n);
    if (o.empty() && si_prompt_value(am, n).empty()) break;
    if (!o.empty() && static_cast<unsigned char>(o[0]) < 0x80) si_prompt_negate_quantity(qo, n);
    si_prompt_negate_quantity(qs, n);
    si_prompt_negate(am, n);
  }
  for (si_label l : {si_TA, si_TT, si_CA, si_GT}) si_prompt_negate(si_pmt(b, l), 1);
}

void show_caption(PWS *w, si_block *b) {
  const si_profile &p = si_current_profile();
  std::string caption = si_cut(std::string(p.caption_shown) + si_prompt_value(si_pmt(b, si_SI), 1) +
                                   ", " + si_prompt_value(si_pmt(b, si_address), 1),
                               40) +
                        ")";
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  global_block *gb = globals_block();
  si_copy_text(gb->caption, sizeof gb->caption, caption);
  w->pws_flags11 |= pws11_painted;
}

}  // namespace

void si_show_invoice(PWS *w, uint16_t database) {
  si_block *b = si_block_of(w);
  if (!b) return;
  const int16_t db = static_cast<int16_t>(database);
  if (b->pos_mode) {
    si_pos_show(w);
    return;
  }
  b->credit_warned = 0;
  b->entered = 0;
  if (b->doc_rec) {
    sb_free_module(b->doc_rec);
    b->doc_rec = nullptr;
  }
  if (b->edit_mode) {
    w->pws_flags1 |= pws1_quiet;
    const bool may_edit = up_has_right(4, 9, 4) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may_edit) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      b->edit_mode = 0;
      b->entered = 0;
      return;
    }
    // The lock test tells the user who holds the record; a free record is then read locked.
    if (TestLock(db, low_word(b->doc_dma), high_word(b->doc_dma), lock_test_tell, nullptr, 0,
                 nullptr) != 0) {
      b->edit_mode = 0;
      b->entered = 0;
      return;
    }
    b->doc_rec = rcredlf(db, low_word(b->doc_dma), high_word(b->doc_dma), si_invoice_file(db));
  } else {
    b->doc_rec = si_read(db, b->doc_dma, si_invoice_file(db)).release();
  }
  if (!b->doc_rec) {
    b->doc_dma = 0;
    return;
  }
  if ((item16(b->doc_rec, inv_item_flags) & inv_flag_memo) == inv_flag_memo) {
    msg_show(msg_plain, "Can't select a debit/credit memo with this screen");
    sb_free_module(b->doc_rec);
    b->doc_rec = nullptr;
    b->doc_dma = 0;
    b->edit_mode = 0;
    return;
  }

  if (b->tj_rec) sb_free_module(b->tj_rec);
  b->tj_rec = nullptr;
  si_copy_text(b->title_text, sizeof b->title_text, si_prompt_value(si_pmt(b, si_title), 1));
  const std::string message = si_prompt_value(si_pmt(b, si_message), 1);
  const std::string today = si_prompt_value(si_pmt(b, si_today), 1);
  const std::string now = si_prompt_value(si_pmt(b, si_now), 1);
  rcclr(nullptr);
  si_prompt_put(si_pmt(b, si_message), 1, message);
  si_prompt_put(si_pmt(b, si_today), 1, today);
  si_prompt_put(si_pmt(b, si_now), 1, now);
  si_prompt_put(si_pmt(b, si_page), 1, si_number_text(acc_goto_page(0)));
  unhelp();
  w->pws_flags3 |= pws3_recheck;
  si_prompt_put(si_pmt(b, si_title), 1, b->title_text);

  b->stored_tax_rate = 0;
  b->cur_tax_rate = b->tax_rate_default;
  show_record(w, b, db);

  b->tj_dma = fld_dint(b->doc_rec, inv_fld_number, 1);
  if (b->tj_dma) {
    const uint16_t jf = si_journal_file(db);
    b->tj_rec = b->edit_mode ? rcredlf(db, low_word(b->tj_dma), high_word(b->tj_dma), jf)
                             : si_read(db, b->tj_dma, jf).release();
    if (b->tj_rec) show_journal(w, b, db);
  }
  show_items(w, b, db);
  si_show_item_accounts(b, db);
  show_credit(b);
  si_fill_from_home(b, db);
  si_totals(database, 1);

  si_prompt_put(si_pmt(b, si_mode), 1, b->edit_mode ? "Change:" : "Select:");
  if (si_prompt_value(si_pmt(b, si_today), 1).empty()) {
    si_prompt_put(si_pmt(b, si_today), 1, date_text(b->doc_date));
    si_prompt_put(si_pmt(b, si_now), 1, acc_time_text());
    prompt(8, si_pmt(b, si_today));
    prompt(8, si_pmt(b, si_now));
  }
  const std::string number = si_cut(si_prompt_value(si_pmt(b, si_SI), 1), 99);
  si_copy_text(w->last_doc_key, sizeof w->last_doc_key, number);
  si_copy_text(w->last_doc_key2, sizeof w->last_doc_key2, number);
  w->last_doc_flag = number.empty() ? 0 : 1;
  show_caption(w, b);
}

extern "C" int16_t did_it_change() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key >= key_f2 && key <= key_f4) return 0;
  b->entered = 1;
  if (!b->doc_dma || b->edit_mode) return 0;

  // What the user typed survives the reload: the prompt's value (in the box build the changed
  // line alone, the others as filed), its link and the links of the account prompts after it.
  const uint16_t p = w->cur_prompt.load();
  const int16_t line = static_cast<int16_t>(w->cur_line.load());
  const bool one_line = box_build();
  const int16_t kept_line = one_line ? std::max<int16_t>(line, 1) : 0;
  const std::string value =
      one_line ? si_cut(si_prompt_value(p, kept_line), kept_line_max) : si_prompt_value(p, 0);
  const int64_t link = si_prompt_link(p, line);
  struct kept_link {
    uint16_t prompt;
    int16_t line;
    int64_t value;
  };
  std::vector<kept_link> kept;
  auto keep = [&](int first, int last, int16_t at) {
    for (int k = first; k <= last; ++k) {
      const uint16_t q = static_cast<uint16_t>(p + k);
      kept.push_back({q, at, si_prompt_link(q, at)});
    }
  };
  if (p) {
    if (p == si_pmt(b, si_IN))
      keep(1, 1, line);
    else if (p == si_pmt(b, si_AC) || p == si_pmt(b, si_HC) || p == si_pmt(b, si_HI))
      keep(1, 5, line);
    else if (p == si_pmt(b, si_GP) || p == si_pmt(b, si_CC) || p == si_pmt(b, si_TC) ||
             p == si_pmt(b, si_TN))
      keep(1, 5, 1);
  }

  b->edit_mode = 1;
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  si_show_invoice(w, w->db_number);
  b->entered = 1;
  si_prompt_put(p, kept_line, value);
  si_prompt_put_link(p, line, link);
  for (const kept_link &k : kept) si_prompt_put_link(k.prompt, k.line, k.value);
  if (!b->edit_mode) {
    // Refused (no right, or locked elsewhere): the stored invoice stays on the screen as it is.
    si_show_invoice(w, w->db_number);
  }
  return 0;
}
