// The data dictionary "rep vars": the merged, writable copy in the temporary database built
// once per process from the product library's records and each data database's own, and the
// dictionary the report language asks, answered from that copy.
#include <cstring>
#include <set>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "record/index_key.h"
#include "record/record.h"
#include "report/script/dictionary.h"
#include "rptforms.h"

namespace {

constexpr int16_t tmp_db = rec_db_tmpidx;
constexpr uint32_t element_room = ix_element_max + 16;
constexpr int ident_bytes = rg_vars_file_chars + rg_vars_field_chars;

void put_u32(uint8_t *h, int at, uint32_t v) {
  put_u32le(h + at, v);
}
void put_u16(uint8_t *h, int at, uint16_t v) {
  put_u16le(h + at, v);
}

// The temporary database gets its two data-dictionary index definitions in its header, and the
// indexes are made.
void make_dictionary(PWS *w) {
  uint8_t header[4096];
  if (!torin(tmp_db, 0, 0, sizeof header, header)) return;
  put_u32(header, 144, 0x00010001);
  header[160] = 36;
  put_u32(header, 162, 0x28080001);
  put_u16(header, 166, 30);
  put_u32(header, 170, 0x0002FFFE);
  put_u16(header, 174, 2);
  put_u32(header, 178, 0x0002FFFC);
  put_u16(header, 182, 2);
  put_u32(header, 186, 0x0002FFFA);
  put_u16(header, 190, 2);
  put_u32(header, 328, 0x00020001);
  header[344] = 6;
  put_u32(header, 346, 0x0002FFFE);
  put_u16(header, 350, 2);
  put_u32(header, 354, 0x0002FFFC);
  put_u16(header, 358, 2);
  put_u32(header, 362, 0x0002FFFA);
  put_u16(header, 366, 2);
  w->pws_flags10 |= pws10_header_write;
  torout(tmp_db, 0, 0, sizeof header, header);
  w->pws_flags10 &= ~pws10_header_write;
  tordad(tmp_db);
  w->pws_flags1 |= pws1_quiet;
  idx_setup(tmp_db, 1, nullptr, 1, "DD");
  idx_setup(tmp_db, 1, nullptr, 2, "DD");
  tordad(tmp_db);
  w->pws_flags1 &= ~pws1_quiet;
}

// The definition of "rep vars" in the temporary database, copied from the product library's
// when it has none yet (its indexes described alike and made empty): the file number, 0 when
// neither has one.
uint16_t temporary_table(PWS *w, int16_t lib) {
  uint16_t file = 0;
  if (memory_module *d = dadfilEX(tmp_db, rg_vars_table, &file)) sb_free_module(d);
  if (file) return file;
  uint16_t lib_file = 0;
  memory_module *shipped = lib > 0 ? dadfilEX(lib, rg_vars_table, &lib_file) : nullptr;
  if (!shipped) return 0;
  memory_module *def = rcalc(tmp_db, 1);
  bool ok = def && fld_put(def, 1, 1, fld_text(shipped, 1, 1)) == fld_ok &&
            idx_set_table_keys(def, lib_file, 0);
  for (int16_t k = 1; ok && k <= idx_max_indexes; ++k) {
    std::string layout = fld_text(shipped, idx_def_field, k);
    layout = layout.substr(0, layout.find('\xFF'));
    if (layout.empty()) break;
    w->pws_flags1 |= pws1_quiet;
    ok = idx_describe(def, k, layout.c_str()) &&
         idx_setup(tmp_db, lib_file, def, k, rg_vars_table) == idx_ok;
    w->pws_flags1 &= ~pws1_quiet;
  }
  sb_free_module(shipped);
  if (!ok) {
    if (def) sb_free_module(def);
    return 0;
  }
  return rcwrtd(tmp_db, def) ? lib_file : 0;
}

uint16_t flag_word(memory_module *r) {
  return get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_flag_item, 2)));
}
void set_flag_word(memory_module *r, uint16_t v) {
  uint8_t b[2];
  put_u16le(b, v);
  fld_put(r, rg_vars_flag_item, 2, reinterpret_cast<const char *>(b));
}

// The entries of the copy whose file and field are those of key (identifying bytes).
std::vector<int64_t> entries_of(const uint8_t *key) {
  std::vector<int64_t> out;
  rg_state &s = rg();
  uint8_t element[element_room] = {};
  std::memcpy(element, key, ident_bytes);
  for (int64_t at = ixbest(tmp_db, s.vars_idx1, element);
       at && std::memcmp(element, key, ident_bytes) == 0;
       at = ixstep(tmp_db, s.vars_idx1, element, 1))
    out.push_back(at);
  return out;
}

// One record of a data database merged over the copy: the copy's records of the same file and
// field from elsewhere are hidden, and the data database's own record (bit 0x1) is made or
// rewritten.
void merge_record(memory_module *src, const uint8_t *key, uint16_t file) {
  memory_module *target = nullptr;
  for (int64_t at : entries_of(key)) {
    memory_module *r = rcredlf(tmp_db, low_word(at), high_word(at), file);
    if (!r) continue;
    const uint16_t flags = flag_word(r);
    if ((flags & rg_vars_from_data) && !target) {
      target = r;
      continue;
    }
    if (!(flags & rg_vars_hidden) && !(flags & rg_vars_from_data)) {
      set_flag_word(r, flags | rg_vars_hidden);
      rcwrtd(tmp_db, r);
    } else {
      sb_free_module(r);
    }
  }
  if (!target) target = rcalc(tmp_db, file);
  if (!target) return;
  if (rccpy(src, target) != 1) {
    sb_free_module(target);
    return;
  }
  set_flag_word(target,
                static_cast<uint16_t>((flag_word(src) & ~rg_vars_hidden) | rg_vars_from_data));
  rcwrtd(tmp_db, target);
}

void copy_shipped(int16_t lib, uint16_t file) {
  rg_state &s = rg();
  if (!s.lib_vars_idx1) return;
  const uint16_t lib_file = dadfil(lib, rg_vars_table);
  uint8_t element[element_room] = {};
  for (int64_t at = ixstep(lib, s.lib_vars_idx1, element, 1); at;
       at = ixstep(lib, s.lib_vars_idx1, element, 1)) {
    memory_module *src = rcredf(lib, low_word(at), high_word(at), lib_file);
    if (!src) continue;
    memory_module *copy = rcalc(tmp_db, file);
    if (copy && rccpy(src, copy) == 1) {
      rcwrtd(tmp_db, copy);
    } else if (copy) {
      sb_free_module(copy);
    }
    sb_free_module(src);
  }
}

void merge_database(PWS *w, int16_t db, uint16_t file) {
  w->pws_flags1 |= pws1_quiet;
  const uint16_t own = dadfil(db, rg_vars_table);
  memory_module *h = own ? idx_open(db, static_cast<int16_t>(own), 1) : nullptr;
  w->pws_flags1 &= ~pws1_quiet;
  if (!h) return;
  uint8_t element[element_room] = {};
  for (int64_t at = ixstep(db, h, element, 1); at; at = ixstep(db, h, element, 1)) {
    memory_module *src = rcredf(db, low_word(at), high_word(at), own);
    if (!src) continue;  // a record that cannot be read is skipped
    merge_record(src, element, file);
    sb_free_module(src);
  }
  sb_free_module(h);
}

std::string trimmed(const char *t) {
  std::string s = t ? t : "";
  s = s.substr(0, s.find('\xFF'));
  return s;
}

// The dictionary of the report language on the merged copy.
class vars_dictionary : public script::dictionary {
 public:
  bool field(int32_t, std::string_view file, std::string_view field,
             script::dict_field *out) const override {
    memory_module *r = find(file, field);
    if (!r) return false;
    if (out) {
      *out = script::dict_field{};
      out->type = static_cast<int16_t>(
          get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_type_item, 2))));
      out->number = str_to_long(trimmed(fld_text(r, 4, 1)).c_str());
      out->length = static_cast<int16_t>(str_to_int(trimmed(fld_text(r, 4, 2)).c_str()));
      const std::string multi = trimmed(fld_text(r, 8, 0));
      out->multi = !multi.empty() && multi != "N";
    }
    sb_free_module(r);
    return true;
  }
  int32_t number(int32_t db, script::dict_name kind, std::string_view name,
                 std::string_view file) const override {
    if (kind == script::dict_name::index) return index_number(file, name);
    if (kind != script::dict_name::field && kind != script::dict_name::relation) return 0;
    script::dict_field f;
    if (!field(db, file, name, &f)) return 0;
    if (kind == script::dict_name::relation && f.type != script::dict_relation) return 0;
    return f.number;
  }

 private:
  // The number of a named index of file: its entry of type 13 (a data database's own first),
  // 0 when the dictionary names no such index.
  static int32_t index_number(std::string_view file, std::string_view name) {
    rg_state &s = rg();
    if (!s.vars_idx1) return 0;
    const uint16_t table = dadfil(tmp_db, rg_vars_table);
    const std::vector<uint8_t> key =
        rg_vars_key(std::string(file).c_str(), std::string(name).c_str());
    int32_t found = 0;
    for (int64_t at : entries_of(key.data())) {
      memory_module *r = rcredf(tmp_db, low_word(at), high_word(at), table);
      if (!r) continue;
      if (type_of(r) == rg_vars_index_type && (!found || (flag_word(r) & rg_vars_from_data)))
        found = str_to_long(trimmed(fld_text(r, 4, 1)).c_str());
      sb_free_module(r);
    }
    return found;
  }
  static uint16_t type_of(memory_module *r) {
    return get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_type_item, 2)));
  }
  // The entry of file and field that is not hidden; null when there is none.
  static memory_module *find(std::string_view file, std::string_view field) {
    rg_state &s = rg();
    if (!s.vars_idx1) return nullptr;
    const uint16_t table = dadfil(tmp_db, rg_vars_table);
    const std::vector<uint8_t> key =
        rg_vars_key(std::string(file).c_str(), std::string(field).c_str());
    for (int64_t at : entries_of(key.data())) {
      memory_module *r = rcredf(tmp_db, low_word(at), high_word(at), table);
      if (!r) continue;
      if (!(flag_word(r) & rg_vars_hidden) && type_of(r) != rg_vars_index_type) return r;
      sb_free_module(r);
    }
    return nullptr;
  }
};

vars_dictionary vars;

}  // namespace

std::vector<uint8_t> rg_vars_key(const char *file, const char *field) {
  std::vector<uint8_t> key(element_room, 0);
  // The key bytes as the index makes them of a text: blanks dropped, capitals, cut at the width.
  auto put = [&](const char *t, int at, int width) {
    int n = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(t ? t : "");
         *p && n < width; ++p) {
      if (*p == ' ') continue;
      key[static_cast<size_t>(at + n++)] = static_cast<uint8_t>(str_upper_char(*p));
    }
  };
  put(file, 0, rg_vars_file_chars);
  put(field, rg_vars_file_chars, rg_vars_field_chars);
  return key;
}

bool rg_merge_vars(PWS *w, int16_t lib) {
  rg_state &s = rg();
  if (s.merged) return true;
  global_block *g = globals_block();
  if (!g->db_handle[tmp_db]) make_tmpidx_lib();
  if (!g->db_handle[tmp_db]) return false;
  if (!g->dd_name_index[tmp_db] || !g->dd_number_index[tmp_db]) make_dictionary(w);
  const uint16_t file = temporary_table(w, lib);
  if (!file) return false;
  if (!s.vars_idx1) s.vars_idx1 = idx_open(tmp_db, static_cast<int16_t>(file), 1);
  if (!s.vars_idx2) s.vars_idx2 = idx_open(tmp_db, static_cast<int16_t>(file), 2);
  if (!s.vars_idx1) return false;
  copy_shipped(lib, file);

  const auto own = static_cast<int16_t>(w->db_number);
  std::set<int16_t> done;
  auto merge = [&](int16_t db) {
    if (db <= 0 || db == lib || db == tmp_db || db > rec_db_last_data || done.count(db)) return;
    done.insert(db);
    merge_database(w, db, file);
  };
  merge(own);
  if (g->several_dbs)
    for (int32_t n = 1; const int16_t db = sb_next_database(nullptr, n, 0); ++n) merge(db);
  w->pws_flags7 &= ~pws7_lib_write;
  w->db_number = static_cast<uint16_t>(own);
  db_set_current(own);
  s.merged = true;
  return true;
}

void rg_forget_vars() {
  rg_state &s = rg();
  for (memory_module **h : {&s.vars_idx1, &s.vars_idx2, &s.lib_vars_idx1, &s.lib_vars_idx2}) {
    if (*h) sb_free_module(*h);
    *h = nullptr;
  }
  s.merged = false;
  s.vars_key_length = 0;
}

void rg_use_vars_dictionary() {
  script::set_dictionary(&vars);
}

void rg_unload() {
  if (script::current_dictionary() == &vars) script::set_dictionary(nullptr);
}
