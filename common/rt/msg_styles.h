// Message-box styles: the one name of every bit of the flag word that msg_show, msg_show_at,
// msg_box_at, msg_ask, msg_choose, msg_input and msg_answer take, and the few words made of
// several bits that many callers pass. A bit is named here and nowhere else; callers build their
// flag words from these names only (tools/check_flags.py, run as a test, keeps it so).
//
// The error library reads msg_input_hidden and msg_help_box; the window box (host/host_dialog)
// reads msg_default_no and msg_input_hidden. Every other bit says what kind of box the caller
// asks for: it is kept with the message in the log (msg_log_flags), which tests read, and handed
// to the back-end untouched; the window box draws those boxes all alike.
#pragma once
#include <cstdint>

// The small code of an engine message (with msg_engine): which kind of failure it reports.
constexpr uint32_t msg_code1 = 0x1;       // code bit 1 (the file outgrew its high-water mark ...)
constexpr uint32_t msg_code2 = 0x2;       // code bit 2 (a file is reopened ...); alone: information
constexpr uint32_t msg_notice = 0x4;      // a notice: the user reads it and acknowledges it
constexpr uint32_t msg_caution = 0x10;    // a caution sign: go on with care
constexpr uint32_t msg_query = 0x20;      // a question sign
constexpr uint32_t msg_stop = 0x40;       // a stop sign: what was typed is refused
constexpr uint32_t msg_wide = 0x100;      // as wide as the window
constexpr uint32_t msg_typed = 0x200;     // an answer line the user types into
constexpr uint32_t msg_framed = 0x400;    // a framed box with its answer buttons
constexpr uint32_t msg_note = 0x800;      // a note about the entry in hand
constexpr uint32_t msg_letters = 0x1000;  // the answer is one of the letters offered
constexpr uint32_t msg_beep = 0x4000;     // sounds the bell as it comes up
constexpr uint32_t msg_capitals = 0x80000;     // the typed answer is taken in capitals
constexpr uint32_t msg_default_no = 0x100000;  // ask, choose: Enter gives the second answer (No)
constexpr uint32_t msg_wait = 0x200000;        // the box stays up while the work waits
constexpr uint32_t msg_engine = 0x800000;      // from the record engine: file and engine failures
constexpr uint32_t msg_account = 0x1000000;    // about the document's customer or account
constexpr uint32_t msg_plain = 0x2000000;      // a program's own message; with msg_engine: damage
constexpr uint32_t msg_repeat = 0x4000000;     // asked again until the answer is one offered
constexpr uint32_t msg_help = 0x20000000;      // the help window of the current prompt
constexpr uint32_t msg_choice = 0x40000000;    // choose: answers beyond yes and no are offered
// msg_input: echo '*', never log the answer (the error library and the window box read it).
constexpr uint32_t msg_input_hidden = 0x80000000;

// Words of several bits.
constexpr uint32_t msg_engine_fault = msg_engine | msg_notice;  // a file or engine failure
constexpr uint32_t msg_damage = msg_engine | msg_plain;         // damage found in data
constexpr uint32_t msg_refusal = msg_stop | msg_notice;         // a refused entry, acknowledged
constexpr uint32_t msg_yes_no = msg_framed | msg_query;         // a yes-or-no question
// A question whose yes gives work up ("Abandon your changes"): Enter says no.
constexpr uint32_t msg_ask_no = msg_default_no | msg_framed;
// msg_box_at with these flags: the help window of the current prompt.
constexpr uint32_t msg_help_box = msg_help | msg_note | msg_framed | msg_wide | msg_notice;
