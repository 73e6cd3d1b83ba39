// The prompt function of the data prompts: run when the user leaves a data line (or asks for
// the lookup window there), it fills the hot-spot line, checks the line's references, fills an
// empty mask and title, and has the whole form resolved when the line names a field.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/string.h"
#include "record/record.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr uint16_t help_key = 315;  // F5 on a data line: the lookup window
constexpr uint16_t key_event = 14;  // a function key ended the input
constexpr size_t input_max = 3999, line_max = 3998;

// A data prompt, the prompt of its translation and the hot-spot prompt it feeds (0 none).
struct data_prompt {
  uint16_t data, translation, hot_spot;
};
constexpr data_prompt data_prompts[] = {
    {36, 37, 0}, {41, 42, 44}, {63, 64, 0}, {66, 67, 0},  {72, 73, 74},  {83, 84, 0},
    {85, 86, 0}, {88, 89, 0},  {96, 97, 0}, {99, 100, 0}, {121, 122, 0},
};

const data_prompt *data_prompt_of(uint16_t p) {
  for (const data_prompt &d : data_prompts)
    if (d.data == p) return &d;
  return nullptr;
}

// The hot-spot translation of a body line or a subtotal's data item.
void hot_spot(PWS *w, const data_prompt &d, uint16_t line, const std::string &input) {
  if (!d.hot_spot || (d.data == 72 && input.empty())) return;
  if (input.empty()) {
    // An emptied column has no hot spot (rather than a lone ",").
    if (!rg_line(d.hot_spot, line).empty()) rg_put(d.hot_spot, line, "");
    return;
  }
  std::string text = input.substr(0, line_max);
  rg_insert_delims(static_cast<int16_t>(w->db_number), &text);
  rg_expand_refs(w, rec_db_tmpidx, &text, 1);
  rg_put(d.hot_spot, line, text);
}

// forced: the line is resolved whatever the value-changed word says (the file handler).
void resolve(PWS *w, std::string input, bool as_prompt, bool forced) {
  rg_state &s = rg();
  const data_prompt *d = data_prompt_of(w->cur_prompt);
  if (!d) return;
  const uint16_t line = w->cur_line;
  if (input.size() > input_max) input.resize(input_max);
  reset_ctrlc();
  const auto db = static_cast<int16_t>(w->db_number);

  if (as_prompt) {
    // The lookup request: F5 away from the first page, or a "*" inside an open reference.
    size_t star = std::string::npos;
    for (size_t i = 0; i < input.size() && star == std::string::npos; ++i)
      if (input[i] == '*' && rg_in_reference(input, i)) star = i;
    const bool asked = w->pmt_ctl.end_key == help_key && w->pmt_ctl.exit_code == key_event &&
                       acc_goto_page(0) != 1;
    if (asked || star != std::string::npos) {
      std::string text = input;
      size_t at = text.size();
      if (star != std::string::npos) {
        text.erase(star, 1);
        at = star;
      } else if (w->caret_pos && w->caret_pos != 0xFFFF) {
        at = std::min<size_t>(w->caret_pos - 1u, text.size());
      }
      if (!rg_lookup(w, &text, &at)) {
        db_set_current(db);
        return;
      }
      str_copy(text.substr(0, sizeof w->input_buf - 1).c_str(), w->input_buf,
               sizeof w->input_buf - 1);
      rg_put(d->data, line, text);
      w->caret_pos = w->pmt_ctl.caret = static_cast<uint16_t>(at + 1);
      w->pws_flags1 |= pws1_stay;
      s.lookup_inserted = 1;
      hot_spot(w, *d, line, text);
      db_set_current(db);
      return;
    }
  }
  hot_spot(w, *d, line, input);
  if (!forced && !globals_block()->shared_result && !s.lookup_inserted) {
    db_set_current(db);
    s.in_handler = 0;
    return;
  }
  s.lookup_inserted = 0;
  if (d->data == 36 && rg_upper(rg_trim(input)) == "TITLEBAR") {
    rg_put(36, line, "TITLE BAR");
    rg_put(38, line, "TITLE BAR");
    // The layout painted after this handler reads the line being left from the input.
    if (as_prompt) str_copy("TITLE BAR", w->input_buf, sizeof w->input_buf - 1);
    db_set_current(db);
    s.in_handler = 0;
    return;
  }
  rg_clear_selection();
  if (input.empty() || static_cast<unsigned char>(input[0]) >= 0x80) {
    rg_put(d->translation, line, "");
  } else {
    std::string text = input.substr(0, line_max);
    if (!text.empty() && (text.back() == ',' || text.back() == ';')) text.pop_back();
    rg_insert_delims(db, &text);
    rg_expand_refs(w, rec_db_tmpidx, &text, 0);
    rg_reset_tries();
    rg_relation_paths(db, &text);
    if (rg_current_misses()) rg_resolve_all(w);
  }
  db_set_current(db);
  s.in_handler = 0;
}

}  // namespace

void doldol_res_line(PWS *w) {
  if (!w) return;
  resolve(w, rg_line(w->cur_prompt, w->cur_line), false, true);
}

void doldol_res() {
  PWS *w = pws_preamble();
  if (!w) return;
  resolve(w, w->input_buf, true, false);
}
