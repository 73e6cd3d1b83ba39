// The job's estimate: the item of an estimate line ("IN") with its description and where the
// cursor goes next, and the lines' extensions with the parts, labor, other and whole totals.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "job.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr uint16_t ev_down = 2, ev_up = 3, ev_tab = 4, ev_back = 5, ev_esc = 6, ev_delete_line = 11,
                   ev_exit_key = 13, ev_key = 14;
constexpr uint32_t item_lookup = 0x10002802;
constexpr int64_t item_labor = 0x100, item_other = 0x10;
constexpr int64_t item_stop_at_price = 0x1000;     // item -2: the cursor goes to the unit price
constexpr int64_t item_stop_at_description = 0x8;  // item -50: the cursor goes to the description

memory_module *read_item(int16_t db, int64_t dma) {
  return dma > 0 ? rcredf(db, low_word(dma), high_word(dma), dadfil(db, get_item_table)) : nullptr;
}

std::string first_element(memory_module *r, int16_t field) {
  const char *t = r ? fld_text(r, field, 1) : nullptr;
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

std::atomic_ref<int64_t> interface_word() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}

void move_cursor(PWS *w, uint16_t p, uint16_t line) {
  if (!p) return;
  w->cur_prompt = p;
  w->cur_line = line;
  w->pws_flags1 |= pws1_stay;
}

}  // namespace

void show_estimate(PWS *w, int16_t db) {
  job_block *b = job_of(w);
  if (!b) return;
  const uint16_t up = jp(b, "UP"), qo = jp(b, "QO"), in = jp(b, "IN");
  if (!up) return;
  int64_t parts = 0, labor = 0, other = 0;
  std::string ext;
  const int32_t lines = fld_text_count(nullptr, static_cast<int16_t>(up));
  for (int n = 1; n <= lines; ++n) {
    const std::string price = job_text(up, n);
    // Prompt texts hold their whole numbers in the picture's scaling (four decimals).
    const std::string q = job_text(qo, n);
    const int64_t qty = q.find_first_not_of(' ') == std::string::npos ? 10000 : job_number_value(q);
    int64_t x = job_number_value(price) * qty;
    sb_div_round(&x, 10000, 0);
    if (n > 1) ext += '\xFF';
    if (!price.empty()) ext += std::to_string(x);
    module_ptr it(read_item(db, job_link(in, n)));
    const int64_t flags = it ? fld_dint(it.get(), -2, 2) : item_other;
    if (flags & item_labor)
      labor += x;
    else if (flags & item_other)
      other += x;
    else
      parts += x;
  }
  while (!ext.empty() && static_cast<unsigned char>(ext.back()) == 0xFF) ext.pop_back();
  if (const uint16_t xp = jp(b, "XP")) fld_put(nullptr, static_cast<int16_t>(xp), 0, ext.c_str());
  job_put(jp(b, "PAR"), std::to_string(parts));
  job_put(jp(b, "LAB"), std::to_string(labor));
  job_put(jp(b, "OTH"), std::to_string(other));
  job_put(jp(b, "EST"), std::to_string(parts + labor + other));
}

int32_t job_inventory() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  uint16_t ev = w->pmt_ctl.exit_code;
  if (ev == ev_delete_line) return 0;
  bool refresh = false;
  if (ev == ev_exit_key && w->pmt_ctl.end_key == '*') {
    // '*' opens the item list: the lookup sees it at the end of what was typed.
    ev = w->pmt_ctl.exit_code = 1;
    const size_t n = strnlen(w->input_buf, sizeof w->input_buf);
    if (n + 1 < sizeof w->input_buf) {
      w->input_buf[n] = '*';
      w->input_buf[n + 1] = 0;
    }
    refresh = true;
  }
  if (ev == ev_up || ev == ev_back || ev == ev_esc || ev == ev_key) return 0;
  const uint16_t in = jp(b, "IN"), ds = jp(b, "DS"), up = jp(b, "UP");
  const uint16_t line = std::max<uint16_t>(w->cur_line, 1);
  const std::string typed(w->input_buf, strnlen(w->input_buf, sizeof w->input_buf));

  const uint32_t had_changed = w->pws_flags1 & pws1_value_changed;
  w->pws_flags1 &= ~pws1_value_changed;
  int64_t found = 0;
  const int64_t item = getinv(item_lookup, &found, nullptr, nullptr, nullptr, nullptr);
  const bool rechosen = (w->pws_flags1 & pws1_value_changed) != 0;
  w->pws_flags1 = (w->pws_flags1 & ~pws1_value_changed) | had_changed;
  const int64_t result = interface_word().load(std::memory_order_relaxed);
  if (rechosen || (result & get_ui_list)) refresh = true;
  job_put_link(in, item, line);

  // No item: a text line goes on to its description, a failed lookup stays.
  if ((typed.empty() && !rechosen && !(w->pws_flags3 & pws3_input_changed)) ||
      (!item && job_text(in, line).empty())) {
    move_cursor(w, ds, line);
    return 0;
  }
  if ((result & get_ui_failed) || !item) {
    w->pws_flags1 |= pws1_stay;
    return 0;
  }

  module_ptr r(read_item(db, item));
  if (r && (refresh || job_text(up, line).empty())) {
    job_did_it_change();
    const std::string d = first_element(r.get(), 2);
    if (!d.empty()) job_put(ds, d, line);
  }
  interface_word().store(refresh ? 1 : 0, std::memory_order_relaxed);
  if (ev == ev_down || ev == ev_tab) {
    // The cursor goes where the key takes it; the totals still follow the line's new item.
    show_estimate(w, db);
    return 0;
  }
  const int64_t flags = r ? fld_dint(r.get(), -2, 2) : 0;
  const int64_t options = r ? fld_dint(r.get(), get_item_type, 4) : 0;
  if (job_number_value(job_text(up, line)) == 0 || (flags & item_stop_at_price))
    move_cursor(w, up, line);
  else if (job_text(ds, line).empty() || (options & item_stop_at_description))
    move_cursor(w, ds, line);
  show_estimate(w, db);
  w->pws_flags1 |= pws1_stay;
  return 0;
}
