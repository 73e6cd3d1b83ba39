// Drill-down links: the highlight of the link under the mouse, following a link into the screen
// of its document (only document types, only open databases), the "DO" actions a link may run
// and the visited list of a report.
#include "screen/mouse/drill_down.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "common/input.h"
#include "common/record.h"
#include "global_block.h"
#include "input/markup.h"
#include "platform/gfx/dc.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "report_blocks.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"
#include "screen/run/open_screen.h"
#include "screen/upper.h"

namespace {

// The document types a "DD" link may open; any other type names no document and is refused.
const char *const doc_types[] = {"AP", "AR",     "EMP",    "SI",      "PI",    "GJ",       "IC",
                                 "SO", "QO",     "PO",     "PJ",      "TT",    "CD",       "CR",
                                 "TJ", "ARMEMO", "APMEMO", "PROCESS", "BLEND", "CONTRACT", "HAYPI"};

// Guards both maps below. It is not recursive, so code that holds it must not call back into
// functions here that lock it.
std::mutex state_mutex;
// Keyed by the upper-cased action name, so lookups ignore case. The map is built on first use,
// which lets actions be registered during static initialisation too.
std::map<std::string, dd_do_fn> &do_actions() {
  static std::map<std::string, dd_do_fn> m;
  return m;
}
// Keyed by the work space the link was followed from. drill_open adds the entry before the linked
// screen opens and erases it when that screen returns.
std::map<const PWS *, dd_handover> &handovers() {
  static std::map<const PWS *, dd_handover> m;
  return m;
}

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// have above 0x7F.
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// max does not count the closing zero, so dst needs max + 1 bytes. Longer text is cut without
// notice.
void copy_max(char *dst, const std::string &src, size_t max) {
  const size_t n = std::min(src.size(), max);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

rpt_state *report_of(PWS *w) {
  return static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]);
}

// The line's text as the prompt holds it.
std::string line_text(PWS *w, uint16_t id, int16_t line) {
  if (!w->screen_data) return "";
  const char *t = fld_text(w->screen_data, static_cast<int16_t>(id), line > 0 ? line : 1);
  std::string s(t, std::strcspn(t, "\xFF"));
  if (s.size() > 1999) s.resize(1999);
  return s;
}

// Where the next link item of text starts at or after from ("{{DD" or ",DD="), npos when none.
size_t next_link(const std::string &text, size_t from) {
  // npos is the largest size_t, so the smaller of the two is the nearer match, and npos comes out
  // when neither form is found.
  const size_t a = text.find("{{DD", from), b = text.find(",DD=", from);
  return std::min(a, b);
}

// fetch_or returns the old word: the caller that finds bit 0 clear has taken the lock, another
// gets false at once. Nothing waits here.
bool try_print_lock(PWS *w) {
  return !(w->link_print_lock.fetch_or(1) & 1);
}
void print_unlock(PWS *w) {
  w->link_print_lock.fetch_and(~1u);
}

// Prints the link prompt's line again; with marker the first character of the shown link text
// becomes the highlight marker (markup_link_marker).
void print_line(PWS *w, const std::string &text, size_t marker_at, bool marker) {
  prompt_rec *p = pws_prompt_of(w, w->link_prompt);
  // The prompt is looked up before the lock is tried, so a missing prompt cannot leave the lock
  // taken. When a print is already running, this one is dropped, not queued.
  if (!p || !try_print_lock(w)) return;
  std::string t = text;
  if (marker && marker_at < t.size()) {
    // The marker overwrites one character of the copy, so the real one is kept in link_char.
    w->link_char = static_cast<unsigned char>(t[marker_at]);
    t[marker_at] = static_cast<char>(markup_link_marker);
  }
  const bool report = w->pws_flags3 & pws3_report_view;
  // Off a report, slot 3 of the colour set is the text and slot 1 the background; the current
  // prompt and the others have separate sets. A report page is plain black on white.
  const uint32_t *set = w->link_prompt == w->cur_prompt ? w->prompt_mask_set : w->display_mask_set;
  const uint32_t text_colour = report ? 0x000000 : set[3], back = report ? 0xFFFFFF : set[1];
  // A copy, so that the print cannot move the prompt's own mask.
  prompt_cell cell = p->mask;
  // Both words are kept whole and written back whole after the print, which also undoes other
  // changes made to them in between.
  const uint32_t f3 = w->pws_flags3, f5 = w->pws_flags5;
  w->pws_flags3 |= pws3_sel_repaint | pws3_no_box;
  w->pws_flags5 |= pws5_link_print;
  print_text_xyz(t.c_str(), text_colour, back, &cell);
  w->pws_flags3 = f3;
  w->pws_flags5 = f5;
  print_unlock(w);
}

struct found_link {
  size_t item;      // where the item starts
  size_t brace;     // the '{' of the shown text
  size_t end;       // after the closing '}'
  int left, right;  // pixel ends from the prompt's text origin
};

// Finds the parts of one link and its pixel span. For "{{DD=AR,123{Inv}" with item 0, the skip
// over "DD=" ends at 5, brace is 11 and end is 16, so the caller reads "AR,123" as the item and
// "Inv" as the shown text. False when a brace is missing; out is then left as it was.
bool measure_link(PWS *w, prompt_rec *p, const std::string &text, size_t item, found_link *out) {
  size_t v = item + 4;
  while (v < text.size() && (text[v] == ' ' || text[v] == '=' || text[v] == 'x' || text[v] == 'X'))
    ++v;
  const size_t brace = text.find('{', v);
  if (brace == std::string::npos) return false;
  size_t close = brace + 1;
  for (;;) {
    close = text.find('}', close);
    if (close == std::string::npos) return false;
    // A doubled "}}" does not close the shown text, so both characters are stepped over and the
    // search goes on.
    if (close + 1 < text.size() && text[close + 1] == '}') {
      close += 2;
      continue;
    }
    break;
  }
  prompt_cell cell = p->mask;
  // Each end is the measured width of the whole line up to that point, so markup earlier in the
  // line is measured the same way as when it is printed.
  const int left = measure_text_xyz(1, text.substr(0, brace).c_str(), &cell) + p->mask.edge_left;
  int right = measure_text_xyz(1, text.substr(0, close + 1).c_str(), &cell) + p->mask.edge_left;
  int l = left;
  // Equal ends mean the measure gave the link no width of its own. The left end then moves back by
  // the width of the shown text: both ends at 120 and a text 30 wide give 90 to 120.
  if (left == right)
    l -= measure_text_xyz(1, text.substr(brace + 1, close - brace - 1).c_str(), &cell);
  out->item = v;
  out->brace = brace;
  out->end = close + 1;
  out->left = l;
  out->right = right;
  return true;
}

}  // namespace

extern "C" {

// Splits "dma,db,prompt,line,rest" up to the first '}'. "12,3,4,1,a,b}" gives 12, 3, 4, 1 and the
// rest "a,b". out is reset even when the value is refused, and out->rest points into rest_buf,
// which must therefore outlive out.
int32_t dd_parse_value(const char *value, dd_link_value *out, char *rest_buf, int32_t rest_max) {
  if (!value || !out) return 0;
  *out = dd_link_value{0, 0, 0, 0, ""};
  std::string v(value);
  v = v.substr(0, v.find('}'));
  std::string fields[5];
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    // The fifth field looks for no comma, so it takes the remainder with its commas.
    const size_t comma = i < 4 ? v.find(',', at) : std::string::npos;
    fields[i] = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  const std::string dma = trim(fields[0]);
  // The first field must be digits alone: an empty one, a sign or a letter refuses the whole
  // value.
  if (dma.empty() || dma.find_first_not_of("0123456789") != std::string::npos) return 0;
  out->dma = sb_text_to_int64(dma.c_str());
  out->db = static_cast<int32_t>(sb_text_to_int64(fields[1].c_str()));
  out->prompt = static_cast<int32_t>(sb_text_to_int64(fields[2].c_str()));
  out->line = static_cast<int32_t>(sb_text_to_int64(fields[3].c_str()));
  if (rest_buf && rest_max > 0) {
    const size_t b = fields[4].find_first_not_of(' ');
    copy_max(rest_buf, b == std::string::npos ? "" : fields[4].substr(b),
             static_cast<size_t>(rest_max - 1));
    out->rest = rest_buf;
  }
  return 1;
}

int32_t dd_type_allowed(const char *type) {
  if (!type) return 0;
  const std::string t = upper(trim(type));
  for (const char *d : doc_types)
    if (t == d) return 1;
  return 0;
}

// Chooses the screen for a link by looking at its record. It starts from the type itself, so a
// record that can't be read still returns 1 with the type as the screen name. *dma may be changed
// to another record, so callers must use it as it stands afterwards. A refused type returns 0 and
// leaves out and *dma alone.
int32_t dd_resolve_type(const char *type, int64_t *dma, int32_t db, char *out, int32_t max) {
  if (!type || !dma || !out || max <= 0 || !dd_type_allowed(type)) return 0;
  std::string t = upper(trim(type)), screen_name = t;
  global_block *gb = globals_block();
  // A database outside 1 to gb_databases - 1 falls back to the current one, which keeps the
  // per-database arrays below in range.
  const int d = db > 0 && db < gb_databases ? db : db_current();
  const uint32_t lo = static_cast<uint32_t>(*dma), hi = static_cast<uint32_t>(*dma >> 32);
  auto flag_word = [](memory_module *r) {
    // Two raw bytes, low byte first: 0x20 then 0x01 gives 0x0120.
    const char *raw = fld_text(r, -14, 2);
    return static_cast<uint16_t>(static_cast<uint8_t>(raw[0]) |
                                 (static_cast<uint8_t>(raw[1]) << 8));
  };
  if (t == "AP" || t == "AR" || t == "EMP") {
    if (memory_module *r = rcred(static_cast<int16_t>(d), lo, hi)) {
      const uint16_t names = gb->std_files[gb_std_names].file_no[d];
      // A record of the names file opens as "NAME" when its field for the type (2 for AP, 1 for
      // AR, 3 for EMP) is 0. A record of another file keeps the type's screen, and its field 1
      // becomes the address to open.
      if (acc_rec_fileno(r) == names) {
        const int16_t f = t == "AP" ? 2 : t == "AR" ? 1 : 3;
        if (fld_dint(r, f, 1) == 0) screen_name = "NAME";
      } else {
        *dma = fld_dint(r, 1, 1);
      }
      sb_free_module(r);
    }
  } else if (t == "PI" || t == "SI") {
    const int g = t == "PI" ? gb_std_purchase_inv : gb_std_sales_inv;
    const uint16_t file = gb->std_files[g].file_no[d];
    if (memory_module *r = rcredf(static_cast<int16_t>(d), lo, hi, file)) {
      const uint16_t flags = flag_word(r);
      // Either bit is enough, and this test comes first: a PI record with 0x8020 opens "APMEMO",
      // not "HAYPI".
      if (flags & 0x120)
        screen_name = t == "PI" ? "APMEMO" : "ARMEMO";
      else if (t == "PI" && (gb->install_flags & gb_install_hay) && (flags & 0x8000))
        screen_name = "HAYPI";
      sb_free_module(r);
    }
  } else if (t == "GJ" || t == "IC") {
    if (memory_module *r = rcred(static_cast<int16_t>(d), lo, hi)) {
      if (gb->install_flags & gb_install_seed) {
        // A journal entry of a process: the process record of the same key decides.
        memory_module *use = r;
        bool found = acc_rec_is(lo, hi, r, "PROCESS") != 0;
        auto *h = static_cast<memory_module *>(gb->std_files[gb_std_journal_entry].index[0][d]);
        if (!found && h && ix_handle_desc(h)) {
          // The key is the text of field 1 up to 0xFF, cut to 199 characters or the index's key
          // length if that is shorter. The rest of the element stays zero.
          const char *key = fld_text(r, 1, 1);
          uint8_t element[512] = {};
          const size_t n =
              std::min<size_t>(std::strcspn(key, "\xFF"),
                               std::min<size_t>(199, ix_desc_key_length(ix_handle_desc(h))));
          std::memcpy(element, key, n);
          const int64_t ml = ixexac(static_cast<int16_t>(d), h, element);
          if (ml) {
            if (memory_module *p = rcred(static_cast<int16_t>(d), static_cast<uint32_t>(ml),
                                         static_cast<uint32_t>(ml >> 32))) {
              // r is not freed here because its flags are still read below; the two records are
              // freed separately.
              use = p;
              *dma = ml;
              found = true;
            }
          }
        }
        if (found) screen_name = str_list_has(fld_text(use, 69, 1), "0,B") ? "BLEND" : "PROCESS";
        if (use != r) sb_free_module(use);
      }
      const char *raw = fld_text(r, -2, 2);
      // Read from the link's own record and tested last, so "IC" replaces a process or blend
      // screen chosen above.
      if (static_cast<uint8_t>(raw[0]) & 0x10) screen_name = "IC";
      sb_free_module(r);
    }
  } else if (t == "CONTRACT" && (gb->install_flags & gb_install_seed)) {
    if (memory_module *r = rcred(static_cast<int16_t>(d), lo, hi)) {
      screen_name = acc_rec_fileno(r) == gb->std_files[gb_std_contracts].file_no[d]
                        ? "AP MULTI CONTRACT"
                        : "SALES CONTRACT";
      sb_free_module(r);
    }
  } else if (t == "PO" && (gb->install_flags & gb_install_seed)) {
    if (memory_module *r = rcred(static_cast<int16_t>(d), lo, hi)) {
      if (str_list_has(fld_text(r, 78, 1), "5")) screen_name = "GROWER CONTRACT";
      sb_free_module(r);
    }
  }
  copy_max(out, screen_name, static_cast<size_t>(max - 1));
  return 1;
}

// Returns 1 when the entry was added. 0 means no state, an entry already listed or a full list, so
// the list holds no duplicates and stops growing at rpt_visited_max.
int32_t dd_visit(rpt_state *state, uint64_t entry) {
  if (!state || dd_visited(state, entry) || state->visited_count >= rpt_visited_max) return 0;
  state->visited[state->visited_count++] = entry;
  return 1;
}

int32_t dd_visited(const rpt_state *state, uint64_t entry) {
  if (!state) return 0;
  for (uint16_t i = 0; i < state->visited_count && i < rpt_visited_max; ++i)
    if (state->visited[i] == entry) return 1;
  return 0;
}

// A null fn removes the action, and registering a name again replaces its function.
int32_t dd_register_do_action(const char *action, dd_do_fn fn) {
  if (!action || !*action) return 0;
  std::lock_guard<std::mutex> lock(state_mutex);
  if (fn)
    do_actions()[upper(action)] = fn;
  else
    do_actions().erase(upper(action));
  return 1;
}

// Splits the command at its first space or comma: "print 5,2" runs PRINT with "5,2". One separator
// is dropped, so a second space stays in the argument. The result 1 says that the action was
// called, not how it ended.
int32_t dd_run_do(const char *command) {
  if (!command) return 0;
  const std::string c(command);
  const size_t a = c.find_first_not_of(' ');
  if (a == std::string::npos) return 0;
  const size_t e = c.find_first_of(" ,", a);
  const std::string action = upper(c.substr(a, e == std::string::npos ? std::string::npos : e - a));
  std::string argument = e == std::string::npos ? "" : c.substr(e + 1);
  dd_do_fn fn = nullptr;
  {
    // Only the lookup is locked. The function runs after the lock is gone, so an action may itself
    // register actions.
    std::lock_guard<std::mutex> lock(state_mutex);
    auto it = do_actions().find(action);
    if (it != do_actions().end()) fn = it->second;
  }
  // The name must be letters, digits or '_', and the argument free of control characters. A
  // registered action is refused as well when its argument fails this.
  bool clean = !action.empty();
  for (char ch : action)
    clean = clean && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
  for (char ch : argument) clean = clean && static_cast<unsigned char>(ch) >= 0x20;
  if (!fn || !clean) {
    // The refused name comes from link text, so the message shows at most 30 characters of it,
    // with control characters turned into '?'.
    std::string shown = action.substr(0, 30);
    for (char &ch : shown)
      if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
    msg_show(msg_query | msg_caution, ("?Unknown link action " + shown).c_str());
    return 0;
  }
  fn(action.c_str(), argument.c_str());
  return 1;
}

// The result points into the map, not to a copy. It may be used only while the parent's linked
// screen is running, as drill_open erases the entry afterwards.
const dd_handover *dd_current_handover(const PWS *parent) {
  std::lock_guard<std::mutex> lock(state_mutex);
  auto it = handovers().find(parent);
  return it == handovers().end() ? nullptr : &it->second;
}

// Lets a child screen check what it was handed: the parent must have a registered hand-over, its
// record must still match handoff_dma, and that record must be readable and of the given kind.
int32_t dd_handover_ok(const PWS *child, const char *kind) {
  if (!child || !child->parent_pws || !kind) return 0;
  const dd_handover *h = dd_current_handover(child->parent_pws);
  if (!h || h->dma != child->parent_pws->handoff_dma) return 0;
  memory_module *r = rcred(static_cast<int16_t>(h->db), static_cast<uint32_t>(h->dma),
                           static_cast<uint32_t>(h->dma >> 32));
  if (!r) return 0;
  const int32_t ok =
      acc_rec_is(static_cast<uint32_t>(h->dma), static_cast<uint32_t>(h->dma >> 32), r, kind);
  sb_free_module(r);
  return ok ? 1 : 0;
}

void dd_unhighlight() {
  PWS *w = pws_preamble();
  if (!w) return;
  // link_x 0 stands for no highlight, so a second call does nothing.
  if ((w->pws_flags3 & pws3_link_armed) && w->link_x) {
    w->pws_flags3 &= ~pws3_link_armed;
    if (!(w->pws_flags9 & pws9_no_unlit_print))
      print_line(w, line_text(w, w->link_prompt, static_cast<int16_t>(w->link_line)), 0, false);
    w->pws_flags2 &= ~pws2_no_idle;
    // Cleared after the print, because print_line finds the prompt through link_prompt.
    w->link_prompt = 0;
    w->link_x = 0;
  }
}

void dd_link_hover(uint16_t id, int16_t line) {
  PWS *w = pws_preamble();
  if (!w || (w->pws_flags9 & pws9_no_link_hover)) return;
  if (line == 0) return dd_unhighlight();
  const uint16_t lp = w->link_prompt ? w->link_prompt : id;
  prompt_rec *p = pws_prompt_of(w, lp);
  if (!p) return dd_unhighlight();
  const std::string text = line_text(w, id, line);
  const int origin = p->mask.x + p->mask.shift_x - w->view_x_offset;
  found_link f{};
  bool over = false;
  // Stepping on from at + 1 means that a link which can't be measured is passed over and later
  // ones on the line are still tried.
  for (size_t at = next_link(text, 0); at != std::string::npos; at = next_link(text, at + 1)) {
    if (!measure_link(w, p, text, at, &f)) continue;
    if (w->mouse_x >= origin + f.left && w->mouse_x <= origin + f.right) {
      over = true;
      break;
    }
  }
  if (!over) return dd_unhighlight();
  // The link's type and value.
  const std::string item = text.substr(f.item, f.brace - f.item);
  const size_t comma = item.find(',');
  w->link_value[0] = 0;
  copy_max(w->link_type, upper(trim(item.substr(0, comma))).substr(0, 19), 19);
  if (comma != std::string::npos) {
    std::string v = item.substr(comma + 1);
    v = v.substr(0, v.find('}'));
    copy_max(w->link_value, v, 99);
  }
  // The shown text is what follows its last '{', without the closing brace: "{Inv}" gives "Inv".
  std::string shown = text.substr(f.brace, f.end - f.brace);
  if (!shown.empty()) shown.pop_back();
  shown = shown.substr(shown.rfind('{') + 1);
  const int left = origin + f.left, top = p->mask.y;
  // Moving within the link already lit ends here, so the line is not printed again for each mouse
  // move.
  if (left == w->link_x && top == w->link_y && shown == w->link_text) return;
  // The old highlight goes first: dd_unhighlight reprints from the old link_prompt and link_line
  // and then zeroes link_prompt and link_x, so the new values must be stored after it.
  if ((w->pws_flags3 & pws3_link_armed) && w->link_x) dd_unhighlight();
  int width = f.right - f.left;
  while (width > 0 && left + width - w->view_x_offset > 602) --width;
  w->link_x = static_cast<int16_t>(left);
  w->link_y = static_cast<int16_t>(top);
  w->link_width = static_cast<int16_t>(width);
  w->link_line = static_cast<uint16_t>(line);
  w->link_prompt = lp;
  copy_max(w->link_text, shown, 59);
  w->pws_flags2 |= pws2_no_idle;
  w->pws_flags3 |= pws3_link_armed;
  // The line is printed up to the link's end, with the marker on the character after the brace. A
  // link with the value "0" is armed without being highlighted.
  if (std::strcmp(w->link_value, "0") != 0) print_line(w, text.substr(0, f.end), f.brace + 1, true);
}

namespace {

// What following one link keeps until the screen it opened comes back.
struct drill_call {
  // The type is copied, so a later hover that rewrites w->link_type does not change the link being
  // followed.
  drill_call(PWS *work_space, const char *link_type) : w(work_space), type(link_type) {}
  PWS *w;
  std::string type;       // the link's type
  dd_link_value v{};      // its parsed value
  uint8_t popup = 0;      // popup_active before, put back at the end
  uint16_t saved_db = 0;  // db_number before the link's database became current
  int32_t db = 0;         // the database the link opens in
  char screen_name[40] = "";
  int64_t dma = 0;  // the record handed to the screen
  uint16_t link_prompt = 0, link_line = 0;
  std::string saved_value;  // the link line's text, put back into input_buf
  prompt_rec *p = nullptr;  // the link prompt's record
  uint32_t pflags = 0, pflags2 = 0;
  bool report = false;        // the link was on a report page
  uint32_t f2 = 0;            // pws_flags2 before
  prompt_cell cells[2] = {};  // the link prompt's mask and the one before it
  uint16_t page_lines = 0;
  uint16_t db_before = 0;
};

// Marks the link prompt's flag word in the screen record (0x20000) while the link is followed.
void mark_link_flags(PWS *w, uint16_t link_prompt, bool set) {
  if (!w->screen_rec || !link_prompt) return;
  // The flags are a 64-bit number stored as text. The mask is 64 bits wide too, so the upper half,
  // which a prompt keeps as flags2, comes through unchanged.
  int64_t f = sb_text_to_int64(
      fld_text(w->screen_rec, scr_field::flags, static_cast<int16_t>(link_prompt)));
  f = set ? (f | 0x20000) : (f & ~int64_t{0x20000});
  char buf[32];
  sb_int64_to_text(static_cast<uint32_t>(f), static_cast<uint32_t>(f >> 32), buf, sizeof buf);
  fld_put(w->screen_rec, scr_field::flags, static_cast<int16_t>(link_prompt), buf);
}

// The link's value parsed and checked: only document types, only open databases. -> false
// (reported where the user should know) when it is not followed.
bool drill_accepted(drill_call &c, const std::string &value, char *rest, size_t rest_size) {
  PWS *w = c.w;
  const std::string &type = c.type;
  // Cleared whether or not the link is accepted, so it is not followed twice; a new hover sets it
  // again. The caller passes its own copy as value.
  w->link_value[0] = 0;
  if (!dd_parse_value(value.c_str(), &c.v, rest, rest_size) || c.v.dma == 0) {
    w->pws_flags3 &= ~pws3_link_armed;
    return false;
  }
  // Links come from the text a prompt shows: only document types, only open databases.
  if (!dd_type_allowed(type.c_str())) {
    msg_show(msg_query | msg_caution, ("?Can't open a link of type " + type.substr(0, 19)).c_str());
    w->pws_flags3 &= ~pws3_link_armed;
    return false;
  }
  // 0 stands for the current database and needs no check. Another number must be 1 to 22 and have
  // an open handle.
  if (c.v.db != 0) {
    if (c.v.db < 1 || c.v.db > 22 || !globals_block()->db_handle[c.v.db]) {
      msg_show(msg_query | msg_caution,
               ("?Can't open a link into database " + std::to_string(c.v.db)).c_str());
      w->pws_flags3 &= ~pws3_link_armed;
      return false;
    }
  }
  return true;
}

// Before the screen opens: the hand-over fields, the link's database current, the screen of
// its type, the link prompt's state kept, and on a report page the report's colours.
void drill_prepare(drill_call &c, const char *rest) {
  PWS *w = c.w;
  const dd_link_value &v = c.v;
  w->link_rest = rest;
  w->handoff_dma = v.dma;
  w->launch_line = v.line;
  w->launch_prompt = v.prompt;
  c.popup = w->popup_active;
  w->popup_active = 0;
  // Read before the link's database replaces it; drill_put_back returns to this one.
  c.saved_db = w->db_number;
  c.db = v.db ? v.db : db_current();
  if (v.db) {
    w->db_number = static_cast<uint16_t>(v.db);
    db_set_current(v.db);
  }
  globals_block()->open_arg = 4;
  c.dma = v.dma;
  dd_resolve_type(c.type.c_str(), &c.dma, c.db, c.screen_name, sizeof c.screen_name);
  // Set again because dd_resolve_type may have moved to another record, and dd_handover_ok
  // compares this field with the registered hand-over.
  w->handoff_dma = c.dma;
  c.link_prompt = w->link_prompt ? w->link_prompt : w->cur_prompt.load();
  c.link_line = w->link_line ? w->link_line : w->cur_line.load();
  // Must be read before input_buf is reused by the linked screen; dd_drill_down writes it back at
  // the end.
  c.saved_value = line_text(w, c.link_prompt, static_cast<int16_t>(c.link_line));
  if (c.saved_value.size() > 1024) c.saved_value.resize(1024);
  c.p = pws_prompt_of(w, c.link_prompt);
  c.pflags = c.p ? c.p->flags : 0;
  c.pflags2 = c.p ? c.p->flags2 : 0;
  w->cur_prompt = 0;
  w->cur_line = 1;
  w->button_held = 0;
  mark_link_flags(w, c.link_prompt, true);
  w->pws_flags3 |= pws3_quiet_not_found;
  c.report = w->pws_flags3 & pws3_report_view;
  if (c.report) {
    // The report's own colours for what the screen paints over the page.
    if (w->hdc_draw) gfx_set_bk_mode(static_cast<gfx_dc *>(w->hdc_draw), gfx_bk_transparent);
    // Colours 0 to 2 go to slots 1 to 3 of the prompt set, colours 3 to 5 to the same slots of the
    // display set.
    for (int i = 0; i < 3; ++i) {
      w->prompt_mask_set[1 + i] = static_cast<uint32_t>(w->report_colours[i]);
      w->display_mask_set[1 + i] = static_cast<uint32_t>(w->report_colours[3 + i]);
    }
    // The resolved record is listed, not the address written in the link.
    dd_visit(report_of(w), static_cast<uint64_t>(c.dma));
  }
  // Kept before pws2_f1_again is cleared, so that bit returns with the rest of the word.
  c.f2 = w->pws_flags2;
  w->pws_flags2 &= ~pws2_f1_again;
  w->pws_flags3 &= ~(pws3_sel_repaint | pws3_link_armed);
  if (c.p) c.cells[0] = c.p->mask, c.page_lines = c.p->page_lines;
  if (prompt_rec *before = pws_prompt_of(w, c.link_prompt - 1u)) c.cells[1] = before->mask;
  // Taken after the switch to the link's database. Following a link from database 1 into 3 leaves
  // saved_db 1 and db_before 3.
  c.db_before = w->db_number;
}

// The linked screen opened and run, with its hand-over registered for as long as it runs.
void drill_open(drill_call &c) {
  PWS *w = c.w;
  {
    dd_handover h{c.dma, c.db, "", ""};
    copy_max(h.type, c.screen_name, 19);
    copy_max(h.link_type, c.type, 19);
    // The lock ends with this block. Held across screen(), it would deadlock a dd_current_handover
    // call made on this thread while the linked screen runs.
    std::lock_guard<std::mutex> lock(state_mutex);
    handovers()[w] = h;
  }
  // The next lines treat the linked screen as finished once this returns.
  screen(scr_open_by_name, 1, 0, c.screen_name);
  {
    std::lock_guard<std::mutex> lock(state_mutex);
    handovers().erase(w);
  }
}

// The screen comes back as it was before the link was followed.
void drill_put_back(drill_call &c) {
  PWS *w = c.w;
  prompt_rec *p = c.p;
  if (p) {
    p->mask = c.cells[0];
    p->page_lines = c.page_lines;
    p->flags = c.pflags;
    p->flags2 = c.pflags2;
  }
  if (prompt_rec *before = pws_prompt_of(w, c.link_prompt - 1u)) before->mask = c.cells[1];
  w->db_number = c.db_before;
  // A link into another database needs both the work space's number and the current database set
  // back. Without one, db_before above is enough.
  if (c.v.db && c.saved_db != c.v.db) {
    w->db_number = c.saved_db;
    db_set_current(c.saved_db);
  }
  if (c.link_prompt > 1) prompt(8, static_cast<uint16_t>(c.link_prompt - 1));
  w->link_x = w->link_y = 0;
  // The whole word returns. dd_drill_down cleared pws2_no_idle before it was kept, so that bit is
  // clear again here.
  w->pws_flags2 = c.f2;
  w->caret_pos = 1;
  if (p) {
    w->caret_x = static_cast<uint16_t>(p->mask.x + p->mask.shift_x + p->mask.edge_left);
    w->caret_y = static_cast<uint16_t>(p->mask.y + p->mask.shift_y + p->mask.edge_top);
  }
  w->func_arg[0] = 0;
  mark_link_flags(w, c.link_prompt, false);
  w->pws_flags3 &= ~pws3_quiet_not_found;
}

// Back on the report page: the report's looks and the link prompt's report flags again.
void drill_back_on_report(drill_call &c) {
  PWS *w = c.w;
  prompt_rec *p = c.p;
  const uint16_t link_prompt = c.link_prompt;
  if (w->hdc_draw) gfx_set_bk_color(static_cast<gfx_dc *>(w->hdc_draw), 0xFFFFFF);
  if (!(w->pws_flags6 & pws6_pointer_kept)) {
    nav_services ns = nav_current_services();
    if (ns.set_cursor) ns.set_cursor(0);
  }
  w->pws_flags4 = (w->pws_flags4 & ~pws4_selecting) | pws4_drill_cursor;
  // drill_prepare put the report's own colours in these slots; the page itself goes back to black
  // on white in both sets.
  for (uint32_t *set : {w->prompt_mask_set, w->display_mask_set}) {
    set[1] = set[2] = 0xFFFFFF;
    set[3] = 0x000000;
  }
  w->pws_flags3 |= pws3_sel_repaint | pws3_report_view | pws3_link_armed;
  if (w->screen_rec && link_prompt && p) {
    // Runs after drill_put_back, which restored the prompt's old flags. The record's value gets
    // the report bits and is then split over flags and flags2, so the record and the prompt agree.
    int64_t f = sb_text_to_int64(
        fld_text(w->screen_rec, scr_field::flags, static_cast<int16_t>(link_prompt)));
    f |= 0x20004000;
    char buf[32];
    sb_int64_to_text(static_cast<uint32_t>(f), static_cast<uint32_t>(f >> 32), buf, sizeof buf);
    fld_put(w->screen_rec, scr_field::flags, static_cast<int16_t>(link_prompt), buf);
    p->flags = static_cast<uint32_t>(f);
    p->flags2 = static_cast<uint32_t>(static_cast<uint64_t>(f) >> 32);
  }
}

}  // namespace

// Follows the link that dd_link_hover stored, and returns once the linked screen is done. A "DO"
// link runs its action instead and opens no screen from here. The steps must keep their order, as
// each reads what the one before stored in c.
void dd_drill_down() {
  PWS *w = pws_preamble();
  if (!w || !w->link_value[0]) return;
  w->pws_flags2 &= ~pws2_no_idle;
  w->link_rest = "";
  drill_call c(w, w->link_type);
  // A copy is needed because drill_accepted empties w->link_value.
  const std::string value = w->link_value;
  if (c.type == "DO") {
    // The number after "LINKID=" marks the link as visited before its action runs:
    // "SHOW,LINKID=55" lists 55, then runs SHOW.
    const size_t at = value.find("LINKID=");
    if (at != std::string::npos && report_of(w))
      dd_visit(report_of(w), static_cast<uint64_t>(sb_text_to_int64(value.c_str() + at + 7)));
    dd_run_do(value.c_str());
    return;
  }
  // Static because w->link_rest still points here after this function returns. Each thread has its
  // own, and the next link followed on that thread overwrites it.
  static thread_local char rest[100];
  if (!drill_accepted(c, value, rest, sizeof rest)) return;
  drill_prepare(c, rest);
  drill_open(c);
  drill_put_back(c);
  if (c.report)
    drill_back_on_report(c);
  else
    w->pws_flags3 |= pws3_link_armed;
  // drill_prepare set the current prompt to 0 and the line to 1, so both are put back before the
  // prompt is made current again.
  w->cur_prompt = c.link_prompt;
  w->cur_line = c.link_line;
  if (c.link_prompt) prompt(pmt_op_current, c.link_prompt);
  // Written after the prompt() calls, so the link line's text, cut to 1024 characters earlier,
  // replaces whatever they left in the buffer.
  copy_max(w->input_buf, c.saved_value, sizeof w->input_buf - 1);
  w->popup_active = c.popup;
}

}  // extern "C"
