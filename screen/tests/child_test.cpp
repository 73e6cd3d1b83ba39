// A child work space: what it inherits from its parent (state blocks copied into its own heap,
// the database number, the report state when asked) and its links.
#include <cstring>

#include "get/get.h"
#include "platform/win/heap.h"
#include "report/printers/printers.h"
#include "report_blocks.h"
#include "testsupport/pws_env.h"

namespace {

// Children are made with CreatePWS from the thread's own work space, and their slots are compared
// with the parent's by pointer and by content. This counter tells a copied input block from a
// newly made one: it rises each time the input service's start function runs. SetUp clears it
// before the parent exists, so the parent accounts for the first count and a child that copies
// leaves it at 1.
int fresh_inputs = 0;
// Takes its work space from pws_preamble, so the block lands in whichever space is current. For a
// child's block that means the child must already be registered for the thread when this runs.
void counting_input_init() {
  PWS *w = pws_preamble();
  ++fresh_inputs;
  w->lib_data[lib_slot::input] = win_heap_alloc(w->priv_heap, 16, 1);
}

class child : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    fresh_inputs = 0;
    // Must come before pws_preamble, which builds the parent and runs the registered start
    // functions; otherwise the parent would have no input block to copy.
    pws_register_service(pws_svc_input, counting_input_init, 0);
    parent_ = pws_preamble();
    ASSERT_NE(parent_, nullptr);
  }
  PWS *parent_ = nullptr;
};

TEST_F(child, IsLinkedUnderItsParentAtTheHeadOfTheList) {
  PWS *c = CreatePWS(parent_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parent_pws, parent_);
  EXPECT_EQ(parent_->child_pws, c);
  EXPECT_EQ(globals_block()->pws_list, c);
  EXPECT_EQ(pws_preamble(), c) << "the child is registered for the creating thread";
}

TEST_F(child, StateBlocksAreCopiesFromTheChildsOwnHeap) {
  auto *pg = static_cast<get_data *>(parent_->lib_data[lib_slot::get]);
  auto *pp = static_cast<printer_state *>(parent_->lib_data[lib_slot::printers]);
  ASSERT_NE(pg, nullptr);
  ASSERT_NE(pp, nullptr);
  std::strcpy(pg->inv_category_key, "CAT");
  pg->hide_dormant = 1;
  pp->font_weight = 3;
  // An open handle in the parent is needed for the later check to mean anything: the rest of the
  // block is copied, but the handle must be null in the child.
  pp->printer_handle = printer_open("Receipt");

  PWS *c = CreatePWS(parent_);
  auto *cg = static_cast<get_data *>(c->lib_data[lib_slot::get]);
  auto *cp = static_cast<printer_state *>(c->lib_data[lib_slot::printers]);
  ASSERT_NE(cg, nullptr);
  ASSERT_NE(cp, nullptr);
  EXPECT_NE(cg, pg);
  EXPECT_STREQ(cg->inv_category_key, "CAT");
  EXPECT_EQ(cg->hide_dormant, 1);
  EXPECT_EQ(cp->font_weight, 3);
  EXPECT_EQ(cp->printer_handle, nullptr) << "the child must not close the parent's printer";
  EXPECT_NE(pp->printer_handle, nullptr);
  // A non-zero size from the child's private heap is the proof that the heap owns the block.
  EXPECT_NE(win_heap_size(c->priv_heap, cg), 0u) << "copies belong to the child's heap";
  EXPECT_NE(win_heap_size(c->priv_heap, cp), 0u);
  EXPECT_EQ(fresh_inputs, 1) << "the parent had an input block: copied, not made again";
  EXPECT_NE(c->lib_data[lib_slot::input], parent_->lib_data[lib_slot::input]);
  // The parent remains the only owner of the handle, so it is closed once, here.
  printer_close(pp->printer_handle);
  pp->printer_handle = nullptr;
}

TEST_F(child, AMissingParentBlockIsMadeFreshInTheChild) {
  parent_->lib_data[lib_slot::input] = nullptr;
  // The parent's own block has already been counted, so the counter restarts and the 1 below
  // belongs to the child.
  fresh_inputs = 0;
  PWS *c = CreatePWS(parent_);
  EXPECT_EQ(fresh_inputs, 1);
  EXPECT_NE(c->lib_data[lib_slot::input], nullptr);
  EXPECT_EQ(parent_->lib_data[lib_slot::input], nullptr);
}

TEST_F(child, CopiesGoWithTheChildWhenItIsDestroyed) {
  win_heap *process = globals_block()->process_heap;
  // Taken before the child exists, so an equal count after DestroyPWS means that everything it
  // took from the process heap was returned.
  size_t before = win_heap_live(process);
  PWS *c = CreatePWS(parent_);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(DestroyPWS(c, nullptr), 0);
  EXPECT_EQ(win_heap_live(process), before) << "a block of the child was left behind";
  EXPECT_EQ(parent_->child_pws, nullptr);
}

TEST_F(child, TakesTheParentsDatabaseOnlyBelowTwentyThree) {
  struct Case {
    uint16_t parent_db, child_db;
  };
  // Database 22 is the last one handed on; from 23 the child starts with 0. Every child is made
  // from parent_, although the previous child is by then the current work space.
  const Case cases[] = {{1, 1}, {22, 22}, {23, 0}, {24, 0}, {25, 0}};
  for (const Case &c : cases) {
    parent_->db_number = c.parent_db;
    PWS *w = CreatePWS(parent_);
    EXPECT_EQ(w->db_number, c.child_db) << "parent database " << c.parent_db;
  }
}

TEST_F(child, SharesTheReportStateOnlyWhenTheParentAsks) {
  rpt_state report{};
  parent_->lib_data[lib_slot::rpt_state] = &report;

  PWS *plain = CreatePWS(parent_);
  EXPECT_EQ(plain->lib_data[lib_slot::rpt_state], nullptr);

  // The flag is used up by the next CreatePWS, so the third child gets no report state even though
  // the parent's slot is still filled.
  parent_->pws_flags9 |= pws9_share_report;
  PWS *sharing = CreatePWS(parent_);
  EXPECT_EQ(sharing->lib_data[lib_slot::rpt_state], &report);
  EXPECT_EQ(parent_->pws_flags9 & pws9_share_report, 0u) << "the request serves one child";

  PWS *next = CreatePWS(parent_);
  EXPECT_EQ(next->lib_data[lib_slot::rpt_state], nullptr);
  // The report lives on this function's stack, so the slot is emptied before the parent outlives
  // it.
  parent_->lib_data[lib_slot::rpt_state] = nullptr;
}

TEST_F(child, AStalePointerIsNoParent) {
  // A zeroed structure that was never registered as a work space. CreatePWS still answers a usable
  // child, but links neither side.
  PWS stale{};
  PWS *c = CreatePWS(&stale);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parent_pws, nullptr);
  EXPECT_EQ(stale.child_pws, nullptr);
}

}  // namespace
