// The seed invoice's stand-in: a block made by ini, and handlers that note their runs.
#include "testsupport/seedinv_standin.h"

#include <mutex>

#include "common/printers.h"
#include "common/screen.h"
#include "common/seedinv.h"
#include "platform/win/heap.h"
#include "rt/sysbase.h"
#include "si_block.h"

namespace seedinv_standin {
namespace {

// Guards runs_made, which handlers append to while a test may be reading it on another thread.
std::mutex runs_lock;
std::vector<run> runs_made;

// Takes its picture of the calling thread's work space first and holds the lock only for the
// append. Where there is no work space, sales invoice block or seed block, the fields that would
// come from it keep their defaults of false or -1.
void note(const char *handler) {
  PWS *w = pws_preamble();
  run r{handler};
  r.card_terms_free = w && (w->pws_flags11 & pws11_card_free);
  if (const auto *si = w ? static_cast<const si_block *>(w->lib_data[lib_slot::billing]) : nullptr)
    r.card_file_mode = si->card_file_mode;
  if (const seedinv_block *seed = seedinv_of(w)) {
    r.seed_file_mode = seed->card_file_mode;
    r.seed_save_request = seed->save_request;
    r.seed_card_force = seed->card_force;
  }
  std::lock_guard<std::mutex> g(runs_lock);
  runs_made.push_back(r);
}

int32_t ini(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  auto *b = seedinv_of(w);
  // The block is made once for a work space and kept in its lib_data slot, so a second ini refills
  // the same block. It comes from the work space's private heap and goes when that heap does.
  if (!b) {
    b = static_cast<seedinv_block *>(win_heap_alloc(w->priv_heap, sizeof(seedinv_block), 1));
    if (!b) return 0;
    w->lib_data[lib_slot::seedinv] = b;
  }
  // The flag is on for the label lookups only and is cleared after them, whatever it was before.
  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < seedinv_label_count; ++i)
    if (seedinv_label_text[i]) b->pmt_cache[i] = pmtlbl(seedinv_label_text[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;
  b->up_mode = 2;
  b->inv_rec = nullptr;
  b->card_file_mode = b->save_request = 0;
  // As the seed invoice's own ini: the station's point-of-sale and card settings.
  pos_setup(w);
  return 0;
}

int32_t did_it_change(const char *) {
  note("did_it_change");
  return 0;
}
int32_t terms(const char *) {
  note("terms");
  return 0;
}
int32_t quantity(const char *) {
  note("quantity");
  return 0;
}
int32_t file(const char *) {
  note("file");
  return 0;
}
int32_t delet(const char *) {
  note("delet");
  return 0;
}

const sb_export table[] = {
    {1, "ini", ini},     {2, "did_it_change", did_it_change},
    {3, "terms", terms}, {4, "quantity", quantity},
    {5, "file", file},   {6, "delet", delet},
};

}  // namespace

void install() {
  sb_register_exports(lib_seedinv, "_seedinv", table, sizeof table / sizeof table[0]);
}

void remove() {
  sb_unregister_exports(lib_seedinv);
}

std::vector<run> runs() {
  // The copy is made under the lock, so the caller can walk it while handlers go on noting runs.
  std::lock_guard<std::mutex> g(runs_lock);
  return runs_made;
}

std::vector<std::string> handlers_run() {
  std::vector<std::string> names;
  for (const auto &r : runs()) names.push_back(r.handler);
  return names;
}

void clear_runs() {
  std::lock_guard<std::mutex> g(runs_lock);
  runs_made.clear();
}

std::string screen_source(const char *name, int number) {
  std::string s = std::string("screen ") + name + "\nnumber " + std::to_string(number) + "\n";
  s += "when (sn) _seedinv,ini\n";
  // One input prompt a row: a label, then its field.
  int row = 0;
  auto prompt = [&](const std::string &label, const char *text) {
    // Rows lie 22 apart starting at 10, so the first three prompts are at 10, 32 and 54.
    const std::string y = std::to_string(10 + 22 * row++);
    s += (label.empty() ? "prompt" : "prompt " + label) + "\n  text \"" + text + "\"\n  patch 10 " +
         y + " 60 18\n  picture \"****************************************\"\n  mask 80 " + y +
         " 320 18\n";
  };
  for (const seedinv_label l : seedinv_card_labels) {
    const char *label = seedinv_label_text[l];
    prompt(label, label);
    // These five have no label of their own and must directly follow AC, since only their distance
    // from it tells them apart.
    if (std::string(label) == "AC")
      for (int k = 0; k < 5; ++k) prompt("", "link");
  }
  return s;
}

}  // namespace seedinv_standin
