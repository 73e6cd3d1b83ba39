// The pole display's line settings as the serial port takes them.
#pragma once
#include <termios.h>

// Puts the "baud 0xFE parity 0xFE data bits 0xFE stop bits" settings into t, raw (the bytes
// pass as they are); a baud rate or data bits the port has not keep t's own.
void pos_line_settings(termios *t, const char *settings);
