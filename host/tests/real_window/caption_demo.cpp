// A screen whose program sets the window's caption when it starts, in the host's window:
// caption_demo --sdl|--headless FOLDER CAPTION. Prints "open" once the screen waits for input,
// then waits for its standard input to end and stops the host.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "common/library_ids.h"
#include "host/session.h"
#include "rt/error.h"
#include "rt/menu.h"
#include "rt/sysbase.h"

namespace {

int32_t set_caption(const char *argument) {
  menu_set_caption(argument);
  return 0;
}
const sb_export exports[] = {{1, "set_caption", set_caption}};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: caption_demo --sdl|--headless FOLDER CAPTION\n");
    return 2;
  }
  const bool sdl = std::strcmp(argv[1], "--sdl") == 0;
  const std::string source = std::string(R"(screen Captioned
number 9330
when (sn) probe,set_caption )") +
                             argv[3] + R"(
prompt NOTE
  text "Note"
  patch 10 10 40 18
  picture "*****"
  mask 60 10 60 18
)";
  if (sb_register_exports(lib_probe, "probe", exports, 1) != sb_ok) return 3;
  const char *sources[] = {source.c_str()};
  if (session_make_company(argv[2], "ACME", sources, 1) != session_ok) {
    std::fprintf(stderr, "company: %s\n", msg_log_text(0));
    return 3;
  }
  session_options o{};
  o.company = argv[2];
  o.backend = sdl ? "sdl" : "headless";
  session *s = nullptr;
  if (session_start(&o, &s) != session_ok) {
    std::fprintf(stderr, "start: %s\n", msg_log_text(0));
    return 4;
  }
  PWS *w = nullptr;
  if (session_open(s, "CAPTIONED", &w) != session_ok) {
    std::fprintf(stderr, "open: %s\n", msg_log_text(0));
    session_stop(s);
    return 5;
  }
  char shown[menu_caption_max + 1];
  std::printf("open %s\n", menu_caption(shown, menu_caption_max));
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return session_stop(s) == 0 ? 0 : 6;
}
