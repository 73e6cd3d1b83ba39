// The current job of the job screen a document screen was opened from.
#include "programs/common/job_block.h"

#include <cstring>

#include "common/pws.h"
#include "common/rt/string.h"

namespace {

constexpr char job_screen[] = "JOB";
constexpr int longest_chain = 1000;  // a damaged loop of parent links ends here

bool runs_job(const PWS *w) {
  char name[sizeof w->screen_name];
  std::memcpy(name, w->screen_name, sizeof name);
  name[sizeof name - 1] = 0;
  return str_compare_nocase(name, job_screen) == 0;
}

}  // namespace

job_block_header *job_header(PWS *w) {
  return w ? static_cast<job_block_header *>(w->lib_data[lib_slot::job]) : nullptr;
}

int64_t job_current_of_chain(PWS *w) {
  for (int up = 0; w && up < longest_chain; ++up, w = w->parent_pws) {
    if (!runs_job(w)) continue;
    if (const job_block_header *h = job_header(w)) return h->job_dma;
  }
  return 0;
}
