// The hand-over between a report's thread and its page-printer thread: one per report state,
// made when the first page is spooled. Pages go through the spool file; this carries the
// wake-ups, the end of the last page and the work space's closing.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct PWS;

// Work the preview hands to the report's own thread, which runs inside the screen's function
// and so holds what the screen's functions need (its function and handler locks).
struct rpt_errand {
  std::function<void()> work;
  bool taken = false;  // the report's thread began it
  bool done = false;   // and finished it
};

struct rpt_spooler {
  std::mutex m;                  // guards the fields below
  std::condition_variable cv;    // every change of them is told to all waiters
  int32_t wakeups = 0;           // page-ready signals not yet taken (several pages may follow one)
  bool page_done = false;        // the thread finished what the last page asked of it
  bool last_spooled = false;     // the report's last page is in the spool file
  bool closing = false;          // the work space closes (or the report is released): stop
  bool started = false;          // the thread has begun its loop
  bool ended = false;            // the thread has left its loop and let go of the spool file
  int32_t pages_read = 0;        // pages the thread took from the spool file
  rpt_errand *errand = nullptr;  // handed over and not yet finished; null none
  PWS *w = nullptr;              // the report's work space
  std::thread thread;            // the page printer; joined by spool_close or its last page
};
