// Showing and hiding the companion prompts of a document screen, through the screen record of
// the running screen: each changed prompt is read again from it (so that a rebuilt screen keeps
// the change) and the screen painted again.
#include "companions.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"

namespace {

constexpr uint32_t op_screen = 0x1;  // prompt(): repaint the whole screen
constexpr uint32_t hidden_flag = 0x20000;

std::string element(memory_module *r, int16_t field, uint16_t n) {
  std::string s;
  for (const char *t = fld_text(r, field, static_cast<int16_t>(n));
       *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
    s += *t;
  return s;
}

int64_t number(memory_module *r, int16_t field, uint16_t n) {
  return sb_text_to_int64(element(r, field, n).c_str());
}

// The widths a column had before the companions narrowed it, by screen record and prompt;
// `narrowed` is the mask width given, so that a record that is no longer the one narrowed (a
// screen built again) is never given the widths of another.
struct kept_widths {
  std::string patch, mask, narrowed;
};
std::mutex kept_lock;
std::map<std::pair<const memory_module *, uint16_t>, kept_widths> kept;

bool companion(memory_module *r, uint16_t n) {
  const std::string label = element(r, scr_field::label, n);
  return label.size() > 1 && label.back() == '$' && number(r, scr_field::mask_width, n) > 0;
}

// Visibility and the hidden flag of n as shown says; true when that changed.
bool set_shown(memory_module *r, uint16_t n, bool shown) {
  const int64_t flags = number(r, scr_field::flags, n);
  const int64_t want = shown ? flags & ~int64_t{hidden_flag} : flags | hidden_flag;
  const char *visibility = shown ? "-" : "1";
  if (want == flags && element(r, scr_field::visibility, n) == visibility) return false;
  fld_put_copy(r, scr_field::flags, static_cast<int16_t>(n), std::to_string(want).c_str());
  fld_put_copy(r, scr_field::visibility, static_cast<int16_t>(n), visibility);
  return true;
}

void poke(PWS *w, uint16_t n) {
  const uint16_t at = w->cur_prompt.load();
  w->cur_prompt = n;
  pokescreenarrays(w->screen_rec);
  w->cur_prompt = at;
}

}  // namespace

void doc_show_companions(PWS *w, bool shown) {
  if (!w || !w->screen_rec) return;
  memory_module *r = w->screen_rec;
  const uint16_t count = w->maxprompt;
  std::vector<uint16_t> changed;
  std::vector<uint16_t> companions;
  for (uint16_t n = 1; n <= count; ++n) {
    if (!companion(r, n)) continue;
    companions.push_back(n);
    if (set_shown(r, n, shown)) changed.push_back(n);
  }
  {
    std::lock_guard<std::mutex> hold(kept_lock);
    if (shown) {
      // The columns of a companion's line group that its mask starts inside end where it starts.
      for (uint16_t c : companions) {
        const int64_t group = number(r, scr_field::group, c);
        if (!group) continue;
        const int64_t cx = number(r, scr_field::mask_x, c);
        for (uint16_t n = 1; n <= count; ++n) {
          if (n == c || number(r, scr_field::group, n) != group || companion(r, n)) continue;
          const int64_t x = number(r, scr_field::mask_x, n);
          const int64_t width = number(r, scr_field::mask_width, n);
          if (!(x < cx && cx < x + width)) continue;
          const auto key = std::make_pair(static_cast<const memory_module *>(r), n);
          if (!kept.count(key))
            kept[key] = {element(r, scr_field::patch_width, n),
                         element(r, scr_field::mask_width, n), ""};
          const std::string narrow = std::to_string(cx - x);
          fld_put_copy(r, scr_field::mask_width, static_cast<int16_t>(n), narrow.c_str());
          const int64_t px = number(r, scr_field::patch_x, n);
          const int64_t pw = number(r, scr_field::patch_width, n);
          if (px == x && pw > cx - x)
            fld_put_copy(r, scr_field::patch_width, static_cast<int16_t>(n), narrow.c_str());
          kept[key].narrowed = narrow;
          changed.push_back(n);
        }
      }
    } else {
      for (auto it = kept.begin(); it != kept.end();) {
        if (it->first.first != r) {
          ++it;
          continue;
        }
        const uint16_t n = it->first.second;
        if (n <= count && element(r, scr_field::mask_width, n) == it->second.narrowed) {
          fld_put_copy(r, scr_field::patch_width, static_cast<int16_t>(n),
                       it->second.patch.c_str());
          fld_put_copy(r, scr_field::mask_width, static_cast<int16_t>(n), it->second.mask.c_str());
          changed.push_back(n);
        }
        it = kept.erase(it);
      }
    }
  }
  if (changed.empty()) return;
  for (uint16_t n : changed) poke(w, n);
  if (w->hwnd) prompt(op_screen, 0);
}
