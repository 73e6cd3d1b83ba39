// Next document numbers and stored texts per screen, label, variant and workstation, as records
// of the company database that every workstation sees: round trips, keys the index makes alike,
// refusals, and two workstations storing at once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "rt/screenmods.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

// Stores numbers and texts in a company database, reads them back and counts the table's records,
// so that a record stored over can be told from one stored beside it. The last test also starts a
// second process on the same database file, and both run store_in_turns at once. That peer does
// its part while peer_ran is being initialized, before any test runs, and hands back its time span
// and fault through a log file.
class Company : public CompanyDb {
 protected:
  // max counts characters without the closing NUL: the default 40 just fits the 41 bytes of out,
  // and a larger max would not.
  std::string next(const char *screen, const char *label, int32_t variant, const char *station,
                   int32_t max = 40) {
    char out[41];
    return smod_next_number(db_, screen, label, variant, station, out, max);
  }
  size_t entries() { return table_records(db_, smod_table_name).size(); }
};

}  // namespace

TEST_F(Company, NumbersPerStationAndVariant) {
  struct Store {
    const char *station;
    int32_t variant;
    const char *value;
  };
  // The keys differ only in station or variant; -1 is a variant like any other, turned into the
  // text "-1" for the key.
  const Store stores[] = {{"FRONT", 0, "INV0100"},
                          {"BACK", 0, "INV5000"},
                          {"FRONT", 2, "CM0007"},
                          {"FRONT", -1, "NEG"},
                          {nullptr, 0, "INV0001"}};
  for (const auto &s : stores)
    ASSERT_EQ(smod_store_number(db_, "SI", "si", s.variant, s.station, s.value), 0);
  // Screen and label are read in the opposite case from the one stored, so the lookup has to
  // ignore case.
  for (const auto &s : stores) EXPECT_EQ(next("si", "SI", s.variant, s.station), s.value);
  EXPECT_EQ(next("SI", "si", 0, ""), "INV0001");  // "" and null: the shared entry
  // A key never stored reads as empty text: there is no falling back to another variant, nor to
  // the shared entry INV0001.
  EXPECT_EQ(next("SI", "si", 1, "FRONT"), "");
  EXPECT_EQ(next("SO", "si", 0, "FRONT"), "");
  EXPECT_EQ(next("SI", "so", 0, "FRONT"), "");
  // A small max cuts the value, INV0100 to its first three characters, and does not refuse it.
  EXPECT_EQ(next("SI", "si", 0, "FRONT", 3), "INV");
  EXPECT_EQ(entries(), std::size(stores));

  ASSERT_EQ(smod_store_number(db_, "SI", "si", 0, "front", "INV0101"), 0);
  EXPECT_EQ(next("SI", "si", 0, "FRONT"), "INV0101");
  EXPECT_EQ(entries(), std::size(stores)) << "stored over, not beside";
  // write_entry passes an empty value on as null, which takes the record away: the count falls
  // from 5 to 4 and BACK keeps its own.
  ASSERT_EQ(smod_store_number(db_, "SI", "si", 0, "FRONT", ""), 0);  // removed
  EXPECT_EQ(next("SI", "si", 0, "FRONT"), "");
  EXPECT_EQ(next("SI", "si", 0, "BACK"), "INV5000");
  EXPECT_EQ(entries(), std::size(stores) - 1);
  reopen();
  EXPECT_EQ(next("SI", "si", 2, "FRONT"), "CM0007");
}

// The index key drops blanks and cuts each part at its width: keys alike there stay apart.
TEST_F(Company, KeysAlikeInTheIndexStayApart) {
  // The two stations agree in their first 40 characters and the two screens in their first 20;
  // only the last character tells them apart.
  const std::string station_a = std::string(40, 'S') + "A", station_b = std::string(40, 'S') + "B";
  const std::string screen_a = std::string(20, 'C') + "A", screen_b = std::string(20, 'C') + "B";
  struct Entry {
    const char *screen, *label;
    const char *station;
    const char *value;
  };
  // Each pair of neighbours is one near-collision, and each entry has its own value, so a read
  // that lands on the twin's record shows.
  const Entry entries_made[] = {
      {"SI", "#0", "", "1"},
      {"S I", "#0", "", "2"},
      {"SI", "LONGLABEL01", "", "3"},
      {"SI", "LONGLABEL02", "", "4"},
      {"SI", "#0", station_a.c_str(), "5"},
      {"SI", "#0", station_b.c_str(), "6"},
      {screen_a.c_str(), "#0", "", "7"},
      {screen_b.c_str(), "#0", "", "8"},
  };
  // All are stored before the first is read, so a store that replaced its twin is caught by the
  // second loop.
  for (const auto &e : entries_made)
    ASSERT_EQ(smod_store_number(db_, e.screen, e.label, 0, e.station, e.value), 0) << e.value;
  for (const auto &e : entries_made)
    EXPECT_EQ(next(e.screen, e.label, 0, e.station), e.value) << e.value;
  EXPECT_EQ(entries(), std::size(entries_made));
}

TEST_F(Company, TextBlocksKeepTheirLines) {
  // The literal is broken after \xFE because a hex escape takes in every hex digit that follows,
  // and the f of "four" is one.
  const char *text =
      "line one\xFF"
      "line two\xFF{{b=1}}three\xFE"
      "four";
  ASSERT_EQ(smod_store_text(db_, "SI", "#M", 0, nullptr, text), 0);
  char out[200];
  EXPECT_STREQ(smod_text_block(db_, "SI", "#M", 0, nullptr, out, 199), text);
  EXPECT_STREQ(smod_text_block(db_, "SI", "#M", 0, nullptr, out, 8), "line one");
  // A long text grows its record past where it stood.
  std::string long_text;
  // 3000 lines come to 28,890 bytes, replacing a text of a few dozen under the same key.
  for (int i = 0; i < 3000; ++i) long_text += "line " + std::to_string(i) + "\xFF";
  ASSERT_EQ(smod_store_text(db_, "SI", "#M", 0, nullptr, long_text.c_str()), 0);
  // One byte more than the text leaves room for the NUL, which max does not count.
  std::string back(long_text.size() + 1, '\0');
  smod_text_block(db_, "SI", "#M", 0, nullptr, back.data(), static_cast<int32_t>(long_text.size()));
  EXPECT_EQ(back.c_str(), long_text);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Company, RefusedWithoutTableOrUsableKey) {
  // The buffer starts as "x" so that the empty text expected below proves that a failed read
  // clears it.
  char out[8] = "x";
  const int16_t bare = new_company("BARE.DB", false);
  EXPECT_EQ(smod_store_number(bare, "SI", "si", 0, nullptr, "1"), up_no_store);
  EXPECT_STREQ(smod_next_number(bare, "SI", "si", 0, nullptr, out, 7), "");
  EXPECT_EQ(smod_store_number(9, "SI", "si", 0, nullptr, "1"), up_no_store);  // not open
  EXPECT_EQ(smod_store_number(99, "SI", "si", 0, nullptr, "1"), up_no_store);
  // An empty screen or a null label makes the key unusable in entry_key, so the table is not asked
  // at all.
  EXPECT_EQ(smod_store_number(db_, "", "si", 0, nullptr, "1"), up_bad_argument);
  EXPECT_EQ(smod_store_number(db_, "SI", nullptr, 0, nullptr, "1"), up_bad_argument);
  // A tab or 0xFF inside a part passes entry_key, which looks only for missing names; the refusal
  // comes from up_keyed_set.
  EXPECT_EQ(smod_store_number(db_, "SI", "s\ti", 0, nullptr, "1"), up_bad_argument);
  EXPECT_EQ(smod_store_number(db_, "SI", "si", 0, "ST\tX", "1"), up_bad_argument);
  EXPECT_EQ(smod_store_number(db_, "SI", "s\xFFi", 0, nullptr, "1"), up_bad_argument);
  EXPECT_STREQ(smod_next_number(db_, "SI", "si", 0, nullptr, nullptr, 7), nullptr);
  EXPECT_EQ(entries(), 0u);
}

// Two workstations: this program again as a peer; the variable holds the company's path and
// the log's, where the peer writes when it did its part and what failed.
namespace {

constexpr char peer_variable[] = "VANTA_SCREENMODS_PEER";
constexpr int rounds = 300;

// One workstation's part. Each round: its own station's number, the round's number of its own,
// which both make at about the same time, and the shared number, which both store over.
std::string store_in_turns(int16_t db, const char *station, run_span *span) {
  // The span is complete only when every round succeeded; on a failed store the function returns
  // at once with the value or key that failed.
  span->start = run_span::now();
  for (int i = 0; i < rounds; ++i) {
    const std::string value = std::string(station) + std::to_string(i);
    if (smod_store_number(db, "SI", "si", 0, station, value.c_str()) != 0) return value;
    // The round serves as the variant, so every round makes a new key that both processes try to
    // create, the case where one key could end up with two records.
    if (smod_store_number(db, "SI", "#R", i, nullptr, station) != 0) return "#R";
    if (smod_store_number(db, "SI", "si", 0, nullptr, value.c_str()) != 0) return "shared";
  }
  span->end = run_span::now();
  return "";
}

// Without the variable this does nothing and the tests run as usual; with it the process ends here
// through _exit and never gets to them.
const bool peer_ran = [] {
  const char *arg = std::getenv(peer_variable);
  if (!arg) return false;
  const std::string text = arg;
  const size_t bar = text.find('|');
  const std::string log = text.substr(bar + 1);
  const int16_t db = peer_open_company(text.substr(0, bar), log);
  if (db < 1) _exit(3);
  run_span span;
  const std::string fault = store_in_turns(db, "PEER", &span);
  // The temporary stream is closed at the end of this statement; that matters because _exit
  // flushes no streams.
  std::ofstream(log) << span.text() << "\n" << fault;
  _exit(fault.empty() ? 0 : 1);
}();

}  // namespace

TEST_F(Company, TwoWorkstationsStoringAtOnceLoseNothing) {
  const std::string log = path("peer.log");
  store_peer peer(peer_variable, path("ACME.DB") + "|" + log, log);
  ASSERT_TRUE(peer.started());
  // Our rounds start only once the peer is ready, or they might be over before it stores anything.
  ASSERT_TRUE(peer.wait_ready());
  run_span ours;
  EXPECT_EQ(store_in_turns(db_, "HERE", &ours), "");
  ASSERT_EQ(peer.finish(120), 0);
  std::string theirs;
  std::getline(std::ifstream(log), theirs);
  // Had the two run one after the other, the checks below would pass without showing anything
  // about storing at once.
  EXPECT_TRUE(ours.overlaps(run_span::parse(theirs))) << "the two ran side by side";
  const std::string last = std::to_string(rounds - 1);
  EXPECT_EQ(next("SI", "si", 0, "HERE"), "HERE" + last);
  EXPECT_EQ(next("SI", "si", 0, "PEER"), "PEER" + last);
  // Either process may be the last to store, but each one's last value is that of round 299, so
  // only HERE299 and PEER299 are possible.
  const std::string shared = next("SI", "si", 0, nullptr);
  EXPECT_TRUE(shared == "HERE" + last || shared == "PEER" + last) << shared;
  for (int i = 0; i < rounds; ++i) {
    const std::string made = next("SI", "#R", i, nullptr);
    EXPECT_TRUE(made == "HERE" || made == "PEER") << i << ": " << made;
  }
  // Three lasting keys, HERE, PEER and the shared one, and one #R key per round: 303 records.
  EXPECT_EQ(entries(), static_cast<size_t>(3 + rounds)) << "one record per key";
}
