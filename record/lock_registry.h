// Lock registry: who holds a lock, for the workstations that find it taken. Slot 1 of each data
// database holds a record listing the keys held for four seconds or more, with their holders'
// user names and the minute of their last renewal; the lock-refresh thread of every process
// renews its own entries every four seconds and drops those nobody renewed for an hour.
#pragma once
#include <cstdint>

struct PWS;

// The registry record (one-of-a-kind slot 1), its entries as parallel element lists, newest
// first.
constexpr int16_t reg_slot = 1;
constexpr int16_t reg_field_entries = 1;  // 64-bit elements: lock keys; text elements: users
constexpr int16_t reg_field_stamps = 2;   // text elements: minute stamps in decimal

// Timing.
constexpr uint32_t reg_period_ms = 4000;     // between two passes of the thread
constexpr uint32_t reg_min_age_ms = 4000;    // a lock held this long is registered
constexpr int32_t reg_max_age_minutes = 60;  // an entry older than this is dropped

constexpr uint16_t reg_trace_thread = 669;  // function number of the thread's trace frame

extern "C" {

// The holder lookup (the wait message, TestLock): the user name (at most size - 1 characters)
// of the newest registry entry of key in db into name: 1, or 0 with name empty. It only reads:
// an empty or missing registry is never made from here.
int32_t lock_registry_holder(int16_t db, int64_t key, char *name, int32_t size);

// The lock-refresh thread.
//
// Starts it unless it runs (the first rcdlok of the process calls this through locking's
// services); caller is the work space of that rcdlok.
void lock_registry_start(PWS *caller);
// Ends it and waits for it; the next rcdlok starts it again. It also ends by itself once the
// global run state says the process is shutting down.
void lock_registry_stop();
int32_t lock_registry_running();  // 1 while the thread runs
// Passes the thread has completed since the process started.
uint32_t lock_registry_passes();
// Offers the holder lookup and the thread's start to locking (done when the library loads).
void lock_registry_install();

// Minute stamps: minutes since 1970-01-01 00:00 UTC, so that they never fall back.
int32_t lock_registry_stamp_of(int64_t unix_seconds);
int32_t lock_registry_minute_stamp();  // of the registry's clock, now

// Clocks and period, for tests. seconds: the calendar clock of the stamps (UTC seconds since
// 1970); ms: the interval clock compared with the lock table's entry times. Null restores the
// system clock; period 0 restores four seconds.
void lock_registry_set_clock(int64_t (*seconds)(), uint32_t (*ms)());
void lock_registry_set_period(uint32_t ms);

}  // extern "C"
