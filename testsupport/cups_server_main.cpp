// test_cupsd: a print server of the test's own (cups_server.h) for the tests written in shell.
//   test_cupsd QUEUE... [--rejecting QUEUE...]
// (the queues after --rejecting are queues too, refusing every job)
// Says "address HOST:PORT" on its standard output once the server answers (or "not started" and
// ends with status 1), then takes one command a line from its standard input, each answered with
// one line: "stop" (the server stops; "stopped"), "idle" (waits until no job is left; "idle" or
// "busy"), "printed QUEUE" (the number of bytes the queue's device got). At the end of its input
// the server stops and its folder goes. "job QUEUE": the media, orientation-requested, copies
// and media-source of the queue's last job, as NAME=VALUE separated by blanks ("" when none).
#include <stdio.h>

#include <iostream>
#include <string>
#include <vector>

#include "cups_server.h"

int main(int argc, char **argv) {
  std::vector<std::string> queues, rejecting;
  bool rejects = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rejecting") {
      rejects = true;
      continue;
    }
    queues.push_back(a);
    if (rejects) rejecting.push_back(a);
  }
  if (queues.empty()) {
    std::cerr << "usage: test_cupsd QUEUE... [--rejecting QUEUE...]\n";
    return 2;
  }
  CupsServer cups(queues, rejecting);
  if (!cups.running()) {
    std::cout << "not started" << std::endl;
    return 1;
  }
  std::cout << "address " << cups.address() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "stop") {
      cups.stop();
      std::cout << "stopped" << std::endl;
    } else if (line == "idle") {
      std::cout << (cups.wait_idle() ? "idle" : "busy") << std::endl;
    } else if (line.rfind("job ", 0) == 0) {
      const auto job = cups.last_job(line.substr(4));
      std::string said;
      for (const char *name : {"media", "orientation-requested", "copies", "media-source"}) {
        const auto it = job.find(name);
        if (it == job.end()) continue;
        said += (said.empty() ? "" : " ") + std::string(name) + "=" + it->second;
      }
      std::cout << said << std::endl;
    } else if (line.rfind("printed ", 0) == 0) {
      std::cout << cups.printed(line.substr(8)).size() << std::endl;
    } else {
      std::cout << "no such command: " << line << std::endl;
    }
  }
  return 0;
}
