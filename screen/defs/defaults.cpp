// Defaults and required prompts: default values into empty prompts, defaults given at run time,
// the required-prompt check before filing, the page of a prompt, and the screen slots through
// which every library reaches the running screen's prompt values.
#include "screen/defs/defaults.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "prompt_record.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/defs/record_text.h"
#include "screen/nav/prompt_ops.h"
#include "trace_frame.h"

namespace {

prompt_rec *rec(const PWS *w, int n) {
  if (n < 1 || n > w->maxprompt || n > pws_prompts) return nullptr;
  return w->prompt_recs[n];
}

// Prompts of the screen record: the larger element count of the texts and the masks.
int screen_prompts(memory_module *r) {
  return std::min<int>(scr_max_prompts, std::max(fld_text_count(r, scr_field::patch_text),
                                                 fld_text_count(r, scr_field::mask)));
}

// A default that ends the list: "[#..." or one whose third character is "]".
bool end_mark(const char *d) {
  if (d[0] == '[' && d[1] == '#') return true;
  return str_length(d) >= 3 && d[2] == ']';
}

// The default as a value: its stored line breaks become element separators.
std::string as_value(const char *d) {
  std::string v;
  for (int i = 0; !text_at_end(static_cast<unsigned char>(d[i])) && i < dft_value_max; ++i) {
    const unsigned char c = static_cast<unsigned char>(d[i]);
    v += c == text_sep_line ? static_cast<char>(text_sep_element) : static_cast<char>(c);
  }
  return v;
}

// Every line of the value is empty (a value whose first line alone is empty is not).
bool value_empty(memory_module *data, int n) {
  const int32_t count = fld_text_count(data, static_cast<int16_t>(n));
  for (int32_t i = 1; i <= count && i <= INT16_MAX; ++i)
    if (!text_empty(fld_text(data, static_cast<int16_t>(n), static_cast<int16_t>(i)))) return false;
  return true;
}

// Lines of a date prompt that hold a bracketed expression become its eight-digit date.
void date_lines(memory_module *data, int n) {
  const int32_t count = fld_text_count(data, static_cast<int16_t>(n));
  for (int32_t i = 1; i <= count && i <= INT16_MAX; ++i) {
    const char *t = fld_text(data, static_cast<int16_t>(n), static_cast<int16_t>(i));
    if (text_empty(t)) break;
    const std::string line(t, static_cast<size_t>(str_length(t)));
    if (line.find('[') == std::string::npos) continue;
    const uint16_t day = dft_date_expr_day(line.c_str());
    if (!day) continue;
    char date[16];
    str_from_date8(day, date, sizeof date - 1);
    fld_put(data, static_cast<int16_t>(n), static_cast<int16_t>(i), date);
  }
}

int32_t paint(uint16_t mode) {
  pmt_paint_hooks h;
  pmt_paint_hooks_now(&h);
  return h.display_prompt ? h.display_prompt(mode) : 1;
}

// The running screen's values are found through the work space from the first call on, and
// the prompts whose texts a write changed are shown again.
const bool slots_registered =
    (fld_set_slot_resolver(scr_value_slot), fld_set_slot_listener(scr_value_changed), true);

}  // namespace

extern "C" {

// "[N]", "[+N]", "[-N]": today plus N days.
uint16_t dft_date_expr_day(const char *t) {
  const char *open = t ? std::strchr(t, '[') : nullptr;
  if (!open) return 0;
  const char *s = open + 1;
  while (*s == ' ') ++s;
  char *end = nullptr;
  const long days = std::strtol(s, &end, 10);
  if (end == s) return 0;
  while (*end == ' ') ++end;
  if (*end != ']') return 0;
  const long day = static_cast<long>(acc_today(nullptr)) + days;
  return day > 0 && day <= 0xFFFF ? static_cast<uint16_t>(day) : 0;
}

void load_defaults(uint16_t n) {
  PWS *w = pws_preamble();
  if (!w || !w->screen_rec || !w->screen_data) return;
  memory_module *r = w->screen_rec;
  const int last = std::min<int>(screen_prompts(r), w->maxprompt);
  if (n != 0) {
    const prompt_rec *p = rec(w, n);
    if (!p || n > last || (p->flags & pr_no_stored)) return;
    const char *d = fld_text(r, scr_field::default_value, static_cast<int16_t>(n));
    if (text_empty(d) || end_mark(d)) return;
    fld_put(w->screen_data, static_cast<int16_t>(n), 0, as_value(d).c_str());
    return;
  }
  const int32_t count = fld_text_count(r, scr_field::default_value);
  for (int32_t k = 1; k <= count && k <= last; ++k) {
    const char *d = fld_text(r, scr_field::default_value, static_cast<int16_t>(k));
    if (end_mark(d)) break;
    if (text_empty(d)) continue;
    const prompt_rec *p = rec(w, k);
    if (!p || (p->flags & (pr_no_stored | pr_no_default))) continue;
    if (value_empty(w->screen_data, k))
      fld_put(w->screen_data, static_cast<int16_t>(k), 0, as_value(d).c_str());
    if (p->flags & pr_date_defaults) date_lines(w->screen_data, k);
  }
}

void store_defaults(uint16_t n, const char *text) {
  PWS *w = pws_preamble();
  if (!w || !w->screen_rec || !text || !text[0]) return;
  const prompt_rec *p = rec(w, n);
  if (!p || (p->flags & pr_no_stored)) return;
  if (!text_empty(fld_text(w->screen_rec, scr_field::default_value, static_cast<int16_t>(n))))
    return;
  // A default keeps its lines as line breaks: an element holds no separator.
  std::string d(text);
  for (char &c : d)
    if (static_cast<unsigned char>(c) == text_sep_element) c = static_cast<char>(text_sep_line);
  fld_put(w->screen_rec, scr_field::default_value, static_cast<int16_t>(n), d.c_str());
}

uint16_t ck_required() {
  PWS *w = pws_preamble();
  if (!w || !w->has_required) return 0;
  uint16_t first = 0;
  const uint16_t kept_prompt = w->cur_prompt, kept_line = w->cur_line;
  // Prompt 1 is never tested: programs keep the document number there.
  for (int k = 2; k <= w->maxprompt; ++k) {
    const prompt_rec *p = rec(w, k);
    if (!p || !(p->flags & pr_required)) continue;
    if (w->screen_data && !text_empty(fld_text(w->screen_data, static_cast<int16_t>(k), 0)))
      continue;
    acc_goto_page(ck_whichpage(static_cast<uint16_t>(k)));
    w->cur_prompt = static_cast<uint16_t>(k);
    w->cur_line = 1;
    paint(dft_mode_marked);
    if (!first) first = static_cast<uint16_t>(k);
  }
  w->cur_prompt = kept_prompt;
  w->cur_line = kept_line;
  if (!first) return 0;
  acc_goto_page(ck_whichpage(first));
  w->pws_flags1 |= pws1_stay;
  w->pws_flags6 &= ~pws6_unhelp_on_move;
  w->cur_prompt = first;
  w->cur_line = 1;
  paint(dft_mode_marked);
  msg_box_at(msg_framed, dft_required_text, 0, 0, nullptr, nullptr);
  return first;
}

uint16_t ck_whichpage(uint16_t n) {
  PWS *w = pws_preamble();
  if (!w || n == 0 || n > w->maxprompt) return 0;
  const prompt_rec *p = rec(w, n);
  if (!p) return 0;
  if (p->page != 255) return p->page;
  const char *list = w->screen_rec ? fld_text(w->screen_rec, scr_field::page, n) : "";
  const int32_t shown = acc_goto_page(0);
  // The page shown counts when it is one of the listed pages, not merely a digit of one.
  if (page_listed(list, shown)) return static_cast<uint16_t>(shown);
  return static_cast<uint16_t>(std::max(0, static_cast<int>(str_to_int(list))));
}

memory_module *scr_value_slot(int slot, int prompt) {
  (void)prompt;
  (void)slots_registered;
  PWS *w = trace_current_pws();
  if (!w) return nullptr;
  if (slot == 0) return w->screen_data;
  if (slot == -1) return w->parent_pws ? w->parent_pws->screen_data : nullptr;
  if (slot == 1) {
    PWS *child = w->child_pws;
    return child ? child->screen_data : nullptr;
  }
  return nullptr;
}

void scr_value_changed(int slot, int prompt) {
  // Only the running screen's own: another screen's map belongs to its own thread.
  PWS *w = slot == 0 ? trace_current_pws() : nullptr;
  if (!w || prompt < 1 || static_cast<size_t>(prompt / 8) >= sizeof w->changed_map) return;
  w->changed_map[prompt / 8] |= static_cast<uint8_t>(1u << (prompt % 8));
  w->changed_map[0] |= 1;
}

}  // extern "C"
