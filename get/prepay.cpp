// The prepayment scan: a short thread per call that walks a customer's journal entries for
// receipt lines not applied to any document and, when it finds some, names their receipts in
// one message. The thread works on its own copies of the database number and the customer's
// address, in a work space of its own, so the caller may go on (or be gone) meanwhile.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "get/names.h"
#include "platform/win/thread.h"
#include "record/index_key.h"

namespace {

constexpr uint32_t scan_stack = 16000;
constexpr size_t list_max = 99;
constexpr size_t message_max = 199;
constexpr int16_t journal_kind_index = 3;

struct scan_args {
  int16_t db;
  int64_t customer;
};

// Scans still running, so that a test (or a shutdown) can wait for them.
std::mutex running_lock;
std::condition_variable running_changed;
int running = 0;

void running_add(int delta) {
  std::lock_guard<std::mutex> g(running_lock);
  running += delta;
  running_changed.notify_all();
}

bool letters_have(uint16_t bits, char letter) {
  char letters[40] = "";
  acc_bits_to_flags(bits, letters, sizeof letters);
  return std::strchr(letters, letter) != nullptr;
}

// The receipt number once per line of the receipt that is not applied and whose journal
// element posts to a prepayment account.
void list_receipt(int16_t db, memory_module *entry, memory_module *receipt, std::string *list) {
  const std::string number = get_element(receipt, 1, 1);
  const int32_t lines = fld_text_count(receipt, 5);
  for (int16_t k = 1; k <= lines; ++k) {
    const std::string text = get_element(receipt, 5, k);
    if (text.empty()) continue;
    const int16_t n = str_to_int(text.c_str());
    if (n <= 0 || fld_dint(receipt, 2, k) != 0) continue;
    const int64_t account = fld_dint(entry, 3, n);
    if (!account) continue;
    module_ptr a(rcred(db, low_word(account), high_word(account)));
    if (!a || !(static_cast<uint8_t>(fld_dint(a.get(), -20, 2)) & get_account_prepay_bits))
      continue;
    std::string add = number + ", ";
    if (list->size() + add.size() > list_max)
      add.resize(list_max - std::min(list_max, list->size()));
    *list += add;
  }
}

void scan(const scan_args &a) {
  const uint16_t file = get_table_file(a.db, get_journal_table, -1);
  if (!file) return;
  module_ptr h(idx_open(a.db, static_cast<int16_t>(file), journal_kind_index));
  uint8_t *d = h ? ix_handle_desc(h.get()) : nullptr;
  if (!d) return;
  const uint32_t k_len = ix_desc_key_length(d);
  uint8_t want[10];
  put_u16le(want, get_journal_customer);
  put_i64le(want + 2, a.customer);
  uint8_t key[ix_element_max + 16] = {};
  std::memcpy(key, want, sizeof want);
  std::string list;
  for (bool first = true;; first = false) {
    const int64_t r = first ? ixbest(a.db, h.get(), key) : ixstep(a.db, h.get(), key, 1);
    if (!r || k_len < sizeof want || std::memcmp(key, want, sizeof want) != 0) break;
    module_ptr entry(rcred(a.db, low_word(r), high_word(r)));
    if (!entry) continue;
    const int64_t source = fld_dint(entry.get(), 1, 1);
    module_ptr receipt(source ? rcred(a.db, low_word(source), high_word(source)) : nullptr);
    if (!receipt) continue;
    if (letters_have(static_cast<uint16_t>(fld_dint(receipt.get(), -2, 2)), '4')) continue;
    list_receipt(a.db, entry.get(), receipt.get(), &list);
  }
  if (list.empty()) return;
  list.resize(list.size() >= 2 ? list.size() - 2 : 0);
  std::string m = "Customer has prepayments on receipt(s) " + list;
  if (m.size() > message_max) m.resize(message_max);
  msg_show(msg_refusal, m.c_str());
}

uint32_t scan_thread(void *arg) {
  const scan_args a = *static_cast<scan_args *>(arg);
  delete static_cast<scan_args *>(arg);
  PWS *own = pws_preamble();
  if (own) {
    own->db_number = static_cast<uint16_t>(a.db);
    scan(a);
    DestroyPWS(own, nullptr);
  }
  running_add(-1);
  return 0;
}

}  // namespace

extern "C" {

void FindPrepayReceipts(void *work_space, uint32_t dma_lo, uint32_t dma_hi) {
  auto *w = static_cast<PWS *>(work_space);
  if (!w) return;
  auto *a = new scan_args{static_cast<int16_t>(w->db_number), join_i64(dma_lo, dma_hi)};
  running_add(1);
  win_thread *t = win_thread_start(scan_thread, a, scan_stack);
  if (!t) {
    delete a;
    running_add(-1);
    return;
  }
  win_thread_close(t);
}

void AdjustJob(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
               uint32_t) {}

int32_t get_prepay_wait(uint32_t ms) {
  std::unique_lock<std::mutex> g(running_lock);
  return running_changed.wait_for(g, std::chrono::milliseconds(ms), [] { return running == 0; })
             ? 1
             : 0;
}

}  // extern "C"
