// The name lookups at a prompt: getnam and its typed wrappers for customers, vendors and
// employees, and the card prompt functions. The results go to the caller through the global
// block's lookup bits and the stay bit of the work space.
#include <cctype>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/input.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "get/accounts.h"
#include "get/names.h"

namespace {

constexpr uint16_t event_esc = 6;
constexpr uint16_t key_star = '*';
// Bit of the global block's system flags: the lookups show the requested kind first.
constexpr uint32_t sys_kind_first = 0x40000;
// Every one of these lets a failed lookup leave the cursor free.
constexpr uint32_t no_hold =
    get_nam_stop_at_2 | get_nam_quiet | get_nam_no_fail | get_nam_no_fail_hold;

memory_module *const running_screen = nullptr;  // screen slot 0: the running screen's values

// Only capitals match, which is enough because getnam upper-cases the text first. The -1 also
// answers the 0 that getnam passes when nothing follows the slash.
int32_t kind_of_letter(char c) {
  switch (c) {
    case 'V':
      return get_kind_vendor;
    case 'C':
      return get_kind_customer;
    case 'E':
      return get_kind_employee;
    case 'S':
      return get_kind_fourth;
    default:
      return -1;
  }
}

// The dormant bit of the name's flag word that the warning tests, and its message.
const char *dormant_warning(memory_module *name, int32_t kind) {
  const uint16_t flags = static_cast<uint16_t>(fld_dint(name, -2, 2));
  // Each dormant bit counts only for the kind asked for, so a lookup of any other kind gives no
  // warning even when a bit is set.
  if (kind == get_kind_customer && (flags & get_name_customer_dormant))
    return "This customer is dormant.";
  if (kind == get_kind_vendor && (flags & get_name_vendor_dormant))
    return "This vendor is dormant.";
  return nullptr;
}

// The typed wrappers: getnam for one kind, the result kept as the prompt's 64-bit value.
int64_t typed_lookup(int32_t kind, const char *not_of_kind) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (w->pmt_ctl.end_key == key_star) {
    w->pmt_ctl.exit_code = 1;
    std::string t = get_prompt_text(w);
    get_put_prompt_text(w, t + "*");
  }
  const int64_t r = getnam(0, kind);
  if (get_ui_has(get_ui_wrong_kind)) {
    std::string m = get_prompt_text(w) + not_of_kind;
    if (m.size() > get_pattern_max) m.resize(get_pattern_max);
    msg_show(msg_note, m.c_str());
  }
  // Written after a failed lookup too: r is then 0 and replaces any address an earlier lookup left
  // in this line.
  fld_put_dint(running_screen, static_cast<int16_t>(w->cur_prompt.load()),
               static_cast<int16_t>(w->cur_line.load()), low_word(r), high_word(r));
  return r;
}

}  // namespace

void get_hold_or_release(PWS *w, bool stay) {
  if (stay) {
    w->pws_flags1 |= pws1_stay;
  } else {
    w->pws_flags1 &= ~pws1_stay;
    // An event still at 0 becomes 1 so that the cursor moves on; a code already there, such as Esc
    // or a leaving key, is kept.
    if (w->pmt_ctl.exit_code == 0) w->pmt_ctl.exit_code = 1;
  }
}

bool get_left_by_key(PWS *w, bool item_keys) {
  constexpr uint16_t event_leave = 14;  // the prompt is left by a key
  constexpr uint16_t key_f9 = 319;
  // Keys that leave a prompt without a lookup (unless pws4_leave_lookup); the item lookup's
  // two more.
  constexpr uint16_t leaving_keys[] = {312, 313, 316, 329, 330, 331, 332, 362};
  constexpr uint16_t item_keys_too[] = {333, 365};
  if (w->pmt_ctl.exit_code != event_leave) return false;
  const uint16_t key = w->pmt_ctl.end_key;
  // F9 is tested before pws4_leave_lookup, so it skips the lookup even when that flag makes the
  // other keys run one.
  if (key == key_f9) return true;
  if (w->pws_flags4 & pws4_leave_lookup) return false;
  for (uint16_t k : leaving_keys)
    if (key == k) return true;
  if (item_keys)
    for (uint16_t k : item_keys_too)
      if (key == k) return true;
  return false;
}

std::string get_prompt_text(PWS *w) {
  return get_element(running_screen, static_cast<int16_t>(w->cur_prompt.load()),
                     static_cast<int16_t>(w->cur_line.load()));
}

bool get_card_wanted(PWS *w, const std::string &text) {
  const bool shown = !(w->pws_flags12 & pws12_load_only) && w->pmt_ctl.exit_code != event_esc &&
                     !text.empty() && text != "(FIRST)" && text != "(LAST)" && text != "(ALL)";
  if (!shown && text.empty() && w->pmt_ctl.exit_code != 0) unhelp();
  // The failed bit is the one an earlier lookup left, so this must be asked before getnam runs
  // again and zeroes the bits.
  return shown && !get_ui_has(get_ui_failed);
}

void get_put_prompt_text(PWS *w, const std::string &text) {
  fld_put(running_screen, static_cast<int16_t>(w->cur_prompt.load()),
          static_cast<int16_t>(w->cur_line.load()), text.c_str());
}

extern "C" {

int64_t getnam(uint32_t flags, int32_t kind) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::name_lookup);
  get_data *b = get_block();
  if (!b) return 0;
  name_lookup l;
  l.w = w;
  l.b = b;
  l.flags = flags;
  l.kind = kind;
  const int16_t db = static_cast<int16_t>(db_current());
  if (!b->initialised) ini_G_get();
  b->name_kind = static_cast<int16_t>(kind);
  // Cleared before the key test, so a prompt left by a key ends with no bits set: it neither fails
  // nor holds the cursor.
  get_ui().store(0, std::memory_order_relaxed);
  const bool quiet = (flags & get_nam_quiet) != 0;
  int64_t result = 0;
  bool stay = false, typed = false;
  if (!get_left_by_key(w)) {
    if (w->pmt_ctl.end_key == key_star && !quiet) {
      get_put_prompt_text(w, "*");
      // Zeroed so that the same key press is not taken as a star again; the exit code of 1 keeps
      // the Esc test below from blocking the list.
      w->pmt_ctl.end_key = 0;
      w->pmt_ctl.exit_code = 1;
    }
    for (auto &h : b->scan_index) h = nullptr;
    std::string text = get_prompt_text(w);
    if (text.empty()) {
      if (!(flags & get_nam_no_fail)) get_ui_set(get_ui_failed);
    } else if (!get_open_names(db, &l.f)) {
      // Text was entered but the name files did not open: marking it typed lets the end of the
      // lookup set the failed bit.
      typed = true;
    } else {
      typed = true;
      text = get_upper_trimmed(text);
      get_put_prompt_text(w, text);
      if (quiet) {
        result = get_name_card(l, get_typed_search(l, text));
      } else {
        const bool star = !text.empty() && text.back() == '*';
        // The star is set aside because the cut at the slash would lose it. "SMI/V*" becomes
        // "SMI/V", is cut to "SMI" and gets its star back as "SMI*", which goes to the name list.
        if (star) text.pop_back();
        b->show_dormant = (w->pws_flags2 & pws2_show_dormant) ? 1 : 0;
        b->kind_mode =
            (globals_block()->system_flags & sys_kind_first) ? get_mode_kind : get_mode_all;
        if (const size_t slash = text.find('/'); slash != std::string::npos) {
          const int32_t k = kind_of_letter(slash + 1 < text.size() ? text[slash + 1] : 0);
          if (k > 0) {
            // The letter replaces the kind the caller asked for, so the wrong-kind check below
            // runs against the letter's kind.
            l.kind = k;
            b->name_kind = static_cast<int16_t>(k);
            b->kind_mode = get_mode_kind;
          } else {
            // A bare slash or an unknown letter lifts the kind filter and the dormant warning.
            // l.kind stays as it was, so a name of another kind is still marked wrong.
            b->kind_mode = get_mode_all;
            b->show_dormant = 1;
          }
          text.resize(slash);
        }
        if (star) text += '*';
        text = get_upper_trimmed(text);
        if (text.find_first_of("*?") != std::string::npos) {
          // On Esc no list opens: the result stays 0 and the lookup ends like one that found
          // nothing.
          if (w->pmt_ctl.exit_code != event_esc) result = get_name_card(l, get_name_list(l, text));
        } else {
          result = get_name_card(l, get_typed_search(l, text));
        }
      }
    }
    if (result) {
      if (memory_module *name = b->cur_rec) {
        // A name of the wrong kind is still returned; only the bits tell the caller, and the
        // failed bit holds the cursor unless get_nam_no_fail_hold is set.
        if (l.kind != get_kind_any && !get_name_is(name, l.kind))
          get_ui_set(get_ui_wrong_kind | get_ui_failed);
        if (!b->show_dormant) {
          if (const char *m = dormant_warning(name, l.kind)) msg_show(msg_notice, m);
        }
      }
    } else if ((flags & no_hold) != no_hold) {
      // Skipped only when all four no_hold bits are set together; with fewer of them, finding no
      // name holds the cursor.
      stay = true;
    }
    // The record left by the name card is owned here. It is freed after the checks that read it,
    // and the pointer is nulled so that the next lookup cannot free it twice.
    if (b->cur_rec) sb_free_module(b->cur_rec);
    b->cur_rec = nullptr;
    // A result alone is not success: a match that get_typed_search takes from several on Esc comes
    // back without the chosen bit and counts as failed.
    if (typed && !(flags & (get_nam_no_fail | get_nam_no_fail_hold)) && !get_ui_has(get_ui_chosen))
      get_ui_set(get_ui_failed);
  }
  stay = stay || (get_ui_has(get_ui_failed) && !(flags & get_nam_no_fail_hold));
  globals_block()->open_arg = 0;
  get_hold_or_release(w, stay);
  return result;
}

int64_t getap() {
  return typed_lookup(get_kind_vendor, " is not a vendor");
}

int64_t getar() {
  return typed_lookup(get_kind_customer, " is not a customer");
}

int64_t getemp() {
  return typed_lookup(get_kind_employee, " is not an employee");
}

void showname() {
  PWS *w = pws_preamble();
  get_data *b = get_block();
  if (!w || !b) return;
  const std::string text = get_prompt_text(w);
  if (!get_card_wanted(w, text)) return;
  // Remembers whether the flag was already set, so that the end clears it only if it was set here.
  const uint32_t had = w->pws_flags2 & pws2_no_add_name;
  w->pws_flags2 |= pws2_no_add_name;
  const char c = w->func_arg[0];
  const int32_t kind = c >= '0' && c <= '3' ? c - '0' : get_kind_any;
  b->card_no_wait = 1;
  getnam(0x22802, kind);
  b->card_no_wait = 0;
  if (!had) w->pws_flags2 &= ~pws2_no_add_name;
  // getnam writes its upper-cased text or search pattern into the prompt; the text the user had is
  // put back.
  get_put_prompt_text(w, text);
}

int32_t showname_emp() {
  get_data *b = get_block();
  if (!b) return 0;
  // Set only around the call, and reset even when showname returns early, so that later cards are
  // not taken for employee cards.
  b->employee_card = 1;
  showname();
  b->employee_card = 0;
  return 0;
}

}  // extern "C"
