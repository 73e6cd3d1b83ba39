// The form file list of the directory prompt, and the small rules on form names and numbers.
#include <cstring>
#include <filesystem>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "rptforms.h"

namespace {

// Name i starts at byte i * slot of the block; rg_working_dir writes and rg_file_list_names reads
// by this same step.
constexpr int32_t slot = 100;    // bytes of one name in the list
// 98 characters and the closing NUL take 99 bytes, so a kept name fits in its slot.
constexpr size_t name_max = 98;  // characters of a name kept
constexpr char extension[] = ".R$G";

// The last character left is never removed, so "/" stays the root folder.
std::string without_trailing_slash(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

// The folder as this system names it: "\" is taken as "/".
std::string folder_path(std::string dir) {
  for (char &c : dir)
    if (c == '\\') c = '/';
  return dir;
}

bool has_extension(const std::string &name) {
  const size_t n = std::strlen(extension);
  // A file called just ".R$G" has no form name before the extension and is refused.
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i)
    if (str_upper_char(static_cast<unsigned char>(name[name.size() - n + i])) !=
        static_cast<unsigned char>(extension[i]))
      return false;
  return true;
}

}  // namespace

void rg_sort_names(std::vector<std::string> &names) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      // Only a strictly negative result swaps; equal names stay where they are, otherwise the
      // passes would never end.
      if (str_compare(names[i].c_str(), names[i + 1].c_str()) < 0) {
        std::swap(names[i], names[i + 1]);
        swapped = true;
      }
    }
  }
}

std::vector<std::string> rg_list_forms(const std::string &folder) {
  std::vector<std::string> names;
  const std::string pattern = without_trailing_slash(folder_path(folder)) + "/*" + extension;
  char found[260] = {};
  for (char *n = find_file(pattern.c_str(), found); n && found[0]; n = next_file(nullptr, found)) {
    std::string name = found;
    if (!has_extension(name)) continue;
    // has_extension has just shown that the name is longer than the extension, so this subtraction
    // cannot wrap.
    name.resize(name.size() - std::strlen(extension));
    if (name.size() > name_max) name.resize(name_max);
    if (!name.empty()) names.push_back(name);
  }
  rg_sort_names(names);
  return names;
}

std::string rg_report_name(const std::string &file_name) {
  // The cut is at the first dot: "sales.old.R$G" gives "SALES". Without a dot find returns npos
  // and the whole name stays.
  std::string name = file_name.substr(0, file_name.find('.'));
  for (char &c : name) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return name;
}

bool rg_form_name_ok(const std::string &name) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

int32_t rg_step_value(const char *text, int32_t step) {
  int32_t v = str_to_int(text ? text : "") + step;
  // A value cannot be stepped below 1: "1" with step -1 gives 0, and 1 is returned.
  return v < 1 ? 1 : v;
}

// The form is looked up without regard to case and returned as the folder spells it. With no
// match, or a folder that cannot be read, the path is built from the given name and the upper-case
// extension.
std::string rg_form_path(const std::string &folder, const std::string &name) {
  const std::string dir = without_trailing_slash(folder_path(folder));
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
    const std::string file = e.path().filename().string();
    // Equal lengths keep file[i] in range in the loop below and stop a longer name from matching
    // by its beginning.
    if (file.size() != name.size() + std::strlen(extension) || !has_extension(file)) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = str_upper_char(static_cast<unsigned char>(file[i])) ==
             str_upper_char(static_cast<unsigned char>(name[i]));
    if (same) return e.path().string();
  }
  return dir + "/" + name + extension;
}

void rg_working_dir() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  global_block *g = globals_block();
  // An existing list is kept while shared_result is 0; any other value makes the folder be read
  // again.
  if (s.file_list && s.file_count >= 0 && g->shared_result == 0) return;
  std::string dir = rg_line(rg_pmt::directory);
  if (dir.empty()) {
    dir = g->data_dir;
    // Without a data directory the company's own folder is taken before the system's.
    char folder[260] = {};
    if (dir.empty() && db_folder(w->db_number, folder, sizeof folder - 1)) dir = folder;
    if (dir.empty()) dir = std::string(g->system_drive) + g->system_dir;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    rg_put(rg_pmt::directory, 1, dir);
  }
  const std::vector<std::string> names = rg_list_forms(dir);
  if (s.file_list) sb_free_module(s.file_list);
  // One slot more than there are names, so an empty folder still gets a block of 100 bytes and is
  // not taken for a failed allocation.
  s.file_list = sb_alloc_module(static_cast<int32_t>((names.size() + 1) * slot));
  s.file_count = static_cast<int16_t>(names.size());
  if (!s.file_list) {
    // The count was already set from the names, so it has to go back to 0 when there is no block
    // behind it.
    s.file_count = 0;
    return;
  }
  char *list = reinterpret_cast<char *>(s.file_list->data);
  for (size_t i = 0; i < names.size(); ++i) str_copy(names[i].c_str(), list + i * slot, slot - 2);
}

std::vector<std::string> rg_file_list_names() {
  std::vector<std::string> out;
  const rg_state &s = rg();
  if (!s.file_list) return out;
  const char *list = reinterpret_cast<const char *>(s.file_list->data);
  for (int16_t i = 0; i < s.file_count; ++i) out.emplace_back(list + i * slot);
  return out;
}
