// The report-form file: saving a form (the ".S$G" scratch file written line by line and put in
// place of the ".R$G" file), loading one back onto the screen, and stepping through the forms
// of the directory. Every line ends with CR LF and begins with the tag field "{tag     }"; a
// value line holds the whole value of one prompt, its line separator written as 0x04.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "record/index_key.h"
#include "report/script/compiled.h"
#include "report/script/debugger.h"
#include "report/script/script.h"
#include "rptforms.h"

namespace {

// A tag field with no tag in it, followed by "!". It is as wide as a real field, so the text of
// comment lines and tagged lines starts in the same column, and a search for a tag does not stop
// at it. stars is built from it and must stay below it.
const std::string comment = "{        }!";
const std::string stars = comment + std::string(68, '*');
constexpr char crlf[] = "\r\n";
// The two limits for writing count the CR LF: a heading line carries at most 997 characters of
// text. The two for reading count the value alone, without its tag field.
constexpr size_t heading_max = 999;
constexpr size_t tag_line_max = 3999;
constexpr size_t read_max = 3999;
constexpr size_t heading_read_max = 199;
constexpr char date_picture[] = "' /  /   '";

// One prompt of the form as it stands in the file. The order of the rows is the order in the file,
// for saving and loading alike: loading searches forward from the last tag found, so a row moved
// here would no longer be found in forms saved before. A row with read_back false is written for
// the reader of the file but skipped on loading.
struct tag_row {
  const char *tag;
  const char *label;
  uint16_t prompt;
  bool read_back;
};

const tag_row global_tags[] = {
    {"PW-1", "Page width:", 18, true},       {"PL-1", "Page length:", 19, true},
    {"FL-1", "Footer line:", 20, true},      {"PS-1", "Printer setup:", 21, true},
    {"PE-1", "Printer exit:", 22, true},     {"MO-1", "Which module:", 23, true},
    {"DT-1", "Print detail:", 24, true},     {"WT-1", "Wrap text:", 25, true},
    {"DS-1", "Doublespace text:", 26, true}, {"GB-1", "Graybar text:", 27, true},
    {"DE-1", "Data export:", 28, true},      {"ET-1", "Export type:", 29, true},
    {"FD-1", "Field delimiter:", 30, true},  {"SD-1", "Subfield delimiter:", 31, true},
};
// Kept out of global_tags because its line follows the list of database names, which has a varying
// number of lines.
const tag_row db_dot_tag = {"GD-1", "DB Dot:", 12, true};
const tag_row header_tags[] = {
    {"R1-1", "Row:", 34, true},  {"C1-1", "Col:", 35, true},          {"M1-1", "Mask:", 38, true},
    {"D1-1", "Data:", 36, true}, {"E1-1", "Translation:", 37, false},
};
const tag_row body_tags[] = {
    {"T1-1", "Title:", 49, true},
    {"M2-1", "Mask:", 46, true},
    {"D2-1", "Data:", 41, true},
    {"E2-1", "Translation:", 42, false},
    {"HD-1", "Hotspot Data:", 44, true},
    {"A1-1", "Total names:", 45, true},
    {"C6-1", "Column:", 40, true},
    {"H1-1", "Hot Spot:", 48, true},
    {"J1-1", "Data Justification:", 47, true},
    {"J2-1", "Title Justification:", 50, true},
};
// Subtotal tags: the code, "-" and the subtotal's number.
const tag_row subtotal_tags[] = {
    {"TN", "Number:", 52, true},        {"N1", "Controls:", 62, true},
    {"D3", "Break on data:", 63, true}, {"E3", "Translation:", 64, false},
    {"O1", "Operator:", 65, true},      {"D4", "Target data:", 66, true},
    {"E4", "Translation:", 67, false},  {"O3", "And/Or:", 68, true},
    {"R2", "Row:", 70, true},           {"C2", "Col:", 71, true},
    {"D5", "Data item:", 72, true},     {"E5", "Translation:", 73, false},
    {"HE", "Hotspot Data:", 74, true},  {"A2", "Total names:", 75, true},
    {"M3", "Mask:", 76, true},          {"H2", "Hot Spot:", 77, true},
    {"J3", "Justify:", 78, true},
};
// The rows follow the file, not the prompt numbers: "Sort order:", prompt 87, is written last,
// after prompt 91.
const tag_row select_tags[] = {
    {"S1-1", "Select file:", 80, true},   {"S6-1", "Autoselect file:", 81, true},
    {"S2-1", "Select index:", 82, true},  {"S4-1", "Start Index Data:", 83, true},
    {"E9-1", "Translation:", 84, false},  {"S5-1", "End Index Data:", 85, true},
    {"EA-1", "Translation:", 86, false},  {"D6-1", "Index segments:", 88, true},
    {"E6-1", "Translation:", 89, false},  {"TA-1", "Segment types:", 90, true},
    {"SA-1", "Segment sizes:", 91, true}, {"S3-1", "Sort order:", 87, true},
};
const tag_row filter_tags[] = {
    {"D7-1", "Filter data:", 96, true},   {"E7-1", "Translation:", 97, false},
    {"O2-1", "Operator:", 98, true},      {"D8-1", "Target value:", 99, true},
    {"E8-1", "Translation:", 100, false}, {"O4-1", "And/Or:", 101, true},
};
const tag_row variable_tags[] = {
    {"VT-1", "Variable types:", 93, true},
    {"VN-1", "Variable names:", 94, true},
};
// The "Translation:" row here, EF-1, is read back, unlike the rows of that label in the other
// tables.
const tag_row launch_tags[] = {
    {"NO-1", "Prompt number:", 104, true},
    {"R3-1", "Patch row:", 105, true},
    {"C3-1", "Patch col:", 106, true},
    {"WP-1", "Patch width:", 107, true},
    {"DP-1", "Patch depth:", 108, true},
    {"M4-1", "Patch:", 109, true},
    {"R4-1", "Mask row:", 110, true},
    {"C4-1", "Mask col:", 111, true},
    {"WM-1", "Mask width:", 112, true},
    {"DM-1", "Mask depth:", 113, true},
    {"M5-1", "Mask:", 114, true},
    {"SW-1", "Scroll Width:", 115, true},
    {"PD-1", "Patch display:", 116, true},
    {"MD-1", "Mask display:", 117, true},
    {"PA-1", "Prompt action:", 119, true},
    {"AL-1", "Characters allowed:", 120, true},
    {"DF-1", "Default value:", 121, true},
    {"EF-1", "Translation:", 122, true},
    {"PF-1", "Prompt function:", 123, true},
    {"R5-1", "Help row:", 125, true},
    {"C5-1", "Help col:", 126, true},
    {"M6-1", "Help:", 127, true},
};
const tag_row free_tags[] = {
    {"FF-1", "Code Section:", 129, true},
    {"FF-2", "Freeform Code:", 130, true},
};

// The place of a name is the number of its bit in a prompt action value: IMG is bit 0, REQ is bit
// 6. A name put in or taken out in the middle would shift the meaning of all that follow.
const char *const attribute_names[30] = {"IMG", "NIP", "NEC", "UCS", "ULC", "INS", "REQ", "DTE",
                                         "NRD", "YN",  "UNI", "KBL", "MSG", "EDT", "FIL", "NGP",
                                         "SKP", "VAN", "MUL", "TME", "DC1", "DC2", "DC3", "DC4",
                                         "DC5", "GL",  "NSH", "UCL", "DIM", "NCR"};

// A lone slash is kept, so the root directory does not turn into an empty path.
std::string without_trailing_slash(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

std::string local_path(std::string p) {
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

// Cuts at the first point, not the last: "a.b.c" gives "a". A name without a point comes back
// whole, since find then returns npos.
std::string cut_at_point(const std::string &name) {
  return name.substr(0, name.find('.'));
}

// A line of at most max characters before its CR LF.
int32_t out_line(std::string line, size_t max) {
  // Room for the CR LF is taken off before the cut, so even a shortened line ends properly and the
  // next tag starts on a line of its own.
  if (line.size() > max - 2) line.resize(max - 2);
  line += crlf;
  return rg2_out(line.c_str());
}

int32_t heading(const std::string &line) {
  return out_line(line, heading_max);
}

// Steps the number at the end of counter and returns the new tag. Callers start it at 0 so that
// the first line gets number 1, which is where loading starts to look.
std::string next_number(std::string &counter) {
  char text[16] = {};
  str_copy(counter.c_str(), text, sizeof text - 1);
  acc_next_number(text, sizeof text - 1);
  counter = text;
  return counter;
}

// A date MMDDYYYY through the picture "' /  /   '": its characters in the quote and blank
// places, the slashes as they stand; an empty date leaves the picture blank.
std::string formatted_date(const std::string &digits) {
  // The picture has ten places, eight of them for digits: "03151994" becomes "03/15/1994". An
  // empty date gives ten blanks, and a short one is filled up with blanks, so the field keeps its
  // width.
  if (digits.empty()) return std::string(std::strlen(date_picture), ' ');
  std::string out;
  size_t next = 0;
  for (const char c : std::string(date_picture)) {
    if (c == '\'' || c == ' ')
      out += next < digits.size() ? digits[next++] : ' ';
    else
      out += c;
  }
  return out;
}

// The result does not tell of a failed write. rg2_out keeps that in write_failed, which is tested
// before the scratch file replaces the form.
bool write_tags(const tag_row *rows, size_t n) {
  for (size_t i = 0; i < n; ++i) rg_write_tag(rows[i].label, rows[i].tag, rows[i].prompt);
  return true;
}

template <size_t N>
bool write_tags(const tag_row (&rows)[N]) {
  return write_tags(rows, N);
}

// The section title, after an empty comment line when asked: false when a write failed.
bool section(const char *name, bool empty_before) {
  // heading returns nonzero on failure, the opposite sense of this function's own result.
  if (empty_before && heading(comment)) return false;
  return heading(comment + " *** " + name + " ***") == 0;
}

// Writes the comment block at the top of the form, tags B1 to B7. read_heading takes the values
// back by column, so the length of each label counts: the tag field has 10 characters and "!
// Written By: " has 14, which puts the author at column 25. A changed label needs the matching
// column there.
bool write_heading(PWS *) {
  if (heading(stars)) return false;
  if (heading(rg_tag_field("B1") + "! " + rg_line(rg_pmt::file_name))) return false;
  if (heading(rg_tag_field("B2") + "! " + rg_line(rg_pmt::title))) return false;
  if (heading(comment)) return false;
  std::string counter = "B3-0";
  const std::vector<std::string> authors = rg_lines(rg_pmt::authors);
  // The first author line is written even when there is no author, so the label stands in every
  // heading.
  if (heading(rg_tag_field(next_number(counter)) +
              "! Written By: " + (authors.empty() ? std::string() : authors[0])))
    return false;
  for (size_t i = 1; i < authors.size(); ++i) {
    // An empty line is passed over before next_number is called. The numbers thus stay without
    // gaps, which matters because loading stops at the first number it does not find.
    if (authors[i].empty()) continue;
    // The 13 blanks with the "!" are as long as "! Written By: ", so further authors start at
    // column 25 too.
    if (heading(rg_tag_field(next_number(counter)) + "!" + std::string(13, ' ') + authors[i]))
      return false;
  }
  if (heading(comment)) return false;
  if (heading(rg_tag_field("B4") + "! Version: " + rg_line(rg_pmt::version))) return false;
  if (heading(comment)) return false;
  if (heading(rg_tag_field("B5") + "! Written: " + formatted_date(rg_line(rg_pmt::written))))
    return false;
  if (heading(rg_tag_field("B6") + "! Revised: " + formatted_date(rg_line(rg_pmt::revised))))
    return false;
  if (heading(stars) || heading(comment + " Comments:")) return false;
  counter = "B7-0";
  for (const std::string &c : rg_lines(rg_pmt::comments)) {
    // Unlike the authors, comments end at the first empty line; what stands below it is not saved.
    if (c.empty()) break;
    if (heading(rg_tag_field(next_number(counter)) + "! " + c)) return false;
  }
  return heading(stars) == 0 && heading(comment) == 0;
}

// The text from an offset up to the CR of its line, cut at max. An offset past the end gives an
// empty string, which also keeps substr from throwing.
std::string line_at(const std::string &text, size_t from, size_t max) {
  if (from >= text.size()) return "";
  size_t end = text.find('\r', from);
  if (end == std::string::npos) end = text.size();
  std::string v = text.substr(from, end - from);
  if (v.size() > max) v.resize(max);
  return v;
}

// The value of the tag found at or after *position from the column'th character of its line.
bool heading_value(const std::string &text, const std::string &tag, size_t column, size_t *position,
                   std::string *value) {
  // When the tag is missing, position and value are left alone, so the caller can go on to the
  // next tag from the same place. When it is found, position becomes the start of the tag field
  // itself, not the end of the line. Columns count from 1.
  const size_t at = text.find(rg_tag_field(tag), *position);
  if (at == std::string::npos) return false;
  *position = at;
  *value = line_at(text, at + column - 1, heading_read_max);
  return true;
}

void show_error(const std::string &text, uint32_t flags) {
  msg_box_at(flags, text.c_str(), 16, 20, "", "");
  unhelp();
}

void stay(PWS *w) {
  w->pws_flags1 |= pws1_stay;
}

// The form path with backslashes (and the suffix), as the report language is handed it: false
// when it does not fit func_arg whole.
bool put_arg(PWS *w, std::string path, const char *suffix = "") {
  for (char &c : path)
    if (c == '/') c = '\\';
  // The suffix is added after the slashes are turned, so the "/" of "/D" stays as it is.
  const std::string arg = path + suffix;
  // An argument as long as the buffer is refused as well: the last byte must stay zero to end the
  // text.
  if (arg.size() >= sizeof w->func_arg) {
    show_error("The path of the form is too long to run: " + arg,
               msg_default_no | msg_framed | msg_query | msg_caution);
    return false;
  }
  std::memset(w->func_arg, 0, sizeof w->func_arg);
  std::memcpy(w->func_arg, arg.data(), arg.size());
  return true;
}

// The menu entry of the form (a record of the database named like the form, its field 1
// element 4 "RG REPORT...") gets the title in its caption, once.
void update_menu_entry(PWS *w) {
  const auto db = static_cast<int16_t>(w->db_number);
  auto *h = static_cast<memory_module *>(globals_block()->dd_name_index[db]);
  // Without a loaded name index for this database there is nothing to look up, and the menu is
  // left as it is.
  if (!h) return;
  char trimmed[64] = {};
  str_copy(rg_line(rg_pmt::file_name).c_str(), trimmed, 59);
  str_trim(trimmed);
  // The name index holds names in capitals.
  str_upper(trimmed);
  const size_t n = std::strlen(trimmed);
  if (!n) return;
  uint8_t element[ix_element_max + 16] = {};
  std::memcpy(element, trimmed, n);
  // Walks the index from the best match for the name. The comparison takes in the zero that ends a
  // name shorter than 36 characters, so a longer name beginning with the same letters ends the
  // walk.
  for (int64_t at = ixbest(db, h, element); at; at = ixstep(db, h, element, 1)) {
    if (std::strncmp(reinterpret_cast<const char *>(element), trimmed, 36) != 0) break;
    memory_module *r = rcredl(db, low_word(at), high_word(at));
    if (!r) continue;
    if (std::strncmp(fld_text(r, 1, 4), "RG REPORT", 9) != 0) {
      // A record of that name that is not a report entry is released before the next one is read;
      // the walk goes on because several records can share a name.
      sb_free_module(r);
      continue;
    }
    const std::string old = rg_text_of(fld_text(r, 2, 1));
    const std::string title = rg_line(rg_pmt::title);
    // A caption that already ends with the title keeps it: it does not grow at every run.
    const bool has_title = !title.empty() && old.size() >= title.size() &&
                           old.compare(old.size() - title.size(), title.size(), title) == 0;
    if (!has_title) {
      const std::string caption = old.empty() ? title : old + " " + title;
      fld_put_copy(r, 2, 1, caption.c_str());
    }
    // Only the first matching report entry is handled: the record is written and the function
    // returns.
    rcwrtd(db, r);
    return;
  }
}

void prepare_run(PWS *w) {
  const auto db = static_cast<int16_t>(w->db_number);
  db_set_current(db);
  bas_begin(1);
  db_set_current(db);
}

// What happens after a save depends on the key that ended the prompt. 352 compiles the form; 336
// compiles it with "/D" and then runs it in a child workspace; 368 opens the debugger for a user
// who has both the access and the right. With another key the save is all there is.
void follow_up(PWS *w, uint16_t key, const std::string &form_path) {
  global_block *g = globals_block();
  if (key == 352 || key == 336) {
    if (!put_arg(w, form_path, key == 336 ? "/D" : "")) return;
    prepare_run(w);
    update_menu_entry(w);
    rg_compile_form(w);
    // The program is started only when run_result is still 0 after the compilation; rptforms2_file
    // sets it to 0 before the save begins.
    if (key == 336 && g->run_result == 0) {
      // The program's name is the file's name without directory and last extension:
      // "/forms/sales.R$G" gives "sales", followed by the byte 0xFE and "-L".
      std::string base = form_path.substr(form_path.find_last_of("/\\") + 1);
      const size_t dot = base.rfind('.');
      if (dot != std::string::npos) base.resize(dot);
      rg_run_in_child(w, base + "\xFE-L");
    }
  } else if (key == 368) {
    if (up_has_access(0x6000000) && up_has_right(0x10000000, 0, 0x8000)) {
      // The debugger is named the scratch file, which is the form file by now: it reads the
      // form file when the scratch file is gone.
      if (put_arg(w, rg_form_file(".S$G"))) dbg_open();
    }
  }
}

// A scratch file that could not be written whole is removed: the form file stays as it was.
void replace_form_file(const std::string &scratch, const std::string &form) {
  if (rg().write_failed) {
    std::remove(scratch.c_str());
    return;
  }
  std::error_code ec;
  // The rename puts the finished file in place in one step, so the form's name does not stand for
  // a half-written file. It comes after the scratch file has been closed.
  std::filesystem::rename(scratch, form, ec);
  if (ec) {
    std::remove(scratch.c_str());
    show_error("Error writing to disk file.",
               msg_default_no | msg_framed | msg_query | msg_caution);
  }
}

}  // namespace

std::string rg_text_of(const char *element) {
  size_t n = 0;
  while (element[n] && static_cast<unsigned char>(element[n]) != 0xFF) ++n;
  return std::string(element, n);
}

// The field is padded to eight characters and closed by "}", so a search for it matches the whole
// tag: "{B3-1    }" is not found inside "{B3-10   }". Longer tags are cut to eight.
std::string rg_tag_field(const std::string &tag) {
  std::string t = tag.substr(0, 8);
  t.resize(8, ' ');
  return "{" + t + "}";
}

// Builds the path from the prompts on screen at each call. The directory and file name must
// therefore not change between the opening of the scratch file and the rename, or the two would
// name different files.
std::string rg_form_file(const char *extension) {
  const std::string dir = without_trailing_slash(local_path(rg_line(rg_pmt::directory)));
  // The path is never cut short: a shorter one would name another file.
  return dir + "/" + cut_at_point(rg_line(rg_pmt::file_name)) + extension;
}

// Writes the text up to its zero byte or the first 0xFF, at most 65535 bytes, and returns 0, or 1
// when not all of it went out. While capture is on, it also adds the text to the program prompt.
int32_t rg2_out(const char *text) {
  rg_state &s = rg();
  size_t n = 0;
  while (n < 65535 && text[n] && static_cast<unsigned char>(text[n]) != 0xFF) ++n;
  size_t done = 0;
  // write may take only part of the text, so the loop goes on from where it stopped. With no open
  // handle the loop is not entered, and any text that is not empty counts as failed.
  while (s.form_handle >= 0 && done < n) {
    const ssize_t k = ::write(s.form_handle, text + done, n - done);
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
  if (done < n) {
    // Said once: the rest of the save is not written into a file that will not be used.
    if (!s.write_failed)
      show_error("Error writing to disk file.",
                 msg_default_no | msg_framed | msg_query | msg_caution);
    s.write_failed = true;
    return 1;
  }
  // Splits the text into prompt lines at each CR and steps over the LF behind it. Empty lines
  // reach the file but not the prompt: "a", an empty line and "b" leave code_lines at 2. The end
  // of a call also ends a line, so a line handed over in two calls becomes two prompt lines.
  if (s.capture && n) {
    const std::string t(text, n);
    size_t at = 0;
    while (at < t.size()) {
      size_t cr = t.find('\r', at);
      const size_t end = cr == std::string::npos ? t.size() : cr;
      if (end > at) {
        ++s.code_lines;
        rg_put(rg_pmt::program, s.code_lines, t.substr(at, end - at));
      }
      if (cr == std::string::npos) break;
      at = cr + 1;
      if (at < t.size() && t[at] == '\n') ++at;
    }
  }
  return 0;
}

// Writes two lines for a prompt: its label as a comment, then the tag with the value. A failed
// label line skips the value.
int32_t rg_write_tag(const char *label, const char *tag, uint16_t prompt) {
  if (out_line(comment + " " + label, tag_line_max + 1)) return 1;
  const std::string field = rg_tag_field(tag);
  // The freeform code is not joined into one value: each of its lines gets a line with the same
  // tag, and rg_read_tag collects the repeats. This keeps the length limit to a single line of
  // code instead of the whole section.
  if (std::strcmp(tag, "FF-2") == 0) {
    for (const std::string &line : rg_lines(prompt))
      out_line(field + "! " + line, tag_line_max + 1);
    return 0;
  }
  std::string value = rg_value(prompt);
  // rg2_out ends its text at 0xFF. A separator left in the value would cut it after its first line
  // and lose the CR LF as well.
  for (char &c : value)
    if (static_cast<unsigned char>(c) == 0xFF) c = '\x04';
  return out_line(field + "! " + value, tag_line_max + 1);
}

// Writes the sections in the order in which rptforms2_display reads them, so a change of order has
// to be made in both. A heading or title line that cannot be written ends the work at once.
void rg_write_form(PWS *w) {
  if (!write_heading(w)) return;
  if (!section("Global Parameters", false)) return;
  write_tags(global_tags);
  if (heading(comment + " Database Names:")) return;
  std::string counter = "DB-0";
  for (const std::string &db : rg_lines(rg_pmt::db_names)) {
    // The list ends at its first empty line, and the numbers run on from 1 without gaps.
    if (db.empty()) break;
    if (heading(rg_tag_field(next_number(counter)) + "! " + db)) return;
  }
  rg_write_tag(db_dot_tag.label, db_dot_tag.tag, db_dot_tag.prompt);
  if (!section("Header", false)) return;
  write_tags(header_tags);
  if (!section("Body", true)) return;
  write_tags(body_tags);
  if (!section("Subtotals", true)) return;
  // The subtotal on screen goes into the store first (the resolution of the data lines does
  // the same for every subtotal).
  rg_store_subtot();
  const int32_t count = fld_text_count(nullptr, rg_pmt::sub_store);
  for (int32_t k = 1; k <= count; ++k) {
    // The tags are written from the prompts on screen, so each subtotal is loaded there in turn.
    // Afterwards the last one is on screen; rptforms2_file remembers which was shown and brings it
    // back.
    rg_load_subtot(static_cast<uint16_t>(k));
    for (const tag_row &t : subtotal_tags) {
      const std::string tag = std::string(t.tag) + "-" + std::to_string(k);
      rg_write_tag(t.label, tag.c_str(), t.prompt);
    }
  }
  if (!section("Select and sort", true)) return;
  write_tags(select_tags);
  if (!section("Data filters", true)) return;
  write_tags(filter_tags);
  if (!section("Variable declaration", true)) return;
  write_tags(variable_tags);
  if (!section("Launch screen", false)) return;
  write_tags(launch_tags);
  if (!section("Freeform code", false)) return;
  write_tags(free_tags);
}

int32_t rg_compile_form(PWS *) {
  return run_report_form();
}

// Runs a program in a workspace of its own so that the designer's is still there when it ends. The
// child is made current for the run, and w is made current again on every way out, also when no
// child could be created.
void rg_run_in_child(PWS *w, const std::string &argument) {
  PWS *child = CreatePWS(w);
  if (!child) {
    PutPWS(w);
    return;
  }
  // The child starts without a report state; the printers library makes its own scratch record.
  child->lib_data[lib_slot::rpt_state] = nullptr;
  child->report_aux[0] = child->report_aux[1] = 0;
  if (auto *ps = static_cast<printer_state *>(child->lib_data[lib_slot::printers]))
    ps->page_record = nullptr;
  PutPWS(child);
  std::memset(child->func_arg, 0, sizeof child->func_arg);
  // At most 64 bytes are taken from the argument; the buffer was zeroed just above.
  std::memcpy(child->func_arg, argument.data(), std::min<size_t>(argument.size(), 64));
  sb_run_program();
  // Its program has run: one still held (a session that followed the launch screen it opened)
  // reads it as ended, as it reads a screen that has ended.
  child->pws_flags10 |= pws10_screen_ended;
  // The designer's workspace becomes current before the child is destroyed, so the current one is
  // not the one being taken down.
  PutPWS(w);
  DestroyPWS(child, nullptr);
  PutPWS(w);
}

// Saves in two phases. Phase 0 checks the prompts, asks if needed and opens the scratch file; it
// returns 1 with the stay flag set when the save must not go on. The other phase writes the form
// and the generated code, puts the file in place and does what the key asks for. It relies on the
// handle and the write_failed flag that phase 0 has set.
int32_t rptforms2_file(PWS *w, int32_t phase) {
  rg_state &s = rg();
  if (phase == 0) {
    if (rg_line(rg_pmt::file_name).empty() || rg_line(rg_pmt::directory).empty()) {
      stay(w);
      return 1;
    }
    rg_put(rg_pmt::mode, 1, "Filing...");
    prompt(0x2000, rg_pmt::mode);
    if ((globals_block()->system_flags & rg_sys_ask_refile) &&
        !msg_ask(msg_default_no | msg_note | msg_yes_no,
                 "You've altered this record - refile anyway", 0, 0)) {
      rg_put(rg_pmt::mode, 1, "Change:");
      stay(w);
      return 1;
    }
    const std::string scratch = rg_form_file(".S$G");
    // A handle still open from an earlier phase 0 is closed first; otherwise its descriptor would
    // be lost.
    if (s.form_handle >= 0) ::close(s.form_handle);
    s.form_handle = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (s.form_handle < 0) {
      std::string shown;
      for (char c : scratch) {
        shown += c;
        if (c == '\\') shown += c;
      }
      show_error("Can't create " + shown + ".", msg_default_no | msg_framed | msg_caution);
      stay(w);
      return 1;
    }
    s.write_failed = false;
    return 0;
  }
  global_block *g = globals_block();
  g->run_result = 0;
  // Taken before the writing, which loads every subtotal into these same prompts.
  const std::string shown = rg_line(rg_pmt::sub_shown);
  rg_write_form(w);
  // The form part is forced to disk before the code is generated and added behind it.
  if (s.form_handle >= 0) ::fsync(s.form_handle);
  // From here to the end of make_code3 each line goes both to the file and to the program prompt.
  // The line count and the prompt start afresh, and capture goes off again so that later output
  // does not end up in the program.
  s.capture = 1;
  s.code_lines = 0;
  fld_put(nullptr, rg_pmt::program, 0, "");
  make_code1(static_cast<uint16_t>(w->db_number));
  make_code2(static_cast<uint16_t>(w->db_number));
  make_code3();
  s.capture = 0;
  if (!shown.empty()) rg_load_subtot(static_cast<uint16_t>(str_to_int(shown.c_str())));
  // The close stands before the test of write_failed, so the descriptor is closed after a failed
  // write too. Its own result counts because some write errors show up only at the close.
  if (s.form_handle >= 0 && ::close(s.form_handle) != 0 && !s.write_failed) {
    show_error("Error writing to disk file.",
               msg_default_no | msg_framed | msg_query | msg_caution);
    s.write_failed = true;
  }
  s.form_handle = -1;
  // The key is taken before the message boxes and the compilation, which may use prompts of their
  // own.
  const uint16_t key = w->pmt_ctl.end_key;
  if (key == 320 && !s.write_failed) {
    msg_box_at(msg_note | msg_ask_no, "Report Form Is Saved.", 13, 24, "", "");
    sb_pause(100);
    unhelp();
  }
  const std::string form = rg_form_file(".R$G");
  replace_form_file(rg_form_file(".S$G"), form);
  if (!s.write_failed) follow_up(w, key, form);
  rg_put(rg_pmt::mode, 1, "Change:");
  stay(w);
  return s.write_failed ? 1 : 0;
}

namespace {

// The text of the form file being loaded (held from the read to the end of the load).
std::string form_text;

bool read_whole(const std::string &path, std::string *text) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  text->assign(static_cast<size_t>(st.st_size) + 100, '\0');
  size_t got = 0;
  for (;;) {
    // The buffer starts at the file's size plus 100 bytes and doubles when full, so a file that
    // grew after stat is still read to its end.
    if (got == text->size()) text->resize(text->size() * 2);
    const ssize_t k = ::read(fd, text->data() + got, text->size() - got);
    if (k <= 0) break;
    got += static_cast<size_t>(k);
  }
  ::close(fd);
  text->resize(got);
  return true;
}

// Turns the number on each prompt action line into the names of its bits. The value 65 has bits 0
// and 6 set and gives "IMG,REQ". A name that would take the text past 199 characters ends the
// list, so no name is cut in half.
void attribute_names_of_actions() {
  const std::vector<std::string> actions = rg_lines(rg_pmt::prompt_action);
  for (size_t m = 0; m < actions.size(); ++m) {
    const std::string &a = actions[m];
    if (a.empty()) continue;  // an empty line inside the list
    const auto bits = static_cast<uint32_t>(str_to_long(a.c_str()));
    std::string names;
    for (int n = 0; n < 30; ++n) {
      if (!(bits & (1u << n))) continue;
      const std::string add = std::string(attribute_names[n]) + ",";
      if (names.size() + add.size() > 199) break;
      names += add;
    }
    if (!names.empty() && names.back() == ',') names.pop_back();
    rg_put(rg_pmt::attribute_names, static_cast<uint16_t>(m + 1), names);
  }
}

// Hands each pair of type and names lines to the language as one declaration. With the types "A"
// and an empty line, and the names "X" and "Y", the lines are "A X" and "A Y". Empty type lines
// before the first type are passed over.
void declare_variables(PWS *w) {
  const std::vector<std::string> types = rg_lines(rg_pmt::var_types);
  std::string type;
  for (size_t m = 0; m < types.size(); ++m) {
    // A type line left empty inside the list repeats the one above.
    if (!types[m].empty())
      type = types[m];
    else if (type.empty())
      continue;
    const std::string names = rg_line(rg_pmt::var_names, static_cast<uint16_t>(m + 1));
    // A names line that is empty or starts with a byte above 127 declares nothing, though its type
    // still counts for the lines below.
    if (names.empty() || static_cast<unsigned char>(names[0]) > 127) continue;
    std::string line = type + " " + names;
    if (line.size() > 39) line.resize(39);
    bas_compile_line(static_cast<int16_t>(w->db_number), line.c_str(), 3);
  }
}

void read_heading(const std::string &text, size_t *position) {
  std::string v;
  if (heading_value(text, "B2", 13, position, &v)) rg_put(rg_pmt::title, 1, v);
  for (uint16_t n = 1;; ++n) {
    if (!heading_value(text, "B3-" + std::to_string(n), 25, position, &v)) break;
    rg_put(rg_pmt::authors, n, v);
  }
  if (heading_value(text, "B4", 22, position, &v)) rg_put(rg_pmt::version, 1, v);
  if (heading_value(text, "B5", 22, position, &v)) {
    // Filled up to ten characters so that the pieces at offsets 3 and 6 exist; substr throws when
    // its start lies past the end. "03/15/1994" then gives "03151994".
    v.resize(10, ' ');
    char digits[16] = {};
    str_copy((v.substr(0, 2) + v.substr(3, 2) + v.substr(6, 4)).c_str(), digits, 8);
    str_trim(digits);
    rg_put(rg_pmt::written, 1, digits);
  }
  // The B6 date in the file is not read: a form just loaded shows the work date as its date of
  // revision.
  char day[12] = {};
  str_from_date8(globals_block()->work_date, day, sizeof day - 1);
  rg_put(rg_pmt::revised, 1, day);
  for (uint16_t n = 1;; ++n) {
    if (!heading_value(text, "B7-" + std::to_string(n), 13, position, &v)) break;
    rg_put(rg_pmt::comments, n, v);
  }
}

template <size_t N>
void read_tags(const std::string &text, const tag_row (&rows)[N], size_t *position) {
  for (const tag_row &t : rows)
    if (t.read_back) rg_read_tag(text, t.tag, t.prompt, position);
}

}  // namespace

// Returns 1 and fills the prompt when the tag is found at or after position. Otherwise it returns
// 0 and leaves both as they were, so a form without some tag still loads the rest.
int32_t rg_read_tag(const std::string &text, const char *tag, uint16_t prompt, size_t *position) {
  const std::string field = rg_tag_field(tag);
  size_t at = text.find(field, *position);
  if (at == std::string::npos) return 0;
  *position = at;
  if (std::strcmp(tag, "FF-2") != 0) {
    // The value starts 12 characters on: ten for the tag field and two for "! ".
    std::string v = line_at(text, at + 12, read_max);
    for (char &c : v)
      if (c == '\x04') c = '\xFF';
    rg_set_value(prompt, v);
    return 1;
  }
  uint16_t n = 0;
  do {
    *position = at;
    rg_put(prompt, ++n, line_at(text, at + 12, read_max));
    // The search goes on one character further, or it would find the same tag again. Position ends
    // on the last repeat, and rptforms2_display takes the program to begin on the line after it.
    at = text.find(field, at + 1);
  } while (at != std::string::npos);
  return 1;
}

// Loads a form onto the screen, by the name in the prompts or by its place in the file list, and
// returns 0, or 1 when there is no such place or the file cannot be read. The screen has been
// cleared by then, so a failed load leaves just the five kept prompts.
int32_t rptforms2_display(PWS *w, int32_t by_name) {
  rg_state &s = rg();
  // These values are copied out because rcclr empties the record they stand in; they are put back
  // right after it.
  const std::string keep3 = rg_line(rg_pmt::keep_name).substr(0, 99);
  const std::string dir = rg_line(rg_pmt::directory).substr(0, 199);
  const std::string name = rg_line(rg_pmt::file_name).substr(0, 39);
  const std::string date = rg_line(rg_pmt::date).substr(0, 9);
  const std::string time = rg_line(rg_pmt::time).substr(0, 9);
  rcclr(nullptr);
  s.loaded = 1;
  rg_put(rg_pmt::keep_name, 1, keep3);
  rg_put(rg_pmt::directory, 1, dir);
  rg_put(rg_pmt::file_name, 1, name);
  rg_put(rg_pmt::date, 1, date);
  rg_put(rg_pmt::time, 1, time);

  std::string path, form_name;
  if (by_name) {
    form_name = cut_at_point(name);
    const std::string d = without_trailing_slash(local_path(dir));
    path = d.empty() ? form_name + ".R$G" : rg_form_path(d, form_name);
  } else {
    const std::vector<std::string> names = rg_file_list_names();
    // file_pos counts from 1; 0 and the place after the last are the resting places that
    // rptforms2_search uses at either end of the list.
    if (s.file_pos < 1 || s.file_pos > static_cast<int32_t>(names.size())) return 1;
    form_name = names[static_cast<size_t>(s.file_pos - 1)];
    path = dir.empty() ? form_name + ".R$G" : rg_form_path(dir, form_name);
  }
  if (!read_whole(path, &form_text)) return 1;
  const std::string &text = form_text;
  rg_put(rg_pmt::file_name, 1, form_name);

  // Shared by all the reads below. It moves forward only, so the calls must keep the order in
  // which rg_write_form writes.
  size_t position = 0;
  read_heading(text, &position);
  read_tags(text, global_tags, &position);
  for (uint16_t n = 1;; ++n) {
    std::string v;
    if (!heading_value(text, "DB-" + std::to_string(n), 13, &position, &v)) break;
    rg_put(rg_pmt::db_names, n, v);
  }
  rg_read_tag(text, db_dot_tag.tag, db_dot_tag.prompt, &position);
  read_tags(text, header_tags, &position);
  read_tags(text, body_tags, &position);
  uint16_t subtotals = 0;
  // TN opens each subtotal and is searched first; the first number without one ends the loop. The
  // remaining tags are read into the screen prompts, which rg_store_subtot then puts away before
  // the next subtotal overwrites them.
  for (uint16_t i = 1;; ++i) {
    const std::string number = "TN-" + std::to_string(i);
    if (!rg_read_tag(text, number.c_str(), rg_pmt::sub_shown, &position)) break;
    rg_set_value(rg_pmt::sub_loaded, rg_line(rg_pmt::sub_shown));
    for (const tag_row &t : subtotal_tags) {
      if (!t.read_back || t.prompt == rg_pmt::sub_shown) continue;
      const std::string tag = std::string(t.tag) + "-" + std::to_string(i);
      rg_read_tag(text, tag.c_str(), t.prompt, &position);
    }
    rg_store_subtot();
    subtotals = i;
  }
  // The loop leaves the last subtotal in the prompts, so the first is brought back and the shown,
  // loaded and count prompts are set to agree with it.
  if (subtotals) {
    rg_load_subtot(1);
    rg_put(rg_pmt::sub_shown, 1, "1");
    rg_put(rg_pmt::sub_loaded, 1, "1");
    rg_put(rg_pmt::sub_count, 1, std::to_string(subtotals));
  }
  read_tags(text, select_tags, &position);
  read_tags(text, filter_tags, &position);
  read_tags(text, variable_tags, &position);
  read_tags(text, launch_tags, &position);
  attribute_names_of_actions();
  read_tags(text, free_tags, &position);
  // The program's lines: every line after the line of the last tag found.
  size_t at = text.find('\n', position);
  uint16_t line = 0;
  while (at != std::string::npos && at + 1 < text.size()) {
    const size_t from = at + 1;
    size_t end = text.find('\n', from);
    std::string l = text.substr(from, (end == std::string::npos ? text.size() : end) - from);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    rg_put(rg_pmt::program, ++line, l);
    at = end;
  }
  declare_variables(w);
  // text is a reference to form_text, so it is empty from here on too.
  form_text.clear();
  form_text.shrink_to_fit();
  if (subtotals) get_subtot(w, 'N');
  rg_put(rg_pmt::mode, 1, s.change_mode ? "Change:" : "Select:");
  return 0;
}

namespace {

// The first 1,000 bytes of a form file; "" when it cannot be read.
std::string form_start(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return "";
  std::string t(1000, '\0');
  size_t got = 0;
  // read may return less than asked for, so the loop goes on until the 1,000 bytes are there or
  // the file ends.
  while (got < t.size()) {
    const ssize_t k = ::read(fd, t.data() + got, t.size() - got);
    if (k <= 0) break;
    got += static_cast<size_t>(k);
  }
  ::close(fd);
  t.resize(got);
  return t;
}

// The pick list of the forms after the current one: the position chosen, 0 for none.
int32_t pick_form(PWS *w, const std::vector<std::string> &names, int32_t from) {
  db_pick_block &pb = w->pick_list;
  std::memset(static_cast<void *>(&pb), 0, sizeof pb);
  static const char *const titles[] = {"Report Name", "File", "Revised"};
  static const uint16_t widths[] = {200, 140, 80};
  pb.flags = db_pick_setup;
  pb.columns = 3;
  pb.rows_shown = 22;
  for (int c = 0; c < 3; ++c) {
    pb.titles[c] = titles[c];
    pb.widths[c] = widths[c];
    pb.attributes[c] = 18;
  }
  db_pick_start(&pb);
  const std::string dir = rg_line(rg_pmt::directory);
  for (int32_t pos = from; pos <= static_cast<int32_t>(names.size()); ++pos) {
    if (pb.handshake & db_hs_no_more) break;
    const std::string &name = names[static_cast<size_t>(pos - 1)];
    const std::string path = dir.empty() ? name + ".R$G" : rg_form_path(dir, name);
    const std::string t = form_start(path);
    // A file that is empty or cannot be read gets no row. The rows may therefore be fewer than the
    // names, which is why row_dma carries the place in the list and not a row count.
    if (t.empty()) continue;
    std::string title, revised;
    const std::string b2 = rg_tag_field("B2") + "! ";
    if (size_t at = t.find(b2); at != std::string::npos) title = line_at(t, at + b2.size(), 159);
    const std::string b6 = rg_tag_field("B6") + "! Revised:";
    // The text searched for ends at the colon, so the 11 characters are the blank behind it and
    // the ten of the date.
    if (size_t at = t.find(b6); at != std::string::npos) revised = line_at(t, at + b6.size(), 11);
    std::string file = std::filesystem::path(path).filename().string().substr(0, 119);
    pb.texts[0] = title.c_str();
    pb.texts[1] = file.c_str();
    pb.texts[2] = revised.c_str();
    pb.row_dma = pos;
    db_pick_add(&pb);
    // The pointers lead into strings that end with this pass of the loop, so they are cleared
    // before those strings go.
    for (auto &text : pb.texts) text = nullptr;
  }
  const int64_t chosen = db_pick_finish(&pb, 1);
  pb.flags = 0;
  return static_cast<int32_t>(chosen);
}

}  // namespace

// Steps through the forms of the directory: 'G' offers a pick list of those after the current one,
// 'P' goes back one and another key goes forward one. A form that is reached is loaded as
// unchanged and in select mode.
void rptforms2_search(PWS *w, int16_t, int32_t key) {
  rg_state &s = rg();
  rg_put(rg_pmt::mode, 1, "Searching...");
  prompt(0x2000, rg_pmt::mode);
  reset_ctrlc();
  const std::vector<std::string> names = rg_file_list_names();
  const auto count = static_cast<int32_t>(names.size());
  if (key == 'G') {
    const int32_t chosen = pick_form(w, names, s.file_pos + 1);
    // Nothing chosen: the position and the form on screen stay as they are.
    if (chosen < 1 || chosen > count) return;
    s.file_pos = static_cast<int16_t>(chosen);
    w->pws_flags1 &= ~pws1_value_changed;
    s.change_mode = 0;
    rptforms2_display(w, 0);
    return;
  }
  int32_t pos = s.file_pos + (key == 'P' ? -1 : 1);
  bool end = false;
  // Going off either end parks the position just outside the list, so the next step enters it
  // again. With three forms, going forward from 3 gives 4, which is past the count and becomes 0;
  // the next step forward loads form 1. Going back from 1 parks at 4, and the next step back loads
  // form 3.
  if (pos > count) {
    pos = 0;
    end = true;
  } else if (pos < 1) {
    pos = count + 1;
    end = true;
  } else if (names[static_cast<size_t>(pos - 1)].empty()) {
    end = true;
  }
  s.file_pos = static_cast<int16_t>(pos);
  if (!end) {
    w->pws_flags1 &= ~pws1_value_changed;
    s.change_mode = 0;
    rptforms2_display(w, 0);
    return;
  }
  msg_show_at(msg_note | msg_caution | msg_yes_no, 8, 0, "", "", "");
  // The directory is copied before the record is cleared and put back after it, so the new form
  // starts in the same directory and a further search covers the same files.
  const std::string dir = rg_line(rg_pmt::directory);
  rcclr(nullptr);
  rg_put(rg_pmt::directory, 1, dir);
  rg_put(rg_pmt::keep_name, 1, s.keep_name);
  rg_new_form(w);
}
