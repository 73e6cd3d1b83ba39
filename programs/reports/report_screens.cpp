// The report programs and their screens: each program opens its screen ("ZRK115", "ZRK185",
// "ZRK155", "POS_40") under the work space that started it; the screen's handlers take the
// numbers and choices typed into it, print with F3 (asking first for a range), answer the
// question, and close with F9. The programs and the handlers register when the library loads.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/rptrun.h"
#include "common/rt/access.h"
#include "common/screen.h"
#include "documents.h"
#include "global_block.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/run.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"

namespace {

constexpr int range_max = 100;    // documents one print takes
constexpr int preview_rows = 13;  // rows of the last page the screen shows

auto *const screen_values = static_cast<memory_module *>(nullptr);

// What each screen prints.
struct program {
  const char *name;    // the program's name, as programs start it
  const char *screen;  // its screen
  char kind;           // documents it reads (ZRK155: typed into it)
};
constexpr program programs[] = {
    {"zrk115", "ZRK115", rpg_invoice},  {"zrk185", "ZRK185", rpg_order},
    {"zrk155", "ZRK155", rpg_invoice},  {"pos_40", "POS_40", rpg_invoice},
    {"zrk134", "ZRK134", rpg_purchase}, {"zrk173", "ZRK173", rpg_purchase_order},
    {"zrk106", "ZRK106", rpg_paycheck},
};

const program *program_of(const PWS *w) {
  for (const program &p : programs)
    if (str_compare_nocase(w->screen_name, p.screen) == 0) return &p;
  return nullptr;
}

// Numbers given on a program's command line, kept for the screen it opens (by the work space
// that started it) until the screen starts.
std::mutex pending_lock;
std::map<const PWS *, std::string> pending;

// The prompt of a label, looked up quietly: the screens share this code and each shows only
// some of the panel (the receipt's screen has no range to print).
uint16_t label_of(PWS *w, const char *label) {
  const bool had_quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t n = pmtlbl(label);
  if (!had_quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  return n;
}

std::string value(PWS *w, const char *label) {
  const uint16_t n = label_of(w, label);
  return n ? std::string(fld_text(screen_values, int16_t(n), 1)) : std::string();
}

void show(PWS *w, const char *label, const std::string &text) {
  const uint16_t n = label_of(w, label);
  if (!n) return;
  fld_put(screen_values, int16_t(n), 1, text.c_str());
  prompt(0x2002, n);
}

std::string trimmed(std::string s) {
  const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool an_order(char kind) {
  return kind == rpg_order || kind == rpg_purchase_order;
}

const char *kind_word(char kind, bool plural) {
  if (an_order(kind)) return plural ? "orders" : "order";
  if (kind == rpg_paycheck) return plural ? "checks" : "check";
  return plural ? "invoices" : "invoice";
}

// The word a message names a document by.
const char *doc_word(char kind) {
  return an_order(kind) ? "Order " : kind == rpg_paycheck ? "Check " : "Invoice ";
}

// The numbers from the first to the last: a numeric range counts up, any other the two alone.
std::vector<std::string> range(const std::string &from, const std::string &to) {
  std::vector<std::string> out;
  if (from.empty()) return out;
  char *end = nullptr;
  const long a = std::strtol(from.c_str(), &end, 10);
  const bool numeric_from = *end == 0;
  const long b = to.empty() ? a : std::strtol(to.c_str(), &end, 10);
  if (!numeric_from || *end != 0 || b < a) {
    out.push_back(from);
    if (!to.empty() && to != from) out.push_back(to);
    return out;
  }
  // Leading zeros stay as typed ("00120" to "00125").
  const int width = int(from.size());
  for (long n = a; n <= b && int(out.size()) < range_max; ++n) {
    char t[32];
    std::snprintf(t, sizeof t, "%0*ld", width, n);
    out.push_back(t);
  }
  return out;
}

// Where the forms go, as the panel says it: from the user's "FORMS DESTINATION" (the letters
// and options of the destination set-up), "Page buffer" when it names none.
std::string output_of_forms() {
  char dest[200] = {};
  up_setting(nullptr, -1, "FORMS DESTINATION", dest, sizeof dest - 1);
  const std::string t = trimmed(dest);
  if (t.empty()) return "Page buffer";
  // The option of a letter: what follows "L;" up to a comma.
  auto option = [&](char letter) {
    for (size_t semi = t.find(';'); semi != std::string::npos; semi = t.find(';', semi + 1)) {
      size_t at = semi;
      while (at > 0 && t[at - 1] == ' ') --at;
      if (at == 0 || std::toupper(static_cast<unsigned char>(t[at - 1])) != letter) continue;
      std::string v = t.substr(semi + 1);
      v = v.substr(0, v.find(','));
      return trimmed(v);
    }
    return std::string();
  };
  const char first = char(std::toupper(static_cast<unsigned char>(t[0])));
  const std::string printer = option('P');
  switch (first) {
    case 'S':
      return "Screen";
    case 'A':
      return "PDF file" + (printer.empty() ? std::string() : " (" + printer + ")");
    case 'E':
      return "Mail (PDF)";
    case 'X':
      return "Spreadsheet file";
    case 'W':
      return "Word-processor file";
    case 'F': {
      const std::string file = option('F');
      return file.empty() ? "Text file" : "Text file " + file;
    }
    case 'P':
    case 'D':
      return printer.empty() ? "Printer" : "Printer " + printer;
    default:
      return t;
  }
}

// The panel's values: where the report goes and how.
void show_panel(PWS *w, const program &p) {
  global_block *gb = globals_block();
  char date[16] = {};
  str_from_date8(gb->work_date, date, sizeof date);
  const char *form = p.kind == rpg_order            ? "Sales order"
                     : p.kind == rpg_purchase       ? "Purchase invoice"
                     : p.kind == rpg_purchase_order ? "Purchase order"
                     : p.kind == rpg_paycheck       ? "Paycheck"
                                                    : "Invoice";
  if (str_compare_nocase(p.name, "zrk155") == 0) form = "Picking list / packing slip";
  if (str_compare_nocase(p.name, "pos_40") == 0) form = "Receipt";
  const bool receipt = str_compare_nocase(p.name, "pos_40") == 0;
  show(w, "!F", form);
  show(w, "!O", output_of_forms());
  show(w, "!PL", receipt ? "as long as the receipt" : "11 in (66 lines)");
  show(w, "!PW", receipt ? "80 mm roll" : "8.5 in (Letter)");
  show(w, "!FN", "Arial");
  show(w, "!FS", receipt ? "9 points" : "10 points");
  show(w, "!LI", "6");
  show(w, "!CI", "placed by position");
  show(w, "!PG", p.name);
  show(w, "!DB", std::to_string(w->db_number));
  show(w, "!US", gb->user_name);
  show(w, "!SN", gb->station_id);
  show(w, "!WD", date);
}

// The forms the invoice form's screen prints of each invoice, from the letters of its "FORMS"
// prompt in their own order: 'I' the invoice form, 'P' the picking list, 'A' the packing slip
// (each once). None of those: the invoice form alone.
std::string forms_of(const std::string &letters) {
  std::string out;
  for (const char want : {'I', 'P', 'A'})
    for (const char c : letters)
      if (char(std::toupper(static_cast<unsigned char>(c))) == want) {
        out += want;
        break;
      }
  return out.empty() ? "I" : out;
}

// Prints one document as its screen's form -> the rows of its last page for the preview.
// forms: the invoice form's letters (forms_of), "" for the other screens.
bool print_one(const program &p, char kind, const std::string &number, int32_t variant,
               const std::string &forms, const std::string &note, int32_t copies,
               std::string *status, std::vector<std::string> *last_rows) {
  auto doc = std::make_unique<rpg_document>();
  const int32_t r = rpg_read_document(kind, number.c_str(), doc.get());
  if (r != rpg_read_ok) {
    std::string text = std::string(doc_word(kind)) + number +
                       (r == rpg_read_no_file ? " can't be printed: the company has no " +
                                                    std::string(kind_word(kind, true)) + " file."
                                              : " is not on file.");
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    msg_show(msg_plain, text.c_str());
    *status = text;
    return false;
  }
  if (!note.empty() && !doc->note[0][0])
    std::snprintf(doc->note[0], sizeof doc->note[0], "%s", note.c_str());
  // Each print of the copy, as its form letter; 0 the screen's own form.
  std::string prints = forms.empty() ? std::string(1, '\0') : forms;
  for (int32_t c = 0; c < copies; ++c) {
    for (const char form : prints) {
      if (str_compare_nocase(p.name, "pos_40") == 0)
        rpg_print_receipt(doc.get());
      else if (str_compare_nocase(p.name, "zrk155") == 0)
        rpg_print_list(doc.get(), variant);
      else if (form == 'P' || form == 'A')
        rpg_print_list(doc.get(), form == 'P' ? 1 : 2);
      else if (kind == rpg_paycheck)
        rpg_print_paycheck(doc.get());
      else
        rpg_print_document(doc.get(), kind == rpg_order            ? rpg_form_order
                                      : kind == rpg_purchase       ? rpg_form_purchase
                                      : kind == rpg_purchase_order ? rpg_form_purchase_order
                                                                   : rpg_form_invoice);
      if (rpg_last_failed()) {
        // Why was said as it failed; the screen does not say it was printed.
        *status = std::string(doc_word(kind)) + number + " was not printed.";
        return false;
      }
    }
  }
  // From the page's first printed row: the paper's top margin is not shown.
  int top = 0;
  while (top < 20 && !rpg_last_page_row(top)[0]) ++top;
  if (top == 20) top = 0;
  for (int r = 0; r < preview_rows; ++r) last_rows->push_back(rpg_last_page_row(top + r));
  last_rows->resize(preview_rows);
  return true;
}

// While the question is up its bit of pws_flags9 is set (links stay unlit under it): the
// programs that type into the screen answer "Y" only then.
// Prints what the screen holds; the question is asked first for more than one document unless
// it was answered.
void print_all(PWS *w, const program &p, bool answered) {
  const bool lists = str_compare_nocase(p.name, "zrk155") == 0;
  std::string kind_text = lists ? trimmed(value(w, "KIND")) : std::string();
  const char kind = kind_text.empty()                         ? p.kind
                    : char(std::toupper(kind_text[0])) == 'O' ? rpg_order
                                                              : rpg_invoice;
  const int32_t variant = lists && trimmed(value(w, "VARIANT")) == "2" ? 2 : 1;
  // The invoice form's screen: the forms each invoice prints.
  const std::string forms = label_of(w, "FORMS") ? forms_of(value(w, "FORMS")) : std::string();
  const std::vector<std::string> numbers =
      range(trimmed(value(w, "FROM")), trimmed(value(w, "TO")));
  if (numbers.empty()) {
    show(w, "!ST", std::string("Type the first ") + kind_word(kind, false) + " to print.");
    return;
  }
  if (numbers.size() > 1 && !answered) {
    const uint16_t ask = label_of(w, "ASK");
    if (ask) {
      w->pws_flags9 |= pws9_no_link_hover;
      vanish(ask, -1);
      fld_put(screen_values, int16_t(ask), 1, "");
      w->cur_prompt = ask;
      w->cur_line = 1;
      show(w, "!ST", "Print " + std::to_string(numbers.size()) + " " + kind_word(kind, true) + "?");
      return;
    }
  }
  int32_t copies = std::atoi(trimmed(value(w, "COPIES")).c_str());
  if (copies <= 0) copies = 1;
  const std::string note = trimmed(value(w, "NOTE"));
  std::string status;
  int printed = 0;
  std::vector<std::string> rows;
  std::string last;
  for (const std::string &n : numbers) {
    if (!print_one(p, kind, n, variant, forms, note, copies, &status, &rows)) continue;
    ++printed;
    last = n;
  }
  show(w, "!ND", std::to_string(printed) + " of " + std::to_string(numbers.size()));
  if (printed) {
    // The last rows of the last page, blank lines above them when the page is shorter.
    const size_t first = rows.size() > size_t(preview_rows) ? rows.size() - preview_rows : 0;
    for (int r = 0; r < preview_rows; ++r) {
      const size_t at = first + size_t(r);
      show(w, ("!R" + std::to_string(r + 1)).c_str(), at < rows.size() ? rows[at] : std::string());
    }
    show(w, "!NP", std::to_string(rpg_last_pages()));
    show(w, "!MS", std::string(doc_word(kind)) + last);
  }
  if (printed)
    status = "Printed " + std::to_string(printed) + " " + kind_word(kind, printed != 1) + ".";
  show(w, "!ST", status);
}

void end_question(PWS *w) {
  w->pws_flags9 &= ~pws9_no_link_hover;
  if (const uint16_t ask = label_of(w, "ASK")) {
    vanish(ask, 1);
    prompt(1, 0);  // the question's place is painted over
  }
  if (const uint16_t from = label_of(w, "FROM")) {
    w->cur_prompt = from;
    w->cur_line = 1;
  }
}

// Screen handlers ---------------------------------------------------------------------------

int32_t report_start(const char *) {
  PWS *w = pws_preamble();
  const program *p = w ? program_of(w) : nullptr;
  if (!p) return 0;
  std::string from, to;
  if (PWS *parent = w->parent_pws) {
    std::lock_guard<std::mutex> g(pending_lock);
    auto it = pending.find(parent);
    if (it != pending.end()) {
      char a[64] = {}, b[64] = {};
      std::sscanf(it->second.c_str(), "%63s %63s", a, b);
      from = a;
      to = b;
      pending.erase(it);
    } else {
      from = parent->last_doc_key;
      to = parent->last_doc_key2;
    }
  }
  show_panel(w, *p);
  show(w, "FROM", trimmed(from));
  if (trimmed(to) != trimmed(from)) show(w, "TO", trimmed(to));
  if (str_compare_nocase(p->name, "pos_40") == 0) {
    // The receipt prints as it starts and the screen goes. A preview of it starts while this
    // handler still runs, before the screen's loop first paints it and learns its pages: the
    // screen is painted now and turned to its report area's page, so that a receipt sent to the
    // screen shows there alone, not over the prompts of page 1.
    scrndspl(7);
    if (w->page_count >= 2 && acc_goto_page(2) == 2) scrndspl(7);
    print_all(w, *p, true);
    w->pws_flags1 |= pws1_end_screen;
  }
  return 0;
}

// A program that another screen started to print through it (typed into, modal_flag 1) has
// done its work once the user closed the preview of a report it sent to the screen: it closes
// then, and its starter goes on at once.
bool previewed_for_starter(PWS *w) {
  return rpg_last_to_screen() && w->parent_pws && w->parent_pws->modal_flag == 1;
}

int32_t report_print(const char *) {
  PWS *w = pws_preamble();
  const program *p = w ? program_of(w) : nullptr;
  if (!p || (w->pws_flags9 & pws9_no_link_hover)) return 0;
  print_all(w, *p, false);
  w->pws_flags1 |= previewed_for_starter(w) ? pws1_end_screen : pws1_stay;
  return 0;
}

int32_t report_answer(const char *) {
  PWS *w = pws_preamble();
  const program *p = w ? program_of(w) : nullptr;
  if (!p || !(w->pws_flags9 & pws9_no_link_hover)) return 0;
  // Y and N are the prompt's exit keys: the key that ended the input is the answer.
  const uint16_t answer = w->pmt_ctl.end_key;
  end_question(w);
  w->pws_flags1 |= pws1_stay;
  if (answer == 'Y' || answer == 'y') {
    print_all(w, *p, true);
    if (previewed_for_starter(w)) w->pws_flags1 |= pws1_end_screen;
  } else {
    show(w, "!ST", "Nothing printed.");
  }
  return 0;
}

int32_t report_close(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->pws_flags9 &= ~pws9_no_link_hover;
  w->pws_flags1 |= pws1_end_screen;
  return 0;
}

// Programs ----------------------------------------------------------------------------------

// Opens the program's screen under the starting work space: modally when the starter waits for
// the end (modal_flag 0), else in a screen of its own that the starter types into.
int32_t open_screen_of(const char *name, const char *arguments) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  for (const program &p : programs) {
    if (str_compare_nocase(p.name, name) != 0) continue;
    if (arguments && *arguments) {
      std::lock_guard<std::mutex> g(pending_lock);
      pending[w] = arguments;
    }
    const bool typed_into = w->modal_flag == 1;
    screen(uint16_t(typed_into ? 0x1 : 0x81), 1, 0, p.screen);
    return 1;
  }
  return 0;
}

int32_t zrk115(const char *a) {
  return open_screen_of("zrk115", a);
}
int32_t zrk185(const char *a) {
  return open_screen_of("zrk185", a);
}
int32_t zrk155(const char *a) {
  return open_screen_of("zrk155", a);
}
int32_t pos_40(const char *a) {
  return open_screen_of("pos_40", a);
}
int32_t zrk134(const char *a) {
  return open_screen_of("zrk134", a);
}
int32_t zrk173(const char *a) {
  return open_screen_of("zrk173", a);
}
int32_t zrk106(const char *a) {
  return open_screen_of("zrk106", a);
}

// The platform's "RUN" entry ("run NAME" in an entry or the Task box): the report program
// its argument (now func_arg) names, registered or compiled; "?Can't run" when there is none.
int32_t run_named(const char *) {
  return sb_run_program() == sb_ok ? 1 : 0;
}

// The handlers are the `run` library's: the first ordinal is the platform's "RUN" entry.
const sb_export handlers[] = {{1, "run", run_named},
                              {10, "report_start", report_start},
                              {11, "report_print", report_print},
                              {12, "report_answer", report_answer},
                              {13, "report_close", report_close}};

struct registration {
  registration() {
    sb_register_exports(lib_run, "run", handlers, sizeof handlers / sizeof handlers[0]);
    run_register_program("zrk115", zrk115);
    run_register_program("zrk185", zrk185);
    run_register_program("zrk155", zrk155);
    run_register_program("pos_40", pos_40);
    run_register_program("zrk134", zrk134);
    run_register_program("zrk173", zrk173);
    run_register_program("zrk106", zrk106);
  }
  ~registration() {
    for (const program &p : programs) run_unregister_program(p.name);
    sb_unregister_exports(lib_run);
  }
};
const registration at_load;

}  // namespace
