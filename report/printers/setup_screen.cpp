// The printer set-up screen: filling it from the current printer, and its buttons: SAVE
// (store the definition, behind the operator right or the supervisor password), Apply, QUIT,
// the two printer lists, NEXT and PREV, RESET, DELETE, the station id and the check boxes.
#include "setup_screen.h"

#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "common/trace_frame.h"
#include "definition.h"
#include "device.h"
#include "printer_list.h"
#include "select.h"

namespace {

constexpr int32_t handled = 0xfffe;
// The count is kept in values.password_misses. Once it reaches 3, may_store refuses without asking
// again.
constexpr int password_attempts = 3;  // wrong answers before SAVE stops asking
constexpr uint32_t sysop_bit = 0x8000;

// Prompts of the set-up screen.
namespace p {
// The numbers also matter as a range: screen_total walks from description (8) to font_size (43),
// so a prompt placed between the two counts toward it without being named there.
constexpr int16_t hot_key = 5, show_all = 7, description = 8, station = 9, device = 16, hide = 17,
                  top = 18, bottom = 19, left = 20, right = 21, is_default = 22, copies = 23,
                  portrait = 24, landscape = 25, width = 26, length = 27, pitch = 28, lpi = 29,
                  opt1 = 30, opt2 = 31, opt4 = 32, fit = 33, quality = 34, font_width = 35,
                  weight = 36, opt4000 = 37, opt2000 = 38, bin = 39, other = 40, font = 42,
                  font_size = 43, save = 45, quit = 46, reset = 49;
}  // namespace p

// The option check boxes and their attribute bits.
struct check_bit {
  int16_t prompt;
  uint32_t bit;
};
// This table serves reading the screen, filling it and following a single click. Portrait,
// landscape and the default box stay out of it because setting one of them affects other state as
// well.
constexpr check_bit option_boxes[] = {{p::opt1, 0x1},       {p::opt2, 0x2},
                                      {p::opt4, 0x4},       {p::fit, ptr_attr_fit},
                                      {p::opt4000, 0x4000}, {p::opt2000, 0x2000}};

// One set of values shared by the process, not one per work space. It ties load_checks, which sets
// the baseline, to other_prompt, which reports changes, and to do_save, which compares the two.
ptr_setup_values values{};

// Reads from the running screen, so whatever is built on it has to run before close_screen pops
// that screen.
std::string value(int16_t n) {
  return ptr_prompt_text(n);
}
void put(int16_t n, const std::string &t) {
  fld_put(nullptr, n, 1, t.c_str());
}
// The comparison is exact: a lower-case x or any other text counts as unmarked.
bool marked(int16_t n) {
  return value(n) == "X";
}
std::string number_text(int32_t v) {
  return std::to_string(v);
}
// A stored margin: "00" is kept empty.
std::string margin_text(int16_t n) {
  // load_checks shows "00" for a saved entry whose margin is not above zero. Storing that as empty
  // keeps the display form out of the definition, while a typed "0" goes through unchanged.
  const std::string v = value(n);
  return v == "00" ? "" : v;
}

bool is_sysop() {
  PWS *w = pws_preamble();
  // fetch_or hands back the earlier flags, so was tells whether the caller had already set the
  // quiet bit. It is cleared below only when this function set it; do_save relies on that, as it
  // calls in with the bit on.
  const uint32_t was = w->pws_flags1.fetch_or(pws1_quiet) & pws1_quiet;
  const bool yes = up_has_right(0x10000000, 0, sysop_bit) || up_has_right(0x40, 0, sysop_bit);
  if (!was) w->pws_flags1.fetch_and(~pws1_quiet);
  return yes;
}

bool password_set() {
  char hash[200] = "";
  // Only whether a hash is stored matters here. The comparison with an answer happens in
  // acc_ask_supervisor.
  up_setting(nullptr, 0, "SUPERVISOR PASSWORD", hash, sizeof hash - 1);
  return hash[0] != 0;
}

// The operator right, else the supervisor password (masked, compared against the stored hash
// by the access library, a few attempts per opening of the screen).
bool may_store() {
  // The right is tested first, so an operator meets no question. Without a stored password the
  // answer is no straight away, and no miss is counted.
  if (is_sysop()) return true;
  if (password_set() && values.password_misses < password_attempts) {
    if (acc_ask_supervisor()) return true;
    ++values.password_misses;
  }
  return false;
}

uint32_t attributes_from_screen() {
  // Starts from zero, so an unmarked box loses its bit. Pitch 10 and 6 lines per inch have no bit
  // of their own: they are what remains when none of the pitch or line bits is set.
  uint32_t a = 0;
  if (marked(p::is_default)) a |= ptr_attr_default;
  for (const check_bit &c : option_boxes)
    if (marked(c.prompt)) a |= c.bit;
  if (marked(p::portrait)) a |= 0x8;
  if (marked(p::landscape)) a |= ptr_attr_landscape;
  const std::string pitch = value(p::pitch), lpi = value(p::lpi);
  if (pitch == "12") a |= ptr_attr_pitch12;
  if (pitch == "15") a |= ptr_attr_pitch15;
  if (pitch == "17") a |= ptr_attr_pitch17;
  if (lpi == "8") a |= ptr_attr_lpi8;
  if (lpi == "10") a |= ptr_attr_lpi10;
  return a;
}

uint32_t screen_total() {
  uint32_t t = 0;
  // Each character adds its code times its prompt number: "2" (code 50) in the copies prompt 23
  // adds 1150, and "3" there adds 1173. button_release compares the sum with the one load_checks
  // took, to see whether the screen changed since it was filled.
  for (int16_t n = p::description; n <= p::font_size; ++n)
    for (unsigned char c : value(n)) t += uint32_t(n) * c;
  return t;
}

// The list entry's fields from the screen, as Apply and SAVE take them.
void entry_from_screen(printer_entry &e, printer_state *ps) {
  const std::string device = value(p::device);
  ptr_copy(e.device, sizeof e.device, device);
  // Taken from the block, not from the prompt, so the caller has to copy the prompt into
  // ps->description first, as do_save and apply both do. Attributes and definition id are left to
  // the caller too.
  ptr_copy(e.description, sizeof e.description, ps->description);
  ptr_copy(e.station_id, sizeof e.station_id, value(p::station));
  ptr_copy(e.paper_bin, sizeof e.paper_bin, value(p::bin));
  ptr_copy(e.font, sizeof e.font, value(p::font));
  e.font_size = uint16_t(str_to_int(value(p::font_size).c_str()));
  e.paper_length = uint16_t(str_to_int(value(p::length).c_str()));
  e.paper_width = uint16_t(str_to_int(value(p::width).c_str()));
  e.margin_top = str_to_int(value(p::top).c_str());
  e.margin_bottom = str_to_int(value(p::bottom).c_str());
  e.margin_left = str_to_int(value(p::left).c_str());
  e.margin_right = str_to_int(value(p::right).c_str());
  e.copies = str_to_int(value(p::copies).c_str());
  e.lines_per_inch = uint16_t(str_to_int(value(p::lpi).c_str()));
  e.pitch = uint16_t(str_to_int(value(p::pitch).c_str()));
  e.font_quality = uint16_t(str_to_int(value(p::quality).c_str()));
  e.font_width = uint16_t(str_to_int(value(p::font_width).c_str()));
  e.font_weight = uint16_t(str_to_int(value(p::weight).c_str()));
  // Marks the page values as given. ptr_open_device then returns before measuring, which would
  // otherwise overwrite the margins, copies, paper size and bin just typed.
  e.saved = 1;
}

// The definition's fields from the screen.
void definition_from_screen(memory_module *defs, int16_t k, printer_state *ps, int32_t id) {
  using namespace ptr_def;
  // The session part is cut off because do_save erases definitions whose name carries one; stored
  // with it, this definition would go at the next SAVE.
  fld_put(defs, windows_name, k, ptr_without_session(value(p::device)).c_str());
  // Comes from the block, so do_save has to compute ps->attributes from the screen before it calls
  // this.
  fld_put(defs, attributes, k, std::to_string(ps->attributes).c_str());
  fld_put(defs, margin_top, k, margin_text(p::top).c_str());
  fld_put(defs, margin_left, k, margin_text(p::left).c_str());
  fld_put(defs, margin_bottom, k, margin_text(p::bottom).c_str());
  fld_put(defs, margin_right, k, margin_text(p::right).c_str());
  fld_put(defs, description, k, ps->description);
  fld_put(defs, station, k, value(p::station).c_str());
  fld_put(defs, copies, k, value(p::copies).c_str());
  fld_put(defs, paper_length, k, value(p::length).c_str());
  fld_put(defs, paper_width, k, value(p::width).c_str());
  fld_put(defs, paper_bin, k, value(p::bin).c_str());
  fld_put(defs, font, k, value(p::font).c_str());
  fld_put(defs, font_size, k, value(p::font_size).c_str());
  fld_put(defs, lines_per_inch, k, value(p::lpi).c_str());
  fld_put(defs, pitch, k, value(p::pitch).c_str());
  // The qualifier is needed: the parameter id hides the field number of the same name that the
  // using directive brings in.
  fld_put(defs, ptr_def::id, k, std::to_string(id).c_str());
  fld_put(defs, stamp, k, globals_block()->station_id);
  fld_put(defs, font_quality, k, value(p::quality).c_str());
  fld_put(defs, font_width, k, value(p::font_width).c_str());
  fld_put(defs, font_weight, k, value(p::weight).c_str());
}

void reselect(uint32_t options, const char *name) {
  // A local buffer, because ptr_select also writes the chosen printer's text into it. That text is
  // dropped here; callers look at the block and at cur_printer instead.
  char text[260];
  ptr_copy(text, sizeof text, name ? name : "");
  ptr_select(text, options, 0, 0);
}

int16_t db_of(PWS *w) {
  return int16_t(w->db_number);
}

void unlight(printer_state *ps) {
  // Clearing hot_button makes a second call do nothing, so several paths may call this in turn.
  if (ps->hot_button) {
    prompt(0x10008, ps->hot_button);
    ps->hot_button = 0;
  }
}

// Hides or shows the printer for this station ("HIDE PRINTERS") -> whether it was stored.
bool store_hiding(const std::string &name) {
  char list[201] = "";
  acc_station_get("HIDE PRINTERS", list, 200);
  std::string hide = list;
  // The bars on both sides keep one name from matching inside a longer one: "|Front|" is not found
  // in "|Front2|". Two hidden printers read "|Front||Back|".
  const std::string mark = "|" + ptr_upper(name) + "|";
  // The position is found in the upper-case copy and then used on the original text, which works
  // as long as ptr_upper keeps the length.
  const size_t at = ptr_upper(hide).find(mark);
  if (marked(p::hide) && at == std::string::npos) {
    if (hide.size() + mark.size() > 199) return false;  // no room: left as it was
    hide += "|" + name + "|";
  } else if (!marked(p::hide) && at != std::string::npos) {
    hide.erase(at, mark.size());
  } else {
    // The list already says what the box says, so there is nothing to store, and do_save keeps the
    // printer list it has.
    return false;
  }
  return acc_station_set("HIDE PRINTERS", hide.c_str()) == 0;
}

std::string trimmed(const std::string &s) {
  // Strips spaces, not tabs. Text of nothing but spaces gives an empty string; for "  LP1 " a is 2
  // and the last non-space is at 4, so three characters are kept.
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// "OTHER": no driver dialog here; the device's own settings are the fonts screen's.
void device_settings_screen() {
  screen(0x81, 1, 0, "PRINTER_FONTS");
}

// Whether id is that of a definition other than k.
bool is_other_definition(memory_module *defs, int16_t k, int32_t id) {
  // The test of id in the loop condition makes id 0, which stands for no default, match no
  // definition, even one that has no id yet.
  for (int16_t n = 1, count = ptr_def_count(defs); id && n <= count; ++n)
    if (n != k && ptr_field_number(defs, ptr_def::id, n) == id) return true;
  return false;
}

bool remote_name(const std::string &name) {
  // Stripping changes the name exactly when it carries a session part.
  return ptr_without_session(name) != name;
}

// Works in a fixed order: decide whether there is anything to store and whether the user may, read
// the definitions, find the list entry and the definition, settle the default printer, write the
// fields, log, store, and select the printer again. The searches use the old name and description,
// so the typed description is taken over after them.
void do_save(PWS *w, printer_state *ps) {
  w->pws_flags1.fetch_or(pws1_quiet);
  // Typed text is noticed through the checksum. Boxes the checksum leaves out, such as the default
  // box, are noticed through settings_changed, which other_prompt sets.
  if (ptr_setup_checksum() != values.saved_checksum) values.settings_changed = 1;
  const bool store = values.settings_changed != 0;
  if (store && !may_store()) {
    w->pws_flags1.fetch_and(~pws1_quiet);
    std::string m =
        "You can't save printer settings unless you have SYSOP privilege.\rClick the "
        "\"Apply\" button to make temporary changes which will\rremain in effect until you exit "
        "Vanta.";
    // The hint about a password is added only while none is set; with one set, the user has
    // already been asked or has used up the attempts.
    if (!password_set())
      m += "\r\rSet a supervisor password in Defaults to allow non-SYSOP to save.";
    msg_show(msg_plain | msg_stop, m.c_str());
    return;
  }
  w->pws_flags1.fetch_and(~pws1_quiet);
  if (!store) {
    // Nothing changed: nothing is read locked, logged or written.
    msg_status("Printer Settings Did Not Change", 0, 0, 1);
    values.saved_checksum = ptr_setup_checksum();
    return;
  }
  ps->attributes = 0;
  ptr_copy(ps->device_name, sizeof ps->device_name, value(p::device));
  // For an existing definition the block keeps the description it was loaded with, so a printer
  // whose description was just edited is still found under the old one and changed in place
  // instead of being added again.
  if (ps->new_definition == 1)
    ptr_copy(ps->description, sizeof ps->description, value(p::description));
  const int16_t db = db_of(w);
  memory_module *defs = rconel(db, ptr_definitions_slot);
  if (!defs) return;
  printer_list &l = ptr_list_now();
  // cur_printer counts from 1 and 0 means no entry, so a match at entries[0] gives 1 and a value
  // still 0 after the loop means the list lacks this printer.
  l.cur_printer = 0;
  for (size_t i = 0; i < l.entries.size(); ++i)
    if (std::strcmp(l.entries[i].device, ps->device_name) == 0 &&
        std::strcmp(l.entries[i].description, ps->description) == 0) {
      l.cur_printer = uint16_t(i + 1);
      break;
    }
  if (!l.cur_printer) {
    // Added blank; its fields are filled further down, once the attributes and the definition id
    // are known.
    printer_entry e{};
    l.cur_printer = uint16_t(ptr_list_add(e));
  }
  // Definitions named for a remote session go; the one for this printer and description is
  // found, else a new one follows the last.
  int16_t k = 0;
  // n stays where it is after an erase, because the next definition is expected to move up into
  // that place. The loop ends at the first empty name.
  for (int16_t n = 1; !ptr_field_text(defs, ptr_def::windows_name, n).empty();) {
    const std::string name = ptr_field_text(defs, ptr_def::windows_name, n);
    if (remote_name(name)) {
      ptr_def_erase(defs, n);
      continue;
    }
    const std::string d = ptr_field_text(defs, ptr_def::description, n);
    // The first match wins, and a definition without a description matches whatever description
    // the block has. k stays valid through later erases, since those happen at higher numbers.
    if (!k && name == ps->printer_name && (d.empty() || d == ps->description)) k = n;
    ++n;
  }
  std::vector<std::string> before;
  const bool existed = k != 0;
  if (!k) k = int16_t(ptr_def_count(defs) + 1);
  // The old texts have to be read before definition_from_screen overwrites them; the log entry
  // below sets them against the new ones. A new definition has none and is not logged.
  if (existed) before = ptr_def_log_texts(defs, k);
  ps->attributes = attributes_from_screen();
  // Per-user default entries of definitions that are gone, and this user's at this station.
  std::string ids;
  // With bars around each id, a search for "|1|" does not hit "|12|".
  for (int16_t n = 1; n <= ptr_def_count(defs); ++n)
    ids += "|" + ptr_field_text(defs, ptr_def::id, n) + "|";
  const global_block *g = globals_block();
  for (int16_t n = 1; !ptr_field_text(defs, ptr_def::user_default_user, n).empty();) {
    const std::string id = ptr_field_text(defs, ptr_def::user_default_id, n);
    if (ids.find("|" + id + "|") == std::string::npos ||
        (ptr_field_text(defs, ptr_def::user_default_user, n) == g->user_name &&
         ptr_field_text(defs, ptr_def::user_default_station, n) == g->station_id)) {
      ptr_def_erase_user_default(defs, n);
      continue;
    }
    ++n;
  }
  int32_t id = ptr_field_number(defs, ptr_def::id, k);
  // Marking the default box gives the definition a new id even when it had one, so per-user
  // entries that name the old id no longer point at it.
  if (!id || marked(p::is_default)) id = ptr_def_new_id();
  if (marked(p::is_default)) {
    acc_station_set("DEFAULT PRINTER", std::to_string(id).c_str());
    // The stored setting and the list's copy are changed together, here and below, because
    // load_into goes by the list's copy when it sets the default bit.
    l.default_printer_id = id;
  } else if (!is_other_definition(defs, k, l.default_printer_id)) {
    acc_station_set("DEFAULT PRINTER", "");
    l.default_printer_id = 0;
  }
  // The typed description is taken over only now, after both searches. The definition and the list
  // entry below read it from the block.
  ptr_copy(ps->description, sizeof ps->description, value(p::description));
  definition_from_screen(defs, k, ps, id);
  if (printer_entry *e = ptr_entry(l.cur_printer)) {
    entry_from_screen(*e, ps);
    ptr_copy(e->name, sizeof e->name, ptr_without_session(value(p::device)));
    e->attributes = ps->attributes;
    e->definition_id = id;
    e->exists = 0;
    // A context made with the former settings must not be used for the new ones.
    e->cached_dc = nullptr;
  }
  // The name or description may have changed, so the order no longer holds; ptr_pick_list sorts
  // again when it finds this 0.
  l.sorted = 0;
  const bool hiding = store_hiding(ptr_without_session(value(p::device)));
  if (existed) ptr_def_log(db, ptr_log_changed, before, ptr_def_log_texts(defs, k));
  rcwrtd(db, defs);
  if (hiding) {
    // The list is dropped because the set of hidden printers has changed.
    ps->show_all = 0;
    ptr_list_drop();
  }
  unlight(ps);
  msg_status("Printer Settings Were Saved", 12, 20, 1);
  values.settings_changed = 0;
  values.saved_checksum = ptr_setup_checksum();
  if (marked(p::hide)) put(p::hide, "");
  reselect(ptr_opt_no_system | ptr_opt_same_device | ptr_opt_by_name, ps->description);
}

// Apply: the screen's values for the rest of the run, nothing stored.
void apply(printer_state *ps, bool with_entry) {
  printer_list &l = ptr_list_now();
  ptr_copy(ps->description, sizeof ps->description, value(p::description));
  // Without with_entry only the block takes the values, which is how the two list buttons keep
  // what was typed while another printer is being picked.
  printer_entry *e = with_entry ? ptr_entry(l.cur_printer) : nullptr;
  if (with_entry && !e) {
    printer_entry fresh{};
    l.cur_printer = uint16_t(ptr_list_add(fresh));
    e = ptr_entry(l.cur_printer);
  }
  ps->paper_length = uint16_t(str_to_int(value(p::length).c_str()));
  ps->paper_width = uint16_t(str_to_int(value(p::width).c_str()));
  // Bits are added, not replaced. The Apply button zeroes ps->attributes beforehand so that
  // unmarked boxes take effect.
  ps->attributes |= attributes_from_screen();
  if (ps->attributes & ptr_attr_default)
    for (printer_entry &x : l.entries) x.attributes &= ~ptr_attr_default;
  if (e) {
    entry_from_screen(*e, ps);
    // An id is needed even though nothing is stored: default_printer_id names a printer by id, and
    // 0 there means no default.
    if (!e->definition_id) e->definition_id = ptr_def_new_id();
    if (marked(p::is_default))
      l.default_printer_id = e->definition_id;
    else if (l.default_printer_id == e->definition_id)
      l.default_printer_id = 0;
    e->attributes = ps->attributes;
  }
  l.sorted = 0;
}

void close_screen(printer_state *ps) {
  popscreen();
  // With setup_loaded at 0, the next button_release fills the screen before it acts.
  ps->new_definition = ps->hot_button = ps->setup_loaded = 0;
}

void reset(PWS *w, printer_state *ps) {
  ps->attributes = 0;
  // The report's functions may be missing, so the pointer is tested before the call.
  if (const ptr_report_calls calls = ptr_report(); calls.set_report_font)
    calls.set_report_font("", ps->default_font_size, ps->device_name);
  ps->paper_bin[0] = ps->font_name[0] = ps->station_id[0] = ps->description[0] = 0;
  ps->paper_length = 1100;
  ps->paper_width = 850;
  // Zero means not set: load_checks then shows pitch 10, 6 lines per inch and an empty font size.
  ps->font_size = ps->lines_per_inch = ps->pitch = 0;
  memory_module *defs = ptr_one_of_a_kind(w, ptr_definitions_slot);
  // A number other than 0 keeps load_checks from falling back to entry 1 while the emptied block
  // is shown. It is set to 0 again afterwards.
  ptr_list_now().cur_printer = uint16_t(ptr_def_count(defs) + 1);
  if (defs) sb_free_module(defs);
  // Stops load_checks from loading a list entry over the fields just emptied.
  ps->keep_screen = 1;
  load_checks();
  ps->keep_screen = 0;
  ptr_list_now().cur_printer = 0;
  if (!ps->printer_name[0]) reselect(ptr_opt_default, "");
  unlight(ps);
  ps->setup_loaded = 0;
  // Makes the next SAVE take the description from the prompt before it searches, since the block's
  // own has been emptied.
  ps->new_definition = 1;
}

// The list entry of a deleted definition: a plain printer again, measured from the device.
void make_plain(printer_entry &e) {
  e.description[0] = e.station_id[0] = e.paper_bin[0] = e.font[0] = 0;
  e.attributes = 0;
  e.font_size = 0;
  e.cached_dc = nullptr;
  e.copies = 1;
  // The same values that load_into puts in for fields left at zero.
  e.lines_per_inch = 6;
  e.pitch = 10;
  e.font_quality = 3;
  e.font_width = e.font_weight = 5;
  // ptr_open_device measures entries with saved at 0, so the page follows the device again.
  e.saved = 0;
  e.definition_id = 0;
  ptr_page_metrics mm{};
  // When measuring fails, the margins and paper size stay as they were.
  if (ptr_current_backend().measure(e.device, &mm)) {
    // A resolution that is not positive is replaced by 300, which also rules out a division by
    // zero. At 300 dpi an offset of 75 units gives 75 * 100 / 300 = 25 hundredths of an inch, and
    // a length of 3300 gives 1100.
    const int32_t dx = mm.dpi_x > 0 ? mm.dpi_x : 300, dy = mm.dpi_y > 0 ? mm.dpi_y : 300;
    e.margin_top = e.margin_bottom = int16_t(int64_t(mm.offset_y) * 100 / dy);
    e.margin_left = e.margin_right = int16_t(int64_t(mm.offset_x) * 100 / dx);
    e.paper_length = uint16_t(int64_t(mm.physical_length) * 100 / dy);
    e.paper_width = uint16_t(int64_t(mm.physical_width) * 100 / dx);
  }
}

void do_delete(PWS *w, printer_state *ps) {
  // Deleting takes the operator right itself; unlike SAVE, it does not accept the supervisor
  // password.
  if (!is_sysop()) {
    msg_show(0, "You must be a SYSOP to delete.");
    reset(w, ps);
    return;
  }
  const int16_t db = db_of(w);
  // From here on, each early return has to free defs; the full path hands it to rcwrtd.
  memory_module *defs = rconel(db, ptr_definitions_slot);
  if (!defs) return;
  ps->font_size = 0;
  put(p::font_size, "");
  const std::string want = trimmed(ps->printer_name);
  int16_t k = 0;
  for (int16_t n = 1, count = ptr_def_count(defs); n <= count && !k; ++n)
    if (trimmed(ptr_field_text(defs, ptr_def::windows_name, n)) == want &&
        ptr_field_text(defs, ptr_def::description, n) == ps->description)
      k = n;
  if (!k) {
    sb_free_module(defs);
    msg_show(0, "This is a windows printer, not a Vanta\rprinter profile. It can't be deleted.");
    reset(w, ps);
    return;
  }
  if (!msg_ask(msg_framed, "Delete this printer description", 0, 0)) {
    sb_free_module(defs);
    return;
  }
  // The id and the log texts are read before the erase, as k no longer names this definition after
  // it. The id is needed below to remove defaults that point at it.
  const int32_t id = ptr_field_number(defs, ptr_def::id, k);
  ptr_def_log(db, ptr_log_deleted, ptr_def_log_texts(defs, k), {});
  ptr_def_erase(defs, k);
  printer_list &l = ptr_list_now();
  for (size_t i = 0; i < l.entries.size(); ++i) {
    printer_entry &e = l.entries[i];
    if (std::strcmp(e.device, ps->device_name) != 0 ||
        std::strcmp(e.description, ps->description) != 0)
      continue;
    const auto same_device = [&](size_t j) {
      return j < l.entries.size() && std::strcmp(l.entries[j].device, e.device) == 0;
    };
    bool other = same_device(i + 1);
    for (size_t j = 0; j < i && !other; ++j) other = same_device(j);
    // The entry is removed when another one for the same device was found; otherwise it is turned
    // into a plain printer, so the device stays in the list.
    if (!other) {
      make_plain(e);
    } else {
      e.cached_dc = nullptr;
      // After the erase the reference e no longer names this entry, so the context is cleared
      // before it and the loop is left right after.
      l.entries.erase(l.entries.begin() + long(i));
      // default_index counts from 1: erasing entries[2] clears a default index of 3.
      if (ps->default_index == int16_t(i + 1)) ps->default_index = 0;
      if (l.cur_printer > l.entries.size()) l.cur_printer = uint16_t(l.entries.size());
    }
    break;
  }
  char dflt[201] = "";
  acc_station_get("DEFAULT PRINTER", dflt, 200);
  // The test of id matters because an empty setting reads as 0 and would otherwise match a
  // definition without an id.
  if (id && std::atol(dflt) == id) acc_station_set("DEFAULT PRINTER", "");
  if (l.default_printer_id == id) l.default_printer_id = 0;
  const global_block *g = globals_block();
  // A computer without a station id is known by the user's name here.
  const std::string station = g->station_id[0] ? g->station_id : g->user_name;
  for (int16_t n = 1; !ptr_field_text(defs, ptr_def::user_default_user, n).empty();) {
    if (ptr_field_text(defs, ptr_def::user_default_station, n) == station &&
        ptr_field_number(defs, ptr_def::user_default_id, n) == id) {
      ptr_def_erase_user_default(defs, n);
      continue;
    }
    ++n;
  }
  rcwrtd(db, defs);
  l.sorted = 0;
  msg_status("Printer Definition Deleted", 12, 20, 1);
  reset(w, ps);
}

void set_station(printer_state *) {
  if (!is_sysop()) {
    msg_show(msg_plain | msg_stop,
             "You can't set or change Workstation ID unless you have SYSOP privilege.");
    return;
  }
  global_block *g = globals_block();
  // Copies of both ids are taken first: the next lines overwrite the global one, and now is needed
  // to put it back if storing fails.
  std::string now = g->station_id, next = value(p::station);
  const std::string q = "Current ID is {" + (now.empty() ? std::string("blank") : now) +
                        "}. Set the ID of this computer to {" +
                        (next.empty() ? std::string("blank") : next) + "}";
  if (msg_choose(msg_default_no | msg_yes_no, q.c_str(), 10, 4) != 1) return;
  // The station settings are kept per station id: the id goes where the new id's settings are
  // read from, and stays as it was when it cannot be stored.
  ptr_copy(g->station_id, sizeof g->station_id, next);
  if (acc_station_set("STATION ID", next.c_str()) != 0)
    ptr_copy(g->station_id, sizeof g->station_id, now);
}

// Pitch and lines per inch step through their values; check boxes set or clear their bits.
void other_prompt(PWS *w, printer_state *ps, int16_t n) {
  const int event = w->pmt_ctl.exit_code;
  // Keeps pitch and line spacing from stepping on every way out of the prompt. The check boxes
  // below do not depend on it.
  const bool acts = ps->key_toggle == 1 || (event >= 2 && event != 35);
  if (n == p::pitch || n == p::lpi) {
    if (!acts) return;
    static const uint16_t pitches[] = {10, 12, 15, 17}, lines[] = {6, 8, 10};
    const uint16_t *steps = n == p::pitch ? pitches : lines;
    const size_t count = n == p::pitch ? 4 : 3;
    uint16_t &v = n == p::pitch ? ps->pitch : ps->lines_per_inch;
    // The step starts from what the prompt shows, not from the block, so a typed value counts.
    const uint16_t cur = uint16_t(str_to_int(value(n).c_str()));
    size_t i = 0;
    while (i < count && steps[i] != cur) ++i;
    // The last value wraps to the first, and so does a value not in the table. For pitch, 12 is at
    // i = 1 and gives 15, 17 at i = 3 gives 10, and 11 is not found (i = 4) and gives 10.
    v = steps[i >= count - 1 ? 0 : i + 1];
    put(n, number_text(v));
    prompt(0x2000, uint16_t(n));
    values.settings_changed = 1;
    return;
  }
  if (marked(n)) {
    // Portrait and landscape exclude each other, so marking one drops the other's bit and empties
    // its box.
    if (n == p::portrait) {
      ps->attributes = (ps->attributes | 0x8) & ~ptr_attr_landscape;
      put(p::landscape, "");
      prompt(0x2000, p::landscape);
    } else if (n == p::landscape) {
      ps->attributes = (ps->attributes | ptr_attr_landscape) & ~0x8u;
      put(p::portrait, "");
      prompt(0x2000, p::portrait);
    }
    for (const check_bit &c : option_boxes)
      if (c.prompt == n) ps->attributes |= c.bit;
  } else {
    if (n == p::portrait || n == p::landscape) ps->attributes &= ~ptr_attr_landscape;
    for (const check_bit &c : option_boxes)
      if (c.prompt == n) ps->attributes &= ~c.bit;
    // Whatever stood there other than "X" is blanked, so the box looks as unmarked as it is
    // treated.
    put(n, "");
  }
  values.settings_changed = 1;
}

}  // namespace

ptr_setup_values &ptr_setup_now() {
  return values;
}

// Taken when the screen is filled and again at SAVE; a difference means there is something to
// store.
uint32_t ptr_setup_checksum() {
  static const int16_t weighted[] = {
      p::device,      p::lpi,     p::pitch,    p::top,       p::bottom,    p::left,
      p::right,       p::copies,  p::portrait, p::landscape, p::length,    p::width,
      p::description, p::station, p::bin,      p::font,      p::font_size, p::quality,
      p::font_width,  p::weight,  p::opt1,     p::opt4,      p::fit,       p::hide};
  uint32_t total = 0;
  for (size_t i = 0; i < sizeof weighted / sizeof weighted[0]; ++i) {
    std::string t = value(weighted[i]);
    if (weighted[i] == p::device) {
      // The part that names the remote session is cut off, so the same printer seen from another
      // session does not count as a change. If neither text is found, the whole name stays.
      const size_t from = t.find(" (FROM ");
      t = t.substr(0, from != std::string::npos ? from : t.find(" IN SESSION "));
    }
    // The weight is the place in the table, so exchanging the texts of two prompts, such as the
    // top and bottom margins, normally changes the total. The sum may wrap, which does not matter
    // for an equality test.
    total += str_checksum(t.c_str()) * uint32_t(i + 1);
  }
  return total;
}

namespace {

// The paper-bin list of prompt 39: the printer's bins, each its name, "[[", its number and
// "]]" (39 characters at most), in the printer's order; at most 60.
void fill_paper_bins(const printer_state *ps) {
  if (!ps->device_name[0]) return;
  ptr_bin bins[60];
  const int32_t n = ptr_driver_now()->bins(ps->device_name, bins, 60);
  // A negative answer leaves the present list alone, while 0 bins replaces it with an empty one.
  if (n < 0) return;
  std::string rows;
  // The second bound keeps the loop inside the array if the driver reports more bins than it was
  // given room for.
  for (int32_t i = 0; i < n && i < 60; ++i) {
    // strnlen covers a name that fills its array without a terminating zero. A bin named "Upper"
    // with number 2 becomes "Upper[[2]]".
    std::string row = std::string(bins[i].name, strnlen(bins[i].name, sizeof bins[i].name)) + "[[" +
                      std::to_string(bins[i].number) + "]]";
    if (row.size() > 39) row.resize(39);
    // The byte 0xFF separates rows, so it goes before each one but the first.
    if (i) rows += '\xFF';
    rows += row;
  }
  db_list_prompt(db_list_replace, p::bin, rows.c_str());
}

}  // namespace

extern "C" {

int32_t load_checks() {
  PWS *w = pws_preamble();
  trace_scope t(521);
  printer_state *ps = ptr_block(w);
  if (!ps) return 1;
  // button_release already holds this lock when it calls here, so the lock has to allow being
  // taken again by its holder.
  ptr_list_guard g;
  if (!ps->printer_name[0] || !ps->want_dc) {
    // Set before the selection, because ptr_apply_choice opens the printer only when want_dc is 1.
    ps->want_dc = 1;
    reselect(ptr_list_now().cur_printer ? ptr_opt_keep : ptr_opt_default, "");
  }
  printer_list &l = ptr_list_now();
  l.list_count = 0;
  values.settings_changed = 0;
  // The list may still be empty, so the entry fetched below can be null and is tested before use.
  if (!l.cur_printer) l.cur_printer = 1;
  if (ps->keep_screen != 1) ptr_load_entry(w, ps);
  const printer_entry *e = ptr_entry(l.cur_printer);
  fill_paper_bins(ps);
  if (ps->device_name[0]) put(p::device, ps->device_name);
  put(p::description, ps->description);
  // An entry without a station shows this computer's id, unless the show-all box is marked; then
  // the prompt stays empty.
  put(p::station,
      ps->station_id[0] || marked(p::show_all) ? ps->station_id : globals_block()->station_id);
  const uint32_t a = ps->attributes;
  // The attribute bits win over the stored number, which is used when no pitch bit is set; 10 is
  // the last resort.
  put(p::pitch, a & ptr_attr_pitch12   ? "12"
                : a & ptr_attr_pitch15 ? "15"
                : a & ptr_attr_pitch17 ? "17"
                : ps->pitch            ? number_text(ps->pitch)
                                       : "10");
  put(p::lpi, a & ptr_attr_lpi8    ? "8"
              : a & ptr_attr_lpi10 ? "10"
              : ps->lines_per_inch ? number_text(ps->lines_per_inch)
                                   : "6");
  // Emptied first, so that marks left from the previous printer do not stay. The hide box starts
  // out unmarked for every printer.
  for (int16_t n : {p::hide, p::is_default, p::portrait, p::landscape}) put(n, "");
  for (const check_bit &c : option_boxes) put(c.prompt, a & c.bit ? "X" : "");
  // Landscape wins when both bits are set.
  if (a & ptr_attr_landscape)
    put(p::landscape, "X");
  else if (a & 0x8)
    put(p::portrait, "X");
  // One missing dimension replaces both, so a width is not paired with a length from another
  // paper.
  if (!ps->paper_length || !ps->paper_width) {
    ps->paper_length = 1100;
    ps->paper_width = 850;
  }
  put(p::length, ps->paper_length ? number_text(ps->paper_length) : "00");
  put(p::width, ps->paper_width ? number_text(ps->paper_width) : "00");
  put(p::bin, ps->paper_bin);
  put(p::font, ps->font_name);
  put(p::font_size, ps->font_size ? number_text(ps->font_size) : "");
  const bool saved = e && e->saved == 1;
  const int16_t margins[][2] = {{p::top, ps->margin_top},
                                {p::bottom, ps->margin_bottom},
                                {p::left, ps->margin_left},
                                {p::right, ps->margin_right}};
  // A margin of 0 or less shows as "00" when the entry was saved that way and as 25 hundredths
  // when it was not, so a deliberate zero margin is not replaced.
  for (const auto &m : margins) put(m[0], m[1] > 0 ? number_text(m[1]) : saved ? "00" : "25");
  put(p::copies, number_text(ps->copies > 0 ? ps->copies : 1));
  if (a & ptr_attr_default) put(p::is_default, "X");
  put(p::quality, number_text(ps->font_quality ? ps->font_quality : 3));
  put(p::font_width, number_text(ps->font_width ? ps->font_width : 5));
  put(p::weight, number_text(ps->font_weight ? ps->font_weight : 5));
  redisplay();
  // Both sums are taken after the last prompt is filled; taken earlier, the filling itself would
  // look like the user's change.
  ps->screen_total = screen_total();
  values.saved_checksum = ptr_setup_checksum();
  ps->setup_loaded = 1;
  return 1;
}

int32_t button_release() {
  PWS *w = pws_preamble();
  trace_scope t(524);
  printer_state *ps = ptr_block(w);
  if (!ps) return handled;
  ptr_list_guard g;
  if (!ps->setup_loaded) load_checks();
  printer_list &l = ptr_list_now();
  l.list_count = 1;
  // Copied because func_arg is emptied at the end, and the choice of branch should not depend on
  // what the calls below do to it.
  const std::string word = w->func_arg;
  const int16_t current = int16_t(w->cur_prompt.load());
  const auto load_index = [&](int index) {
    l.cur_printer = uint16_t(index);
    ps->keep_screen = 0;
    ps->want_dc = 1;
    reselect(ptr_opt_keep, "");
    load_checks();
    // Read back from cur_printer, as the selection may have settled on another entry. NEXT and
    // PREV count from this value.
    ps->selected_index = int16_t(l.cur_printer);
  };
  if (word == "SAVE") {
    do_save(w, ps);
  } else if (word == "QUIT" || w->pmt_ctl.exit_code == 6 ||
             (w->pmt_ctl.exit_code == 14 && w->pmt_ctl.end_key == 319)) {
    close_screen(ps);
  } else if (word == "TEMPORARY") {
    // apply adds bits to what is there, so the old ones go first.
    ps->attributes = 0;
    apply(ps, true);
    reselect(ptr_opt_keep, ps->description);
    // Closed last: apply reads the prompts of the screen that this pops.
    close_screen(ps);
  } else if (word == "OURDIR" || word == "WINDIR") {
    const uint16_t keep_cur = l.cur_printer;
    l.cur_printer = 0;
    apply(ps, false);
    l.cur_printer = keep_cur;
    if (word == "OURDIR") {
      char kept[260];
      ptr_copy(kept, sizeof kept, ps->printer_name);
      ps->printer_name[0] = 0;
      ps->want_dc = 1;
      reselect(0, "");
      load_checks();
      // If nothing was chosen, the former name comes back, so the block is not left without a
      // printer.
      if (!ps->printer_name[0]) ptr_copy(ps->printer_name, sizeof ps->printer_name, kept);
    } else {
      char kept[40];
      ptr_copy(kept, sizeof kept, ps->description);
      ps->printer_name[0] = 0;
      // Set only around the selection; ptr_apply_choice reads it when it decides whether the
      // choice came from a list.
      ps->pick_windows = 1;
      reselect(0, "");
      if (!ps->description[0]) ptr_copy(ps->description, sizeof ps->description, kept);
      ps->pick_windows = 0;
      load_checks();
    }
  } else if (word == "NEXT" || word == "PREV") {
    const int step = word == "NEXT" ? 1 : -1;
    const int index = ps->selected_index + step;
    const int count = int(l.entries.size());
    // At either end nothing is loaded and the screen stays. With 3 entries and the third selected,
    // NEXT gives 4, so cur_printer becomes 3.
    if (index > count) {
      l.cur_printer = uint16_t(count);
    } else if (index < 1) {
      l.cur_printer = 1;
    } else {
      load_index(index);
    }
  } else if (word == "RESET") {
    msg_status("Printer Def Reset", 12, 20, 1);
    reset(w, ps);
  } else if (word == "DELETE") {
    do_delete(w, ps);
  } else {
    if (word == "SETSTATION") set_station(ps);
    if (word == "OTHER" || current == p::other) {
      device_settings_screen();
    } else if (current) {
      other_prompt(w, ps, current);
    }
  }
  // Common end.
  w->func_arg[0] = 0;
  w->pws_flags1.fetch_or(pws1_stay);
  // Bit 0x10 is kept from the earlier flags; the rest is replaced by the current attributes.
  ps->print_flags = (ps->print_flags & 0x10) | ps->attributes;
  w->cur_prompt = p::hot_key;
  // The screen differs from what load_checks last filled in, so contexts made for this device and
  // description are out of date. A branch that ran load_checks has renewed the sum and normally
  // drops nothing here.
  if (screen_total() != ps->screen_total)
    for (printer_entry &e : l.entries)
      if (std::strcmp(e.device, ps->device_name) == 0 &&
          std::strcmp(e.description, ps->description) == 0)
        e.cached_dc = nullptr;
  return handled;
}

}  // extern "C"
