// Serial numbers, lots and locations of the invoice's lines: the picker that fills a line (and
// new lines below it) with the records chosen from the item's list, the serial sub-screen's
// handlers, and the key that moves the cursor between a price and its cost.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/database.h"
#include "common/rt/index.h"
#include "common/screen.h"
#include "invoice_prompts.h"
#include "line_range.h"
#include "programs/common/serial_lines.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/using.h"
#include "si_prompt.h"

namespace {

constexpr int16_t lines_max = 500;  // the most lines an invoice holds
constexpr int used_max = 500;       // records already on the invoice that are looked at
constexpr size_t hint_width = 45;
constexpr size_t item_text_max = 39;
constexpr uint8_t auto_keys_wait = 0xFF;  // auto_mode: automatic keys wait to be played

// The item's auxiliary records are listed by index 4 of the auxiliary file: the item's address
// (8 bytes), the record's flag word (2 bytes) and its quantity (4 bytes, 4 decimals).
constexpr int16_t aux_by_item = 4;
constexpr uint32_t key_kind = 8;
constexpr uint32_t key_quantity = 10;
constexpr int16_t aux_produced = -8;  // raw item: the day it was produced (2 bytes)

// The pick list's columns.
constexpr int columns = 5;
const char *const titles[columns] = {"", "Serial/Lot #", "Available", "Produced", ""};
constexpr char sharpened_title[] = "X Sharpened";  // the quantity column of a sharpening service

// A sharpening service lists the customer's own serial numbers and how often each was sharpened.
bool sharpening() {
  return globals_block()->option_word2 & gb_opt2_sharpening;
}
constexpr uint16_t widths[columns] = {24, 150, 70, 90, 60};
constexpr uint32_t attributes[columns] = {0x40000022, 0x12, 0x842, 0x1022, 0x40000};

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A row of the list: the record's quantity (4 decimals) and kind (get_aux_*).
struct row_info {
  int64_t quantity;
  uint16_t kind;
};

// The "Available" cell: hundredths with 2 decimals, empty for 0.
std::string available_text(int64_t quantity) {
  if (quantity == 0) return "";
  char s[40];
  const int64_t h = quantity / 100, a = h < 0 ? -h : h;
  std::snprintf(s, sizeof s, "%s%lld.%02lld", h < 0 ? "-" : "", static_cast<long long>(a / 100),
                static_cast<long long>(a % 100));
  return s;
}

std::string produced_text(memory_module *r) {
  uint8_t raw[2] = {};
  fld_raw_copy(r, aux_produced, raw, 2);
  const auto day = static_cast<uint16_t>(raw[0] | raw[1] << 8);
  if (!day) return "";
  char date[16] = "", shown[16] = "";
  str_from_date8(day, date, sizeof date - 1);
  using_format(sizeof shown - 1, "' /  /   '", shown, date, static_cast<const char *>(nullptr));
  return shown;
}

// Copies every column of line `from` to line `to`.
void copy_line(PWS *w, const si_block *b, int16_t from, int16_t to) {
  const si_line_columns c = si_line_range(w, b);
  if (!c.first) return;
  for (uint16_t p = c.first; p <= c.last; ++p) {
    si_prompt_put(p, to, si_prompt_value(p, from));
    si_prompt_put_link(p, to, si_prompt_link(p, from));
  }
}

// The box build's picker: the count from "QO", serial numbers only kept off a second line,
// and the record's kind and number in the description.
bool box_picker() {
  return si_current_profile().features & si_feature_box_serial;
}

// The box build plays no queued keys into the screen while the user picks; every way out of
// the picker gives the mode back.
class auto_mode_hold {
 public:
  auto_mode_hold(PWS *w, bool hold) : w_(hold ? w : nullptr), kept_(w->auto_mode.load()) {
    if (w_) w_->auto_mode = auto_keys_wait;
  }
  ~auto_mode_hold() {
    if (w_) w_->auto_mode = kept_;
  }
  auto_mode_hold(const auto_mode_hold &) = delete;
  auto_mode_hold &operator=(const auto_mode_hold &) = delete;

 private:
  PWS *w_;
  uint8_t kept_;
};

// What the invoice's other lines already hold: serial numbers, which no second line may sell,
// and what they take of each lot and location, which a further line may sell only while
// the record has stock left.
struct records_held {
  std::set<int64_t> used;
  std::map<int64_t, int64_t> taken;  // record -> quantity (4 decimals)
};

// The records already on the invoice's lines for this item (their serial, else their lot).
std::set<int64_t> records_in_use(const si_block *b, int64_t item) {
  std::set<int64_t> used;
  const uint16_t in = si_pmt(b, si_IN);
  const int32_t n = fld_dint_count(nullptr, static_cast<int16_t>(in));
  for (int16_t line = 1; line <= n && line <= lines_max && used.size() < used_max; ++line) {
    if (si_prompt_link(in, line) != item) continue;
    int64_t r = si_prompt_link(static_cast<uint16_t>(in + 1), line);
    if (!r) r = si_prompt_link(static_cast<uint16_t>(in + 2), line);
    if (r) used.insert(r);
  }
  return used;
}

// The box build's view of the lines other than `line`: their serial numbers, and the "QO"
// quantities of their lots and locations.
records_held records_elsewhere(const si_block *b, int16_t line) {
  records_held held;
  const uint16_t in = si_pmt(b, si_IN);
  const int32_t n = fld_dint_count(nullptr, static_cast<int16_t>(in));
  for (int16_t at = 1; at <= n && at <= lines_max; ++at) {
    if (at == line) continue;
    if (const int64_t serial = si_prompt_link(static_cast<uint16_t>(in + 1), at))
      held.used.insert(serial);
    const int64_t quantity = si_scaled_quantity(si_text(b, si_QO, at));
    for (int k = 2; k <= 3; ++k)
      if (const int64_t r = si_prompt_link(static_cast<uint16_t>(in + k), at))
        held.taken[r] += quantity;
  }
  return held;
}

// The hint beside the list: the line's item and description, and how many are still to pick.
void show_hint(const si_block *b, int16_t line, const std::string &tail) {
  std::string head = si_text(b, si_IN, line) + " - " + si_text(b, si_DS, line);
  head.resize(hint_width, ' ');
  msg_box_at(msg_note | msg_ask_no, (head + "\rSelect " + tail).c_str(), 2, 35, nullptr, nullptr);
}

std::string whole_units(int64_t quantity) {
  return std::to_string(quantity / 10000);
}

// Fills the pick list with the item's records that may still be sold on this invoice. ->
// the rows listed, each row's quantity and kind by its record address in *rows.
int feed_rows(PWS *w, int16_t db, memory_module *index, uint16_t aux_file, int64_t item,
              const records_held &held, int64_t customer, std::map<int64_t, row_info> *rows) {
  const bool sharpened = sharpening();
  db_pick_block &pb = w->pick_list;
  uint8_t key[256] = {};
  put_i64le(key, item);
  int listed = 0;
  for (int64_t r = ixbest(db, index, key); r; r = ixstep(db, index, key, 1)) {
    if (get_i64le(key) != item) break;
    if (pb.handshake & db_hs_no_more) {
      pb.handshake |= db_hs_feed_done;
      break;
    }
    const auto kind = static_cast<uint16_t>(key[key_kind] | key[key_kind + 1] << 8);
    const auto taken = held.taken.find(r);
    int64_t quantity =
        get_i32le(key + key_quantity) - (taken == held.taken.end() ? 0 : taken->second);
    if (kind & get_aux_dormant) continue;  // sold or closed
    // A location is listed whatever it holds; a serial or a lot only while it has stock. A
    // sharpening service lists the customer's own, each with the times it was sharpened.
    if (!sharpened && !(kind & get_aux_location) && quantity <= 0) continue;
    if (held.used.count(r)) continue;
    module_ptr rec(rcredf(db, low_word(r), high_word(r), aux_file));
    if (!rec) continue;
    if (sharpened) {
      if (!customer || fld_dint(rec.get(), get_aux_customer, 1) != customer) continue;
      quantity = -quantity;
    }
    const std::string cells[columns] = {"", si_field_text(rec.get(), 1, 1),
                                        available_text(quantity), produced_text(rec.get()),
                                        std::to_string(kind)};
    for (int c = 0; c < columns; ++c) pb.texts[c] = cells[c].c_str();
    pb.row_dma = r;
    db_pick_add(&pb);
    for (int c = 0; c < columns; ++c) pb.texts[c] = nullptr;
    (*rows)[r] = {quantity, kind};
    ++listed;
  }
  return listed;
}

// The rows chosen, in list order: each record's address and the quantity it gives.
std::vector<std::pair<int64_t, int64_t>> chosen_rows(const PWS *w,
                                                     const std::map<int64_t, row_info> &rows) {
  std::vector<std::pair<int64_t, int64_t>> out;
  const db_pick_block &pb = w->pick_list;
  const int32_t n = db_pick_chosen(&pb, 0, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    int64_t dma = 0;
    db_pick_chosen(&pb, i, &dma);
    const auto it = rows.find(dma);
    if (!dma || it == rows.end()) continue;
    // A serial number is one unit whatever its record holds.
    const int64_t q = (it->second.kind & get_aux_serial) ? 10000 : it->second.quantity;
    out.emplace_back(dma, q);
  }
  return out;
}

// The invoice's lines as the picked records fill them: a new line is opened below the last one
// filled, while the invoice has room for it.
class invoice_lines : public serial_line_target {
 public:
  invoice_lines(PWS *w, si_block *b, int64_t item, size_t item_text_size)
      : w_(w), b_(b), item_(item), item_text_size_(item_text_size) {}

  bool open_line(int16_t from, int16_t after) override {
    // A full invoice keeps its last line rather than push it past the end.
    if (!si_line_range(w_, b_).first || si_line_in_use(w_, b_, lines_max)) {
      msg_show(msg_note, "Invoice can't have more than 500 lines");
      return false;
    }
    si_line_insert_after(w_, b_, after);
    const auto at = static_cast<int16_t>(after + 1);
    copy_line(w_, b_, from, at);
    si_put_link(b_, si_IN, item_, at);
    return true;
  }

  void fill(int16_t line, const serial_line &l) override {
    const std::string qty = si_quantity_text(l.quantity);
    si_put(b_, si_QO, qty.c_str(), line);
    si_put(b_, si_QS, qty.c_str(), line);
    si_put(b_, si_IN, l.item_text.c_str(), line);
    const uint16_t in = si_pmt(b_, si_IN);
    for (int k = 1; k <= 3; ++k)
      si_prompt_put_link(static_cast<uint16_t>(in + k), line, k == l.companion ? l.record : 0);
    si_put(b_, si_DS, description(l).c_str(), line);
    si_put(b_, si_AM, "", line);
    w_->cur_line = static_cast<uint16_t>(line);
    si_line_extension(w_, w_->db_number);
  }

 private:
  // The box build ends the description with the record's kind and number
  // ("Grass seed, Spring lot, Lot:LA").
  std::string description(const serial_line &l) const {
    if (!box_picker()) return l.description;
    static constexpr const char *kinds[] = {"", ", SN:", ", Lot:", ", Loc:"};
    const std::string number =
        l.item_text.size() > item_text_size_ ? l.item_text.substr(item_text_size_ + 1) : "";
    return l.description + kinds[l.companion] + number;
  }

  PWS *w_;
  si_block *b_;
  int64_t item_;
  size_t item_text_size_;  // the line's item text, before "." and the record's number
};

void end_screen(PWS *w) {
  unhelp();
  w->pws_flags1 |= pws1_end_screen;
}

}  // namespace

extern "C" {

int16_t si_serial() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  const bool box = box_picker();
  const auto_mode_hold hold(w, box);
  unhelp();
  const auto line = static_cast<int16_t>(w->cur_line.load() ? w->cur_line.load() : 1);
  const int16_t db = static_cast<int16_t>(w->db_number);
  const int64_t item = si_link(b, si_IN, line);
  if (!item) {
    msg_show(msg_note, "You must specify an item first");
    return 0;
  }
  records_held held;
  if (box)
    held = records_elsewhere(b, line);
  else
    held.used = records_in_use(b, item);

  db_pick_block &pb = w->pick_list;
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  pb.flags = db_pick_setup;
  pb.flags2 |= db_pick2_several;
  pb.columns = columns;
  pb.rows_shown = 16;
  for (int c = 0; c < columns; ++c) {
    pb.titles[c] = c == 2 && sharpening() ? sharpened_title : titles[c];
    pb.widths[c] = widths[c];
    pb.attributes[c] = attributes[c];
  }

  const uint16_t aux_file = dadfil(db, get_aux_table);
  module_ptr index(aux_file ? idx_open(db, static_cast<int16_t>(aux_file), aux_by_item) : nullptr);
  uint8_t key[256] = {};
  put_i64le(key, item);
  if (!index || !ixbest(db, index.get(), key) || get_i64le(key) != item) {
    msg_show(si_styled(msg_refusal), "No serial/lot/location numbers found");
    return 0;
  }

  db_pick_start(&pb);
  // The quantity to give out: the box build picks for what was ordered.
  const int64_t wanted = si_scaled_quantity(si_text(b, box ? si_QO : si_QS, line));
  show_hint(b, line, whole_units(wanted) + " Items ");
  memory_module *help = w->help_window;
  w->help_window = nullptr;

  std::map<int64_t, row_info> rows;
  if (!feed_rows(w, db, index.get(), aux_file, item, held, si_link(b, si_NM), &rows)) {
    db_cancel();
    w->help_window = help;
    if (box) msg_show(si_styled(msg_refusal), "No serial/lot/location numbers found");
    return 0;
  }
  // The feed ends; while the list runs, each change of the marks shows how many are still to
  // pick.
  if (!(pb.handshake & db_hs_no_more)) {
    pb.flags |= db_pick_fed;
    pb.row_dma = 0;
    db_pick_add(&pb);
  }
  pb.handshake |= db_hs_feed_done;
  for (;;) {
    if (pb.handshake & db_hs_changed) {
      pb.handshake = static_cast<uint16_t>(pb.handshake & ~db_hs_changed);
      int64_t marked = 0;
      for (const auto &[dma, q] : chosen_rows(w, rows)) marked += q;
      show_hint(b, line, whole_units(std::max<int64_t>(wanted - marked, 0)) + " More Items ");
    }
    if ((pb.handshake & db_hs_done) || !(pb.flags & db_pick_running)) break;
    sb_sleep(1);
  }
  pb.handshake = 0;
  const auto chosen = chosen_rows(w, rows);

  const std::string item_text = si_text(b, si_IN, line).substr(0, item_text_max);
  const std::string description = si_text(b, si_DS, line);
  invoice_lines target(w, b, item, item_text.size());
  const int16_t filled =
      serial_fill_lines(db, chosen, wanted, line, item_text, description, target);
  if (filled) {
    si_totals(w->db_number, 0);
    w->cur_line = static_cast<uint16_t>(filled);
    w->pws_flags1 |= pws1_stay;
  } else {
    w->cur_line = static_cast<uint16_t>(line);
  }
  w->help_window = help;
  return 0;
}

int16_t serial_ini() {
  PWS *w = pws_preamble();
  if (!w || !w->parent_pws) return 0;
  PWS *caller = w->parent_pws;
  const uint16_t up = pmtlbl_ext(-1, "UP");
  if (!up || !caller->screen_data) return 0;
  // The price of the line the invoice's cursor is on.
  const auto line = static_cast<int16_t>(caller->cur_line.load() ? caller->cur_line.load() : 1);
  const std::string price = si_field_text(caller->screen_data, static_cast<int16_t>(up), line);
  si_prompt_put(3, 1, price);
  return 0;
}

int16_t serial_bar_code() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  if (!ps || !ps->wedge_lead[0] || w->input_buf[0] != ps->wedge_lead[0]) return 0;
  std::memmove(w->input_buf, w->input_buf + 1, std::strlen(w->input_buf));
  const auto line = static_cast<int16_t>(w->cur_line.load() ? w->cur_line.load() : 1);
  si_prompt_put(w->cur_prompt.load(), line, w->input_buf);
  return 0;
}

int16_t serial_quit() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  fld_put(nullptr, 4, 0, "");
  end_screen(w);
  return 0;
}

int16_t serial_file() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  end_screen(w);
  return 0;
}

int16_t cost_price_cols() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  struct pair {
    si_label from, to;
  };
  static constexpr pair pairs[] = {{si_UP, si_UC}, {si_UC, si_UP}, {si_AM, si_HC}, {si_HC, si_AM},
                                   {si_AC, si_HI}, {si_TX, si_HI}, {si_HI, si_AC}};
  static constexpr si_label stays[] = {si_QO, si_QS, si_IN, si_DS};
  const uint16_t at = w->cur_prompt.load();
  if (!at) return 0;
  for (const pair &p : pairs)
    if (si_pmt(b, p.from) == at) {
      if (const uint16_t to = si_pmt(b, p.to)) w->cur_prompt = to;
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
  for (si_label l : stays)
    if (si_pmt(b, l) == at) {
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
  return 0;
}

}  // extern "C"
