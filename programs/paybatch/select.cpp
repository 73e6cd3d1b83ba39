// Building a batch: the walk over the employees that pass the batch's filters, one paycheck
// each (and one more for each further unpaid time ticket), written as images into the work file;
// and the small handlers of the header prompts: the check number, the pay end date, direct
// deposit and the final paycheck.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "paybatch.h"

namespace {

// Fills the work file with paycheck images for the employees who pass the filters, and answers the
// header prompts. pb_select lists the employees, empties the old batch and hands each chosen
// record to pb_compute_and_write, which computes an image in the shared block and either stores or
// drops it. While the walk runs, current_image is the count of images kept so far; at the end it
// becomes image_count and the list is drawn. The prompt handlers work on the same block, where
// they leave flags such as check_used and date_error.
constexpr uint32_t images_max = 50000;
// The bit of the global shared_result that tells, after an index search, whether the key itself
// was found.
constexpr int64_t exact_match = 0x40000000;
constexpr char paycheck_table[] = "PJ";

std::string line_text(uint16_t prompt, int16_t line) {
  const char *t = fld_text(nullptr, static_cast<int16_t>(prompt), line);
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

std::string element(memory_module *m, int16_t field, int16_t el) {
  const char *t = fld_text(m, field, el);
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

std::string setting(pb_block *b, const char *key) {
  // The buffer starts zeroed and its last byte is kept out of the call, so the text ends in a
  // zero.
  char v[120] = {};
  up_setting(b->system_defaults, 0, key, v, sizeof v - 1);
  return v;
}

std::string upper(std::string s) {
  // The cast to unsigned char keeps characters above 127 from turning into negative numbers.
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// Empty text or a zero letter means no restriction. The member all covers department, frequency
// and state but not deposit, which passes tests in any case.
struct filters {
  std::string department, state;
  char frequency = 0;
  char deposit = 0;
  bool all = true;
};

bool passes(const filters &f, memory_module *e) {
  if (!f.all) {
    const std::string frequency = element(e, 11, 1);
    if (f.frequency &&
        (frequency.empty() || static_cast<char>(str_upper_char(
                                  static_cast<unsigned char>(frequency[0]))) != f.frequency))
      return false;
    // Departments are compared without regard to case, states exactly.
    if (!f.department.empty() && upper(element(e, 6, 1)) != upper(f.department)) return false;
    if (!f.state.empty() && element(e, 12, 1) != f.state) return false;
  }
  const bool deposit = element(e, 58, 1) == "Y";
  // "Y" asks for field 58 to be "Y" and field 59 to be filled, "N" for field 58 not to be "Y". An
  // employee with "Y" but an empty field 59 is therefore in neither group.
  if (f.deposit == 'Y') return deposit && !element(e, 59, 1).empty();
  if (f.deposit == 'N') return !deposit;
  return true;
}

// The employees in the order of the walk: the employee index, or by department (field 6) when
// "PAYBATCH BY DEPARTMENT" is on, each with its element's address.
std::vector<int64_t> employees_in_order(int16_t db, uint16_t file, bool by_department) {
  std::vector<int64_t> out;
  memory_module *h = idx_open(db, static_cast<int16_t>(file), 1);
  if (!h) return out;
  uint8_t key[64] = {};
  for (int64_t dma = ixbest(db, h, key); dma; dma = ixstep(db, h, key, 1)) {
    // Entries with a sub-number above 1 are passed over, so that further entries of an employee do
    // not bring the same person up again.
    if (index_sub(h, key) > 1) continue;
    out.push_back(dma);
  }
  sb_free_module(h);
  if (by_department) {
    std::vector<std::pair<std::string, int64_t>> keyed;
    for (int64_t dma : out) {
      memory_module *e = rcredf(db, low_word(dma), high_word(dma), file);
      // An unreadable record keeps its place with an empty department, which sorts first. Both
      // lists thus stay the same length, as the copy back by position needs.
      keyed.emplace_back(e ? upper(element(e, 6, 1)) : std::string(), dma);
      if (e) sb_free_module(e);
    }
    // A stable sort keeps the index order within a department.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < out.size(); ++i) out[i] = keyed[i].second;
  }
  return out;
}

}  // namespace

// Returns false only when the image could not be written. A paycheck that was not computed or was
// dropped also gives true, so a caller has to look at the image itself to learn whether one was
// kept.
bool pb_compute_and_write(PWS *w, pb_block *b, int16_t db) {
  b->image = pb_image{};
  const uint16_t before = b->current_image;
  if (!pb_compute_paycheck(w, db)) return true;
  const bool no_ticket_wages = b->image.ticket_wages == 0;
  // Dropped are paychecks with zero gross, unless the setting keeps them, and in a tickets-only
  // batch those without ticket wages, unless the employee is being paid as salaried.
  if ((b->image.gross == 0 && !b->include_zero_gross) ||
      (b->only_tickets && !b->salaried_now && no_ticket_wages)) {
    // Gives the image number back so that the next paycheck uses it and the work file has no gap.
    b->current_image = before;
    b->image = pb_image{};
    return true;
  }
  b->batch_net += b->image.net;
  if (!pb_image_write(b, b->current_image, b->image)) {
    b->current_image = before;
    return false;
  }
  return true;
}

void pb_select() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  // 1. Only when no batch is shown.
  if (!line_text(pb_prompt::list, 1).empty()) return;
  const auto db = static_cast<int16_t>(w->db_number);
  // 2. The filters.
  filters f;
  f.department = line_text(pb_prompt::department, 1).substr(0, 39);
  const std::string frequency = line_text(pb_prompt::frequency, 1);
  f.frequency = frequency.empty() ? 0 : frequency[0];
  f.state = line_text(pb_prompt::state, 1).substr(0, 2);
  f.all = f.department.empty() && !f.frequency && f.state.empty();
  // 3. The index.
  const uint16_t file = dadfil(db, get_employee_table);
  const std::vector<int64_t> order =
      file ? employees_in_order(db, file,
                                upper(setting(b, "PAYBATCH BY DEPARTMENT")).starts_with("Y"))
           : std::vector<int64_t>();
  // Tested before the work file is emptied, so this refusal leaves the file as it was.
  if (order.empty()) {
    msg_show(msg_plain, "No employees found");
    return;
  }
  // 4. A new batch.
  pb_work_file_empty(b);
  const std::string check_date = line_text(pb_prompt::check_date, 1);
  const uint16_t check_day = acc_check_date(check_date.c_str());
  const std::string deposit = line_text(pb_prompt::direct_deposit, 1);
  f.deposit = deposit.empty() ? 0 : deposit[0];
  b->current_image = 0;
  b->batch_net = 0;
  const bool restricted = (globals_block()->privacy_flags & gb_privacy_employees) != 0;

  // 5. The walk.
  for (const int64_t dma : order) {
    if (b->current_image >= images_max) break;
    if (dma && restricted && !acc_may_use_record(dma)) continue;
    memory_module *e = rcredf(db, low_word(dma), high_word(dma), file);
    if (!e) continue;
    const auto terminated = static_cast<uint16_t>(fld_dint(e, -2, 2));
    const auto rehired = static_cast<uint16_t>(fld_dint(e, -148, 2));
    const auto last_paid = static_cast<uint16_t>(fld_dint(e, -8, 2));
    // Left out are employees terminated and not rehired since (terminated on day 200, rehired on
    // day 150), and those already paid on this check date. A rehire on the termination day itself
    // still counts. The check date test is off without a date and in a tickets-only batch, where
    // an employee may have another ticket to be paid.
    const bool skip = (terminated && (!rehired || rehired < terminated)) ||
                      (check_day && last_paid == check_day && !b->only_tickets) || !passes(f, e);
    if (!skip) {
      // From here until the reset below the block points at the walk's record. A record left over
      // from earlier is freed first.
      if (b->employee_rec) sb_free_module(b->employee_rec);
      b->employee_rec = e;
      b->cursor = dma;
      // The numbers stored under the check date prompt serve as the list of waiting tickets.
      // Emptying it keeps one employee's tickets from being paid to the next.
      fld_del_dint(nullptr, static_cast<int16_t>(pb_prompt::check_date), 0);
      bool written = pb_compute_and_write(w, b, db);
      // A dropped paycheck leaves an empty image, so the employee test holds the warning back for
      // it. The paycheck stays in the batch; the message only informs.
      if (written && b->image.employee && b->image.net < 0) {
        memory_module *name =
            b->name_dma ? rcred(db, low_word(b->name_dma), high_word(b->name_dma)) : nullptr;
        const std::string who = name ? element(name, 2, 1) : std::string();
        if (name) sb_free_module(name);
        msg_show(msg_plain, (who + " has a Net Amount less than 0").c_str());
      }
      // Each further unpaid ticket: a paycheck of its own.
      const auto list = static_cast<int16_t>(pb_prompt::check_date);
      // Goes on only while the list gets shorter: from 3 to 2 continues, 3 again ends the loop.
      // This is what guarantees an end.
      for (int32_t left = fld_dint_count(nullptr, list);
           written && left > 0 && b->current_image < images_max && fld_dint(nullptr, list, 1);) {
        written = pb_compute_and_write(w, b, db);
        const int32_t now = fld_dint_count(nullptr, list);
        if (now >= left) break;  // the ticket was not taken: no paycheck of it again
        left = now;
      }
      fld_del_dint(nullptr, list, 0);
      // Cleared before the record is freed, so that neither the next round nor paybatch_quit frees
      // it a second time.
      b->employee_rec = nullptr;
    }
    sb_free_module(e);
  }

  // 6. The list.
  fld_put(nullptr, pb_prompt::status, 1, "");
  // paybatch_quit asks its question by this count, so it must hold the number of images before the
  // user can leave.
  b->image_count = b->current_image;
  b->current_image = 0;
  b->list_line = 0;
  sb_call_export("paybatch", "paybatch_fill_lines", "0");
  sb_call_export("paybatch", "paybatch_toggle", "");
  w->pmt_ctl.exit_code = 1;
  sb_call_export("paybatch", "move", "");
  fld_put(nullptr, pb_prompt::batch_net, 1, std::to_string(b->batch_net).c_str());
}

void pb_checknumber() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  std::string typed = w->input_buf;
  const size_t a = typed.find_first_not_of(' ');
  typed =
      a == std::string::npos ? std::string() : typed.substr(a, typed.find_last_not_of(' ') - a + 1);
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t file = dadfil(db, paycheck_table);
  memory_module *h = file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr;
  bool used = false;
  if (h && !typed.empty()) {
    uint8_t key[30 + 16] = {};
    // At most ten characters go into the key; the rest of the buffer stays zero.
    std::memcpy(key, typed.data(), std::min<size_t>(typed.size(), 10));
    // Cleared first, since a bit left by an earlier search would report an unused number as used.
    globals_block()->shared_result &= ~exact_match;
    ixbest(db, h, key);
    used = (globals_block()->shared_result & exact_match) != 0;
  }
  if (h) sb_free_module(h);
  if (used) msg_show(msg_plain, "Check has been used");
  // Set on every check, so an empty or unused number also takes back an earlier warning.
  b->check_used = used ? 1 : 0;
}

void pb_enddate() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  if (acc_check_docno(0, w->input_buf) != 0) acc_refuse_input(w->input_buf);
  // The dates are compared only while the cursor is on the pay end prompt. An end date equal to
  // the check date is accepted.
  if (w->cur_prompt != pb_prompt::pay_end) return;
  const uint16_t end = acc_check_date(line_text(pb_prompt::pay_end, 1).c_str());
  const uint16_t check = acc_check_date(line_text(pb_prompt::check_date, 1).c_str());
  if (end > check) {
    msg_show(msg_plain, "Pay end date can't be beyond current date");
    b->date_error = 1;
  } else {
    b->date_error = 0;
  }
}

void pb_include_dirdep() {
  PWS *w = pws_preamble();
  if (!w) return;
  const auto db = static_cast<int16_t>(w->db_number);
  char number[40] = {};
  if (line_text(pb_prompt::direct_deposit, 1).starts_with("Y")) {
    smod_next_number(db, "pj", "no", 2, nullptr, number, sizeof number - 1);
    // Without a number for direct deposit the prompt keeps what it shows; for printed checks
    // below, the result is put there even when empty.
    if (number[0]) fld_put(nullptr, pb_prompt::check_number, 1, number);
    return;
  }
  smod_next_number(db, "pj", "no", 1, nullptr, number, sizeof number - 1);
  fld_put(nullptr, pb_prompt::check_number, 1, number);
}

void pb_final_paycheck() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  // Anything but a leading capital "Y" clears the mark, and either answer counts as a change to
  // the image.
  b->image.final_paycheck = line_text(pb_prompt::final_paycheck, 1).starts_with("Y") ? 1 : 0;
  b->changed = 1;
}
