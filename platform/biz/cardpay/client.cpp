// The card operations: each request goes to the processor under a key (register, invoice,
// sequence) that the processor answers once. A request whose answer does not come back is
// reconciled by asking the processor, on a fresh connection, what became of its key: it is never
// sent again, so a slow or dropped answer cannot charge a card twice.
#include <strings.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "biz/cardpay.h"
#include "platform/biz/cardpay/link.h"
#include "rt/access.h"

namespace {

struct processor_settings {
  std::string address;  // "host:port"; empty: no processor
  int32_t timeout_ms = card_default_timeout_ms;
  bool set_by_caller = false;  // card_set_processor holds over the station setting
};

std::mutex settings_lock;
processor_settings settings;

// The last sequence used per processor, register and invoice. A register and invoice seen for
// the first time start after the highest sequence the processor has seen for them, so that a
// restarted station never reuses a key.
std::mutex sequence_lock;
std::map<std::tuple<std::string, std::string, std::string>, uint32_t> sequences;

// A request whose outcome could not be learnt, per processor, register and invoice: the same
// request made again goes under the same key, so the processor answers it from its record when
// the first did reach it (charged once), and takes it as new when it did not.
struct unsettled_request {
  uint32_t sequence;
  std::string fingerprint;  // what it asked; of the card number only the last four digits
};
std::map<std::tuple<std::string, std::string, std::string>, unsettled_request> unsettled;

// Queries about a key are safe to repeat; a few tries ride out a processor restarting.
constexpr int32_t outcome_tries = 3;

// The calling thread's send hook (card_set_send_hook).
thread_local card_send_hook send_hook = nullptr;
thread_local void *send_hook_context = nullptr;

void read_station_settings(processor_settings *s) {
  char text[128];
  acc_station_get("CARD PROCESSOR", text, sizeof text - 1);
  s->address = text;
  acc_station_get("CARD TIMEOUT", text, sizeof text - 1);
  char *end = nullptr;
  long ms = std::strtol(text, &end, 10);
  s->timeout_ms =
      text[0] && end && !*end && ms > 0 && ms <= 3600000 ? int32_t(ms) : card_default_timeout_ms;
}

processor_settings current_settings() {
  std::lock_guard<std::mutex> g(settings_lock);
  return settings;
}

card_deadline after_ms(int32_t ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// A refusal of the library's own: the processor's answer is not in the block.
int32_t refuse(card_request *block, const char *status) {
  card_put(block, card_password, nullptr);  // its work is done; it must not linger
  card_put(block, card_status, status);
  return 1;
}

// One message out and its answer back on a fresh connection -> false when there is no answer.
bool ask(const processor_settings &s, const card_frame &out, card_frame *in) {
  card_deadline deadline = after_ms(s.timeout_ms);
  int fd = card_link_connect(s.address, deadline);
  if (fd < 0) return false;
  bool answered = card_link_send(fd, out, deadline) == card_io::ok &&
                  card_link_receive(fd, in, deadline) == card_io::ok;
  close(fd);
  return answered;
}

// The next sequence for the key's register and invoice at this processor -> false when the
// processor cannot be asked for where to start.
bool next_sequence(const processor_settings &s, card_key *key) {
  auto at = std::make_tuple(s.address, key->register_id, key->invoice);
  {
    std::lock_guard<std::mutex> g(sequence_lock);
    auto found = sequences.find(at);
    if (found != sequences.end()) {
      key->sequence = ++found->second;
      return true;
    }
  }
  card_frame out, in;
  out.kind = card_message::last_sequence;
  out.key = *key;
  if (!ask(s, out, &in) || in.kind != card_message::sequence) return false;
  std::lock_guard<std::mutex> g(sequence_lock);
  uint32_t &last = sequences[at];  // another thread may have started meanwhile
  last = std::max(last, in.key.sequence);
  key->sequence = ++last;
  return true;
}

std::string fingerprint_of(const card_request *block) {
  std::string number = card_get(block, card_number);
  std::string digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() > 4) digits = digits.substr(digits.size() - 4);
  return card_get(block, card_transaction) + '\n' + card_get(block, card_amount_text) + '\n' +
         card_get(block, card_cash_back) + '\n' + card_get(block, card_reference) + '\n' +
         card_get(block, card_merchant_id) + '\n' + digits;
}

// The outcome of the key is known (settled) or not: the unsettled record follows it.
void note_settled(const processor_settings &s, const card_key &key, bool settled,
                  const std::string &fingerprint) {
  auto at = std::make_tuple(s.address, key.register_id, key.invoice);
  std::lock_guard<std::mutex> g(sequence_lock);
  if (!settled) {
    unsettled[at] = unsettled_request{key.sequence, fingerprint};
    return;
  }
  auto found = unsettled.find(at);
  if (found != unsettled.end() && found->second.sequence == key.sequence) unsettled.erase(found);
}

// The key of an earlier request like this one whose outcome is not known -> false when none.
bool unsettled_key(const processor_settings &s, const std::string &fingerprint, card_key *key) {
  std::lock_guard<std::mutex> g(sequence_lock);
  auto found = unsettled.find(std::make_tuple(s.address, key->register_id, key->invoice));
  if (found == unsettled.end() || found->second.fingerprint != fingerprint) return false;
  key->sequence = found->second.sequence;
  return true;
}

bool same_key(const card_key &a, const card_key &b) {
  return a.register_id == b.register_id && a.invoice == b.invoice && a.sequence == b.sequence;
}

// The request went out but its answer did not come back: the processor says what became of the
// key (its recorded answer, or the key refused from now on because the request never reached it).
// *settled: the outcome is known.
int32_t reconcile(const processor_settings &s, const card_key &key, card_request *block,
                  bool *settled) {
  *settled = true;
  card_frame out, in;
  out.kind = card_message::outcome;
  out.key = key;
  for (int32_t i = 0; i < outcome_tries; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100 * i));
    if (!ask(s, out, &in) || !same_key(in.key, key)) continue;
    if (in.kind == card_message::answer && in.has_block) {
      *block = in.block;
      card_frame_wipe(&in);
      return 0;
    }
    if (in.kind == card_message::cancelled) return refuse(block, "TIMED OUT");
  }
  // Nothing is known of the charge: refused here, and the key stays open at the processor.
  *settled = false;
  return refuse(block, "NO ANSWER");
}

int32_t send_request(card_request *block, const char *const *types) {
  if (!block) return 1;
  std::string type = card_get(block, card_transaction);
  if (type.empty()) {
    card_put(block, card_transaction, types[0]);
  } else {
    bool known = false;
    for (const char *const *t = types; *t; ++t) known = known || type == *t;
    if (!known) return refuse(block, "BAD TYPE");
  }
  processor_settings s = current_settings();
  if (s.address.empty()) return refuse(block, "NO LINK");

  card_frame out, in;
  out.kind = card_message::request;
  out.key.register_id = card_get(block, card_register_id);
  out.key.invoice = card_get(block, card_invoice);
  const std::string fingerprint = fingerprint_of(block);
  if (!unsettled_key(s, fingerprint, &out.key) && !next_sequence(s, &out.key))
    return refuse(block, "NO LINK");
  if (send_hook && !send_hook(send_hook_context, block, out.key.sequence))
    return refuse(block, "NO LOG");  // nothing was sent
  out.has_block = true;
  out.block = *block;

  card_deadline deadline = after_ms(s.timeout_ms);
  int fd = card_link_connect(s.address, deadline);
  if (fd < 0) {
    card_frame_wipe(&out);
    return refuse(block, "NO LINK");  // nothing was sent (an unsettled key stays so)
  }
  card_io io = card_link_send(fd, out, deadline);
  if (io == card_io::ok) io = card_link_receive(fd, &in, deadline);
  close(fd);
  card_frame_wipe(&out);
  if (io == card_io::ok && in.kind == card_message::answer && in.has_block &&
      same_key(in.key, out.key)) {
    *block = in.block;
    card_frame_wipe(&in);
    note_settled(s, out.key, true, fingerprint);
    return 0;
  }
  card_frame_wipe(&in);
  bool settled = false;
  int32_t result = reconcile(s, out.key, block, &settled);
  note_settled(s, out.key, settled, fingerprint);
  return result;
}

constexpr const char *sale_types[] = {"PURCHASE", "FORCE", nullptr};
constexpr const char *return_types[] = {"RETURN", nullptr};
constexpr const char *void_types[] = {"VOID", nullptr};
constexpr const char *adjust_types[] = {"ADJUSTMENT", nullptr};
constexpr const char *preauth_types[] = {"PREAUTH", nullptr};
constexpr const char *debit_types[] = {"DEBITPURCHASE", nullptr};
constexpr const char *setup_types[] = {"SETUP", nullptr};

}  // namespace

void card_set_processor(const char *address, int32_t timeout_ms) {
  std::lock_guard<std::mutex> g(settings_lock);
  if (!address) {
    settings = processor_settings{};
    read_station_settings(&settings);
    return;
  }
  settings.address = address;
  settings.timeout_ms = timeout_ms > 0 ? timeout_ms : card_default_timeout_ms;
  settings.set_by_caller = true;
}

void card_set_send_hook(card_send_hook hook, void *context) {
  send_hook = hook;
  send_hook_context = hook ? context : nullptr;
}

extern "C" {

int32_t card_outcome(card_request *block, uint32_t sequence) {
  if (!block) return 1;
  const processor_settings s = current_settings();
  if (s.address.empty() || sequence == 0) return refuse(block, "NO LINK");
  card_key key;
  key.register_id = card_get(block, card_register_id);
  key.invoice = card_get(block, card_invoice);
  key.sequence = sequence;
  bool settled = false;
  return reconcile(s, key, block, &settled);
}

int32_t card_init(card_request *block) {
  std::string address;
  {
    std::lock_guard<std::mutex> g(settings_lock);
    if (!settings.set_by_caller) read_station_settings(&settings);
    address = settings.address;
  }
  if (address.empty()) return block ? refuse(block, "NO LINK") : 1;
  if (block) card_put(block, card_status, "ACCEPT");
  return 0;
}
int32_t card_sale(card_request *block) {
  return send_request(block, sale_types);
}
int32_t card_return(card_request *block) {
  return send_request(block, return_types);
}
int32_t card_void(card_request *block) {
  return send_request(block, void_types);
}
int32_t card_adjust(card_request *block) {
  return send_request(block, adjust_types);
}
int32_t card_preauth(card_request *block) {
  return send_request(block, preauth_types);
}
int32_t card_debit_sale(card_request *block) {
  return send_request(block, debit_types);
}
int32_t card_setup(card_request *block) {
  return send_request(block, setup_types);
}

}  // extern "C"
