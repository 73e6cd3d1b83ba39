// Pooled screen threads: the threads that run screens opened by screen(), each screen in a
// child work space of the work space that opened it. An idle thread is reused (the lowest
// slot first), else a new one is started, up to 100; beyond that the request waits in a queue
// for the first thread that comes free. The pool lives until the run state is 3.
#pragma once
#include <cstdint>

struct scr_handover;
struct scr_services;

// The start block a thread routine is given: the second word is the thread's slot.
struct scr_thread_start {
  uint32_t reserved;  // 0
  uint32_t slot;      // 0 .. gb_screen_threads - 1
};

// How long shutting the pool down waits for each thread before it gives up on it.
constexpr uint32_t scr_pool_join_ms = 5000;

// What the pool holds now (scr_pool_state).
struct scr_pool_counts {
  int32_t threads;  // threads started and not ended (global threads_made)
  int32_t idle;     // of them waiting for a screen (global idle_threads)
  int32_t queued;   // requests waiting for a thread
  int32_t running;  // screens being run by the pool's threads
};

// Pumps the calling thread's window messages for up to ms; the host's window layer.
typedef int (*scr_pump_fn)(uint32_t ms);

extern "C" {

// The thread routine. Never returns before the run state is 3 (or after an exception outside
// the screen's own guard, reported first).
uint32_t screen_thread_main(void *start);

// Starting and stopping
//
// Makes the pool what screen() hands its screens to: the services given (or none) are
// installed with the pool's hand-over in start_screen_thread. The run state must be 0.
void scr_pool_install(const scr_services *others);
// Hands a prepared screen to the pool (the start_screen_thread service). Returns once a
// thread has taken its copies (handover->pending is 0) or the request was queued, or at
// shutdown (the screen is then dropped and a modal caller released).
void scr_pool_hand_over(scr_handover *handover);
// Sets the run state to 3, wakes every thread, drops queued requests and waits for each thread
// (at most scr_pool_join_ms each). -> threads that did not end in time (each said with a
// message). The run state stays 3; the caller sets it back to 0 to run screens again.
int32_t scr_pool_shutdown();

// The window messages idle threads dispatch between their waits (null: none).
void scr_pool_set_pump(scr_pump_fn pump);

// State
void scr_pool_state(scr_pool_counts *out);
// Waits (1 ms steps, at most ms) until no screen runs and none is queued: nonzero when so.
int32_t scr_pool_wait_quiet(uint32_t ms);

}  // extern "C"
