// Screen text reader: what a running screen's window shows, read back as text from the runs its
// surface keeps (platform/gfx/text_record.h), not from the prompt values: for every prompt shown
// its caption and each line it shows, as the user sees them, and the texts outside any prompt.
// The record must be on (gfx_text_record_enable; the session harness and the host turn it on)
// before the screen paints.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"

struct PWS;

// What one cell shows.
struct screen_cell_text {
  std::string text;  // Windows-1252, blanks at its ends left out; "" when nothing shows
  bool cut = false;  // characters of what was drawn there were clipped or painted away
};

// A prompt of the screen's current page.
struct screen_text_prompt {
  uint16_t number = 0;                  // prompt number
  std::string label;                    // its label; "" when it has none
  bool list = false;                    // a line prompt (several lines or a column of a group)
  screen_cell_text caption;             // inside its patch cell
  uint16_t top_line = 1;                // value line of the first row shown
  std::vector<screen_cell_text> lines;  // rows shown in its mask cell: lines[i] is line top + i
};

// Text that lies in no prompt's cells (captions drawn by the screen, titles, boxes).
struct screen_text_loose {
  std::string text;  // Windows-1252
  gfx_rect box;      // where it shows
  bool cut = false;
};

struct screen_text {
  std::vector<screen_text_prompt> prompts;  // in prompt-number order
  std::vector<screen_text_loose> outside;   // top to bottom, left to right
};

// Which texts: as the screen's surface holds them now (what `shot` pictures), or as its window
// last presented them (what a real window shows).
constexpr int screen_text_drawn = 0;
constexpr int screen_text_shown = 1;

// What screen_text_read says of a screen that has drawn nothing it could read: it has no window
// (none was made, or it went) and no live context of its own.
constexpr int screen_text_nothing = -2;

// Reads the screen's window (its hwnd; without one its window context). Read only while the
// screen waits for input. 0 when read; -1 for no screen or the record off; screen_text_nothing
// when the screen has nothing drawn to read (*out is then empty).
// cover: the place of a box put up over the screen (a message, a question); the texts inside it
// are read as loose texts, not as the prompts' under it.
int screen_text_read(PWS *screen, screen_text *out, int source = screen_text_drawn,
                     const gfx_rect *cover = nullptr);

// The prompt labelled label (case-blind), or null.
const screen_text_prompt *screen_text_find(const screen_text &t, const char *label);
// What line `line` (a value line; 1 for a plain prompt) of the prompt labelled label shows: ""
// when the prompt is not there or the line is not among the rows shown.
std::string screen_text_cell(const screen_text &t, const char *label, int line = 1);
// Whether that cell's text is cut (false when there is no such cell).
bool screen_text_cut(const screen_text &t, const char *label, int line = 1);

// The dump, one line per prompt and row: "LABEL LINE: text" for a line prompt, "LABEL: text"
// for a plain one ("#N" for a prompt without a label), " cut" before the colon for a cut cell,
// "LABEL caption: text" for a caption that shows, and "outside: text" for each loose text.
std::string screen_text_dump(const screen_text &t);
