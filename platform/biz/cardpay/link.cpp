// The link to the card processor: messages in and out of a TCP connection, every wait bounded by
// the exchange's deadline.
#include "platform/biz/cardpay/link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "bytes.h"

namespace {

// card_link_receive refuses a frame that does not open with these four bytes.
constexpr char magic[4] = {'C', 'P', 'Y', '1'};
// Byte 4 is the kind, so the fields run 5 + 10 = 15, 15 + 20 = 35, 35 + 4 = 39, and the two length
// bytes end at 41, card_header_size.
constexpr int32_t register_at = 5, register_len = 10;
constexpr int32_t invoice_at = 15, invoice_len = 20;
constexpr int32_t sequence_at = 35, length_at = 39;

// A deadline already past gives 0, which makes poll look once and return; a negative value would
// make it wait without end.
int ms_left(card_deadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : int(std::min<int64_t>(left.count(), 1 << 30));
}

// Waits for fd to be ready for events -> ok, timed_out or failed.
card_io wait_for(int fd, short events, card_deadline deadline) {
  // The time left is worked out anew on each turn, so a run of signals cannot stretch the wait.
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, ms_left(deadline));
    // Ready also covers an error or a hang-up on fd; the recv, send or getsockopt that follows
    // reports which.
    if (n > 0) return card_io::ok;
    if (n == 0) return card_io::timed_out;
    if (errno != EINTR) return card_io::failed;
  }
}

// Cuts text to len - 1 bytes so that the field ends in a zero: a register id of 12 characters goes
// out as its first 9.
void put_text(uint8_t *at, int32_t len, const std::string &text) {
  std::memset(at, 0, size_t(len));
  std::memcpy(at, text.data(), std::min<size_t>(text.size(), size_t(len - 1)));
}

std::string get_text(const uint8_t *at, int32_t len) {
  const char *c = reinterpret_cast<const char *>(at);
  return std::string(c, strnlen(c, size_t(len - 1)));
}

bool known_kind(uint8_t k) {
  switch (card_message(k)) {
    case card_message::request:
    case card_message::outcome:
    case card_message::last_sequence:
    case card_message::answer:
    case card_message::cancelled:
    case card_message::sequence:
      return true;
  }
  return false;
}

// TCP may deliver a frame in pieces, so this reads on until n bytes are in, all pieces sharing one
// deadline.
card_io read_exact(int fd, uint8_t *out, size_t n, card_deadline deadline) {
  while (n) {
    card_io w = wait_for(fd, POLLIN, deadline);
    if (w != card_io::ok) return w;
    ssize_t got = recv(fd, out, n, 0);
    // The peer closed its end, even if part of the frame had arrived.
    if (got == 0) return card_io::closed;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno == ECONNRESET ? card_io::closed : card_io::failed;
    }
    out += got;
    n -= size_t(got);
  }
  return card_io::ok;
}

}  // namespace

int card_link_connect(const std::string &address, card_deadline deadline) {
  // The last colon splits, so a host that contains colons itself keeps them; an empty host or port
  // is refused.
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return -1;
  std::string host = address.substr(0, colon), port = address.substr(colon + 1);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo *found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  // The resolved addresses are tried in turn under the same deadline, so a slow one leaves less
  // time for the next.
  for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int r = connect(fd, a->ai_addr, a->ai_addrlen);
    // The socket does not block: it turns writable when the attempt ends, and SO_ERROR then tells
    // whether it succeeded.
    if (r != 0 && errno == EINPROGRESS) {
      int err = 0;
      socklen_t len = sizeof err;
      if (wait_for(fd, POLLOUT, deadline) == card_io::ok &&
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
        r = 0;
    }
    if (r != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

card_io card_link_send(int fd, const card_frame &frame, card_deadline deadline) {
  uint8_t out[card_header_size + card_request_size];
  std::memcpy(out, magic, 4);
  out[4] = uint8_t(frame.kind);
  put_text(out + register_at, register_len, frame.key.register_id);
  put_text(out + invoice_at, invoice_len, frame.key.invoice);
  put_u32le(out + sequence_at, frame.key.sequence);
  put_u16le(out + length_at, frame.has_block ? uint16_t(card_request_size) : uint16_t(0));
  size_t n = card_header_size;
  if (frame.has_block) {
    std::memcpy(out + n, frame.block.bytes, card_request_size);
    n += card_request_size;
  }
  const uint8_t *at = out;
  card_io result = card_io::ok;
  while (n) {
    result = wait_for(fd, POLLOUT, deadline);
    if (result != card_io::ok) break;
    // MSG_NOSIGNAL turns a vanished peer into EPIPE; otherwise SIGPIPE would by default end the
    // process.
    ssize_t sent = send(fd, at, n, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      result = errno == EPIPE || errno == ECONNRESET ? card_io::closed : card_io::failed;
      break;
    }
    at += sent;
    n -= size_t(sent);
  }
  // The buffer held the block's password.
  volatile uint8_t *p = out;
  // Writes through volatile are kept even though the buffer is about to go out of scope. The
  // failures above break instead of returning so that they pass here too.
  for (size_t i = 0; i < sizeof out; ++i) p[i] = 0;
  return result;
}

card_io card_link_receive(int fd, card_frame *frame, card_deadline deadline) {
  uint8_t head[card_header_size];
  card_io r = read_exact(fd, head, sizeof head, deadline);
  if (r != card_io::ok) return r;
  // Checked before the frame is touched, so a refused header leaves the caller's frame as it was.
  if (std::memcmp(head, magic, 4) != 0 || !known_kind(head[4])) return card_io::failed;
  uint16_t length = get_u16le(head + length_at);
  if (length != 0 && length != card_request_size) return card_io::failed;
  frame->kind = card_message(head[4]);
  frame->key.register_id = get_text(head + register_at, register_len);
  frame->key.invoice = get_text(head + invoice_at, invoice_len);
  frame->key.sequence = get_u32le(head + sequence_at);
  frame->has_block = length != 0;
  card_wipe(&frame->block);
  if (!frame->has_block) return card_io::ok;
  // Kind, key and has_block are already set if this read fails, so the result must be checked
  // before the frame is used.
  return read_exact(fd, frame->block.bytes, card_request_size, deadline);
}

// The key stays: send_request wipes its frame and then reconciles by that same key.
void card_frame_wipe(card_frame *frame) {
  card_wipe(&frame->block);
  frame->has_block = false;
}
