// The record engine and the index library as this library calls them. Both lie above it (the
// engine imports the access library, which imports this one), so each fills its entries here
// when it loads: a process without them (a tool, a test of a lower library) has no company
// tables, only the sectioned files.
// Like every upper.h, it declares the calls a library makes into libraries it may not link
// (they lie above it) as entries, which those libraries fill when they load.
#pragma once
#include "common/record.h"
#include "common/rt/index.h"

// Filled by the record engine when it loads.
struct up_engine_entries {
  decltype(&::bldkey) bldkey;
  decltype(&::dadfil) dadfil;
  decltype(&::dadfilEX) dadfilEX;
  decltype(&::dadname) dadname;
  decltype(&::ix_handle_desc) ix_handle_desc;
  decltype(&::ixbest_ex) ixbest_ex;
  decltype(&::ixstep_ex) ixstep_ex;
  decltype(&::mlfirst) mlfirst;
  decltype(&::rcalc) rcalc;
  decltype(&::rcdel) rcdel;
  decltype(&::rcdlok) rcdlok;
  decltype(&::rcdunlok) rcdunlok;
  decltype(&::rcredf) rcredf;
  decltype(&::rcredlf) rcredlf;
  decltype(&::rcwrtd) rcwrtd;
  decltype(&::rec_pws) rec_pws;  // the calling thread's work space, made when it has none
};

// Filled by the index library when it loads.
struct up_index_entries {
  decltype(&::idx_describe) idx_describe;
  decltype(&::idx_open) idx_open;
  decltype(&::idx_parse_layout) idx_parse_layout;
  decltype(&::idx_set_table_keys) idx_set_table_keys;
  decltype(&::idx_setup) idx_setup;
};

extern "C" {

// Entries are copied whole (null clears them), each set by its own library; the getters copy
// out the entries in force.
void up_set_engine_entries(const up_engine_entries *entries);
up_engine_entries up_engine();
void up_set_index_entries(const up_index_entries *entries);
up_index_entries up_index();

}  // extern "C"

// True when both the engine and the index library are in the process.
inline bool up_engine_present() {
  const up_engine_entries e = up_engine();
  const up_index_entries i = up_index();
  return e.bldkey && e.dadfil && e.dadfilEX && e.dadname && e.ix_handle_desc && e.ixbest_ex &&
         e.ixstep_ex && e.mlfirst && e.rcalc && e.rcdel && e.rcdlok && e.rcdunlok && e.rcredf &&
         e.rcredlf && e.rcwrtd && i.idx_describe && i.idx_open && i.idx_parse_layout &&
         i.idx_set_table_keys && i.idx_setup;
}
