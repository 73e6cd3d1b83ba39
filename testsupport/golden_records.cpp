// Golden files of filed documents: record images dumped as text with their addresses named, and
// the comparison with (or the writing of) the file kept in the tree.
#include "testsupport/golden_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "rt/sysbase.h"
#include "testsupport/company_db.h"

namespace {

// A text as the dump shows it: printable bytes as they are, the element separator as '|',
// anything else as \xNN.
std::string shown(const uint8_t *p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == 0xFF) {
      // A bar or backslash within the text is escaped too (\x7C, \x5C), so a plain '|' in the dump
      // can stand for nothing but a separator.
      out += '|';
    } else if (c >= 0x20 && c < 0x7F && c != '\\' && c != '|') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string hex(const uint8_t *p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // Two digits and the terminating zero need 3 bytes. Bytes come out in stored order, so a
    // two-byte 0x0021 kept low byte first reads "2100".
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    out += buf;
  }
  return out;
}

}  // namespace

void golden_records::name(int64_t dma, const std::string &label) {
  // Address 0 means no record and gets no name, so value_of shows it as "0". A later name for the
  // same address replaces the earlier one.
  if (dma) names_[dma] = label;
}

void golden_records::note(const std::string &text) {
  parts_.push_back(dumped{text, {}, true});
}

void golden_records::record(const std::string &title, int64_t dma) {
  dumped d{title, {}, false};
  // The title becomes the name only if the address has none yet, so a label given through name()
  // beforehand wins.
  if (dma && !names_.count(dma)) names_[dma] = title;
  if (memory_module *r = dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr) {
    const int32_t size = rec_size(r->record);
    // The bytes are copied because the module is freed next. The part therefore shows the record
    // as it was at this moment, even if it is changed on file later. An empty image is rendered as
    // "(not on file)".
    if (size > 0) d.image.assign(r->record, r->record + size);
    sb_free_module(r);
  }
  parts_.push_back(std::move(d));
}

void golden_records::records_since(const char *table, const std::vector<int64_t> &before,
                                   const std::string &kind) {
  // The list lasts from call to call, which keeps the numbers steady: if the first call finds two
  // records of kind "entry" and a later call a third, that one becomes "entry 3".
  std::vector<int64_t> &seen = seen_[kind];
  for (int64_t dma : table_records(db_, table)) {
    bool known = false;
    for (int64_t b : before) known = known || b == dma;
    for (int64_t b : seen) known = known || b == dma;
    if (known) continue;
    seen.push_back(dma);
    name(dma, kind + " " + std::to_string(seen.size()));
  }
  // Records seen in earlier calls are appended again along with the new ones, so a later step
  // shows what it changed in them.
  for (size_t k = 0; k < seen.size(); ++k) record(kind + " " + std::to_string(k + 1), seen[k]);
}

void golden_records::name_each(const std::string &kind,
                               const std::map<std::string, int64_t> &records) {
  for (const auto &[key, dma] : records) name(dma, kind + " " + key);
}

void golden_records::keep(std::initializer_list<titled> records) {
  for (const titled &r : records) {
    // Naming happens already here, before any dump, so other records that refer to this address
    // show its title.
    if (r.dma && !names_.count(r.dma)) names_[r.dma] = r.title;
    kept_.push_back(kept{r, nullptr, {}});
  }
}

void golden_records::keep_since(const char *table, std::vector<int64_t> before,
                                const std::string &kind) {
  // The kind travels in the title, with address 0. The table pointer is stored as it is, so its
  // text must live until the last dump().
  kept_.push_back(kept{{kind, 0}, table, std::move(before)});
}

void golden_records::dump(const std::string &step) {
  if (!step.empty()) note(step);
  for (const kept &k : kept_) {
    if (k.table)
      records_since(k.table, k.before, k.record.title);
    else
      record(k.record.title, k.record.dma);
  }
}

::testing::AssertionResult golden_records::matches(const std::string &file_name) const {
  return golden_matches(VANTA_SOURCE_DIR "/programs/common/tests/golden/" + file_name, text());
}

std::string golden_records::value_of(int64_t v) const {
  // An address without a name is printed as its number, which may differ between runs. Name the
  // records a dump refers to.
  const auto n = names_.find(v);
  return n != names_.end() ? "<" + n->second + ">" : std::to_string(v);
}

std::string golden_records::render(const dumped &d) const {
  std::ostringstream out;
  if (d.is_note) {
    out << "# " << d.title << "\n";
    return out.str();
  }
  out << "== " << d.title << "\n";
  rec_layout lay{};
  // The layout is used only after rec_check finds the image sound; the loops below rely on its
  // bounds.
  if (d.image.empty() || rec_check(d.image.data(), d.image.size(), &lay) != rec_sound) {
    out << "  (not on file)\n";
    return out.str();
  }
  const uint8_t *rec = d.image.data();
  // The header but the record's own address.
  out << "  size " << lay.size << " file " << rec_file(rec) << " texts at " << lay.text_begin
      << "\n";
  int field = 1;
  // The texts follow one another, each ended by a zero byte. Empty ones are counted but not
  // printed: "A", "", "B" gives lines for fields 1 and 3, then "fields 3".
  for (uint32_t at = lay.text_begin; at < lay.text_end; ++field) {
    const auto *end = static_cast<const uint8_t *>(std::memchr(rec + at, 0, lay.text_end - at));
    // A last text without its zero byte ends at text_end.
    const uint32_t stop = end ? static_cast<uint32_t>(end - rec) : lay.text_end;
    if (stop > at) out << "  " << field << " \"" << shown(rec + at, stop - at) << "\"\n";
    at = stop + 1;
  }
  out << "  fields " << field - 1 << "\n";
  if (lay.bin) {
    // An entry is read only while its whole head fits before bin_end. Entries with a field of 0 or
    // below are single items shown as hex; the others are lists of 8-byte numbers, shown by name
    // where one is known.
    for (uint32_t at = lay.bin + rec_area_head; at + rec_entry_head <= lay.bin_end;) {
      const rec_entry e = rec_entry_at(rec, at);
      if (e.field <= 0) {
        out << "  item " << e.field << " " << hex(rec + e.data, e.width) << "\n";
      } else {
        out << "  list " << e.field << ":";
        for (uint32_t k = 0; k < e.count; ++k)
          out << " " << value_of(get_i64le(rec + e.data + k * 8));
        out << "\n";
      }
      at = rec_entry_end(e);
    }
  }
  return out.str();
}

std::string golden_records::text() const {
  std::string out;
  // Rendering waits until here, so a name given after record() still appears in parts appended
  // before it.
  for (const dumped &d : parts_) out += render(d);
  return out;
}

::testing::AssertionResult golden_matches(const std::string &file, const std::string &text) {
  const char *write = std::getenv("VANTA_WRITE_GOLDEN");
  if (write && std::strcmp(write, "1") == 0) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // Binary mode, here and when reading, keeps line ends untranslated, since the comparison is
    // byte for byte.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return ::testing::AssertionFailure() << "could not write " << file;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return ::testing::AssertionFailure() << file << " is missing (VANTA_WRITE_GOLDEN=1 writes it)";
  std::ostringstream kept;
  kept << in.rdbuf();
  if (kept.str() == text) return ::testing::AssertionSuccess();
  // The first line that differs, then the whole dump to compare by hand.
  std::istringstream a(kept.str()), b(text);
  std::string la, lb;
  int line = 0;
  while (true) {
    ++line;
    // Both texts advance on each pass, even if one has ended, so the line number holds for both.
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    // Both can end without a differing line when just the final line break differs; the number
    // reported is then one past the last line.
    if (!ga && !gb) break;
    if (!ga || !gb || la != lb) break;
  }
  return ::testing::AssertionFailure() << file << " differs at line " << line << ":\n  kept: " << la
                                       << "\n  now:  " << lb << "\n--- now:\n"
                                       << text;
}
