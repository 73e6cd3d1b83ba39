// Printing a filed document through a report program: started by name, typed into under a
// hold of its work space, and waited for with deadlines.
#include "doc_print.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/error.h"
#include "common/screen.h"
#include "screen/drive/drive.h"

namespace {

constexpr uint16_t key_f3 = 313, key_f9 = 319;
constexpr uint32_t msg_print = 2;       // as the drive says a program that did not start
constexpr int question_pause_ms = 100;  // the program puts its question up after F3

std::atomic<uint32_t> deadline_ms{0};

void pause(uint32_t ms) {
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void doc_print_set_deadline(uint32_t ms) {
  deadline_ms = ms;
}

uint32_t doc_print_deadline() {
  return deadline_ms ? deadline_ms.load() : scr_drive_default_ms;
}

int32_t doc_print_through(const doc_print_run &run) {
  PWS *home = pws_preamble();
  scr_drive_hold child;
  int32_t r =
      scr_drive_run_program(run.program, run.screen, "Y", doc_print_deadline(), child.get());
  if (r != drive_ok) {
    PutPWS(home);
    return r;
  }
  scr_drive *d = child.get();
  if (run.fill) {
    PutPWS(d->target);
    run.fill();
    PutPWS(d->home);
  }
  for (size_t i = 0; i < run.step_count && r == drive_ok; ++i) {
    const doc_print_step &s = run.steps[i];
    r = s.key ? scr_drive_key(d, s.key) : scr_drive_type(d, s.text ? s.text : "");
  }
  if (r == drive_ok) r = scr_drive_key(d, key_f3);
  if (r == drive_ok) {
    pause(question_pause_ms);
    if (d->target->pws_flags9 & pws9_no_link_hover) r = scr_drive_type(d, "Y");  // it asks
  }
  // The program is asked to close even when it did not take every key before.
  const int32_t closed = scr_drive_key(d, key_f9);
  if (r == drive_ok) r = closed;
  const int32_t gone = scr_drive_wait_closed(d);
  if (gone != drive_ok) {
    msg_show(msg_print, (std::string("Report program ") + run.program + " did not close.").c_str());
    if (r == drive_ok) r = gone;
  } else {
    pause(run.settle_ms);
  }
  // The hold goes back with its scope; the calling screen is current again.
  return r;
}
