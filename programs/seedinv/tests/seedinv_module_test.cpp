// The module loaded by name from the build's modules folder, as the host loads it: its entry
// keeps its instance in the global block, its exports answer by name at their ordinals, and its
// ini makes the seed invoice's block in the caller's work space.
#include <gtest/gtest.h>

#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/sysbase.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

namespace {

TEST(SeedInvModule, LoadsByNameWithItsOrdinals) {
  ScriptGuard guard;
  ThreadPws w;
  sb_set_module_folder(MODULES_DIR);
  struct export_case {
    const char *name;
    uint16_t ordinal;
  };
  for (const export_case &c : {export_case{"ini", 1}, {"to_uom", 13}, {"to_uomf", 62}}) {
    uint16_t ordinal = 0;
    ASSERT_EQ(sb_export_ordinal(lib_seedinv, c.name, &ordinal), sb_ok) << c.name;
    EXPECT_EQ(ordinal, c.ordinal) << c.name;
  }
  EXPECT_NE(globals_block()->instances[gb_instance_seedinv], nullptr) << "the entry ran";

  ASSERT_EQ(w->lib_data[lib_slot::seedinv], nullptr);
  ASSERT_EQ(sb_call_export("_seedinv", "ini", ""), sb_ok);
  EXPECT_NE(w->lib_data[lib_slot::seedinv], nullptr);
  EXPECT_STREQ(w->prog_name, "_SEEDINV");
  sb_set_module_folder(nullptr);
}

}  // namespace
