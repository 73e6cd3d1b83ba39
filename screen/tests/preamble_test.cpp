// The export preamble and the thread table: a thread's first export makes its work space and
// the service blocks once, later exports find it, and a full table refuses a new thread.
#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

#include "host.h"
#include "platform/win/thread.h"
#include "report_blocks.h"
#include "testsupport/pws_env.h"
#include "trace_frame.h"

namespace {

// Initialisers standing in for the libraries that register themselves: each notes its turn
// and the work space its own preamble finds.
std::vector<int> init_order;
std::vector<PWS *> init_saw;
template <int svc>
void noting_init() {
  init_order.push_back(svc);
  init_saw.push_back(pws_preamble());
}

class preamble : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    init_order.clear();
    init_saw.clear();
    pws_register_service(pws_svc_input, noting_init<pws_svc_input>, 0);
    pws_register_service(pws_svc_index, noting_init<pws_svc_index>, 0);
    pws_register_service(pws_svc_record, noting_init<pws_svc_record>, 0);
    pws_register_service(pws_svc_seqfiles, noting_init<pws_svc_seqfiles>, 0);
    pws_register_service(pws_svc_ledger, noting_init<pws_svc_ledger>, 0);
    pws_register_service(pws_svc_seedget, noting_init<pws_svc_seedget>, 0);
  }
};

TEST_F(preamble, FirstCallMakesTheThreadsWorkSpaceAndLaterCallsFindIt) {
  PWS *first = nullptr, *second = nullptr;
  trace_frame *frame = nullptr;
  on_thread([&] {
    first = pws_preamble();
    second = pws_preamble();
    frame = trace_current_frame();
    EXPECT_EQ(trace_current_pws(), first);
    EXPECT_EQ(frame->depth, 0) << "the preamble pops what it pushed";
  });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(pws_count(), 1);
  EXPECT_EQ(thread_slots(), 1);
  EXPECT_EQ(globals_block()->thread_pws[0].load(), first);
  EXPECT_EQ(first->parent_pws, nullptr);
  EXPECT_EQ(first->hold_count, pws_hold_passes);
  EXPECT_NE(first->priv_heap, nullptr);
}

TEST_F(preamble, ServiceInitialisersRunOnceInTheirOrderInTheNewWorkSpace) {
  struct Case {
    uint8_t install;
    std::vector<int> order;
  };
  const Case cases[] = {
      {0, {pws_svc_input, pws_svc_index, pws_svc_record, pws_svc_seqfiles, pws_svc_ledger}},
      {gb_install_seed,
       {pws_svc_input, pws_svc_index, pws_svc_record, pws_svc_seqfiles, pws_svc_ledger,
        pws_svc_seedget}},
  };
  for (const Case &c : cases) {
    destroy_all_pws();
    init_order.clear();
    init_saw.clear();
    globals_block()->install_flags = c.install;
    PWS *w = nullptr;
    on_thread([&] {
      w = pws_preamble();
      pws_preamble();
    });
    EXPECT_EQ(init_order, c.order) << "install flags " << int(c.install);
    for (PWS *seen : init_saw) EXPECT_EQ(seen, w) << "an initialiser found another work space";
    EXPECT_EQ(pws_count(), 1);
    // The libraries called by name made their blocks in the same work space.
    EXPECT_NE(w->lib_data[lib_slot::get], nullptr);
    EXPECT_NE(w->lib_data[lib_slot::printers], nullptr);
    EXPECT_NE(w->lib_data[lib_slot::error], nullptr);
    EXPECT_NE(w->lib_data[lib_slot::database], nullptr);
    EXPECT_NE(w->lib_data[lib_slot::transact], nullptr);
    EXPECT_EQ(globals_block()->fresh_blocks, 1) << "the switch is set again";
  }
}

TEST_F(preamble, SwitchOffMakesNoBlocks) {
  globals_block()->fresh_blocks = 0;
  PWS *w = nullptr;
  on_thread([&] { w = pws_preamble(); });
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(init_order.empty());
  EXPECT_EQ(w->lib_data[lib_slot::get], nullptr);
}

TEST_F(preamble, ColourGroupsAreCopiedFromTheGlobalBlock) {
  global_block *gb = globals_block();
  gb->display_patch_set[0] = 0x112233;
  gb->prompt_mask_set[15] = 0x445566;
  PWS *w = nullptr;
  on_thread([&] { w = pws_preamble(); });
  EXPECT_EQ(w->display_patch_set[0], 0x112233u);
  EXPECT_EQ(w->prompt_mask_set[15], 0x445566u);
  gb->display_patch_set[0] = gb->prompt_mask_set[15] = 0;
}

TEST_F(preamble, PutPwsRegistersReplacesAndIgnoresNullAndMinusOne) {
  on_thread([&] {
    PWS *a = CreatePWS(nullptr);
    PWS *b = CreatePWS(nullptr);
    EXPECT_EQ(pws_preamble(), b) << "CreatePWS registers the newest for the thread";
    PutPWS(a);
    EXPECT_EQ(pws_preamble(), a);
    EXPECT_EQ(thread_slots(), 1) << "one slot per thread";
    PutPWS(nullptr);
    EXPECT_EQ(trace_current_pws(), nullptr);
    PutPWS(reinterpret_cast<PWS *>(static_cast<intptr_t>(-1)));
    EXPECT_EQ(trace_current_pws(), nullptr);
    EXPECT_EQ(pws_preamble(), a) << "null and -1 leave the registration alone";
  });
}

TEST_F(preamble, ForceDisplaySendsTheDisplayCommandToTheWindow) {
  PWS *w = pws_preamble();
  int window = 0;
  w->hwnd = &window;
  host_requests_clear();
  force_display(w);
  ASSERT_EQ(host_request_count(), 1);
  host_request r{};
  ASSERT_EQ(host_request_at(0, &r), 0);
  EXPECT_EQ(r.service, host_svc_send);
  EXPECT_EQ(r.window, &window);
  EXPECT_EQ(r.pws, w);
  EXPECT_EQ(r.message, host_msg_command);
  EXPECT_EQ(r.id, host_cmd_display);
  EXPECT_EQ(r.value, reinterpret_cast<intptr_t>(w));
  w->hwnd = nullptr;
}

// Slots in front of a thread's own move down as their work spaces go; the thread's lookups,
// which take no lock, must still find its own work space and never make another.
TEST_F(preamble, LookupsStayRightWhileSlotsInFrontMove) {
  std::vector<PWS *> front(100);
  for (PWS *&w : front) on_thread([&] { w = pws_preamble(); });
  constexpr int loopers = 8;
  std::barrier ready(loopers + 1);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < loopers; ++i)
    threads.emplace_back([&] {
      PWS *own = pws_preamble();
      ready.arrive_and_wait();
      while (!stop.load())
        if (pws_preamble() != own) ++wrong;
    });
  ready.arrive_and_wait();
  for (PWS *w : front) ASSERT_NE(DestroyPWS(w, nullptr), 0);
  stop = true;
  for (auto &t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(pws_count(), loopers);
}

// A new work space's initialisers run holding the work-space lock, and they read settings under
// the settings' own lock. A registered thread looking its work space up while the table changes
// meanwhile must not wait for the work-space lock: holding the settings' lock itself, it would
// wait for the initialisers and they for it, for ever.
TEST_F(preamble, LookupsDoNotWaitForTheLockWhileANewWorkSpacesInitialisersHoldIt) {
  static std::atomic<bool> looked, started, looked_while_held;
  static PWS *spare;
  looked = started = looked_while_held = false;
  on_thread([&] { spare = pws_preamble(); });
  std::atomic<int> wrong{0};
  std::barrier registered(2);
  std::thread looker([&] {
    PWS *own = pws_preamble();
    registered.arrive_and_wait();
    while (!started) win_sleep(0);
    for (int i = 0; i < 100000; ++i)
      if (pws_preamble() != own) ++wrong;
    looked = true;
  });
  registered.arrive_and_wait();
  // The next thread's initialiser changes the table again and again until the registered one
  // has looked its work space up many times (10 s at most).
  pws_register_service(
      pws_svc_ledger,
      [] {
        PWS *own = pws_preamble();
        started = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A change a millisecond: the table moves all through the lookups, as a busy host's
        // does, without a change in every instant, which would starve any reader that waits for
        // a look the table holds still through.
        while (!looked && std::chrono::steady_clock::now() < end) {
          PutPWS(spare);
          PutPWS(own);
          win_sleep(1);
        }
        looked_while_held = looked.load();
      },
      0);
  std::thread newcomer([] { pws_preamble(); });
  newcomer.join();
  looker.join();
  EXPECT_TRUE(looked_while_held.load()) << "a lookup waited for the lock the initialisers held";
  EXPECT_EQ(wrong.load(), 0);
}

// 500 live threads fill the table; the 501st is refused clearly, and it does not get a new
// work space on every call.
TEST_F(preamble, TheFiveHundredAndFirstThreadIsRefused) {
  std::barrier all_in(gb_threads + 1);
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < gb_threads; ++i)
    threads.emplace_back([&] {
      if (pws_preamble()) ++made;
      all_in.arrive_and_wait();  // registered
      all_in.arrive_and_wait();  // the 501st has tried
    });
  all_in.arrive_and_wait();
  EXPECT_EQ(made.load(), gb_threads);
  EXPECT_EQ(thread_slots(), gb_threads);
  int before = pws_count();

  on_thread([&] {
    EXPECT_EQ(pws_preamble(), nullptr);
    EXPECT_EQ(pws_preamble(), nullptr);
    EXPECT_EQ(CreatePWS(nullptr), nullptr);
  });
  int i = logged("PWS thread array full");
  ASSERT_GE(i, 0);
  EXPECT_EQ(msg_log_flags(i), 4u);
  EXPECT_EQ(pws_count(), before) << "a refused thread made work spaces";

  all_in.arrive_and_wait();
  for (auto &t : threads) t.join();
}

}  // namespace
