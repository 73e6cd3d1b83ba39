// Showing a filed entry on the screen: its header from the entry record, its name, date,
// accounts and amounts from its transaction (through the transaction line numbers the entry
// keeps), its quantities, items and unit prices, and the void banner.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "journal.h"
#include "programs/common/money.h"
#include "record/lock.h"

namespace {

// The right that load_entry requires before it opens an entry for change.
constexpr uint32_t right_change = 0x4;

// Lets module_ptr free a record on every way out of a scope; code_of and the name lookup in
// load_entry use it for records they need briefly.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// The text ends at a 0xFF byte or at the terminating zero, whichever comes first, so an empty
// element gives "". The result is a copy and does not depend on the record staying in memory.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return std::string(t, std::strcspn(t, "\xFF"));
}

// The code of the record at dma (field 1), "" when it cannot be read.
std::string code_of(int16_t db, int64_t dma) {
  if (!dma) return "";
  module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  return r ? element(r.get(), 1, 0) : std::string();
}

// Transaction line h of tj shown at line n: "AC" and its links, the amount as debit or credit.
void show_line(journal_block *b, memory_module *tj, int n, int16_t h) {
  RelGL gl{};
  char links[48] = {};
  GetRelGL(get_relgl_all, tj, trn_fld_accounts, static_cast<uint16_t>(h), &gl, links);
  char text[80] = {};
  if (gl.gl_account) dspaccount(&gl, text, 60);
  const uint16_t ac = b->pmt[jl_AC];
  jrn_put(ac, text[0] ? text : links, n);
  jrn_put_link(ac, gl.gl_account, n);
  if (ac) {
    const int64_t centers[4] = {gl.center1, gl.center2, gl.center3, gl.center4};
    for (int k = 0; k < 4 && centers[k]; ++k)
      jrn_put_link(static_cast<uint16_t>(ac + 1 + k), centers[k], n);
    if (gl.gl_job) jrn_put_link(static_cast<uint16_t>(ac + 5), gl.gl_job, n);
  }
  const std::string amount = element(tj, trn_fld_amounts, h);
  // The sign chooses the column and is then dropped: "-1250" goes to the credit as "1250", and
  // "1250" to the debit.
  if (!amount.empty() && amount[0] == '-')
    jrn_put(b->pmt[jl_CR], amount.substr(1), n);
  else
    jrn_put(b->pmt[jl_DR], amount, n);
}

// The lines of the entry r from its transaction tj.
void show_lines(journal_block *b, memory_module *r, memory_module *tj) {
  const int32_t numbered = fld_text_count(r, jrn_fld_tj_line);
  if (numbered > 0) {
    for (int n = 1; n <= numbered && n <= jrn_max_lines + 3; ++n) {
      const std::string t = element(r, jrn_fld_tj_line, static_cast<int16_t>(n));
      const int64_t h = t.empty() ? 0 : sb_text_to_int64(t.c_str());
      if (h > 0 && h < 0x7FFF) show_line(b, tj, n, static_cast<int16_t>(h));
    }
    return;
  }
  // An entry without line numbers shows its transaction's lines in order.
  for (int16_t h = 1; h <= jrn_max_lines + 3; ++h) {
    if (!fld_dint(tj, trn_fld_accounts, h)) break;
    show_line(b, tj, h, h);
  }
}

// Quantities, unit prices and items of the lines.
void show_quantities(journal_block *b, int16_t db, memory_module *r) {
  const int32_t last = fld_text_count(r, jrn_fld_quantity);
  for (int n = 1; n <= last && n <= jrn_max_lines + 3; ++n) {
    const auto e = static_cast<int16_t>(n);
    std::string q = element(r, jrn_fld_quantity, e);
    int64_t scaled = 10000;  // no quantity counts as one
    if (!q.empty()) {
      scaled = sb_text_to_int64(q.c_str());
      // The sign is taken off the text so that the outgoing column shows a plain quantity:
      // "-25000" becomes "2.5000" and then loses its trailing zeros. The scaled value keeps its
      // sign until it is made positive for the price.
      const bool out = q[0] == '-';
      if (out) q.erase(0, 1);
      char text[48] = {};
      str_copy(q.c_str(), text, 30);
      str_insert_point(text, 4, sizeof text - 1);
      str_trim_zeros(text);
      jrn_put(b->pmt[out ? jl_QO : jl_QU], text, n);
    }
    // The unit price: the line's amount over its quantity, four decimals; none for 0.
    std::string amount = jrn_text(b->pmt[jl_DR], n);
    if (amount.empty()) amount = jrn_text(b->pmt[jl_CR], n);
    if (scaled < 0) scaled = -scaled;
    // An amount of 1250 with a quantity of 50000 gives 25000, a unit price of 2.5000. With no
    // quantity the divisor is 10000 and the result 125000, the whole amount of 12.50 as the price.
    // A quantity of 0 is kept out of the division, and a result that cannot be formed leaves the
    // prompt as it is.
    if (scaled && !amount.empty()) {
      if (auto up = money_mul_div(jrn_amount(amount), 1000000, scaled))
        jrn_put(b->pmt[jl_UP], std::to_string(*up), n);
    }
    // The price above is shown for a line without a quantity too, but an item needs one.
    if (q.empty()) continue;
    const int64_t item = fld_dint(r, jrn_fld_description, e);
    if (!item) continue;
    const uint16_t in = b->pmt[jl_IN];
    std::string code = code_of(db, item);
    const int64_t aux[3] = {fld_dint(r, jrn_fld_quantity, e), fld_dint(r, jrn_fld_reversing, e),
                            fld_dint(r, jrn_fld_aux3, e)};
    // The item's code is extended with a point and the code of each link that has one, so item A
    // with links B and C shows as "A.B.C". The links go to the three prompts after "IN", where
    // post_entry reads them when the entry is filed again.
    for (int k = 0; k < 3; ++k) {
      const std::string c = code_of(db, aux[k]);
      if (!c.empty()) code += "." + c;
      if (in) jrn_put_link(static_cast<uint16_t>(in + 1 + k), aux[k], n);
    }
    jrn_put(in, code, n);
    jrn_put_link(in, item, n);
  }
}

// The job journal's item accounts of the lines ("JCS" field 8, "JSA" field 7).
void show_item_accounts(journal_block *b, memory_module *r) {
  for (auto [label, field] : {std::pair{jl_JCS, jrn_fld_jcs}, std::pair{jl_JSA, jrn_fld_jsa}}) {
    const uint16_t p = b->pmt[label];
    if (!p) continue;
    for (int n = 1, last = fld_dint_count(r, field); n <= last && n <= jrn_max_lines; ++n) {
      const int64_t a = fld_dint(r, field, static_cast<int16_t>(n));
      if (!a) continue;
      RelGL gl{};
      gl.gl_account = a;
      char text[80] = {};
      dspaccount(&gl, text, 60);
      jrn_put(p, text, n);
      jrn_put_link(p, a, n);
    }
  }
}

}  // namespace

// The city-style order is fixed: fields 2, 4 and 5 are parted by commas, and 6 and 7 follow after
// spaces. Without a record the line is empty.
std::string jrn_address_line(memory_module *name) {
  if (!name) return "";
  return element(name, 2, 1) + ", " + element(name, 4, 1) + ", " + element(name, 5, 1) + " " +
         element(name, 6, 1) + " " + element(name, 7, 1);
}

// Returns 1 once the entry is on the screen and 0 when it could not be opened. Refusals come
// before the block's record is replaced or the screen cleared, so the entry shown earlier stays in
// place.
int32_t load_entry(PWS *w, int16_t db) {
  journal_block *b = jrn_block(w);
  if (!b || !b->doc_dma) return 0;
  const bool general = b->screen_kind == jrn_general;
  const uint32_t lo = low_word(b->doc_dma), hi = high_word(b->doc_dma);
  memory_module *r = nullptr;
  if (b->edit_mode) {
    // The quiet flag is raised just around the rights check and lowered before the message, so
    // that the refusal below is shown normally.
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_right(general ? 1 : 8, general ? 7 : 41, right_change) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      b->changed = b->edit_mode = 0;
      return 0;
    }
    // Locked for the change; another screen holding it is said by the lock test.
    if (TestLock(db, lo, hi, lock_test_tell, nullptr, 0, nullptr) != 0 ||
        !(r = rcredlf(db, lo, hi, jrn_file(db)))) {
      b->changed = b->edit_mode = 0;
      return 0;
    }
  } else {
    r = rcredf(db, lo, hi, jrn_file(db));
    if (!r) {
      b->doc_dma = 0;
      return 0;
    }
  }
  // The old record is released after the new one has been read. From here the block owns r, and
  // the rest of the function uses it without freeing it.
  free_module(b->doc_rec);
  b->doc_rec = r;
  free_module(b->old_tj);
  w->pws_doc_word = 0;
  // These four prompts belong to the screen and not to the entry, so their text is copied before
  // rcclr and put back afterwards.
  const std::string heading = jrn_text(b->pmt[jl_bang]), day = jrn_text(b->pmt[jl_date_display]),
                    now = jrn_text(b->pmt[jl_time]), message = jrn_text(b->pmt[jl_message]);
  rcclr(nullptr);
  jrn_put(b->pmt[jl_message], message);
  jrn_put(b->pmt[jl_date_display], day);
  jrn_put(b->pmt[jl_time], now);
  if (b->pmt[jl_UC]) load_defaults(b->pmt[jl_UC]);
  unhelp();
  jrn_put(b->pmt[jl_bang], heading);

  const uint16_t flags = jrn_flags(r);
  if (flags) {
    char letters[40] = {};
    acc_bits_to_flags(flags, letters, sizeof letters - 1);
    jrn_put(b->pmt[jl_FL], letters);
  }
  // Moving from a void entry to one that is not void has to undo the banner, which stands where
  // the date and time are shown; those are then written again. For a void entry the flag set here
  // leads to the call at the end.
  if (flags & jrn_flag_void) {
    b->void_shown = 1;
  } else if (b->void_shown) {
    b->void_shown = 0;
    if (b->void_banner) {
      b->void_banner = 0;
      if (b->pmt[jl_BV]) vanish(b->pmt[jl_BV], 1);
      prompt(1, 0);
      jrn_put(b->pmt[jl_date_display], b->default_date_text);
      jrn_put(b->pmt[jl_time], acc_time_text());
    }
  }

  b->kept.memo_dma = fld_dint(r, jrn_fld_memorized, 0);
  // The use of the memorized entry was counted when this entry was first filed.
  b->memo_counted = b->kept.memo_dma ? 1 : 0;
  // Element 1 is the entry's own transaction; the reversing one is in element 2 and is not shown.
  b->tj_dma = fld_dint(r, jrn_fld_number, 1);
  // Read without a lock: the transaction library locks what it changes.
  if (b->tj_dma)
    b->old_tj = rcredf(db, low_word(b->tj_dma), high_word(b->tj_dma), jrn_journal_file(db));

  // If the transaction cannot be read, the name, date and line amounts stay blank, while
  // descriptions and quantities still come from the entry record.
  if (memory_module *tj = b->old_tj) {
    if (const int64_t name = fld_dint(tj, trn_fld_name, 0)) {
      module_ptr n(rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table)));
      if (n) {
        jrn_put(b->pmt[jl_address], jrn_address_line(n.get()));
        jrn_put(b->pmt[jl_NM], element(n.get(), 1, 0));
        jrn_put_link(b->pmt[jl_NM], name);
      }
    }
    char date[12] = {};
    str_from_date8(static_cast<uint16_t>(fld_dint(tj, trn_item_date, trn_item_width)), date,
                   sizeof date - 1);
    jrn_put(b->pmt[jl_DT], date);
    show_lines(b, r, tj);
  }
  for (int i = 0; i < b->column_count; ++i)
    if (b->column_prompt[i] && b->column_field[i])
      jrn_put(b->column_prompt[i], element(r, static_cast<int16_t>(b->column_field[i]), 0));
  for (int16_t n = 1, last = static_cast<int16_t>(fld_text_count(r, jrn_fld_description));
       n <= last; ++n)
    jrn_put(b->pmt[jl_DS], element(r, jrn_fld_description, n), n);
  show_quantities(b, db, r);
  if (const uint16_t jbd = b->pmt[jl_JBD]) {
    for (int n = 1, last = fld_dint_count(r, jrn_fld_tj_line); n <= last; ++n)
      if (const int64_t v = fld_dint(r, jrn_fld_tj_line, static_cast<int16_t>(n)))
        jrn_put_link(jbd, v, n);
  }
  if (b->screen_kind == jrn_job) show_item_accounts(b, r);

  // The totals are taken once the lines are in place.
  jrn_totals(b);
  jrn_put(b->pmt[jl_mode], b->edit_mode ? "Change:" : "Select:");
  const std::string number = jrn_text(b->pmt[jl_NO]);
  // The number is kept in the session as the last document used, and the flag tells whether there
  // is one.
  str_copy(number.c_str(), w->last_doc_key, 99);
  str_copy(number.c_str(), w->last_doc_key2, 99);
  w->last_doc_flag = number.empty() ? 0 : 1;
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  // The caption's date with a two-digit year: "12282026" -> "12/28/26".
  const std::string d = jrn_text(b->pmt[jl_DT]);
  std::string shown_date;
  if (d.size() >= 8)
    shown_date = d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(6, 2);
  else
    shown_date = d;
  menu_set_caption(("General Jrn (" + number + ", " + shown_date + ")").c_str());
  if (b->void_shown) gj_say_void();
  return 1;
}
