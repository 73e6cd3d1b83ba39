// The search helps' shared parts: the trigger, the key searches of one index, and the opening
// of a search screen as a child with the write-back of what it hands back.
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "get/name_file.h"
#include "get/names.h"
#include "get/superhelp.h"
#include "record/index_key.h"
#include "record/index_search.h"

namespace {

memory_module *const running_screen = nullptr;  // screen slot 0: the running screen's values

std::string saved(const char *t, size_t size) {
  return std::string(t, strnlen(t, size));
}

void restore(const std::string &from, char *to) {
  std::memset(to, 0, get_help_text_max + 1);
  std::memcpy(to, from.data(), std::min(from.size(), get_help_text_max));
}

}  // namespace

bool get_help_asked(const PWS *w) {
  return w->pmt_ctl.end_key == get_key_help || w->pmt_ctl.exit_code == get_event_dclick;
}

int64_t get_help_stored(const PWS *w) {
  return fld_dint(running_screen, static_cast<int16_t>(w->cur_prompt.load()),
                  static_cast<int16_t>(w->cur_line.load()));
}

std::string get_trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

int64_t get_help_search(int16_t db, const char *table, int16_t index, const std::string &text,
                        bool *exact, std::string *key) {
  *exact = false;
  if (key) key->clear();
  if (text.empty()) return 0;
  const uint16_t file = get_table_file(db, table, -1);
  if (!file) return 0;
  module_ptr h(idx_open(db, static_cast<int16_t>(file), index));
  const uint8_t *desc = h ? ix_handle_desc(h.get()) : nullptr;
  if (!desc) return 0;
  const uint32_t k = ix_desc_key_length(desc);
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, text.data(), std::min<size_t>(text.size(), k));
  const int64_t dma = ixbest(db, h.get(), element);
  *exact = dma && get_ui_has(ix_exact_bit);
  if (key)
    *key = std::string(reinterpret_cast<const char *>(element),
                       strnlen(reinterpret_cast<const char *>(element), k));
  return dma;
}

void get_help_open(PWS *w, std::string screen_name, int name_kind, help_text how, bool fill_input) {
  global_block *g = globals_block();
  g->open_arg = 4;
  const bool one_shot = w->pws_flags4 & pws4_one_shot;
  w->pmt_ctl.exit_code = 0;
  const int64_t handed = w->handoff_dma;
  if (name_kind >= get_kind_customer && name_kind <= get_kind_employee && handed) {
    const int16_t db = static_cast<int16_t>(w->db_number);
    const uint16_t names = get_table_file(db, get_name_table, gb_std_names);
    module_ptr name(names ? rcredf(db, low_word(handed), high_word(handed), names) : nullptr);
    if (name && fld_dint(name.get(), static_cast<int16_t>(name_kind), 1) == 0) screen_name = "Name";
  }
  const std::string key = saved(w->last_doc_key, sizeof w->last_doc_key);
  const std::string key2 = saved(w->last_doc_key2, sizeof w->last_doc_key2);
  w->launch_prompt = w->cur_prompt;
  w->launch_line = w->cur_line;
  // Modal: with a pool of screen threads the screen runs on another thread, and the help
  // needs what it hands back.
  screen(1 | 0x80, 1, 0, screen_name.c_str());
  restore(key, w->last_doc_key);
  restore(key2, w->last_doc_key2);
  w->pmt_ctl.exit_code = 0;
  w->pmt_ctl.end_key = 0;
  if (one_shot) w->pws_flags4 |= pws4_one_shot;
  if (handed) return;  // the screen only showed the record
  const int64_t back = w->handoff_dma;
  if (!back) return;
  std::string text = get_trimmed(saved(w->func_arg, sizeof w->func_arg));
  if (how == help_text::after_bracket) {
    const size_t open = text.find('['), close = text.find(']');
    if (open != std::string::npos && close != std::string::npos) text = text.substr(close + 1);
  }
  const auto prompt = static_cast<int16_t>(w->cur_prompt.load());
  const auto line = static_cast<int16_t>(w->cur_line.load());
  fld_put(running_screen, prompt, line, text.c_str());
  fld_put_dint(running_screen, prompt, line, low_word(back), high_word(back));
  w->pws_flags3 |= pws3_input_changed;
  if (fill_input && w->input_buf[0] == 0) {
    str_copy(text.c_str(), w->input_buf, static_cast<int32_t>(sizeof w->input_buf - 1));
    // The prompt's lists run again on the text the help filled in.
    w->pws_flags7 |= pws7_lists_twice;
  }
  w->handoff_dma = 0;
  get_ui().store(0, std::memory_order_relaxed);
  g->open_arg = 0;
}
