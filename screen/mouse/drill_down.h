// Drill-down links: markup groups with a "DD=" item in a prompt line. While the mouse rests on
// one its text is highlighted; a press opens the screen of the document's type on that record,
// within the call, and restores the screen afterwards. "DO" links run one of a fixed list of
// actions. Links followed in a report are kept in its visited list.
#pragma once
#include <cstdint>

struct PWS;
struct rpt_state;

// The parts of a link value "address[,db[,prompt[,line[,rest]]]]".
struct dd_link_value {
  int64_t dma;       // record address (0: nothing to open)
  int32_t db;        // database number, 0 = the current one
  int32_t prompt;    // launch_prompt for the opened screen
  int32_t line;      // launch_line
  const char *rest;  // after the fourth comma, blanks skipped ("" when none)
};

// A "DO" action the link may ask for, checked before anything runs.
typedef void (*dd_do_fn)(const char *action, const char *argument);

// What a drill-down hands the screen it opens beside the work space's handoff_dma: the record's
// database and the document type it was resolved for, so that the opened program checks the
// record's kind and the user's right before it loads it.
struct dd_handover {
  int64_t dma;         // the record address
  int32_t db;          // its database
  char type[20];       // the resolved type (the screen's name)
  char link_type[20];  // the type the link named
};

extern "C" {

// Link hover: highlights the link under the mouse on line `line` of prompt `id` or takes the
// highlight down. Steps of standard_mouse.
void dd_link_hover(uint16_t id, int16_t line);
void dd_unhighlight();
// A press on an armed link: follows it (opens the document's screen, or runs a "DO" action).
void dd_drill_down();

// Parses a link value; 0 when the address field is missing or not a number.
int32_t dd_parse_value(const char *value, dd_link_value *out, char *rest_buf, int32_t rest_max);
// Resolves the screen for a link type and record (the type tests); out gets the screen name.
// *dma may be replaced by the record it points to. 0 when the type is not a document type.
int32_t dd_resolve_type(const char *type, int64_t *dma, int32_t db, char *out, int32_t max);
// Nonzero when type is one a "DD" link may open.
int32_t dd_type_allowed(const char *type);

// The visited list of a report state: adds entry (not twice, at most rpt_visited_max). 1 added.
int32_t dd_visit(rpt_state *state, uint64_t entry);
int32_t dd_visited(const rpt_state *state, uint64_t entry);

// "DO" links: the actions they may run. A command's first word (before blanks or ',') must
// be one of them (case-blind); unknown ones are refused with "?Unknown link action ...", and the
// rest is handed to the action as its argument. register adds or replaces one (fn null removes).
int32_t dd_register_do_action(const char *action, dd_do_fn fn);
// Runs a "DO" command through the list. 1 when an action ran.
int32_t dd_run_do(const char *command);

// What the screen opened by the last drill-down of the calling thread's work space was handed;
// the opened program reads it through its parent work space. Null when none.
const dd_handover *dd_current_handover(const PWS *parent);
// For the opened program's ini: 1 when child was opened by a drill-down and the handed record
// (its parent's handoff_dma) is of that kind (acc_rec_is); the program checks the user's right
// to the document itself before it loads it.
int32_t dd_handover_ok(const PWS *child, const char *kind);

}  // extern "C"
