// pick_list_demo: a pick list of 30 names in its window, for the real-window test. A feeder
// thread feeds the rows (the window shows them as they come) and then waits for the choice;
// the commands on the standard input take pictures and, headless, stand in for the user.
//
//   pick_list_demo --sdl | --headless
//
// Once every row is fed it prints "open WIDTH HEIGHT ROW_TOP ROW_HEIGHT". Commands, one a line:
//   key NAME          up, down, pgup, pgdn, home, end, enter, esc, space, or one character
//   click X Y         a left click at window point (X, Y); `double X Y` a double click
//   wheel up|down     a notch of the mouse wheel
//   shot PATH         the window as drawn once it has taken what came before, as a PNG
//   say TEXT          prints TEXT at once
// At the end of the input (a list still up is left) it prints "chose N" (the chosen row's
// address, 0 = none) and exits 0; 1 when the window did not open or a command failed.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "draw/colours.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "rt/database.h"
#include "screen/pick/pick_window.h"

namespace {

void feed(db_pick_block *b, std::atomic<bool> *fed, int64_t *chosen) {
  std::memset(b, 0, sizeof *b);
  b->flags = db_pick_setup;
  b->columns = 5;
  b->rows_shown = 12;
  const char *titles[] = {"ID No.", "", "Name", "City", "Balance"};
  const uint16_t widths[] = {80, 15, 200, 120, 90};
  const uint32_t attributes[] = {0x812, 0x12, 0x12, 0x12, 0x4882};
  for (int i = 0; i < 5; ++i) {
    b->titles[i] = titles[i];
    b->widths[i] = widths[i];
    b->attributes[i] = attributes[i];
  }
  std::strcpy(b->caption, "Names");
  db_pick_start(b);
  const char *cities[] = {"Ames", "Boone", "Cedar Falls", "Des Moines", "Eldora"};
  for (int i = 0; i < 30; ++i) {
    const std::string id = "N" + std::to_string(200 + i);
    const std::string name = "Name number " + std::to_string(i + 1);
    const std::string balance = std::to_string(100 + 37 * i) + ".00";
    b->texts[0] = id.c_str();
    b->texts[1] = i % 4 == 1 ? "{{s=24,v5,c=red}}*{{s=,v-5,c=}}" : "";
    b->texts[2] = name.c_str();
    b->texts[3] = cities[i % 5];
    b->texts[4] = balance.c_str();
    b->row_dma = 5000 + i;
    db_pick_add(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the window shows them meanwhile
  }
  *fed = true;
  b->flags |= db_pick_fed;
  b->row_dma = 0;
  db_pick_add(b);
  *chosen = b->row_dma;
}

uint16_t key_code(const std::string &name) {
  static const std::map<std::string, uint16_t> names = {
      {"up", ui_key_up},          {"down", ui_key_down},  {"pgup", ui_key_page_up},
      {"pgdn", ui_key_page_down}, {"home", ui_key_home},  {"end", ui_key_end},
      {"enter", ui_key_enter},    {"esc", ui_key_escape}, {"space", ' '}};
  auto it = names.find(name);
  if (it != names.end()) return it->second;
  return name.size() == 1 ? static_cast<uint8_t>(name[0]) : 0;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 2 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 2 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: pick_list_demo --sdl | --headless\n");
    return 2;
  }
  const int started = ui_init(sdl ? "sdl" : "headless");
  if (sdl && started != ui_ok) {
    std::fprintf(stderr, "no SDL display (%d)\n", started);
    return 1;
  }
  named_colours_install();
  pick_window_set_mode(pick_window_always);
  auto block = std::make_unique<db_pick_block>();
  std::atomic<bool> fed{false};
  int64_t chosen = 0;
  std::thread feeder(feed, block.get(), &fed, &chosen);

  ui_window *w = pick_window_of(block.get(), 10000);
  while (w && !fed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pick_window_view v = {};
  if (!w || pick_window_sync(w, &v) != ui_ok) {
    std::fprintf(stderr, "the list window did not open\n");
    return 1;
  }
  std::printf("open %d %d %d %d\n", v.width, v.height, v.row_top, v.row_height);
  std::fflush(stdout);

  int faults = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    in >> command;
    int x = 0, y = 0, rc = ui_ok;
    if (command == "key" && in >> what && key_code(what)) {
      rc = ui_queue_key(w, key_code(what), 0);
    } else if ((command == "click" || command == "double") && in >> x >> y) {
      rc = ui_queue_mouse(w, ui_mouse_left_down, x, y, 0);
      if (rc == ui_ok) rc = ui_queue_mouse(w, ui_mouse_left_up, x, y, 0);
      if (rc == ui_ok && command == "double") rc = ui_queue_mouse(w, ui_mouse_left_double, x, y, 0);
    } else if (command == "wheel" && in >> what && (what == "up" || what == "down")) {
      rc = ui_queue_mouse(w, what == "up" ? ui_mouse_wheel_up : ui_mouse_wheel_down, 100, 100, 0);
    } else if (command == "shot" && in >> what) {
      rc = pick_window_sync(w, &v);
      if (rc == ui_ok) rc = ui_screenshot_drawn(w, what.c_str());
    } else if (command == "say") {
      std::getline(in >> std::ws, what);
      std::printf("%s\n", what.c_str());
      std::fflush(stdout);
    } else if (!command.empty()) {
      rc = ui_err_invalid;
    }
    if (rc != ui_ok) {
      std::fprintf(stderr, "\"%s\" failed (%d)\n", line.c_str(), rc);
      ++faults;
    }
  }
  // A list still up when the commands run out is left, so that the feeder ends.
  if (ui_window *up = pick_window_of(block.get(), 0)) ui_queue_key(up, ui_key_escape, 0);
  feeder.join();
  std::printf("chose %lld\n", static_cast<long long>(chosen));
  std::fflush(stdout);
  ui_shutdown();
  return faults ? 1 : 0;
}
