// The lookup window of a data line: the dictionary's files the user may report on, then the
// fields of the file chosen; the field phrase chosen goes into the line at the cursor.
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "record/index_key.h"
#include "record/record.h"
#include "rptforms.h"

namespace {

constexpr int16_t tmp_db = rec_db_tmpidx;
// Entry i starts at 4 + 28 * i, after the count, so entry 2 lies at byte 60. build_file_names and
// file_names both rely on this layout and must change together.
constexpr size_t entry_bytes = 28;  // file name (20), address of its first entry (8)
constexpr uint32_t file_list_flags = 0x4020000;
constexpr uint32_t field_list_flags = 0x20000;
constexpr uint32_t column_attribute = 18;
constexpr uint32_t report_right = 32;

// The name has a fixed width and carries no terminating zero when it fills it, so the copy is
// bounded first and then cut at the first zero, if there is one.
std::string key_name(const uint8_t *key) {
  std::string n(reinterpret_cast<const char *>(key), rg_vars_file_chars);
  return n.substr(0, n.find('\0'));
}

// The distinct file names of the dictionary, each with the address of its first entry, in the
// module rg_file_names: a count (4 bytes), then the entries. False when stopped or no memory.
bool build_file_names() {
  rg_state &s = rg();
  // The table is built once and reused, so a file added to the dictionary later does not show
  // while this module is kept.
  if (s.file_names) return true;
  if (!s.vars_idx1) return false;
  msg_status(" \xFE Building data lookup tables. \xFE This will take a moment. \xFE ", 0, 0, 0);
  std::vector<std::pair<std::string, int64_t>> names;
  uint8_t element[ix_element_max + 16] = {};
  bool stopped = false;
  for (int64_t at = ixstep(tmp_db, s.vars_idx1, element, 1); at;
       at = ixstep(tmp_db, s.vars_idx1, element, 1)) {
    if (ctrlc()) {
      stopped = true;
      break;
    }
    const std::string name = key_name(element);
    // Comparing with the last name alone is enough because entries of one file lie together in the
    // index. Keys for AP, AP, AR give two names, AP with the address of its first entry.
    if (names.empty() || names.back().first != name) names.emplace_back(name, at);
  }
  reset_ctrlc();
  // A stopped walk leaves s.file_names unset, so the next lookup builds the table afresh and never
  // shows part of it.
  if (stopped) return false;
  memory_module *m = sb_alloc_module(static_cast<uint32_t>(4 + entry_bytes * names.size() + 1));
  if (!m) return false;
  auto *d = reinterpret_cast<uint8_t *>(m->data);
  put_u32le(d, static_cast<uint32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    uint8_t *e = d + 4 + entry_bytes * i;
    // Zeroing pads a short name, which is how key_name later finds its end.
    std::memset(e, 0, entry_bytes);
    std::memcpy(e, names[i].first.data(), names[i].first.size());
    put_u64le(e + rg_vars_file_chars, static_cast<uint64_t>(names[i].second));
  }
  s.file_names = m;
  return true;
}

std::vector<std::string> file_names() {
  std::vector<std::string> out;
  const memory_module *m = rg().file_names;
  if (!m) return out;
  const auto *d = reinterpret_cast<const uint8_t *>(m->data);
  const uint32_t n = get_u32le(d);
  for (uint32_t i = 0; i < n; ++i) out.push_back(key_name(d + 4 + entry_bytes * i));
  return out;
}

// Clears the whole block, so start_row, texts and row_dma have to be set after this call. widths
// needs at least as many entries as titles, whose count drives the loop.
void set_columns(db_pick_block &pb, uint32_t flags, const std::vector<const char *> &titles,
                 const std::vector<uint16_t> &widths) {
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  pb.flags = flags;
  pb.columns = static_cast<uint16_t>(titles.size());
  pb.rows_shown = 22;
  for (size_t c = 0; c < titles.size(); ++c) {
    pb.titles[c] = titles[c];
    pb.widths[c] = widths[c];
    pb.attributes[c] = column_attribute;
  }
}

const char *type_name(int16_t type) {
  static const char *const names[] = {"",      "BYTE",     "WORD",   "LWORD",  "DOUBLEINT",
                                      "FLOAT", "DOUBLE",   "BUFFER", "STRING", "",
                                      "DATE",  "RELATION", "DATE"};
  // Codes 0 and 9 are in range but have no name, and 10 and 12 both read DATE.
  return type >= 0 && type <= 12 ? names[type] : "";
}

// The file chosen from the first list, "" when none.
std::string choose_file(PWS *w) {
  const std::vector<std::string> files = file_names();
  db_pick_block &pb = w->pick_list;
  set_columns(pb, file_list_flags, {"Filename"}, {160});
  db_pick_start(&pb);
  // The list starts on the file chosen last.
  pb.start_row = 0;
  uint16_t listed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (pb.handshake & db_hs_no_more) break;
    if (!rg_may_report_on(files[i])) continue;
    // listed counts the rows shown, while row_dma carries the place in files. With AP, AR, GL and
    // no right to AR, GL is row 2 but returns 3, which picks files[2].
    ++listed;
    if (files[i] == rg().last_file) pb.start_row = listed;
    pb.texts[0] = files[i].c_str();
    pb.row_dma = static_cast<int64_t>(i + 1);
    db_pick_add(&pb);
    pb.texts[0] = nullptr;
  }
  const int64_t chosen = db_pick_finish(&pb, 1);
  pb.flags = 0;
  pb.start_row = 0;
  // Places are numbered from 1 so that 0 or less can mean no choice.
  if (chosen < 1 || chosen > static_cast<int64_t>(files.size())) return "";
  return files[static_cast<size_t>(chosen - 1)];
}

// The field of file chosen from the second list (its dictionary name), "" when none.
std::string choose_field(PWS *w, const std::string &file) {
  rg_state &s = rg();
  db_pick_block &pb = w->pick_list;
  set_columns(pb, field_list_flags, {"Field", "File", "Type", "Description"}, {160, 80, 80, 200});
  db_pick_start(&pb);
  pb.start_row = 0;  // then on the field chosen last
  const uint16_t table = dadfil(tmp_db, rg_vars_table);
  const std::vector<uint8_t> key = rg_vars_key(file.c_str(), "");
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, key.data(), rg_vars_file_chars);
  std::vector<std::string> fields;
  // The walk ends at the first entry whose file part differs from the key; the field part is not
  // compared.
  for (int64_t at = ixbest(tmp_db, s.vars_idx1, element);
       at && std::memcmp(element, key.data(), rg_vars_file_chars) == 0;
       at = ixstep(tmp_db, s.vars_idx1, element, 1)) {
    // Tested before the record is read, so leaving here holds no record that needs freeing.
    if (pb.handshake & db_hs_no_more) break;
    memory_module *r = rcredf(tmp_db, low_word(at), high_word(at), table);
    if (!r) continue;
    const uint16_t flags =
        get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_flag_item, 2)));
    const auto type = static_cast<int16_t>(
        get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_type_item, 2))));
    if (!(flags & rg_vars_hidden)) {
      const std::string field = rg_text_of(fld_text(r, 2, 1));
      const std::string own_file = rg_text_of(fld_text(r, 1, 1));
      const std::string about = rg_text_of(fld_text(r, 9, 1));
      // Only fields that are shown are stored, and before the row is numbered, so size() is both
      // the row's place in the list and, less one, its index here.
      fields.push_back(field);
      // Only the field name is compared, so a field of the same name chosen earlier in another
      // file also sets the starting row.
      if (field == s.last_field) pb.start_row = static_cast<uint16_t>(fields.size());
      pb.texts[0] = field.c_str();
      pb.texts[1] = own_file.c_str();
      pb.texts[2] = type_name(type);
      pb.texts[3] = about.c_str();
      pb.row_dma = static_cast<int64_t>(fields.size());
      db_pick_add(&pb);
      // The texts point into strings that end with this block, so they are cleared before they can
      // dangle.
      for (auto &t : pb.texts) t = nullptr;
    }
    sb_free_module(r);
  }
  const int64_t chosen = db_pick_finish(&pb, 1);
  pb.flags = 0;
  pb.start_row = 0;
  if (chosen < 1 || chosen > static_cast<int64_t>(fields.size())) return "";
  return fields[static_cast<size_t>(chosen - 1)];
}

}  // namespace

// The name is trimmed and put in upper case before matching, so " ar " becomes AR and asks for
// class 4.
bool rg_may_report_on(const std::string &file) {
  // The rights class whose item 0 gives the right to list a file; files not named here are
  // always listed.
  static const struct {
    const char *file;
    uint32_t right_class;
  } rights[] = {
      {"AP", 2},           {"AR", 4},        {"BUDGET", 1},      {"CD", 2}, {"CR", 4},
      {"EE", 64},          {"EMP", 16},      {"GJ", 1},          {"GL", 1}, {"INVENTORY", 8},
      {"INVENTORYAUX", 8}, {"PI", 2},        {"PJ", 16},         {"PO", 2}, {"SI", 4},
      {"SO", 4},           {"TAXTABLE", 16}, {"TIMETICKET", 16}, {"TJ", 1}};
  std::string f = file;
  const size_t a = f.find_first_not_of(' ');
  f = a == std::string::npos ? "" : f.substr(a, f.find_last_not_of(' ') - a + 1);
  for (char &c : f) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  // Handled ahead of the table because either of two classes is enough here, and a table row holds
  // just one.
  if (f == "NAME")
    return up_has_right(2, 0, report_right) != 0 || up_has_right(4, 0, report_right) != 0;
  for (const auto &r : rights)
    if (f == r.file) return up_has_right(r.right_class, 0, report_right) != 0;
  return true;
}

// Returns false when the table cannot be built or either list ends without a choice; input and at
// are then unchanged.
bool rg_lookup(PWS *w, std::string *input, size_t *at) {
  rg_state &s = rg();
  if (!w || !input || !at) return false;
  if (!build_file_names()) return false;
  s.repaint = 1;
  const std::string file = choose_file(w);
  if (file.empty()) return false;
  // Stored before the field is chosen, so leaving the second list still makes the next lookup
  // start on this file.
  str_copy(file.c_str(), s.last_file, sizeof s.last_file - 1);
  const std::string field = choose_field(w, file);
  if (field.empty()) return false;
  str_copy(field.c_str(), s.last_field, sizeof s.last_field - 1);
  const std::string phrase = field + " OF " + file;
  // A cursor past the end is taken as the end. With field TOTAL of file AP the phrase has 11
  // characters, so a cursor at 4 moves to 15, just after the inserted text.
  const size_t cut = *at > input->size() ? input->size() : *at;
  *input = input->substr(0, cut) + phrase + input->substr(cut);
  *at = cut + phrase.size();
  return true;
}
