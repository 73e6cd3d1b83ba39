// The record engine and the index library as this library calls them. Both lie above it (the
// engine imports the access library, which imports this one), so their exports are taken weakly
// and resolved in the process: a process without them (a tool, a test of a lower library) has
// no company tables, only the sectioned files.
#pragma once
#include "common/rt/index.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/lock.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/record_block.h"
#include "record/writes.h"

#pragma weak bldkey
#pragma weak dadfil
#pragma weak dadfilEX
#pragma weak dadname
#pragma weak idx_describe
#pragma weak idx_open
#pragma weak idx_set_table_keys
#pragma weak idx_setup
#pragma weak ix_handle_desc
#pragma weak ixbest_ex
#pragma weak ixstep_ex
#pragma weak mlfirst
#pragma weak rcalc
#pragma weak rcdel
#pragma weak rcdlok
#pragma weak rcdunlok
#pragma weak rcredf
#pragma weak rcredlf
#pragma weak rcwrtd

// True when both the engine and the index library are in the process.
inline bool up_engine_present() {
  return &dadfil != nullptr && &idx_open != nullptr;
}
