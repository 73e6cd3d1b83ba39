// Printer selection: ptr_select's frame (the list's lock, the block, busy), the show-all view,
// the default index and the choice by mode: kept, default, printer type, name, automatic or the
// pick list; then the choice is applied (select_apply.cpp).
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "platform/print/print_job.h"
#include "printer_list.h"
#include "select.h"

namespace {

constexpr int32_t out_text_max = 198;   // characters the caller's buffer receives
constexpr int16_t defaults_slot = 10;   // the System Defaults record
constexpr int16_t show_all_prompt = 7;  // the set-up screen's Show All Printers check box

int32_t field_number(memory_module *r, int16_t field, int16_t element) {
  return ptr_field_number(r, field, element);
}

bool valid(int index) {
  return ptr_entry(index) != nullptr;
}

// The attribute bit a "type=" number stands for.
uint32_t type_bit(long n) {
  switch (n) {
    case 2:
      return 0x8000;
    case 3:
      return 0x10000;
    case 4:
      return 0x20000;
    case 5:
      return 0x80000;
    case 6:
      return 0x100000;
    case 7:
      return 0x200000;
    case 8:
      return 0x400000;
    case 9:
      return 0x800000;
    case 10:
      return 0x1000000;
    case 11:
      return 0x80000;
    case 12:
      return 0x2000000;
    case 13:
      return 0x4000000;
    default:
      return ptr_attr_default;
  }
}

// The number after "type=" or "type =" (any case; one blank after the "=" skipped) -> false
// when the text has neither.
bool type_number(const char *text, long *n) {
  const std::string u = ptr_upper(text);
  const size_t a = u.find("TYPE="), b = u.find("TYPE =");
  if (a == std::string::npos && b == std::string::npos) return false;
  size_t after = a <= b ? a + 5 : b + 6;
  if (after < u.size() && u[after] == ' ') ++after;
  *n = std::strtol(u.c_str() + after, nullptr, 10);
  return true;
}

// The default choice: the last selection here, the station's default, else the printer whose
// name (remote-desktop suffix cut) is the print system's default's, else entry 1.
void default_choice(ptr_run &r) {
  printer_list &l = ptr_list_now();
  printer_state *ps = r.ps;
  l.cur_printer = uint16_t(valid(ps->selected_index)  ? ps->selected_index
                           : valid(ps->default_index) ? ps->default_index
                                                      : 0);
  if (l.cur_printer) return;
  const bool no_system = r.options & ptr_opt_no_system;
  if (!no_system) {
    const std::string name = ptr_current_backend().default_printer();
    ptr_copy(ps->printer_name, sizeof ps->printer_name, name);
    ptr_copy(ps->device_name, sizeof ps->device_name, name);
  }
  const std::string want = ptr_without_session(ps->printer_name);
  for (size_t i = 0; i < l.entries.size(); ++i) {
    const printer_entry &e = l.entries[i];
    if (!ptr_same_nocase(want, ptr_without_session(e.name))) continue;
    if (no_system && std::strcmp(e.description, ps->description) != 0) continue;
    l.cur_printer = uint16_t(i + 1);
    return;
  }
  l.cur_printer = l.entries.empty() ? 0 : 1;
}

// The station's default in the list: the entry of its definition id, else the print system's
// default printer by name (which is then marked default).
void find_default_index(printer_state *ps) {
  printer_list &l = ptr_list_now();
  ps->default_index = 0;
  if (l.default_printer_id) {
    for (size_t i = 0; i < l.entries.size(); ++i)
      if (l.entries[i].definition_id == l.default_printer_id) {
        ps->default_index = int16_t(i + 1);
        return;
      }
  }
  const std::string name = ptr_current_backend().default_printer();
  if (name.empty()) return;
  for (size_t i = 0; i < l.entries.size(); ++i)
    if (name == l.entries[i].name) {
      ps->default_index = int16_t(i + 1);
      l.entries[i].attributes |= ptr_attr_default;
      return;
    }
}

// The show-all view: every saved definition of every station, each marked with whether its
// printer is there.
void build_show_all(ptr_run &r) {
  printer_list &l = ptr_list_now();
  if (!l.show_all_warned) {
    l.show_all_warned = 1;
    msg_show(msg_refusal,
             "You have checked the Show All Printers checkbox.\rYou will see ALL Vanta printer "
             "definitions for all users\rand workstations. Some of these printers don't\rbelong "
             "to you, and they will fail if you attempt to\rprint to them.");
  }
  const std::string system_default =
      l.default_printer_id ? std::string() : ptr_current_backend().default_printer();
  std::vector<ptr_backend_printer> there;
  ptr_current_backend().printers(&there);
  l.entries.clear();
  l.cur_printer = 0;
  l.sorted = 0;
  l.built = 1;
  memory_module *defs = ptr_one_of_a_kind(r.w, ptr_definitions_slot);
  if (!defs) return;
  for (int16_t k = 1; k < 32767; ++k) {
    const std::string windows_name = ptr_field_text(defs, 10, k);
    if (windows_name.empty()) break;
    printer_entry e = ptr_definition_entry(defs, k);
    e.saved = 1;
    e.exists = 0;
    for (const ptr_backend_printer &p : there)
      if (ptr_same_nocase(p.name, windows_name)) e.exists = 1;
    const bool is_default = l.default_printer_id ? l.default_printer_id == e.definition_id
                                                 : windows_name == system_default;
    e.attributes = is_default ? e.attributes | ptr_attr_default : e.attributes & ~ptr_attr_default;
    ptr_list_add(e);
    ++l.list_count;
  }
  sb_free_module(defs);
  ptr_list_sort();
}

// The station's default font size: System Defaults field 2 element 51, 12 when none.
uint16_t default_font_size(PWS *w) {
  memory_module *defs = ptr_one_of_a_kind(w, defaults_slot);
  const int32_t n = defs ? field_number(defs, 2, 51) : 0;
  if (defs) sb_free_module(defs);
  return n > 0 ? uint16_t(n) : 12;
}

// Step 8: the choice by mode -> 1 when it goes on to be applied, 0 when the selection ends
// with result 0.
int choose(ptr_run &r) {
  printer_list &l = ptr_list_now();
  printer_state *ps = r.ps;
  long type = 0;
  if (r.options & ptr_opt_keep) {
    if (!valid(l.cur_printer)) default_choice(r);
  } else if (r.options & ptr_opt_default) {
    default_choice(r);
  } else if (type_number(r.text, &type)) {
    const uint32_t bit = type_bit(type);
    const printer_entry *cur = ptr_entry(l.cur_printer);
    if (!cur || !(cur->attributes & bit)) {
      int found = 0;
      for (size_t i = 0; i < l.entries.size() && !found; ++i)
        if (l.entries[i].attributes & bit) found = int(i + 1);
      if (found) {
        l.cur_printer = uint16_t(found);
      } else if (bit != ptr_attr_default) {
        default_choice(r);
      }
    }
  } else if ((r.options & ptr_opt_by_name) && r.text[0]) {
    const std::string text = r.text;
    const size_t comma = text.find(',');
    const std::string description = text.substr(0, comma);
    std::string device = comma == std::string::npos ? text : text.substr(comma + 1);
    device.erase(0, device.find_first_not_of(' '));
    auto counts = [&](const printer_entry &e) {
      return !(r.options & ptr_opt_same_device) || std::strcmp(e.device, ps->device_name) == 0;
    };
    auto named = [&] {
      int found = 0;
      for (size_t i = 0; i < l.entries.size() && !found; ++i)
        if (ptr_same_nocase(description, l.entries[i].description) && counts(l.entries[i]))
          found = int(i + 1);
      for (size_t i = 0; i < l.entries.size() && !found; ++i)
        if (ptr_same_nocase(device, l.entries[i].device) && counts(l.entries[i]))
          found = int(i + 1);
      // "PDF" (the destinations "E" and "A" name it so) is the built-in PDF printer when no
      // printer is defined by that name.
      if (ptr_same_nocase(device, "PDF"))
        for (size_t i = 0; i < l.entries.size() && !found; ++i)
          if (ptr_same_nocase(prn_pdf_printer, l.entries[i].device) && counts(l.entries[i]))
            found = int(i + 1);
      return found;
    };
    int found = named();
    if (!found && !ps->show_all && !ps->in_setup_screen) {
      // The print server's queues may have changed since the list was made: it is made again
      // once, the current printer kept by its device.
      const printer_entry *cur = ptr_entry(l.cur_printer);
      const std::string kept = cur ? cur->device : "";
      ptr_list_drop();
      ptr_list_now();
      ptr_list_sort();
      for (size_t i = 0; i < l.entries.size() && !kept.empty(); ++i)
        if (kept == l.entries[i].device) l.cur_printer = uint16_t(i + 1);
      ps->selected_index = int16_t(l.cur_printer);
      find_default_index(ps);
      found = named();
    }
    if (found) {
      const printer_entry &e = *ptr_entry(found);
      ptr_copy(r.text, out_text_max + 1, e.device);
      ptr_copy(ps->description, sizeof ps->description, e.description);
      ps->selected_index = int16_t(found);
      l.cur_printer = uint16_t(found);
    } else {
      if (r.options & ptr_opt_say_missing) {
        const std::string said = "Vanta could not find the printer named\r\t" + text +
                                 "\rDefine a Vanta printer of that name.";
        msg_show(msg_refusal, said.c_str());
      }
      if (!valid(l.cur_printer)) return 0;
    }
  } else if ((r.options & ptr_opt_auto) || (r.pick_mode == 0 && ps->pick_windows == 0)) {
    if (!valid(l.cur_printer)) default_choice(r);
  } else {
    return ptr_pick_list(r);
  }
  return 1;
}

int32_t select_printer(ptr_run &r) {
  PWS *w = r.w;
  printer_state *ps = r.ps;
  ps->in_setup_screen = std::strcmp(get_screen_name(0), "PRINTERS") == 0 ? 1 : 0;
  ps->default_font_size = default_font_size(w);
  printer_list &l = ptr_list_now();
  if (ps->in_setup_screen) {
    if (ptr_prompt_text(show_all_prompt) == "X") {
      ps->show_all = 1;
      build_show_all(r);
    } else if (ps->show_all) {
      ps->show_all = 0;
      ptr_list_build();
    }
  }
  if (!l.sorted) {
    trace_scope t(ptr_trace::sort_list);
    ptr_list_sort();
  }
  find_default_index(ps);
  r.pick_mode = ps->pick_for_lookup == 1 ? 2 : std::strcmp(w->func_arg, "OURDIR") == 0 ? 1 : 0;
  if (!choose(r)) return 0;
  return ptr_apply_choice(r);
}

}  // namespace

extern "C" {

int32_t ptr_select(char *text, uint32_t options, uint32_t, uint32_t) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(ptr_trace::select);
  ptr_list_guard g;
  printer_state *ps = ptr_block(w);
  if (!ps) return 0;
  if (!ps->page_record) ps->page_record = rctmp();
  // A child's block copied while its parent selected carries the parent's busy.
  if (ps->busy && ps->busy_pws && ps->busy_pws != w) ps->busy = 0;
  if (ps->busy) return 0;
  ps->busy = 1;
  ps->busy_pws = w;
  char none[out_text_max + 2] = "";
  ptr_run r{w, ps, text ? text : none, options, 0};
  const int32_t result = select_printer(r);
  ps->busy = 0;
  ps->busy_pws = nullptr;
  return result;
}

}  // extern "C"
