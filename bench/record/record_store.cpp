// The record engine as a benchmark store: one database with file 5 and its key index, written
// through rcwrtd and rcdel and read through ixexac, ixstep and rcred, exactly as a screen
// program stores and finds its records. Nothing is flushed beyond what the engine does itself.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/record/bench_store.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "platform/win/file.h"
#include "record/format.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/record.h"
#include "record/writes.h"

namespace {

constexpr uint16_t key_file = 5;                         // the benchmark's file
constexpr int16_t key_field = 1;                         // its key, the field the index is over
constexpr int16_t payload_field = 2;                     // the payload the rewrites change
constexpr uint32_t element_room = bench_key_width + 16;  // what an index call may use

// A question no script answers, or any other failure the message library hands over; the
// benchmark reports it instead of the process aborting.
std::string message_failure;
void on_message_failure(const char *what, void *) {
  if (message_failure.empty()) message_failure = what ? what : "message failure";
}

// Messages since the last call, besides the notices of the file growing; the log is emptied so
// that it never holds more than one pass.
std::string unexpected_messages() {
  std::string seen = message_failure;
  message_failure.clear();
  for (int32_t i = 0; i < msg_log_count() && seen.empty(); ++i)
    if (!std::strstr(msg_log_text(i), "Expand database"))
      seen = std::string("message: ") + msg_log_text(i);
  msg_log_clear();
  return seen;
}

// True when text (ended by 0xFF or NUL) is the payload record r has in shape.
bool payload_is(const char *text, uint32_t r, const bench_shape &shape) {
  if (static_cast<unsigned char>(text[0]) !=
      static_cast<unsigned char>(bench_payload_first(r, shape)))
    return false;
  size_t len = 0;
  while (text[len] && static_cast<unsigned char>(text[len]) != text_sep_element) ++len;
  return len == shape.payload_len;
}

std::string key_text(const bench_work &w, uint32_t r) {
  return w.keys[r].data();
}

class record_store : public bench_store {
 public:
  explicit record_store(PWS *pws) : pws_(pws) {}
  ~record_store() override { close(); }

  std::string create(const std::string &folder) override {
    close();
    msg_set_failure_hook(on_message_failure, nullptr);
    path_ = folder + "/BENCH.DB";
    if (rec_create_database(path_.c_str()) != win_ok) return "cannot create " + path_;
    db_ = toropen(path_.c_str());
    if (db_ < 1) return "cannot open " + path_ + ": " + unexpected_messages();
    pws_->db_number = static_cast<uint16_t>(db_);
    if (!make_index()) return "cannot make the key index: " + unexpected_messages();
    ml_.clear();
    // Where the index's root is, for the processes that open the store beside this one.
    if (FILE *f = std::fopen((folder + "/INDEX.ROOT").c_str(), "w")) {
      std::fprintf(f, "%lld\n", static_cast<long long>(root_));
      std::fclose(f);
    }
    return unexpected_messages();
  }

  std::string open(const std::string &folder) override {
    close();
    msg_set_failure_hook(on_message_failure, nullptr);
    path_ = folder + "/BENCH.DB";
    long long root = 0;
    if (FILE *f = std::fopen((folder + "/INDEX.ROOT").c_str(), "r")) {
      if (std::fscanf(f, "%lld", &root) != 1) root = 0;
      std::fclose(f);
    }
    if (root <= 0) return "no index root beside " + path_;
    db_ = toropen(path_.c_str());
    if (db_ < 1) return "cannot open " + path_ + ": " + unexpected_messages();
    pws_->db_number = static_cast<uint16_t>(db_);
    if (!list_index(root)) return "cannot list the key index";
    return unexpected_messages();
  }

  std::string insert_one(const char *key, const char *payload) override {
    memory_module *m = rcalc(db_, key_file);
    if (!m) return "no module for a new record: " + unexpected_messages();
    if (fld_put(m, key_field, 0, key) != fld_ok ||
        fld_put(m, payload_field, 0, payload) != fld_ok) {
      sb_free_module(m);
      return "cannot fill record " + std::string(key);
    }
    if (rcwrtd(db_, m) < db_header_bytes)
      return "record " + std::string(key) + " not written: " + unexpected_messages();
    msg_log_clear();
    return message_failure;
  }

  std::string find_one(const char *key, bool *found) override {
    uint8_t e[element_room] = {};
    std::memcpy(e, key, std::min(std::strlen(key), bench_key_chars));
    const int64_t ml = ixexac(db_, index_, e);
    *found = false;
    if (ml == 0) return "";
    memory_module *m = rcred(db_, low_word(ml), high_word(ml));
    if (!m) return "record of " + std::string(key) + " unreadable: " + unexpected_messages();
    *found = fld_text(m, payload_field, 0)[0] != 0;
    sb_free_module(m);
    return "";
  }

  std::string insert(const bench_work &w, const bench_shape &shape) override {
    return insert_batched(w, shape, 1);
  }

  std::string insert_batched(const bench_work &w, const bench_shape &shape, size_t batch) override {
    ml_.assign(w.n, 0);
    char payload[bench_payload_max + 1];
    bool open = false;
    auto end_batch = [&] {
      open = false;
      return end_delayed_write() == 0;
    };
    for (uint32_t r = 0; r < w.n; ++r) {
      if (batch > 1 && r % batch == 0) {
        start_delayed_write();
        open = true;
      }
      memory_module *m = rcalc(db_, key_file);
      if (!m) {
        if (open) end_batch();
        return "no module for a new record: " + unexpected_messages();
      }
      bench_payload(r, shape, payload);
      if (fld_put(m, key_field, 0, w.keys[r].data()) != fld_ok ||
          fld_put(m, payload_field, 0, payload) != fld_ok) {
        sb_free_module(m);
        if (open) end_batch();
        return "cannot fill record " + key_text(w, r);
      }
      const int64_t ml = rcwrtd(db_, m);
      if (ml < db_header_bytes) {
        if (open) end_batch();
        return "record " + key_text(w, r) + " not written: " + unexpected_messages();
      }
      ml_[r] = ml;
      if (open && (r % batch == batch - 1 || r + 1 == w.n) && !end_batch())
        return "the batch up to record " + key_text(w, r) +
               " did not hold: " + unexpected_messages();
    }
    return unexpected_messages();
  }

  std::string lookup(const bench_work &w, const bench_shape &shape) override {
    uint8_t e[element_room];
    for (uint32_t r : w.order) {
      std::memset(e, 0, sizeof e);
      std::memcpy(e, w.keys[r].data(), bench_key_chars);
      const int64_t ml = ixexac(db_, index_, e);
      if (ml != ml_[r]) return "key " + key_text(w, r) + " finds " + std::to_string(ml);
      memory_module *m = rcred(db_, low_word(ml), high_word(ml));
      if (!m) return "record " + key_text(w, r) + " unreadable: " + unexpected_messages();
      const bool sound = payload_is(fld_text(m, payload_field, 0), r, shape);
      sb_free_module(m);
      if (!sound) return "record " + key_text(w, r) + " reads back wrong";
    }
    return unexpected_messages();
  }

  std::string step(const bench_work &w, const bench_shape &shape) override {
    uint8_t e[element_room] = {};
    uint8_t previous[bench_key_width] = {};
    size_t seen = 0;
    for (int64_t ml = ixstep(db_, index_, e, 1); ml; ml = ixstep(db_, index_, e, 1)) {
      if (seen > 0 && std::memcmp(previous, e, bench_key_width) >= 0)
        return "the index steps out of order at element " + std::to_string(seen);
      std::memcpy(previous, e, bench_key_width);
      memory_module *m = rcred(db_, low_word(ml), high_word(ml));
      if (!m) return "record at " + std::to_string(ml) + " unreadable: " + unexpected_messages();
      const bool sound = std::strncmp(fld_text(m, key_field, 0), reinterpret_cast<const char *>(e),
                                      bench_key_chars) == 0 &&
                         fld_text(m, payload_field, 0)[0] != 0;
      sb_free_module(m);
      if (!sound) return "record at " + std::to_string(ml) + " does not have its element's key";
      ++seen;
    }
    if (seen != w.n) return "the index gives " + std::to_string(seen) + " elements";
    return unexpected_messages();
  }

  std::string rewrite(const bench_work &w, const bench_shape &before,
                      const bench_shape &after) override {
    char payload[bench_payload_max + 1];
    for (uint32_t r : w.order) {
      const int64_t ml = ml_[r];
      memory_module *m = rcredl(db_, low_word(ml), high_word(ml));
      if (!m) return "record " + key_text(w, r) + " unreadable: " + unexpected_messages();
      bench_payload(r, after, payload);
      if (fld_put(m, payload_field, 0, payload) != fld_ok) {
        sb_free_module(m);
        return "cannot change record " + key_text(w, r);
      }
      if (rcwrtd(db_, m) != ml)
        return "record " + key_text(w, r) + " not rewritten: " + unexpected_messages();
    }
    return unexpected_messages();
  }

  std::string remove(const bench_work &w) override {
    for (uint32_t r : w.order) {
      const int64_t ml = ml_[r];
      memory_module *m = rcredl(db_, low_word(ml), high_word(ml));
      if (!m) return "record " + key_text(w, r) + " unreadable: " + unexpected_messages();
      if (rcdel(db_, m) != 1) {
        sb_free_module(m);  // a refused delete keeps the module
        return "record " + key_text(w, r) + " not deleted: " + unexpected_messages();
      }
    }
    uint8_t e[element_room] = {};
    if (ixstep(db_, index_, e, 1) != 0) return "the index keeps elements of deleted records";
    return unexpected_messages();
  }

 private:
  // A new index over the key field: an empty leaf as its root, listed as the file's one index in
  // the standard-file cache, where the writer finds the indexes it keeps current.
  bool make_index() {
    const int64_t root = bktalc(db_);
    if (root == 0) return false;
    uint8_t block[ix_block_size] = {};
    ix_block_set_used(block, ix_block_first);
    ix_block_set_info(block, false, bench_key_width);
    if (torout(db_, low_word(root), high_word(root), ix_block_size, block) != 1) return false;
    return list_index(root);
  }

  // A handle of the key index whose root is at root, listed where the writer finds it.
  bool list_index(int64_t root) {
    root_ = root;
    index_ = ix_handle_new();
    uint8_t *d = ix_handle_desc(index_);
    if (!d) return false;
    put_u16le(d + ix_desc_file, key_file);
    put_u16le(d + ix_desc_index, 1);
    ix_desc_set_root_dma(d, root);
    d[ix_desc_key_len] = bench_key_width;
    ix_segment_put(d, 0, ix_segment{key_field, ix_kind_text, bench_key_width, {}});
    global_block *g = globals_block();
    for (group_ = 0; group_ < gb_std_groups; ++group_) {
      std_file_group &s = g->std_files[group_];
      if (s.file_no[db_] != 0 || gb_std_group_places[group_].indexes < 1) continue;
      s.file_no[db_] = key_file;
      s.index[0][db_] = index_;
      return true;
    }
    return false;
  }

  void close() {
    global_block *g = globals_block();
    if (db_ > 0 && group_ < gb_std_groups) {
      g->std_files[group_].file_no[db_] = 0;
      g->std_files[group_].index[0][db_] = nullptr;
    }
    group_ = gb_std_groups;
    if (index_) sb_free_module(index_);
    index_ = nullptr;
    if (db_ > 0) torclose(db_);
    db_ = 0;
    msg_log_clear();
  }

  PWS *pws_;                        // the calling thread's work space
  std::string path_;                // the database file
  int16_t db_ = 0;                  // its number, 0 = none open
  memory_module *index_ = nullptr;  // the key index
  int group_ = gb_std_groups;       // standard-file group that lists it
  int64_t root_ = 0;                // its root block
  std::vector<int64_t> ml_;         // mlDMA of each record
};

}  // namespace

std::unique_ptr<bench_store> bench_record_store(PWS *pws) {
  return std::make_unique<record_store>(pws);
}
