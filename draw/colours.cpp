// Colour schemes and colour names: the named colours, lightening and darkening, the default
// scheme, applying scheme elements to the colour sets, the colour-scheme records of the
// databases with the "Color Palette" pick list, and the gradients and brushes derived from them.
#include "draw/colours.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/record.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/rt/workspace/upper.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/database.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"

// Turns named colour schemes into the arrays of face, shade, text and fill colours held per work
// space and in the global block. A scheme request runs from set_system_colors through the default
// scheme to getcolor, which finds the scheme's record and has put_color translate each colour text
// and write it, with its derived shades, into the sets. put_color then copies the work space's
// four sets to the global block, from where new work spaces take theirs. Scheme elements are known
// by their 1-based position in the table below, so its order, element_of, apply_element and
// current_colour have to agree.
const char *const scheme_elements[scheme_element_count] = {"Display patch top",
                                                           "Display patch bottom",
                                                           "Prompt patch top",
                                                           "Prompt patch bottom",
                                                           "Display mask",
                                                           "Prompt mask",
                                                           "Display patch text",
                                                           "Prompt patch text",
                                                           "Display mask text",
                                                           "Prompt mask text",
                                                           "Mouse touchline",
                                                           "Scrollbar button top",
                                                           "Scrollbar button bottom",
                                                           "Scrollbar track",
                                                           "Button top",
                                                           "Button bottom",
                                                           "Button text",
                                                           "Background border top",
                                                           "Background border bottom",
                                                           "Background center",
                                                           "Background border text",
                                                           "Background center text",
                                                           "Veneer top",
                                                           "Veneer bottom",
                                                           "Veneer text",
                                                           "Multiline separator"};

namespace {

// Runs parallel to the values in named_colours_default: entry i names colour i there, so the two
// lists must be changed together.
constexpr const char *colour_names[named_colour_count] = {
    "Black",    "DkGray",  "Gray",   "LtGray",   "White",       "DkBlue",  "Blue",  "IBlue",
    "Purple",   "Violet",  "Green",  "IGreen",   "DkRed",       "Red",     "IRed",  "Ruby",
    "Brown",    "Orange",  "Yellow", "LtYellow", "YellowGreen", "Cyan",    "Icyan", "Magenta",
    "IMagenta", "Crystal", "Gold",   "DkGold",   "Copper",      "DkCopper"};

constexpr char palette_caption[] = "Color Palette";
constexpr int colour_text_max = 59;      // characters of a colour text put_color takes
constexpr int scheme_line_limit = 1000;  // put_color stops here even without an empty text
constexpr uint16_t key_star = '*';
constexpr uint16_t edit_keep_text = 0x4;  // edit_state: the typed text stays on "*"

std::atomic<const colour_services *> services_ptr{nullptr};
colour_services services_copy;
std::mutex services_lock;

// Gradients prepared by set_system_colors, and the once-made background brushes.
std::mutex gradient_lock;
// For each gradient, entry 0 holds the set's top colour and entry 1 its face colour. Guarded by
// gradient_lock, as is gradients_set, which stays false until the first full set has been stored.
gfx_trivertex gradients[grad_count][2];
bool gradients_set = false;

// Holds the last unnamed colour's text that color_name returned on this thread; the next such call
// overwrites it.
thread_local char name_buffer[color_name_size];
// The scheme set_system_colors asks for, for the time of its call on this thread; null: the
// global request (scheme_request) counts.
thread_local const char *call_request = nullptr;

// One channel of a colour: shift 0 is red, 8 green and 16 blue, the order in which color_name
// prints them.
uint32_t ch(uint32_t c, int shift) {
  return c >> shift & 0xFF;
}

// Averages channel by channel so that no carry runs into the neighbouring channel; halves are
// dropped, so 192 and 255 give 223.
uint32_t average(uint32_t a, uint32_t b) {
  return ((ch(a, 0) + ch(b, 0)) / 2) | ((ch(a, 8) + ch(b, 8)) / 2) << 8 |
         ((ch(a, 16) + ch(b, 16)) / 2) << 16;
}

// The element an element name stands for (1..26 in scheme_elements order), 0 for none: the
// system recognises the names by letters at fixed places, not by the whole text.
int element_of(const char *name) {
  // Room for 79 upper-case characters and the NUL; a longer name is cut and a 0xFF ends it early.
  char t[80];
  int n = 0;
  for (; name && name[n] && n < 79 && static_cast<unsigned char>(name[n]) != 0xFF; ++n)
    t[n] = static_cast<char>(str_upper_char(static_cast<unsigned char>(name[n])));
  t[n] = 0;
  // The first letters of the second and third words ("" when there is none).
  const char *w2 = std::strchr(t, ' ');
  w2 = w2 ? w2 + 1 : "";
  const char *w3 = std::strchr(w2, ' ');
  w3 = w3 ? w3 + 1 : "";
  auto starts = [](const char *s, const char *p) {
    return std::strncmp(s, p, std::strlen(p)) == 0;
  };
  // "Display patch top" has D, then P, then TO and gives 1; "Prompt mask text" has P, then M, then
  // T and gives 10. Anything in a patch name that starts with neither TE nor TO counts as bottom.
  if ((t[0] == 'D' || t[0] == 'P') && (w2[0] == 'P' || w2[0] == 'M')) {
    const bool display = t[0] == 'D';
    if (w2[0] == 'P') {
      if (starts(w3, "TE")) return display ? 7 : 8;
      if (starts(w3, "TO")) return display ? 1 : 3;
      return display ? 2 : 4;
    }
    if (w3[0] == 'T') return display ? 9 : 10;
    return display ? 5 : 6;
  }
  if (starts(t, "MO")) return 11;
  if (starts(t, "MU")) return 26;
  // The defaults of these chains matter: a button name whose second word starts with neither TO
  // nor BO counts as Button text, 17.
  if (starts(t, "BU")) return starts(w2, "TO") ? 15 : starts(w2, "BO") ? 16 : 17;
  if (starts(t, "BA") && w2[0] == 'B') return starts(w3, "TE") ? 21 : starts(w3, "TO") ? 18 : 19;
  if (starts(t, "BA") && w2[0] == 'C') return w3[0] == 'T' ? 22 : 20;
  if (t[0] == 'V') return starts(w2, "TE") ? 25 : starts(w2, "TO") ? 23 : 24;
  if (t[0] == 'S') {
    if (w2[0] == 'B') return w3[0] == 'T' ? 12 : 13;
    return 14;
  }
  return 0;
}

// The colour sets an element touches.
struct sets {
  uint32_t *dp, *pp, *dm, *pm;              // the work space's display / prompt patch and mask sets
  uint32_t *bb, *bc, *bu, *sb, *ve, *help;  // global sets
};

sets sets_of(PWS *w) {
  global_block *g = globals_block();
  return {w->display_patch_set, w->prompt_patch_set, w->display_mask_set, w->prompt_mask_set,
          g->bg_border_set,     g->bg_centre_set,    g->button_set,       g->scroll_set,
          g->veneer_set,        g->help_set};
}

// Three steps lighter than c, strongest first: a channel of 200 gives 222, 216 and 211.
void top_shades(uint32_t *s, uint32_t c) {
  s[cs_light] = rgb_adjust(c, 40);
  s[cs_light2] = rgb_adjust(c, 30);
  s[cs_light3] = rgb_adjust(c, 20);
}
// The darker counterpart: a channel of 200 gives 120, 140 and 160. It writes no slot that
// top_shades writes, so the two can be applied in either order.
void bottom_shades(uint32_t *s, uint32_t c) {
  s[cs_dark] = rgb_adjust(c, -40);
  s[cs_dark2] = rgb_adjust(c, -30);
  s[cs_dark3] = rgb_adjust(c, -20);
}
void text_colours(uint32_t *s, uint32_t c) {
  s[cs_text] = c;
  s[cs_hilite] = rgb_adjust(c, 25);
}
// Shades of a set from one colour: buttons and scroll bars (from the average of face and top)
// and masks.
void both_shades(uint32_t *s, uint32_t c) {
  top_shades(s, c);
  bottom_shades(s, c);
}

// Writes the slots of element el with colour c.
void apply_element(const sets &s, int el, uint32_t c) {
  switch (el) {
    case 1:  // Display patch top
    case 3:  // Prompt patch top
    {
      uint32_t *p = el == 1 ? s.dp : s.pp;
      p[cs_top] = c;
      top_shades(p, c);
      break;
    }
    case 2:  // Display patch bottom
    case 4:  // Prompt patch bottom
    {
      uint32_t *p = el == 2 ? s.dp : s.pp;
      // The bottom colour also becomes the fill of the matching mask set, so a patch and the masks
      // on it share their ground.
      p[cs_face] = p[cs_fill] = c;
      (el == 2 ? s.dm : s.pm)[cs_fill] = c;
      bottom_shades(p, c);
      break;
    }
    case 5:  // Display mask
      s.dm[cs_face] = s.dm[cs_back] = c;
      both_shades(s.dm, c);
      // Reads the shade both_shades has just written, so it has to come after that call.
      s.dm[cs_back_prot] = s.dm[cs_dark3];
      break;
    case 6:  // Prompt mask
      s.pm[cs_face] = c;
      both_shades(s.pm, c);
      break;
    case 7:
      text_colours(s.dp, c);
      break;
    case 8:
      text_colours(s.pp, c);
      break;
    case 9:
      text_colours(s.dm, c);
      break;
    case 10:
      text_colours(s.pm, c);
      break;
    case 11:
      s.pm[cs_top] = c;
      break;
    case 26:
      s.pm[cs_separator] = s.dm[cs_separator] = c;
      break;
    case 15:  // Button top, bottom, text
    case 16:
    case 17:
      if (el == 15) s.bu[cs_top] = c;
      if (el == 16) s.bu[cs_face] = s.bu[cs_fill] = c;
      if (el == 17) text_colours(s.bu, c);
      // The shades depend on two elements, so they are worked out again after any button element,
      // from whatever face and top now hold. With top and bottom set one after the other, the
      // second call leaves shades that reflect both.
      both_shades(s.bu, average(s.bu[cs_face], s.bu[cs_top]));
      break;
    case 12:  // Scrollbar button top, bottom
    case 13:
      s.sb[el == 12 ? cs_top : cs_face] = c;
      both_shades(s.sb, average(s.sb[cs_face], s.sb[cs_top]));
      break;
    case 14:
      s.sb[cs_fill] = c;
      break;
    case 18:  // Background border top
      s.bb[cs_top] = c;
      // The help set has no element of its own; its fill follows the top of the background border.
      s.help[cs_fill] = c;
      top_shades(s.bb, c);
      break;
    case 19:  // Background border bottom
      s.bb[cs_face] = s.bb[cs_fill] = c;
      bottom_shades(s.bb, c);
      break;
    case 21:
      text_colours(s.bc, c);
      break;  // the border's text is the centre set's
    case 22:
      text_colours(s.bb, c);
      break;  // and the centre's text the border set's
    case 20:  // Background center
      s.bc[cs_face] = s.bc[cs_fill] = s.bc[cs_top] = c;
      // Only the two stronger steps each way are derived here; light3 and dark3 of the centre set
      // are written separately by load_current_colors.
      s.bc[cs_light] = rgb_adjust(c, 40);
      s.bc[cs_dark] = rgb_adjust(c, -40);
      s.bc[cs_light2] = rgb_adjust(c, 30);
      s.bc[cs_dark2] = rgb_adjust(c, -30);
      break;
    case 23:
      s.ve[cs_top] = c;
      top_shades(s.ve, c);
      break;
    case 24:
      s.ve[cs_face] = s.ve[cs_fill] = c;
      bottom_shades(s.ve, c);
      break;
    case 25:
      text_colours(s.ve, c);
      break;
    default:
      break;
  }
}

// The colour element el currently has: the slot it writes first.
uint32_t current_colour(const sets &s, int el) {
  switch (el) {
    case 1:
      return s.dp[cs_top];
    case 2:
      return s.dp[cs_face];
    case 3:
      return s.pp[cs_top];
    case 4:
      return s.pp[cs_face];
    case 5:
      return s.dm[cs_face];
    case 6:
      return s.pm[cs_face];
    case 7:
      return s.dp[cs_text];
    case 8:
      return s.pp[cs_text];
    case 9:
      return s.dm[cs_text];
    case 10:
      return s.pm[cs_text];
    case 11:
      return s.pm[cs_top];
    case 12:
      return s.sb[cs_top];
    case 13:
      return s.sb[cs_face];
    case 14:
      return s.sb[cs_fill];
    case 15:
      return s.bu[cs_top];
    case 16:
      return s.bu[cs_face];
    case 17:
      return s.bu[cs_text];
    case 18:
      return s.bb[cs_top];
    case 19:
      return s.bb[cs_face];
    case 20:
      return s.bc[cs_face];
    case 21:
      return s.bc[cs_text];
    case 22:
      return s.bb[cs_text];
    case 23:
      return s.ve[cs_top];
    case 24:
      return s.ve[cs_face];
    case 25:
      return s.ve[cs_text];
    case 26:
      return s.dm[cs_separator];
    default:
      return 0;
  }
}

// The four global copies are written and taken whole under this lock: a work space made on
// another thread meanwhile gets the old scheme or the new one, never half of each.
std::mutex copies_lock;

// The work space's four sets become the global copies that new work spaces start from.
void copy_to_global(const PWS *w) {
  global_block *g = globals_block();
  std::lock_guard<std::mutex> hold(copies_lock);
  std::memcpy(g->display_patch_set, w->display_patch_set, sizeof g->display_patch_set);
  std::memcpy(g->prompt_patch_set, w->prompt_patch_set, sizeof g->prompt_patch_set);
  std::memcpy(g->display_mask_set, w->display_mask_set, sizeof g->display_mask_set);
  std::memcpy(g->prompt_mask_set, w->prompt_mask_set, sizeof g->prompt_mask_set);
}

// The colour text is put in as it stands, a name or an rgb form: "Red" gives "{{c=Red,hl40,15}}".
std::string sample_of(const std::string &colour_text) {
  return "{{c=" + colour_text + ",hl40,15}}";
}

memory_module *screen_slot() {
  return nullptr;  // slot 0: the running screen's prompt values
}

// The first open database at or after n (1..25), 0 when none.
int16_t next_database(int n) {
  const global_block *g = globals_block();
  for (int d = std::max(n, 1); d < gb_databases; ++d)
    if (g->db_handle[d]) return static_cast<int16_t>(d);
  return 0;
}

// The databases a scheme is looked for in, in order; a database may come more than once.
std::vector<int16_t> scheme_databases(const PWS *w) {
  const global_block *g = globals_block();
  std::vector<int16_t> order;
  if (int16_t d = next_database(w->db_number)) order.push_back(d);
  for (int n = 2; n < gb_databases; ++n) {
    const int16_t d = next_database(n);
    // Ends at the first n with no open database at or above it, or on reaching the product
    // library, which is added once after the loop.
    if (d == 0 || d == static_cast<int16_t>(g->product_lib_db)) break;
    order.push_back(d);
  }
  if (g->product_lib_db) order.push_back(static_cast<int16_t>(g->product_lib_db));
  // system_lib_db only decides whether this step is taken; the number itself comes from the search
  // starting at 25.
  if (g->system_lib_db)
    if (int16_t d = next_database(25)) order.push_back(d);
  return order;
}

// The colour-scheme records of the databases in visiting order, each database read once (a
// database met again gives its record again); a database without one is left out. The records
// are released with the set.
class scheme_records {
 public:
  explicit scheme_records(const PWS *w) {
    for (int16_t d : scheme_databases(w)) {
      auto it = by_db_.find(d);
      // A null result is stored too, so a database without a scheme record is not asked again when
      // it comes up a second time.
      if (it == by_db_.end()) it = by_db_.emplace(d, rcone(d, scheme_slot)).first;
      if (it->second) order_.push_back(it->second);
    }
  }
  ~scheme_records() {
    // Frees through the map, where each database has one entry; order_ can hold the same record
    // several times and would free it more than once.
    for (auto &[db, rec] : by_db_)
      if (rec) sb_free_module(rec);
  }
  scheme_records(const scheme_records &) = delete;
  scheme_records &operator=(const scheme_records &) = delete;
  const std::vector<memory_module *> &order() const { return order_; }

 private:
  std::map<int16_t, memory_module *> by_db_;
  // Borrowed pointers, never null, repeats included; by_db_ owns the records.
  std::vector<memory_module *> order_;
};

// The text of an element of a record (up to its 0xFF), as a string.
std::string element_text(memory_module *rec, int16_t field, int16_t element) {
  const char *t = fld_text(rec, field, element);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// A scheme counts only when its version element equals scheme_version exactly. Others are passed
// over both in the pick list and when a scheme is requested by name.
bool in_use(memory_module *rec, int16_t s) {
  return element_text(rec, scheme_field_versions, s) == scheme_version;
}

// Applies scheme s of rec: a scratch record with the element names and the scheme's colours.
void apply_scheme(memory_module *rec, int16_t s) {
  memory_module *scratch = rctmp();
  if (!scratch) return;
  load_screen_features(scratch, 1);
  for (int e = 1; e <= scheme_element_count; ++e) {
    // Element e sits in field e + 2: Display patch top in field 3, Multiline separator in field
    // 28. For scheme 4, entry 4 of each of these fields is taken.
    const std::string colour = element_text(rec, static_cast<int16_t>(e + 2), s);
    fld_put(scratch, 2, static_cast<int16_t>(e), colour.c_str());
  }
  put_color(0, scratch);
  sb_free_module(scratch);
}

// The "Color Palette" list's layout: one column of scheme names, 12 rows shown.
void set_up_palette_list(db_pick_block *b) {
  // Clears everything, including what an earlier list left in the block, so it has to come before
  // any row is added.
  std::memset(b, 0, sizeof *b);
  b->flags = db_pick_setup;
  b->columns = 1;
  b->rows_shown = 12;
  b->titles[0] = palette_caption;
  b->widths[0] = 160;
  b->attributes[0] = 18;
  str_copy(palette_caption, b->caption, sizeof b->caption - 1);
}

// Shows the schemes that match the typed text and puts the chosen name into both the current
// prompt and the input buffer. Returns 1 when there is nothing to show and 0 once the list has
// been shown, whether or not a name was chosen. The colours themselves are not changed here.
int32_t pick_scheme(PWS *w, const std::vector<memory_module *> &records, bool starred) {
  // Every matching name in use, sorted in descending order without repeats.
  std::vector<std::string> names;
  for (memory_module *rec : records) {
    const int32_t count = fld_text_count(rec, scheme_field_names);
    for (int16_t s = 1; s <= count; ++s) {
      if (!in_use(rec, s)) continue;
      std::string name = element_text(rec, scheme_field_names, s);
      // The typed text is the pattern, so a "*" or "?" in it selects several names.
      if (!name.empty() && str_collate(w->input_buf, name.c_str()) == 0)
        names.push_back(std::move(name));
    }
  }
  // The sort must come before the removal of repeats, since std::unique drops only equal
  // neighbours. Repeats are normal: a database can be visited more than once, and two databases
  // can hold the same name.
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    return str_compare(a.c_str(), b.c_str()) > 0;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Cuts off the leading names whose first byte is 0x80 or above, up to the first that starts
  // below. If no name does, the whole list goes and the result is 1.
  auto first = std::find_if(names.begin(), names.end(), [](const std::string &n) {
    return n.empty() || static_cast<unsigned char>(n[0]) < 0x80;
  });
  names.erase(names.begin(), first);
  if (names.empty()) return 1;

  db_pick_block *b = &w->pick_list;
  if (!(b->flags & db_pick_setup)) set_up_palette_list(b);  // a wildcard typed without "*"
  db_pick_start(b);
  for (size_t i = 0; i < names.size(); ++i) {
    // The pointer is borrowed from names, which must stay unchanged until the choice has been
    // read. Rows are numbered from 1, which leaves 0 to mean that nothing was chosen.
    b->texts[0] = names[i].c_str();
    b->row_dma = static_cast<int64_t>(i + 1);
    db_pick_add(b);
  }
  // A last call with no text, row 0 and the fed flag closes the feeding; afterwards row_dma is
  // read as the choice. With three names, a value of 2 selects names[1].
  b->texts[0] = nullptr;
  b->row_dma = 0;
  b->flags |= db_pick_fed;
  db_pick_add(b);
  b->flags &= ~db_pick_fed;
  const int64_t chosen = b->row_dma;
  if (chosen >= 1 && chosen <= static_cast<int64_t>(names.size())) {
    const std::string &name = names[static_cast<size_t>(chosen - 1)];
    fld_put(screen_slot(), static_cast<int16_t>(w->cur_prompt),
            static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1)), name.c_str());
    str_copy(name.c_str(), w->input_buf, sizeof w->input_buf - 1);
  } else if (starred) {
    str_remove_char(w->input_buf, '*');
  }
  return 0;
}

}  // namespace

extern "C" {

// Named colours

const char *named_colour_name(int32_t i) {
  return i >= 0 && i < named_colour_count ? colour_names[i] : "";
}

// The caller must provide room for all 32 entries, as the parameter is only a pointer and its size
// cannot be checked. The last two values have no entry in colour_names, so color_name does not
// look at them.
void named_colours_default(uint32_t out[32]) {
  static constexpr uint32_t values[32] = {
      gfx_rgb(0, 0, 0),       gfx_rgb(128, 128, 128), gfx_rgb(160, 160, 160),
      gfx_rgb(192, 192, 192), gfx_rgb(255, 255, 255), gfx_rgb(0, 0, 128),
      gfx_rgb(0, 0, 255),     gfx_rgb(64, 128, 255),  gfx_rgb(128, 0, 128),
      gfx_rgb(238, 130, 238), gfx_rgb(0, 128, 0),     gfx_rgb(0, 255, 0),
      gfx_rgb(128, 0, 0),     gfx_rgb(255, 0, 0),     gfx_rgb(255, 64, 64),
      gfx_rgb(224, 17, 95),   gfx_rgb(128, 64, 0),    gfx_rgb(255, 128, 0),
      gfx_rgb(255, 255, 0),   gfx_rgb(255, 255, 192), gfx_rgb(154, 205, 50),
      gfx_rgb(0, 128, 128),   gfx_rgb(0, 255, 255),   gfx_rgb(192, 0, 192),
      gfx_rgb(255, 0, 255),   gfx_rgb(167, 216, 222), gfx_rgb(255, 215, 0),
      gfx_rgb(184, 134, 11),  gfx_rgb(184, 115, 51),  gfx_rgb(128, 74, 0),
      gfx_rgb(128, 128, 0),   gfx_rgb(13, 152, 186)};
  std::memcpy(out, values, sizeof values);
}

// color_scheme builds the default scheme from this table, so it has to be filled before that runs.
void named_colours_install() {
  named_colours_default(globals_block()->named_colours);
}

// Moves each channel by a percentage of its distance to white, or to black for a negative amount;
// beyond 100 either way the amount is clamped. Fractions are dropped: 192 gives 204 at +20 and 153
// at -20. Lightening and then darkening by the same amount therefore does not return the starting
// colour.
uint32_t rgb_adjust(uint32_t colour, int32_t amount) {
  const int32_t a = std::clamp(amount, -100, 100);
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t x = static_cast<int32_t>(ch(colour, shift));
    const int32_t v = a > 0 ? x + (255 - x) * a / 100 : x * (100 + a) / 100;
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

// The first equal entry of the installed table gives the name; otherwise the text has the form
// "rgb(192,192,193)". Copy the result if it must outlast the next call on this thread.
const char *color_name(uint32_t colour) {
  const global_block *g = globals_block();
  for (int i = 0; i < named_colour_count; ++i)
    if (g->named_colours[i] == colour) return colour_names[i];
  std::snprintf(name_buffer, sizeof name_buffer, "rgb(%u,%u,%u)", ch(colour, 0), ch(colour, 8),
                ch(colour, 16));
  return name_buffer;
}

// Colour schemes

int32_t color_scheme() {
  PWS *w = pws_preamble();
  if (!w) return 1;
  if (w->scheme_rebuilding || w->display_patch_set[0]) return 1;
  global_block *g = globals_block();
  const uint32_t *nc = g->named_colours;
  const uint32_t lt = nc[nc_ltgray];
  uint32_t s = 0, d = 0;  // LtGray raised and lowered
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t x = ch(lt, shift);
    // With LtGray at 192 the raised value is 192 + 630 / 25 = 217 and the lowered one 192 - 1920 /
    // 70 = 165, in whole numbers.
    s |= (x + (255 - x) * 10 / 25) << shift;
    d |= (x - x * 10 / 70) << shift;
  }
  const uint32_t K = nc[nc_black], W = nc[nc_white], L = lt, G = nc[nc_dkgray], R = nc[nc_red],
                 B = nc[nc_blue], M = nc[nc_imagenta], P = nc[nc_purple], IR = nc[nc_ired],
                 IG = nc[nc_igreen];
  // skip leaves a slot as it was. It cannot be mistaken for a colour, since colours here use only
  // the low 24 bits.
  constexpr uint32_t skip = 0xFFFFFFFF, pale = 0xDCDCDC;
  struct row {
    uint32_t *set;
    uint32_t v[16];
  };
  // The position in a row is the slot number in the set, so the columns depend on the values of
  // the cs_ constants.
  const row rows[] = {
      {g->bg_border_set, {L, W, G, K, R, W, G, G, K, M, s, d, skip, skip, skip, skip}},
      {g->bg_centre_set, {L, L, L, K, R, W, G, G, K, M, s, d, skip, skip, skip, skip}},
      {g->button_set, {L, L, L, K, R, W, G, G, K, M, s, d, skip, skip, skip, skip}},
      {g->hot_set, {L, L, L, K, B, W, G, G, K, M, skip, skip, skip, skip, skip, skip}},
      {g->hover_set, {L, 0xEED2C1, L, K, B, W, G, B, K, M, skip, skip, skip, skip, skip, skip}},
      {g->scroll_set, {G, L, L, skip, skip, W, G, G, K, skip, s, d, skip, skip, skip, skip}},
      {g->veneer_set, {pale, pale, pale, K, G, W, G, G, K, skip, s, d, skip, skip, skip, skip}},
      {g->veneer_centre_set,
       {pale, pale, pale, skip, G, W, G, G, K, skip, s, d, skip, skip, skip, skip}},
      {g->display_patch_set, {L, G, W, K, R, W, G, G, K, M, s, d, skip, skip, skip, skip}},
      {g->prompt_patch_set, {L, G, W, K, R, W, G, IR, K, M, s, d, skip, skip, skip, skip}},
      {g->display_mask_set, {L, G, W, B, P, W, G, G, K, pale, s, d, W, L, W, L}},
      {g->prompt_mask_set, {L, W, IG, R, P, W, G, IR, K, pale, s, d, skip, skip, skip, skip}},
      {g->list_row_set, {L, pale, pale, B, P, W, G, G, K, pale, s, d, pale, pale, skip, skip}},
      {g->help_set, {K, 0xE1FFFF, W, K, IR, W, G, G, K, W, s, d, skip, skip, skip, skip}},
  };
  {
    // The inner block releases the lock before colour_sets_for_new_pws is called below. That
    // function takes the same mutex, which is not recursive, so holding it longer would hang the
    // thread.
    std::lock_guard<std::mutex> hold(copies_lock);
    for (const row &r : rows)
      for (int i = 0; i < 16; ++i)
        if (r.v[i] != skip) r.set[i] = r.v[i];
  }
  // A work space whose sets are still empty would paint everything black: it takes the
  // default scheme too, as every work space made from now on will.
  auto empty = [](const uint32_t *set) {
    return std::all_of(set, set + 16, [](uint32_t c) { return c == 0; });
  };
  // One nonzero slot in any of the four sets is enough for the work space to keep what it has.
  if (empty(w->display_patch_set) && empty(w->prompt_patch_set) && empty(w->display_mask_set) &&
      empty(w->prompt_mask_set))
    colour_sets_for_new_pws(w);
  return 0;
}

// The reverse of copy_to_global, used both as the new-work-space hook and by color_scheme. It
// takes copies_lock itself, so callers must not hold it. A null work space is ignored.
void colour_sets_for_new_pws(PWS *w) {
  if (!w) return;
  const global_block *g = globals_block();
  std::lock_guard<std::mutex> hold(copies_lock);
  std::memcpy(w->display_patch_set, g->display_patch_set, sizeof w->display_patch_set);
  std::memcpy(w->prompt_patch_set, g->prompt_patch_set, sizeof w->prompt_patch_set);
  std::memcpy(w->display_mask_set, g->display_mask_set, sizeof w->display_mask_set);
  std::memcpy(w->prompt_mask_set, g->prompt_mask_set, sizeof w->prompt_mask_set);
}

// Entry n receives the name of element n. apply_scheme passes field 1, which is where put_color
// reads the names of a record.
void load_screen_features(memory_module *rec, int16_t field) {
  for (int e = 0; e < scheme_element_count; ++e)
    fld_put(rec, field, static_cast<int16_t>(e + 1), scheme_elements[e]);
}

// The opposite direction of put_color: for each element named on the screen it fills in the colour
// now in force and a sample.
void load_current_colors() {
  PWS *w = pws_preamble();
  if (!w) return;
  const sets s = sets_of(w);
  const int32_t lines = fld_text_count(screen_slot(), scheme_prompt_elements);
  for (int16_t j = 1; j <= lines; ++j) {
    const int el = element_of(fld_text(screen_slot(), scheme_prompt_elements, j));
    // A line whose name is not recognised keeps its texts on the screen.
    if (el == 0) continue;
    const uint32_t c = current_colour(s, el);
    // Writing the same colour back leaves the main slot alone but works out the shades derived
    // from it again.
    apply_element(s, el, c);
    if (el == 20) {  // Background center
      s.bc[cs_light3] = rgb_adjust(c, 20);
      s.bc[cs_dark3] = rgb_adjust(c, -20);
    }
    // Kept as a string because color_name may return the thread's shared buffer and the text is
    // needed twice.
    const std::string name = color_name(c);
    fld_put(screen_slot(), scheme_prompt_colours, j, name.c_str());
    fld_put(screen_slot(), scheme_prompt_samples, j, sample_of(name).c_str());
  }
  copy_to_global(w);
}

// Applies colour texts to the sets: a positive line takes that line alone, otherwise lines are
// taken from 1 up. Without rec the names and colours come from the running screen, which may then
// be repainted; with rec they come from its fields 1 and 2 and nothing is repainted.
void put_color(int32_t line, memory_module *rec) {
  PWS *w = pws_preamble();
  if (!w) return;
  const sets s = sets_of(w);
  const bool on_screen = rec == nullptr;
  const int first = line > 0 ? line : 1;
  const int last = line > 0 ? line : scheme_line_limit;
  const bool every_line = line == 0;
  for (int l = first; l <= last; ++l) {
    const int16_t el_no = static_cast<int16_t>(l);
    const char *text =
        on_screen ? fld_text(screen_slot(), scheme_prompt_colours, el_no) : fld_text(rec, 2, el_no);
    // An empty text ends the run rather than being skipped, so the elements after it keep their
    // present colours.
    if (!text[0] || static_cast<unsigned char>(text[0]) == 0xFF) break;
    char colour_text[colour_text_max + 1];
    int n = 0;
    for (; text[n] && static_cast<unsigned char>(text[n]) != 0xFF && n < colour_text_max; ++n)
      colour_text[n] = static_cast<char>(str_upper_char(static_cast<unsigned char>(text[n])));
    colour_text[n] = 0;
    // trans_color receives an upper-case copy cut to 59 characters, so the case in which a colour
    // was typed makes no difference.
    const uint32_t c = trans_color(colour_text);
    const std::string name = on_screen ? element_text(screen_slot(), scheme_prompt_elements, el_no)
                                       : element_text(rec, 1, el_no);
    // Also done when the colours come from a record, so a scheme fetched by name in this mode
    // shows up in the screen's own lines.
    if (w->scheme_mode) {
      fld_put(screen_slot(), scheme_prompt_colours, el_no, colour_text);
      fld_put(screen_slot(), scheme_prompt_samples, el_no, sample_of(colour_text).c_str());
    }
    apply_element(s, element_of(name.c_str()), c);
  }
  // Done even for a single line or a record, so work spaces made later start with the change.
  copy_to_global(w);
  if (!on_screen) return;
  if (globals_block()->palette_display == 1 && !w->scheme_mode && !every_line) return;

  // The screen again in the new colours, the cursor where it was.
  const uint16_t prompt = w->cur_prompt, cur_line = w->cur_line;
  // A prompt that belongs to a group has its scroll position in the record of the group's first
  // prompt, so that record's top line is the one saved and put back.
  uint16_t group_first = prompt;
  if (prompt >= 1 && prompt <= pws_prompts && w->prompt_recs[prompt] &&
      w->prompt_recs[prompt]->group)
    group_first = w->prompt_recs[prompt]->group;
  prompt_rec *pr =
      group_first >= 1 && group_first <= pws_prompts ? w->prompt_recs[group_first] : nullptr;
  const uint16_t top = pr ? pr->top_line : 0;
  if (w->pws_flags3 & pws3_popup_computed) {
    // While this is set, set_system_colors skips the default scheme and the search for a scheme
    // and only refreshes gradients and brushes, so it cannot lead back into this function.
    w->scheme_rebuilding = 1;
    set_system_colors("", 0);
    w->scheme_rebuilding = 0;
  }
  const colour_services *sv = services_ptr.load();
  if (sv && sv->repaint_screen) sv->repaint_screen(w);
  if (pr) pr->top_line = top;
  // Put back after the repaint, which may have moved the current prompt and line; this also holds
  // when no repaint service is installed.
  w->cur_prompt = prompt;
  w->cur_line = cur_line;
}

// Serves three triggers: the star key, a wildcard in the typed text and a request by name. The
// first two lead to the pick list, the last applies the scheme directly. Returns 1 when no trigger
// is present or no scheme fits.
int32_t getcolor() {
  PWS *w = pws_preamble();
  if (!w) return 1;
  global_block *g = globals_block();
  const bool star = w->pmt_ctl.end_key == key_star;
  // The star key cancels a pending request, so the user gets the list instead of the requested
  // scheme.
  if (star) {
    g->scheme_request = nullptr;
    if (call_request) call_request = "";
  }
  // A request made by a call on this thread goes before the global one.
  const char *request = call_request ? call_request : g->scheme_request;
  const bool requested = request && request[0];
  const bool wild = std::strchr(w->input_buf, '*') || std::strchr(w->input_buf, '?');
  if (!star && !wild && !requested) return 1;

  db_pick_block *b = &w->pick_list;
  if (star) {
    // With the keep flag, "Bl" becomes "Bl*" and lists the names starting that way; without it the
    // text is dropped and "*" lists them all.
    if (!(w->edit_state & edit_keep_text)) w->input_buf[0] = 0;
    const size_t len = std::strlen(w->input_buf);
    // The star is added only when both it and the NUL fit into the buffer.
    if (len + 1 < sizeof w->input_buf) {
      w->input_buf[len] = '*';
      w->input_buf[len + 1] = 0;
    }
    set_up_palette_list(b);
  }
  str_copy(palette_caption, b->caption, sizeof b->caption - 1);

  // Reads the scheme records of all the visited databases at once and releases them on every
  // return below.
  scheme_records schemes(w);
  if (!requested) return pick_scheme(w, schemes.order(), star);
  const std::string want = request;
  // The first scheme in visiting order wins, so the work space's own database can override a
  // library's scheme of the same name. The comparison is exact, case included, unlike the wildcard
  // match of the list.
  for (memory_module *rec : schemes.order()) {
    const int32_t count = fld_text_count(rec, scheme_field_names);
    for (int16_t s = 1; s <= count; ++s)
      if (in_use(rec, s) && element_text(rec, scheme_field_names, s) == want) {
        apply_scheme(rec, s);
        return 0;
      }
  }
  return 1;
}

// Puts a scheme in force and prepares what is drawn from it. The result is that of getcolor, or 1
// when no name was given or a rebuild is running; gradients and brushes are brought up to date in
// either case.
int32_t set_system_colors(const char *name, int32_t mode) {
  PWS *w = pws_preamble();
  if (!w) return 1;
  global_block *g = globals_block();
  int32_t result = 1;
  if (!w->scheme_rebuilding) {
    // The default has to be there first: a named scheme is laid over it, and elements the scheme
    // does not reach keep the default colours.
    color_scheme();
    if (name && name[0]) {
      // The request lives for this call on this thread: no other thread sees the caller's text.
      const char *was = call_request;
      const uint16_t mode_was = w->scheme_mode;
      call_request = name;
      w->scheme_mode = static_cast<uint16_t>(mode);
      result = getcolor();
      w->scheme_mode = mode_was;
      call_request = was;
    }
  }
  // A face of zero is taken to mean that no scheme has been set up yet; the gradients then stay as
  // they were.
  if (g->display_patch_set[cs_face]) {
    auto vertex = [](uint32_t c) {
      gfx_trivertex v{};
      // Vertex channels have 16 bits, so 192 becomes 49152 and 255 becomes 65280, which still
      // fits.
      v.red = static_cast<uint16_t>(ch(c, 0) * 256);
      v.green = static_cast<uint16_t>(ch(c, 8) * 256);
      v.blue = static_cast<uint16_t>(ch(c, 16) * 256);
      return v;
    };
    // The order here must match the grad_ constants, since scheme_gradient_colours uses its
    // argument as the index.
    const uint32_t *from[grad_count] = {g->display_patch_set, g->prompt_patch_set, g->bg_border_set,
                                        g->scroll_set,        g->button_set,       g->veneer_set};
    std::lock_guard<std::mutex> hold(gradient_lock);
    for (int k = 0; k < grad_count; ++k) {
      gradients[k][0] = vertex(from[k][cs_top]);
      gradients[k][1] = vertex(from[k][cs_face]);
    }
    gradients_set = true;
  }
  {
    std::lock_guard<std::mutex> hold(gradient_lock);
    // Each brush is made once and then kept; the test and the creation share the lock so that two
    // threads cannot both make one.
    if (!g->bg_centre_brush) g->bg_centre_brush = gfx_brush_create_solid(g->bg_centre_set[cs_face]);
    if (!g->bg_border_brush) g->bg_border_brush = gfx_brush_create_solid(g->bg_border_set[cs_face]);
  }
  return result;
}

// Copies both ends under the lock, so the pair always belongs to one scheme. Returns 0 and leaves
// out untouched for an index out of range, a null out or gradients not yet prepared.
int32_t scheme_gradient_colours(int32_t which, gfx_trivertex out[2]) {
  if (which < 0 || which >= grad_count || !out) return 0;
  std::lock_guard<std::mutex> hold(gradient_lock);
  if (!gradients_set) return 0;
  out[0] = gradients[which][0];
  out[1] = gradients[which][1];
  return 1;
}

// Keeps a copy, so the caller's structure need not outlive the call. Null takes the services away,
// after which put_color no longer repaints.
void colours_set_services(const colour_services *services) {
  std::lock_guard<std::mutex> hold(services_lock);
  if (services) {
    services_copy = *services;
    services_ptr.store(&services_copy);
  } else {
    services_ptr.store(nullptr);
  }
}

}  // extern "C"

namespace {

// A new work space takes the colour sets in force (the work-space library calls this).
struct new_pws_hook {
  new_pws_hook() {
    pws_hooks h{};
    h.new_pws = colour_sets_for_new_pws;
    pws_set_hooks(&h);
  }
  ~new_pws_hook() { pws_set_hooks(nullptr); }
};
// The static object does the registering during initialisation; no other code has to call anything
// for it.
const new_pws_hook at_load;

}  // namespace
