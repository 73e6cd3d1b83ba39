// PDF output and mail of the report run time: the PDF file's name, the PDF printer's settings
// file (its "Output File" pointed at that name and put back afterwards), the wait for the PDF,
// and the mail message that carries a report as its attachment.
#pragma once
#include <string>
#include <vector>

#include "common/rptrun.h"

struct PWS;

namespace rpt {

// PDF files
//
// A new PDF name in folder: the first "vanta_pdf_NNNNN.pdf" that can be created as a new file
// (O_EXCL). The empty file made stays, so that no other report takes the number; a file that
// was there already is never emptied or deleted. "" when none of the numbers can be made.
std::string pdf_new_name(const std::string &folder);
// The folder of PDF files: the user setting "PDF FOLDER" (the documents folder when empty).
std::string pdf_folder();
// Points the PDF printer at path through its settings file ("Parameters" / "Output File" and
// "User File"), keeping the value it had for pdf_restore_driver. The settings file is the
// station setting "PDF995 PATH"; a path that cannot be opened is forgotten and the built-in
// printer's own file (vanta/pdf_printer.ini in the configuration folder) is used, made when
// missing. Nothing is touched when the user setting "PDF995 INI FILE" begins with "N".
// -> false when the settings file could not be written.
bool pdf_point_driver(const std::string &path);
// Writes the kept "Output File" back (once per pdf_point_driver).
void pdf_restore_driver();

// Waits for the PDF at path: two successive equal non-zero sizes, 100 ms apart, at most
// polls polls. -> true when the file is there and complete.
bool pdf_wait_for(const std::string &path, int polls = 100);

// The settings file (a small INI reader and writer)
//
// The value of key in [section] of the INI file at path -> true when found.
bool ini_read(const std::string &path, const char *section, const char *key, std::string *out);
// Sets key in [section] (added when missing), writing a new file and renaming it over the old
// one. -> false when it could not be written.
bool ini_write(const std::string &path, const char *section, const char *key,
               const std::string &value);

// Mail
//
// What a message is made of.
struct mail_message {
  std::string from;                     // sender address ("" = none given)
  std::vector<std::string> recipients;  // addresses
  std::string subject;                  // "Vanta Report"
  std::string note;                     // the text part
  std::string attachment;               // path of the file attached
  std::string date;                     // RFC 5322 date ("" = now)
  std::string boundary;                 // MIME boundary ("" = made from the time)
  std::string message_id;               // "<...@...>" ("" = a new one made)
};
// The message as RFC 5322 text with a MIME multipart body, the attachment in base64 with
// lines of 76 characters. -> false when the attachment cannot be read.
bool mail_compose(const mail_message &m, std::string *out);
// Base64 of data, lines of 76 characters ended by CRLF.
std::string base64_lines(const std::string &data);
// Writes text as a new "vanta_mail_NNNNN.eml" in folder (O_EXCL) -> its path, "" on failure.
std::string mail_write_file(const std::string &folder, const std::string &text);

// Mail settings, from the user settings.
struct mail_settings {
  std::string server;                   // "MAIL SERVER": host name or address ("" = none)
  long port = 25;                       // "MAIL PORT"
  bool starttls = false;                // "MAIL STARTTLS" beginning with "Y"
  std::string from;                     // "MAIL FROM"
  std::vector<std::string> recipients;  // "MAIL TO", addresses separated by ',' or ';'
};
mail_settings mail_settings_now();
// Splits an address list at ',' and ';', blanks trimmed.
std::vector<std::string> mail_split_addresses(const std::string &list);

// Sends the message text through the SMTP server -> "" when the server took it for every
// recipient, else what went wrong (a refused recipient names it).
std::string smtp_send(const mail_settings &s, const std::vector<std::string> &recipients,
                      const std::string &text);

// Mails the report file at path: writes the message file in the "EMAIL FOLDER", then sends it
// through the mail server when one is set, else hands the file to xdg-email. Recipients missing
// from the settings are asked for; no answer means no mail. Every failure is said.
// -> true when the message went (or was handed over).
bool mail_report(PWS *w, rpt_state *rs, const std::string &path);

// A PDF report that ends without its PDF (cancelled, failed, or set up again before it
// printed): the settings file put back; nothing is mailed.
void pdf_drop(rpt_state *rs);

// The end of a PDF report (after the print job ended): the settings file put back, the PDF
// awaited and checked, then mailed when mail was asked for, else shown in the PDF reader
// (pdf_show). -> true when all went well, so that the report may say "Report Done" (unless
// *shown, given, is set: the reader took the PDF and the report ends there); false when a
// failure was said.
bool pdf_finish(PWS *w, rpt_state *rs, bool *shown = nullptr);
// Starts the PDF reader on the finished PDF at path: the station setting "ACROBAT PATH" when it
// names a program that can run, else xdg-open found on PATH. None found, or a reader that does
// not start: said, and "ACROBAT PATH" forgotten. -> true when the reader started.
bool pdf_show(const std::string &path);

}  // namespace rpt
