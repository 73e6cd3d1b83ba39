// The item lookups' displays from the inside: the quantities of an item's quantity table and
// documents, the directory's choice of an auxiliary row, and the pipe service through which
// the remote directory asks another installation for its rows.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "get/inventory.h"
#include "get/names.h"

struct PWS;

// Trace numbers of the displays (clear of the item lookups' own).
namespace get_trace {
constexpr uint16_t item_dir = 680;
constexpr uint16_t item_dir_remote = 681;
constexpr uint16_t quantity_pick = 682;
constexpr uint16_t item_card = 683;
constexpr uint16_t world_dir = 684;
}  // namespace get_trace

// Directory flag bits (getinv's, passed on).
constexpr uint32_t get_dir_labor = get_inv_labor;
constexpr uint32_t get_dir_no_aux_rows = get_inv_no_aux_rows;
constexpr uint32_t get_dir_skip_hidden_b = get_inv_skip_hidden_b;
constexpr uint32_t get_dir_skip_hidden_a = get_inv_skip_hidden_a;

// Auxiliary key layout (indexes 1 to 3 of the auxiliary file, and the search pattern).
constexpr uint32_t get_dir_key_text = 20;      // the text in bytes 0..19
constexpr uint32_t get_dir_key_item = 20;      // the item's address, 8 bytes
constexpr uint32_t get_dir_key_kind = 28;      // the flag word's low byte
constexpr uint32_t get_dir_key_location = 30;  // the location's address, 8 bytes
// Index 4 of the auxiliary file: an item's records.
constexpr uint32_t get_dir_aux4_kind = 8;
constexpr uint32_t get_dir_aux4_quantity = 10;  // 4 bytes, signed
constexpr uint32_t get_dir_aux4_number = 14;

// Quantities (4 decimals) of an item record.
//
// The number of entries in its quantity table (fields 7 to 10).
int32_t get_item_entries(memory_module *item);
// The quantity of entry e (from 1) and its serial, lot and location links.
int64_t get_item_entry_qty(memory_module *item, int32_t e);
struct item_links {
  int64_t serial, lot, location;
};
item_links get_item_entry_links(memory_module *item, int32_t e);
// The total of the table.
int64_t get_item_on_hand(memory_module *item);
// The lines of the documents linked in the item's field `docs` (64-bit elements) that are
// lines of item_dma: each one's field-`qty_field` quantity (a decimal text, scaled to 4
// decimals) and its serial, lot and location links from the fields link_fields[1..3]
// (link_fields[0] holds the line's item).
void get_item_doc_lines(int16_t db, memory_module *item, int64_t item_dma, int16_t docs,
                        int16_t qty_field, const int16_t link_fields[4],
                        const std::function<void(const item_links &, int64_t quantity)> &line);
// On hand less what the documents in field 12 have committed of the item.
int64_t get_item_available(int16_t db, memory_module *item, int64_t item_dma);
// A quantity as the lists and the card show it: hundredths, "###,###,###^##", no blanks.
std::string get_item_qty_text(int64_t quantity);

// The directory with its choice of an auxiliary row: as get_inventory_dir, and when the row
// chosen was one of an item's auxiliary records, aux (serial, lot, location) gets that record
// in its role; otherwise aux is cleared. aux may be null.
int64_t get_inventory_dir_choose(int16_t db, uint32_t flags, const char *text, int64_t aux[3]);

// The pipe service
//
// What a host with a remote directory registers. request: command, the data and its length;
// 0 = answered, *reply then a record image of *reply_bytes bytes allocated on the global
// block's process heap, which the caller releases; nonzero = the request was taken (or
// failed) and nothing is replied.
struct get_pipe_service {
  int32_t (*request)(int32_t command, const void *data, int32_t bytes, int64_t clock, void **reply,
                     int32_t *reply_bytes);
};
// Registers the service (copied; null removes it). Without one the directory lists local rows.
void get_set_pipe_service(const get_pipe_service *service);
bool get_pipe_configured();
// The remote rows of text into the running list: the rows added, -1 when the pipe gave
// nothing or a reply that is no sound record (said).
int32_t get_remote_rows(PWS *w, const std::string &text);
// The pipe's command for the directory's rows.
constexpr int32_t get_pipe_directory = 3;

// The request value make_dir_record was given last in work space w (0 = none).
int32_t get_dir_request(PWS *w);

// The item card's text (get_item_card shows it): "" when the item cannot be read.
std::string get_item_card_text(int16_t db, int64_t item, const int64_t aux[3]);
