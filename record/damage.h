// Damage met while running: each damaged block of a database is told to the user once, in
// plain words, and counted, so that the host can end with a status that says errors were met.
#pragma once
#include <cstdint>
#include <string>

extern "C" {

// Damaged blocks reported since the process started (or since rec_damage_reset).
int32_t rec_damage_count();
void rec_damage_reset();

}  // extern "C"

// Shared by the engine's sources only.
//
// Tells the user, once per block at dma of database db, that `what` is damaged ("the index 2
// of the table NAMES (its block at byte 8192)", "the record of MLE 35636 of the table ITEMS"),
// naming the file as it is on disk and what to do; detail (may be empty) is the engine's own
// account, kept for whoever reads the log. -> true when this was the first report of that block.
bool rec_damage_report(int16_t db, int64_t dma, const std::string &what, const std::string &detail);
// Forgets what was told of db (its file was closed: another may come under the number).
void rec_damage_forget(int16_t db);
