// The window back-end's side of the messages library (`error`): a scripted answer waiting goes
// before the back-end (a tour in a window answers from its script), and a back-end with nowhere
// to show a request declines it.
#pragma once
#include <cstdint>

// What a back-end returns when it has nowhere to show the request (a thread without a window):
// the request then goes on as headless.
constexpr int32_t msg_backend_declined = INT32_MIN;

extern "C" {

// Nonzero while the thread (its win_thread_id) waits in the window back-end: a box shown on its
// window waits for the user, whose time that is.
int32_t msg_box_waiting(uint32_t thread_id);

}  // extern "C"
