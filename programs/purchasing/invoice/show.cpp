// Prompt values of the running invoice screen, the due date under the invoice's terms, and the
// invoice shown from its record and its transaction.
#include <atomic>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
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
#include "purchinv.h"

namespace {

// Reads one element of a record field as text. The 0xFF byte ends an element, so the text is cut
// there, and a field without text gives an empty string that callers can join without a check.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

// A database number outside 1 to gb_databases - 1 gives file 0. The number held in the global
// block is preferred, and the lookup by table name runs when that entry is 0.
uint16_t journal_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

// An account into an account prompt: its links kept as a chain (each center only while the
// one before it is set), the job whenever it is set.
void put_chain(uint16_t p, const RelGL &gl, const char *text, int line) {
  // Leaving early matters for more than the text: pi_put_link refuses just prompt 0, so with p = 0
  // the links for k = 1 to 5 would land in prompts 1 to 5.
  if (!p) return;
  pi_put(p, text, line);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  // Example: account 5, center1 7, center2 0, center3 9, job 4 writes prompts p, p + 1 and p + 5.
  // The zero center2 breaks the chain, so center3 is passed over, while the job is tested on its
  // own value. Prompts passed over are not written at all and keep what they held.
  bool chain = true;
  for (int k = 0; k < 6; ++k) {
    chain = chain && links[k] != 0;
    if (k == 5 ? links[k] != 0 : chain) pi_put_link(static_cast<uint16_t>(p + k), links[k], line);
  }
}

// The commas and spaces are written even around empty parts. The result is held to 99 characters.
std::string vendor_address(memory_module *name) {
  std::string a = element(name, 2, 1) + ", " + element(name, 4, 1) + ", " + element(name, 5, 0) +
                  " " + element(name, 6, 0) + " " + element(name, 7, 0);
  return a.size() > 99 ? a.substr(0, 99) : a;
}

}  // namespace

// A null record makes the field calls work on the running screen's prompts instead of a record.
// Prompt 0 stands for a label the screen does not have and reads as empty, so callers can pass a
// pmt slot unchecked. The text stops at a zero byte or at 0xFF, whichever comes first.
std::string pi_text(uint16_t p, int line) {
  if (!p) return "";
  const char *t = fld_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line));
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

// Writing to prompt 0 does nothing, which lets pi_show_invoice fill prompts without asking whether
// the screen has them.
void pi_put(uint16_t p, const std::string &text, int line) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), text.c_str());
}

int64_t pi_link(uint16_t p, int line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}

// The 64-bit link goes to the field call as two halves, low word first.
void pi_put_link(uint16_t p, int64_t v, int line) {
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}

int32_t pi_lines(uint16_t p) {
  return p ? fld_text_count(nullptr, static_cast<int16_t>(p)) : 0;
}

// Blank text and prompt values longer than the buffer are both accepted: blank gives 0, and at
// most 39 characters are read.
int64_t pi_amount(const std::string &t) {
  char buf[40] = {};
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  if (!buf[0]) return 0;
  return sb_text_to_int64(buf);
}

// The text is rescaled in place with a scale of 4 and then read as a whole number. Blank text and
// text the scaling rejects both give 0, so a caller cannot tell a bad quantity from zero. Copying
// at most 40 characters into 48 leaves room for the rewritten text to grow.
int64_t pi_quantity(const std::string &t) {
  char buf[48] = {};
  str_copy(t.c_str(), buf, 40);
  str_trim(buf);
  if (!buf[0] || !str_to_scaled(buf, 4, sizeof buf - 1)) return 0;
  return sb_text_to_int64(buf);
}

// Unlike put_chain, this writes the six links as they are, zeros included, so nothing of an
// account shown before stays behind in the prompts.
void pi_put_account(uint16_t p, const RelGL &gl, const char *text, int line) {
  if (!p) return;
  pi_put(p, text, line);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int k = 0; k < 6; ++k) pi_put_link(static_cast<uint16_t>(p + k), links[k], line);
}

// Serves both the date and the due date prompt. It checks and keeps the invoice date, then works
// out the due date from it under the terms in terms_block, which must be filled by then.
void pi_date(PWS *w) {
  pi_block *b = pi_block_of(w);
  if (!b) return;
  const uint16_t dt = b->pmt[pl_DT], dd = b->pmt[pl_DD];
  // The test of dd keeps a screen without a due date prompt from matching a current prompt of 0.
  const uint16_t p = w->cur_prompt == dd && dd ? dd : dt;
  char text[100] = {};
  str_copy(pi_text(p).c_str(), text, 99);
  if (p == dt && acc_check_date(text)) {
    str_copy(text, b->work_date_text, 9);
    acc_entry_note(text);
  }
  // A due date already filled in stands while the low 16 bits of the shared word are zero. An
  // empty one, or a nonzero low word, lets it be worked out again.
  if ((std::atomic_ref<int64_t>(globals_block()->shared_result).load() & 0xFFFF) == 0 &&
      !pi_text(dd).empty())
    return;
  // On the due date prompt itself nothing is worked out, so a due date just emptied there stays
  // empty.
  if (w->cur_prompt == dd && dd) return;
  char due[100] = {};
  str_copy(pi_text(dt).c_str(), due, 99);
  // The buffer goes in holding the invoice date and comes back holding the due date.
  acc_terms_text(&b->terms_block, due);
  pi_put(dd, due);
}

// Returns 1 when the invoice at doc_dma is on screen and 0 when it is not. Callers ask for change
// mode by setting edit_mode first and must look at it again afterwards: a missing right, a lock
// held elsewhere or a failed read clears it. After the first two doc_dma stays, so the invoice can
// still be shown for reading.
int32_t pi_show_invoice(PWS *w, int16_t db) {
  pi_block *b = pi_block_of(w);
  if (!b || !b->doc_dma) return 0;
  b->paid_computed = 0;
  b->changed = 0;
  const uint16_t file = pi_file(db);
  if (b->edit_mode) {
    // The flag is up just for the rights test and is lowered before the branch, so the message
    // below is shown without it.
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_right(2, 20, 4) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      b->changed = b->edit_mode = 0;
      return 0;
    }
    if (b->doc_rec) sb_free_module(b->doc_rec);
    b->doc_rec = nullptr;
    // The old copy is freed first because the lock test may hand back a record of its own through
    // doc_rec. A result of 1 means the lock was not given, and even then a record may have come
    // back that has to be freed.
    if (TestLock(db, low_word(b->doc_dma), high_word(b->doc_dma), 3, nullptr, 0, &b->doc_rec) ==
        1) {
      if (b->doc_rec) sb_free_module(b->doc_rec);
      b->doc_rec = nullptr;
      b->changed = b->edit_mode = 0;
      return 0;
    }
    // The lock is ours: when the lock test did not read the record, it is read now and marked
    // as the copy that carries the lock, as the lock test marks one it reads, so that writing
    // it goes with the lock.
    if (!b->doc_rec) {
      b->doc_rec = rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), file);
      if (b->doc_rec && b->doc_rec->block) {
        b->doc_rec->block->dma_lo |= mmd_lock_mark;
        b->doc_rec->flags |= mmd_flag_locked_copy;
      }
    }
    if (!b->doc_rec) {
      // The lock was taken but there is no record to go with it. It is released here because
      // doc_dma, the key it is released by, is cleared next.
      rcdunlok(db, low_word(b->doc_dma), high_word(b->doc_dma));
      b->changed = b->edit_mode = 0;
      b->doc_dma = 0;
      return 0;
    }
  } else {
    if (b->doc_rec) sb_free_module(b->doc_rec);
    b->doc_rec = rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), file);
  }
  memory_module *r = b->doc_rec;
  if (!r) {
    b->doc_dma = 0;
    return 0;
  }
  // The kind of document is known only from the flags in the record, so a memo is turned away
  // after the read. The record and doc_dma are dropped together, leaving no invoice for later
  // handlers to work on.
  const auto flags = static_cast<uint16_t>(fld_dint(r, pi_item_flags, 2));
  if (flags & (pi_flag_debit_memo | pi_flag_credit_memo)) {
    msg_show(msg_note, "Can't select a debit/credit memo with this screen");
    sb_free_module(b->doc_rec);
    b->doc_rec = nullptr;
    b->doc_dma = 0;
    return 0;
  }
  if (b->tj_rec) sb_free_module(b->tj_rec);
  b->tj_rec = nullptr;
  w->pws_doc_word = 0;
  // These four values belong to the screen and not to the invoice. They are copied out as strings
  // before rcclr empties the prompts and put back right after it.
  const std::string heading = pi_text(b->pmt[pl_bang]), day = pi_text(b->pmt[pl_date_display]),
                    now = pi_text(b->pmt[pl_time]), message = pi_text(b->pmt[pl_message]);
  rcclr(nullptr);
  pi_put(b->pmt[pl_bang], heading);
  pi_put(b->pmt[pl_date_display], day);
  pi_put(b->pmt[pl_time], now);
  pi_put(b->pmt[pl_message], message);
  unhelp();
  w->pws_flags3 |= pws3_recheck;

  // Element 0 stands for the whole field, so the values of all lines are copied at once. The
  // helper element() would not do here, as it cuts at the first 0xFF and would lose the lines
  // after it. Empty fields are skipped and their prompts stay cleared.
  for (int i = 0; i < b->column_count; ++i)
    if (b->column_prompt[i] && b->column_field[i]) {
      const char *t = fld_text(r, static_cast<int16_t>(b->column_field[i]), 0);
      if (t && t[0]) fld_put(nullptr, static_cast<int16_t>(b->column_prompt[i]), 0, t);
    }
  // The record holds a link to the order, and its number is read from the order itself. When the
  // order cannot be read, the prompt is left without a link.
  if (const int64_t order = fld_dint(r, pi_link_order, 0)) {
    if (memory_module *o = rcredf(db, low_word(order), high_word(order), po_file(db))) {
      pi_put(b->pmt[pl_PO], element(o, po_fld_number, 1));
      pi_put_link(b->pmt[pl_PO], order);
      sb_free_module(o);
    }
  }
  char terms[101] = {};
  // Terms text copied from the record wins, and the stored terms number is turned into a code only
  // when the prompt is still empty.
  if (pi_text(b->pmt[pl_TR]).empty())
    if (const auto n = static_cast<int32_t>(fld_dint(r, pi_item_terms_number, 4))) {
      acc_terms_code(n, terms, 100);
      pi_put(b->pmt[pl_TR], terms);
    }
  str_copy(pi_text(b->pmt[pl_TR]).c_str(), terms, 100);
  // terms_block must be filled before the payable is handled further down, where its card flag
  // decides which account slot is set.
  acc_terms(0, terms, &b->terms_block, nullptr, 0);
  char date[16] = {};
  // The filed due date is shown as it is and not worked out from the terms, so one entered by hand
  // is kept.
  if (const auto due = static_cast<uint16_t>(fld_dint(r, pi_item_due, 2))) {
    str_from_date8(due, date, sizeof date - 1);
    pi_put(b->pmt[pl_DD], date);
  }
  if (const int64_t paid = fld_dint(r, pi_item_paid, 8))
    pi_put(b->pmt[pl_PD], std::to_string(paid));
  if (flags) {
    char letters[40] = {};
    acc_bits_to_flags(static_cast<uint32_t>(flags), letters, sizeof letters - 1);
    pi_put(b->pmt[pl_FL], letters);
  }
  // void_shown says that the invoice on screen is voided, void_painted that its banner was really
  // drawn. Just a drawn banner has to be erased and the prompts it touched written again. For a
  // voided invoice the banner is painted at the end, after the repaint.
  if (flags & pi_flag_void) {
    b->void_shown = 1;
  } else if (b->void_shown) {
    // The banner of the voided invoice shown before goes.
    b->void_shown = 0;
    if (b->void_painted) {
      b->void_painted = 0;
      if (b->pmt[pl_BV]) vanish(b->pmt[pl_BV], 1);
      prompt(1, 0);
      if (w->cur_prompt) prompt(0x24, w->cur_prompt);
      pi_put(b->pmt[pl_date_display], b->work_date_text);
      pi_put(b->pmt[pl_time], acc_time_text());
    }
  }
  // Kept outside the record because voiding lowers the memorized invoice's use count after doc_rec
  // has been handed over to be written.
  b->kept.memo_dma = fld_dint(r, pi_link_memorized, 0);

  // The lists: ship-to names and disbursements, as address and number.
  const std::pair<uint16_t, int16_t> lists[] = {{b->pmt[pl_ST], pi_link_ship_to},
                                                {b->pmt[pl_PB], pi_link_disbursements}};
  for (const auto &[p, field] : lists) {
    for (int16_t n = 1; p && n <= fld_dint_count(r, field); ++n) {
      const int64_t at = fld_dint(r, field, n);
      memory_module *x = at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
      // A missing or unreadable name ends the list, so the filled lines stay without gaps.
      if (!x) break;
      pi_put(p, element(x, 1, 1), n);
      pi_put_link(p, at, n);
      sb_free_module(x);
    }
  }

  // The lines' profit-center and sales accounts: one link each, shown by its account text.
  const std::pair<uint16_t, int16_t> accounts[] = {{b->pmt[pl_PCS], pi_link_pcs},
                                                   {b->pmt[pl_PSA], pi_link_psa}};
  for (const auto &[p, field] : accounts) {
    for (int16_t n = 1; p && n <= fld_dint_count(r, field); ++n) {
      const int64_t at = fld_dint(r, field, n);
      if (!at) continue;
      RelGL gl{};
      gl.gl_account = at;
      char text[200] = {};
      dspaccount(&gl, text, 199);
      pi_put(p, text, n);
      pi_put_link(p, at, n);
    }
  }

  // The transaction: the vendor, the date, the line amounts and accounts, freight and payable.
  b->tj_dma = fld_dint(r, pi_link_tj, 1);
  if (b->tj_dma)
    b->tj_rec = rcredf(db, low_word(b->tj_dma), high_word(b->tj_dma), journal_file(db));
  if (memory_module *tj = b->tj_rec) {
    const int64_t vendor = fld_dint(tj, 2, 0);
    if (memory_module *v = vendor > 0 ? rcred(db, low_word(vendor), high_word(vendor)) : nullptr) {
      pi_put(b->pmt[pl_NM], element(v, 1, 1));
      pi_put_link(b->pmt[pl_NM], vendor);
      pi_put(b->pmt[pl_address], vendor_address(v));
      b->is_vendor = fld_dint(v, 2, 1) != 0;
      b->name_error = 0;
      sb_free_module(v);
    }
    str_from_date8(static_cast<uint16_t>(fld_dint(tj, -2, 2)), date, sizeof date - 1);
    pi_put(b->pmt[pl_DT], date);
    // Gives the account of transaction line k twice over: the links through gl and the text as the
    // result.
    const auto account_of = [&](int16_t k, RelGL *gl) {
      char text[201] = {};
      trnaccount(tj, static_cast<uint16_t>(k), gl, text, 200, nullptr, 0);
      return std::string(text);
    };
    for (int16_t n = 1; !element(r, pi_fld_tj_line, n).empty(); ++n) {
      const auto k = static_cast<int16_t>(str_to_int(element(r, pi_fld_tj_line, n).c_str()));
      if (k) {
        RelGL gl{};
        const std::string text = account_of(k, &gl);
        put_chain(b->pmt[pl_AC], gl, text.c_str(), n);
        pi_put(b->pmt[pl_AM], element(tj, 1, k), n);
      }
      const int64_t item = fld_dint(r, pi_link_item, n);
      memory_module *it =
          item > 0 ? rcredf(db, low_word(item), high_word(item), dadfil(db, get_item_table))
                   : nullptr;
      if (it) {
        // The text is the item's ID followed by the IDs of its serial, lot and location that can
        // be read. Item A100 without a serial, in lot L7 at location B2, shows as "A100.L7.B2".
        // The links keep fixed places whatever is missing: serial at pl_IN + 1, lot at + 2,
        // location at + 3.
        std::string t = element(it, 1, 1);
        const int16_t aux_fields[3] = {pi_link_serial, pi_link_lot, pi_link_location};
        for (int a = 0; a < 3; ++a) {
          const int64_t at = fld_dint(r, aux_fields[a], n);
          memory_module *x =
              at > 0 ? rcredf(db, low_word(at), high_word(at), dadfil(db, get_aux_table)) : nullptr;
          if (!x) continue;
          t += "." + element(x, 1, 1);
          pi_put_link(static_cast<uint16_t>(b->pmt[pl_IN] + 1 + a), at, n);
          sb_free_module(x);
        }
        pi_put(b->pmt[pl_IN], t, n);
        pi_put_link(b->pmt[pl_IN], item, n);
        sb_free_module(it);
      }
      if (const int64_t jbd = fld_dint(r, pi_link_jbd, n)) pi_put_link(b->pmt[pl_JBD], jbd, n);
    }
    // An empty or zero line number means that the invoice has no freight line.
    if (const auto k =
            static_cast<int16_t>(str_to_int(element(r, pi_fld_freight_line, 0).c_str()))) {
      RelGL gl{};
      pi_put(b->pmt[pl_FA], element(tj, 1, k));
      const std::string text = account_of(k, &gl);
      put_chain(b->pmt[pl_FC], gl, text.c_str(), 1);
    }
    if (const auto k =
            static_cast<int16_t>(str_to_int(element(r, pi_fld_payable_line, 0).c_str()))) {
      RelGL gl{};
      const std::string text = account_of(k, &gl);
      if (gl.gl_account) {
        // The sign is turned for display: a transaction amount of -12500 shows as 12500.
        pi_put(b->pmt[pl_TT], std::to_string(-pi_amount(element(tj, 1, k))));
        put_chain(b->pmt[pl_TN], gl, text.c_str(), 1);
        b->header_account = gl;
        dspaccount(&gl, b->header_account_text, 40);
        // The payable is the account of its kind the invoice goes on with: the card terms',
        // a cash account, or the payables account.
        if (b->terms_block.flags & acc_terms_card) {
          b->alt_account = gl;
        } else if (memory_module *a = rcredf(db, low_word(gl.gl_account), high_word(gl.gl_account),
                                             dadfil(db, get_gl_table));
                   a && (static_cast<uint32_t>(fld_dint(a, -20, 4)) & 0x400)) {
          b->cash_account = gl;
          dspaccount(&gl, b->cash_account_text, 40);
          sb_free_module(a);
        } else {
          // The record declared in the condition above is still in scope here. It is null when the
          // account could not be read, and such an account is taken as a payables account.
          if (a) sb_free_module(a);
          b->ap_account = gl;
          dspaccount(&gl, b->ap_account_text, 40);
        }
      }
    }
  }
  pi_put(b->pmt[pl_mode], b->edit_mode ? "Change:" : "Select:");
  const std::string number = pi_text(b->pmt[pl_PI]);
  str_copy(number.c_str(), w->last_doc_key, 99);
  str_copy(number.c_str(), w->last_doc_key2, 99);
  w->last_doc_flag = number.empty() ? 0 : 1;
  std::string caption = "Purch Ivc (" + number + ", " + pi_text(b->pmt[pl_address]);
  // Cutting before the bracket is added keeps the closing bracket, so the caption is at most 41
  // characters.
  if (caption.size() > 40) caption.resize(40);
  caption += ")";
  // pi_delet sets this flag when it shows the invoice again after a refusal, which spares the
  // screen a repaint.
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  menu_set_caption(caption.c_str());
  if (b->void_shown) pi_say_void();
  return 1;
}
