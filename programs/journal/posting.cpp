// Posting a journal entry: the transaction block built from the screen (the job journal's
// work-in-progress line, balance mode, the inventory moves, the reversing entry) and taking an
// entry's earlier transaction back before it is refiled, voided or deleted.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/repost.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "journal.h"
#include "programs/common/money.h"

namespace {

// The job loop in post_entry reads no line past this one, though it normally ends sooner, at the
// first blank credit.
constexpr int max_job_lines = 500;
// The highest screen line read for the other kinds of entry. The line vector reserves two more:
// one for the balancing line, which may sit at 1003, and one for the end marker.
constexpr int max_posted_lines = 1002;
constexpr uint32_t unit_factor_mode = 4;

// Null stands for the library's invmod. A function set through jrn_set_stock_mover takes its place
// for later moves, both in posting and in taking back.
std::atomic<jrn_stock_mover> stock_mover{nullptr};

// The pointer is loaded once into f, so a change made between the test and the call cannot lead to
// a call through null. The item, links, quantity and cost go by address, so the callee can write
// to the caller's variables; the two zeros are local and whatever is left in them is dropped.
int64_t move_stock(uint32_t mode, int64_t *item, int64_t *aux1, int64_t *aux2, int64_t *aux3,
                   int64_t *quantity, int64_t *unit_cost) {
  int64_t zero1 = 0, zero2 = 0;
  if (jrn_stock_mover f = stock_mover.load())
    return f(mode, item, aux1, aux2, aux3, quantity, &zero1, &zero2, unit_cost, nullptr, nullptr, 0,
             0);
  return invmod(mode, item, aux1, aux2, aux3, quantity, &zero1, &zero2, unit_cost, nullptr, nullptr,
                0, 0);
}

// The pointer is nulled as well, so a second call on the same variable does nothing.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

void put_number(memory_module *r, int16_t field, int16_t element, int64_t v) {
  char text[32] = {};
  sb_int64_to_text(low_word(v), high_word(v), text, sizeof text - 1);
  fld_put(r, field, element, text);
}

void put_link(memory_module *r, int16_t field, int16_t element, int64_t v) {
  fld_put_dint(r, field, element, low_word(v), high_word(v));
}

// The account, centers and job of line n: "AC" and the five prompts after it; a center only
// while the one before it is set.
trn_line line_at(const journal_block *b, int n, int64_t amount) {
  const uint16_t ac = b->pmt[jl_AC];
  trn_line l{amount, jrn_link(ac, n), {0, 0, 0, 0}, 0};
  if (!ac) return l;
  for (int k = 0; k < 4; ++k) {
    if (k > 0 && !l.center[k - 1]) break;
    l.center[k] = jrn_link(static_cast<uint16_t>(ac + 1 + k), n);
  }
  l.job = jrn_link(static_cast<uint16_t>(ac + 5), n);
  return l;
}

// Blank text gives 0, which the callers take as "no date"; that is how a reversing date left empty
// means no reversing entry.
uint16_t day_of(const std::string &text) {
  return text.empty() ? 0 : str_to_date(text.c_str());
}

// Adds the entry to the job's list of the entries that charge it (field 8), once.
void list_entry_on_job(int16_t db, int64_t job, int64_t entry) {
  memory_module *r = rcredlf(db, low_word(job), high_word(job), dadfil(db, get_job_table));
  if (!r) return;
  int16_t e = 1;
  for (; e < 0x7FFF; ++e) {
    int missing = 0;
    const int64_t v = fld_dint_chk(r, jrn_job_fld_entries, e, &missing);
    if (missing || v == entry) break;
  }
  int missing = 0;
  if (fld_dint_chk(r, jrn_job_fld_entries, e, &missing) != entry || missing) {
    put_link(r, jrn_job_fld_entries, e, entry);
    rcwrt(db, r);
  }
  sb_free_module(r);
}

}  // namespace

void jrn_set_stock_mover(jrn_stock_mover f) {
  stock_mover.store(f);
}

// A database number outside 1 to gb_databases - 1 gives 0, before it can index the table. The file
// number held in the globals block is preferred, and the lookup by table name serves when that
// number is 0.
uint16_t jrn_journal_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

int64_t jrn_wip_account(journal_block *b, int16_t db) {
  const uint16_t ac = b->pmt[jl_AC];
  const int64_t job = ac ? jrn_link(static_cast<uint16_t>(ac + 5), 1) : 0;
  if (job) {
    if (memory_module *r = rcredf(db, low_word(job), high_word(job), dadfil(db, get_job_table))) {
      const int64_t wip = fld_dint(r, jrn_job_fld_wip, 0);
      sb_free_module(r);
      if (wip) return wip;
    }
  }
  // Here -1 means no account is kept yet. Just a setting that resolves to a real account is
  // stored, so after a failed lookup the -1 remains and the settings are read again on the next
  // call.
  if (b->wip_account.gl_account == -1) {
    char text[100] = {};
    up_setting(nullptr, 0, "WIP G/L", text, sizeof text - 1);
    if (!text[0]) up_setting(nullptr, 0, "WIP GL", text, sizeof text - 1);
    if (text[0]) {
      RelGL gl{};
      defaccount(text, &gl);
      if (gl.gl_account) b->wip_account = gl;
    }
  }
  return b->wip_account.gl_account == -1 ? 0 : b->wip_account.gl_account;
}

// Builds the line list, moves the stock, posts the transaction and then its reversing twin if a
// date asks for one. The numbers of both go into the entry record, where load_entry and
// unpost_entry find them again. It works on the record in doc_rec, which must be loaded; for a
// refiled entry unpost_entry comes first, since it leaves the old transaction in old_tj.
bool post_entry(PWS *w, int16_t db) {
  journal_block *b = jrn_block(w);
  if (!b || !b->doc_rec) return false;
  memory_module *doc = b->doc_rec;
  std::vector<trn_line> lines;
  lines.reserve(max_posted_lines + 2);

  trn_block head{};
  head.name = jrn_link(b->pmt[jl_NM], 1);
  head.document = b->doc_dma;
  head.date = day_of(jrn_text(b->pmt[jl_DT]));
  head.flags = trn_flag_posted;
  head.type = trn_type_journal;
  // The old transaction passes from the block to the header, and the block's pointer is cleared so
  // that the module does not have two holders. The exit for a missing balancing account hands it
  // back.
  head.previous = b->old_tj;
  b->old_tj = nullptr;

  auto add = [&](int n, const trn_line &l) {
    lines.push_back(l);
    put_number(doc, jrn_fld_tj_line, static_cast<int16_t>(n), static_cast<int64_t>(lines.size()));
  };
  const uint16_t ac = b->pmt[jl_AC], dr = b->pmt[jl_DR], cr = b->pmt[jl_CR];

  if (b->screen_kind == jrn_job) {
    // Credits are posted negative and summed positive, so credits of 100 and 250 give lines of
    // -100 and -250 and a total of 350 for the work in progress. A blank credit ends the list,
    // while one that reads as zero is passed over.
    int64_t total = 0;
    for (int n = 1; n <= max_job_lines; ++n) {
      const std::string t = jrn_text(cr, n);
      if (t.empty()) break;
      const int64_t v = jrn_amount(t);
      if (!v) continue;
      add(n, line_at(b, n, -v));
      total += v;
    }
    // The work in progress takes the total, on the first line's centers and job.
    trn_line wip = line_at(b, 1, total);
    // This line is pushed directly rather than through add, so it gets no screen line number and
    // is not shown as a typed line when the entry is loaded.
    wip.account = jrn_wip_account(b, db);
    lines.push_back(wip);
    // Holds the jobs already handled, so a job charged on several lines has its record read and
    // locked once for this entry.
    std::vector<int64_t> met;
    for (int n = 1, last = jrn_line_count(b); n <= last; ++n) {
      const int64_t job = ac ? jrn_link(static_cast<uint16_t>(ac + 5), n) : 0;
      if (!job || std::find(met.begin(), met.end(), job) != met.end()) continue;
      met.push_back(job);
      list_entry_on_job(db, job, b->doc_dma);
    }
  } else {
    const bool balance_mode = jrn_text(b->pmt[jl_BB]).substr(0, 1) == "X";
    int64_t balance = 0;
    int n = 1;
    for (; n <= max_posted_lines; ++n) {
      const std::string d = jrn_text(dr, n), c = jrn_text(cr, n);
      const int64_t account = jrn_link(ac, n);
      // A line with an account but no amount does not end the list; it takes a line with debit,
      // credit and account all empty.
      if (d.empty() && c.empty() && !account) break;
      int64_t amount = jrn_amount(d);
      if (!amount) amount = -jrn_amount(c);
      // In balance mode the typed amount is the balance the account is to have, and what gets
      // posted is the difference. With 500 typed as debit and 300 reported, the line becomes 200
      // and the running balance -200. A difference of zero is still posted here, unlike a zero
      // amount outside balance mode.
      if (balance_mode) {
        int64_t reported = 0;
        int32_t flag = 0;
        rpst_account_amount(0, 0, low_word(account), high_word(account), 0, 0, head.date, &reported,
                            &flag);
        amount -= reported;
        balance -= amount;
      } else if (!amount) {
        continue;
      }
      add(n, line_at(b, n, amount));
    }
    if (balance_mode) {
      // The loop left n on the first blank line, or on 1003 when all were used, and the balancing
      // line goes there. It is written to the screen as well as to the transaction: a balance of
      // -200 shows as a credit of 200.
      if (balance && n <= max_posted_lines + 1) {
        const int64_t to = b->kept.defaults ? fld_dint(b->kept.defaults, 1, 17) : 0;
        // This is tested before any stock is moved or transaction posted, so the refusal leaves
        // both untouched.
        if (!to) {
          msg_show(msg_plain,
                   "Balance mode needs the balancing account of the System Defaults: the entry "
                   "was not filed");
          if (head.previous) b->old_tj = head.previous;
          rpst_account_amount(0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
          return false;
        }
        b->balance_line = static_cast<uint16_t>(n);
        jrn_put_link(ac, to, n);
        RelGL gl{};
        gl.gl_account = to;
        char text[80] = {};
        dspaccount(&gl, text, 60);
        jrn_put(ac, text, n);
        jrn_put(balance > 0 ? dr : cr, std::to_string(balance > 0 ? balance : -balance), n);
        add(n, line_at(b, n, balance));
      }
      int64_t none = 0;
      int32_t flag = 0;
      rpst_account_amount(0, 0, 0, 0, 0, 0, 0, &none, &flag);
    }
  }
  // The list carries no count, so this marker must come after the work-in-progress or balancing
  // line; a line pushed later would lie beyond the end.
  lines.push_back(trn_line{0, trn_end_of_lines, {0, 0, 0, 0}, 0});

  // Stock: the quantity in, else out; the line's amount as a unit cost with its sign.
  const uint32_t mode = jrn_text(b->pmt[jl_UC]).substr(0, 1) == "Y" ? unit_factor_mode : 0;
  const uint16_t qu = b->pmt[jl_QU], qo = b->pmt[jl_QO], in = b->pmt[jl_IN];
  for (int n = 1; n <= jrn_max_lines + 2; ++n) {
    const std::string q_in = jrn_text(qu, n), q_out = jrn_text(qo, n);
    if (q_in.empty() && q_out.empty()) break;
    int64_t quantity = jrn_quantity(q_in);
    if (!quantity) quantity = -jrn_quantity(q_out);
    if (!quantity) continue;
    int64_t item = jrn_link(in, n);
    if (!item) continue;
    int64_t cost = jrn_amount(jrn_text(cr, n));
    if (!cost) cost = jrn_amount(jrn_text(dr, n));
    // The factor matches quantities held with four decimals and gives a unit cost with four
    // decimals: an amount of 1250 over a quantity of 50000 gives 25000, which is 12.50 / 5 =
    // 2.5000. A quantity going out makes the cost negative. When the division yields no value the
    // cost is 0.
    int64_t unit_cost = money_mul_div(cost, 1000000, quantity).value_or(0);
    int64_t aux[3] = {};
    for (int k = 0; k < 3; ++k) aux[k] = in ? jrn_link(static_cast<uint16_t>(in + 1 + k), n) : 0;
    const auto e = static_cast<int16_t>(n);
    // The item and its three links are kept in the entry so that unpost_entry can later move the
    // same stock back. They are stored before the move because move_stock receives the addresses
    // of these variables.
    put_link(doc, jrn_fld_description, e, item);
    put_link(doc, jrn_fld_quantity, e, aux[0]);
    put_link(doc, jrn_fld_reversing, e, aux[1]);
    put_link(doc, jrn_fld_aux3, e, aux[2]);
    move_stock(mode, &item, &aux[0], &aux[1], &aux[2], &quantity, &unit_cost);
  }

  const uint16_t journal = jrn_journal_file(db);
  // The address is taken once the list is complete, since a further push could move the vector's
  // storage. The reversing pass below changes amounts in place, so the pointer stays good for the
  // second post.
  head.lines = lines.data();
  const int64_t entry = trn_post(db, journal, &head);
  if (!entry) return false;
  put_link(doc, jrn_fld_number, 1, entry);

  if (const uint16_t back = day_of(jrn_text(b->pmt[jl_RE]))) {
    head.flags = trn_flag_posted | trn_flag_reversing;
    head.date = back;
    // The old transaction was already handed over with the first post and must not be passed again
    // with the reversing one.
    head.previous = nullptr;
    // The same lines are posted with opposite signs, 350 becoming -350, so the two transactions
    // cancel. The end marker is left alone.
    for (trn_line &l : lines)
      if (l.account != trn_end_of_lines) l.amount = -l.amount;
    const int64_t reversing = trn_post(db, journal, &head);
    if (!reversing) return false;
    b->tj_dma = reversing;
    put_link(doc, jrn_fld_number, 2, reversing);
  }
  return true;
}

// Takes back the stock and job effects first, then treats the transaction and its reversing twin
// by mode: 'D' deletes both, 'V' voids both and returns the results through void1 and void2, and
// otherwise the old one is kept for refiling. Both outputs are zeroed before any return, so a
// caller can read them even when nothing was done.
void unpost_entry(PWS *w, int16_t db, char mode, int64_t *void1, int64_t *void2) {
  if (void1) *void1 = 0;
  if (void2) *void2 = 0;
  journal_block *b = jrn_block(w);
  if (!b || !b->doc_rec) return;
  memory_module *doc = b->doc_rec;
  const uint16_t journal = jrn_journal_file(db);
  const int64_t old = fld_dint(doc, jrn_fld_number, 1);
  // Read without a lock: the journal library locks what it changes.
  if (!b->old_tj && old) b->old_tj = rcredf(db, low_word(old), high_word(old), journal);
  if (!b->old_tj) return;

  const bool voided = (fld_dint(b->old_tj, trn_item_state, trn_item_width) & trn_state_voided);
  // A voided transaction had its stock taken back when it was voided; doing so again would move
  // the quantities twice.
  if (!voided) {
    for (int16_t n = 1; n < 0x7FFF; ++n) {
      const char *t = fld_text(doc, jrn_fld_quantity, n);
      if (!t[0] || static_cast<unsigned char>(t[0]) == 0xFF) break;
      // The stored text is already a scaled whole number, so it is read as an amount rather than
      // as a typed quantity. A filed 50000 is moved as -50000 and a filed -50000 as 50000.
      int64_t quantity = jrn_amount(std::string(t, std::strcspn(t, "\xFF")));
      int64_t item = fld_dint(doc, jrn_fld_description, n);
      if (!quantity || !item) continue;
      memory_module *r = rcredf(db, low_word(item), high_word(item), dadfil(db, get_item_table));
      if (!r) continue;
      int64_t cost = 0;
      // The cost comes from the item's record as it stands now, not from the entry's amount.
      fld_raw_copy(r, jrn_item_cost, &cost, 8);
      sb_free_module(r);
      int64_t aux[3] = {fld_dint(doc, jrn_fld_quantity, n), fld_dint(doc, jrn_fld_reversing, n),
                        fld_dint(doc, jrn_fld_aux3, n)};
      quantity = -quantity;
      move_stock(0, &item, &aux[0], &aux[1], &aux[2], &quantity, &cost);
    }
  }
  const int64_t me = b->doc_dma;
  // The job links are read from the old transaction, so this has to run before the 'D' case frees
  // it. Zero links are passed over and the first missing element ends the list.
  for (int16_t e = 1; e < 0x7FFF; ++e) {
    int missing = 0;
    const int64_t link = fld_dint_chk(b->old_tj, trn_fld_jobs, e, &missing);
    if (missing) break;
    if (link)
      AdjustJob(static_cast<uint32_t>(db), low_word(link), high_word(link), low_word(me),
                high_word(me), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  }

  // The second transaction number counts just when the entry also carries a reversing date;
  // without one it is ignored.
  const int64_t reversing =
      day_of(std::string(fld_text(doc, jrn_fld_reversing, 0),
                         std::strcspn(fld_text(doc, jrn_fld_reversing, 0), "\xFF")))
          ? fld_dint(doc, jrn_fld_number, 2)
          : 0;
  // The reversing entry is read to be sure it is one before it is changed.
  auto reversing_readable = [&]() {
    if (!reversing) return false;
    memory_module *r = rcredf(db, low_word(reversing), high_word(reversing), journal);
    if (!r) return false;
    sb_free_module(r);
    return true;
  };
  switch (mode) {
    case 'D':
      // The module in memory is released before its record is deleted, and the block's pointer
      // becomes null, so nothing is left holding the deleted transaction.
      free_module(b->old_tj);
      trn_delete(db, old);
      if (reversing_readable()) trn_delete(db, reversing);
      break;
    case 'V': {
      const int64_t v = trn_void(db, old);
      if (void1) *void1 = v;
      if (reversing_readable()) {
        const int64_t v2 = trn_void(db, reversing);
        if (void2) *void2 = v2;
      }
      break;
    }
    default:  // 'E': refiled; post_entry hands the old entry to the journal
      // The block's old_tj is kept here, because post_entry passes it on as the previous
      // transaction. The reversing entry is deleted instead, since post_entry posts a new one if
      // the date is still on the screen.
      trn_update(db, old, 0);
      if (reversing_readable()) trn_delete(db, reversing);
      break;
  }
}
