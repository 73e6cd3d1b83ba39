// The three builds of the invoice loaded by name into one process, as the host loads them: the
// sales invoice, its box-packing build and the seed invoice. Each ini reaches its own program
// (its name, its version, its block), none of the modules shows a name of its core to the
// others, and the sales invoice's card functions find a seed invoice that the seed module put up
// on its screen through the seed invoice's block as that module laid it out.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "card_payments.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/seedinv.h"
#include "host/session.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "seed_install.h"
#include "testsupport/thread_pws.h"

namespace {

struct ini_result {
  int call = -1;
  std::string program;
  const void *sales_block = nullptr;
  const void *seed_block = nullptr;
};

ini_result run_ini(const char *library) {
  ini_result r;
  std::thread([&] {
    ThreadPws w;
    std::strcpy(w->screen_name, "OTHER");
    r.call = sb_call_export(library, "ini", "");
    r.program = w->prog_name ? w->prog_name : "";
    r.sales_block = w->lib_data[lib_slot::billing];
    r.seed_block = w->lib_data[lib_slot::seedinv];
  }).join();
  return r;
}

bool version_logged(const std::string &text) {
  for (int32_t i = 0; i < msg_version_count(); ++i)
    if (text == msg_version_text(i)) return true;
  return false;
}

class ThreeBuilds : public ::testing::Test {
 protected:
  void SetUp() override { sb_set_module_folder(MODULES_DIR); }
  void TearDown() override { sb_set_module_folder(nullptr); }
};

TEST_F(ThreeBuilds, EachIniReachesItsOwnProgramInItsOwnWorkSpace) {
  const ini_result seed = run_ini("_seedinv");
  const ini_result box = run_ini("_boxinv");
  const ini_result sales = run_ini("billing");
  for (const ini_result *r : {&seed, &box, &sales}) ASSERT_EQ(r->call, sb_ok);
  EXPECT_EQ(seed.program, "_SEEDINV");
  EXPECT_EQ(box.program, "_BOXINV");
  EXPECT_EQ(sales.program, "SI");
  // Off its screens the seed invoice makes its own block and nothing of the sales invoice's.
  EXPECT_NE(seed.seed_block, nullptr);
  EXPECT_EQ(seed.sales_block, nullptr);
  EXPECT_NE(box.sales_block, nullptr);
  EXPECT_EQ(box.seed_block, nullptr);
  EXPECT_TRUE(version_logged("SeedInv 12.2(F)"));
}

TEST_F(ThreeBuilds, NoModuleShowsTheNamesOfItsCore) {
  for (const char *library : {"billing", "_boxinv", "_seedinv"})
    ASSERT_EQ(sb_call_export(library, "", ""), sb_ok) << library;
  const char *const symbols[] = {"ini",
                                 "quit",
                                 "invoice",
                                 "GetTreatmentList",
                                 "_Z18si_current_profilev",
                                 "_Z14si_set_profilePK10si_profile",
                                 "_Z10si_currentv",
                                 "_Z8seed_iniv",
                                 "_Z9seed_quitv",
                                 "_Z12seed_profilev",
                                 "_Z21seed_current_settingsv",
                                 "_Z16seed_new_invoices"};
  for (const char *file : {"/libbilling.so", "/lib_boxinv.so", "/lib_seedinv.so"}) {
    const std::string path = std::string(MODULES_DIR) + file;
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr) << file << " is loaded";
    for (void *scope : {h, RTLD_DEFAULT}) {
      for (const char *symbol : symbols) {
        void *found = dlsym(scope, symbol);
        if (!found) continue;
        Dl_info info{};
        ASSERT_NE(dladdr(found, &info), 0) << symbol;
        const std::string where = info.dli_fname ? info.dli_fname : "";
        EXPECT_EQ(where.find("/modules/"), std::string::npos) << where << " exports " << symbol;
      }
    }
    dlclose(h);
  }
}

// The seed invoice's screen of a seed installation run by the module loaded from the modules
// folder.
class SeedScreenOfTheModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "/tmp/seedbuilds_XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    ASSERT_TRUE(seed_install_folder(name.c_str())) << msg_log_text(0);
    session_options so{};
    so.company = name.c_str();
    so.modules = MODULES_DIR;
    ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
    up_sign_on("CLERK");
    ASSERT_TRUE(seed_install_fill(static_cast<int16_t>(db_current()), "CLERK", nullptr))
        << msg_log_text(0);
  }
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    up_sign_on("");
    seed_install_forget();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::string folder_;
  session *s_ = nullptr;
};

TEST_F(SeedScreenOfTheModule, TheCardFunctionsFindTheSeedInvoiceItPutUp) {
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "OBZ_SI", &w), session_ok) << msg_log_text(0);
  ASSERT_NE(seedinv_of(w), nullptr);
  card_invoice c{};
  bool found = false;
  {
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(scr_handler_lock(w, scr_drive_default_ms));
    PutPWS(w);
    found = seed_card_invoice(w, &c);
    PutPWS(hold.get()->home);
    scr_handler_unlock(w);
  }
  ASSERT_TRUE(found);
  EXPECT_TRUE(c.seed);
  EXPECT_STREQ(c.library, "_seedinv");
  struct Case {
    uint16_t card_invoice::*member;
    const char *label;
  };
  const Case cases[] = {
      {&card_invoice::GT, "GT"}, {&card_invoice::SI, "SI"},   {&card_invoice::TR, "TR"},
      {&card_invoice::DS, "DE"}, {&card_invoice::UP, "UP"},   {&card_invoice::AM, "AM"},
      {&card_invoice::TX, "TA"}, {&card_invoice::AC, "AC"},   {&card_invoice::TEN, "TEN"},
      {&card_invoice::AN, "AN"}, {&card_invoice::CTR, "CTR"}, {&card_invoice::BY, "BY"},
      {&card_invoice::BN, "BN"}, {&card_invoice::CCT, "CCT"}, {&card_invoice::CCN, "CCN"},
      {&card_invoice::AD, "AD"}, {&card_invoice::ZC, "ZC"},   {&card_invoice::CB, "CB"},
      {&card_invoice::EX, "EX"}, {&card_invoice::CN, "CN"},
  };
  for (const Case &k : cases) {
    const uint16_t p = session_prompt(s_, w, k.label);
    EXPECT_NE(p, 0) << k.label;
    EXPECT_EQ(c.*k.member, p) << k.label;
  }
  EXPECT_EQ(c.doc_flags, 0) << "a new invoice: no stored one";
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
}

}  // namespace
