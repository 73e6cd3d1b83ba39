// What the files of the database library share: the calling thread's work space and the
// library's state block in it.
#pragma once
#include <cstdint>

struct PWS;
struct db_list_table;

// The state block in every work space's database slot: 100 bytes of plain data, since a child
// work space starts with a byte copy of its parent's (of the documented size: hence packed to
// 4, its pointers still at 8-byte offsets).
#pragma pack(push, 4)
struct db_state {
  uint32_t made;         // 1 once made for this work space
  uint32_t reserved;     // zero
  PWS *lists_owner;      // work space whose private heap holds lists
  db_list_table *lists;  // list-box rows; not ours when lists_owner is another work space
  uint8_t spare[76];     // zero
};
#pragma pack(pop)
static_assert(sizeof(db_state) == 100);

PWS *db_thread_pws();
db_state *db_state_of(PWS *pws);  // made when missing; null without a private heap
