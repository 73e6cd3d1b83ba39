// Integrity check: reads a database's chains, slots, index trees and free chains past the
// engine's repairing reads, so that it sees the file as it is, and lists every disagreement.
#include "record/integrity.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record_image.h"
#include "common/rt/memory_module.h"
#include "record/format.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/writes.h"

namespace {

std::string num(int64_t v) {
  return std::to_string(v);
}

// Bytes of the file that one structure takes.
struct extent {
  int64_t at;
  int64_t len;
  // Text for the report, but also tested by code: check_overlaps knows an index block by " index "
  // in it, and mend knows an index's own root by its "... block" prefix. Changing a name's wording
  // changes those decisions.
  std::string what;
};

// Owns the record images read for one file.
struct record_images {
  // Keyed by MLE address. Holds just the records that agreed with their MLE in size, address and
  // file; the destructor frees them, so a copy of this struct would free them twice.
  std::map<int64_t, memory_module *> by_mldma;  // live records of the file
  ~record_images() {
    for (auto &r : by_mldma) sb_free_module(r.second);
  }
};

// An index the check found wrong, with whether its file's records all read soundly.
struct suspect_index {
  int file;
  int index;
  int64_t root;
  bool records_sound;
  bool tree_unsound;  // the tree itself is broken; else it only disagrees with the records
};

// One object serves one check: counts, text and claimed space pile up and are never reset, so a
// second check needs a new checker. mend works from the suspects, space and high-water mark that
// run leaves behind, so run must come first.
class checker {
 public:
  explicit checker(int16_t db) : db_(db) {}
  int32_t run(rec_integrity_report *report);
  int32_t mend(std::string *done);

 private:
  void problem(const std::string &text);
  bool read_at(int64_t pos, void *buf, uint32_t n) {
    return torin(db_, low_word(pos), high_word(pos), n, buf) != nullptr;
  }
  // The range is half-open: one that ends exactly at the high-water mark passes, one that starts
  // inside the header does not.
  bool below_mark(int64_t at, int64_t len) const {
    return at >= db_header_bytes && len >= 0 && at + len <= high_water_;
  }
  memory_module *read_record(int64_t dma, const std::string &name);
  void check_chain(int file, record_images &recs);
  void check_slots();
  void check_indexes(int file, const record_images &recs);
  bool walk_tree(const std::string &name, memory_module *h, std::vector<rec_key> &elements);
  void check_free_chains();
  void check_overlaps();

  int16_t db_;
  db_header hd_{};
  int64_t high_water_ = 0;
  int32_t problems_ = 0;
  int32_t records_ = 0;
  int32_t indexes_ = 0;
  int32_t elements_ = 0;
  std::string text_;
  std::vector<extent> space_;
  // Shared by the chains of all files, so an MLE linked into two files is reported in the second
  // one.
  std::set<int64_t> mles_seen_;
  std::vector<suspect_index> suspects_;
  bool records_sound_ = true;  // of the file being checked
  bool space_sound_ = true;    // free chains sound, no record, MLE or free block overlapping
};

// The count doubles as a change detector: callers save problems_ before a step and compare it
// afterwards to learn whether that step found anything.
void checker::problem(const std::string &text) {
  ++problems_;
  text_ += text;
  text_ += '\n';
}

// The record at dma as it lies in the file, in a module of its own; null (reported) when it is
// out of place or unsound.
memory_module *checker::read_record(int64_t dma, const std::string &name) {
  // The size is not known yet, so only the smallest possible record is tested against the mark
  // here; the real length is tested once the header has been read.
  if ((dma & 1) || !below_mark(dma, rec_empty_size)) {
    problem(name + ": record DMA " + num(dma) + " out of place");
    return nullptr;
  }
  uint8_t head[rec_header_size];
  if (!read_at(dma, head, sizeof head)) {
    problem(name + ": record at " + num(dma) + " unreadable");
    return nullptr;
  }
  const int32_t size = rec_size(head);
  // A record takes an even number of bytes in the file: size 37 claims 38, size 38 claims 38. The
  // rounded length must fit below the mark too.
  if (size < static_cast<int32_t>(rec_empty_size) || size > static_cast<int32_t>(rec_max_size) ||
      !below_mark(dma, (int64_t(size) + 1) & ~int64_t(1))) {
    problem(name + ": record at " + num(dma) + " has size " + num(size));
    return nullptr;
  }
  memory_module *m = sb_alloc_module(size + 8);
  if (!m || !read_at(dma, m->record, static_cast<uint32_t>(size))) {
    problem(name + ": record at " + num(dma) + " unreadable");
    sb_free_module(m);
    return nullptr;
  }
  // Claimed before the image is checked, so that even an unsound record takes part in the overlap
  // check and in mend's test of a root block.
  space_.push_back({dma, (int64_t(size) + 1) & ~int64_t(1), name + " record"});
  ++records_;
  if (rec_check(m->record, static_cast<size_t>(size), nullptr) != rec_sound) {
    problem(name + ": record at " + num(dma) + " is not a sound record image");
    sb_free_module(m);
    return nullptr;
  }
  // The caller owns the module and must free it.
  return m;
}

// Follows the forward links and compares each back link with the MLE just left. Damage that makes
// the next link unreliable ends the walk; other disagreements are reported and the walk goes on.
// After an early end the count compared below covers just the MLEs reached, so a count problem
// usually follows.
void checker::check_chain(int file, record_images &recs) {
  const std::string chain = "file " + num(file);
  // The first MLE's back link is expected to hold hdr_ml_head(file), not zero.
  int64_t prev = hdr_ml_head(file);
  int64_t n = 0;
  for (int64_t at = hd_.ml_head[file]; at != 0;) {
    const std::string name = chain + " MLE " + num(at);
    if ((at & 1) || !below_mark(at, db_mle_bytes)) {
      problem(name + ": out of place (after " + num(prev) + ")");
      break;
    }
    // Also what ends the walk when the links form a loop.
    if (!mles_seen_.insert(at).second) {
      problem(name + ": reached twice");
      break;
    }
    uint8_t b[db_mle_bytes];
    db_mle e{};
    if (!read_at(at, b, sizeof b)) {
      problem(name + ": unreadable");
      break;
    }
    fmt_mle_decode(b, &e);
    if (fmt_mle_is_freed(e)) {
      problem(name + ": freed MLE in the chain");
      break;
    }
    space_.push_back({at, db_mle_bytes, name});
    ++n;
    if (e.prev != prev)
      problem(name + ": previous link " + num(e.prev) + ", should be " + num(prev));
    if (e.tag <= db_mle_tag_base || e.tag > db_mle_tag_base + db_max_file)
      problem(name + ": tag " + num(e.tag));
    if (e.record == 0) {
      problem(name + ": no record stored");
    } else if (memory_module *m = read_record(e.record, name)) {
      const uint8_t *rec = m->record;
      // Each of the three comparisons is reported, and one failure keeps the record out of recs.
      // Index elements that point at it are then reported as pointing at no live record.
      bool ok = true;
      if (rec_size(rec) != e.size) {
        problem(name + ": record size " + num(rec_size(rec)) + ", MLE size " + num(e.size));
        ok = false;
      }
      if (rec_mldma(rec) != at) {
        problem(name + ": record names mlDMA " + num(rec_mldma(rec)));
        ok = false;
      }
      if (rec_file(rec) != file) {
        problem(name + ": record of file " + num(rec_file(rec)));
        ok = false;
      }
      if (ok)
        recs.by_mldma[at] = m;
      else
        sb_free_module(m);
    }
    prev = at;
    at = e.next;
  }
  if (n != hd_.record_count[file])
    problem(chain + ": record count " + num(hd_.record_count[file]) + ", chain holds " + num(n));
}

void checker::check_slots() {
  for (int s = 0; s < db_slots; ++s) {
    const int64_t dma = hd_.slot[s];
    if (dma == 0) continue;
    const std::string name = "slot " + num(s);
    memory_module *m = read_record(dma, name);
    if (!m) continue;
    // Slot 3, for example, must hold a record of file db_slot_file_base + 3. Slot records are
    // freed at once, as no index is compared with them.
    if (rec_file(m->record) != db_slot_file_base + s)
      problem(name + ": record of file " + num(rec_file(m->record)));
    sb_free_module(m);
  }
}

// Walks the tree of h: every leaf element, in order, into elements (trimmed as the writer's
// keys are). False when the tree could not be walked to its end.
bool checker::walk_tree(const std::string &name, memory_module *h, std::vector<rec_key> &elements) {
  const uint8_t *d = ix_handle_desc(h);
  const uint32_t K = ix_desc_key_length(d);
  // Must come before any element is copied: the key length decides how many bytes go into the
  // fixed-size rec_key.
  if (K == 0 || K > ix_key_max) {
    problem(name + ": key length " + num(K));
    return false;
  }
  const uint32_t e_len = K + ix_mldma_size;
  int leaf_depth = -1;
  std::set<int64_t> blocks;
  // Cleared by damage that makes going on pointless, and tested at every level, so one such block
  // ends the whole walk. Lesser problems leave it true; check_indexes notices those by the problem
  // count.
  bool sound = true;
  // Each block with the separator its parent holds for it (null for the root).
  auto visit = [&](auto &&self, int64_t dma, int depth, const uint8_t *sep) -> void {
    if (!sound) return;
    const std::string where = name + " block " + num(dma);
    if (depth >= static_cast<int>(ix_path_levels)) {
      problem(where + ": deeper than " + num(ix_path_levels) + " levels");
      sound = false;
      return;
    }
    // The insert comes last so that only well-placed addresses are remembered. It fails for a
    // block already visited, which stops loops and blocks with two parents.
    if ((dma & 1) || !below_mark(dma, ix_block_size) || !blocks.insert(dma).second) {
      problem(where + ": out of place or reached twice");
      sound = false;
      return;
    }
    std::vector<uint8_t> b(ix_block_size);
    if (!read_at(dma, b.data(), ix_block_size)) {
      problem(where + ": unreadable");
      sound = false;
      return;
    }
    space_.push_back({dma, ix_block_size, where});
    const uint16_t used = ix_block_used_bytes(b.data());
    const bool branch = ix_block_is_branch(b.data());
    const uint32_t l = ix_element_size(K, branch);
    // The used count includes the block's head, so what follows ix_block_first must be whole
    // elements: with 28-byte elements, 84 bytes are three elements and 85 are damage.
    if (!ix_block_used_sound(used) || (used - ix_block_first) % l != 0 ||
        ix_block_key_length(b.data()) != K) {
      problem(where + ": used count " + num(used) + ", key length " +
              num(ix_block_key_length(b.data())));
      sound = false;
      return;
    }
    const uint32_t n = (used - ix_block_first) / l;
    // An empty root is a valid empty index. An empty child must return here, since the separator
    // test below would read before its first element.
    if (sep && n == 0) {
      problem(where + ": empty block below the root");
      return;
    }
    if (sep && std::memcmp(b.data() + used - l, sep, e_len) != 0)
      problem(where + ": its parent's separator is not its last element");
    if (!branch) {
      if (leaf_depth >= 0 && leaf_depth != depth) problem(where + ": leaf at another depth");
      leaf_depth = depth;
      for (uint32_t i = 0; i < n; ++i) {
        // Zeroed first, so that the bytes behind the element equal those of the trimmed keys from
        // rec_record_keys; the lookups compare whole buffers.
        rec_key k{};
        std::memcpy(k.data(), b.data() + ix_block_first + i * l, e_len);
        elements.push_back(k);
      }
      return;
    }
    for (uint32_t i = 0; i < n && sound; ++i) {
      const uint8_t *e = b.data() + ix_block_first + i * l;
      // Going left to right gives the leaf elements in index order. The separator points into b,
      // which stays alive until the child's visit returns.
      self(self, ix_element_child(e, K), depth + 1, e);
    }
  };
  visit(visit, ix_desc_root_dma(d), 0, nullptr);
  // Needs the order of the walk, so it runs before the caller sorts into byte order. Equal
  // neighbours fail as well: the order must be strictly rising.
  for (size_t i = 1; i < elements.size(); ++i) {
    if (str_compare_key(elements[i - 1].data(), elements[i].data(), h) < 0) continue;
    problem(name + ": element " + num(i) + " (mlDMA " +
            num(ix_element_mldma(elements[i].data(), K)) + ") out of index order");
  }
  return sound;
}

void checker::check_indexes(int file, const record_images &recs) {
  rec_index_set set(db_, static_cast<uint16_t>(file));
  for (int k = 1; k <= set.count(); ++k) {
    memory_module *h = set.handle(k);
    const uint8_t *d = ix_handle_desc(h);
    // An index not made yet has nothing to check; one of the temporary index library lies in
    // another file.
    if (!d || ix_desc_root_dma(d) == 0 || (ix_desc_flag_bits(d) & ix_flag_temp_lib)) continue;
    const std::string name = "file " + num(file) + " index " + num(k);
    std::vector<rec_key> elements;
    ++indexes_;
    const int32_t before = problems_;
    const bool walked = walk_tree(name, h, elements);
    const bool tree_unsound = !walked || problems_ != before;
    elements_ += static_cast<int32_t>(elements.size());
    const uint32_t K = ix_desc_key_length(d);
    std::sort(elements.begin(), elements.end());  // from index order into byte order
    std::vector<rec_key> keys;
    for (const auto &r : recs.by_mldma) {
      for (const rec_key &key : rec_record_keys(r.second, h)) {
        keys.push_back(key);
        // Asked only after a complete walk; with a partial element list, keys in the unreached
        // blocks would be reported as missing.
        if (walked && !std::binary_search(elements.begin(), elements.end(), key))
          problem(name + ": key of record " + num(r.first) + " missing");
      }
    }
    std::sort(keys.begin(), keys.end());
    for (const rec_key &e : elements) {
      if (std::binary_search(keys.begin(), keys.end(), e)) continue;
      const int64_t ml = ix_element_mldma(e.data(), K);
      problem(name + ": element for mlDMA " + num(ml) +
              (recs.by_mldma.count(ml) ? " is not a key of that record"
                                       : " points at no live record of the file"));
    }
    // The root address is kept so that mend can tell whether the handle it opens later still means
    // the same tree.
    if (problems_ != before)
      suspects_.push_back({file, k, ix_desc_root_dma(d), records_sound_, tree_unsound});
  }
}

// Rebuilds the suspect indexes that can be rebuilt safely; done gets a line for each.
int32_t checker::mend(std::string *done) {
  int32_t rebuilt = 0;
  for (const suspect_index &x : suspects_) {
    const std::string name = "file " + num(x.file) + " index " + num(x.index);
    if (!space_sound_) {  // a new block could be handed out over a record
      *done += name + ": not rebuilt, the free space of the file is damaged\n";
      continue;
    }
    // A sound tree that disagrees with sound records: either may be the damaged one.
    if (!x.tree_unsound) {
      *done += name + ": not rebuilt, it disagrees with records that read soundly\n";
      continue;
    }
    if (!x.records_sound) {
      *done += name + ": not rebuilt, some records of the file are damaged\n";
      continue;
    }
    bool shared = (x.root & 1) || !below_mark(x.root, ix_block_size);
    for (const extent &e : space_) {
      // The root's own entry is excused by both address and name. The " block" ending keeps index
      // 1 from matching the blocks of index 12.
      const bool own_root = e.at == x.root && e.what.rfind(name + " block", 0) == 0;
      if (!own_root && e.at < x.root + ix_block_size && x.root < e.at + e.len) shared = true;
    }
    if (shared) {
      *done += name + ": not rebuilt, its root block is not surely its own\n";
      continue;
    }
    rec_index_set set(db_, static_cast<uint16_t>(x.file));
    memory_module *h = set.handle(x.index);
    uint8_t *d = h ? ix_handle_desc(h) : nullptr;
    if (!d || ix_desc_root_dma(d) != x.root) continue;
    const uint32_t K = ix_desc_key_length(d);
    std::vector<uint8_t> block(ix_block_size, 0);
    // One above the old block's counter, so 41 becomes 42, or 1 when the block cannot be read. The
    // descriptor gets the same value below.
    uint32_t counter = 1;
    if (read_at(x.root, block.data(), ix_block_size))
      counter = ix_block_change_counter(block.data()) + 1;
    std::fill(block.begin(), block.end(), 0);
    ix_block_set_used(block.data(), ix_block_first);
    ix_block_set_info(block.data(), false, static_cast<uint16_t>(K));
    ix_block_set_change_counter(block.data(), counter);
    if (!ixlok(db_, h)) continue;
    if (!ix_write_block(db_, x.root, block.data())) {
      ixunlok(db_, h);
      continue;
    }
    // The path kept in the descriptor describes the old tree, so it is cleared before the first
    // insert.
    for (uint32_t i = 0; i < ix_path_levels; ++i) ix_path_put(d, i, {0, 0, 0});
    ix_desc_set_root_counter(d, counter);
    int32_t records = 0, refused = 0;
    std::set<int64_t> walked;
    for (int64_t ml = mlfirst(db_, static_cast<int16_t>(x.file)); ml && walked.insert(ml).second;
         ml = mlget(db_, ml, 1)) {
      memory_module *rec = rcredf(db_, low_word(ml), high_word(ml), static_cast<uint16_t>(x.file));
      if (!rec) continue;
      ++records;
      // Copied by value because ixela takes a writable element. A refused key is only counted; the
      // index still counts as rebuilt, and the line in done tells how many were refused.
      for (rec_key key : rec_record_keys(rec, h))
        if (ixela(db_, h, key.data()) != 1) ++refused;
      sb_free_module(rec);
    }
    ixunlok(db_, h);
    ++rebuilt;
    *done += name + ": rebuilt from its " + num(records) + " records" +
             (refused ? ", " + num(refused) + " keys refused" : "") + "\n";
  }
  return rebuilt;
}

void checker::check_free_chains() {
  // The chains are not walked when this test fails, and the cleared flag keeps mend from
  // rebuilding any index.
  if (!test_freechains(db_)) {
    problem("free chains unsound");
    space_sound_ = false;
    return;
  }
  // Caps the walk by how many smallest blocks fit above the header: 6400 bytes with a floor of 64
  // would give 101.
  const int64_t most = (high_water_ - db_header_bytes) / fmt_chain_floor(0) + 1;
  for (int i = 0; i < db_free_chains; ++i) {
    int64_t steps = 0;
    for (int64_t h = hd_.free_head[i]; h != 0 && steps <= most; ++steps) {
      uint8_t raw[db_free_head_bytes];
      if (!read_at(h, raw, sizeof raw)) break;
      db_free_block fb{};
      fmt_free_decode(raw, &fb);
      space_.push_back({h, fb.size, "free block of chain " + num(i)});
      h = fb.next;
    }
  }
}

void checker::check_overlaps() {
  std::sort(space_.begin(), space_.end(),
            [](const extent &a, const extent &b) { return a.at < b.at; });
  // Comparing with the previous extent is not enough: with 100 to 150, 110 to 120 and 130 to 140,
  // the third overlaps the first, not the second.
  const extent *reach = nullptr;  // the extent that reaches furthest so far
  for (const extent &e : space_) {
    if (!below_mark(e.at, e.len)) problem(e.what + " at " + num(e.at) + " beyond the mark");
    if (reach && e.at < reach->at + reach->len) {
      problem(e.what + " at " + num(e.at) + " overlaps " + reach->what + " at " + num(reach->at));
      // A damaged index reaches into other space; that alone does not make the space unsound.
      auto index_block = [](const extent &x) {
        return x.what.find(" index ") != std::string::npos;
      };
      if (!index_block(e) && !index_block(*reach)) space_sound_ = false;
    }
    if (!reach || e.at + e.len > reach->at + reach->len) reach = &e;
  }
}

int32_t checker::run(rec_integrity_report *report) {
  if (db_ < 1 || db_ > rec_db_highest || !get_hdl_number(db_)) {
    problem("database " + num(db_) + " is not open");
  } else {
    std::vector<uint8_t> header(db_header_bytes);
    if (!read_at(0, header.data(), db_header_bytes)) {
      problem("header unreadable");
    } else {
      fmt_header_decode(header.data(), &hd_);
      high_water_ = hd_.high_water;
      if (high_water_ < db_header_bytes || high_water_ > hd_.file_size)
        problem("high-water mark " + num(high_water_) + ", file size " + num(hd_.file_size));
      // Each file's chain comes before its indexes, which are compared with the records it
      // gathered. Those are freed before the next file. The overlap check must stay last, when all
      // space has been claimed.
      for (int f = 1; f <= db_max_file; ++f) {
        record_images recs;
        const int32_t before = problems_;
        check_chain(f, recs);
        records_sound_ = problems_ == before;
        check_indexes(f, recs);
      }
      check_slots();
      check_free_chains();
      check_overlaps();
    }
  }
  if (report) {
    report->problems = problems_;
    report->records = records_;
    report->indexes = indexes_;
    report->elements = elements_;
    const size_t room = sizeof report->text - 1;
    std::string t = text_;
    // With the 16384-byte text, room is 16383: the cut keeps 16379 characters, the mark adds 4,
    // and the NUL takes the last byte.
    if (t.size() > room) t = t.substr(0, room - 4) + "...\n";
    std::memcpy(report->text, t.c_str(), t.size() + 1);
  }
  return problems_;
}

}  // namespace

extern "C" {

int32_t rec_check_integrity(int16_t db, rec_integrity_report *report) {
  checker c(db);
  return c.run(report);
}

int32_t rec_mend_integrity(int16_t db, rec_integrity_report *report) {
  std::string done;
  {
    checker first(db);
    // The first run had no report to fill, so a database without problems is checked once more to
    // give the caller its counts.
    if (first.run(nullptr) == 0) return rec_check_integrity(db, report);
    first.mend(&done);
  }
  checker again(db);
  const int32_t left = again.run(report);
  if (report && !done.empty()) {
    // The rebuild lines go in front, so a cut takes the problem text first. The counts stay those
    // of the second check.
    std::string t = done + report->text;
    const size_t room = sizeof report->text - 1;
    if (t.size() > room) t = t.substr(0, room - 4) + "...\n";
    std::memcpy(report->text, t.c_str(), t.size() + 1);
  }
  return left;
}

}  // extern "C"
