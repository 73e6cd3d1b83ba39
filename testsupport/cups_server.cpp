// Test support: a cupsd of the test's own (cups_server.h).
#include "cups_server.h"

#include <cups/cups.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs a private cupsd as a child process and talks to it as a CUPS client. The constructor lays
// out a folder, writes the configuration and the queues, spawns the server and polls until it
// lists as many queues as were asked for. Each later query opens its own short connection to
// address_, while printed output is read straight from the queue's file. The destructor stops the
// server before it deletes the folder.
extern char **environ;

namespace {

// A loopback port nobody listens on just now.
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port stays 0 in the zeroed address, so bind lets the kernel choose a free one and
  // getsockname reads it back. The socket is closed before returning so that cupsd can bind the
  // number; 0 is returned when either call fails.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

void write_text(const std::string &path, const std::string &text) {
  // The temporary stream is flushed and closed at the end of the statement, so the text is on file
  // before cupsd is spawned.
  std::ofstream(path) << text;
}

// A queue that passes what it gets to its device unchanged (gziptoany copies a document that
// is not compressed); a queue without one would print nothing into a file.
constexpr const char *pass_through_ppd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"VFILE.PPD\"\n"
    "*Manufacturer: \"Vanta\"\n*Product: \"(File)\"\n*ModelName: \"Vanta File\"\n"
    "*ShortNickName: \"Vanta File\"\n*NickName: \"Vanta File\"\n*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 gziptoany\"\n"
    "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n*OpenUI *PageSize: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: Letter\n"
    "*PageSize Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
    "*PageSize Legal: \"<</PageSize[612 1008]>>setpagedevice\"\n"
    "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *InputSlot: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n"
    "*DefaultInputSlot: Upper\n*InputSlot Upper: \"\"\n*InputSlot Lower: \"\"\n"
    "*CloseUI: *InputSlot\n*DefaultImageableArea: Letter\n"
    "*ImageableArea Letter: \"0 0 612 792\"\n*ImageableArea Legal: \"0 0 612 1008\"\n"
    "*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter: \"612 792\"\n*PaperDimension Legal: \"612 1008\"\n"
    "*PaperDimension A4: \"595 842\"\n";

http_t *connect_to(const std::string &address) {
  const size_t colon = address.rfind(':');
  return httpConnect2(address.substr(0, colon).c_str(), std::atoi(address.c_str() + colon + 1),
                      nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
}

}  // namespace

CupsServer::CupsServer(const std::vector<std::string> &queues) : CupsServer(queues, {}) {}

CupsServer::CupsServer(const std::vector<std::string> &queues,
                       const std::vector<std::string> &rejecting) {
  char name[] = "/tmp/vanta_cups_XXXXXX";
  // mkdtemp rewrites the X's in place, so the name must be a writable array. On failure folder_
  // stays empty and pid_ stays -1: running() is false and the destructor removes nothing.
  if (!mkdtemp(name)) return;
  folder_ = name;
  // mkdtemp creates the folder with mode 0700, which would shut out other users.
  chmod(name, 0755);  // the server's children run as lp
  const std::string root = folder_ + "/root";
  for (const char *sub : {"/root", "/root/ppd", "/spool", "/spool/tmp", "/cache", "/state", "/log"})
    std::filesystem::create_directories(folder_ + sub);
  const int port = free_port();
  address_ = "127.0.0.1:" + std::to_string(port);
  // PreserveJobHistory keeps finished jobs listed; last_job relies on it to find a job that has
  // already printed.
  write_text(root + "/cupsd.conf",
             "Listen 127.0.0.1:" + std::to_string(port) +
                 "\nLogLevel warn\nBrowsing No\nDefaultAuthType None\nWebInterface No\n"
                 "JobRetryLimit 0\nPreserveJobFiles No\nPreserveJobHistory Yes\n"
                 "<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
  // FileDevice Yes makes cupsd accept the file: device URIs written to printers.conf below.
  write_text(root + "/cups-files.conf",
             "ServerRoot " + root + "\nRequestRoot " + folder_ + "/spool\nTempDir " + folder_ +
                 "/spool/tmp\nCacheDir " + folder_ + "/cache\nStateDir " + folder_ +
                 "/state\nAccessLog " + folder_ + "/log/access_log\nErrorLog " + folder_ +
                 "/log/error_log\nPageLog " + folder_ +
                 "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n" +
                 // cupsd refuses to run its children as root.
                 (geteuid() == 0 ? "User lp\nGroup lp\nSystemGroup root\n" : ""));
  std::ostringstream printers;
  for (size_t i = 0; i < queues.size(); ++i) {
    write_text(root + "/ppd/" + queues[i] + ".ppd", pass_through_ppd);
    // The first queue becomes the server's default printer. A name that is only in rejecting has
    // no effect, because just the names in queues get an entry.
    printers << (i == 0 ? "<DefaultPrinter " : "<Printer ") << queues[i] << ">\nInfo " << queues[i]
             << " on a file\nDeviceURI file://" << output(queues[i]) << "\nState Idle\n"
             << (std::find(rejecting.begin(), rejecting.end(), queues[i]) == rejecting.end()
                     ? "Accepting Yes\n"
                     : "Accepting No\nReason Rejecting Jobs\n")
             << "Shared No\n"
             << (i == 0 ? "</DefaultPrinter>\n" : "</Printer>\n");
  }
  write_text(root + "/printers.conf", printers.str());
  const std::string conf = root + "/cupsd.conf", files = root + "/cups-files.conf";
  // -f keeps cupsd in the foreground, so pid_ is the server itself and stop can signal and reap
  // it.
  const char *argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  if (posix_spawnp(&pid_, "/usr/sbin/cupsd", nullptr, nullptr, const_cast<char **>(argv),
                   environ) != 0) {
    pid_ = -1;
    return;
  }
  // At most 200 tries with 50 ms between them, about 10 seconds plus the time spent connecting. An
  // answer counts only when the number of destinations matches the queues.
  for (int i = 0; i < 200 && !ready_; ++i) {
    if (http_t *http = connect_to(address_)) {
      cups_dest_t *dests = nullptr;
      const int n = cupsGetDests2(http, &dests);
      cupsFreeDests(n, dests);
      httpClose(http);
      ready_ = n == int(queues.size());
    }
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void CupsServer::stop() {
  // The check matters because kill with -1 would signal every process the user may signal. It also
  // makes a second stop do nothing.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits for the exit, so the server is gone before the destructor deletes its folder.
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  ready_ = false;
}

CupsServer::~CupsServer() {
  stop();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

bool CupsServer::wait_idle(int ms) const {
  // Counts only the sleeps: with ms = 100 the server is asked at 0, 50 and 100, and a busy answer
  // comes after 150 ms plus connection time.
  for (int waited = 0; waited <= ms; waited += 50) {
    if (http_t *http = connect_to(address_)) {
      cups_job_t *jobs = nullptr;
      const int n = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(n, jobs);
      httpClose(http);
      // A failed request gives -1, so it is retried and not taken for an idle server.
      if (n == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::map<std::string, std::string> CupsServer::last_job(const std::string &queue) const {
  std::map<std::string, std::string> out;
  http_t *http = connect_to(address_);
  if (!http) return out;
  cups_job_t *jobs = nullptr;
  const int n = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  // Job ids start at 1 and grow, so the highest is the newest job and 0 means the queue has none.
  int last = 0;
  for (int i = 0; i < n; ++i) last = std::max(last, jobs[i].id);
  cupsFreeJobs(n, jobs);
  if (last > 0) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://" + address_ + "/jobs/" + std::to_string(last);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "all");
    // cupsDoRequest frees the request itself; only the answer is left to delete.
    if (ipp_t *answer = cupsDoRequest(http, request, "/")) {
      for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
        // Skips the nameless separators between groups and the attributes outside the job group.
        if (!ippGetName(a) || ippGetGroupTag(a) != IPP_TAG_JOB) continue;
        char text[1024];
        ippAttributeString(a, text, sizeof text);
        out[ippGetName(a)] = text;
      }
      ippDelete(answer);
    }
  }
  httpClose(http);
  return out;
}

std::string CupsServer::printed(const std::string &queue) const {
  // When the file does not exist, the stream yields nothing and the result is empty.
  std::ifstream f(output(queue), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
