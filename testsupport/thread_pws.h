// Test support: a zero-filled work space with its private heap, made the calling thread's own
// for the scope the way PutPWS leaves it: in the thread's trace frame and in the global block's
// thread table.
#pragma once
#include <memory>

#include "global_block.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "trace_frame.h"

class ThreadPws {
 public:
  ThreadPws();
  // Gives the thread back the work space it had; must run on the thread that made this one.
  ~ThreadPws();
  ThreadPws(const ThreadPws &) = delete;
  ThreadPws &operator=(const ThreadPws &) = delete;

  PWS *get() const { return pws_.get(); }
  PWS *operator->() const { return pws_.get(); }

 private:
  std::unique_ptr<PWS> pws_;
  trace_frame *frame_ = nullptr;  // the thread's trace frame
  PWS *saved_ = nullptr;          // what the frame held before
  int slot_ = -1;                 // the thread table's slot; -1 when the table was full
  bool appended_ = false;         // the slot was added for this thread
  PWS *saved_slot_ = nullptr;     // what the slot held before
};
