// Mail of a report: the message written as an RFC 5322 file with the report attached (MIME,
// base64), then sent through the SMTP server the settings name, or handed to xdg-email.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <random>
#include <string>

#include "pdf_output.h"
#include "platform/win/process.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/error.h"
#include "rt/userprefs.h"

namespace {

// The buffer starts zeroed, so a setting that up_setting leaves unwritten comes back as "", which
// the callers treat as not set.
std::string setting(const char *key) {
  char v[512] = {};
  up_setting(nullptr, -1, key, v, sizeof v);
  return v;
}

std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  // The second search cannot fail here, as the first found a character that is neither blank nor
  // tab.
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Header values never carry a line end: a caption or an address holding one would start a
// header of its own.
std::string one_line(std::string s) {
  // Each CR and each LF becomes one blank, so the length stays the same: "a\r\nb" turns into "a",
  // two blanks and "b".
  for (char &c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

std::string base_name(const std::string &p) {
  const size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string now_rfc5322() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return buf;
}

// The right side of a Message-ID: the sender's domain, else this host's name, else a name
// that belongs to nobody. Only what a dot-atom may hold is kept.
std::string id_domain(const std::string &from) {
  std::string d;
  const size_t at = from.rfind('@');
  if (at != std::string::npos) d = from.substr(at + 1);
  if (d.empty()) {
    char host[256] = {};
    // One byte less than the buffer is offered, so the name stays terminated even when the host's
    // name is cut.
    if (gethostname(host, sizeof host - 1) == 0) d = host;
  }
  std::string out;
  for (char c : d)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') out += c;
  while (!out.empty() && out.front() == '.') out.erase(0, 1);
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out.empty() ? "vanta.invalid" : out;
}

// A Message-ID no other message has: the time, the process, a count and random bits.
std::string new_message_id(const std::string &from) {
  // Shared by all threads of the process, hence atomic. It keeps two messages apart that are made
  // in the same clock tick.
  static std::atomic<unsigned> count{0};
  std::random_device rd;
  char left[96];
  std::snprintf(
      left, sizeof left, "%llx.%x.%x.%08x%08x",
      static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count()),
      unsigned(getpid()), ++count, unsigned(rd()), unsigned(rd()));
  return std::string("<") + left + ".vanta@" + id_domain(from) + ">";
}

// What libcurl reads the message from.
struct upload {
  // Borrowed, not copied: the text must outlive the transfer.
  const std::string *text;
  size_t at = 0;
};

// libcurl calls this repeatedly while it sends. Each call hands over at most size * n bytes and
// moves the position on; once the text is used up it returns 0, which tells libcurl that the
// message is complete.
size_t read_message(char *buf, size_t size, size_t n, void *p) {
  auto *u = static_cast<upload *>(p);
  const size_t room = size * n, left = u->text->size() - u->at;
  const size_t take = std::min(room, left);
  std::memcpy(buf, u->text->data() + u->at, take);
  u->at += take;
  return take;
}

// curl_global_init has to come before the first handle and run once for the process, however many
// threads send mail.
std::once_flag curl_once;

// The dialogue with the server, read to name the recipient it refused: libcurl says only that
// a RCPT failed.
struct dialogue {
  std::string last_rcpt;  // the address of the last RCPT command sent
  std::string refused;    // the first address answered with an error
  std::string answer;     // that answer
};

int watch(CURL *, curl_infotype type, char *data, size_t size, void *p) {
  auto *d = static_cast<dialogue *>(p);
  // The data libcurl passes has no terminating zero, so the size must be used.
  const std::string line(data, size);
  if (type == CURLINFO_HEADER_OUT && line.rfind("RCPT TO:", 0) == 0) {
    const size_t a = line.find('<'), b = line.find('>');
    d->last_rcpt = a != std::string::npos && b != std::string::npos && b > a
                       ? line.substr(a + 1, b - a - 1)
                       : line.substr(8);
  } else if (type == CURLINFO_HEADER_IN && !d->last_rcpt.empty() && d->refused.empty() &&
             (line[0] == '4' || line[0] == '5')) {
    d->refused = d->last_rcpt;
    d->answer = line.substr(0, line.find_last_not_of("\r\n") + 1);
  } else if (type == CURLINFO_HEADER_IN) {
    d->last_rcpt.clear();  // an answer to the RCPT: taken
  }
  return 0;
}

// The mail server's settings and an address, as a valid header value: "" when the address
// holds a character no address may hold.
bool plain_address(const std::string &a) {
  if (a.empty() || a.find('@') == std::string::npos) return false;
  for (unsigned char c : a)
    if (c <= ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c >= 0x7F) return false;
  return true;
}

}  // namespace

namespace rpt {

// Three bytes become four digits of six bits each: "Man" is 0x4D616E, split into 19, 22, 5 and 46,
// which gives "TWFu". Lines hold 76 digits, that is 57 bytes of data, and end in CR LF. Empty data
// gives an empty string.
std::string base64_lines(const std::string &data) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out, line;
  size_t i = 0;
  auto put = [&](char c) {
    line += c;
    if (line.size() == 76) {
      out += line + "\r\n";
      line.clear();
    }
  };
  // Written as i + 2 < size because size - 2 would wrap around for data shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    // The casts through uint8_t keep a byte of 0x80 or more from being sign-extended over its
    // neighbours.
    const uint32_t v = uint32_t(uint8_t(data[i])) << 16 | uint32_t(uint8_t(data[i + 1])) << 8 |
                       uint8_t(data[i + 2]);
    for (int k = 18; k >= 0; k -= 6) put(digits[(v >> k) & 63]);
  }
  // One or two bytes are left over. The missing ones count as zero bits and "=" fills the group:
  // "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < data.size()) {
    uint32_t v = uint32_t(uint8_t(data[i])) << 16;
    if (i + 1 < data.size()) v |= uint32_t(uint8_t(data[i + 1])) << 8;
    put(digits[(v >> 18) & 63]);
    put(digits[(v >> 12) & 63]);
    put(i + 1 < data.size() ? digits[(v >> 6) & 63] : '=');
    put('=');
  }
  // A last line of exactly 76 digits was already written by put, so no blank line follows it.
  if (!line.empty()) out += line + "\r\n";
  return out;
}

// Builds the whole message in memory and sets *out only on success; false means that the
// attachment could not be read. With boundary, date and message_id given, the text depends on
// nothing but the message's fields and the attachment's bytes; otherwise clock, process and random
// values go in.
bool mail_compose(const mail_message &m, std::string *out) {
  std::ifstream in(m.attachment, std::ios::binary);
  if (!in) return false;
  const std::string data((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return false;
  // The boundary must not begin a line inside a part after "--". The attachment cannot cause that,
  // as base64 has no "-" among its digits.
  const std::string boundary =
      m.boundary.empty()
          ? "vanta-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())
          : m.boundary;
  std::string to;
  for (const std::string &r : m.recipients) to += (to.empty() ? "" : ", ") + one_line(r);
  std::string t;
  if (!m.from.empty()) t += "From: " + one_line(m.from) + "\r\n";
  if (!to.empty()) t += "To: " + to + "\r\n";
  t += "Subject: " + one_line(m.subject) + "\r\n";
  t += "Date: " + (m.date.empty() ? now_rfc5322() : m.date) + "\r\n";
  t += "Message-ID: " + (m.message_id.empty() ? new_message_id(m.from) : one_line(m.message_id)) +
       "\r\n";
  t += "MIME-Version: 1.0\r\n";
  // The empty line after this header ends the message's headers; each part below ends its own
  // headers in the same way.
  t += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  t += "--" + boundary + "\r\n";
  t += "Content-Type: text/plain; charset=windows-1252\r\n";
  t += "Content-Transfer-Encoding: 8bit\r\n\r\n";
  t += one_line(m.note) + "\r\n\r\n";
  std::string name = one_line(base_name(m.attachment));
  // The name goes between quotes in two headers, where a quote would end it early and a backslash
  // would escape the next character.
  for (char &c : name)
    if (c == '"' || c == '\\') c = '_';
  const bool pdf = name.size() > 4 && (name.compare(name.size() - 4, 4, ".pdf") == 0 ||
                                       name.compare(name.size() - 4, 4, ".PDF") == 0);
  t += "--" + boundary + "\r\n";
  t += std::string("Content-Type: ") + (pdf ? "application/pdf" : "text/html") + "; name=\"" +
       name + "\"\r\n";
  t += "Content-Transfer-Encoding: base64\r\n";
  t += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
  t += base64_lines(data);
  // The two trailing hyphens mark the end of the last part.
  t += "--" + boundary + "--\r\n";
  *out = std::move(t);
  return true;
}

// Returns the path of the new file, or "" on failure. Numbers run from 00001 to 99999 and the
// first free one is taken.
std::string mail_write_file(const std::string &folder, const std::string &text) {
  char name[32];
  for (int n = 1; n <= 99999; ++n) {
    std::snprintf(name, sizeof name, "/vanta_mail_%05d.eml", n);
    const std::string path = folder + name;
    // O_EXCL makes the test for a free number and the creation one step, so two processes cannot
    // take the same file and an existing message is never overwritten. Mode 0600 leaves it to its
    // owner alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a name already in use leads to the next number; another error, such as a missing
      // folder, would recur for each of them.
      if (errno == EEXIST) continue;
      return "";
    }
    size_t done = 0;
    // write may take less than it was offered, so the rest is offered again from where it stopped.
    while (done < text.size()) {
      const ssize_t k = write(fd, text.data() + done, text.size() - done);
      if (k <= 0) break;
      done += size_t(k);
    }
    // close is checked as well, because some file systems report a failed write only then.
    if (close(fd) != 0 || done != text.size()) {
      unlink(path.c_str());  // ours, made just now and left short
      return "";
    }
    return path;
  }
  return "";
}

std::vector<std::string> mail_split_addresses(const std::string &list) {
  std::vector<std::string> out;
  size_t a = 0;
  // The test allows a == size, reached after a trailing separator: substr is still valid there and
  // yields "", and the missing separator ends the loop.
  while (a <= list.size()) {
    const size_t b = list.find_first_of(",;", a);
    const std::string one =
        trim(list.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (!one.empty()) out.push_back(one);
    if (b == std::string::npos) break;
    a = b + 1;
  }
  return out;
}

mail_settings mail_settings_now() {
  mail_settings s;
  s.server = trim(setting("MAIL SERVER"));
  const std::string port = trim(setting("MAIL PORT"));
  // Text that is no number yields 0, which smtp_send replaces by port 25.
  if (!port.empty()) s.port = std::strtol(port.c_str(), nullptr, 10);
  const std::string tls = trim(setting("MAIL STARTTLS"));
  s.starttls = !tls.empty() && (tls[0] == 'Y' || tls[0] == 'y');
  s.from = trim(setting("MAIL FROM"));
  s.recipients = mail_split_addresses(setting("MAIL TO"));
  return s;
}

// Returns "" when the server took the message, else the reason as text to show. Addresses are put
// between brackets unchecked, so the caller must have passed them through plain_address.
std::string smtp_send(const mail_settings &s, const std::vector<std::string> &recipients,
                      const std::string &text) {
  std::call_once(curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL *c = curl_easy_init();
  if (!c) return "the mail library could not start";
  char error[CURL_ERROR_SIZE] = {};
  // A port outside 1 to 65535 falls back to 25.
  const std::string url =
      "smtp://" + s.server + ":" + std::to_string(s.port > 0 && s.port < 65536 ? s.port : 25);
  curl_slist *rcpt = nullptr;
  // curl_slist_append copies the string, so the temporary may go; the list itself must live until
  // the transfer is over.
  for (const std::string &r : recipients) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
  upload u{&text};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, rather than go on in
  // plain text.
  if (s.starttls) curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + s.from + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  // Every recipient must be taken (libcurl's default): one refused fails the whole message.
  curl_easy_setopt(c, CURLOPT_READFUNCTION, read_message);
  curl_easy_setopt(c, CURLOPT_READDATA, &u);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  dialogue talk;
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watch);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &talk);
  // Without the verbose option libcurl never calls the debug function, and no refused recipient
  // could be named.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  const CURLcode r = curl_easy_perform(c);
  long code = 0;
  // The code must be read before the cleanup, which ends the handle.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(c);
  if (r == CURLE_OK) return "";
  if (!talk.refused.empty()) return "the server refused " + talk.refused + " (" + talk.answer + ")";
  std::string why = error[0] ? error : curl_easy_strerror(r);
  if (code) why += " (server answered " + std::to_string(code) + ")";
  return why;
}

// The message file is written before anything is sent, so a failed delivery can point to it; it
// also stays after a success. True means that the server took the message or that the mail program
// ended with status 0.
bool mail_report(PWS *w, rpt_state *rs, const std::string &path) {
  if (rs->out_file > 0) {
    close(rs->out_file);
    // The mark keeps a later test for an open file from closing the same descriptor number again.
    rs->out_file = -1;
  }
  mail_settings s = mail_settings_now();
  std::vector<std::string> to = s.recipients;
  // Recipients are asked for only when this program sends the mail itself; without a server the
  // list may stay empty, and the message then has no To header.
  if (!s.server.empty() && to.empty()) {
    char answer[256] = {};
    if (!msg_input(0, "Send the report to (addresses separated by commas):", 0, 0, answer, "",
                   sizeof answer - 1))
      return false;  // cancelled: no mail
    to = mail_split_addresses(answer);
    if (to.empty()) return false;
  }
  for (const std::string &a : to)
    if (!plain_address(a)) {
      say(msg_plain, ("The report was not mailed: \"" + a + "\" is not a mail address.").c_str());
      return false;
    }
  mail_message m;
  m.from = s.from;
  m.recipients = to;
  m.subject = "Vanta Report";
  std::string caption = w ? w->screen_name : "";
  if (caption.size() > 90) caption.resize(90);
  m.note = "Quintera Vanta Report: " + caption;
  m.attachment = path;
  std::string text;
  if (!mail_compose(m, &text)) {
    say(msg_plain, ("The report was not mailed: " + path + " cannot be read.").c_str());
    return false;
  }
  // Trailing separators go because mail_write_file adds its own "/"; a lone "/" is kept as the
  // root folder.
  std::string folder = setting("EMAIL FOLDER");
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  if (folder.empty()) {
    char docs[4096];
    folder = win_special_folder(win_folder_documents, docs, sizeof docs) == win_ok ? docs : ".";
  }
  const std::string eml = mail_write_file(folder, text);
  if (eml.empty()) {
    say(msg_plain, ("The mail message cannot be written in " + folder + ".").c_str());
    return false;
  }
  if (!s.server.empty()) {
    if (!plain_address(s.from)) {
      // The sender goes into the server's dialogue as it is: only a plain address may.
      say(msg_plain,
          "The report was not mailed: the setting \"MAIL FROM\" names no sender address.");
      return false;
    }
    const std::string why = smtp_send(s, to, text);
    if (!why.empty()) {
      say(msg_plain,
          ("The report was not mailed: " + why + "\rThe message is kept in " + eml + ".").c_str());
      return false;
    }
    return true;
  }
  // No mail server: the desktop's mail program composes the message.
  const char *argv[] = {"xdg-email",    "--subject", "Vanta Report", "--body",
                        m.note.c_str(), "--attach",  path.c_str(),   nullptr};
  int pid = 0, status = 0;
  // The order matters: the wait needs the pid that the spawn sets, and the status means something
  // only after a successful wait.
  if (win_spawn(argv, &pid) != win_ok || win_process_wait(pid, 60000, &status) != win_ok ||
      status != 0) {
    say(msg_plain,
        ("The report was not mailed: the mail program could not be started.\rThe message is "
         "kept in " +
         eml + ".")
            .c_str());
    return false;
  }
  return true;
}

}  // namespace rpt
