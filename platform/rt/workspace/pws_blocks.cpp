// State blocks of a new work space: the service libraries' initialisers (called by name for the
// libraries below this one, through the registry for those above, which register themselves
// when they load), the copying of a parent's blocks into a child and the sharing of the report
// state.
#include <atomic>
#include <cstring>

#include "global_block.h"
#include "platform/rt/workspace/pws_internal.h"
#include "platform/rt/workspace/upper.h"
#include "platform/rt/workspace/workspace.h"
#include "platform/win/heap.h"
#include "pws.h"
#include "report_blocks.h"
#include "rt/database.h"
#include "rt/error.h"
#include "trace_frame.h"

namespace {

struct service_row {
  int slot;             // data-block slot of the service's block
  uint32_t documented;  // bytes of its block in the original
  pws_init_fn by_name;  // its initialiser when this library links it (the libraries below)
};

const service_row services[pws_svc_count] = {
    {lib_slot::database, 100, ini_G_database}, {lib_slot::get, 192, nullptr},
    {lib_slot::input, 5912, nullptr},          {lib_slot::index, 444, nullptr},
    {lib_slot::printers, 1560, nullptr},       {lib_slot::record, 556, nullptr},
    {lib_slot::seqfiles, 1504, nullptr},       {lib_slot::transact, 744, nullptr},
    {lib_slot::ledger, 1920, nullptr},         {lib_slot::error, 204, ini_G_error},
    {lib_slot::seedget, 1896, nullptr},
};

// What the libraries registered; constant-initialised, so a library may register from its own
// start-up code before anything here has run.
struct registration {
  std::atomic<pws_init_fn> init;
  std::atomic<uint32_t> bytes;
};
registration registered[pws_svc_count];
// The initialisers of the libraries above this one that stand in for the by-name column
// (pws_set_linked_init); apart from the registry, which a library or a test may empty.
std::atomic<pws_init_fn> linked[pws_svc_count];
// Their releases for a work space that ends (pws_set_linked_release).
std::atomic<pws_release_fn> releases[pws_svc_count];

pws_init_fn initialiser(int svc) {
  if (pws_init_fn f = registered[svc].init.load()) return f;
  if (pws_init_fn f = linked[svc].load()) return f;
  return services[svc].by_name;
}

void run(int svc) {
  if (pws_init_fn f = initialiser(svc)) f();
}

bool seed_install() {
  return (globals_block()->install_flags & gb_install_seed) != 0;
}

// Bytes to copy of a parent's block: its real size when the parent's heap made it, else what
// its library registered, else the documented size.
size_t block_bytes(const PWS *parent, const void *block, int svc) {
  if (size_t n = win_heap_size(parent->priv_heap, block)) return n;
  if (uint32_t n = registered[svc].bytes.load()) return n;
  return services[svc].documented;
}

}  // namespace

// Each initialiser finds the new work space through its own preamble.
void pws_run_initialisers() {
  for (int svc = 0; svc < pws_svc_seedget; ++svc) run(svc);
  if (seed_install()) run(pws_svc_seedget);
}

void pws_run_releases(PWS *w) {
  for (auto &r : releases)
    if (pws_release_fn f = r.load()) f(w);
}

extern "C" {

void pws_register_service(int service, pws_init_fn init, uint32_t block_bytes) {
  if (service < 0 || service >= pws_svc_count) return;
  registered[service].bytes.store(block_bytes);
  registered[service].init.store(init);
}

void pws_set_linked_init(int service, pws_init_fn init) {
  if (service < 0 || service >= pws_svc_count) return;
  linked[service].store(init);
}

void pws_init_service(int service) {
  if (service < 0 || service >= pws_svc_count) return;
  run(service);
}

void pws_set_linked_release(int service, pws_release_fn release) {
  if (service < 0 || service >= pws_svc_count) return;
  releases[service].store(release);
}

void pws_copy_blocks(PWS *child, PWS *parent) {
  trace_scope t(trace_id::copy_blocks);
  if (!child || !parent) return;
  if (parent->db_number < 23) child->db_number = parent->db_number;
  if (!globals_block()->fresh_blocks) return;
  for (int svc = 0; svc < pws_svc_count; ++svc) {
    if (svc == pws_svc_seedget && !seed_install()) break;
    int slot = services[svc].slot;
    const void *src = parent->lib_data[slot];
    if (!src) {
      run(svc);
      continue;
    }
    // The copy comes from the child's own heap, so it goes with the child.
    size_t n = block_bytes(parent, src, svc);
    void *dst = win_heap_alloc(child->priv_heap, n, 0);
    if (!dst) {
      run(svc);  // out of memory: a fresh block rather than none
      continue;
    }
    std::memcpy(dst, src, n);
    if (svc == pws_svc_printers) {
      auto *ps = static_cast<printer_state *>(dst);
      ps->info_buffer = nullptr;  // the parent's printer stays the parent's to close
      ps->printer_handle = nullptr;
    }
    child->lib_data[slot] = dst;
  }
}

void pws_share_report_state(PWS *child, PWS *parent) {
  if (!child) return;
  if (parent && (parent->pws_flags9 & pws9_share_report)) {
    child->lib_data[lib_slot::rpt_state] = parent->lib_data[lib_slot::rpt_state];
    parent->pws_flags9 &= ~pws9_share_report;
    return;
  }
  child->report_aux[0] = child->report_aux[1] = 0;
  child->lib_data[lib_slot::rpt_state] = nullptr;
}

}  // extern "C"
