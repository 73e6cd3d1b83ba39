// Test support for the work-space tests: the list and thread table read, and the process
// state put back at rest.
#include "testsupport/pws_env.h"

int pws_count() {
  int n = 0;
  for (PWS *p = globals_block()->pws_list; p; p = p->next_pws) ++n;
  return n;
}

bool pws_listed(const PWS *w) {
  for (PWS *p = globals_block()->pws_list; p; p = p->next_pws)
    if (p == w) return true;
  return false;
}

int thread_slots() {
  global_block *gb = globals_block();
  int n = 0;
  while (n < gb_threads && gb->thread_ids[n].load() != gb_thread_end) ++n;
  return n;
}

void destroy_all_pws() {
  lock_registry_stop();
  global_block *gb = globals_block();
  gb->host_held_pws = nullptr;
  while (PWS *w = gb->pws_list) {
    w->use_count.store(0);
    w->parent_pws = w->child_pws = nullptr;
    ASSERT_NE(DestroyPWS(w, nullptr), 0);
    ASSERT_NE(gb->pws_list, w) << "DestroyPWS left the work space in the list";
  }
  gb->thread_ids[0].store(gb_thread_end);
}

void pws_env::reset() {
  destroy_all_pws();
  global_block *gb = globals_block();
  gb->host_clock.store(1000);
  gb->last_reap.store(1000);  // no pass is due until a test moves the clock
  gb->host_flags.store(0);
  gb->run_state.store(gb_running);
  gb->fresh_blocks = 1;
  gb->install_flags = 0;
  gb->printers_scratch = 0;
  for (int svc = 0; svc < pws_svc_count; ++svc) pws_register_service(svc, nullptr, 0);
  pws_rearm_live_notice();
  msg_log_clear();
  msg_script_clear();
}
