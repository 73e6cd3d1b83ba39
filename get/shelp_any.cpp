// shelp_any: the search help that takes the document type from the prompt's stored record, or
// from the function argument and the typed text when the prompt holds none.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "get/name_file.h"
#include "get/names.h"
#include "get/superhelp.h"

namespace {

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// Whether the comma-separated list holds code.
bool lists(const std::string &list, const std::string &code) {
  size_t b = 0;
  while (b <= list.size()) {
    const size_t e = std::min(list.find(',', b), list.size());
    if (get_trimmed(list.substr(b, e - b)) == code) return true;
    b = e + 1;
  }
  return false;
}

bool is_table(int16_t db, uint16_t file, const char *table) {
  return file && file == dadfil(db, table);
}

// The screen of the stored record r (of `file`), "" for a file no search screen shows; *set_aside
// when the argument asks for a search in the record's own file instead.
std::string screen_of(int16_t db, memory_module *r, uint16_t file, const std::string &arg,
                      bool *set_aside) {
  const std::string a = upper(get_trimmed(arg));
  if (is_table(db, file, get_name_table)) {
    if (a == "AR" || a == "AP") return a;
    if (a == "EMP") return "Emp";
    return "Name";
  }
  if (is_table(db, file, get_gl_table)) {
    *set_aside = a == "GL";
    return "GL";
  }
  if (is_table(db, file, get_item_table)) {
    *set_aside = a == "INVENTORY";
    return "Inventory";
  }
  for (const char *doc : {"CD", "CR", "PJ", "SO"})
    if (is_table(db, file, doc)) return doc;
  const auto flags = [r](int16_t item) { return static_cast<uint16_t>(fld_dint(r, item, 2)); };
  if (is_table(db, file, "PO"))
    return a == "GROWERCONTRACT" || lists(get_element(r, 78, 1), "5") ? "GROWERCONTRACT" : "PO";
  if (is_table(db, file, "PI")) return flags(-14) & (0x100 | 0x20) ? "APMemo" : "PI";
  if (is_table(db, file, "SI")) return flags(-14) & (0x100 | 0x20) ? "ARMemo" : "SI";
  if (is_table(db, file, "GJ")) {
    const uint16_t f = flags(-2);
    return f & 0x10 ? "IC" : f & 0x100 ? "INVJOB" : "GJ";
  }
  if (is_table(db, file, "TIMETICKET")) return "Timeticket";
  if (is_table(db, file, "PROCESS")) {
    const std::string codes = get_element(r, 69, 1);
    if (lists(codes, "0") || lists(codes, "B")) return "Blend";
    return lists(codes, "CMP") ? "Compose" : "Process";
  }
  if (is_table(db, file, "CONTRACT")) return "APMultiContract";
  if (is_table(db, file, get_job_table)) return "JOB";
  return "";
}

// The index a typed text is sought in, by the argument's first two letters; null for none.
const char *typed_table(const std::string &arg) {
  const std::string two = arg.substr(0, 2);
  if (two == "AP" || two == "AR" || two == "EM" || two == "NA") return get_name_table;
  for (const char *doc : {"CD", "CR", "PI", "PJ", "PO", "SI", "SO", "GJ"})
    if (two == doc) return doc;
  if (two == "GL") return get_gl_table;
  if (two == "IN") return get_item_table;
  return nullptr;
}

int32_t any(PWS *w) {
  if (!get_help_asked(w)) return get_key_help;
  const int16_t db = static_cast<int16_t>(w->db_number);
  // The caller's argument stays as it gave it; the help works on copies.
  const std::string arg(w->func_arg, strnlen(w->func_arg, sizeof w->func_arg));
  w->handoff_dma = get_help_stored(w);
  if (w->handoff_dma) {
    module_ptr r(rcred(db, low_word(w->handoff_dma), high_word(w->handoff_dma)));
    if (r) {
      bool set_aside = false;
      const std::string screen_name =
          screen_of(db, r.get(), acc_rec_fileno(r.get()), arg, &set_aside);
      if (screen_name.empty()) return 1;
      if (!set_aside) {
        get_help_open(w, screen_name, 0, help_text::whole, false);
        return 1;
      }
    }
  }
  w->handoff_dma = 0;
  if (arg.empty()) return 1;
  std::string typed(w->input_buf, strnlen(w->input_buf, get_help_text_max));
  if (typed.empty()) {
    get_help_open(w, arg, 0, help_text::whole, false);
    return 1;
  }
  std::string screen_name = upper(arg);
  const char *table = typed_table(screen_name);
  if (table == get_gl_table || table == get_item_table) {
    const size_t dot = typed.find('.', 1);
    if (dot != std::string::npos)
      typed = table == get_gl_table ? typed.substr(dot) : typed.substr(dot + 1);
  }
  if (table) {
    bool exact = false;
    std::string key;
    const int64_t dma = get_help_search(db, table, 1, typed, &exact, &key);
    if (dma && key == typed) {
      w->handoff_dma = dma;
      if (std::strcmp(table, "GJ") == 0) {
        module_ptr r(rcred(db, low_word(dma), high_word(dma)));
        if (r && (fld_dint(r.get(), -2, 2) & 0x10)) screen_name = "IC";
      }
    }
  }
  get_help_open(w, screen_name, 0, help_text::whole, false);
  return 1;
}

}  // namespace

extern "C" int32_t shelp_any() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::search_help);
  return any(w);
}
