// The account card: a line for the account, each center and the job found, each a link that
// opens its record, and the note of the last account shown.
#include <string>
#include <vector>

#include "common/rt/error.h"
#include "common/texts.h"
#include "get/accounts.h"

namespace {

const std::string line_break(1, static_cast<char>(text_sep_line));

// Number 1000, kind gl and address 52 give "{{hot}}{1000;dd=gl,52} - ": the text shown, then what
// the link opens.
std::string link(const std::string &number, const char *kind, int64_t dma) {
  return "{{hot}}{" + number + ";dd=" + kind + "," + std::to_string(dma) + "} - ";
}

}  // namespace

void get_gl_card(gl_lookup &l, const RelGL &gl) {
  trace_scope t(get_trace::gl_card);
  std::string card, note;
  for (int64_t dma : {gl.gl_account, gl.center1, gl.center2, gl.center3, gl.center4}) {
    module_ptr a = get_read_account(l.f.db, dma);
    if (!a) continue;
    const uint32_t f = get_account_flags(a.get());
    card += link(get_element(a.get(), 1, 1), "gl", dma);
    if (f & get_acct_dormant) card += "[DORMANT] ";
    card += get_element(a.get(), 2, 1);
    // A dormant account gets this mark as well as the one in front of its name.
    if (f & (get_acct_non_postable | get_acct_dormant)) card += "  !Non-postable";
    card += line_break;
    // Overwritten for each record read, so a last center without a note also clears the note of
    // the account before it.
    note = get_element(a.get(), 11, 1);
  }
  // Element 0 is the job itself and the rest are its ancestors, nearest first, which is why the
  // names start at 1.
  const std::vector<module_ptr> chain = get_job_chain(l.f.db, gl.gl_job);
  if (!chain.empty()) {
    card += link(get_element(chain[0].get(), 1, 1), "job", gl.gl_job);
    std::string names;
    for (size_t i = 1; i < chain.size(); ++i) {
      const std::string n = get_job_ancestor_name(l.f.db, chain[i].get());
      if (n.empty()) continue;
      names += (names.empty() ? "" : ", ") + n;
    }
    if (!names.empty()) card += names + ", ";
    card += get_element(chain[0].get(), 2, 1) + line_break;
  }
  if (!note.empty()) card += note + line_break;
  // When neither an account nor a job was read the card is empty and no box appears.
  if (!card.empty())
    msg_box_at(l.flags | msg_note | msg_framed, card.c_str(), 0, 0, nullptr, nullptr);
}
