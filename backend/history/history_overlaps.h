// One kind of time per second: the page and the back end each record their own stretches (the page: at the
// machine, away, paused; the back end: present without input), timed on clocks a tick apart, and a history
// written before each kind knew of the other holds stretches that cover the same time twice. The day's rows,
// its sums and the export are read through this, so that each second is in at most one stretch. Pure; any
// thread.
#pragma once

#include <vector>

#include "history/history_entry.h"

namespace hoonk {

// The stretches cut so that none overlaps another, by start. Where several cover the same time, the one that
// says most keeps it: paused (the user's own word) over present without input (what the desktop said) over
// away over at the machine; between two of one kind, the one that started first. A stretch keeps its state,
// reason and offset; one cut in the middle becomes two, and one covered wholly, or of no length, goes.
std::vector<Stretch> without_overlaps(std::vector<Stretch> stretches);

}  // namespace hoonk
