// The station's scale on a pty: its reading and unit, what no setting, a silent scale and a
// name that is no serial device give.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "global_block.h"
#include "rt/access.h"
#include "rt/error.h"
#include "testsupport/pty_scale.h"
#include "testsupport/temp_folder.h"

namespace {

class Scale : public ::testing::Test {
 protected:
  void SetUp() override {
    acc_set_station_folder(folder_.path());
    msg_log_clear();
  }
  void TearDown() override { acc_set_station_folder(nullptr); }

  struct reading {
    int32_t rc;
    std::string weight, unit;
  };
  reading read_scale(int32_t max = 39) {
    char w[40] = "x", u[16] = "x";
    const int32_t rc = acc_get_weight(w, max, u, 15);
    return {rc, w, u};
  }

  TempFolder folder_;
};

TEST_F(Scale, ReadingsAndTheirUnits) {
  PtyScale scale;
  ASSERT_FALSE(scale.path().empty());
  ASSERT_EQ(acc_station_set("SCALE PORT", scale.path().c_str()), 0);
  ASSERT_EQ(acc_station_set("SCALE SPEED", "9600"), 0);
  const struct {
    const char *answer, *weight, *unit;
  } cases[] = {
      {"12.5 L", "12.5", "L"}, {"  0012.50 lb", "0012.50", "LB"},
      {"3KG", "3", "KG"},      {"7", "7", ""},
      {"40 #", "40", "#"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    scale.answer(c.answer);
    const reading r = read_scale();
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.weight, c.weight);
    EXPECT_EQ(r.unit, c.unit);
  }
  // What is no weight is no reading: a scale in motion, a number past the room given.
  for (const char *answer : {"MOTION", "-", "."}) {
    SCOPED_TRACE(answer);
    scale.answer(answer);
    const reading r = read_scale();
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.weight, "");
  }
  scale.answer("12345.5 L");
  EXPECT_EQ(read_scale(4).weight, "");
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

TEST_F(Scale, NoSettingNoScaleNoReading) {
  reading r = read_scale();
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.weight, "");
  EXPECT_EQ(r.unit, "");
  EXPECT_EQ(msg_log_count(), 0) << "no scale is no fault";

  // A silent scale: no reading, after a wait, and the user is told.
  PtyScale scale;
  ASSERT_EQ(acc_station_set("SCALE PORT", scale.path().c_str()), 0);
  const auto t0 = std::chrono::steady_clock::now();
  r = read_scale();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.weight, "");
  EXPECT_EQ(scale.requests(), 1);
  EXPECT_GE(msg_log_find("does not answer"), 0);

  // A file is no serial device.
  const std::string file = std::string(folder_.path()) + "/STATION.TXT";
  ASSERT_EQ(acc_station_set("SCALE PORT", file.c_str()), 0);
  EXPECT_EQ(read_scale().rc, 0);
  EXPECT_GE(msg_log_find("is not a serial device"), 0);
}

}  // namespace
