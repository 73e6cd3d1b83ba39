// Filing and deleting jobs: the checks before filing, the record rebuilt from the screen with
// its master and sub-jobs kept in step, classes listed as sub-jobs made into real sub-jobs, the
// next job number, copy, show again and the hand-back to the screen that opened this one; the
// delete of a job alone or with its sub-job tree.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "job.h"
#include "programs/common/doc_filing.h"

namespace {

constexpr uint32_t rights_class = 2048, rights_item = 35;
constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_delete = 0x10;
constexpr uint16_t key_file_only = 320;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing. job_file relies on this, freeing b->job_rec at several points of one run.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// Gives one lock key per job file, so that stations filing into the same file wait for each other.
// File number 5, for example, gives 8 * 5 + 1016 = 1056.
int64_t lock_key(int16_t db) {
  return 8 * static_cast<int64_t>(job_file_no(db)) + 1016;
}

// Puts the cursor on the offending prompt and line and keeps the user on the screen. A prompt of
// 0, for a label the screen does not have, leaves the cursor where it is, and a line below 1
// counts as 1.
void refuse_at(PWS *w, uint16_t p, int line, const char *text) {
  if (p) {
    w->cur_prompt = p;
    w->cur_line = static_cast<uint16_t>(std::max(line, 1));
  }
  w->pws_flags1 |= pws1_stay;
  msg_box_at(msg_framed | msg_caution, text, 0, 0, "", "");
}

void put_link(memory_module *r, int16_t field, int16_t e, int64_t v) {
  fld_put_dint(r, field, e, low_word(v), high_word(v));
}

std::string next_stored(int16_t db) {
  char out[40] = {};
  smod_next_number(db, "job", "nu", 0, globals_block()->station_id, out, sizeof out - 1);
  return out;
}

std::string incremented(std::string t) {
  char buf[64] = {};
  // Takes over a limited part of the text into a larger buffer, which leaves room for a number
  // that grows by a digit.
  str_copy(t.c_str(), buf, 40);
  acc_next_number(buf, sizeof buf - 1);
  return buf;
}

}  // namespace

// Returns 1 when the job must not be filed and 0 when it may. The first failing check ends the
// run, so the user deals with one problem at a time. Nothing is written here, and job_file calls
// it before it touches a record.
int32_t check_job(PWS *w, int16_t) {
  job_block *b = job_of(w);
  if (!b) return 1;
  if (ck_required()) {
    w->pws_flags1 |= pws1_stay;
    return 1;
  }
  if (b->account_error) {
    refuse_at(w, b->account_error_prompt, 1, "?Account error");
    return 1;
  }
  if (b->job_error || job_key_text(job_text(jp(b, "NU"))).empty()) {
    refuse_at(w, jp(b, "NU"), 1, "?Job number error");
    return 1;
  }
  if (b->name_error) {
    refuse_at(w, b->name_error_prompt, 1, "?Name error");
    return 1;
  }
  // The class mark is read from the screen, since the record does not hold the user's change yet.
  // Lines without a link, or whose job cannot be read, are passed over.
  if (acc_flags_to_bits(job_text(jp(b, "FL")).c_str()) & job_flag_class) {
    const uint16_t sj = jp(b, "SJ");
    const auto db = static_cast<int16_t>(w->db_number);
    for (int n = 1, last = job_lines(sj); n <= last; ++n) {
      const int64_t s = job_link(sj, n);
      if (!s) continue;
      module_ptr r(job_read(db, s));
      if (r && !job_is_class(r.get())) {
        refuse_at(w, sj, n, "This is a class. All sub-jobs must also be classes.");
        return 1;
      }
    }
  }
  return 0;
}

namespace {

// A copy of the class under the new master: numbered after the master, linked to the class,
// with the top job's customer and dates; the class's own classes are copied under it in turn.
int64_t copy_class(PWS *w, int16_t db, int64_t class_dma, memory_module *class_rec,
                   int64_t master_dma, const std::string &master_number, int depth) {
  job_block *b = job_of(w);
  // The depth limit ends the recursion when classes list each other in a circle.
  if (!b || !class_rec || depth > job_tree_max) return 0;
  std::string number = master_number + "-1";
  module_ptr r(rcalc(db, job_file_no(db)));
  if (!r) return 0;
  rccpy(class_rec, r.get());
  // Under master 100 the first number tried is 100-1. While job_find reports the number as taken,
  // incremented() moves it on, for at most 100000 tries.
  for (int tries = 0; job_find(db, number) && tries < 100000; ++tries) number = incremented(number);
  fld_put(r.get(), job_fld_number, 0, number.c_str());
  put_link(r.get(), job_fld_class, 0, class_dma);
  // Customer and dates come from b->job_rec, the job being filed, at each depth of the recursion.
  // write_job must therefore have set them there before it asks for copies.
  put_link(r.get(), job_fld_customer, 0, fld_dint(b->job_rec, job_fld_customer, 0));
  for (int16_t item : {job_item_date_b, job_item_date_s, job_item_date_c})
    if (const int64_t d = fld_dint(b->job_rec, item, 2))
      fld_put_dint(r.get(), item, 2, low_word(d), 0);
  // rccpy brought the class's flags along. Left in place, the class bit would make the new sub-job
  // a class as well.
  fld_put_dint(r.get(), job_item_flags, 2, 0, 0);
  put_link(r.get(), job_fld_master, 0, master_dma);
  w->pws_flags1 |= pws1_new_record;
  // Written once now to get the address that the copies further down need as their master link.
  // The sub-job links changed in the loop reach the file with the second write at the end.
  const int64_t dma = rcwrt(db, r.get());
  if (!dma) return 0;
  for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(r.get(), job_fld_subjobs)); e <= n;
       ++e) {
    const int64_t sub = fld_dint(r.get(), job_fld_subjobs, e);
    module_ptr s(job_read(db, sub));
    // Classes alone are copied downward. Where no copy comes back, the element keeps the link that
    // came with the class.
    if (!s || !job_is_class(s.get())) continue;
    if (const int64_t copy = copy_class(w, db, sub, s.get(), dma, number, depth + 1))
      put_link(r.get(), job_fld_subjobs, e, copy);
  }
  // The release hands the record to rcwrtd, so the smart pointer must not free it again. If this
  // write fails the result is 0, and the caller leaves its own link unchanged.
  return rcwrtd(db, r.release()) ? dma : 0;
}

// Takes the job out of its former master's sub-job list.
void leave_master(int16_t db, int64_t master, int64_t job) {
  if (!master || !job) return;
  memory_module *m = job_read_locked(db, master);
  if (!m) return;
  const int32_t n = job_list_count(m, job_fld_subjobs);
  for (int16_t e = 1; e <= n; ++e) {
    // Lists are filled through job_list_add_once, so the job stands in them once and the search
    // can end at the first hit. Going on after the deletion would also run on a count that is no
    // longer right.
    if (fld_dint(m, job_fld_subjobs, e) != job) continue;
    fld_del_dint(m, job_fld_subjobs, e);
    rcwrtd(db, m);
    return;
  }
  sb_free_module(m);
}

// Sub-jobs the refiled job no longer lists stand on their own again: their master link goes,
// so that another job may take them.
void free_dropped_subjobs(int16_t db, memory_module *old_image, memory_module *job, int64_t me) {
  for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(old_image, job_fld_subjobs)); e <= n;
       ++e) {
    const int64_t sub = fld_dint(old_image, job_fld_subjobs, e);
    bool kept = false;
    for (int16_t k = 1, m = static_cast<int16_t>(job_list_count(job, job_fld_subjobs)); k <= m; ++k)
      kept = kept || fld_dint(job, job_fld_subjobs, k) == sub;
    if (kept) continue;
    memory_module *s = job_read_locked(db, sub);
    if (!s) continue;
    // The link is removed while it still names this job. A sub-job that now has a different master
    // keeps it and is released unwritten.
    if (job_master(s) == me) {
      fld_del_dint(s, job_fld_master, 0);
      rcwrtd(db, s);
    } else {
      sb_free_module(s);
    }
  }
}

bool has_activity(int16_t db, memory_module *job, int depth) {
  // A missing record, or a tree deeper than the limit, counts as having no activity, which also
  // ends a circle of sub-jobs.
  if (!job || depth > job_tree_max) return false;
  for (int16_t f :
       {job_fld_tickets, job_fld_journal, job_fld_purchases, job_fld_orders, job_fld_invoices})
    if (fld_dint(job, f, 1)) return true;
  // A job without documents of its own still has activity when a sub-job at some level below it
  // does. The first one found ends the walk.
  for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(job, job_fld_subjobs)); e <= n; ++e) {
    module_ptr s(job_read(db, fld_dint(job, job_fld_subjobs, e)));
    if (s && has_activity(db, s.get(), depth + 1)) return true;
  }
  return false;
}

// Works from the bottom up: the sub-job list is in the record itself, so the children are dealt
// with while it is still held. A record that cannot be read and locked is left out together with
// what lies below it.
void delete_tree(int16_t db, int64_t dma, int depth) {
  if (depth > job_tree_max) return;
  memory_module *r = job_read_locked(db, dma);
  if (!r) return;
  for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(r, job_fld_subjobs)); e <= n; ++e)
    delete_tree(db, fld_dint(r, job_fld_subjobs, e), depth + 1);
  // A class serves as the pattern for copies under other jobs, so it is released and stays in the
  // file.
  if (job_is_class(r))
    sb_free_module(r);
  else
    rcdel(db, r);
}

// The lines of a list prompt into a list field, each value once, in order of first appearance.
void list_once(memory_module *r, uint16_t p, int16_t field) {
  if (!p) return;
  for (int n = 1, last = job_lines(p); n <= last; ++n)
    if (const int64_t v = job_link(p, n)) job_list_add_once(r, field, v);
}

int64_t text_value(const std::string &t) {
  return job_number_value(t);
}

}  // namespace

// Starts the recursion at depth 0. The master must already have its address, because the copy
// stores master_dma as its link.
int64_t copy_class_job(PWS *w, int16_t db, int64_t class_dma, memory_module *class_rec,
                       int64_t master_dma, const std::string &master_number) {
  return copy_class(w, db, class_dma, class_rec, master_dma, master_number, 0);
}

int32_t job_has_activity(PWS *, int16_t db, memory_module *job) {
  return has_activity(db, job, 0) ? 1 : 0;
}

void delete_job_tree(PWS *, int16_t db, int64_t job_dma) {
  delete_tree(db, job_dma, 0);
}

// Rebuilds b->job_rec from the prompts and updates the master and the direct sub-jobs in the file.
// It expects an empty record, new or cleared, because empty prompts are skipped and would
// otherwise leave old values standing. What it adds to the job after its own early rcwrt is
// written by job_file afterwards.
void write_job(PWS *w, int16_t db) {
  job_block *b = job_of(w);
  if (!b || !b->job_rec) return;
  memory_module *r = b->job_rec;
  for (int i = 0; i < b->field_map_count; ++i) {
    const auto p = static_cast<uint16_t>(b->field_map_prompt[i]);
    const std::string whole = job_whole(p);
    if (!whole.empty()) fld_put(r, static_cast<int16_t>(b->field_map_field[i]), 0, whole.c_str());
  }
  w->pws_flags1 |= pws1_new_record;
  // This early write provides the job's address, which the master's list, the sub-jobs' master
  // links and the copies of classes all need below.
  b->head.job_dma = rcwrt(db, r);
  const int64_t me = b->head.job_dma;
  struct link_pair {
    const char *label;
    int16_t field;
  };
  for (const link_pair &l : {link_pair{"CL", job_fld_class},
                             {"ST", job_fld_name19},
                             {"LO", job_fld_location},
                             {"OW", job_fld_customer},
                             {"AR", job_fld_name3},
                             {"GC", job_fld_name4},
                             {"MJ", job_fld_master}})
    if (const int64_t v = job_link(jp(b, l.label))) put_link(r, l.field, 0, v);

  // Master: it lists the job among its sub-jobs.
  if (const int64_t master = job_link(jp(b, "MJ")); master && me && master != me) {
    // The master is written when the list really gained the job. When it was already there, the
    // record is released unchanged.
    if (memory_module *m = job_read_locked(db, master)) {
      if (job_list_add_once(m, job_fld_subjobs, me))
        rcwrtd(db, m);
      else
        sb_free_module(m);
    }
  }
  // Sub-jobs from the lines.
  const uint16_t sj = jp(b, "SJ");
  for (int n = 1, last = job_lines(sj); n <= last; ++n)
    if (const int64_t v = job_link(sj, n); v && v != me) job_list_add_once(r, job_fld_subjobs, v);

  const bool cls = (acc_flags_to_bits(job_text(jp(b, "FL")).c_str()) & job_flag_class) != 0;
  if (cls) {
    // A class carries no dates. Blanking the prompts here, before the dates are read, keeps them
    // off both the screen and the record.
    for (const char *l : {"BD", "SD", "CD", "PD"}) job_put(jp(b, l), "");
  }
  // Dates first: the copies of classes take them.
  struct item_pair {
    const char *label;
    int16_t item;
  };
  for (const item_pair &d : {item_pair{"BD", job_item_date_b},
                             {"SD", job_item_date_s},
                             {"CD", job_item_date_c},
                             {"PD", job_item_date_p}})
    if (const uint16_t day = str_to_date(job_text(jp(b, d.label)).c_str()))
      fld_put_dint(r, d.item, 2, day, 0);
  const int64_t customer = fld_dint(r, job_fld_customer, 0);
  const std::string number = job_key_text(job_text(jp(b, "NU")));
  // The sub-jobs of a class stay as they are. Those of a real job are brought into line with it:
  // classes are replaced by copies, the others get this job as master and its customer.
  if (!cls) {
    for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(r, job_fld_subjobs)); e <= n; ++e) {
      const int64_t sub = fld_dint(r, job_fld_subjobs, e);
      memory_module *s = job_read_locked(db, sub);
      if (!s) continue;
      if (job_is_class(s)) {
        // The copy takes the class's place at the same element, so the order of the list is kept.
        // s is freed after the call because the copy is made from it.
        const int64_t copy = copy_class_job(w, db, sub, s, me, number);
        sb_free_module(s);
        if (copy) put_link(r, job_fld_subjobs, e, copy);
        continue;
      }
      // Tracks whether the sub-job differs at all, so that refiling an unchanged tree does not
      // rewrite each of its records.
      bool changed = false;
      if (fld_dint(s, job_fld_master, 0) != me) {
        put_link(s, job_fld_master, 0, me);
        changed = true;
      }
      if (fld_dint(s, job_fld_customer, 0) != customer) {
        put_link(s, job_fld_customer, 0, customer);
        changed = true;
      }
      if (changed)
        rcwrtd(db, s);
      else
        sb_free_module(s);
    }
  }
  const uint16_t in = jp(b, "IN");
  for (int n = 1, last = job_lines(in); n <= last; ++n)
    if (const int64_t v = job_link(in, n)) put_link(r, job_fld_items, static_cast<int16_t>(n), v);
  if (const int64_t v = job_link(jp(b, "GL"))) put_link(r, job_fld_wip, 0, v);
  if (const int64_t v = job_link(jp(b, "LG"))) put_link(r, job_fld_labor_wip, 0, v);

  for (const item_pair &a : {item_pair{"PE", job_item_estimate},
                             {"PA", job_item_contract},
                             {"IV", job_item_further},
                             {"CA", job_item_change},
                             {"AS", job_item_cost},
                             {"AP", job_item_billed},
                             {"RE", job_item_further2}})
    if (const int64_t v = text_value(job_text(jp(b, a.label))))
      fld_put_dint(r, a.item, 8, low_word(v), high_word(v));
  // Cut to 16 bits because the item is two bytes wide.
  fld_put_dint(r, job_item_flags, 2, acc_flags_to_bits(job_text(jp(b, "FL")).c_str()) & 0xFFFF, 0);
  if (const int64_t v = text_value(job_text(jp(b, "PC"))))
    fld_put_dint(r, job_item_whole, 4, static_cast<uint32_t>(v), 0);

  list_once(r, jp(b, "TT"), job_fld_tickets);
  list_once(r, jp(b, "GJ"), job_fld_journal);
  list_once(r, jp(b, "PI"), job_fld_purchases);
  list_once(r, jp(b, "PO"), job_fld_orders);
  list_once(r, jp(b, "SI"), job_fld_invoices);

  for (const auto &[label, field] :
       {std::pair{"SEM", job_fld_sched_emp}, std::pair{"SEQ", job_fld_sched_equip}}) {
    const uint16_t p = jp(b, label);
    if (!p) continue;
    // Goes through the positions one by one and stores zero links too, so that an entry keeps its
    // place in the schedule list.
    const int32_t n = fld_dint_count(nullptr, static_cast<int16_t>(p));
    for (int16_t e = 1; e <= n; ++e) put_link(r, field, e, job_link(p, e));
  }
  // Up to four consecutive prompts starting at GP, stored in elements 0, 2, 3 and 4. The first
  // empty one among the first three ends the run, so a later one is not stored without those
  // before it.
  if (const uint16_t gp = jp(b, "GP")) {
    if (const int64_t c1 = job_link(gp)) {
      put_link(r, job_fld_centers, 0, c1);
      if (const int64_t c2 = job_link(static_cast<uint16_t>(gp + 1))) {
        put_link(r, job_fld_centers, 2, c2);
        if (const int64_t c3 = job_link(static_cast<uint16_t>(gp + 2))) {
          put_link(r, job_fld_centers, 3, c3);
          put_link(r, job_fld_centers, 4, job_link(static_cast<uint16_t>(gp + 3)));
        }
      }
    }
  }
}

// Files the job on the screen, then prepares the screen for what follows: a copy, the same job
// again, the return to the parent screen, or a blank form. The records are changed between
// start_delayed_write and end_delayed_write, and each return in between must close that pair and
// let go of the number lock if it is held.
int32_t job_file() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  global_block *gb = globals_block();
  // A job that is shown but not being edited has nothing to write. It goes on just for a copy, a
  // new showing or the key tested below.
  const bool shown_unchanged = b->head.job_dma && !b->edit_mode;
  if (shown_unchanged) {
    if (!b->copy_mark && !b->reshow_mark && w->pmt_ctl.end_key != key_file_only) return 0;
    free_module(b->job_rec);
  } else {
    w->pws_flags1 |= pws1_quiet;
    // Changing an existing job asks for the edit right, filing a new one for the add right.
    const bool may = up_has_right(rights_class, rights_item, b->edit_mode ? right_edit : right_add);
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      // The screen keeps what was typed: the user may ask someone with the right to file it.
      msg_show(msg_plain, "You have insufficient privileges to file this job.");
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
    // The edit no longer holds its lock, so the record may have changed meanwhile. The typed
    // version is dropped and the form blanked without writing.
    if (b->edit_mode && WeBrokeLock(db, low_word(b->head.job_dma), high_word(b->head.job_dma))) {
      free_module(b->job_rec);
      b->head.job_dma = 0;
      blank_job(w, db);
      return 0;
    }
    if (check_job(w, db)) return 0;
    job_put(jp(b, "@"), "Filing...");
    prompt(0x2000, jp(b, "@"));
    memory_module *old_image = nullptr;
    int64_t old_master = 0;
    if (b->head.job_dma && b->job_rec) {
      if (doc_refile_declined()) {
        job_put(jp(b, "@"), "Change:");
        return 0;
      }
      start_delayed_write();
      // The image must be taken before rcclr empties the record. It later serves to restore the
      // record after a refused number, to keep document links, to report the change and to find
      // dropped sub-jobs. It may be null, so its uses allow for that.
      old_image = rctmp();
      if (old_image) {
        rccpy(b->job_rec, old_image);
        rec_set_file(old_image->record, job_file_no(db));
      }
      old_master = job_master(b->job_rec);
      rcclr(b->job_rec);
      b->refiled = 1;
    } else {
      start_delayed_write();
      free_module(b->job_rec);
      b->job_rec = rcalc(db, job_file_no(db));
      b->head.job_dma = 0;
      b->refiled = 0;
      if (!b->job_rec) {
        end_delayed_write();
        return 0;
      }
    }
    const int64_t key = lock_key(db);
    // Held from the number check until the delayed writes have ended. Otherwise two stations could
    // both find the same number free and both file it.
    rcdlok(db, low_word(key), high_word(key));
    const std::string number = job_key_text(job_text(jp(b, "NU")));
    // A refiled job finds itself under its own number, which is allowed. A new job has address 0
    // here, so a hit of any kind refuses it.
    if (const int64_t hit = job_find(db, number); hit && hit != b->head.job_dma) {
      msg_show_at(msg_framed, 0, 0, "?Job number has been used", "", "");
      rcdunlok(db, low_word(key), high_word(key));
      if (old_image) {
        // The record goes back as it was read: a later filing starts from it again.
        rccpy(old_image, b->job_rec);
        sb_free_module(old_image);
      } else {
        free_module(b->job_rec);
      }
      end_delayed_write();
      job_put(jp(b, "@"), b->refiled ? "Change:" : "Add:");
      w->cur_prompt = jp(b, "NU");
      w->cur_line = 1;
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
    str_copy(number.c_str(), w->last_doc_key, 99);
    write_job(w, db);
    // The documents that charged or billed the job stay linked even when the sections do not
    // list them (a document that cannot be read now, or whose lines went to another job).
    if (old_image)
      for (const int16_t field :
           {job_fld_tickets, job_fld_journal, job_fld_purchases, job_fld_orders, job_fld_invoices})
        for (const int64_t v : job_documents(old_image, field))
          job_list_add_once(b->job_rec, field, v);
    // Writes again, now with the fields and links that were added after the first write in
    // write_job.
    const int64_t dma = rcwrt(db, b->job_rec);
    gb->open_arg = dma;
    if (b->refiled) {
      // The event is given the new record and the old image together, so it comes before both are
      // freed.
      acc_doc_event(b->job_rec, old_image, "JOB", acc_event_filed);
      const int64_t new_master = job_master(b->job_rec);
      // write_job has already entered the job in its new master's list, so what remains is to take
      // it off the former one, and just when the master changed.
      if (old_master && old_master != new_master) leave_master(db, old_master, dma);
      if (old_image) free_dropped_subjobs(db, old_image, b->job_rec, dma);
    }
    if (old_image) sb_free_module(old_image);
    free_module(b->job_rec);
    if (!b->refiled) {
      const std::string stored = next_stored(db);
      // The counter follows numbers from 0 to 99 above it. With 500 stored, filing 520 gives 20
      // and stores the number after 520. Filing 450 gives -50, which wraps to a huge unsigned
      // value, and 9000 is too far ahead, so both leave the counter alone.
      if (static_cast<uint32_t>(str_doc_number_value(number.c_str()) -
                                str_doc_number_value(stored.c_str())) < 100)
        smod_store_number(db, "job", "nu", 0, gb->station_id, incremented(number).c_str());
    }
    str_copy(number.c_str(), w->last_doc_key, 99);
    str_copy(number.c_str(), w->last_doc_key2, 99);
    w->last_doc_flag = number.empty() ? 0 : 1;
    // The writes are completed before the lock goes, so the next station's number check can find
    // this job.
    end_delayed_write();
    rcdunlok(db, low_word(key), high_word(key));
  }
  b->changed = 0;
  b->edit_mode = 0;
  PWS *parent = w->parent_pws;
  // The copy stays on the screen as an unfiled new job under a free number. The reset of job_dma
  // at the end sends its next filing down the path for new jobs.
  if (b->copy_mark) {
    std::string next = next_stored(db);
    if (next.empty()) next = job_key_text(job_text(jp(b, "NU")));
    for (int tries = 0; job_find(db, next) && tries < 100000; ++tries) next = incremented(next);
    job_put(jp(b, "NU"), next);
    const uint16_t ow = jp(b, "OW"), mj = jp(b, "MJ"), sj = jp(b, "SJ");
    for (uint16_t p : {ow, static_cast<uint16_t>(ow ? ow + 1 : 0), mj}) {
      job_put(p, "");
      job_put_link(p, 0);
    }
    if (sj) {
      // Clears the sub-job lines, the prompt after them and their links. The copy would otherwise
      // claim the original's sub-jobs when it is filed.
      fld_put(nullptr, static_cast<int16_t>(sj), 0, "");
      fld_put(nullptr, static_cast<int16_t>(sj + 1), 0, "");
      fld_del_dint(nullptr, static_cast<int16_t>(sj), 0);
    }
    job_put(jp(b, "@"), "Add:");
    b->copy_mark = 0;
    b->changed = 1;
  } else if (b->reshow_mark) {
    // Leaves job_dma in place for show_job and returns early, so the reset at the end of the
    // function does not reach it.
    free_module(b->job_rec);
    w->pws_flags1 &= ~pws1_value_changed;
    show_job(w, db);
    w->pws_flags1 |= pws1_stay_back;
    b->reshow_mark = 0;
    return 1;
  } else if (parent && parent->launch_prompt && parent->launch_prompt == parent->cur_prompt &&
             parent->cur_line == parent->launch_line) {
    const auto lp = static_cast<uint16_t>(parent->launch_prompt);
    const auto ll = static_cast<uint16_t>(parent->launch_line);
    const int64_t dma = b->head.job_dma;
    const std::string number(w->last_doc_key, strnlen(w->last_doc_key, sizeof w->last_doc_key));
    // The prompt functions work on the current screen, so the parent is made current while its
    // line is filled and w is put back afterwards. A parent line that already has a link is not
    // overwritten.
    PutPWS(parent);
    if (!job_link(lp, ll) && dma) {
      str_copy(number.c_str(), parent->input_buf, sizeof parent->input_buf - 1);
      job_put(lp, number, ll);
      parent->handoff_dma = dma;
      job_put_link(lp, dma, ll);
      prompt(4, lp);
      PutPWS(w);
      parent->pws_flags1 |= pws1_value_changed;
    } else {
      PutPWS(w);
    }
    rcclr(nullptr);
    b->reshow_mark = 0;
    return job_quit();
  } else {
    blank_job(w, db);
  }
  free_module(b->job_rec);
  b->head.job_dma = 0;
  w->pws_flags1 &= ~pws1_stay;
  b->reshow_mark = 0;
  return 1;
}

int32_t job_delet() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  if (!up_has_right(rights_class, rights_item, right_delete) || !b->job_rec) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const int32_t was_editing = b->edit_mode;
  b->kept.deleting = 1;
  // Common way out for a delete that is given up: it restores the edit state and ends the deleting
  // mark.
  auto stop = [&] {
    b->edit_mode = was_editing;
    if (!was_editing) job_put(jp(b, "@"), "Select:");
    b->kept.deleting = 0;
    return 0;
  };
  // Deleting starts from the editing state. If job_did_it_change does not bring the job there, the
  // test below stops the delete.
  if (!b->edit_mode) {
    w->pmt_ctl.end_key = 0;
    job_did_it_change();
  }
  if (!b->edit_mode || !b->job_rec) return stop();
  const char *question = job_has_activity(w, db, b->job_rec)
                             ? "This job has activity and should not be deleted! Delete anyway"
                             : "Delete this record";
  if (!msg_ask(msg_ask_no, question, 10, 20)) return stop();
  bool with_subjobs = false;
  if (fld_dint(b->job_rec, job_fld_subjobs, 0)) {
    if (msg_ask(msg_ask_no, "This job has sub-jobs. Delete all sub-jobs too", 10, 20))
      with_subjobs = true;
    else if (!msg_ask(msg_ask_no, "Continue deleting the job", 10, 20))
      return stop();
  }
  job_put(jp(b, "@"), "Deleting...");
  prompt(0x2000, jp(b, "@"));
  start_delayed_write();
  // Reported while the record still exists, since rcdel uses it up further down.
  acc_doc_event(b->job_rec, nullptr, "JOB", acc_event_deleted);
  const int64_t me = b->head.job_dma;
  if (with_subjobs) {
    for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(b->job_rec, job_fld_subjobs));
         e <= n; ++e)
      delete_job_tree(w, db, fld_dint(b->job_rec, job_fld_subjobs, e));
  } else {
    // Sub-jobs left behind stand on their own: none keeps a master that is gone.
    for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(b->job_rec, job_fld_subjobs));
         e <= n; ++e) {
      memory_module *s = job_read_locked(db, fld_dint(b->job_rec, job_fld_subjobs, e));
      if (!s) continue;
      // As in free_dropped_subjobs, a sub-job that names another master is left unchanged.
      if (job_master(s) == me) {
        fld_del_dint(s, job_fld_master, 0);
        rcwrtd(db, s);
      } else {
        sb_free_module(s);
      }
    }
  }
  // The master forgets the job: no sub-job link is left pointing at a deleted record.
  const int64_t master = job_master(b->job_rec);
  // rcdel takes the record over, so the pointer is cleared and not freed. The master link and the
  // job's own address were read beforehand, because leave_master needs both.
  rcdel(db, b->job_rec);
  b->job_rec = nullptr;
  leave_master(db, master, me);
  end_delayed_write();
  b->head.job_dma = 0;
  str_copy(job_text(jp(b, "!")).c_str(), b->saved_key_text, 99);
  blank_job(w, db);
  b->kept.deleting = 0;
  return 1;
}
