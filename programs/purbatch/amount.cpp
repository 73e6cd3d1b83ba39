// The detail view's prompts: the invoice date, the lines' quantities, descriptions, unit costs,
// amounts, items and accounts, with the row and list totals kept current.
#include <cstdlib>
#include <string>

#include "common/bytes.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "purbatch.h"
#include "purchase_records.h"
#include "rules.h"

namespace {

// The first of the six account links decides; the shown text and the later links are not looked
// at.
bool has_account(const purbatch_block *b, int n) {
  return pb_link(b->pmt[pb_AC], n) != 0;
}

// A prompt number of 0 means the screen has no such prompt, and then the position and the stay
// flag are both left as they were.
void stay_at(PWS *w, uint16_t p, int line) {
  if (!p) return;
  w->cur_prompt = p;
  w->cur_line = static_cast<uint16_t>(line);
  w->pws_flags1 |= pws1_stay;
}

void put_account(const purbatch_block *b, int n, const RelGL &gl, const char *text) {
  pb_put(b->pmt[pb_AC], text, n);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  // The six links live in consecutive prompts from AC on, account first and job last.
  // pb_show_row_detail and pb_save_row_detail count on the same order.
  for (int k = 0; k < 6; ++k) pb_put_link(static_cast<uint16_t>(b->pmt[pb_AC] + k), links[k], n);
}

void detail_item(PWS *w, purbatch_block *b) {
  const int n = w->cur_line ? w->cur_line.load() : 1;
  const auto db = static_cast<int16_t>(w->db_number);
  int64_t item = 0, aux[3] = {};
  getinv(0x2800, &item, &aux[0], &aux[1], &aux[2], nullptr);
  pb_put_link(b->pmt[pb_IN], item, n);
  for (int a = 0; a < 3; ++a) pb_put_link(static_cast<uint16_t>(b->pmt[pb_IN] + 1 + a), aux[a], n);
  uint32_t item_flags = 0;
  if (item) {
    if (memory_module *it =
            rcredf(db, low_word(item), high_word(item), dadfil(db, get_item_table))) {
      // Description, unit cost and account are filled only where the line has none, so picking
      // another item keeps what was already typed.
      if (pb_text(b->pmt[pb_DS], n).empty()) {
        const std::string ds = pb_element(it, 2, 1);
        pb_put(b->pmt[pb_DS], ds, n);
        if (n == 1) pb_put(b->pmt[pb_DE], ds, b->display_line ? b->display_line : 1);
      }
      if (pb_text(b->pmt[pb_UC], n).empty())
        pb_put(b->pmt[pb_UC], std::to_string(fld_dint(it, -10, 8)), n);
      if (!has_account(b, n)) {
        // The item's account: its field 1 elements 1 and 2.
        RelGL gl{};
        gl.gl_account = fld_dint(it, 1, 1);
        gl.center1 = fld_dint(it, 1, 2);
        char text[64] = {};
        if (gl.gl_account) {
          dspaccount(&gl, text, 40);
          put_account(b, n, gl, text);
        }
      }
      item_flags = static_cast<uint32_t>(fld_dint(it, -2, 4));
      sb_free_module(it);
    }
  }
  // This runs after the item may have supplied a unit cost. A line with quantity, cost and amount
  // all blank is skipped, or it would get an amount it never had.
  if (!pb_text(b->pmt[pb_QO], n).empty() || !pb_text(b->pmt[pb_UC], n).empty() ||
      !pb_text(b->pmt[pb_LA], n).empty())
    pb_line_amount(w, b);
  const uint16_t event = w->pmt_ctl.exit_code;
  if (event != 1 && event != 4) return;
  if (pb_quantity(pb_text(b->pmt[pb_UC], n)) == 0 || (item_flags & 0x2000)) {
    stay_at(w, b->pmt[pb_UC], n);
  } else if (has_account(b, n)) {
    stay_at(w, b->pmt[pb_QO], n + 1);
  } else if (b->line_account.gl_account) {
    // Text 3 belongs to line_account, by the order in which pb_ini builds the four texts.
    put_account(b, n, b->line_account, b->account_text[3]);
    stay_at(w, b->pmt[pb_QO], n + 1);
  } else {
    stay_at(w, b->pmt[pb_AC], n);
  }
}

}  // namespace

void pb_amount() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  if (!b) return;
  // pb_save_row_detail writes nothing back unless this mark is set.
  if (w->pws_flags1 & pws1_value_changed) b->detail_changed = 1;
  b->empty_line = 0;
  // pb_remov sets code 11 itself before it calls here, to empty the current detail line.
  if (w->pmt_ctl.exit_code == 11) {
    b->detail_changed = 1;
    b->empty_line = 1;
  }
  // Typing with no row yet starts row 1; without a current row pb_line_total would return and keep
  // no total.
  if (!b->current_row) {
    b->current_row = 1;
    b->display_line = 1;
  }
  if (b->row_count < b->current_row) b->row_count = b->current_row;
  const uint16_t p = w->cur_prompt;
  const int n = w->cur_line ? w->cur_line.load() : 1;
  if (p == b->pmt[pb_DA]) {
    pb_put(b->pmt[pb_LD], pb_text(p), b->display_line ? b->display_line : 1);
  } else if (p == b->pmt[pb_QO] && !b->empty_line) {
    // The line past the limit loses its quantity and the cursor goes back one line.
    if (n > pi_max_lines) {
      msg_show(msg_caution, "Invoice can't have more than 500 lines");
      pb_put(b->pmt[pb_QO], "", n);
      w->cur_line = static_cast<uint16_t>(n - 1);
      w->pws_flags1 |= pws1_stay;
    } else if (const std::string uc = pb_text(b->pmt[pb_UC], n);
               !uc.empty() && static_cast<unsigned char>(uc[0]) != 0xFF) {
      pb_line_amount(w, b);
      pb_line_total(w, b);
    }
  } else if (p == b->pmt[pb_IN]) {
    detail_item(w, b);
    pb_line_total(w, b);
  } else if (p == b->pmt[pb_UC]) {
    pb_line_amount(w, b);
    if (has_account(b, n)) stay_at(w, b->pmt[pb_QO], n + 1);
    pb_line_total(w, b);
  } else if (p == b->pmt[pb_LA]) {
    // A typed amount works backwards: the quantity stands and the unit cost is derived from it.
    const int64_t amount = std::strtoll(pb_text(b->pmt[pb_LA], n).c_str(), nullptr, 10);
    pb_put(b->pmt[pb_UC], std::to_string(pb_unit_cost(amount, pb_text(b->pmt[pb_QO], n))), n);
    pb_line_total(w, b);
  } else if (p == b->pmt[pb_DS]) {
    if (n == 1) pb_put(b->pmt[pb_DE], pb_text(p, 1), b->display_line ? b->display_line : 1);
  } else if (p == b->pmt[pb_AC]) {
    // Key 42 is the character '*'. It is put back at the end of the input, and the exit made a
    // plain 1, before getgl runs.
    if (w->pmt_ctl.exit_code == 13 && w->pmt_ctl.end_key == 42) {
      w->pmt_ctl.exit_code = 1;
      std::string in = w->input_buf;
      if (in.size() < 2049) {
        in += "*";
        str_copy(in.c_str(), w->input_buf, sizeof w->input_buf - 1);
      }
    }
    RelGL gl{};
    getgl(0x2000, &gl);
    const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                              gl.center3,    gl.center4, gl.gl_job};
    // Zeros are written too, so a shorter account leaves no link of the previous one behind.
    for (int k = 0; k < 6; ++k) pb_put_link(static_cast<uint16_t>(p + k), links[k], n);
  }
  if (b->empty_line) {
    pb_put(b->pmt[pb_UC], "", n);
    pb_line_total(w, b);
  }
  pb_mark_window_line(b, b->display_line);
}
