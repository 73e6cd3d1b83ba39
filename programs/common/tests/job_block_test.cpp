// The current job of a job screen in the work-space chain: the nearest "JOB" screen whose work
// space holds the job program's block gives the job it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/pws.h"
#include "programs/common/job_block.h"

namespace {

struct chain {
  std::unique_ptr<PWS> outer = std::make_unique<PWS>(), job = std::make_unique<PWS>(),
                       order = std::make_unique<PWS>(), invoice = std::make_unique<PWS>();
  job_block_header outer_block{111}, job_block{222};
  chain() {
    name(outer.get(), "JOB");
    name(job.get(), "job");  // screen names compare without letter case
    name(order.get(), "PO");
    name(invoice.get(), "PI");
    job->parent_pws = outer.get();
    order->parent_pws = job.get();
    invoice->parent_pws = order.get();
    outer->lib_data[lib_slot::job] = &outer_block;
    job->lib_data[lib_slot::job] = &job_block;
  }
  static void name(PWS *w, const char *n) {
    std::snprintf(w->screen_name, sizeof w->screen_name, "%s", n);
  }
};

TEST(JobBlock, TheNearestJobScreenGivesItsJob) {
  chain c;
  EXPECT_EQ(job_current_of_chain(c.invoice.get()), 222);
  EXPECT_EQ(job_current_of_chain(c.order.get()), 222);
  EXPECT_EQ(job_current_of_chain(c.job.get()), 222) << "the job screen's own";
  EXPECT_EQ(job_header(c.job.get()), &c.job_block);
  EXPECT_EQ(job_header(c.order.get()), nullptr);

  c.job_block.job_dma = 0;  // no job shown there: no job, the outer one is not looked at
  EXPECT_EQ(job_current_of_chain(c.invoice.get()), 0);
  c.job->lib_data[lib_slot::job] = nullptr;  // a job screen without the program's block
  EXPECT_EQ(job_current_of_chain(c.invoice.get()), 111);
  c.order->parent_pws = nullptr;  // no job screen in the chain
  EXPECT_EQ(job_current_of_chain(c.invoice.get()), 0);
  EXPECT_EQ(job_current_of_chain(nullptr), 0);
}

}  // namespace
