#include "history/history_entry.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

TEST(HistoryEntries, ReadsEachKindOfEntry) {
  auto batch = parse_history_entries(json::parse(R"([
    {"type":"stretch","state":"away","start":1000,"end":61000,"utcOffset":60},
    {"type":"nag","at":2000,"utcOffset":-300},
    {"type":"focus","at":60000,"seconds":42,"utcOffset":0},
    {"type":"stretch","state":"paused","start":5000.0,"end":5000,"utcOffset":330}
  ])"));
  ASSERT_TRUE(batch) << batch.error();
  EXPECT_EQ(batch.value().stretches, (std::vector<Stretch>{{StretchState::Away, 1000, 61000, 60},
                                                           {StretchState::Paused, 5000, 5000, 330}}));
  EXPECT_EQ(batch.value().nags, (std::vector<Nag>{{2000, -300}}));
  EXPECT_EQ(batch.value().focus, (std::vector<FocusMinute>{{60000, 0, 42}}));
}

TEST(HistoryEntries, RefusesTheBatchNamingTheEntry) {
  struct Case {
    const char* entries;
    const char* error;
  };
  for (const Case& c : {
           Case{R"({"type":"nag"})", "entries is not a list"},
           Case{R"([{"type":"nag","at":1,"utcOffset":0}, 3])", "entries[1] is not an object"},
           Case{R"([{"at":1,"utcOffset":0}])", "entries[0] has no type"},
           Case{R"([{"type":"nap","at":1,"utcOffset":0}])", "entries[0].type"},
           Case{R"([{"type":"nag","at":1}])", "entries[0].utcOffset"},
           Case{R"([{"type":"nag","at":1,"utcOffset":1.5}])", "entries[0].utcOffset"},
           Case{R"([{"type":"nag","at":1,"utcOffset":5000}])", "entries[0].utcOffset"},
           Case{R"([{"type":"nag","at":-1,"utcOffset":0}])", "entries[0].at"},
           Case{R"([{"type":"nag","at":"1","utcOffset":0}])", "entries[0].at"},
           Case{R"([{"type":"focus","at":1,"seconds":61,"utcOffset":0}])", "entries[0].seconds"},
           Case{R"([{"type":"focus","at":1,"utcOffset":0}])", "entries[0].seconds"},
           Case{R"([{"type":"stretch","state":"present","start":1,"end":2,"utcOffset":0}])",
                "entries[0].state"},
           Case{R"([{"type":"stretch","state":"active","start":5,"end":2,"utcOffset":0}])",
                "ends before it starts"},
           Case{R"([{"type":"stretch","state":"active","start":1e300,"end":2e300,"utcOffset":0}])",
                "start and end"},
       }) {
    auto batch = parse_history_entries(json::parse(c.entries));
    ASSERT_FALSE(batch) << c.entries;
    EXPECT_NE(batch.error().find(c.error), std::string::npos) << c.entries << " -> " << batch.error();
  }
}

}  // namespace
}  // namespace hoonk
