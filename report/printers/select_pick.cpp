// The selection's pick list: the printers listed (filtered by the set-up screen's description
// prompt), and the choice waited for with the list's lock let go, so that other work spaces
// select meanwhile, their own pick lists included; the chosen row names its entry by serial.
#include <cstring>

#include "common/rt/database.h"
#include "printer_list.h"
#include "select.h"

namespace {

constexpr int16_t filter_prompt = 8;  // the set-up screen's description prompt
constexpr size_t filter_max = 39;
constexpr int32_t out_text_max = 198;
constexpr char not_there_mark[] = "{{c=ired,cn6}}O{{cn6}}/";
constexpr char greyed[] = "{{c=rgb(172,172,172)}}";

// The filter of prompt 8: "$text" anywhere in the name or description, "text*" at the start of
// either (case-blind); any other text filters nothing.
struct row_filter {
  enum { all, anywhere, start } kind = all;
  std::string text;

  explicit row_filter(std::string typed) {
    if (typed.size() > filter_max) typed.resize(filter_max);
    if (!typed.empty() && typed[0] == '$') {
      kind = anywhere;
      text = ptr_upper(typed.substr(1));
    } else if (!typed.empty() && typed.back() == '*') {
      kind = start;
      text = ptr_upper(typed.substr(0, typed.size() - 1));
    }
  }
  bool passes(const printer_entry &e) const {
    if (kind == all) return true;
    const std::string name = ptr_upper(e.name), description = ptr_upper(e.description);
    if (kind == anywhere)
      return name.find(text) != std::string::npos || description.find(text) != std::string::npos;
    return name.compare(0, text.size(), text) == 0 ||
           description.compare(0, text.size(), text) == 0;
  }
};

void set_columns(db_pick_block &pb, bool four) {
  static const char *const titles[] = {"", "Printer Name", "Description", "Station ID"};
  static const uint16_t widths[] = {20, 280, 200, 100};
  if (!four) {
    pb.columns = 1;
    pb.titles[0] = "Printer Name";
    pb.widths[0] = 280;
    pb.attributes[0] = 0x12;
    return;
  }
  pb.columns = 4;
  for (int i = 0; i < 4; ++i) {
    pb.titles[i] = titles[i];
    pb.widths[i] = widths[i];
    pb.attributes[i] = i == 0 ? 0x22 : 0x12;
  }
}

// Feeds the rows, stopping once the list window has its answer.
void feed_rows(ptr_run &r, db_pick_block &pb, bool four) {
  const printer_list &l = ptr_list_now();
  const row_filter filter(ptr_prompt_text(filter_prompt));
  for (size_t i = 0; i < l.entries.size(); ++i) {
    const printer_entry &e = l.entries[i];
    if (!filter.passes(e)) continue;
    if (pb.handshake & db_hs_no_more) break;
    std::string cells[4];
    if (four) {
      const bool gone = r.ps->show_all && e.exists == 0;
      const std::string grey = gone ? greyed : "";
      cells[0] = gone                                ? not_there_mark
                 : r.ps->default_index == int(i + 1) ? db_pick_check_mark
                                                     : "";
      cells[1] = grey + e.name;
      cells[2] = grey + e.description;
      cells[3] = grey + e.station_id;
    } else {
      cells[0] = e.name;
    }
    for (int c = 0; c < pb.columns; ++c) pb.texts[c] = cells[c].c_str();
    pb.row_dma = int64_t(e.serial);
    db_pick_add(&pb);
    for (int c = 0; c < pb.columns; ++c) pb.texts[c] = nullptr;
  }
}

// Ends the feed and waits for the user without the list's lock -> the chosen entry's index,
// 0 for none (or an entry gone from the list meanwhile).
int wait_for_choice(db_pick_block &pb) {
  const int holds = ptr_list_release_all();
  const int64_t chosen = db_pick_finish(&pb, 1);
  ptr_list_retake(holds);
  return chosen > 0 && chosen <= int64_t(UINT32_MAX) ? ptr_index_of_serial(uint32_t(chosen)) : 0;
}

}  // namespace

int ptr_pick_list(ptr_run &r) {
  db_pick_block &pb = r.w->pick_list;
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  pb.flags = db_pick_setup;
  pb.rows_shown = 16;
  const bool four = r.pick_mode != 0;
  set_columns(pb, four);
  db_pick_start(&pb);
  printer_list &l = ptr_list_now();
  if (!l.sorted) ptr_list_sort();
  feed_rows(r, pb, four);
  const int index = wait_for_choice(pb);
  printer_list &after = ptr_list_now();
  printer_state *ps = r.ps;
  if (r.pick_mode == 2) {
    if (const printer_entry *e = ptr_entry(index)) {
      std::string text = e->description;
      if (!text.empty()) text += ", ";
      text += e->device;
      ptr_copy(r.text, out_text_max + 1, text);
    }
    return 0;
  }
  if (ptr_report_calls calls = ptr_report(); calls.set_orig_pagesize) calls.set_orig_pagesize();
  if (index) {
    ps->selected_index = int16_t(index);
    after.cur_printer = uint16_t(index);
    return 1;
  }
  after.cur_printer = uint16_t(ptr_entry(ps->selected_index) ? ps->selected_index : 0);
  return after.cur_printer ? 1 : 0;
}
