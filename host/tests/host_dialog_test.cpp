// The window's question box: what each key does to a question, a choice and a typed answer,
// and that a hidden answer typed in the box leaves the log without it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_dialog.h"
#include "platform/ui/keys.h"
#include "rt/error.h"
#include "testsupport/script_guard.h"

namespace {

// One row of the table: the box to put up, the keys to press and the state expected afterwards.
// Rows are aggregate initialised by position, so a new field belongs at the end with a default, as
// typed and field have; the shorter rows leave those two out.
struct Case {
  const char *what;
  msg_kind kind;
  const char *text;
  // Characters the field takes, matched without regard to case but kept as typed: with "YESNO" the
  // keys Y x 1 e s leave "Yes". Empty sets no such limit on an input.
  const char *allowed;
  int32_t max;
  uint32_t flags;
  const char *start;  // the field's text before the box
  std::vector<uint16_t> keys;
  // Needed beside result, because 0 stands for a No, a cancel and a closed message as well as for
  // a box still waiting.
  bool done;
  // An ask gives 1 or 0, a choice the capital letter's code ('s' gives 'S') and an input 1 once
  // its text is taken.
  int32_t result;
  const char *typed = nullptr;  // input: the answer taken; null = not checked
  const char *field = nullptr;  // input: the field as shown; null = not checked
};

// Builds the request a message call would make and feeds it the row's keys with no window
// involved. The answer buffer ends with this call, so the checks read the text from the returned
// box.
host_dialog run(const Case &c) {
  std::string answer(static_cast<size_t>(c.max) + 1, '\0');
  // Copies at most max characters into max + 1 zeroed bytes, so the last zero stays and the text
  // is terminated even when start fills the field.
  std::strncpy(answer.data(), c.start, static_cast<size_t>(c.max));
  msg_request r{};
  r.kind = c.kind;
  r.flags = c.flags;
  r.text = c.text;
  r.allowed = c.allowed;
  r.answer = answer.data();
  r.max = c.max;
  host_dialog d = host_dialog_for(r);
  // Stops at the key that ends the box; keys listed after it are not delivered.
  for (uint16_t k : c.keys)
    if (host_dialog_key(&d, k)) break;
  return d;
}

constexpr uint16_t enter = ui_key_enter, esc = ui_key_escape, bs = ui_key_backspace;
const char void_question[] = "V = Void, D = Delete, Q = Quit";

TEST(HostDialog, EachKeyAnswersTheBoxAsItsKindTakesIt) {
  // With max 1 and a set of letters the letter itself ends the box, and a new one replaces the
  // preset: "S" then f gives "f". Longer fields wait for Enter and edit what is there: "old",
  // Backspace, x gives "olx". A hidden field does not start from the old text, so s e c over "old"
  // gives "sec".
  const Case cases[] = {
      {"ask: Y is yes", msg_kind_ask, "Abandon your changes", "", 0, 0, "", {'Y'}, true, 1},
      {"ask: y is yes", msg_kind_ask, "Abandon your changes", "", 0, 0, "", {'y'}, true, 1},
      {"ask: N is no", msg_kind_ask, "Abandon your changes", "", 0, 0, "", {'n'}, true, 0},
      {"ask: Enter is the default, yes", msg_kind_ask, "Print now", "", 0, 0, "", {enter}, true, 1},
      {"ask: Enter keeps the work where No is the default",
       msg_kind_ask,
       "Abandon your changes",
       "",
       0,
       0x100400,
       "",
       {enter},
       true,
       0},
      {"ask: Y still gives it up",
       msg_kind_ask,
       "Abandon your changes",
       "",
       0,
       0x100400,
       "",
       {'y'},
       true,
       1},
      {"ask: Esc is no", msg_kind_ask, "Print now", "", 0, 0, "", {esc}, true, 0},
      {"ask: other keys wait", msg_kind_ask, "Print now", "", 0, 0, "", {'x', '1', 315}, false, 0},
      {"choose: an offered letter is its code",
       msg_kind_choose,
       "A = All, S = Some",
       "",
       0,
       0,
       "",
       {'s'},
       true,
       'S'},
      {"choose: a letter not offered waits",
       msg_kind_choose,
       "A = All, S = Some",
       "",
       0,
       0,
       "",
       {'b'},
       false,
       0},
      {"choose: Esc is no", msg_kind_choose, "A = All, S = Some", "", 0, 0, "", {esc}, true, 0},
      {"choose: Y is yes", msg_kind_choose, "Recompute amounts", "", 0, 0, "", {'y'}, true, 1},
      {"void letter: V is taken at once",
       msg_kind_input,
       void_question,
       "VDQ",
       1,
       0,
       "",
       {'v'},
       true,
       1,
       "v",
       "v"},
      {"void letter: a letter outside the set waits",
       msg_kind_input,
       void_question,
       "VDQ",
       1,
       0,
       "",
       {'x'},
       false,
       0,
       "",
       ""},
      {"void letter: Esc cancels", msg_kind_input, void_question, "VDQ", 1, 0, "", {esc}, true, 0},
      {"destination letter: a letter typed replaces the one preset",
       msg_kind_input,
       " Send Report To: *",
       "FPS",
       1,
       0,
       "S",
       {'f'},
       true,
       1,
       "f"},
      {"destination letter: Enter takes the preset",
       msg_kind_input,
       " Send Report To: *",
       "FPS",
       1,
       0,
       "S",
       {enter},
       true,
       1,
       "S"},
      {"input: Enter takes the text",
       msg_kind_input,
       "File now (YES/NO)",
       "YESNO",
       3,
       0,
       "",
       {'Y', 'E', 'S', enter},
       true,
       1,
       "YES",
       "YES"},
      {"input: not allowed characters are not taken",
       msg_kind_input,
       "File now (YES/NO)",
       "YESNO",
       3,
       0,
       "",
       {'Y', 'x', '1', 'e', 's', enter},
       true,
       1,
       "Yes",
       nullptr},
      {"input: no more than max",
       msg_kind_input,
       "File now (YES/NO)",
       "YESNO",
       3,
       0,
       "",
       {'N', 'O', 'N', 'O', enter},
       true,
       1,
       "NON",
       nullptr},
      {"input: Backspace takes the last character off",
       msg_kind_input,
       "Name",
       "",
       10,
       0,
       "",
       {'a', 'b', bs, 'c', enter},
       true,
       1,
       "ac",
       nullptr},
      {"input: Backspace on an empty field does nothing",
       msg_kind_input,
       "Name",
       "",
       10,
       0,
       "",
       {bs, 'z', enter},
       true,
       1,
       "z",
       nullptr},
      {"input: starts from the field's text",
       msg_kind_input,
       "Name",
       "",
       10,
       0,
       "old",
       {bs, 'x', enter},
       true,
       1,
       "olx",
       nullptr},
      {"input: Esc cancels", msg_kind_input, "Name", "", 10, 0, "", {'a', esc}, true, 0},
      {"hidden input: shown as stars",
       msg_kind_input,
       "Password",
       "",
       10,
       msg_input_hidden,
       "old",
       {'s', 'e', 'c'},
       false,
       0,
       "sec",
       "***"},
      {"message: Enter closes it",
       msg_kind_show,
       "Invoice filed",
       "",
       0,
       0,
       "",
       {'x', enter},
       true,
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const host_dialog d = run(c);
    EXPECT_EQ(d.done, c.done);
    EXPECT_EQ(d.result, c.result);
    // A null here means not checked, and comparing a string with a null pointer is undefined.
    if (c.typed) {
      EXPECT_EQ(d.typed, c.typed);
    }
    if (c.field) {
      EXPECT_EQ(host_dialog_field(d), c.field);
    }
    // Holds in every state, for finished boxes as well as waiting ones.
    EXPECT_FALSE(host_dialog_hint(d).empty());
  }
}

// A back-end typing keys into the box's logic, as the window's keys would be.
std::vector<uint16_t> typed_keys;
// Takes its keys from typed_keys, since a back-end receives nothing but the request; each question
// needs the list set beforehand.
int32_t typing_backend(msg_request *r) {
  host_dialog d = host_dialog_for(*r);
  for (uint16_t k : typed_keys)
    if (host_dialog_key(&d, k)) break;
  // The caller's buffer is written only when the answer is taken, so a cancel leaves it alone. The
  // copy has no bound of its own: it relies on the box stopping at max characters and on buffers
  // of max + 1 bytes, such as 16 for 15.
  if (d.result && r->answer) std::strcpy(r->answer, d.typed.c_str());
  return d.result;
}

TEST(HostDialog, AHiddenAnswerTypedInTheWindowIsNeverLogged) {
  ScriptGuard guard;
  msg_set_backend(typing_backend);
  typed_keys = {'s', 'e', 'c', 'r', 'e', 't', enter};
  char answer[16] = "";
  EXPECT_EQ(msg_input(msg_input_hidden, "Password", 0, 0, answer, "", 15), 1);
  EXPECT_STREQ(answer, "secret");
  // A second, open question shows that typed answers do reach the log, so the empty first entry
  // comes from the hidden flag.
  typed_keys = {'V'};
  char letter[2] = "";
  EXPECT_EQ(msg_input(0x100400, void_question, 0, 0, letter, "VDQ", 1), 1);
  // Done before the ASSERT, which leaves the test at once when it fails and would skip a later
  // reset.
  msg_set_backend(nullptr);
  ASSERT_EQ(msg_log_count(), 2);
  EXPECT_STREQ(msg_log_answer(0), "");
  EXPECT_STREQ(msg_log_answer(1), "V");
  // Searches the message texts too, in both entries, as the answer could leak there instead.
  for (int32_t i = 0; i < msg_log_count(); ++i)
    EXPECT_EQ(std::string(msg_log_text(i)).find("secret"), std::string::npos);
}

TEST(HostDialog, AQuestionFromAThreadWithoutAWindowGoesOnAsHeadless) {
  ScriptGuard guard;
  msg_set_backend(host_dialog_backend);
  msg_script_answer("Y");
  EXPECT_EQ(msg_ask(0, "Print now", 0, 0), 1);  // the script first
  char answer[4] = "";
  msg_script_answer("NO");
  // The 1 says that an answer was taken, whatever it says; the text itself is "NO".
  EXPECT_EQ(msg_input(0, "File now (YES/NO)", 0, 0, answer, "YESNO", 3), 1);
  EXPECT_STREQ(answer, "NO");
  msg_show(0, "Done");  // a message with no box to go in is only logged
  // Nothing scripted and no window: as headless, a loud failure.
  EXPECT_EQ(msg_ask(0, "Quit anyway", 0, 0), 0);
  msg_set_backend(nullptr);
  // Exactly one: the two scripted answers and the plain message count as no failure, only the
  // unanswered question does.
  EXPECT_EQ(guard.take_failures().size(), 1u);
  // The question is logged even though nobody answered it.
  EXPECT_GE(msg_log_find("Quit anyway"), 0);
}

}  // namespace
