// Posting targets (RelGL) in records and as text: the six links kept in six fields, in six
// elements of one field or in a transaction line, their text form ("4000.10.20+J1"), and the
// text turned back into links by exact lookups.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "get/accounts.h"

namespace {

constexpr size_t text_max = 99;        // the text defaccount takes
constexpr size_t job_number_max = 39;  // the job part defaccount takes
constexpr size_t links_text_max = 39;  // GetRelGL's text
constexpr int links = 6;

int64_t &link(RelGL &gl, int i) {
  switch (i) {
    case 0:
      return gl.gl_account;
    case 1:
      return gl.center1;
    case 2:
      return gl.center2;
    case 3:
      return gl.center3;
    case 4:
      return gl.center4;
    default:
      return gl.gl_job;
  }
}

// Links a mode covers: all six, the first five, or the account and the first center.
bool in_mode(int16_t mode, int i) {
  if (mode == get_relgl_no_job) return i < 5;
  if (mode == get_relgl_account_center) return i < 2;
  return true;
}

int16_t db_now() {
  return static_cast<int16_t>(db_current());
}

// Element 0 names the first element, as element 1 does; a put to element 0 would make the
// link the list's only element.
int16_t first_element(uint16_t element) {
  return static_cast<int16_t>(element == 0 ? 1 : element);
}

void put_link(memory_module *r, int16_t field, int16_t element, int64_t value) {
  fld_put_dint(r, field, element, low_word(value), high_word(value));
}

void put_text(char *out, int32_t width, const std::string &text) {
  if (!out || width <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(width - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool is_account(int16_t db, int64_t dma) {
  return get_read_account(db, dma) != nullptr;
}

// The numbers of the links that can be read, the others cleared: GetRelGL's text.
void links_text(RelGL &gl, char *text) {
  const int16_t db = db_now();
  std::string t;
  for (int i = 0; i < links; ++i) {
    int64_t &l = link(gl, i);
    if (!l) continue;
    module_ptr r = i < 5 ? get_read_account(db, l) : get_read_job(db, l);
    if (!r) {
      l = 0;
      continue;
    }
    t += (i == 5 ? "+" : "") + get_element(r.get(), 1, 1);
  }
  put_text(text, static_cast<int32_t>(links_text_max + 1), t);
}

}  // namespace

extern "C" {

int64_t defaccount(const char *text, RelGL *out) {
  pws_preamble();
  RelGL gl{};
  const int16_t db = db_now();
  std::string t(text ? text : "");
  t = t.substr(0, std::min(t.find('\xFF'), text_max));
  if (const size_t plus = t.find('+'); plus != std::string::npos) {
    const std::string job = t.substr(plus + 1, job_number_max);
    gl.gl_job = get_exact_number(db, get_table_file(db, get_job_table, -1), job);
    t.resize(plus);
  }
  const uint16_t file = get_table_file(db, get_gl_table, -1);
  size_t dot = t.find('.');
  gl.gl_account = get_exact_number(db, file, t.substr(0, dot));
  // The parts after the account fill center1 to center4 in turn; one not found leaves its
  // link 0, and a fifth part is not read.
  for (int i = 1; i < 5 && dot != std::string::npos; ++i) {
    const size_t next = t.find('.', dot + 1);
    const std::string part = t.substr(dot, next == std::string::npos ? next : next - dot);
    link(gl, i) = get_exact_number(db, file, part);
    dot = next;
  }
  if (out) *out = gl;
  return gl.gl_account;
}

char *dspaccount(const RelGL *in, char *out, int32_t width) {
  pws_preamble();
  if (out && width > 0) out[0] = 0;
  if (!in) return out;
  // The display shifts and cleans a copy: the caller's links stay as they were stored.
  RelGL gl = *in;
  const int16_t db = db_now();
  std::string t;
  if (module_ptr a = get_read_account(db, gl.gl_account)) {
    if (get_account_flags(a.get()) & get_acct_center) {
      gl.center4 = gl.center3;
      gl.center3 = gl.center2;
      gl.center2 = gl.center1;
      gl.center1 = gl.gl_account;
      gl.gl_account = 0;
    } else {
      t = get_element(a.get(), 1, 1);
    }
  }
  for (int i = 1; i < 5; ++i) {
    module_ptr c = get_read_account(db, link(gl, i));
    if (!c) {
      if (i == 1 && gl.center1)
        msg_show(msg_refusal, "A GL account in this record references an invalid profit center.");
      for (int j = i; j < 5; ++j) link(gl, j) = 0;
      break;
    }
    t += get_element(c.get(), 1, 1);
    if (!(get_account_flags(c.get()) & get_acct_center))
      msg_show(msg_plain, "GL can't be used as a profit center.");
  }
  if (module_ptr j = get_read_job(db, gl.gl_job)) t += "+" + get_element(j.get(), 1, 1);
  put_text(out, width, t);
  return out;
}

char *straccount(const RelGL *gl, char *out, int32_t width) {
  return dspaccount(gl, out, width);
}

char *trnaccount(memory_module *record, uint16_t element, RelGL *out, char *text, int32_t width,
                 char *name, int32_t name_size) {
  RelGL gl{};
  const int16_t e = first_element(element);
  gl.gl_account = fld_dint(record, 3, e);
  if (gl.gl_account) {
    const int16_t db = db_now();
    // Each center counts only after the one before it.
    for (int i = 1; i < 5; ++i) {
      const int64_t c = fld_dint(record, static_cast<int16_t>(3 + i), e);
      if (!c || !is_account(db, c)) break;
      link(gl, i) = c;
    }
  }
  gl.gl_job = fld_dint(record, 8, e);
  if (out) *out = gl;
  dspaccount(&gl, text, width);
  if (name && name_size > 0) put_text(name, name_size, get_element(record, 1, e));
  return text;
}

char *GetRelGL(int16_t mode, memory_module *record, uint16_t first_field, uint16_t element,
               RelGL *out, char *text) {
  pws_preamble();
  RelGL gl{};
  const int16_t e = first_element(element);
  for (int i = 0; i < links; ++i)
    if (in_mode(mode, i)) link(gl, i) = fld_dint(record, static_cast<int16_t>(first_field + i), e);
  if (text) links_text(gl, text);
  if (out) *out = gl;
  return text;
}

char *GetSubRelGL(int16_t mode, memory_module *record, uint16_t field, uint16_t line, RelGL *out,
                  char *text) {
  pws_preamble();
  RelGL gl{};
  // Lines count from 1: a line 0 names no elements (and element 0 is the whole list).
  const int first = 6 * line - 5;
  for (int i = 0; i < links && line > 0; ++i)
    if (in_mode(mode, i))
      link(gl, i) = fld_dint(record, static_cast<int16_t>(field), static_cast<int16_t>(first + i));
  if (text) links_text(gl, text);
  if (out) *out = gl;
  return text;
}

void PutRelGL(int16_t mode, memory_module *record, uint16_t first_field, uint16_t element,
              const RelGL *in) {
  if (!in) return;
  RelGL gl = *in;
  const int16_t e = first_element(element);
  for (int i = 0; i < links; ++i)
    if (in_mode(mode, i)) put_link(record, static_cast<int16_t>(first_field + i), e, link(gl, i));
}

void PutSubRelGL(int16_t mode, memory_module *record, uint16_t field, uint16_t line,
                 const RelGL *in) {
  if (!in || line == 0) return;
  RelGL gl = *in;
  const int first = 6 * line - 5;
  for (int i = 0; i < links; ++i)
    if (in_mode(mode, i))
      put_link(record, static_cast<int16_t>(field), static_cast<int16_t>(first + i), link(gl, i));
}

}  // extern "C"
