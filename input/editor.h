// Field editor: the loop that `input` runs for an editable field. It waits for a key, turns it
// into an action through the key table, changes the value or moves the caret, repaints the
// field and repeats until an action ends the input with an exit code. It knows insert and
// overtype, right-aligned number entry, implied decimals, yes/no and time fields, the case
// rules, a selection over the lines of a list and a field that grows when its text outgrows it.
#pragma once
#include <cstdint>

struct PWS;
struct input_control;

// Action codes of edit_key and the edit operations besides the exit codes (1 to 59).
constexpr int32_t ed_refused = 0;         // refused: beep
constexpr int32_t ed_changed = 29;        // the value changed: repaint
constexpr int32_t ed_moved = 30;          // the caret moved: repaint
constexpr int32_t ed_type = 31;           // type the character in char_to_type
constexpr int32_t ed_nothing = 99;        // state changed, nothing to repaint
constexpr int32_t ed_none = -1;           // nothing to do
constexpr int32_t ed_no_selection = 255;  // internal: no selection to work on

// Exit codes the editor gives.
constexpr uint16_t ed_exit_next = 4;           // Tab, or the caret ran off the right
constexpr uint16_t ed_exit_previous = 5;       // Shift-Tab, or off the left
constexpr uint16_t ed_exit_exit_key = 13;      // a key of the exit-key list
constexpr uint16_t ed_exit_function_key = 14;  // a function key: end_key holds it
constexpr uint16_t ed_exit_help = 15;          // F1
constexpr uint16_t ed_exit_second_f1 = 33;     // F1 pressed twice: end_key 311
constexpr uint16_t ed_exit_aborted = 51;       // the input was aborted from outside

// Key codes the editor names.
constexpr uint16_t key_f1 = 311;
constexpr uint16_t key_mouse_idle = 510;
constexpr uint16_t key_mouse_move = 525;  // the pointer moved over the window

// Modifier word bits (work-space key_mods).
constexpr uint16_t key_mod_function = 0x20;  // the key is a function key

// Bits of the global option word (global_block::system_flags) the editor tests.
constexpr uint32_t ed_gopt_no_case = 0x20;          // no automatic capitals
constexpr uint32_t ed_gopt_quiet = 0x200;           // refusals do not beep
constexpr uint32_t ed_gopt_whole_numbers = 0x1000;  // implied decimals: whole-number style

// Where the editor takes its keys: getachar unless a source is set (tests, the host's own
// replay). The source returns the next key code and may set key_mods and key_code.
typedef uint16_t (*editor_key_source)(input_control *ic);

extern "C" {

// The loop
//
// Edits the field of ic in the work space until an action gives an exit code (ic->exit_code,
// ic->end_key). ic must have been prepared by `input` (attributes and work texts set).
void edit_field(input_control *ic, PWS *pws);
// The key table: the action for the key in the work space's mouse_code.
int32_t edit_key(input_control *ic, PWS *pws);
// Sets (null: clears) the source of keys of edit_field.
void editor_set_key_source(editor_key_source source);

// Edit operations, each -> an action code
int32_t type_char(input_control *ic, PWS *pws);
int32_t caret_left(input_control *ic, PWS *pws);
int32_t caret_right(input_control *ic, PWS *pws);
int32_t word_left(input_control *ic, PWS *pws);
int32_t word_right(input_control *ic, PWS *pws);
int32_t caret_home(input_control *ic, PWS *pws);
int32_t caret_end(input_control *ic, PWS *pws);
int32_t backspace_key(input_control *ic, PWS *pws);
int32_t delete_key(input_control *ic, PWS *pws);
int32_t delete_to_end(input_control *ic, PWS *pws);
int32_t clear_value(input_control *ic, PWS *pws);
int32_t toggle_insert(input_control *ic, PWS *pws);
int32_t show_prompt_help(input_control *ic, PWS *pws);
// 1 when ch may be typed by the block's allowed list (none or empty: anything), else 0.
int32_t char_allowed(int ch, const input_control *ic);

// Helpers the editor's files share
//
// The implied decimals of the block's options (0 when none).
int32_t editor_decimals(const input_control *ic);
// Sets the display caret and the fixed positions before it from the caret.
void editor_sync_display(input_control *ic, PWS *pws);
// Removes a selection that lies on the current line of this prompt from the value, the caret
// at its start: ed_changed, or ed_no_selection when there was none.
int32_t editor_remove_selection(input_control *ic, PWS *pws);
// A refusal's signal (MessageBeep(0)) unless the global option word keeps it quiet.
void editor_refusal_beep();

}  // extern "C"
