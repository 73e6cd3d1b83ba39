// Test support: PDF files read back with poppler's tools (pdf_tools.h).
#include "pdf_tools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

// Answers questions about a PDF by running a poppler tool and picking the answer out of what it
// prints or, for a picture, checking the file it writes. Each query hands a null-terminated
// argument vector to run_program, which collects standard output through a pipe. The page and
// resolution strings are named locals because the vector holds only their c_str() pointers, which
// must stay valid until the call returns.
extern char **environ;

std::string run_program(const char *const argv[], int *exit_code) {
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  pid_t pid = -1;
  const int rc =
      posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char *const *>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent drops its write end before reading: read reports end of file only once no write end
  // is open, so the loop below would otherwise never finish.
  close(out[1]);
  std::string text;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  }
  close(out[0]);
  int status = -1;
  // Waits only after the output is drained, since a child that fills the pipe blocks in its write
  // and cannot exit.
  if (rc == 0) waitpid(pid, &status, 0);
  // A failed start or a death by signal gives -1, distinct from a normal exit with 0.
  if (exit_code) *exit_code = rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

std::string pdf_page_text(const std::string &pdf, int page) {
  const std::string p = std::to_string(page);
  const char *argv[] = {"pdftotext", "-layout",   "-f", p.c_str(), "-l",
                        p.c_str(),   pdf.c_str(), "-",  nullptr};
  return run_program(argv);
}

int pdf_pages(const std::string &pdf) {
  int code = 0;
  const char *argv[] = {"pdfinfo", pdf.c_str(), nullptr};
  const std::string info = run_program(argv, &code);
  if (code != 0) return 0;
  const size_t at = info.find("Pages:");
  // Skips the six characters of "Pages:"; atoi passes over the padding, so "Pages:   12" gives 12.
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

std::string pdf_page_png(const std::string &pdf, int page, const std::string &prefix, int dpi) {
  const std::string p = std::to_string(page), r = std::to_string(dpi);
  // With -singlefile the tool adds just ".png" to the prefix and no page number, which matches the
  // name built below.
  const char *argv[] = {"pdftoppm", "-png", "-singlefile", "-r",        r.c_str(),      "-f",
                        p.c_str(),  "-l",   p.c_str(),     pdf.c_str(), prefix.c_str(), nullptr};
  int code = 0;
  run_program(argv, &code);
  const std::string png = prefix + ".png";
  return code == 0 && std::filesystem::exists(png) ? png : "";
}

std::vector<pdf_word> pdf_page_words(const std::string &pdf, int page) {
  const std::string p = std::to_string(page);
  const char *argv[] = {"pdftotext", "-bbox",     "-f", p.c_str(), "-l",
                        p.c_str(),   pdf.c_str(), "-",  nullptr};
  const std::string html = run_program(argv);
  std::vector<pdf_word> out;
  // Compiled once and kept; the groups follow the field order of pdf_word, with the text as the
  // fifth.
  static const std::regex word(
      // A word at the page's edge may stand a hair before it: "-0.000017".
      "<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\" xMax=\"(-?[0-9.]+)\" "
      "yMax=\"(-?[0-9.]+)\">([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    std::string text = (*it)[5];
    // The few entities poppler writes.
    for (const auto &[from, to] : {std::pair<const char *, const char *>{"&amp;", "&"},
                                   {"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&quot;", "\""},
                                   {"&apos;", "'"}})
      for (size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, std::char_traits<char>::length(from), to);
    out.push_back(
        {text, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  }
  return out;
}

bool pdf_page_size(const std::string &pdf, int page, double *width, double *height) {
  const std::string p = std::to_string(page);
  int code = 0;
  const char *argv[] = {"pdfinfo", "-f", p.c_str(), "-l", p.c_str(), pdf.c_str(), nullptr};
  const std::string info = run_program(argv, &code);
  if (code != 0) return false;
  // Given a page range, pdfinfo prints lines such as "Page    2 size: 612 x 792 pts", which yields
  // 612 and 792. The page number sits between spaces, so 1 does not match 11.
  const std::regex size("Page +" + p + " size: *([0-9.]+) x ([0-9.]+) pts");
  std::smatch m;
  if (!std::regex_search(info, m, size)) return false;
  *width = std::stod(m[1]);
  *height = std::stod(m[2]);
  return true;
}
