// The page-printer thread of a report: woken for each spooled page, it reads the pages back
// from the spool file in order and renders each with print_page; after the last page it ends
// the print job, deletes the spool file and ends. A work space that closes wakes it to end.
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "draw/draw.h"
#include "input.h"
#include "pdf_output.h"
#include "platform/win/thread.h"
#include "preview.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "spooler.h"

namespace {

// Reads the next page image into spool_page_text from its second byte.
bool read_page(rpt_state *rs, rpt_spooler *s) {
  const size_t bytes = size_t(rs->page_length) * rs->page_width;
  const off_t at = off_t(s->pages_read) * off_t(bytes);
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n =
        pread(rs->spool_read, rs->spool_page_text + 1 + got, bytes - got, at + off_t(got));
    if (n <= 0) return false;
    got += size_t(n);
  }
  rs->spool_page_text[1 + bytes] = ' ';
  ++s->pages_read;
  rs->last_page_rows = rs->page_length;
  rs->first_page_pending = 0;
  return true;
}

void render_page(PWS *w, rpt_state *rs) {
  pg_env *e = rpt::env(rs);
  const bool keep =
      e && (e->env_flags & env_keep_printer_flag) && rs->to_printer && rs->hdc_printer;
  if (keep) w->pws_flags5 |= pws5_release_mark;
  if (rs->thread_status[0]) {
    rpt::status(rs->thread_status);
    rs->thread_status[0] = 0;
  }
  if (rs->thread_status2[0]) {
    rpt::status2(rs->thread_status2);
    rs->thread_status2[0] = 0;
  }
  w->pws_flags11 &= ~pws11_input;
  print_page(w->db_number, 0, nullptr);
  dc_lock_let_go(w);
  if (keep) w->pws_flags5 &= ~pws5_release_mark;
}

void page_printer(PWS *w, rpt_state *rs) {
  PutPWS(w);
  // The work space stays while its page printer runs.
  pws_use(w, +1);
  rpt_spooler *s = rs->spooler;
  while (rs->end_busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  rs->thread_alive = 1;
  rs->thread_id = int32_t(win_thread_id());
  {
    std::lock_guard<std::mutex> g(s->m);
    s->started = true;
    rs->page_ready_event = s;
  }
  s->cv.notify_all();
  bool closing = false;
  for (;;) {
    bool last = false;
    {
      std::unique_lock<std::mutex> l(s->m);
      s->cv.wait(l, [&] {
        return s->wakeups > 0 || s->closing || (w->pws_flags3 & (pws3_quit_now | pws3_restart));
      });
      s->wakeups = 0;
      closing = s->closing || (w->pws_flags3 & (pws3_quit_now | pws3_restart));
      last = s->last_spooled;
    }
    if (closing) break;
    // Every page queued now, then the end when the last one is done.
    bool ended = false;
    for (;;) {
      if (last && !rs->printer_page_open && rs->pages_queued.load() <= 0) {
        ended = true;
        break;
      }
      const int32_t queued = rs->pages_queued.load();
      if (queued < 0) {
        rs->pages_queued = 0;
        break;
      }
      if (queued == 0) {
        if (rs->printer_page_open) {
          rs->printer_page_open = 0;  // no page is on its way: the printer page is done
          continue;
        }
        break;
      }
      if (!read_page(rs, s)) {
        rs->pages_queued = 0;  // a spool file that lost its pages prints no more
        continue;
      }
      render_page(w, rs);
      if (rs->pages_queued.load() > 0) rs->pages_queued.fetch_sub(1);
      {
        std::lock_guard<std::mutex> g(s->m);
        last = s->last_spooled;
        closing = s->closing;
      }
      s->cv.notify_all();
      if (closing) break;
    }
    if (closing || ended) break;
    {
      std::lock_guard<std::mutex> g(s->m);
      s->page_done = true;
    }
    s->cv.notify_all();
  }
  if (!closing) {
    // The last page: the job ends with one more call while a document is open.
    rs->report_ending = 1;
    rs->printer_page_open = 0;
    if (rs->doc_started || (rs->to_file && rs->out_file > 0)) {
      // The job ends normally unless the report was cancelled.
      const int8_t error = rs->print_error;
      if (error != 3) rs->print_error = 0;
      print_page(w->db_number, 0, nullptr);
      if (!rs->print_error) rs->print_error = error;
      dc_lock_let_go(w);
    }
    rs->pages_queued = 0;
    reset_ctrlc();
  } else if (rs->doc_started) {
    // A work space that closes mid-report prints nothing more.
    kill_print();
  }
  // A PDF report cancelled before its job began never reached the end of the job.
  rpt::pdf_drop(rs);
  // The report's thread may still be writing a page: the file's name goes now, its handle
  // when that thread has seen this one end.
  if (rs->spool_read > 0) close(rs->spool_read);
  rs->spool_read = -1;
  if (rs->spool_path[0]) unlink(rs->spool_path);
  if (!rs->keep_status) {
    rpt::status("");
    rpt::status2("");
  }
  dc_lock_let_go(w);
  w->pws_flags3 &= ~(pws3_hold_clicks | pws3_home_end_exit);
  rs->page_open = 0;
  w->pws_flags11 |= pws11_printer_done;
  {
    std::lock_guard<std::mutex> g(s->m);
    rs->page_ready_event = nullptr;
    rs->thread_alive = 0;
    s->page_done = true;
    s->ended = true;
  }
  pws_use(w, -1);
  s->cv.notify_all();
}

}  // namespace

namespace rpt {

bool start_page_printer(PWS *w, rpt_state *rs) {
  auto *s = new (std::nothrow) rpt_spooler();
  if (!s) return false;
  s->w = w;
  rs->spooler = s;
  rs->page_ready_event = reinterpret_cast<void *>(intptr_t(-1));
  try {
    s->thread = std::thread(page_printer, w, rs);
  } catch (...) {
    rs->spooler = nullptr;
    rs->page_ready_event = nullptr;
    delete s;
    return false;
  }
  std::unique_lock<std::mutex> l(s->m);
  s->cv.wait(l, [&] { return s->started; });
  return true;
}

void wake_page_printer(rpt_state *rs) {
  rpt_spooler *s = rs->spooler;
  if (!s) return;
  {
    std::lock_guard<std::mutex> g(s->m);
    ++s->wakeups;
  }
  s->cv.notify_all();
}

void spool_end(PWS *, rpt_state *rs) {
  rpt_spooler *s = rs->spooler;
  if (!s) return;
  {
    std::lock_guard<std::mutex> g(s->m);
    s->last_spooled = true;
    ++s->wakeups;
  }
  s->cv.notify_all();
  preview_report_spooled(rs);
  wait_page_printer(rs);
  rs->end_waiting = 0;
  rs->section_mark = 1000;
  rs->spool_open = 0;
  rs->printer_page_open = 0;
}

namespace {

// Runs the errand handed over (l held on entry and on return); it is marked done even when
// the work throws, as its giver waits for that.
void run_errand(rpt_spooler *s, std::unique_lock<std::mutex> &l) {
  rpt_errand *e = s->errand;
  if (!e || e->taken) return;
  e->taken = true;
  l.unlock();
  struct finish {
    rpt_spooler *s;
    std::unique_lock<std::mutex> &l;
    rpt_errand *e;
    ~finish() {
      l.lock();
      e->done = true;
      s->errand = nullptr;
      s->cv.notify_all();
    }
  } f{s, l, e};
  e->work();
}

}  // namespace

bool on_report_thread(rpt_state *rs, std::function<void()> work, uint32_t ms) {
  rpt_spooler *s = rs ? rs->spooler : nullptr;
  if (!s) return false;
  rpt_errand e;
  e.work = std::move(work);
  std::unique_lock<std::mutex> l(s->m);
  if (s->errand || s->closing) return false;
  s->errand = &e;
  s->cv.notify_all();
  if (!s->cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return e.taken || s->closing; }) ||
      !e.taken) {
    s->errand = nullptr;
    return false;
  }
  // Once begun it runs to its end (it may be a screen the user works in).
  s->cv.wait(l, [&] { return e.done; });
  return true;
}

void take_report_errand(rpt_state *rs) {
  rpt_spooler *s = rs ? rs->spooler : nullptr;
  if (!s) return;
  std::unique_lock<std::mutex> l(s->m);
  run_errand(s, l);
}

void wait_page_printer(rpt_state *rs) {
  rpt_spooler *s = rs->spooler;
  if (!s) return;
  {
    std::unique_lock<std::mutex> l(s->m);
    for (;;) {
      s->cv.wait(l, [&] { return s->ended || (s->errand && !s->errand->taken); });
      if (s->ended) break;
      run_errand(s, l);
    }
  }
  if (s->thread.joinable()) s->thread.join();
  rs->spooler = nullptr;
  delete s;
  if (rs->spool_write > 0) close(rs->spool_write);
  rs->spool_write = -1;
  rs->spool_path[0] = 0;
}

}  // namespace rpt

extern "C" {

void rpt_close_work_space(PWS *w) {
  rpt_state *rs = w ? rpt_state_of(w) : nullptr;
  if (!rs || !rs->spooler) return;
  rpt::spool_close(rs);
}

}  // extern "C"
