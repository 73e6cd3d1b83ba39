// The frame handlers' shared steps: a prompt's search key through the search library, the
// search given up by clear, the end key of savefile, the question of quit.
#include "doc_frame.h"

#include <string>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "common/texts.h"

namespace {

// The prompt flags a search key takes over.
constexpr uint32_t key_prompt_flags = 0x1F00480;
// Key flags of the comparison picked for a choice prompt (choice 1 to 5).
constexpr uint32_t choice_flags[5] = {srch_cmp_begins, srch_cmp_equals, srch_cmp_contains,
                                      srch_cmp_at_least, srch_cmp_at_most};
// The pick-list mark of a search's list.
constexpr uint32_t pick_search_list = 0x08000000u;

// The first line of prompt p's value on line.
std::string prompt_line(uint16_t p, int line) {
  if (!p) return "";
  const char *t = fld_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line));
  // The text may run on past the wanted element, so it is cut at the first element separator.
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != text_sep_element) ++n;
  return t ? std::string(t, n) : std::string();
}

}  // namespace

void doc_search_init(srch_state *s, uint16_t bang, uint16_t mode, memory_module *key_rec) {
  // srch_init comes first, so it cannot overwrite the three fields set after it.
  srch_init(s);
  s->bang_pmt = bang;
  s->at_pmt = mode;
  s->key_rec = key_rec;
}

int32_t doc_setkey(PWS *w, srch_state *s, memory_module *key_rec, const doc_key &k,
                   const std::function<void()> &found) {
  const uint16_t p = w->cur_prompt;
  char key[102] = {};
  str_copy(fld_text(key_rec, 1, static_cast<int16_t>(p)), key, 101);
  // The kept text is used as it stands; only text read from the prompt's own line is put in upper
  // case.
  if (!key[0]) {
    const std::string line = prompt_line(p, w->cur_line);
    if (!line.empty()) {
      str_copy(line.c_str(), key, 101);
      str_upper(key);
    } else if (srch_pick(s, srch_pick_key, p, key, 101)) {
      str_copy(fld_text(key_rec, 1, static_cast<int16_t>(p)), key, 101);
    }
  }
  // Program and prompt flags are merged, but only the key_prompt_flags bits of the prompt's action
  // get through, and p is range-tested before it indexes prompt_recs.
  uint32_t flags = k.flags;
  if (p && p < pws_prompts && w->prompt_recs[p])
    flags |= static_cast<uint32_t>(action(p)) & key_prompt_flags;
  if (k.choice) {
    // The choice counts from 1: 3 takes choice_flags[2], srch_cmp_contains, and an answer outside
    // 1 to 5 adds no comparison.
    const int32_t c = srch_pick(s, srch_pick_key, p, nullptr, 0);
    if (c >= 1 && c <= 5) flags |= choice_flags[c - 1];
  }
  srch_set_key(s, key, flags, k.mode);
  char buffer[srch_key_max + 1] = {};
  int32_t rc = srch_find_key(s, p, 0, buffer, flags, k.mode);
  if (rc && found) found();
  // Without choice the first pass's answer is final; with it, passes repeat until one returns 0,
  // now with 1 as third argument, and a pick that returns 0 clears s->choice before the next pass.
  while (rc && k.choice) {
    if (!srch_pick(s, srch_pick_again, p, nullptr, 0)) s->choice = 0;
    rc = srch_find_key(s, p, 1, buffer, flags, k.mode);
  }
  return rc;
}

void doc_clear_search(PWS *w, srch_state *s) {
  if (!(w->pws_flags9 & pws9_keep_search)) {
    srch_reset(s);
    w->pick_list.flags &= ~pick_search_list;
  }
  // Cleared on both paths, so a keep request spares the search for one clear only.
  w->pws_flags9 &= ~pws9_keep_search;
}

void doc_forget_last(PWS *w) {
  w->last_doc_key[0] = 0;
  w->last_doc_key2[0] = 0;
  w->last_doc_flag = 0;
}

doc_file_request doc_file_request_of(PWS *w) {
  switch (w->pmt_ctl.end_key) {
    case doc_key_memorize:
      return doc_file_request::memorize;
    case doc_key_copy:
      return msg_ask(msg_default_no | msg_yes_no, "Copy this record", 10, 20)
                 ? doc_file_request::copy
                 : doc_file_request::none;
    case doc_key_stay:
      return doc_file_request::stay;
    default:
      return doc_file_request::none;
  }
}

bool doc_quit_confirmed(PWS *w, bool changed, bool end_kept_on_no) {
  // kept holds either the flag or 0, so OR-ing it back restores a set flag and never sets one that
  // was clear.
  const uint32_t kept = w->pws_flags3 & pws3_normal_end;
  w->pws_flags3 &= ~pws3_normal_end;
  if (changed && !msg_ask(msg_ask_no, "Abandon your changes", 10, 20)) {
    if (end_kept_on_no) w->pws_flags3 |= kept;
    w->pws_flags1 &= ~pws1_end_screen;
    globals_block()->run_state = 0;
    return false;
  }
  w->pws_flags3 |= kept;
  return true;
}

void doc_release_parent(PWS *w) {
  if (PWS *parent = w->parent_pws) {
    // A zero launch_prompt makes doc_opened_from_line false, so a document filed after this is not
    // handed back to the parent.
    parent->launch_prompt = 0;
    parent->launch_line = 0;
  }
}
