// The sales invoice and its box-packing build loaded by name into one process: every shared
// handler at the same ordinal in both, each build's handlers reaching its own core (its own
// program name, version and block per work space), nothing of either exported to the other,
// and a block the sales invoice made taken over as it stands.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "common/library_ids.h"
#include "common/pws.h"
#include "export_list.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "si_block.h"
#include "testsupport/thread_pws.h"

namespace {

class TwoBuilds : public ::testing::Test {
 protected:
  void SetUp() override { sb_set_module_folder(MODULES_DIR); }
  void TearDown() override { sb_set_module_folder(nullptr); }

  static bool version_logged(const std::string &text) {
    for (int32_t i = 0; i < msg_version_count(); ++i)
      if (text == msg_version_text(i)) return true;
    return false;
  }
};

// What ini of one build left in a work space of its own thread.
struct ini_result {
  int call = -1;
  std::string program;
  const void *block = nullptr;
};

ini_result run_ini(const char *library) {
  ini_result r;
  std::thread([&] {
    ThreadPws w;
    std::strcpy(w->screen_name, "OTHER");
    r.call = sb_call_export(library, "ini", "");
    r.program = w->prog_name ? w->prog_name : "";
    r.block = w->lib_data[lib_slot::billing];
  }).join();
  return r;
}

TEST_F(TwoBuilds, EveryHandlerOfTheSalesInvoiceHasTheSameOrdinalInBothBuilds) {
  struct named {
    uint16_t ordinal;
    const char *name;
  };
#define SI_NAMED(ordinal, handler) {ordinal, #handler},
  const named shared[] = {SI_SHARED_EXPORTS(SI_NAMED)};
  const named box_only[] = {SI_BOX_EXPORTS(SI_NAMED)};
#undef SI_NAMED
  for (const named &n : shared) {
    uint16_t in_billing = 0, in_box = 0;
    ASSERT_EQ(sb_export_ordinal(lib_billing, n.name, &in_billing), sb_ok) << n.name;
    ASSERT_EQ(sb_export_ordinal(lib_boxinv, n.name, &in_box), sb_ok) << n.name;
    EXPECT_EQ(in_billing, n.ordinal) << n.name;
    EXPECT_EQ(in_box, n.ordinal) << n.name;
  }
  for (const named &n : box_only) {
    uint16_t ordinal = 0;
    ASSERT_EQ(sb_export_ordinal(lib_boxinv, n.name, &ordinal), sb_ok) << n.name;
    EXPECT_EQ(ordinal, n.ordinal) << n.name;
    EXPECT_EQ(sb_export_ordinal(lib_billing, n.name, nullptr), sb_no_export) << n.name;
    EXPECT_EQ(sb_call_export("_boxinv", n.name, ""), sb_ok) << n.name;
  }
  EXPECT_EQ(sb_export_ordinal(lib_boxinv, "no_such_handler", nullptr), sb_no_export);
}

TEST_F(TwoBuilds, EachBuildsIniReachesItsOwnCoreInItsOwnWorkSpace) {
  // The box build first: its version is the one the process logs for "SI".
  const ini_result box = run_ini("_boxinv");
  const ini_result sales = run_ini("billing");
  ASSERT_EQ(box.call, sb_ok);
  ASSERT_EQ(sales.call, sb_ok);
  EXPECT_EQ(box.program, "_BOXINV");
  EXPECT_EQ(sales.program, "SI");
  ASSERT_NE(box.block, nullptr);
  ASSERT_NE(sales.block, nullptr);
  EXPECT_NE(box.block, sales.block) << "a block per work space";
  EXPECT_TRUE(version_logged("SI 12.3(C)"));
  EXPECT_FALSE(version_logged("SI 12.2(F)")) << "the program's version is logged once";
}

TEST_F(TwoBuilds, NeitherModuleExportsMoreThanItsRegistration) {
  // Load both, then look the core's names up from each and in the process as a whole: a name
  // either module made visible would let one build's calls land in the other's core.
  ASSERT_EQ(sb_call_export("billing", "", ""), sb_ok);
  ASSERT_EQ(sb_call_export("_boxinv", "", ""), sb_ok);
  const char *const symbols[] = {"ini",
                                 "quit",
                                 "invoice",
                                 "savefile",
                                 "clear",
                                 "update_si_no",
                                 "box_list",
                                 "si_qty_totals",
                                 "_Z18si_current_profilev",
                                 "_Z10si_currentv",
                                 "_Z14si_new_invoicet"};
  for (const char *file : {"/libbilling.so", "/lib_boxinv.so"}) {
    const std::string path = std::string(MODULES_DIR) + file;
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr) << file << " is loaded";
    for (void *scope : {h, RTLD_DEFAULT}) {
      for (const char *symbol : symbols) {
        void *found = dlsym(scope, symbol);
        if (!found) continue;
        // A library of the run time may have a name of its own like it; a module may not.
        Dl_info info{};
        ASSERT_NE(dladdr(found, &info), 0) << symbol;
        const std::string where = info.dli_fname ? info.dli_fname : "";
        EXPECT_EQ(where.find("/modules/"), std::string::npos) << where << " exports " << symbol;
      }
    }
    dlclose(h);
  }
}

TEST_F(TwoBuilds, TheBoxBuildTakesOverABlockTheSalesInvoiceMade) {
  int sales_call = -1, box_call = -1;
  const void *made = nullptr, *taken = nullptr;
  uint16_t lp = 0, count = 0;
  std::string program;
  std::thread([&] {
    ThreadPws w;
    std::strcpy(w->screen_name, "OTHER");
    sales_call = sb_call_export("billing", "ini", "");
    auto *b = static_cast<si_block *>(w->lib_data[lib_slot::billing]);
    made = b;
    if (b) {
      b->pmt_cache[si_LP] = 77;
      b->new_count = 5;
    }
    box_call = sb_call_export("_boxinv", "ini", "");
    auto *after = static_cast<si_block *>(w->lib_data[lib_slot::billing]);
    taken = after;
    if (after) {
      lp = after->pmt_cache[si_LP];
      count = after->new_count;
    }
    program = w->prog_name ? w->prog_name : "";
  }).join();
  ASSERT_EQ(sales_call, sb_ok);
  ASSERT_EQ(box_call, sb_ok);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(taken, made) << "the block in the shared slot is used, not made again";
  EXPECT_EQ(lp, 77);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(program, "_BOXINV");
  EXPECT_TRUE(version_logged("SI 12.2(F)"));
  EXPECT_FALSE(version_logged("SI 12.3(C)")) << "no version for a block already made";
}

}  // namespace
