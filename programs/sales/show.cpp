// Showing a stored order or quotation: the record's fields, dates, flags and links copied into
// the prompts by the program's copy table, shown for looking at ("Select:").
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

memory_module *const running_screen = nullptr;

std::string first_line(memory_module *r, int16_t field) {
  const char *t = r ? fld_text(r, field, 1) : "";
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// Field 1 of the record at dma (the name or number a link shows), "" when it cannot be read.
std::string linked_number(int16_t db, int64_t dma, int32_t *file = nullptr) {
  if (file) *file = 0;
  if (dma <= 0) return "";
  memory_module *r = rcred(db, low_word(dma), high_word(dma));
  if (!r) return "";
  if (file) *file = acc_rec_fileno(r);
  std::string s = first_line(r, 1);
  sb_free_module(r);
  return s;
}

void put_link(int16_t db, uint16_t p, int16_t line, int64_t dma) {
  if (!p) return;
  fld_put_dint(running_screen, static_cast<int16_t>(p), line, low_word(dma), high_word(dma));
  fld_put(running_screen, static_cast<int16_t>(p), line, linked_number(db, dma).c_str());
}

void put_date(uint16_t p, uint16_t day, bool always) {
  if (!p || (!day && !always)) return;
  char text[20];
  sales_put(p, str_from_date8(day, text, sizeof text - 1));
}

void put_account(uint16_t p, int16_t line, const RelGL &gl) {
  if (!p) return;
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int i = 0; i < 6; ++i)
    fld_put_dint(running_screen, static_cast<int16_t>(p + i), line, low_word(links[i]),
                 high_word(links[i]));
  char text[44];
  fld_put(running_screen, static_cast<int16_t>(p), line, dspaccount(&gl, text, 40));
}

// What both programs show alike: the copy table, the customer, salesman and ship-to, the
// lines' items with their auxiliary records and accounts, the receivable account, the flags.
struct shown_labels {
  uint16_t NM, SM, ST, IN, AC, TA, FL, DT, mode;
};

memory_module *read_document(uint16_t database, int64_t dma) {
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t file = ord_file(db);
  return file && dma > 0 ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr;
}

void show_common(int16_t db, memory_module *r, const uint16_t *prompts, const uint16_t *fields,
                 uint16_t count, const shown_labels &l) {
  for (uint16_t i = 0; i < count; ++i) {
    if (prompts[i])
      fld_put_copy(running_screen, static_cast<int16_t>(prompts[i]), 0,
                   fld_text(r, static_cast<int16_t>(fields[i]), 0));
  }
  put_link(db, l.NM, 1, ord_link(r, ord_link_customer, 1));
  put_link(db, l.SM, 1, ord_link(r, ord_link_salesman, 1));
  put_link(db, l.ST, 1, ord_link(r, ord_link_ship_to, 1));
  const int32_t lines = ord_line_count(r);
  for (int32_t i = 1; i <= lines; ++i) {
    const int16_t line = static_cast<int16_t>(i);
    if (const int64_t item = ord_link(r, ord_link_item, line)) put_link(db, l.IN, line, item);
    if (l.IN) {
      const int16_t aux[3] = {ord_link_serial, ord_link_lot, ord_link_location};
      for (int k = 0; k < 3; ++k) {
        const int64_t v = ord_link(r, aux[k], line);
        fld_put_dint(running_screen, static_cast<int16_t>(l.IN + 1 + k), line, low_word(v),
                     high_word(v));
      }
    }
    const RelGL gl = ord_line_account(r, i);
    if (gl.gl_account) put_account(l.AC, line, gl);
  }
  const RelGL ar = ord_receivable(r);
  if (ar.gl_account) put_account(l.TA, 1, ar);
  put_date(l.DT, ord_date(r, ord_item_date), true);
  char letters[40] = {};
  acc_bits_to_flags(static_cast<uint16_t>(ord_flags(r) & 0xFF), letters, sizeof letters - 1);
  if (l.FL) sales_put(l.FL, letters);
  sales_put(l.mode, "Select:");
}

}  // namespace

bool so_show_document(PWS *w, so_block *b, uint16_t database) {
  memory_module *r = read_document(database, b->doc_dma);
  if (!r) return false;
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = r;
  const int16_t db = static_cast<int16_t>(database);
  const shown_labels l{b->pmt[so_NM], b->pmt[so_SM], b->pmt[so_ST], b->pmt[so_IN],  b->pmt[so_AC],
                       b->pmt[so_TA], b->pmt[so_FL], b->pmt[so_DT], b->pmt[so_mode]};
  show_common(db, r, b->copy_prompts, b->copy_fields, b->copy_count, l);
  put_date(b->pmt[so_SD], ord_date(r, ord_item_ship_date), true);
  put_date(b->pmt[so_CD], ord_date(r, ord_item_date_10), false);
  put_date(b->pmt[so_LI], ord_date(r, ord_item_date_12), false);
  put_link(db, b->pmt[so_QT], 1, ord_link(r, ord_link_quote, 1));
  b->shared.memo_dma = ord_link(r, ord_link_memorized, 1);
  b->no_customer = ord_link(r, ord_link_customer, 1) == 0;
  return true;
}

bool quote_show_document(PWS *w, quote_block *b, uint16_t database) {
  memory_module *r = read_document(database, b->doc_dma);
  if (!r) return false;
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = r;
  const int16_t db = static_cast<int16_t>(database);
  const shown_labels l{b->pmt[qt_NM], b->pmt[qt_SM], b->pmt[qt_ST], b->pmt[qt_IN],  b->pmt[qt_AC],
                       b->pmt[qt_TA], b->pmt[qt_FL], b->pmt[qt_DT], b->pmt[qt_mode]};
  show_common(db, r, b->copy_prompts, b->copy_fields, b->copy_count, l);
  put_date(b->pmt[qt_EX], ord_date(r, ord_item_date_10), false);
  put_date(b->pmt[qt_NC], ord_date(r, ord_item_date_12), false);
  // The documents made from the quotation, each as "SO:" or "SI:" and its number.
  if (const uint16_t p = b->pmt[qt_SO]) {
    const uint16_t order_file = ord_file(db);
    int16_t line = 0;
    for (int32_t i = 1; i <= fld_dint_count(r, ord_link_quote); ++i) {
      const int64_t dma = ord_link(r, ord_link_quote, static_cast<int16_t>(i));
      int32_t file = 0;
      const std::string number = linked_number(db, dma, &file);
      if (!file) continue;
      ++line;
      const std::string text = (file == order_file ? "SO:" : "SI:") + number;
      fld_put(running_screen, static_cast<int16_t>(p), line, text.c_str());
      fld_put_dint(running_screen, static_cast<int16_t>(p), line, low_word(dma), high_word(dma));
    }
  }
  b->no_customer = ord_link(r, ord_link_customer, 1) == 0;
  return true;
}
