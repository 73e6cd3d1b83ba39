// The name card: the name found shown in a box (address, phones, notes and, for customers and
// vendors, the balance and credit terms), its ID number written into the prompt; and, when
// nothing was found, "add it now", which opens the kind's add screen and takes the new name's
// address back from it.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "common/texts.h"
#include "get/accounts.h"
#include "get/names.h"

namespace {

// Takes the address a lookup ended with and finishes the lookup on the screen. A zero address
// leads to the add screen, and a name that comes back from it goes into the prompt. For an address
// found, the record is read, its text is gathered into a card, the card is shown and then the
// prompt is written. The card must be built before it is shown, because building it can clear a
// style flag that the message box is given. The record read then stays in the shared get_data as
// cur_rec.
constexpr uint16_t event_esc = 6;
const std::string line_break(1, static_cast<char>(text_sep_line));

std::string text(memory_module *r, int16_t field, int16_t element) {
  return get_element(r, field, element);
}

// Strips blanks only. A text of nothing but blanks comes back empty, which lets add_phones treat a
// blank label as a missing one.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

std::string formatted(const char *mask, const std::string &value) {
  char out[120];
  const std::string &v = value;
  using_format(sizeof out - 1, mask, out, v.c_str(), static_cast<const char *>(nullptr));
  return trimmed(out);
}

// A phone number right-aligned into the places of its picture.
std::string phone(const std::string &number) {
  constexpr size_t places = 13;
  // A number of ten characters gets three blanks in front to fill the thirteen places; one of
  // thirteen or more goes in as it is.
  const std::string v =
      number.size() < places ? std::string(places - number.size(), ' ') + number : number;
  return formatted("'       /   -   '", v);
}

std::string money(const char *mask, int64_t cents) {
  return formatted(mask, std::to_string(cents));
}

// City, state and ZIP; a ZIP of more than five characters gets its dash.
std::string city_line(memory_module *name) {
  // The cut to nine comes before the dash is put in, so the dash costs no digit: 123456789 becomes
  // 12345-6789, while 12345 stays as it is.
  std::string zip = text(name, 7, 1).substr(0, 9);
  if (zip.size() > 5) zip.insert(5, "-");
  return text(name, 5, 1) + ", " + text(name, 6, 1).substr(0, 2) + " " + zip;
}

bool setting_yes(const char *key) {
  // The buffer starts empty, so a setting that writes nothing counts as no. Just the first letter
  // is tested, after upper-casing: "y" and "Yes" both count.
  char v[4] = "";
  up_setting(nullptr, -1, key, v, sizeof v - 1);
  str_upper(v);
  return v[0] == 'Y';
}

// The flag letters of a customer: field 63 on seed installations, else its flag bits.
std::string customer_letters(get_data *b, memory_module *customer) {
  // The answer is kept in get_data, where 0 means not asked yet, 1 yes and -1 no, so later cards
  // do not ask again.
  if (b->seed_install == 0) b->seed_install = acc_is_seed_install(1) ? 1 : -1;
  if (b->seed_install == 1) return text(customer, 63, 1);
  char letters[40] = "";
  acc_bits_to_flags(static_cast<uint16_t>(fld_dint(customer, -22, 2)), letters, sizeof letters);
  return letters;
}

// The text of the box, with two facts gathered on the way: notes decides whether the box may wait
// for a key, and direct_sale whether a message may follow it.
struct card {
  std::string body;
  bool notes = false;
  bool direct_sale = false;
};

void add_notes(card &c, memory_module *name) {
  const int16_t elements[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    const std::string note = text(name, 10, elements[i]);
    if (note.empty()) continue;
    c.body += line_break;
    // The rule is tied to the first note element, so notes that begin at the second element get no
    // rule above them.
    if (i == 0) c.body += "[line]" + line_break;
    c.body += "{{c=green}}" + note;
    c.notes = true;
  }
}

void add_phones(card &c, memory_module *name, get_data *b, int16_t db) {
  const std::string phone1 = text(name, 9, 1);
  if (!phone1.empty()) {
    std::string label = trimmed(text(name, 21, 1));
    if (label.empty()) label = "Phone";
    c.body += line_break + "[line]" + line_break + label + ": " + phone(phone1);
  }
  const int64_t employee = fld_dint(name, 3, 1);
  // The employee part takes the place of the second phone: the return below is reached even when
  // the linked record can't be read.
  if (b->employee_card && employee) {
    module_ptr e(rcred(db, low_word(employee), high_word(employee)));
    if (e) {
      const std::string ss = text(e.get(), 2, 1);
      if (!ss.empty()) c.body += "    SS No.: " + formatted("`  -  -   `", ss);
      c.body += line_break + "[line]" + line_break + "{{c=green}}" + text(e.get(), 13, 1);
      c.body += line_break + "{{c=green}}" + text(e.get(), 13, 2);
    }
    return;
  }
  const std::string phone2 = text(name, 9, 2);
  if (!phone2.empty()) {
    std::string label = trimmed(text(name, 21, 2));
    // Unlike the first phone, a second one without a label is shown as the bare number.
    if (!label.empty()) label += ": ";
    c.body += line_break + label + phone(phone2);
  }
}

// Balance and terms of a customer (kind 1) or vendor (kind 2).
void add_account(card &c, name_lookup &l, memory_module *name) {
  // The kind doubles as the number of the field that holds the link: 1 for a customer, 2 for a
  // vendor.
  const int64_t link = fld_dint(name, static_cast<int16_t>(l.kind), 1);
  if (!link) return;
  // Cleared in the lookup itself, not in a copy, and before the read, so the style is gone even
  // when the linked record can't be read.
  l.flags &= ~get_nam_box_style;
  module_ptr r(rcred(l.f.db, low_word(link), high_word(link)));
  if (!r) return;
  const bool customer = l.kind == get_kind_customer;
  // A vendor's balance is shown with its sign turned: 2500 on file is formatted as -2500.
  const int64_t balance = customer ? fld_dint(r.get(), -16, 8) : -fld_dint(r.get(), -8, 8);
  std::string letters;
  if (customer) {
    c.body += line_break + "Price code: " + text(r.get(), 2, 1);
    letters = customer_letters(l.b, r.get());
  }
  c.body += line_break + "{{c=ired}}" +
            (balance ? money("Current balance is $$##,###,###^##-", balance)
                     : std::string("[ No current balance ]"));
  // A vendor's card ends here, so its letters stay empty and direct_sale stays false.
  if (!customer) return;
  const std::string limit = text(r.get(), 3, 1), discount = text(r.get(), 9, 1);
  if (!limit.empty()) c.body += line_break + formatted("Credit limit is    $$##,###,###^##", limit);
  if (!discount.empty())
    c.body += line_break + formatted("Blanket discount is      ###^####%", discount);
  if (letters.find('0') != std::string::npos)
    c.body += line_break + "{*** Customer is Inactive ***}";
  c.direct_sale = letters.find('B') != std::string::npos;
}

card build(name_lookup &l, memory_module *name) {
  card c;
  c.body = "{{c=blue,a=0,s=16}}" + text(name, 2, 1);
  if (const std::string line2 = text(name, 2, 2); !line2.empty()) c.body += ", " + line2;
  c.body += line_break + "{{a=}}" + text(name, 4, 1);
  if (const std::string a2 = text(name, 4, 2); !a2.empty()) c.body += line_break + a2;
  // Without a city the whole line is left out, even if the state or ZIP is filled.
  if (!text(name, 5, 1).empty()) c.body += line_break + city_line(name);
  add_phones(c, name, l.b, l.f.db);
  add_notes(c, name);
  if (l.kind == get_kind_customer || l.kind == get_kind_vendor) add_account(c, l, name);
  // The account lines are added last, so they are the first to be lost when the text is too long.
  if (c.body.size() > get_card_max) c.body.resize(get_card_max);
  return c;
}

bool card_waits(const name_lookup &l) {
  if (l.kind == get_kind_customer) return setting_yes("CUSTBOX_WAIT");
  if (l.kind == get_kind_vendor) return setting_yes("VENDBOX_WAIT");
  // Asked after the customer and vendor kinds, so employee_card does not change which setting
  // those two use.
  if (l.b->employee_card) return setting_yes("EMPBOX_WAIT");
  return setting_yes("NAMEBOX_WAIT");
}

void show(name_lookup &l, const card &c) {
  // The setting is looked up just when there are notes to read and waiting is not switched off; a
  // card without notes never waits.
  if (!l.b->card_no_wait && c.notes && card_waits(l)) {
    const std::string q = c.body + line_break + "Press {Y} to continue.";
    for (;;) {
      // Set afresh in each round, so a refused answer is not offered again. The loop ends on Y, in
      // either case, or when msg_input returns zero.
      char answer[2] = "Y";
      if (!msg_input(l.flags | msg_repeat | msg_note | msg_framed | msg_typed, q.c_str(), 0, 0,
                     answer, "Y", 1))
        break;
      if (answer[0] == 'Y' || answer[0] == 'y') break;
    }
    return;
  }
  msg_box_at(l.flags | msg_note | msg_framed, c.body.c_str(), 0, 0, nullptr, nullptr);
}

const char *add_screen(int32_t kind) {
  switch (kind) {
    case get_kind_customer:
      return "AR";
    case get_kind_vendor:
      return "AP";
    case get_kind_employee:
      return "EMP";
    // Names of any kind and of the fourth kind share this screen.
    default:
      return "NAME";
  }
}

int64_t add_it_now(name_lookup &l) {
  // The no-card flag is masked out of the value passed on; the lookup's own flags keep it.
  return get_add_now(l.w, l.flags & ~get_nam_no_card, "?Name not found - add it now",
                     add_screen(l.kind));
}

}  // namespace

int64_t get_name_card(name_lookup &l, int64_t dma) {
  trace_scope t(get_trace::name_card);
  PWS *w = l.w;
  // When the screen is already ending, nothing is shown or added, and the address goes back as it
  // came, zero included.
  if (w->pws_flags3 & (pws3_quit_now | pws3_normal_end)) return dma;
  if (!dma) {
    // The prompt shows what it holds: the added name's ID, not the text that found nothing.
    const int64_t added = add_it_now(l);
    // An add that gave no address reads as null here, so the prompt is left alone.
    module_ptr name = get_read_name(l.f, added);
    if (name && !(l.flags & get_nam_keep_prompt)) get_put_prompt_text(w, text(name.get(), 1, 1));
    return added;
  }
  module_ptr name = get_read_name(l.f, dma);
  // The address is returned even though its record could not be read; the prompt and cur_rec then
  // stay as they were.
  if (!name) return dma;
  const std::string id = text(name.get(), 1, 1);
  if (!(l.flags & get_nam_no_card)) {
    t.step(2);
    const card c = build(l, name.get());
    show(l, c);
    if (c.direct_sale && acc_site_is("MORROW")) msg_show(0, "Customer is Direct Sale");
  }
  if (w->pmt_ctl.exit_code == event_esc) {
    sb_pause(100);
    unhelp();
  }
  if (!(l.flags & get_nam_keep_prompt)) get_put_prompt_text(w, id);
  if (l.b->cur_rec) sb_free_module(l.b->cur_rec);
  // Ownership passes to get_data. With get() instead of release(), the record would be freed on
  // return and cur_rec would point at freed memory. The old record is freed just before, as
  // nothing else here does so.
  l.b->cur_rec = name.release();
  return dma;
}
