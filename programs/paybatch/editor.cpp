// The batch list and the detail editor: the paycheck of the highlighted list line opened into
// the detail prompts and written back when changed, the highlight moved with keys, the scroll
// bar and the mouse, the cursor switched between list and detail, and paychecks inserted,
// removed and exchanged in the work file.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "paybatch.h"

namespace {

constexpr uint32_t op_hide = 0x200;
constexpr uint32_t op_show = 0x1000000;
// Mouse codes, compared both with the key that ended a prompt and with the mouse code itself.
constexpr uint16_t mouse_press = 501, mouse_release = 504;
constexpr uint16_t list_first = pb_prompt::list, list_last = pb_prompt::list_net;
constexpr uint16_t list_indicator = 88, detail_indicator = 89;
constexpr uint16_t detail_default = pb_prompt::wage_units;

// Zero becomes an empty text, so that a missing amount shows blank instead of as "0".
std::string amount_text(int64_t v) {
  return v ? std::to_string(v) : std::string();
}

void put(uint16_t prompt, uint16_t line, const std::string &text) {
  fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), text.c_str());
}

// Field texts can carry 0xFF bytes; what counts is the part before the first one.
std::string text_of(uint16_t prompt, uint16_t line) {
  std::string s = fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
  return s.substr(0, s.find('\xFF'));
}

int32_t number_of(uint16_t prompt, uint16_t line) {
  const std::string t = text_of(prompt, line);
  return t.empty() ? 0 : static_cast<int32_t>(sb_text_to_int64(t.c_str()));
}

// Writes up to most + 1 bytes, the closing zero included, so the target must be one byte larger
// than `most`.
void copy_cut(const std::string &from, char *to, size_t most) {
  const size_t n = std::min(from.size(), most);
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

// A 64-bit value goes into the field as two words; hidden() reads it back in one piece.
void put_hidden(uint16_t prompt, uint16_t line, int64_t v) {
  fld_put_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), low_word(v),
               high_word(v));
}

int64_t hidden(uint16_t prompt, uint16_t line) {
  return fld_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
}

// The six links of an account into the hidden values of first to first + 5 at line, its text
// (when it has one) into first's line.
void show_account(uint16_t first, uint16_t line, const RelGL &gl) {
  // The order of these links is the storage layout: account_of reads them back by the same
  // offsets, so both must change together. Zero links are not written, which is why the callers
  // clear the prompts first; otherwise the link of an earlier paycheck would remain.
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (uint16_t k = 0; k < 6; ++k)
    if (links[k]) put_hidden(static_cast<uint16_t>(first + k), line, links[k]);
  // Without an account the centers and the job are still stored, but no text is composed.
  if (!gl.gl_account) return;
  char text[201] = {};
  dspaccount(&gl, text, sizeof text);
  if (text[0]) put(first, line, text);
}

// The inverse of show_account: an account is rebuilt from the hidden values, not from the text on
// the screen.
RelGL account_of(uint16_t first, uint16_t line) {
  return RelGL{hidden(first, line),
               hidden(static_cast<uint16_t>(first + 1), line),
               hidden(static_cast<uint16_t>(first + 2), line),
               hidden(static_cast<uint16_t>(first + 3), line),
               hidden(static_cast<uint16_t>(first + 4), line),
               hidden(static_cast<uint16_t>(first + 5), line)};
}

// Text and hidden value are removed separately. edit clears a prompt this way before it writes the
// non-empty lines.
void clear(uint16_t prompt) {
  fld_put(nullptr, static_cast<int16_t>(prompt), 0, "");
  fld_del_dint(nullptr, static_cast<int16_t>(prompt), 0);
}

void set_indicators(bool in_list) {
  prompt(op_hide, in_list ? detail_indicator : list_indicator);
  prompt(op_show, in_list ? list_indicator : detail_indicator);
}

// The pointer is nulled after the free, so a second call in a row does nothing. Both edit and
// move_for call this on the way from one paycheck to the next.
void release_employee(pb_block *b) {
  if (b->employee_rec) sb_free_module(b->employee_rec);
  b->employee_rec = nullptr;
}

// The columns of list line h from the open image's own totals.
void show_list_columns(pb_block *b, uint16_t h) {
  // The order follows the prompts from list_gross on. The third column merges three amounts: tax_8
  // of 620, tax_4 of 145 and tax_512 of 100 show as 665. The deduction totals are taken as stored,
  // so edit recomputes them before it calls this.
  const pb_image &im = b->image;
  const int64_t columns[8] = {im.gross,
                              im.tax_2,
                              int64_t{im.tax_8_employee} + im.tax_4_employee - im.tax_512,
                              im.tax_32,
                              im.tax_64_employee,
                              im.flagged_total,
                              im.after_tax_total,
                              im.net};
  for (uint16_t c = 0; c < 8; ++c)
    put(static_cast<uint16_t>(pb_prompt::list_gross + c), h, amount_text(columns[c]));
}

// Image n of the block opened into the detail prompts.
void edit(PWS *w, pb_block *b) {
  const auto db = static_cast<int16_t>(w->db_number);
  // With no place open, or when the read fails, the prompts are filled from a blank image, so
  // nothing of the previous paycheck stays on the screen.
  if (!b->current_image || !pb_image_read(b, b->current_image, &b->image)) b->image = pb_image{};
  pb_image &im = b->image;
  // The cursor holds the employee while the paycheck is open; putline writes it back into the
  // image.
  b->cursor = im.employee;
  const uint16_t h = b->list_line ? b->list_line : 1;

  // 1. The employee.
  release_employee(b);
  // Reset first, because the lookups below can stop at any stage: no employee, no file number, no
  // record.
  b->name_dma = 0;
  std::string wage_code;
  uint32_t exemptions = 0;
  clear(pb_prompt::employee);
  clear(pb_prompt::employee_field2);
  if (im.employee) {
    const uint16_t file = dadfil(db, get_employee_table);
    b->employee_rec =
        file ? rcredf(db, low_word(im.employee), high_word(im.employee), file) : nullptr;
  }
  if (b->employee_rec) {
    // Two records are chained: the employee record holds the address of the name record in its
    // field 1. The name record is freed as soon as its texts are copied, while the employee record
    // stays in the block until release_employee.
    memory_module *e = b->employee_rec;
    b->name_dma = fld_dint(e, 1, 0);
    memory_module *n =
        b->name_dma ? rcred(db, low_word(b->name_dma), high_word(b->name_dma)) : nullptr;
    if (n) {
      std::string number = fld_text(n, 1, 1), name = fld_text(n, 2, 1);
      number = number.substr(0, number.find('\xFF'));
      name = name.substr(0, name.find('\xFF')).substr(0, 99);
      sb_free_module(n);
      // An empty name leaves the text already on the list line in place.
      if (!name.empty()) put(pb_prompt::list, h, name);
      put(pb_prompt::employee, 1, number + " - " + name);
      put_hidden(pb_prompt::employee, 1, b->name_dma);
    }
    std::string f2 = fld_text(e, 2, 1);
    put(pb_prompt::employee_field2, 1, f2.substr(0, f2.find('\xFF')));
    // The exemptions and the wage code are picked up from the block here for the overtime line
    // built in step 4.
    pb_load_employee(b, e);
    exemptions = b->exemptions;
    wage_code = b->wage_code;
  }

  // 2. and 3. The wage lines.
  for (uint16_t p = pb_prompt::wage_units; p <= pb_prompt::wage_description; ++p) clear(p);
  put(pb_prompt::final_paycheck, 1, im.final_paycheck ? "Y" : "");
  for (int i = 0; i < pb_wage_lines; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    if (im.wage_units[i]) put(pb_prompt::wage_units, l, std::to_string(im.wage_units[i]));
    if (im.wage_rate[i]) put(pb_prompt::wage_rate, l, std::to_string(im.wage_rate[i]));
    if (im.wage_flags[i][0]) put(pb_prompt::wage_flags, l, im.wage_flags[i]);
    if (im.wage_code[i][0]) put(pb_prompt::wage_code, l, im.wage_code[i]);
    if (im.wage_description[i][0]) put(pb_prompt::wage_description, l, im.wage_description[i]);
  }
  // 4. A paycheck of a rate without an overtime line gets one after line 1; the units column
  // takes an empty line too, so that the columns stay in step.
  if (im.employee && !im.wage_rate[1] && (im.wage_rate[0] || im.wage_units[0]) &&
      !(pb_flags_bits(im.wage_flags[0]) & 0x7FF)) {
    // Time and a half: a rate of 1500 becomes 225000 and, divided by 100, 2250. The product is
    // formed in 64 bits because a large rate times 150 would not fit in 32.
    int64_t rate = int64_t{im.wage_rate[0]} * 150;
    sb_div_round(&rate, 100, 0);
    const std::string texts[5] = {"", std::to_string(rate), pb_flags_text(exemptions | 0x2),
                                  wage_code, "Overtime"};
    for (uint16_t k = 0; k < 5; ++k)
      fld_ins_text(nullptr, static_cast<int16_t>(pb_prompt::wage_units + k), 2, texts[k].c_str());
  }

  // 5. The distribution.
  for (uint16_t p = pb_prompt::distribution_amount; p <= pb_prompt::distribution_account + 5; ++p)
    clear(p);
  for (int i = 0; i < pb_distribution_lines; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    if (im.distribution_amount[i])
      put(pb_prompt::distribution_amount, l, std::to_string(im.distribution_amount[i]));
    show_account(pb_prompt::distribution_account, l, im.distribution_account[i]);
  }

  // 6. The time ticket.
  clear(pb_prompt::ticket_wages);
  // pb_amount subtracts this value from the gross, so it must be zero for a paycheck without a
  // ticket and not keep the amount of the one opened before.
  b->ticket_wages = im.ticket ? im.ticket_wages : 0;
  if (im.ticket) {
    put(pb_prompt::ticket_wages, 1, amount_text(im.ticket_wages));
    put_hidden(pb_prompt::ticket_wages, 1, im.ticket);
  }

  // 7. The deductions.
  for (uint16_t p = pb_prompt::flagged_amount; p <= 72; ++p) clear(p);
  // Each of the three deduction lists ends at its first zero amount: a line behind a gap would be
  // neither shown nor counted into the total. The totals in the image are replaced by the sums of
  // the lines shown, and the list columns in step 9 use the new ones.
  int64_t flagged = 0, after_tax = 0;
  for (int i = 0; i < pb_wage_lines && im.flagged_amount[i]; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    put(pb_prompt::flagged_amount, l, std::to_string(im.flagged_amount[i]));
    put(pb_prompt::flagged_code, l, im.flagged_code[i]);
    if (im.flagged_exemptions[i])
      put(pb_prompt::flagged_flags, l,
          pb_flags_text(static_cast<uint32_t>(im.flagged_exemptions[i])));
    show_account(pb_prompt::flagged_account, l, im.flagged_account[i]);
    flagged += im.flagged_amount[i];
  }
  im.flagged_total = static_cast<int32_t>(flagged);
  for (int i = 0; i < pb_wage_lines && im.after_tax_amount[i]; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    put(pb_prompt::after_tax_amount, l, std::to_string(im.after_tax_amount[i]));
    put(pb_prompt::after_tax_code, l, im.after_tax_code[i]);
    show_account(pb_prompt::after_tax_account, l, im.after_tax_account[i]);
    after_tax += im.after_tax_amount[i];
  }
  im.after_tax_total = static_cast<int32_t>(after_tax);
  for (int i = 0; i < pb_wage_lines && im.employer_paid_amount[i]; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    put(pb_prompt::employer_amount, l, std::to_string(im.employer_paid_amount[i]));
    put(pb_prompt::employer_code, l, im.employer_paid_code[i]);
    put(pb_prompt::employer_description, l, im.employer_paid_description[i]);
    show_account(pb_prompt::employer_account1, l, im.employer_paid_account1[i]);
    show_account(pb_prompt::employer_account2, l, im.employer_paid_account2[i]);
  }

  // 8. The taxes.
  for (uint16_t p = pb_prompt::tax_2; p <= pb_prompt::tax_128; ++p) clear(p);
  put(pb_prompt::tax_2, 1, amount_text(im.tax_2));
  put(pb_prompt::tax_4, 1, amount_text(im.tax_4_employee));
  put(pb_prompt::tax_4, 2, amount_text(im.tax_4_employer));
  put(pb_prompt::tax_8, 1, amount_text(im.tax_8_employee));
  put(pb_prompt::tax_8, 2, amount_text(im.tax_8_employer));
  put(pb_prompt::tax_512, 1, amount_text(im.tax_512));
  put(pb_prompt::tax_32, 1, amount_text(im.tax_32));
  put(pb_prompt::tax_64, 1, amount_text(im.tax_64_employee));
  put(pb_prompt::tax_128, 1, amount_text(im.tax_128));

  // 9. and 10. The list line and the totals.
  if (b->current_image) show_list_columns(b, h);
  // strnlen stops at the end of the array, so a memo that fills it without a closing zero is not
  // read beyond its bounds.
  put(pb_prompt::memo, 1, std::string(im.memo, strnlen(im.memo, sizeof im.memo)));
  // Earnings of zero show as "0" when the paycheck has an employee and blank when it has none; the
  // net below follows the same idea.
  const int64_t earnings = int64_t{im.gross} + im.prepaid;
  put(pb_prompt::total_earnings, 1,
      earnings || im.employee ? std::to_string(earnings) : std::string());
  put(pb_prompt::net, 1, im.employee || im.net ? std::to_string(im.net) : std::string());
}

// Reads the prompts back into the open image and writes that to the work file. It works on
// b->current_image, so it has to run before a move changes that number. What has no prompt read
// here, such as the gross, keeps the value it has in b->image.
void putline(pb_block *b) {
  if (!b->changed || !b->current_image) return;
  b->changed = 0;
  pb_image &im = b->image;
  im.employee = b->cursor;
  // All lines are read, blank ones too: an emptied line comes back as zero or as an empty text and
  // so replaces the old value.
  for (int i = 0; i < pb_wage_lines; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    im.wage_units[i] = number_of(pb_prompt::wage_units, l);
    im.wage_rate[i] = number_of(pb_prompt::wage_rate, l);
    // The lengths here and for the memo leave one byte of the array for the closing zero that
    // copy_cut adds.
    copy_cut(text_of(pb_prompt::wage_flags, l), im.wage_flags[i], 9);
    copy_cut(text_of(pb_prompt::wage_code, l), im.wage_code[i], 5);
    copy_cut(text_of(pb_prompt::wage_description, l), im.wage_description[i], 19);
  }
  for (int i = 0; i < pb_distribution_lines; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    im.distribution_amount[i] = number_of(pb_prompt::distribution_amount, l);
    im.distribution_account[i] = account_of(pb_prompt::distribution_account, l);
  }
  for (int i = 0; i < pb_wage_lines; ++i) {
    const auto l = static_cast<uint16_t>(i + 1);
    im.flagged_amount[i] = number_of(pb_prompt::flagged_amount, l);
    // The flags are shown as letters but stored as bits, so the text is converted back, the
    // reverse of pb_flags_text in edit.
    im.flagged_exemptions[i] =
        static_cast<int32_t>(pb_flags_bits(text_of(pb_prompt::flagged_flags, l).c_str()));
    im.flagged_account[i] = account_of(pb_prompt::flagged_account, l);
    im.after_tax_amount[i] = number_of(pb_prompt::after_tax_amount, l);
    im.after_tax_account[i] = account_of(pb_prompt::after_tax_account, l);
  }
  im.tax_2 = number_of(pb_prompt::tax_2, 1);
  im.tax_4_employee = number_of(pb_prompt::tax_4, 1);
  im.tax_4_employer = number_of(pb_prompt::tax_4, 2);
  im.tax_8_employee = number_of(pb_prompt::tax_8, 1);
  im.tax_8_employer = number_of(pb_prompt::tax_8, 2);
  im.tax_512 = number_of(pb_prompt::tax_512, 1);
  im.tax_32 = number_of(pb_prompt::tax_32, 1);
  im.tax_64_employee = number_of(pb_prompt::tax_64, 1);
  im.tax_128 = number_of(pb_prompt::tax_128, 1);
  copy_cut(text_of(pb_prompt::memo, 1), im.memo, 49);
  if (!pb_image_write(b, b->current_image, im))
    msg_show(msg_plain, "Can't write the batch work file");
}

void hilit(PWS *w, pb_block *b) {
  const uint16_t h = b->list_line ? b->list_line : 1;
  // A bar shown elsewhere is taken down first: asking the same again would do nothing.
  if (w->bar_state && (w->bar_group != list_first || w->bar_line != h)) hi_lo_bar(0, 0);
  // The group flag is set just around the call, so the bar spans the list's prompts while later
  // bars are not affected by it.
  w->pws_flags8 |= pws8_group_bar;
  w->bar_group = static_cast<int16_t>(list_first);
  w->bar_line = h;
  hi_lo_bar(1, 0);
  w->pws_flags8 &= ~pws8_group_bar;
}

void lolit(uint16_t line) {
  for (uint16_t p = list_first; p <= list_last; ++p) lolite(p, line ? line : 1);
}

void repaint(PWS *w, pb_block *b) {
  const uint16_t lines = pb_visible_lines(w, b);
  for (uint16_t j = 1; j <= lines; ++j) pb_paint_from_file(w, b, j);
}

// Scrolls the list by one line: n >= 1 up (a new last line), 0 the last line painted again,
// n < 0 down (a new first line).
void shift_line(PWS *w, pb_block *b, int n) {
  const uint16_t lines = pb_visible_lines(w, b);
  for (uint16_t p = list_first; p <= list_last; ++p) {
    const auto f = static_cast<int16_t>(p);
    if (n >= 1) {
      fld_del_text(nullptr, f, 1);
    } else {
      if (fld_text_count(nullptr, f) >= lines)
        fld_del_text(nullptr, f, static_cast<int16_t>(lines));
      if (n < 0) fld_ins_text(nullptr, f, 1, "");
    }
  }
  pb_paint_from_file(w, b, n < 0 ? 1 : lines);
}

// One further image in the work file past the count, with an employee, joins the batch.
bool take_further_image(pb_block *b) {
  // Both the limit and the read are checked before the count grows; an image without an employee
  // ends the batch as well.
  if (b->image_count >= pb_images_max) return false;
  pb_image im{};
  if (!pb_image_read(b, b->image_count + 1u, &im) || !im.employee) return false;
  ++b->image_count;
  return true;
}

// The highlight may stand one place past the last paycheck, where a new one can be entered: 5
// images give place 6. A full batch has no such place, and the last image is the end.
uint16_t last_place(const pb_block *b) {
  return static_cast<uint16_t>(std::min<uint32_t>(b->image_count + 1u, pb_images_max));
}

void down(PWS *w, pb_block *b) {
  const uint16_t lines = pb_visible_lines(w, b);
  // At the last place the highlight stays where it is. If the work file holds a further image,
  // that one joins the batch and is painted on this line, and the next call can move on.
  if (b->current_image >= last_place(b)) {
    if (b->current_image && take_further_image(b)) pb_paint_from_file(w, b, b->list_line);
    return;
  }
  ++b->current_image;
  // Below the bottom line the highlight stays and the list scrolls under it instead.
  if (++b->list_line > lines) {
    b->list_line = lines;
    shift_line(w, b, 1);
  }
}

void up(PWS *w, pb_block *b) {
  if (b->current_image <= 1) return;
  --b->current_image;
  if (b->list_line <= 1) {
    b->list_line = 1;
    shift_line(w, b, -1);
  } else {
    --b->list_line;
  }
}

// The image on visible line `line` becomes current, never past the place after the last.
void to_line(PWS *w, pb_block *b, int32_t line) {
  const int32_t lines = pb_visible_lines(w, b);
  line = std::clamp(line, 1, lines);
  int32_t n = int32_t{b->current_image} + line - b->list_line;
  const int32_t last = last_place(b);
  if (n > last) {
    line -= n - last;
    n = last;
  }
  if (n < 1) {
    line += 1 - n;
    n = 1;
  }
  b->current_image = static_cast<uint16_t>(n);
  b->list_line = static_cast<uint16_t>(std::max(line, 1));
}

// The place picked on the scroll bar becomes current; the list follows it line by line.
void to_thumb(PWS *w, pb_block *b) {
  const int32_t lines = pb_visible_lines(w, b);
  // The thumb position counts from 0 and the images from 1.
  const int32_t target = std::clamp(get_thumb_position(pb_prompt::list_bar) + 1, 1,
                                    static_cast<int32_t>(last_place(b)));
  int32_t n = b->current_image, line = b->list_line;
  for (; n < target; ++n) line = std::min(line + 1, lines);
  for (; n > target; --n) line = std::max(line - 1, 1);
  b->current_image = static_cast<uint16_t>(n);
  b->list_line = static_cast<uint16_t>(line);
}

// The scroll bar counts as part of the list, so its events reach move_for too.
bool in_list(uint16_t prompt) {
  return prompt >= list_first && prompt <= pb_prompt::list_bar;
}

// Handles every move of the highlight in a fixed order: the open paycheck is saved, the current
// image and list line are changed, and the new paycheck is opened, marked on the scroll bar and
// highlighted.
int32_t move_for(PWS *w, pb_block *b, uint16_t event) {
  w->pws_flags1 |= pws1_stay;
  // Click prompts above 999 carry an offset of 1000: 1012 stands for prompt 12.
  const uint16_t click = w->click_prompt > 999 ? w->click_prompt - 1000 : w->click_prompt;
  if (!in_list(w->cur_prompt) && !in_list(click)) return 0;
  // Four further events act as plain moves: 17 and 20 as up, 18 and 19 as down.
  if (event == 17 || event == 20) event = 3;
  if (event == 18 || event == 19) event = 2;
  const uint16_t key = w->pmt_ctl.end_key;
  // These exits return before anything is saved or moved, and they leave the exit code as it is.
  const bool keep =
      event == 6 || (event == 14 && (key == 312 || key == 315 || (key >= 317 && key <= 320)));
  if (keep) return 0;
  // A click on another line of the list ends the list's input with the button's code: the
  // line under the mouse is the one clicked.
  uint16_t clicked = w->cur_line;
  if ((event == 14 || event == 27) && (key == mouse_press || key == mouse_release)) {
    const auto spot = static_cast<uint32_t>(is_hot_spot(nullptr));
    if ((spot & 0xFFFF) >= list_first && (spot & 0xFFFF) <= list_last && (spot >> 16) > 0) {
      event = 28;
      clicked = static_cast<uint16_t>(spot >> 16);
    }
  }
  if (b->current_image) {
    // A refused account blocks the move: the image with the refusal becomes current again and its
    // prompts are neither written back nor reloaded, so the entry can be corrected.
    if (b->account_refused) {
      b->current_image = b->account_refused;
      repaint(w, b);
      redisplay();
      msg_show(msg_plain, "Incorrect G/L account number");
      return 0;
    }
    // Must come before the switch: putline reads the prompts and writes them under the number of
    // the image that is still open.
    release_employee(b);
    putline(b);
  }
  set_scrollbar_range(pb_prompt::list_bar, b->image_count);
  const uint16_t lines = pb_visible_lines(w, b);
  switch (event) {
    case 1:
    case 2:
    case 4:
    case 42:
      // With nothing open yet, moving down opens the first paycheck instead of passing over it to
      // the second.
      if (!b->current_image) {
        b->current_image = 1;
        b->list_line = 1;
        repaint(w, b);
      } else {
        down(w, b);
      }
      break;
    case 3:
    case 5:
    case 41:
      up(w, b);
      break;
    case 7:
      // Already on the first image and the first line, so there is nothing to repaint.
      if (b->current_image != 1 || b->list_line != 1) {
        b->current_image = 1;
        b->list_line = 1;
        repaint(w, b);
      }
      break;
    case 8:
    case 45:
      // A page of 10 lines takes image 12 to 2 and image 3 to 1, where max stops it.
      b->current_image = static_cast<uint16_t>(std::max(int32_t{b->current_image} - lines, 1));
      b->list_line = 1;
      repaint(w, b);
      break;
    case 9:
    case 46:
      // With 12 images and 10 lines, paging from image 5 aims at 15, past the count, so the work
      // file is asked for one more image. If there is none, the move ends at place 13.
      if (b->current_image + lines > b->image_count) take_further_image(b);
      b->current_image = static_cast<uint16_t>(
          std::min<int32_t>(int32_t{b->current_image} + lines, last_place(b)));
      b->list_line = static_cast<uint16_t>(std::min<int32_t>(lines, last_place(b)));
      repaint(w, b);
      break;
    case 10:
      b->current_image = last_place(b);
      // The last place goes to the bottom line, or higher when the batch is shorter than the
      // screen.
      b->list_line = static_cast<uint16_t>(std::min<int32_t>(lines, last_place(b)));
      repaint(w, b);
      break;
    case 28:
      to_line(w, b, clicked);
      repaint(w, b);
      break;
    case 40:
      to_thumb(w, b);
      repaint(w, b);
      break;
    // An unknown event moves nothing, but the current paycheck is still saved and opened again.
    default:
      break;
  }
  if (!b->list_line && b->current_image) b->list_line = 1;
  // The event is used up: a zero exit code keeps the caller from acting on it again, and the
  // cursor goes to the highlighted line.
  w->pmt_ctl.exit_code = 0;
  w->cur_line = b->list_line ? b->list_line : 1;
  edit(w, b);
  // The flag is lowered just while the thumb is set and raised afterwards, whatever it was before.
  w->pws_flags9 &= ~pws9_swallow;
  set_thumb_position(pb_prompt::list_bar, b->current_image ? b->current_image - 1 : 0,
                     b->image_count);
  w->pws_flags9 |= pws9_swallow;
  redisplay();
  hilit(w, b);
  return 0;
}

// Moves the cursor between the list and the detail prompts. After the switch, b->focus names the
// side the cursor came from, while pws2_keep_across_open is set in the list and cleared in the
// detail.
void toggle(PWS *w, pb_block *b) {
  w->pws_flags1 |= pws1_stay;
  if (w->cur_prompt == list_first) {
    b->focus = list_first;
    w->cur_prompt = detail_default;
    w->cur_line = 1;
    w->pws_flags2 &= ~pws2_keep_across_open;
    set_indicators(false);
    return;
  }
  // An empty batch has no line to highlight, so the cursor stays in the detail.
  if (!b->image_count) return;
  if (!b->list_line) b->list_line = 1;
  hilit(w, b);
  if (!b->focus || b->focus == list_first) b->focus = detail_default;
  w->pws_flags2 |= pws2_keep_across_open;
  w->cur_prompt = list_first;
  w->cur_line = b->list_line;
  set_indicators(true);
}

}  // namespace

void pb_edit() {
  PWS *w = pws_preamble();
  if (pb_block *b = pb_block_of(w)) edit(w, b);
}

void pb_putline() {
  PWS *w = pws_preamble();
  if (pb_block *b = pb_block_of(w)) putline(b);
}

void pb_toggle() {
  PWS *w = pws_preamble();
  if (pb_block *b = pb_block_of(w)) toggle(w, b);
}

// The exit code of the prompt just left serves as the event; without a block nothing moves.
int32_t pb_move() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  return b ? move_for(w, b, w->pmt_ctl.exit_code) : 0;
}

void pb_shift_line() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  // The argument is the direction shift_line expects; a missing or empty one scrolls up by one
  // line.
  const char *arg = w->func_arg;
  shift_line(w, b, arg && arg[0] ? static_cast<int>(sb_text_to_int64(arg)) : 1);
}

void pb_hilit() {
  PWS *w = pws_preamble();
  if (pb_block *b = pb_block_of(w)) hilit(w, b);
}

void pb_lolit() {
  PWS *w = pws_preamble();
  // No block is needed to take the highlight off, so only w itself is tested for null.
  const char *arg = w ? w->func_arg : nullptr;
  lolit(arg && arg[0] ? static_cast<uint16_t>(sb_text_to_int64(arg)) : 1);
}

void pb_leave_hilited() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  if (w->mouse_code == mouse_release) {
    // move_for sets the exit code to 0, so it is kept aside and put back after the click has been
    // handled as event 28, the move to a line.
    const uint16_t event = w->pmt_ctl.exit_code;
    move_for(w, b, 28);
    w->pmt_ctl.exit_code = event;
  }
  // If the block does not yet record the detail as the other side, the list's state is set up
  // here, with the same focus, flag and indicators as in toggle.
  if (b->focus != detail_default) {
    b->focus = detail_default;
    w->pws_flags2 |= pws2_keep_across_open;
    set_indicators(true);
    w->pws_flags1 |= pws1_stay;
  }
  w->pws_flags2 |= pws2_displaying;
}

// The counterpart for a mouse button released on a prompt other than the list's first: it records
// the change to the detail side without moving the cursor itself. If focus already names the list,
// there is nothing to switch.
void pb_mouse_click() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b || w->cur_prompt == list_first || w->mouse_code != mouse_release || b->focus == list_first)
    return;
  b->focus = list_first;
  w->pws_flags2 &= ~pws2_keep_across_open;
  set_indicators(false);
  w->pws_flags1 |= pws1_stay;
}

void pb_stayfield() {
  PWS *w = pws_preamble();
  if (!w) return;
  const uint16_t event = w->pmt_ctl.exit_code;
  const int32_t count = fld_text_count(nullptr, static_cast<int16_t>(w->cur_prompt));
  if (event == 2 && count >= w->cur_line) ++w->cur_line;
  if (event == 3 && w->cur_line >= 2) --w->cur_line;
  w->pmt_ctl.exit_code = 0;
  w->pws_flags1 |= pws1_stay;
}

void pb_addemp() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  w->pws_flags1 |= pws1_stay;
  putline(b);  // the open paycheck's changes are kept before the images move
  if (!b->current_image) b->current_image = 1;
  if (!b->list_line) b->list_line = 1;
  if (b->image_count >= pb_images_max) {
    msg_show(msg_plain, "Screen is full");
    hilit(w, b);
    return;
  }
  // At most the place right after the last image, so that the insertion leaves no gap in the file.
  if (b->current_image > b->image_count + 1u)
    b->current_image = static_cast<uint16_t>(b->image_count + 1u);
  for (uint16_t p = list_first; p <= list_last; ++p)
    fld_ins_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(b->list_line), "");
  pb_image im{};
  bool ok = true;
  // Copied from the end backwards, so that no image is overwritten before it has been moved. With
  // 5 images and the new one at 3, 5 goes to 6, 4 to 5 and 3 to 4, and then 3 is blanked. In an
  // empty batch the loop does not run at all.
  for (uint32_t k = b->image_count; ok && k >= b->current_image; --k)
    ok = pb_image_read(b, k, &im) && pb_image_write(b, k + 1, im);
  ok = ok && pb_image_write(b, b->current_image, pb_image{});
  if (!ok) {
    msg_show(msg_plain, "Can't write the batch work file");
    return;
  }
  // Marks the blank paycheck as changed, so that the next putline writes whatever has been entered
  // on it.
  b->changed = 1;
  ++b->image_count;
  repaint(w, b);
  edit(w, b);
  redisplay();
  hilit(w, b);
}

void pb_removeemp() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  w->pws_flags1 |= pws1_stay;
  const uint32_t n = b->current_image;
  // The empty place after the last paycheck has nothing to remove.
  if (n < 1 || n > b->image_count) return;
  b->changed = 0;  // the paycheck goes: its changes with it
  pb_image im{};
  if (pb_image_read(b, n, &im)) b->batch_net -= im.net;
  for (uint16_t p = list_first; p <= list_last; ++p)
    fld_del_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(b->list_line));
  bool ok = pb_image_write(b, n, pb_image{});
  // The later images move down in ascending order, each into a place already copied or blanked:
  // removing 2 of 5 copies 3 to 2, 4 to 3 and 5 to 4, and the file is then cut to 4 images.
  for (uint32_t k = n + 1; ok && k <= b->image_count; ++k)
    ok = pb_image_read(b, k, &im) && pb_image_write(b, k - 1, im);
  ok = ok && pb_work_file_cut(b, b->image_count - 1u);
  if (!ok) msg_show(msg_plain, "Can't write the batch work file");
  --b->image_count;
  release_employee(b);
  b->cursor = 0;
  repaint(w, b);
  put(pb_prompt::batch_net, 1, std::to_string(b->batch_net));
  // The current image number is unchanged, so this opens the paycheck that followed the removed
  // one, or the empty place if it was the last.
  edit(w, b);
  if (b->image_count) {
    redisplay();
    hilit(w, b);
    return;
  }
  // The count is 0 by now, so toggle can only go this way; with the cursor already in the detail
  // it changes nothing there.
  toggle(w, b);  // from the list to the detail
  clear(pb_prompt::list);
  if (w->bar_state) hi_lo_bar(0, 0);
  lolit(1);
  b->file_position = 0;
  redisplay();
}

void pb_swap() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return;
  w->pws_flags1 |= pws1_stay;
  const uint32_t n = b->current_image;
  // The exchange is with the paycheck below, so the last one and the empty place have no partner.
  if (n >= 1 && n < b->image_count) {
    // Pending changes are written first, because the images are read from the file below and would
    // otherwise be swapped without them.
    putline(b);
    pb_image first{}, second{};
    // Both images are in memory before either is written, so neither write destroys the other's
    // source. The current number stays n, and edit therefore opens the paycheck that was below.
    if (pb_image_read(b, n, &first) && pb_image_read(b, n + 1, &second) &&
        pb_image_write(b, n, second) && pb_image_write(b, n + 1, first)) {
      repaint(w, b);
      edit(w, b);
      redisplay();
    } else {
      msg_show(msg_plain, "Can't write the batch work file");
    }
  }
  hilit(w, b);
}
