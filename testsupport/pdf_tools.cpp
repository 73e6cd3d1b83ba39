// Test support: PDF files read back with poppler's tools (pdf_tools.h).
#include "pdf_tools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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
  close(out[1]);
  std::string text;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  }
  close(out[0]);
  int status = -1;
  if (rc == 0) waitpid(pid, &status, 0);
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
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

std::string pdf_page_png(const std::string &pdf, int page, const std::string &prefix, int dpi) {
  const std::string p = std::to_string(page), r = std::to_string(dpi);
  const char *argv[] = {"pdftoppm", "-png", "-singlefile", "-r",        r.c_str(),      "-f",
                        p.c_str(),  "-l",   p.c_str(),     pdf.c_str(), prefix.c_str(), nullptr};
  int code = 0;
  run_program(argv, &code);
  const std::string png = prefix + ".png";
  return code == 0 && std::filesystem::exists(png) ? png : "";
}
