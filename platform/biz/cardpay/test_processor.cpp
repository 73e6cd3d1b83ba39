// The test card processor: a loopback listener answering each connection's one message on a
// thread of its own, so that a delayed answer and a question about its key can cross. Every
// decision is taken when a request is taken in and recorded under its key before anything is sent.
#include "platform/biz/cardpay/test_processor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "biz/cardpay.h"
#include "platform/biz/cardpay/link.h"

namespace {

// How long a connection may take to deliver its message.
constexpr int32_t read_ms = 10000;

using key_tuple = std::tuple<std::string, std::string, uint32_t>;

// What the processor keeps of a key: what was asked (never the card number) and its answer.
struct key_record {
  bool cancelled = false;   // asked about before the request arrived: refused from then on
  std::string fingerprint;  // what the request asked, to tell a repeat from another request
  // Empty only while the key is cancelled and its request has not arrived.
  std::optional<card_request> reply;
};

// A transaction it approved, by reference.
struct transaction_record {
  std::string type;
  // In hundredths; for a pre-authorisation, the most a later FORCE may take.
  int64_t cents = 0;
  bool voided = false;
  bool open_preauth = false;  // a pre-authorisation not yet forced or voided
};

bool is_digits(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "d.dd" -> hundredths, else -1.
int64_t cents_of(const std::string &text) {
  // Exactly two digits must follow the point: in "12.34" the point is at 2 and 5 - 2 = 3, giving
  // 1234, while "12" and "12.3" give -1.
  size_t point = text.find('.');
  if (point == std::string::npos || point == 0 || text.size() - point != 3) return -1;
  std::string whole = text.substr(0, point), part = text.substr(point + 1);
  // Fifteen whole digits times 100 still fit in int64_t, so neither stoll nor the sum can
  // overflow.
  if (!is_digits(whole) || !is_digits(part) || whole.size() > 15) return -1;
  return std::stoll(whole) * 100 + std::stoll(part);
}

std::string last_four(const std::string &number) {
  std::string digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  return digits.size() > 4 ? digits.substr(digits.size() - 4) : digits;
}

// Twelve X's whatever the number's length; a number without digits gives an empty text.
std::string masked(const std::string &number) {
  std::string four = last_four(number);
  if (four.empty()) return "";
  return std::string(12, 'X') + four;
}

}  // namespace

// Shared by the acceptor, one thread per connection and the callers of the public methods. The
// lock guards stopping, open_connections, the books and the settings for coming messages.
struct card_test_processor::impl {
  int listener = -1;
  int port = 0;
  std::thread acceptor;

  mutable std::mutex lock;
  std::condition_variable stop_signal;
  bool stopping = false;
  // Descriptors the destructor may shut down to wake their threads.
  std::set<int> open_connections;

  struct connection {
    std::thread thread;
    // Set as the thread's last act, so the acceptor can join it without a long wait.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<connection> connections;  // the acceptor's, then the destructor's

  // The processor's books, under lock.
  std::map<key_tuple, key_record> keys;
  // Counts cancelled keys as well as answered ones, so a client asking where to start is led past
  // both.
  std::map<std::pair<std::string, std::string>, uint32_t>
      highest;  // sequence, per register, invoice
  std::map<std::string, transaction_record> references;
  int32_t next_reference = 1;
  std::vector<entry> ledger;
  // From here down, settings for coming messages: each is used up by the message it acts on, and
  // ignored_questions counts down by one per question.
  std::optional<std::string> decline;
  int32_t delay_ms = 0;
  int32_t stall_ms = 0;
  int32_t ignored_questions = 0;
  bool drop = false;

  void accept_loop();
  void serve(int fd);
  // Waits ms unless the processor stops meanwhile; lock held by g.
  void pause(std::unique_lock<std::mutex> &g, int32_t ms) {
    // The wait gives up the lock, so other connections are served meanwhile and the books may
    // change before it returns.
    stop_signal.wait_for(g, std::chrono::milliseconds(ms), [this] { return stopping; });
  }
  void note_sequence(const card_key &k) {
    uint32_t &h = highest[{k.register_id, k.invoice}];
    h = std::max(h, k.sequence);
  }
  std::string decide(const card_request &in, std::string *reference);
  card_request take_request(const card_key &key, const card_request &in);
  card_frame answer_outcome(const card_key &key);
};

// Runs once per new key, since it changes the books: it may use up the pending decline, close a
// pre-authorisation or void a transaction. A refusal leaves *reference as the request gave it; an
// approval replaces it with a new one.
std::string card_test_processor::impl::decide(const card_request &in, std::string *reference) {
  const std::string type = card_get(&in, card_transaction);
  *reference = card_get(&in, card_reference);
  // Comes before the checks, so even a request that would have been refused anyway uses up the
  // decline.
  if (decline) {
    std::string status = *decline;
    decline.reset();
    return status;
  }
  static const std::set<std::string> types = {"PURCHASE",   "FORCE",   "RETURN",        "VOID",
                                              "ADJUSTMENT", "PREAUTH", "DEBITPURCHASE", "SETUP"};
  if (!types.count(type)) return "BAD TYPE";
  if (card_get(&in, card_merchant_id).empty()) return "MID ERROR";
  const int64_t cents = cents_of(card_get(&in, card_amount_text));
  // Zero is refused as well as a malformed amount; a SETUP needs no amount.
  if (type != "SETUP" && cents <= 0) return "AMT ERROR";
  if (type == "DEBITPURCHASE") {
    std::string back = card_get(&in, card_cash_back);
    if (!back.empty() && cents_of(back) < 0) return "AMT ERROR";
  }
  // A pre-authorisation can be forced once, up to its amount. After a PREAUTH of 50.00, a FORCE of
  // 60.00 gives OVER AUTH and leaves it open; one of 40.00 is accepted and closes it, so the next
  // gives NO AUTH.
  if (type == "FORCE") {
    auto found = references.find(*reference);
    if (found == references.end() || !found->second.open_preauth) return "NO AUTH";
    if (cents > found->second.cents) return "OVER AUTH";
    found->second.open_preauth = false;
  } else if (type == "VOID" || type == "ADJUSTMENT") {
    // An accepted ADJUSTMENT gets a record of its own and leaves the one it names unchanged,
    // whereas a VOID marks it.
    auto found = references.find(*reference);
    if (found == references.end() || found->second.type == "VOID" || found->second.type == "SETUP")
      return "REF ERROR";
    if (found->second.voided) return "VOIDED";
    if (type == "VOID") {
      found->second.voided = true;
      found->second.open_preauth = false;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "T%06d", next_reference++);
  *reference = text;
  // Only approvals are stored, so a declined request can never be named by a later FORCE, VOID or
  // ADJUSTMENT.
  references[*reference] = transaction_record{type, cents, false, type == "PREAUTH"};
  return "ACCEPT";
}

// A request taken in: answered from its key's record when it has one, else decided, recorded and
// written in the ledger. Lock held.
card_request card_test_processor::impl::take_request(const card_key &key, const card_request &in) {
  const std::string type = card_get(&in, card_transaction);
  const std::string four = last_four(card_get(&in, card_number));
  // Tells a true repeat from a different request under the same key. The register and invoice are
  // left out because the key already carries them.
  const std::string fingerprint = type + '\n' + card_get(&in, card_amount_text) + '\n' +
                                  card_get(&in, card_cash_back) + '\n' +
                                  card_get(&in, card_reference) + '\n' + four;
  key_tuple k{key.register_id, key.invoice, key.sequence};
  auto found = keys.find(k);
  std::string reference, status;
  // decide does not touch keys, so found still holds for the test further down.
  if (found == keys.end()) {
    status = decide(in, &reference);
  } else if (found->second.reply && found->second.fingerprint == fingerprint) {
    return *found->second.reply;  // a repeat: answered as before, charged once
  } else if (found->second.cancelled && !found->second.reply) {
    status = "CANCELLED";  // it came after its sender had given it up
  } else {
    status = "KEY USED";  // another request under a key already answered
  }
  // CANCELLED and KEY USED skip decide, so the request's own reference is echoed here.
  if (reference.empty()) reference = card_get(&in, card_reference);

  // Starts from zeroes and takes chosen fields only: the password is not sent back, and the card
  // number goes masked. The client copies this block over its own, so a field not set here comes
  // back empty.
  card_request reply{};
  card_put(&reply, card_status, status.c_str());
  card_put(&reply, card_address, card_get(&in, card_address).c_str());
  card_put(&reply, card_amount_text, card_get(&in, card_amount_text).c_str());
  card_put(&reply, card_cash_back, card_get(&in, card_cash_back).c_str());
  card_put(&reply, card_invoice, card_get(&in, card_invoice).c_str());
  card_put(&reply, card_transaction, type.c_str());
  card_put(&reply, card_reference, reference.c_str());
  card_put(&reply, card_zip, card_get(&in, card_zip).c_str());
  card_put(&reply, card_number, masked(card_get(&in, card_number)).c_str());
  card_put(&reply, card_type, card_get(&in, card_type).c_str());
  card_put(&reply, card_holder, card_get(&in, card_holder).c_str());
  card_put(&reply, card_register_id, card_get(&in, card_register_id).c_str());

  // KEY USED is not recorded, so the key keeps its first answer. A late request under a cancelled
  // key is: its repeat then gets the same CANCELLED from the record.
  if (found == keys.end() || !found->second.reply) {
    key_record &r = keys[k];
    r.fingerprint = fingerprint;
    r.reply = reply;
    note_sequence(key);
  }
  // Refusals are listed too, but a repeat returned earlier and adds no second entry.
  ledger.push_back(entry{type, status, reference, card_get(&in, card_amount_text),
                         card_get(&in, card_cash_back), four, card_get(&in, card_invoice),
                         card_get(&in, card_register_id)});
  return reply;
}

// What became of a key: its recorded answer, or, never seen, refused from now on. Lock held.
card_frame card_test_processor::impl::answer_outcome(const card_key &key) {
  card_frame out;
  out.key = key;
  key_tuple k{key.register_id, key.invoice, key.sequence};
  auto found = keys.find(k);
  if (found == keys.end()) {
    // Recorded before the answer goes out, so a request still on its way is refused when it
    // arrives, and the client can report TIMED OUT without risking a later charge.
    keys[k].cancelled = true;
    note_sequence(key);
    out.kind = card_message::cancelled;
  } else if (found->second.cancelled) {
    out.kind = card_message::cancelled;
  } else {
    out.kind = card_message::answer;
    out.has_block = true;
    // Always set here: a record is made either cancelled or, by take_request, with its reply.
    out.block = *found->second.reply;
  }
  return out;
}

// Takes one message, settles it under the lock, then sends the answer with the lock released so
// that a slow peer holds up nobody else.
void card_test_processor::impl::serve(int fd) {
  card_frame in, out;
  card_deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_ms);
  if (card_link_receive(fd, &in, deadline) == card_io::ok) {
    std::unique_lock<std::mutex> g(lock);
    bool answer = true;
    int32_t delay = 0;
    out.key = in.key;
    if (in.kind == card_message::request && in.has_block) {
      // The stall comes before the request is taken in, so a question about its key can overtake
      // it and cancel the key. The delay further down comes after, so the same question finds the
      // recorded answer.
      if (stall_ms) {
        int32_t ms = stall_ms;
        // Cleared before the pause, which gives up the lock; otherwise another request could stall
        // on the same setting.
        stall_ms = 0;
        pause(g, ms);
      }
      if (!stopping) {
        out.kind = card_message::answer;
        out.has_block = true;
        out.block = take_request(in.key, in.block);
        delay = delay_ms;
        delay_ms = 0;
        // A dropped answer is still decided and recorded; the client just sees the connection
        // close and has to ask.
        answer = !drop;
        drop = false;
      } else {
        answer = false;
      }
    } else if (in.kind == card_message::outcome && ignored_questions > 0) {
      // The client asks up to three times: ignoring 2 questions lets its third succeed, ignoring 3
      // leaves it with NO ANSWER.
      --ignored_questions;
      answer = false;
    } else if (in.kind == card_message::outcome) {
      out = answer_outcome(in.key);
    } else if (in.kind == card_message::last_sequence) {
      out.kind = card_message::sequence;
      auto found = highest.find({in.key.register_id, in.key.invoice});
      // 0 when nothing was seen, so the client's first sequence is 1.
      out.key.sequence = found == highest.end() ? 0 : found->second;
    } else {
      answer = false;
    }
    if (delay) pause(g, delay);
    // The pause may have ended because the processor is stopping.
    answer = answer && !stopping;
    g.unlock();
    card_frame_wipe(&in);
    if (answer) {
      // A fresh deadline, as the pauses may have used up the one for reading.
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_ms);
      card_link_send(fd, out, deadline);
    }
  }
  card_frame_wipe(&in);
  card_frame_wipe(&out);
  {
    std::lock_guard<std::mutex> g(lock);
    // Must come before close: once closed, the number may be given to another descriptor, which
    // the destructor would then shut down.
    open_connections.erase(fd);
  }
  close(fd);
}

void card_test_processor::impl::accept_loop() {
  for (;;) {
    pollfd p{listener, POLLIN, 0};
    // The wait is cut to 200 ms so that stopping is noticed and finished threads are joined even
    // when nobody connects.
    int n = poll(&p, 1, 200);
    {
      std::lock_guard<std::mutex> g(lock);
      if (stopping) return;
    }
    for (auto c = connections.begin(); c != connections.end();) {
      if (c->done->load()) {
        c->thread.join();
        c = connections.erase(c);
      } else {
        ++c;
      }
    }
    if (n <= 0) continue;
    // Non-blocking, so that a recv or send after poll cannot hang past the deadline.
    int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> g(lock);
      // Tested under the same lock as the insert: either the destructor finds fd in the set and
      // shuts it down, or stopping is seen here and fd is closed.
      if (stopping) {
        close(fd);
        return;
      }
      open_connections.insert(fd);
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections.push_back(connection{std::thread([this, fd, done] {
                                       serve(fd);
                                       done->store(true);
                                     }),
                                     done});
  }
}

card_test_processor::card_test_processor() : impl_(std::make_unique<impl>()) {
  impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname reads back.
  at.sin_port = 0;
  socklen_t len = sizeof at;
  if (impl_->listener >= 0 &&
      bind(impl_->listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 &&
      listen(impl_->listener, 64) == 0 &&
      getsockname(impl_->listener, reinterpret_cast<sockaddr *>(&at), &len) == 0) {
    impl_->port = ntohs(at.sin_port);
    // Started last, once the socket listens. If a step failed, no thread runs and the port stays
    // 0.
    impl_->acceptor = std::thread([this] { impl_->accept_loop(); });
  }
}

// The order matters: stopping is set first, then the shutdowns and the notify wake blocked reads
// and pauses. The acceptor is joined before connections is walked, because it alone changes that
// list, and the listener is closed once no thread uses it.
card_test_processor::~card_test_processor() {
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->stopping = true;
    for (int fd : impl_->open_connections) shutdown(fd, SHUT_RDWR);
  }
  if (impl_->listener >= 0) shutdown(impl_->listener, SHUT_RDWR);  // wakes the acceptor's poll
  impl_->stop_signal.notify_all();
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  for (auto &c : impl_->connections) c.thread.join();
  if (impl_->listener >= 0) close(impl_->listener);
}

std::string card_test_processor::address() const {
  return "127.0.0.1:" + std::to_string(impl_->port);
}

// Returns a copy, so the caller can read it while requests are still being served.
std::vector<card_test_processor::entry> card_test_processor::ledger() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->ledger;
}

void card_test_processor::decline_next(const std::string &status) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->decline = status.empty() ? std::string("DECLINED") : status;
}

void card_test_processor::delay_next(int32_t ms) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->delay_ms = ms > 0 ? ms : 0;
}

void card_test_processor::drop_next() {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->drop = true;
}

void card_test_processor::stall_next(int32_t ms) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->stall_ms = ms > 0 ? ms : 0;
}

void card_test_processor::ignore_questions(int32_t n) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->ignored_questions = n > 0 ? n : 0;
}
