// Library ids: one fixed number for every deliverable, outside library and the host, shared by
// all of them. A function entry of a screen record names its function by (class, library id,
// ordinal), and sysbase resolves calls by name through the same table.
#pragma once
#include <cstdint>

// Entry classes: the first of the three function numbers.
constexpr int16_t lib_class_export = 0;   // an export of a library: (0, library id, ordinal)
constexpr int16_t lib_class_program = 1;  // a report or script program, run through `run`

// What a library is; only screen-program modules are ever loaded from a file by name.
enum lib_kind : uint8_t {
  lib_kind_runtime = 1,  // run-time deliverable (shared library, linked)
  lib_kind_module = 2,   // screen program or plug-in library (module, loaded by name)
  lib_kind_outside = 3,  // the maker's outside run-time or business library (our stand-in)
  lib_kind_host = 4,     // the host program
};

// Ids. Never renumber one: screen records store them.
enum lib_id : uint16_t {
  // Run-time deliverables
  lib_record = 1,
  lib_screen = 2,
  lib_input = 3,
  lib_get = 4,
  lib_rptrun = 5,
  lib_printers = 6,
  // Screen programs and plug-in libraries
  lib_billing = 20,
  lib_boxinv = 21,
  lib_ordering = 22,
  lib_quote = 23,
  lib_ordbatch = 24,
  lib_purchord = 25,
  lib_purchinv = 26,
  lib_purbatch = 27,
  lib_journal = 28,
  lib_finstmt = 29,
  lib_job = 30,
  lib_payroll = 31,
  lib_paybatch = 32,
  lib_timecard = 33,
  lib_rptforms = 34,
  lib_seedinv = 35,
  lib_seedord = 36,
  lib_seedpur = 37,
  lib_seedcnd = 38,
  lib_seedmix = 39,
  lib_agronomy = 40,
  lib_nurslnk = 41,
  lib_rates = 42,  // the exchange rates screen
  // The maker's outside run-time libraries
  lib_string = 60,
  lib_field = 61,
  lib_sysbase = 62,
  lib_error = 63,
  lib_access = 64,
  lib_globals = 65,
  lib_database = 66,
  lib_userprefs = 67,
  lib_using = 68,
  lib_screenmods = 69,
  lib_search = 70,
  lib_menu = 71,
  lib_transact = 72,
  lib_run = 73,
  lib_exchange = 74,
  lib_seqfiles = 75,
  lib_index = 76,
  lib_runtime = 77,
  lib_mouse = 78,
  lib_scriptfn = 79,
  lib_basic = 80,
  lib_basicext = 81,
  lib_debug = 82,
  lib_tooltip = 83,
  lib_autokeys = 84,
  lib_pipe = 85,
  lib_probe = 86,
  lib_repost = 87,
  lib_ledger = 88,
  lib_palette = 89,
  lib_sitecode = 90,
  // The maker's business libraries
  lib_taxrate = 100,
  lib_cardpay = 101,
  lib_withhold = 102,
  lib_advisor = 103,
  lib_finrpt = 104,
  lib_seedget = 105,
  lib_seedstk = 106,
  lib_seedlot = 107,
  lib_seedgrw = 108,
  lib_seedcon = 109,
  lib_seedjrn = 110,
  lib_boxpur = 111,
  // The host
  lib_torval = 120,
};

struct lib_entry {
  uint16_t id;       // lib_id
  const char *name;  // library name as callers spell it (compared case-blind, no extension)
  lib_kind kind;     // what it is
};

// The whole table, in id order. Kept inline so that every deliverable sees the same one.
inline constexpr lib_entry lib_table[] = {
    {lib_record, "record", lib_kind_runtime},
    {lib_screen, "screen", lib_kind_runtime},
    {lib_input, "input", lib_kind_runtime},
    {lib_get, "get", lib_kind_runtime},
    {lib_rptrun, "rptrun", lib_kind_runtime},
    {lib_printers, "printers", lib_kind_runtime},
    {lib_billing, "billing", lib_kind_module},
    {lib_boxinv, "_boxinv", lib_kind_module},
    {lib_ordering, "ordering", lib_kind_module},
    {lib_quote, "quote", lib_kind_module},
    {lib_ordbatch, "ordbatch", lib_kind_module},
    {lib_purchord, "purchord", lib_kind_module},
    {lib_purchinv, "purchinv", lib_kind_module},
    {lib_purbatch, "purbatch", lib_kind_module},
    {lib_journal, "journal", lib_kind_module},
    {lib_finstmt, "finstmt", lib_kind_module},
    {lib_job, "job", lib_kind_module},
    {lib_payroll, "payroll", lib_kind_module},
    {lib_paybatch, "paybatch", lib_kind_module},
    {lib_timecard, "timecard", lib_kind_module},
    {lib_rptforms, "rptforms", lib_kind_module},
    {lib_seedinv, "_seedinv", lib_kind_module},
    {lib_seedord, "_seedord", lib_kind_module},
    {lib_seedpur, "_seedpur", lib_kind_module},
    {lib_seedcnd, "_SEEDCND", lib_kind_module},
    {lib_seedmix, "_SEEDMIX", lib_kind_module},
    {lib_agronomy, "agronomy", lib_kind_module},
    {lib_nurslnk, "_nurslnk", lib_kind_module},
    {lib_rates, "rates", lib_kind_module},
    {lib_string, "string", lib_kind_outside},
    {lib_field, "field", lib_kind_outside},
    {lib_sysbase, "sysbase", lib_kind_outside},
    {lib_error, "error", lib_kind_outside},
    {lib_access, "access", lib_kind_outside},
    {lib_globals, "globals", lib_kind_outside},
    {lib_database, "database", lib_kind_outside},
    {lib_userprefs, "userprefs", lib_kind_outside},
    {lib_using, "using", lib_kind_outside},
    {lib_screenmods, "screenmods", lib_kind_outside},
    {lib_search, "search", lib_kind_outside},
    {lib_menu, "menu", lib_kind_outside},
    {lib_transact, "transact", lib_kind_outside},
    {lib_run, "run", lib_kind_outside},
    {lib_exchange, "exchange", lib_kind_outside},
    {lib_seqfiles, "seqfiles", lib_kind_outside},
    {lib_index, "index", lib_kind_outside},
    {lib_runtime, "runtime", lib_kind_outside},
    {lib_mouse, "mouse", lib_kind_outside},
    {lib_scriptfn, "scriptfn", lib_kind_outside},
    {lib_basic, "basic", lib_kind_outside},
    {lib_basicext, "basicext", lib_kind_outside},
    {lib_debug, "debug", lib_kind_outside},
    {lib_tooltip, "tooltip", lib_kind_outside},
    {lib_autokeys, "autokeys", lib_kind_outside},
    {lib_pipe, "pipe", lib_kind_outside},
    {lib_probe, "probe", lib_kind_outside},
    {lib_repost, "repost", lib_kind_outside},
    {lib_ledger, "ledger", lib_kind_outside},
    {lib_palette, "palette", lib_kind_outside},
    {lib_sitecode, "sitecode", lib_kind_outside},
    {lib_taxrate, "taxrate", lib_kind_outside},
    {lib_cardpay, "cardpay", lib_kind_outside},
    {lib_withhold, "withhold", lib_kind_outside},
    {lib_advisor, "advisor", lib_kind_outside},
    {lib_finrpt, "finrpt", lib_kind_outside},
    {lib_seedget, "_seedget", lib_kind_outside},
    {lib_seedstk, "_seedstk", lib_kind_outside},
    {lib_seedlot, "_seedlot", lib_kind_outside},
    {lib_seedgrw, "_SEEDGRW", lib_kind_outside},
    {lib_seedcon, "_SEEDCON", lib_kind_outside},
    {lib_seedjrn, "_seedjrn", lib_kind_outside},
    {lib_boxpur, "_boxpur", lib_kind_module},
    {lib_torval, "TORVAL", lib_kind_host},
};

inline constexpr uint32_t lib_table_count = sizeof(lib_table) / sizeof(lib_table[0]);
