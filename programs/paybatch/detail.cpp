// Detail prompts of the paycheck opened from the batch list: a typed tax or deduction amount,
// the distribution balanced against the gross, and the state prompt's reminder.
#include <string>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "paybatch.h"

namespace {

// Exit code by which pb_otherded tells a deleted line from a typed value.
constexpr uint16_t line_deleted = 11;
constexpr int moved_lines = 6;  // deduction lines that move up over a deleted one

void put(uint16_t prompt, uint16_t line, const std::string &text) {
  fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text.c_str());
}

// The text is cut at its first 0xFF byte; when there is none, find gives npos and the whole text
// stays. An empty field counts as 0.
int32_t number_of(uint16_t prompt, uint16_t line) {
  std::string t = fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
  t = t.substr(0, t.find('\xFF'));
  return t.empty() ? 0 : static_cast<int32_t>(sb_text_to_int64(t.c_str()));
}

// The lines after `line` (1-based) up to line 6 move one up; line 6 is cleared.
template <typename T>
void close_up(T *lines, int line) {
  for (int i = line; i < moved_lines; ++i) lines[i - 1] = lines[i];
  if (line <= moved_lines) lines[moved_lines - 1] = T{};
}

}  // namespace

// Brings the open image's totals, its net and the batch net in step after one amount changed, then
// paints them.
void pb_repaint_open_line(PWS *w, pb_block *b) {
  pb_image &im = b->image;
  int64_t flagged = 0, after_tax = 0;
  for (int i = 0; i < pb_wage_lines; ++i) {
    flagged += im.flagged_amount[i];
    after_tax += im.after_tax_amount[i];
  }
  im.flagged_total = static_cast<int32_t>(flagged);
  im.after_tax_total = static_cast<int32_t>(after_tax);
  // The old net leaves the batch total before im.net is overwritten, and the new one joins
  // afterwards: a net going from 1200 to 1150 takes a batch net of 5000 to 3800 and then to 4950.
  // pb_image_net reads the two totals stored above, so they have to be set first.
  b->batch_net -= im.net;
  im.net = pb_image_net(im);
  b->batch_net += im.net;
  const uint16_t h = b->list_line ? b->list_line : 1;
  pb_paint_line(static_cast<int16_t>(w->db_number), h, im);
  put(pb_prompt::net, 1, std::to_string(im.net));
  put(pb_prompt::batch_net, 1, std::to_string(b->batch_net));
  redisplay();
  sb_call_export("paybatch", "paybatch_hilit", "");
}

// The employer shares of tax_4 and tax_8 stay out, and tax_512 is added instead of withheld. With
// gross 100000, taxes 15000, flagged total 5000, after-tax total 2000 and tax_512 1000, the net is
// 79000. The sum runs in 64 bits and is narrowed once at the end.
int32_t pb_image_net(const pb_image &im) {
  const int64_t taxes = int64_t{im.tax_2} + im.tax_32 + im.tax_128 + im.tax_4_employee +
                        im.tax_8_employee + im.tax_64_employee + im.tax_256_employee +
                        im.tax_2048_employee + im.tax_4096_employee;
  return static_cast<int32_t>(int64_t{im.tax_512} + im.gross - im.flagged_total -
                              im.after_tax_total - taxes);
}

void pb_otherded() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  b->changed = (w->pws_flags1 & pws1_value_changed) ? 1 : 0;
  if (!b->current_image) b->current_image = 1;
  const bool deleted = w->pmt_ctl.exit_code == line_deleted;
  const int32_t v = deleted ? 0 : static_cast<int32_t>(sb_text_to_int64(w->input_buf));
  const uint16_t l = w->cur_line ? w->cur_line.load() : uint16_t{1};
  // Lines past the deduction arrays give -1, and the deduction cases below then store nothing.
  const int i = l <= pb_wage_lines ? l - 1 : -1;
  pb_image &im = b->image;
  switch (w->cur_prompt.load()) {
    case pb_prompt::tax_2:
      im.tax_2 = v;
      break;
    case pb_prompt::tax_4:
      (l == 2 ? im.tax_4_employer : im.tax_4_employee) = v;
      break;
    case pb_prompt::tax_8:
      (l == 2 ? im.tax_8_employer : im.tax_8_employee) = v;
      break;
    case pb_prompt::tax_512:
      im.tax_512 = v;
      break;
    case pb_prompt::tax_32:
      im.tax_32 = v;
      break;
    case pb_prompt::tax_64:
      im.tax_64_employee = v;
      break;
    case pb_prompt::tax_128:
      im.tax_128 = v;
      break;
    case pb_prompt::flagged_amount:
    case pb_prompt::flagged_account:
      // A value typed at the account prompt changes no amount here, but a deletion at either
      // prompt closes up both arrays, so that each amount keeps its account.
      if (i < 0) break;
      if (w->cur_prompt == pb_prompt::flagged_amount) im.flagged_amount[i] = v;
      if (deleted) {
        close_up(im.flagged_amount, l);
        close_up(im.flagged_account, l);
      }
      break;
    case pb_prompt::after_tax_amount:
    case pb_prompt::after_tax_account:
      if (i < 0) break;
      if (w->cur_prompt == pb_prompt::after_tax_amount) im.after_tax_amount[i] = v;
      if (deleted) {
        close_up(im.after_tax_amount, l);
        close_up(im.after_tax_account, l);
      }
      break;
    // Other prompts touch no amount of the image, so the repaint is skipped.
    default:
      return;
  }
  pb_repaint_open_line(w, b);
}

// The memo typed on the open paycheck: the paycheck counts as changed, so that its image (and
// the check filed from it) keeps the memo though nothing else on it changed. Without an open
// paycheck there is nothing to keep it in.
void pb_memo() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b || !b->current_image) return;
  b->changed |= 1;
}

void pb_amount() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  b->changed |= 1;
  if (!b->current_image) b->current_image = 1;
  // These two prompts mark the paycheck as changed but carry no amount, so the distribution stays
  // as it is.
  if (w->cur_prompt == pb_prompt::wage_code || w->cur_prompt == pb_prompt::wage_description) return;
  pb_image &im = b->image;
  int64_t rest = int64_t{im.gross} - b->ticket_wages;
  for (uint16_t l = 2; l <= pb_distribution_lines; ++l) {
    const int32_t a = number_of(pb_prompt::distribution_amount, l);
    if (!a) break;
    rest -= a;
  }
  im.distribution_amount[0] = static_cast<int32_t>(rest);
  put(pb_prompt::distribution_amount, 1, std::to_string(rest));
}

void pb_state() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b || b->state_reminded) return;
  std::string list = fld_text(nullptr, pb_prompt::list, 0);
  // A list holding anything besides blanks and 0xFF bytes needs no reminder.
  if (list.find_first_not_of("\xFF ") != std::string::npos) return;
  // This exit leaves without setting state_reminded, so the message can still come up later.
  if (w->pmt_ctl.exit_code == 14 && w->pmt_ctl.end_key == 314) return;
  msg_show(msg_plain, "You must press [F4] to select employees to pay");
  b->state_reminded = 1;
}
