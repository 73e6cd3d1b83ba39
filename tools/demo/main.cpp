// demo_company: makes the demo company's folder from its text sources.
//
//   demo_company [--replace] [--lib LIBRARIES] SOURCES FOLDER
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/rt/error.h"
#include "tools/demo/demo_company.h"

// Exits with 2 when the arguments are wrong, 1 when reading the sources or making the folder
// fails, and 0 on success. Faults go to stderr, so stdout carries just the closing summary.
int main(int argc, char **argv) {
  bool replace = false;
  const char *libraries = nullptr;
  std::vector<const char *> plain;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--replace") == 0)
      replace = true;
    else if (std::strcmp(argv[i], "--lib") == 0 && i + 1 < argc)
      libraries = argv[++i];
    else if (argv[i][0] == '-')
      plain.clear(), plain.resize(3);  // an unknown option: show the usage
    else
      plain.push_back(argv[i]);
  }
  // An unknown option leaves three entries in plain, and later arguments can only add to them or
  // reset them to three, so the count never gets back to two. A --lib with no value after it ends
  // up here the same way.
  if (plain.size() != 2) {
    std::fprintf(stderr,
                 "usage: demo_company [--replace] [--lib LIBRARIES] SOURCES FOLDER\n"
                 "  SOURCES  folder of the company's text sources (data/demo, data/demo/seed)\n"
                 "  FOLDER   the company folder to make; --replace remakes an existing one\n"
                 "  --lib    folder of the product library a company carries (its `library`\n"
                 "           line; the seed company's is <build>/data/lib/seed)\n");
    return 2;
  }
  demo::company c;
  if (libraries) c.library_folder = libraries;
  std::vector<std::string> errors;
  // Faults are gathered in a list and printed together, and make_company is not reached, so bad
  // sources leave FOLDER untouched.
  if (!demo::read_sources(plain[0], &c, &errors)) {
    for (const std::string &e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  std::string error;
  if (!demo::make_company(c, plain[1], replace, &error)) {
    std::fprintf(stderr, "demo_company: %s\n", error.c_str());
    // The engine's notes of file growth (flags 0x800006) are for its log, not for the user.
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (msg_log_flags(i) != 0x800006) std::fprintf(stderr, "  %s\n", msg_log_text(i));
    return 1;
  }
  // Counts the rows held in c, not records read back from the finished folder.
  size_t rows = 0;
  for (const demo::table &t : c.tables) rows += t.rows.size();
  std::printf("%s: company %s, %zu settings, %zu tables with %zu records\n", plain[1],
              c.name.c_str(), c.settings.size(), c.tables.size(), rows);
  return 0;
}
