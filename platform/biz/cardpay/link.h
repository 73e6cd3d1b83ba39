// The link to the card processor: one TCP connection per exchange, each message a fixed header
// (what is asked and the request's key) followed by the request block or nothing. The client and
// the test processor both speak it through these helpers.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "biz/cardpay.h"

// A request's key: the processor answers a key it has seen from its record, never twice.
struct card_key {
  std::string register_id;  // cash register id (at most 9 characters)
  std::string invoice;      // invoice number (at most 19 characters)
  uint32_t sequence = 0;    // counted by the client per register and invoice, from 1
};

// What a message is.
enum class card_message : uint8_t {
  request = 'R',        // client: the block, to be answered
  outcome = 'Q',        // client: what became of the key? (no block)
  last_sequence = 'N',  // client: the highest sequence seen for the key's register and invoice
  answer = 'A',         // processor: the reply block
  cancelled = 'C',      // processor: the key never arrived; it is now refused (no block)
  sequence = 'S',       // processor: the key carries the highest sequence seen (no block)
};

struct card_frame {
  card_message kind = card_message::request;
  card_key key;
  bool has_block = false;  // the block follows the header
  card_request block{};
};

// Header: "CPY1", kind (1 byte), register id (10), invoice (20), sequence (u32le), block
// length (u16le: 0 or card_request_size).
constexpr int32_t card_header_size = 41;

using card_deadline = std::chrono::steady_clock::time_point;

enum class card_io { ok, timed_out, closed, failed };

// A connection to "host:port" made before the deadline -> its descriptor, else -1.
int card_link_connect(const std::string &address, card_deadline deadline);
// Sends the frame whole before the deadline.
card_io card_link_send(int fd, const card_frame &frame, card_deadline deadline);
// Reads one whole frame before the deadline; a malformed header is failed.
card_io card_link_receive(int fd, card_frame *frame, card_deadline deadline);
// Zeroes a frame's block (it may hold a password and a card number).
void card_frame_wipe(card_frame *frame);
