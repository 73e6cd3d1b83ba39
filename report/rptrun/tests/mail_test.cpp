// Mail of a report: base64 and the message's headers; a report mailed as a PDF to a real SMTP
// server on loopback (aiosmtpd, started here on a free port) arrives with its attachment whole;
// a refused recipient is said by name and the message file stays; without a mail server the
// report goes to xdg-email by its argument list.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../pdf_output.h"
#include "pdf_fixture.h"
#include "rt/error.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/script_guard.h"

// Checks the mailing of a report on two levels: the mail_text tests call rpt::base64_lines and
// rpt::mail_compose directly, while the mail fixture runs a whole report. There the settings go in
// with up_store_set, rpt_setup("E") fixes the output path and flags in rs, and statement() prints
// the pages and ends the report, which is when the mail goes out. Results are read back from
// files: what the server took in received_, the message files in mails_. Order matters: settings
// must be stored before rpt_setup, and msg_log_clear comes before statement so that said() counts
// messages of the sending alone.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error. smtp_server builds on
// this, but a test comparing two files must first make sure that one of them has content.
std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The SMTP server: each message it takes is kept as msgN.eml and its attachment, decoded, as
// msgN.bin; the address given as refused is answered 550.
constexpr char server_script[] = R"(
import asyncio, email, email.policy, os, sys
from aiosmtpd.smtp import SMTP
folder, refused = sys.argv[1], sys.argv[2]
class Keep:
    async def handle_RCPT(self, server, session, envelope, address, options):
        if address == refused:
            return '550 5.1.1 <%s>: no such mailbox' % address
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(folder) if f.endswith('.eml')])
        base = os.path.join(folder, 'msg%d' % n)
        with open(base + '.eml', 'wb') as f: f.write(envelope.original_content)
        msg = email.message_from_bytes(envelope.original_content)
        for part in msg.walk():
            if part.get_filename():
                with open(base + '.bin', 'wb') as f: f.write(part.get_payload(decode=True))
        with open(base + '.to', 'w') as f: f.write(','.join(envelope.rcpt_tos))
        # What a strict reader finds wrong with the message: its defects, part by part.
        strict = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        with open(base + '.defects', 'w') as f:
            for part in strict.walk():
                for d in part.defects: f.write(type(d).__name__ + '\n')
                for k, v in part.items():
                    for d in getattr(v, 'defects', ()): f.write(k + ': ' + type(d).__name__ + '\n')
            f.write('Message-ID: ' + str(strict.get('Message-ID', '')) + '\n')
        return '250 OK'
async def orphaned():
    # The test that started it may end without stopping it: it goes with its parent.
    parent = os.getppid()
    while os.getppid() == parent:
        await asyncio.sleep(0.2)
    os._exit(0)
async def main():
    asyncio.get_running_loop().create_task(orphaned())
    loop = asyncio.get_running_loop()
    srv = await loop.create_server(lambda: SMTP(Keep()), '127.0.0.1', 0)
    port = srv.sockets[0].getsockname()[1]
    with open(os.path.join(folder, 'port.tmp'), 'w') as f: f.write(str(port))
    os.rename(os.path.join(folder, 'port.tmp'), os.path.join(folder, 'port'))
    await srv.serve_forever()
asyncio.run(main())
)";

// aiosmtpd on loopback for the scope of a test.
class smtp_server {
 public:
  // Starts the server and returns once it has published its port, or with port 0 if that did not
  // happen. The script writes port.tmp and renames it to port, so a port file that exists is
  // complete.
  smtp_server(const TempFolder &folder, const std::string &refused) : folder_(folder) {
    const std::string script = folder.file("server.py");
    // The unnamed stream is closed at the end of this statement, so the script is wholly on disk
    // before Python opens it.
    std::ofstream(script) << server_script;
    // The distribution's Python is the one its aiosmtpd package is for.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The array borrows the strings' memory, so python and script must be named variables that
    // live past the spawn. The cast is needed because posix_spawnp takes char pointers that are
    // not const.
    const char *argv[] = {python.c_str(), script.c_str(), folder.path(), refused.c_str(), nullptr};
    // After a failed spawn the value of pid_ is not specified, so it is set to 0, which the wait
    // below and the destructor take as no process.
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
      pid_ = 0;
    // Waits at most 1000 times 10 ms, about ten seconds, and not at all if no process was started.
    for (int i = 0; pid_ && i < 1000 && !fs::exists(folder.file("port")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With no port file the text is empty and atoi gives 0, which serve() reports as a server that
    // did not start.
    port_ = std::atoi(contents(folder.file("port")).c_str());
  }
  ~smtp_server() {
    // Needed because kill with pid 0 would signal the whole process group, the test program
    // included.
    if (!pid_) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Collects the child so that no zombie stays, and makes sure that it has stopped writing into
    // the folder before the folder goes.
    waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }
  // Messages are numbered from 0 in order of arrival. The server writes its files for a message
  // before it answers 250, so once the sender has that answer they can be read without waiting. A
  // message that did not come reads as an empty string.
  std::string got(int n, const char *ext) const {
    return contents(folder_.file("msg" + std::to_string(n) + ext));
  }

 private:
  // Borrowed, so the folder must outlive the server. The tests pass received_, a fixture member,
  // to a server that is local to the test body.
  const TempFolder &folder_;
  pid_t pid_ = 0;
  int port_ = 0;
};

class mail : public pdf_env {
  ScriptGuard guard_;

 protected:
  // The base goes first because it loads the settings store that is written to here. No mail
  // server is set at this point: a test that wants one calls serve().
  void SetUp() override {
    pdf_env::SetUp();
    ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "EMAIL FOLDER", mails_.path()), up_ok);
  }
  // A failed ASSERT in here leaves this helper but not the test that called it, so after a server
  // that did not start, further failures follow from the missing settings.
  void serve(int port, const char *to) {
    ASSERT_GT(port, 0) << "the SMTP server did not start";
    ASSERT_EQ(up_store_set(nullptr, "MAIL SERVER", "127.0.0.1"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "MAIL PORT", std::to_string(port).c_str()), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "MAIL FROM", "reports@vanta.test"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "MAIL TO", to), up_ok);
  }
  // The message files written.
  std::vector<std::string> written() const {
    std::vector<std::string> out;
    // The order of a directory listing is not specified, so written()[0] may be used only after
    // the size was asserted to be 1.
    for (const auto &f : fs::directory_iterator(mails_.path())) out.push_back(f.path());
    return out;
  }
  // Two folders, so that the files the report writes and those the server keeps are counted apart.
  TempFolder mails_, received_;
};

TEST(mail_text, Base64IsInLinesOf76) {
  struct Case {
    std::string in, out;
  };
  // The rows with one, two and three bytes cover two, one and no padding signs. The binary row
  // needs its explicit length, since a C string would end at the leading zero byte: 00 FF FE
  // splits into the six-bit values 0, 15, 63 and 62, which are A, P, / and +.
  const Case cases[] = {{"", ""},
                        {"f", "Zg==\r\n"},
                        {"fo", "Zm8=\r\n"},
                        {"foo", "Zm9v\r\n"},
                        {"foob", "Zm9vYg==\r\n"},
                        {std::string("\0\xff\xfe", 3), "AP/+\r\n"},
                        {std::string(57, 'a'), std::string(19, 'x') + "\r\n"}};
  for (const Case &c : cases) {
    const std::string b = rpt::base64_lines(c.in);
    // The row of 57 bytes is checked by length: 57 / 3 * 4 = 76 characters, and CR LF makes 78.
    // With a 58th byte the first line must still break at 76 and the rest go to a second line.
    if (c.in.size() == 57) {
      EXPECT_EQ(b.size(), 78u) << "57 bytes fill one line of 76";
      EXPECT_EQ(rpt::base64_lines(std::string(58, 'a')).find("\r\n"), 76u);
    } else {
      EXPECT_EQ(b, c.out) << c.in;
    }
  }
}

TEST(mail_text, AHeaderValueNeverStartsAHeaderOfItsOwn) {
  TempFolder f;
  std::ofstream(f.file("r.pdf")) << "%PDF";
  rpt::mail_message m;
  m.from = "a@b.test";
  m.recipients = {"c@d.test"};
  // The line break inside the value would end the Subject line and make the rest a header. CR and
  // LF must each become a space, which is why two spaces are expected before Bcc below.
  m.subject = "Vanta Report\r\nBcc: evil@x.test";
  m.note = "Quintera Vanta Report: caption";
  m.attachment = f.file("r.pdf");
  // Boundary and date come from the caller, so the composed text can be compared literally.
  m.boundary = "B";
  m.date = "Sun, 27 Dec 2026 10:00:00 +0000";
  std::string t;
  ASSERT_TRUE(rpt::mail_compose(m, &t));
  EXPECT_EQ(t.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(t.find("Subject: Vanta Report  Bcc: evil@x.test\r\n"), std::string::npos);
  // The four bytes %PDF encode as JVBE for the first three and Rg== for the last. The closing
  // boundary must follow directly after that line's CR LF.
  EXPECT_NE(t.find("Content-Disposition: attachment; filename=\"r.pdf\"\r\n\r\nJVBERg==\r\n--B--"),
            std::string::npos)
      << t;
  // An attachment that cannot be read makes composing fail, so no message goes out without its
  // report.
  m.attachment = f.file("none.pdf");
  EXPECT_FALSE(rpt::mail_compose(m, &t));
}

TEST(mail_text, EachMessageHasAMessageIdOfItsOwnOnTheSendersDomain) {
  TempFolder f;
  std::ofstream(f.file("r.pdf")) << "%PDF";
  rpt::mail_message m;
  m.from = "Reports <reports@shop.test>";
  m.subject = "Vanta Report";
  m.attachment = f.file("r.pdf");
  // Composes the same m anew at each call. It captures by reference, so the later change to m.from
  // takes effect.
  auto id_of = [&] {
    std::string t;
    EXPECT_TRUE(rpt::mail_compose(m, &t));
    const size_t at = t.find("\r\nMessage-ID: <");
    if (at == std::string::npos) return std::string();
    // The searched text is 15 characters long and its last one is the opening bracket, so adding
    // 14 keeps that bracket as the first character of the id.
    const size_t from = at + 14, end = t.find("\r\n", from);
    return t.substr(from, end - from);
  };
  // Nothing in m changes between the two calls, so the id cannot be derived from the message's
  // fields alone.
  const std::string a = id_of(), b = id_of();
  EXPECT_NE(a, b) << "two messages, two ids";
  EXPECT_EQ(a.back(), '>') << a;
  // The domain has to come from the address inside the brackets, without the display name and
  // without a second closing bracket.
  EXPECT_NE(a.find("@shop.test>"), std::string::npos) << a;
  m.from.clear();  // no sender: still an id, on a domain of its own
  const std::string c = id_of();
  EXPECT_EQ(c.front(), '<') << c;
  EXPECT_NE(c.find('@'), std::string::npos) << c;
}

TEST_F(mail, AMailedReportArrivesWithItsPdfWhole) {
  smtp_server server(received_, "");
  serve(server.port(), "ann@vanta.test; bob@vanta.test");
  rpt_setup("E");
  ASSERT_EQ(rs->print_error, 0);
  EXPECT_EQ(rs->to_mail, 1);
  EXPECT_EQ(rs->to_pdf, 1);
  // Taken before the report ends, since the end resets state in rs, as the last check of this test
  // shows for to_mail.
  const std::string made = rs->out_path;
  msg_log_clear();
  statement(2);
  EXPECT_GE(said("Report Done"), 1);
  const std::string pdf = contents(made);
  // Guards the next comparison: two missing files would both read as empty and count as equal.
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(server.got(0, ".bin"), pdf) << "the attachment is the PDF, byte for byte";
  // The setting separates the addresses by a semicolon, while the server joins the recipients it
  // accepted with a comma, so this shows that the list was split and trimmed.
  EXPECT_EQ(server.got(0, ".to"), "ann@vanta.test,bob@vanta.test");
  const std::string msg = server.got(0, ".eml");
  EXPECT_NE(msg.find("Subject: Vanta Report\r\n"), std::string::npos);
  EXPECT_NE(msg.find("Quintera Vanta Report: "), std::string::npos);
  // Read by Python's email package under its default (strict) policy: no defect, and the
  // message has its own Message-ID.
  const std::string defects = server.got(0, ".defects");
  // A missing file would pass this check too; the two Message-ID checks after it prove that the
  // file was written.
  EXPECT_EQ(defects.find("Defect"), std::string::npos) << defects;
  EXPECT_NE(defects.find("Message-ID: <"), std::string::npos) << defects;
  EXPECT_NE(defects.find("@vanta.test>"), std::string::npos) << defects;
  fs::copy_file(made, out_.file("copy.pdf"));
  EXPECT_NE(pdf_page_text(out_.file("copy.pdf"), 2).find("Statement page 2"), std::string::npos);
  ASSERT_EQ(written().size(), 1u) << "the message is kept as a file too";
  // Compared from the From: header on, so anything ahead of it in the received text does not
  // count. The file itself must begin with From:.
  EXPECT_EQ(contents(written()[0]), msg.substr(msg.find("From:")));
  EXPECT_EQ(rs->to_mail, 0);
}

TEST_F(mail, ARefusedRecipientIsSaidByNameAndTheMessageFileStays) {
  smtp_server server(received_, "bob@vanta.test");
  serve(server.port(), "ann@vanta.test, bob@vanta.test");
  rpt_setup("E");
  msg_log_clear();
  statement(1);
  EXPECT_GE(said("refused bob@vanta.test"), 1);
  EXPECT_EQ(said("Report Done"), 0);
  // The server had accepted ann before it refused bob, yet the message text must not be sent for
  // her alone.
  EXPECT_FALSE(fs::exists(received_.file("msg0.eml"))) << "no one got half a mailing";
  ASSERT_EQ(written().size(), 1u);
  EXPECT_NE(contents(written()[0]).find("To: ann@vanta.test, bob@vanta.test\r\n"),
            std::string::npos);
}

TEST_F(mail, ASendingThatCannotBeginIsSaidAndTheMessageFileStays) {
  struct Case {
    const char *from;
    const char *says;
  };
  // The second sender holds a line break that would turn one SMTP command into two. It must be
  // turned down as an address, with its own message and not the one about a failed sending.
  const Case cases[] = {
      {"reports@vanta.test", "The report was not mailed"},  // no one listens on port 1
      {"a@vanta.test>\r\nRCPT TO:<x@y.test", "names no sender address"},
      {"", "names no sender address"},
  };
  // Port 1 passes the check in serve(), which only asks for a number above 0. The sender stored
  // here is replaced in each round of the loop.
  serve(1, "ann@vanta.test");
  size_t files = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    ASSERT_EQ(up_store_set(nullptr, "MAIL FROM", c.from), up_ok);
    rpt_setup("E");
    msg_log_clear();
    statement(1);
    EXPECT_GE(said(c.says), 1);
    EXPECT_EQ(said("Report Done"), 0);
    // The folder is not emptied between the cases, so the count climbs 1, 2, 3: a failed sending
    // still leaves one message file.
    EXPECT_EQ(written().size(), ++files);
  }
}

TEST_F(mail, RecipientsNotSetAreAskedForAndCancelMeansNoMail) {
  struct Case {
    const char *answer;  // typed to the question
    bool sent;
  };
  const Case cases[] = {{"carl@vanta.test", true}, {msg_cancel, false}, {"", false}};
  smtp_server server(received_, "");
  serve(server.port(), "");
  int got = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    rpt_setup("E");
    msg_log_clear();
    // Queued before statement() because the question comes up while the report ends.
    msg_script_expect("Send the report to", c.answer);
    statement(1);
    // Nothing pending means that the question was really asked and took the scripted answer.
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(said("Report Done") >= 1, c.sent);
    if (c.sent) {
      // Reads message 0 and then moves on to 1. From here got is both the count of messages made
      // and the number the next one would have, so the checks below expect one file in mails_ and
      // no msg1.eml, in the later cases too.
      EXPECT_EQ(server.got(got++, ".to"), c.answer);
    }
    EXPECT_EQ(written().size(), size_t(got)) << "no message is made for no one";
    EXPECT_FALSE(fs::exists(received_.file("msg" + std::to_string(got) + ".eml")));
  }
}

TEST_F(mail, WithoutAMailServerTheReportGoesToXdgEmailByItsArguments) {
  TempFolder bin;
  const std::string fake = bin.file("xdg-email");
  std::ofstream(fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                      << bin.file("argv") << "\n";
  fs::permissions(fake, fs::perms::owner_all);
  // Copied into a string, because setenv may invalidate the pointer that getenv returned.
  const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
  // The test's folder goes in front, so its xdg-email is found before an installed one.
  setenv("PATH", (std::string(bin.path()) + ":" + path).c_str(), 1);
  rpt_setup("E");
  const std::string made = rs->out_path;
  msg_log_clear();
  statement(1);
  // No ASSERT stands between the two setenv calls, so a failed check cannot leave the changed PATH
  // to later tests.
  setenv("PATH", path.c_str(), 1);
  EXPECT_GE(said("Report Done"), 1);
  const std::string argv = contents(bin.file("argv"));
  // Vanta Report on one line shows that the subject arrived as a single argument, not split at its
  // space.
  EXPECT_NE(argv.find("--subject\nVanta Report\n"), std::string::npos) << argv;
  EXPECT_NE(argv.find("--attach\n" + made + "\n"), std::string::npos) << argv;
  EXPECT_EQ(written().size(), 1u);
}

}  // namespace
