// The item card: the item and its auxiliary records as links, what is on hand of them by
// serial, lot and location, what documents have committed and have on order, the item's
// notes and its last purchase, in one message box.
#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/using.h"
#include "common/texts.h"
#include "get/accounts.h"
#include "get/item_dir.h"

namespace {

const std::string line_break(1, static_cast<char>(text_sep_line));
constexpr int header_width = 350;  // display units of one header line
constexpr int header_lines = 3;
constexpr size_t notes_max = 399;
constexpr int notes_width = 40;
// With 8 lines in the table, the first 6 are drawn and the other two are summed behind "(2 more)".
constexpr size_t most_combinations = 6;  // lines of the table; the rest go in one overflow line
constexpr uint16_t item_by_lot = 0x10;   // the item keeps no quantities of its own
constexpr int16_t item_docs_on_order = 11;
constexpr int16_t item_docs_committed = 12;
// The purchase invoices' index of line items: one key per item of an invoice's lines.
constexpr int16_t purchase_items_index = 3;

// For number A1 of kind inventory at address 4096 this gives {{hot}}{A1;dd=inventory,4096}.
std::string link(const std::string &number, const char *kind, int64_t dma) {
  return "{{hot}}{" + number + ";dd=" + kind + "," + std::to_string(dma) + "}";
}

// want is in the order serial, lot, location. A zero there matches anything, so three zeros accept
// every entry.
bool holds(const item_links &l, const int64_t want[3]) {
  return (!want[0] || l.serial == want[0]) && (!want[1] || l.lot == want[1]) &&
         (!want[2] || l.location == want[2]);
}

// Unlike holds, zero is no wildcard here: a combination without a lot equals only another without
// a lot.
bool same(const item_links &a, const item_links &b) {
  return a.serial == b.serial && a.lot == b.lot && a.location == b.location;
}

// One line of the table: a combination and its quantity, or what a document committed of one.
struct card_line {
  item_links links;
  // 4 decimals; a committed line stores its quantity negated.
  int64_t quantity;
  bool committed;
};

// Builds the text of one card. The files, the wanted records and the item record are members
// shared by the section methods, which append to one text in display order.
class card {
 public:
  // A null aux counts as three zeros. The result of the open needs no check: without an inventory
  // file the item read gives null and build returns an empty text.
  card(int16_t db, int64_t item_dma, const int64_t aux[3]) : item_dma_(item_dma) {
    for (int i = 0; i < 3; ++i) want_[i] = aux ? aux[i] : 0;
    get_open_inventory(db, &f_);
  }

  std::string build() {
    // Has to be read before any section runs, since they all use item_ without testing it.
    item_ = get_read_item(f_, item_dma_);
    if (!item_) return "";
    std::string text = header();
    quantities(text);
    notes(text);
    last_purchase(text);
    return text;
  }

 private:
  std::string header() {
    std::string links = link(get_element(item_.get(), 1, 1), "inventory", item_dma_);
    std::string descriptions = get_element(item_.get(), 2, 1);
    for (int64_t dma : want_) {
      module_ptr a = get_read_aux(f_, dma);
      if (!a) continue;
      links += "." + link(get_element(a.get(), 1, 1), "inventoryaux", dma);
      descriptions += ", " + get_element(a.get(), 5, 1);
    }
    // The links and descriptions are wrapped as one text into at most three lines; whatever is
    // left after the third is dropped. Both buffers have room for the whole rest and its
    // terminator, as either side of the split may receive all of it.
    std::string rest = links + " - " + descriptions, out;
    for (int n = 0; n < header_lines && !rest.empty(); ++n) {
      std::vector<char> line(rest.size() + 1), more(rest.size() + 1);
      using_split_width(using_mode_units, rest.c_str(), header_width, line.data(), more.data());
      if (n) out += line_break + "{{c=blue,a=0}}";
      out += line.data();
      rest = more.data();
    }
    return out;
  }

  std::string number_of(int64_t dma) {
    module_ptr a = get_read_aux(f_, dma);
    return a ? get_element(a.get(), 1, 1) : "";
  }

  // The sign is shown by angle brackets and colour instead of a minus, so the magnitude is what
  // gets formatted.
  static std::string quantity_cell(int64_t q) {
    const std::string t = get_item_qty_text(q < 0 ? -q : q);
    return q < 0 ? "{{220,c=ired}}<" + t + ">{{c=}}" : "{{220}}" + t;
  }

  void quantities(std::string &text) {
    std::vector<card_line> lines;
    int64_t on_hand = 0;
    const uint16_t flags = static_cast<uint16_t>(fld_dint(item_.get(), -2, 2));
    // An item flagged this way adds no entries of its own, so on_hand stays 0 here and only
    // documents can add lines.
    if (!(flags & item_by_lot)) {
      const int32_t entries = get_item_entries(item_.get());
      for (int32_t e = 1; e <= entries; ++e) {
        const item_links l = get_item_entry_links(item_.get(), e);
        if (!holds(l, want_)) continue;
        const int64_t q = get_item_entry_qty(item_.get(), e);
        on_hand += q;
        add(lines, {l, q, false});
      }
    }
    // A negative value in this field replaces the sum of the entries by the quantity kept on the
    // wanted lot's record, or by 0 when no lot was given or it can't be read. Lines already added
    // stay.
    if (static_cast<int32_t>(fld_dint(item_.get(), -50, 4)) < 0) {
      module_ptr lot = get_read_aux(f_, want_[1]);
      on_hand = lot ? static_cast<int32_t>(fld_dint(lot.get(), -6, 4)) : 0;
    }
    // On hand less committed plus on order: 100000 on hand, 30000 committed and 50000 on order
    // leave 120000, which is 12 units.
    int64_t available = on_hand;
    const int16_t committed_links[4] = {2, 7, 9, 10};
    get_item_doc_lines(f_.db, item_.get(), item_dma_, item_docs_committed, 14, committed_links,
                       [&](const item_links &l, int64_t q) {
                         if (!holds(l, want_)) return;
                         available -= q;
                         add(lines, {l, -q, true});
                       });
    // Stock on order raises only the available figure; it gets no line in the table.
    const int16_t order_links[4] = {2, 5, 7, 8};
    get_item_doc_lines(f_.db, item_.get(), item_dma_, item_docs_on_order, 11, order_links,
                       [&](const item_links &l, int64_t q) {
                         if (holds(l, want_)) available += q;
                       });
    // One line with any link at all, committed ones included, is enough for the table; otherwise
    // the two totals are shown alone.
    bool combinations = false;
    for (const card_line &c : lines)
      combinations = combinations || c.links.serial || c.links.lot || c.links.location;
    if (!combinations) {
      text += line_break + "{On Hand:}{{x60}}" + get_item_qty_text(on_hand);
      text += line_break + "{Available:}{{x60}}" + get_item_qty_text(available);
      return;
    }
    text += line_break + "{{a=0}}S/N{{100}}Lot{{160}}Location{{220}}Quantity{{x0,y15,hl280}}";
    // Lines stand in the order they were added, entries before commitments, so commitments are the
    // first to fall into the overflow sum.
    int64_t overflow = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const card_line &c = lines[i];
      if (i >= most_combinations) {
        overflow += c.quantity;
        continue;
      }
      // A link of 0 reads no record and leaves its cell blank. A committed line shows its tag
      // where the location would stand.
      text += line_break + "{{l97}}" + number_of(c.links.serial) + "{{100,l57}}" +
              number_of(c.links.lot) + "{{160,l57}}" +
              (c.committed ? std::string("[Committed]") : number_of(c.links.location)) +
              quantity_cell(c.quantity);
    }
    if (lines.size() > most_combinations)
      text += line_break + "{{l97}}(" + std::to_string(lines.size() - most_combinations) +
              " more){{100,l57}}{{160,l57}}" + quantity_cell(overflow);
    text += line_break + "{{x160,y15,hl120}}";
    text += line_break + "{{160}}{On Hand:}{{220}}" + get_item_qty_text(on_hand);
    text += line_break + "{{160}}{Available:}{{220}}" + get_item_qty_text(available);
  }

  // Entries of one combination add up into one line; committed quantities keep lines of their
  // own.
  static void add(std::vector<card_line> &lines, const card_line &c) {
    // The committed mark is part of the match, so stock and commitments never net out. Entries of
    // 5 and 3 in one lot become a line of 8, while a commitment of 2 from that lot stays a
    // separate line of -2.
    for (card_line &l : lines) {
      if (l.committed == c.committed && same(l.links, c.links)) {
        l.quantity += c.quantity;
        return;
      }
    }
    lines.push_back(c);
  }

  void notes(std::string &text) {
    std::string all;
    const int32_t n = fld_text_count(item_.get(), 16);
    for (int32_t e = 1; e <= n && all.size() < notes_max; ++e) {
      const std::string note = get_element(item_.get(), 16, static_cast<int16_t>(e));
      if (note.empty()) continue;
      all += (all.empty() ? "" : " ") + note;
    }
    // The loop tests the length before adding a note, so the last one may run past the limit and
    // is cut here.
    if (all.size() > notes_max) all.resize(notes_max);
    // Ends once the split leaves no rest, so each pass has to take something off the text.
    while (!all.empty()) {
      std::vector<char> line(all.size() + 1), more(all.size() + 1);
      using_split(using_mode_chars, all.c_str(), notes_width, line.data(), more.data());
      text += line_break + line.data();
      all = more.data();
    }
  }

  // The item's last purchase: of the purchase invoices that the invoices' index of line items
  // lists under the item, the one with the latest due day (item -16); its number (field 10),
  // and from its transaction (field 1 element 1) the date (item -2) and the vendor (field 2).
  void last_purchase(std::string &text) {
    const int16_t db = f_.db;
    // db indexes the file table in the next statement, so its range is checked first. A database
    // outside it just gets no purchase line.
    if (db < 1 || db >= gb_databases) return;
    const uint16_t file = globals_block()->std_files[gb_std_purchase_inv].file_no[db];
    if (!file) return;
    module_ptr index(idx_open(db, static_cast<int16_t>(file), purchase_items_index));
    if (!index) return;
    uint8_t key[256] = {};
    // The lowest bit of the address is cleared for both the search and the comparison, so 4097 is
    // looked up as 4096.
    const int64_t want = item_dma_ & ~int64_t(1);
    put_i64le(key, want);
    int64_t best = 0;
    // Starting at -1 lets an invoice with day 0 still be chosen.
    int32_t best_day = -1;
    for (int64_t r = ixbest(db, index.get(), key); r; r = ixstep(db, index.get(), key, 1)) {
      // The search and each step leave the key they found in key; the first one of another item
      // ends the walk.
      if (get_i64le(key) != want) break;
      module_ptr p(rcredf(db, low_word(r), high_word(r), file));
      if (!p) continue;
      const int32_t day = static_cast<uint16_t>(fld_dint(p.get(), -16, 2));
      // Strictly later wins, so with days 100, 120 and 120 the second invoice is kept.
      if (day > best_day) {
        best_day = day;
        best = r;
      }
    }
    if (!best) return;
    // The walk keeps only the address of the best invoice, so its record is read again here.
    module_ptr invoice(rcredf(db, low_word(best), high_word(best), file));
    if (!invoice) return;
    const int64_t tj_dma = fld_dint(invoice.get(), 1, 1);
    // When the transaction can't be read the line is still written, with an empty date and no
    // vendor.
    module_ptr tj(tj_dma > 0 ? rcred(db, low_word(tj_dma), high_word(tj_dma)) : nullptr);
    char date[16] = "", picture[40] = "";
    if (tj) str_from_date8(static_cast<uint16_t>(fld_dint(tj.get(), -2, 2)), date, sizeof date - 1);
    using_format(sizeof picture - 1, "Last Purch: ' /  /   '", picture, date,
                 static_cast<const char *>(nullptr));
    std::string vendor;
    const int64_t vendor_dma = tj ? fld_dint(tj.get(), 2, 1) : 0;
    if (module_ptr v{vendor_dma > 0 ? rcred(db, low_word(vendor_dma), high_word(vendor_dma))
                                    : nullptr})
      vendor = get_element(v.get(), 2, 1);
    text += line_break + picture + " PI:" + "{{hot}}{" + get_element(invoice.get(), 10, 0) +
            ";dd=pi," + std::to_string(best) + "} - " + vendor;
  }

  inventory_files f_;
  int64_t item_dma_;
  int64_t want_[3] = {};
  module_ptr item_;
};

}  // namespace

std::string get_item_card_text(int16_t db, int64_t item, const int64_t aux[3]) {
  card c(db, item, aux);
  return c.build();
}

// Does nothing without a work space, and an item that can't be read gives an empty text and so no
// box. The caller's flags are combined with the note and frame flags.
void get_item_card(int16_t db, uint32_t flags, int64_t item, const int64_t aux[3]) {
  if (!pws_preamble()) return;
  trace_scope t(get_trace::item_card);
  const std::string text = get_item_card_text(db, item, aux);
  if (!text.empty())
    msg_box_at(flags | msg_note | msg_framed, text.c_str(), 0, 0, nullptr, nullptr);
}
