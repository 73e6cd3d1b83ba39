// The host program's eight services (TORVAL), through the back-end the host installs when it
// starts; until then (and in every test) a headless back-end records each request and answers
// the hand-shakes at once.
#pragma once
#include <cstdint>

struct PWS;

// The command message of host_post and host_send, and the command ids the system sends.
constexpr uint32_t host_msg_command = 273;
constexpr uint32_t host_cmd_make_window = 200;  // value = the work space that needs a window
constexpr uint32_t host_cmd_activate = 202;
constexpr uint32_t host_cmd_cursor = 207;   // value = the cursor handle
constexpr uint32_t host_cmd_display = 212;  // force the window to display

// States of the caret request slot (global_block::caret_pending). A requester takes the free
// slot for filling, writes caret_pws and caret_show, then marks it pending; the host takes a
// pending request before it reads it and frees the slot when it is done. Whoever holds the slot
// as filling has it to itself: nobody else writes or carries out the request meanwhile.
constexpr uint16_t caret_slot_free = 0;
constexpr uint16_t caret_slot_pending = 1;  // caret_pws and caret_show hold a request
constexpr uint16_t caret_slot_taken = 2;    // the host is carrying the request out
constexpr uint16_t caret_slot_filling = 3;  // a requester is writing the request

// The services, in their ordinal order.
enum host_service : int {
  host_svc_screen_busy = 1,
  host_svc_sync = 2,
  host_svc_post = 3,
  host_svc_send = 4,
  host_svc_paint_background = 5,
  host_svc_refresh_dc = 6,
  host_svc_caret = 7,
  host_svc_forget_pws = 8,
};

// One request as the headless back-end records it.
struct host_request {
  host_service service;  // which service
  void *window;          // post, send: the window
  PWS *pws;              // the work space named (sync: the caller's; caret: the request's)
  uint32_t message;      // post, send: the message
  uint32_t id;           // post, send: the command id
  intptr_t value;        // send: the value; post: the work space again
  void *dc;              // paint_background: the device context
  int32_t arg;           // screen_busy: 1 or 0; forget_pws: 0 or 1; caret: the show code
};

// The host program's back-end; any entry may be null (that service then does what the
// headless back-end does).
struct host_backend {
  void (*screen_busy)(int32_t busy);
  void (*sync)(PWS *pws);  // must clear pws9_host_sync of pws when the work is done
  void (*post)(void *window, PWS *pws, uint32_t message, uint32_t id, PWS *arg);
  intptr_t (*send)(void *window, PWS *pws, uint32_t message, uint32_t id, intptr_t value);
  void (*paint_background)(void *dc);
  int32_t (*refresh_dc)(PWS *pws);  // nonzero when the context was acquired again
  void (*caret)(PWS *pws, int32_t show);
  void (*forget_pws)(PWS *pws, int32_t later);
};

extern "C" {

// The services
//
// Around handing a screen to a screen thread (1 before, 0 after).
void host_screen_busy(int32_t busy);
// Finishes pending window work of the calling thread's work space; the caller then waits in
// 1 ms steps until bit pws9_host_sync of its pws_flags9 is clear.
void host_sync();
void host_post(void *window, PWS *pws, uint32_t message, uint32_t id, PWS *arg);
intptr_t host_send(void *window, PWS *pws, uint32_t message, uint32_t id, intptr_t value);
void host_paint_background(void *dc);
// Re-acquires the window's device context after a drawing call failed; the caller reloads it
// and repeats the call once. Nonzero when it was acquired.
int32_t host_refresh_dc(PWS *pws);
// Carries out the caret request the global block holds (caret_pws, caret_show), on the host's
// thread, and frees the slot; nothing when no request is pending.
void host_caret();
// Before a work space is destroyed: 0 for the first of a reaping pass, 1 after.
void host_forget_pws(PWS *pws, int32_t later);

// Back-end
void host_set_backend(const host_backend *backend);  // null: headless again

// The headless record, oldest first.
int32_t host_request_count();
int32_t host_request_at(int32_t i, host_request *out);  // 0 = copied, nonzero = no such request
void host_requests_clear();
int32_t host_is_screen_busy();  // the last screen_busy state

}  // extern "C"
