// The purchasing records: tables, indexes, number lookups, order lines and back-references.
#include "purchase_records.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "record/index_key.h"

// The item index keys every line's item (one key per 64-bit element of field 2), so that the
// item card finds the invoices of an item from the item's address.
const char *const pi_index_layouts[pi_ix_count] = {
    "10/4008/20",  // invoice number
    "1/4008/20",   // vendor's invoice number
    "2/A00B/8",    // line items
};

// The vendor index: the vendor in 8 bytes and two zero bytes; the open index: the closed bit
// (0 while the order is open), then the number.
const char *const po_index_layouts[po_ix_count] = {
    "1/4008/20",
    "1/B/8 -2/10/1 -2/10/1",
    "-14/e/1 1/4008/20",
};

namespace {

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

bool has_index(memory_module *definition, int16_t k, const char *layout) {
  const char *t = fld_text(definition, idx_def_field, k);
  const size_t n = std::strlen(layout);
  return std::strncmp(t, layout, n) == 0 && (t[n] == 0 || static_cast<unsigned char>(t[n]) == 0xFF);
}

// Defines the table with its indexes; indexes a table lacks are added and built.
int32_t define(int16_t db, const char *name, const char *const *layouts, int count) {
  uint16_t file = 0;
  if (int rc = up_define_table(db, name, layouts[0], &file); rc != up_ok) return rc;
  for (int16_t k = 2; k <= count; ++k) {
    module_ptr found(dadfilEX(db, name, nullptr));
    const int64_t at = found ? rec_mldma(found->record) : 0;
    module_ptr d(at ? rcredl(db, low_word(at), high_word(at)) : nullptr);
    if (!d) return up_io_error;
    if (has_index(d.get(), k, layouts[k - 1])) continue;
    if (!idx_describe(d.get(), k, layouts[k - 1]) ||
        idx_setup(db, file, d.get(), k, name) != idx_ok)
      return up_io_error;
    if (rcwrtd(db, d.release()) == 0) return up_io_error;
  }
  return up_ok;
}

// The purchase-invoice group of the standard-file cache: the handles made here and the lock
// that keeps two screens from filling it at once.
std::mutex group_lock;
void *group_handles[gb_std_max_indexes][gb_databases];

uint16_t keep_group(int16_t db, uint16_t file) {
  memory_module *fresh[pi_ix_count] = {};
  for (int k = 0; k < pi_ix_count; ++k)
    fresh[k] = idx_open(db, static_cast<int16_t>(file), static_cast<int16_t>(k + 1));
  std::lock_guard<std::mutex> hold(group_lock);
  std_file_group &g = globals_block()->std_files[gb_std_purchase_inv];
  bool right = g.file_no[db] == file;
  for (int k = 0; k < gb_std_max_indexes && right; ++k) {
    auto *h = static_cast<memory_module *>(g.index[k][db]);
    right = k < pi_ix_count ? h && fresh[k] && ix_handle_open(h) &&
                                  ix_desc_same_index(ix_handle_desc(h), ix_handle_desc(fresh[k]))
                            : h == nullptr;
  }
  bool complete = true;
  for (memory_module *h : fresh) complete = complete && h;
  if (right || !complete) {
    for (memory_module *h : fresh) sb_free_module(h);
    return complete || right ? file : 0;
  }
  // The group changes only when another company was opened under the number (or it was never
  // filled): the handles made here before are freed; another library's stay its own.
  for (int k = 0; k < gb_std_max_indexes; ++k) {
    sb_free_module(static_cast<memory_module *>(group_handles[k][db]));
    g.index[k][db] = group_handles[k][db] = k < pi_ix_count ? fresh[k] : nullptr;
  }
  g.file_no[db] = file;
  return file;
}

// The record holding `number` in the text-number index h (key width `width`), other than
// except: only a whole key counts.
int64_t find_number(int16_t db, memory_module *h, int32_t width, const char *number,
                    int64_t except) {
  if (!h || !number) return 0;
  char want[64] = {};
  str_copy(number, want, width);
  str_trim(want);
  str_upper(want);
  // Keys hold the text without its blanks.
  std::string key_text;
  for (const char *c = want; *c; ++c)
    if (*c != ' ') key_text += *c;
  if (key_text.empty()) return 0;
  uint8_t key[300] = {};
  std::memcpy(key, key_text.data(), key_text.size());
  for (int64_t dma = ixbest(db, h, key); dma; dma = ixstep(db, h, key, 1)) {
    if (std::memcmp(key, key_text.data(), key_text.size()) != 0) return 0;
    if (key_text.size() < static_cast<size_t>(width) && key[key_text.size()] != 0) return 0;
    if (dma != except) return dma;
  }
  return 0;
}

memory_module *read_locked(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0) return nullptr;
  return file ? rcredlf(db, low_word(dma), high_word(dma), file)
              : rcredl(db, low_word(dma), high_word(dma));
}

std::string element_text(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

}  // namespace

// Purchase invoice

int32_t pi_define_table(int16_t db) {
  return define(db, pi_table_name, pi_index_layouts, pi_ix_count);
}

uint16_t pi_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  const uint16_t file = dadfil(db, pi_table_name);
  return file ? keep_group(db, file) : 0;
}

memory_module *pi_open_index(int16_t db, pi_index index) {
  const uint16_t file = db > 0 ? dadfil(db, pi_table_name) : 0;
  return file ? idx_open(db, static_cast<int16_t>(file), index) : nullptr;
}

int64_t pi_find_number(int16_t db, const char *number, int64_t except) {
  module_ptr h(pi_open_index(db, pi_ix_number));
  return find_number(db, h.get(), pi_number_width, number, except);
}

// Purchase order

int32_t po_define_table(int16_t db) {
  return define(db, po_table_name, po_index_layouts, po_ix_count);
}

uint16_t po_file(int16_t db) {
  return db > 0 ? dadfil(db, po_table_name) : 0;
}

memory_module *po_open_index(int16_t db, po_index index) {
  const uint16_t file = po_file(db);
  return file ? idx_open(db, static_cast<int16_t>(file), index) : nullptr;
}

int64_t po_find_number(int16_t db, const char *number, int64_t except) {
  module_ptr h(po_open_index(db, po_ix_number));
  return find_number(db, h.get(), po_number_width, number, except);
}

po_line_links po_line(memory_module *order, int32_t line) {
  po_line_links l;
  if (!order || line < 1 || line > po_max_lines) return l;
  const auto i = static_cast<int16_t>(line);
  l.item = fld_dint(order, po_fld_ordered, i);
  l.aux[0] = fld_dint(order, po_fld_fr, i);
  l.aux[1] = fld_dint(order, po_fld_co, i);
  l.aux[2] = fld_dint(order, po_fld_ob, i);
  l.account.gl_account = fld_dint(order, po_fld_description, static_cast<int16_t>(2 * line - 1));
  l.account.center1 = fld_dint(order, po_fld_description, static_cast<int16_t>(2 * line));
  l.account.center2 = fld_dint(order, po_fld_ship_via, i);
  l.account.center3 = fld_dint(order, po_fld_due, i);
  l.account.center4 = fld_dint(order, po_fld_user0, i);
  l.account.gl_job = fld_dint(order, po_fld_cycles, i);
  return l;
}

int32_t po_line_count(memory_module *order) {
  if (!order) return 0;
  int32_t n = fld_dint_count(order, po_fld_ordered);
  for (int16_t f : {po_fld_ordered, po_fld_description, po_fld_unit_cost}) {
    for (int32_t i = fld_text_count(order, f); i > n; --i) {
      if (!element_text(order, f, static_cast<int16_t>(i)).empty()) {
        n = i;
        break;
      }
    }
  }
  return n > po_max_lines ? po_max_lines : n;
}

// Disbursements

int32_t cd_define_table(int16_t db) {
  return up_define_table(db, cd_table_name, cd_number_layout, nullptr);
}

uint16_t cd_file(int16_t db) {
  return db > 0 ? dadfil(db, cd_table_name) : 0;
}

memory_module *cd_open_number_index(int16_t db) {
  const uint16_t file = cd_file(db);
  return file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr;
}

// Back-references

int32_t pur_add_reference(int16_t db, int64_t dma, uint16_t file, int16_t field, int16_t first,
                          int64_t order) {
  if (order == 0) return 0;
  module_ptr r(read_locked(db, dma, file));
  if (!r) return -1;
  // A list that begins further on keeps the elements before it as they stand (zero when the
  // record has none).
  while (fld_dint_count(r.get(), field) < first - 1)
    if (fld_put_dint(r.get(), field, static_cast<int16_t>(fld_dint_count(r.get(), field) + 1), 0,
                     0) != fld_ok)
      return -1;
  bool changed = false;
  int32_t i = first;
  while (i <= fld_dint_count(r.get(), field)) {
    const int64_t v = fld_dint(r.get(), field, static_cast<int16_t>(i));
    if (v == order) {
      if (!changed) return 0;  // released as read: its lock goes with it
      return rcwrtd(db, r.release()) ? 0 : -1;
    }
    if (v == 0) {
      fld_del_dint(r.get(), field, static_cast<int16_t>(i));
      changed = true;
      continue;
    }
    ++i;
  }
  if (fld_put_dint(r.get(), field, static_cast<int16_t>(i), low_word(order), high_word(order)) !=
      fld_ok)
    return -1;
  return rcwrtd(db, r.release()) ? 1 : -1;
}

int32_t pur_remove_reference(int16_t db, int64_t dma, uint16_t file, int16_t field, int16_t first,
                             int64_t order) {
  if (order == 0) return 0;
  module_ptr r(read_locked(db, dma, file));
  if (!r) return -1;
  bool removed = false, changed = false;
  int32_t i = first;
  while (i <= fld_dint_count(r.get(), field)) {
    const int64_t v = fld_dint(r.get(), field, static_cast<int16_t>(i));
    if (v == order || v == 0) {
      removed = removed || v == order;
      fld_del_dint(r.get(), field, static_cast<int16_t>(i));
      changed = true;
      continue;
    }
    ++i;
  }
  if (!changed) return 0;
  return rcwrtd(db, r.release()) ? (removed ? 1 : 0) : -1;
}

int32_t pur_add_job_reference(int16_t db, int64_t job, int64_t order) {
  if (job <= 0 || order == 0) return 0;
  // The job's file is checked: a line's sixth link names a job, and a list is never written
  // into a record of another kind.
  module_ptr r(read_locked(db, job, dadfil(db, get_job_table)));
  if (!r) return -1;
  const int32_t n = fld_dint_count(r.get(), pur_job_orders);
  for (int32_t i = 1; i <= n; ++i)
    if (fld_dint(r.get(), pur_job_orders, static_cast<int16_t>(i)) == order) return 0;
  if (fld_put_dint(r.get(), pur_job_orders, static_cast<int16_t>(n + 1), low_word(order),
                   high_word(order)) != fld_ok)
    return -1;
  return rcwrt(db, r.get()) ? 1 : -1;
}

void pur_link_order(int16_t db, memory_module *order, int64_t order_dma) {
  if (!order || !order_dma) return;
  const uint16_t items = dadfil(db, get_item_table), aux = dadfil(db, get_aux_table);
  const int32_t lines = po_line_count(order);
  for (int32_t n = 1; n <= lines; ++n) {
    const po_line_links l = po_line(order, n);
    if (l.item) pur_add_reference(db, l.item, items, pur_item_orders, 1, order_dma);
    for (int64_t a : l.aux)
      if (a) pur_add_reference(db, a, aux, pur_aux_orders, pur_aux_orders_first, order_dma);
    if (l.account.gl_job) pur_add_job_reference(db, l.account.gl_job, order_dma);
  }
}

void pur_unlink_order(int16_t db, memory_module *order, int64_t order_dma) {
  if (!order || !order_dma) return;
  const uint16_t items = dadfil(db, get_item_table), aux = dadfil(db, get_aux_table);
  const int32_t lines = po_line_count(order);
  for (int32_t n = 1; n <= lines; ++n) {
    const po_line_links l = po_line(order, n);
    if (!l.item) continue;
    pur_remove_reference(db, l.item, items, pur_item_orders, 1, order_dma);
    for (int64_t a : l.aux)
      if (a) pur_remove_reference(db, a, aux, pur_aux_orders, pur_aux_orders_first, order_dma);
  }
}
