// The screen the report programs' session tests start from: one NAME prompt, and function keys
// from F3 on that each run one program of the probe library.
#pragma once
#include <initializer_list>
#include <string>

inline std::string launcher_screen(int number, std::initializer_list<const char *> programs) {
  std::string s = "screen Launcher\nnumber " + std::to_string(number) + "\nlibraries probe\n";
  int key = 313;  // F3
  for (const char *p : programs) s += "when (key:" + std::to_string(key++) + ") probe," + p + "\n";
  return s + R"(prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
)";
}
