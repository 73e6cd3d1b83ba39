// The requests a caller may have left in its work space for its own next record calls, kept
// aside while this library reads and writes records of its own.
#pragma once
#include <cstdint>

#include "common/pws.h"
#include "common/trace_frame.h"

// While it lives: the caller's rcalc marks (the next write locks a new MLE, the next module
// gets a field cache) and its request to refill the reuse buffer are set aside, so that they
// neither act on this library's records nor get used up by them; afterwards they are as the
// caller left them.
class up_work_space_marks {
 public:
  up_work_space_marks() : w_(trace_current_pws()) {
    if (!w_) return;
    flags1_ = w_->pws_flags1 & pws1_record_marks;
    flags8_ = w_->pws_flags8 & pws8_reuse;
    w_->pws_flags1 &= ~pws1_record_marks;
    w_->pws_flags8 &= ~pws8_reuse;
  }
  ~up_work_space_marks() {
    if (!w_) return;
    w_->pws_flags1 = (w_->pws_flags1 & ~pws1_record_marks) | flags1_;
    w_->pws_flags8 = (w_->pws_flags8 & ~pws8_reuse) | flags8_;
  }
  up_work_space_marks(const up_work_space_marks &) = delete;
  up_work_space_marks &operator=(const up_work_space_marks &) = delete;

 private:
  PWS *w_;
  uint32_t flags1_ = 0;
  uint32_t flags8_ = 0;
};
