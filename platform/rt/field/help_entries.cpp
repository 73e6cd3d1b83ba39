// Gives the message library (which lies below this one) what its help window reads texts with.
#include "platform/rt/error/upper.h"
#include "rt/field.h"
#include "rt/memory_module.h"

namespace {

struct registrar {
  registrar() {
    const msg_help_entries e{fld_text, sb_alloc_module};
    msg_set_help_entries(&e);
  }
  ~registrar() { msg_set_help_entries(nullptr); }
};
const registrar at_load;

}  // namespace
