// Card payments (`cardpay`): hands a card request to the card processor and answers in the same
// block. The request block is a fixed wire format shared with the sales invoice: 682 bytes, each
// text NUL-terminated inside its field (at most its length - 1 characters).
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t card_request_size = 682;

// The request block. Read and write it through card_put / card_get.
struct card_request {
  uint8_t bytes[card_request_size];
};

// A text field of the block: its offset and length.
struct card_field {
  uint16_t offset;
  uint16_t length;
};

constexpr card_field card_status{0, 10};         // reply: "ACCEPT" (any case) approves
constexpr card_field card_address{10, 60};       // card holder's address
constexpr card_field card_amount_text{70, 12};   // amount with its decimal point ("12.34")
constexpr card_field card_cash_back{102, 10};    // debit purchase: cash back ("5.00")
constexpr card_field card_clerk{134, 20};        //
constexpr card_field card_merchant_id{184, 20};  //
constexpr card_field card_market_type{204, 4};   //
constexpr card_field card_password{208, 20};     // credential: never shown, logged or kept
constexpr card_field card_invoice{228, 20};      // invoice number
constexpr card_field card_transaction{352, 30};  // "PURCHASE", "FORCE", "RETURN", "VOID", ...
constexpr card_field card_user_id{382, 20};      //
constexpr card_field card_reference{422, 20};    // earlier transaction's; reply: this one's
constexpr card_field card_zip{442, 10};          //
constexpr card_field card_number{452, 20};       // reply: as the processor returns it
constexpr card_field card_type{472, 20};         // "VISA", ...
constexpr card_field card_expiry{492, 10};       //
constexpr card_field card_holder{502, 60};       // card holder's name
constexpr card_field card_register_id{592, 10};  // cash register id

// Writes text into its field, cut to length - 1 characters, the rest of the field zero.
void card_put(card_request *block, card_field field, const char *text);
// The text of a field (up to its first NUL, at most length - 1 characters).
std::string card_get(const card_request *block, card_field field);
// Zeroes the whole block (also to wipe a request after use).
void card_wipe(card_request *block);
// True when the block's status approves the transaction.
bool card_approved(const card_request *block);

// Where the processor listens ("host:port") and how long a request may wait for its answer. Set
// from the station settings "CARD PROCESSOR" and "CARD TIMEOUT" (milliseconds) by card_init; a
// caller (a test, a host option) may set it, and then card_init leaves it (address null: back to
// the station settings). An empty address leaves the library without a processor: every request
// is refused. timeout_ms <= 0: card_default_timeout_ms.
void card_set_processor(const char *address, int32_t timeout_ms);
constexpr int32_t card_default_timeout_ms = 15000;

// Every request carries a key (cash register id, invoice number and a sequence counted per
// register and invoice), and the processor answers a key it has seen from its record. When an
// answer does not come back (time-out, dropped connection) the request is not sent again: the
// processor is asked what became of the key, and the block gets its recorded answer, or, when the
// request never reached it, the status "TIMED OUT" with a nonzero result (the key is refused
// from then on). The
// library's own refusals, each with a nonzero result: "NO LINK" (no processor set, or none
// reachable: nothing was sent), "NO ANSWER" (sent, and the processor could not be asked
// afterwards; the same request made again goes under the same key, so it is charged at most
// once), "BAD TYPE" (a transaction type the operation does not take). An empty transaction
// type becomes the operation's first. A reply block holds only the reply's fields: the password
// and the expiry are gone from it, the card number is masked to its last four digits.

// Called on the requesting thread once a request's key is chosen and before anything of it is
// sent, with the block and the key's sequence (its register id and invoice are the block's): a
// caller writes down what it is about to ask, so that a charge whose answer is lost with the
// station can be asked about later (card_outcome). A hook that answers false stops the request:
// nothing is sent, the status is "NO LOG" and the result nonzero. One hook per thread; null
// clears it.
using card_send_hook = bool (*)(void *context, const card_request *block, uint32_t sequence);
void card_set_send_hook(card_send_hook hook, void *context);

extern "C" {

// What became of an earlier request: its register id and invoice from the block, its sequence
// given. 0: the processor's recorded answer is in the block (approved or not). Nonzero: "TIMED
// OUT" (the request never reached the processor, and its key is refused from now on: nothing was
// charged), "NO ANSWER" (the processor could not be asked; ask again later) or "NO LINK".
int32_t card_outcome(card_request *block, uint32_t sequence);

// Each operation takes the request block and answers in it (at least the status). The result is
// 0 when the processor answered (approved or not), else nonzero (the status then says why).
//
// Settings loaded: reads the processor's settings (sends nothing) -> 0 when a processor is set
// (status "ACCEPT"). block may be null (no answer wanted).
int32_t card_init(card_request *block);
int32_t card_sale(card_request *block);  // "PURCHASE" or "FORCE"
int32_t card_return(card_request *block);
int32_t card_void(card_request *block);
int32_t card_adjust(card_request *block);
int32_t card_preauth(card_request *block);
int32_t card_debit_sale(card_request *block);
int32_t card_setup(card_request *block);

}  // extern "C"
