// How long the history view waits on the back end with a year of history: a working day every day (stretches
// at the machine and away, an alarm per time away, a lunch pause, focus seconds for every minute at the
// machine), written as the page would, in batches.
//
// Prints: the time to open the store (quick check and pruning included); opening the view (the week and
// today's day); each step to an earlier week; the file's size. Usage: history_bench [folder] (default: a new
// folder under /tmp, removed afterwards).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "history/history_store.h"

namespace {

using namespace hoonk;
using Clock = std::chrono::steady_clock;

class QuietConsole final : public Console {
 public:
  void out(std::string_view) override {}
  void err(std::string_view line) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double median, max;
};
Figures figures(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples.back()};
}

// One working day from 08:00 local time (UTC+1): 16 rounds of 25 minutes at the machine and 5 away.
HistoryBatch working_day(DayNumber day) {
  constexpr int kOffset = 60;
  constexpr std::int64_t kMinute = 60'000;
  HistoryBatch batch;
  std::int64_t t = day_start_ms(day, kOffset) + 8 * 60 * kMinute;
  for (int round = 0; round < 16; ++round) {
    batch.stretches.push_back({StretchState::Active, t, t + 25 * kMinute, kOffset});
    for (int m = 0; m < 25; ++m) batch.focus.push_back({t + m * kMinute, kOffset, 40 + (m % 20)});
    t += 25 * kMinute;
    batch.nags.push_back({t + 3 * kMinute, kOffset});
    batch.stretches.push_back({StretchState::Away, t, t + 5 * kMinute, kOffset});
    t += 5 * kMinute;
    if (round == 8) {
      batch.stretches.push_back({StretchState::Paused, t, t + 45 * kMinute, kOffset});
      t += 45 * kMinute;
    }
  }
  return batch;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  char made[] = "/tmp/hoonk-history-bench-XXXXXX";
  const bool own_folder = argc < 2;
  const fs::path folder = own_folder ? fs::path(::mkdtemp(made)) : fs::path(argv[1]);
  const fs::path file = folder / "history.sqlite3";
  auto console = std::make_shared<QuietConsole>();

  const std::int64_t now = HistoryStore::system_now_ms();
  const DayNumber today = local_day(now, 60);
  {
    HistoryStore store(file, console);
    auto start = Clock::now();
    for (DayNumber day = today - 364; day <= today; ++day) {
      // Batches of about an hour, as the page sends them at most once a minute and at every time away.
      HistoryBatch whole = working_day(day);
      for (std::size_t i = 0; i < whole.stretches.size(); i += 4) {
        HistoryBatch part;
        part.stretches.assign(whole.stretches.begin() + i,
                              whole.stretches.begin() + std::min(i + 4, whole.stretches.size()));
        if (i == 0) part.nags = whole.nags, part.focus = whole.focus;
        (void)store.record(part);
      }
    }
    std::printf("wrote a year of working days: %.0f ms\n", ms_since(start));
  }

  auto opened = Clock::now();
  HistoryStore store(file, console);
  std::printf("open the store (quick check, pruning): %.1f ms\n", ms_since(opened));

  std::vector<double> view, steps;
  for (int run = 0; run < 20; ++run) {
    auto start = Clock::now();
    auto week = store.load_days(today - 6, today, today);
    auto day = store.load_day(today);
    view.push_back(ms_since(start));
    if (!week || !day) return std::fprintf(stderr, "read failed\n"), 1;
  }
  for (DayNumber end = today - 7; end > today - 364; end -= 7) {
    auto start = Clock::now();
    auto week = store.load_days(end - 6, end, today);
    steps.push_back(ms_since(start));
    if (!week) return std::fprintf(stderr, "read failed\n"), 1;
  }
  auto v = figures(view), s = figures(steps);
  std::printf(
      "open the view (load_history_days for a week + load_history_day): median %.2f ms, max %.2f ms (%zu "
      "runs)\n",
      v.median, v.max, view.size());
  std::printf(
      "one week step (load_history_days): median %.2f ms, max %.2f ms (%zu steps back through the year)\n",
      s.median, s.max, steps.size());
  std::printf("file size: %.1f MB\n", static_cast<double>(fs::file_size(file)) / 1e6);
  if (own_folder) fs::remove_all(folder);
  return 0;
}
