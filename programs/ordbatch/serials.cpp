// Serial numbers and lots for a line of the current row: the item's records not on another of
// its lines are listed from a picking table, and the records marked fill the line and new
// lines below it, as on the invoice.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "list.h"
#include "programs/common/serial_lines.h"

namespace {

constexpr int32_t lines_max = 500;  // the most lines an invoice holds
constexpr size_t used_max = 500;    // records of other lines that are looked at
constexpr int64_t one_unit = 10000;

// The item's records, by index 4 of the auxiliary file: the item's address (8 bytes), the
// record's flag word (2 bytes) and its quantity (4 bytes, 4 decimals).
constexpr int16_t aux_by_item = 4;
constexpr uint32_t key_kind = 8;
constexpr int16_t aux_quantity = -6;  // raw item: the quantity available (4 bytes)

// The picking table: the item's address, the serial or lot number, the quantity chosen so far
// and the quantity available; the element files the record's address.
constexpr char table_layout[] = "1/b/8 2/8/20 3/3/4 4/3/4";
constexpr uint32_t table_key = 36;
constexpr uint32_t at_number = 8, number_width = 20, at_chosen = 28, at_available = 32;

// The pick list's columns: a mark, the number, what is available, what is chosen.
constexpr int columns = 4;
const char *const titles[columns] = {"", "Serial/Lot #", "Available", ""};
constexpr uint16_t widths[columns] = {24, 150, 70, 70};
constexpr uint32_t attributes[columns] = {0x22, 0x12, 0x842, 0x842};

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A temporary index given back on every way out.
struct table_release {
  void operator()(memory_module *m) const { idx_temp_release(m); }
};
using table_ptr = std::unique_ptr<memory_module, table_release>;

struct entry {
  int64_t item = 0;
  std::string number;
  int32_t chosen = 0;
  int32_t available = 0;
  int64_t record = 0;
};

void put_entry(uint8_t *e, const entry &x) {
  std::memset(e, 0, table_key + 16);
  put_i64le(e, x.item);
  std::memcpy(e + at_number, x.number.data(), std::min<size_t>(x.number.size(), number_width));
  put_i32le(e + at_chosen, x.chosen);
  put_i32le(e + at_available, x.available);
  put_i64le(e + table_key, x.record);
}

entry get_entry(const uint8_t *e) {
  entry x;
  x.item = get_i64le(e);
  const char *n = reinterpret_cast<const char *>(e + at_number);
  x.number.assign(n, strnlen(n, number_width));
  x.chosen = get_i32le(e + at_chosen);
  x.available = get_i32le(e + at_available);
  x.record = get_i64le(e + table_key);
  return x;
}

// The table's elements in key order.
std::vector<entry> table_entries(int16_t db, memory_module *table) {
  std::vector<entry> out;
  uint8_t e[table_key + 16] = {};
  for (int64_t r = ixstep(db, table, e, 0); r; r = ixstep(db, table, e, 1)) {
    out.push_back(get_entry(e));
    if (out.size() > lines_max * 100) break;
  }
  return out;
}

std::string scaled_text(int64_t v) {
  if (v == 0) return "";
  char s[40];
  const int64_t a = v < 0 ? -v : v;
  std::snprintf(s, sizeof s, "%s%lld.%04lld", v < 0 ? "-" : "", static_cast<long long>(a / 10000),
                static_cast<long long>(a % 10000));
  return s;
}

int64_t scaled_of(const std::string &t) {
  if (t.find_first_not_of(' ') == std::string::npos) return 0;
  char buf[40] = {};
  t.copy(buf, sizeof buf - 1);
  str_to_scaled(buf, 4, sizeof buf - 1);
  return std::strtoll(buf, nullptr, 10);
}

std::string amount_text(int64_t cents) {
  char buf[24] = {};
  sb_int64_to_text(low_word(cents), high_word(cents), buf, sizeof buf - 1);
  return buf;
}

// A line number as the field library takes an element.
int16_t element_of(int32_t i) {
  return static_cast<int16_t>(i);
}

std::string line_text(uint16_t p, int32_t i) {
  return p ? ob_text(nullptr, static_cast<int16_t>(p), element_of(i)) : std::string();
}

int64_t line_value(uint16_t p, int offset, int32_t i) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p + offset), element_of(i)) : 0;
}

// The detail prompts of a line, texts and 64-bit values: the line's columns.
struct column {
  ob_label label;
  int links;  // 64-bit prompts from the label's on
  bool text;
};
constexpr column line_columns[] = {
    {ob_QO, 0, true}, {ob_DS, 0, true}, {ob_CD, 0, true}, {ob_UP, 0, true},  {ob_LA, 0, true},
    {ob_TX, 0, true}, {ob_IN, 4, true}, {ob_AC, 6, true}, {ob_HC, 6, false}, {ob_HI, 6, false}};

// The current row's lines in the detail prompts.
class detail_lines : public serial_line_target {
 public:
  explicit detail_lines(ordbatch_block *b) : b_(b) {}

  int32_t count() const {
    int32_t n = 0;
    while (n < lines_max &&
           (!line_text(b_->pmt[ob_QO], n + 1).empty() || !line_text(b_->pmt[ob_UP], n + 1).empty()))
      ++n;
    return n;
  }

  bool open_line(int16_t from, int16_t after) override {
    const int32_t n = count();
    if (n >= lines_max) {
      msg_show(msg_note, "Invoice may contain no more than 500 lines");
      return false;
    }
    // The lines below move down by one and the new line is a copy of `from`.
    for (const column &c : line_columns) {
      const uint16_t p = b_->pmt[c.label];
      if (!p) continue;
      for (int32_t i = n; i > after; --i) move_line(c, p, i, i + 1);
      move_line(c, p, from, after + 1);
    }
    return true;
  }

  void fill(int16_t line, const serial_line &l) override {
    const std::string qty = scaled_text(l.quantity);
    ob_put_line(b_->pmt[ob_QO], line, qty);
    ob_put_line(b_->pmt[ob_IN], line, l.item_text);
    if (const uint16_t in = b_->pmt[ob_IN])
      for (int k = 1; k <= 3; ++k) {
        const int64_t v = k == l.companion ? l.record : 0;
        fld_put_dint(nullptr, static_cast<int16_t>(in + k), line, low_word(v), high_word(v));
      }
    ob_put_line(b_->pmt[ob_DS], line, l.description);
    ob_put_line(b_->pmt[ob_LA], line,
                amount_text(ob_line_amount(qty, line_text(b_->pmt[ob_UP], line))));
    b_->detail_changed = 1;
  }

 private:
  static void ob_put_line(uint16_t p, int32_t line, const std::string &t) {
    if (p) fld_put(nullptr, static_cast<int16_t>(p), element_of(line), t.c_str());
  }
  static void move_line(const column &c, uint16_t p, int32_t from, int32_t to) {
    if (c.text) ob_put_line(p, to, line_text(p, from));
    for (int j = 0; j < std::max(c.links, 1); ++j) {
      if (!c.links && !fld_dint_count(nullptr, static_cast<int16_t>(p))) break;
      const int64_t v = line_value(p, j, from);
      fld_put_dint(nullptr, static_cast<int16_t>(p + j), element_of(to), low_word(v), high_word(v));
    }
  }
  ordbatch_block *b_;
};

// The records of the item on the other lines of the row (their serial, else their lot).
std::set<int64_t> records_in_use(const ordbatch_block *b, int64_t item, int32_t line,
                                 int32_t lines) {
  std::set<int64_t> used;
  const uint16_t in = b->pmt[ob_IN];
  for (int32_t i = 1; i <= lines && used.size() < used_max; ++i) {
    if (i == line || line_value(in, 0, i) != item) continue;
    int64_t r = line_value(in, 1, i);
    if (!r) r = line_value(in, 2, i);
    if (r) used.insert(r);
  }
  return used;
}

// The item's serials and lots that may still be taken, into the table: -> how many.
int fill_table(int16_t db, memory_module *table, int64_t item, const std::set<int64_t> &used) {
  const uint16_t aux_file = dadfil(db, get_aux_table);
  module_ptr index(aux_file ? idx_open(db, static_cast<int16_t>(aux_file), aux_by_item) : nullptr);
  if (!index) return 0;
  uint8_t key[256] = {};
  put_i64le(key, item);
  int added = 0;
  for (int64_t r = ixbest(db, index.get(), key); r; r = ixstep(db, index.get(), key, 1)) {
    if (get_i64le(key) != item) break;
    const auto kind = static_cast<uint16_t>(key[key_kind] | key[key_kind + 1] << 8);
    // Serials, lots and the locations the item is kept at, as the invoice's own picker offers.
    if ((kind & get_aux_dormant) || !(kind & (get_aux_serial | get_aux_lot | get_aux_location)))
      continue;
    if (used.count(r)) continue;
    module_ptr rec(rcredf(db, low_word(r), high_word(r), aux_file));
    if (!rec) continue;
    uint8_t q[4] = {};
    fld_raw_copy(rec.get(), aux_quantity, q, 4);
    entry x;
    x.item = item;
    x.number = ob_text(rec.get(), 1, 1);
    x.available = get_i32le(q);
    x.record = r;
    if (x.available <= 0) continue;
    uint8_t e[table_key + 16];
    put_entry(e, x);
    if (ixela(db, table, e)) ++added;
  }
  return added;
}

// Rewrites an element with its new chosen quantity.
void rewrite(int16_t db, memory_module *table, const entry &was, int32_t chosen) {
  uint8_t e[table_key + 16];
  put_entry(e, was);
  if (!ixeld(db, table, e, 0, 0)) return;
  entry now = was;
  now.chosen = chosen;
  put_entry(e, now);
  ixela(db, table, e);
}

}  // namespace

void ob_pick_serials(PWS *w, ordbatch_block *b) {
  if (!w || !b) return;
  unhelp();
  const int32_t line = w->cur_line ? w->cur_line.load() : 1;
  const uint16_t in = b->pmt[ob_IN];
  const int64_t item = line_value(in, 0, line);
  if (!item) {
    msg_show(msg_note, "You must specify an item first");
    return;
  }
  const auto db = static_cast<int16_t>(db_current());
  detail_lines lines(b);
  const int32_t count = lines.count();
  table_ptr table(idx_temp_create(table_layout));
  if (!table) return;
  if (!fill_table(db, table.get(), item, records_in_use(b, item, line, count))) {
    msg_show(msg_refusal, "No serial numbers found");
    return;
  }

  const std::string item_text = line_text(in, line);
  const std::string description = line_text(b->pmt[ob_DS], line);
  msg_box_at(msg_note | msg_ask_no,
             (item_text + " - " + description + std::string(30, ' ')).c_str(), 2, 38, nullptr,
             nullptr);

  db_pick_block &pb = w->pick_list;
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  pb.flags = db_pick_setup;
  pb.flags2 |= db_pick2_several;
  pb.columns = columns;
  for (int c = 0; c < columns; ++c) {
    pb.titles[c] = titles[c];
    pb.widths[c] = widths[c];
    pb.attributes[c] = attributes[c];
  }
  db_pick_start(&pb);
  // A line without a quantity counts one unit, as its amount does.
  int64_t wanted = scaled_of(line_text(b->pmt[ob_QO], line));
  if (wanted <= 0) wanted = one_unit;
  int64_t needed = wanted;
  for (const entry &x : table_entries(db, table.get())) {
    if (pb.handshake & db_hs_no_more) break;
    const std::string cells[columns] = {x.chosen ? "{{c=ired}}." : "{{c=ltgray}}.", x.number,
                                        scaled_text(x.available), scaled_text(x.chosen)};
    for (int c = 0; c < columns; ++c) pb.texts[c] = cells[c].c_str();
    pb.row_dma = x.record;
    db_pick_add(&pb);
    for (int c = 0; c < columns; ++c) pb.texts[c] = nullptr;
  }
  db_pick_finish(&pb, 1);

  // Each record marked takes what it has of what is still needed (a serial is one unit), in
  // the order of the list, within the invoice's lines.
  std::vector<int64_t> marked;
  for (int32_t i = 0, n = db_pick_chosen(&pb, 0, nullptr); i < n; ++i) {
    int64_t dma = 0;
    db_pick_chosen(&pb, i, &dma);
    if (dma) marked.push_back(dma);
  }
  std::vector<entry> now = table_entries(db, table.get());
  int32_t taken = 0;
  for (int64_t dma : marked) {
    if (needed <= 0) break;
    const auto it =
        std::find_if(now.begin(), now.end(), [&](const entry &x) { return x.record == dma; });
    if (it == now.end()) continue;
    if (count - 1 + taken >= lines_max) {
      msg_show(msg_refusal, "Invoice may contain no more than 500 lines");
      break;
    }
    const int64_t q = std::min<int64_t>(it->available, needed);
    rewrite(db, table.get(), *it, static_cast<int32_t>(q));
    needed -= q;
    ++taken;
  }
  // The chosen records fill the line and the lines below it, in the order they were marked.
  std::vector<std::pair<int64_t, int64_t>> picked;
  now = table_entries(db, table.get());
  for (int64_t dma : marked)
    for (const entry &x : now)
      if (x.record == dma && x.chosen > 0) picked.emplace_back(x.record, x.chosen);
  unhelp();
  const int16_t filled =
      serial_fill_lines(db, picked, wanted, element_of(line), item_text, description, lines);
  w->cur_line = static_cast<uint16_t>(filled ? filled : line);
  if (filled) ob_save_order_lines(w, b);
}
