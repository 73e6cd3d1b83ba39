// scriptc: checks the report programs of report-form files and reports every fault of them as
// file:line: text, nothing for a sound program. The $-references are resolved against a
// dictionary given as a text file (report/script/dictionary.h describes its lines).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/script/compiler.h"
#include "report/script/dictionary.h"
#include "report/script/runner.h"

namespace {

// Reads all arguments first, then takes the form files one by one: the program lines are cut out
// of the text, compiled for faults and, if asked for and free of faults, loaded and run. The
// dictionary is shared through a pointer set once around the whole loop, so a --dict given after a
// form still applies to it. A bad form does not stop the others; the exit status is the worst
// result met.
void usage() {
  std::fprintf(stderr,
               "usage: scriptc [--dict DICTIONARY] [--run [--label LABEL]] FORM...\n"
               "  Checks the report program of each report-form file (.R$G) and reports its\n"
               "  faults as file:line: text; prints nothing for a sound program.\n"
               "  --dict  the dictionary the $-references are resolved against, one entry a\n"
               "          line: field|FILE|FIELD|TYPE|LENGTH|NUMBER|MULTI,\n"
               "          index|FILE|NAME|NUMBER, relation|FILE|NAME|NUMBER,\n"
               "          prompt|SCREEN|LABEL|NUMBER\n"
               "  --run   runs each sound program (from LABEL with --label) and prints what it\n"
               "          prints; a run fault is reported as file: message\n"
               "  Exit status: 0 every program sound, 1 a fault found, 2 a file unreadable.\n");
}

// Gives false only when the file cannot be opened, leaving out as it was; an empty file gives true
// and an empty text.
bool read_file(const char *path, std::string *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// The faults of one form file, in line order; false when the file has no program part.
bool check(const std::string &text, std::vector<script::fault> *faults) {
  std::vector<script::form_line> lines;
  if (!script::form_program(text, &lines)) return false;
  script::unit u(script::unit_program);
  // Each line is passed with its number in the form file, so that a fault points into the file and
  // not into the program part.
  for (const script::form_line &l : lines) u.compile_line(1, l.text, l.number);
  // Closes the unit after its last line; the faults are taken only after this.
  u.finish();
  *faults = u.faults();
  // The sort compares lines alone, and being stable it keeps faults of the same line in the order
  // the unit gave them.
  std::stable_sort(faults->begin(), faults->end(),
                   [](const script::fault &a, const script::fault &b) { return a.line < b.line; });
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  script::text_dictionary dictionary;
  std::vector<const char *> forms;
  bool run = false;
  std::string label;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dict") == 0 && i + 1 < argc) {
      std::string text, fault;
      if (!read_file(argv[++i], &text)) {
        std::fprintf(stderr, "scriptc: cannot read the dictionary %s\n", argv[i]);
        return 2;
      }
      if (!dictionary.read(text, &fault)) {
        std::fprintf(stderr, "%s:%s\n", argv[i], fault.c_str() + 4);  // "line N: ..." -> "N: ..."
        return 2;
      }
    } else if (std::strcmp(argv[i], "--run") == 0) {
      run = true;
    } else if (std::strcmp(argv[i], "--label") == 0 && i + 1 < argc) {
      label = argv[++i];
    } else if (argv[i][0] == '-') {
      // Also reached by --dict or --label as the last argument, since their branches need a value
      // after them.
      usage();
      return 2;
    } else {
      forms.push_back(argv[i]);
    }
  }
  if (forms.empty()) {
    usage();
    return 2;
  }
  // The compiler and the runner get a pointer to this local object, so it has to outlive every
  // check and run below.
  script::set_dictionary(&dictionary);
  int status = 0;
  for (const char *path : forms) {
    std::string text;
    if (!read_file(path, &text)) {
      std::fprintf(stderr, "scriptc: cannot read %s\n", path);
      // 2 is the highest status and the other cases use max, so an unreadable file followed by a
      // faulty one still ends with 2.
      status = 2;
      continue;
    }
    std::vector<script::fault> faults;
    if (!check(text, &faults)) {
      std::printf(
          "%s:1: the form file holds no report program: expected the line "
          "\"{        }! *** Report code begins here. ***\"\n",
          path);
      status = std::max(status, 1);
      continue;
    }
    for (const script::fault &f : faults)
      std::printf("%s:%d: column %d: %s\n", path, f.line, f.column, f.text.c_str());
    if (!faults.empty()) status = std::max(status, 1);
    if (run && faults.empty()) {
      std::vector<script::form_line> lines;
      // The result needs no test: check() has already found the program part in this same text.
      script::form_program(text, &lines);
      std::string name = path;
      // The program's name is the file name without folder, cut at its first dot and in capitals:
      // forms/inv.new.R$G becomes INV.
      if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
      if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
      for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      script::program p;
      // A failed load skips the run. Without --label the label is empty.
      const bool ok = p.load(name, lines) && p.run(label);
      // Printed before the outcome is looked at, so output made ahead of a run fault still
      // appears, followed by the message.
      std::fputs(p.output().c_str(), stdout);
      if (!ok) {
        std::printf("%s: %s\n", path, p.message().c_str());
        status = std::max(status, 1);
      }
    }
  }
  // Takes the pointer back before the dictionary is destroyed at the end of main.
  script::set_dictionary(nullptr);
  return status;
}
