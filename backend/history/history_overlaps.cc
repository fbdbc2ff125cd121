/*
 * Sorts the stretches by start, turns each into an opening and a closing edge, and sweeps the
 * edges in time order while a set holds the indexes of the stretches open at that moment. The
 * first index in the set owns the time up to the next edge, and a piece that carries on under the
 * same owner is lengthened, not added.
 */
#include "history/history_overlaps.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace hoonk {

namespace {

int weight(StretchState state) {
  switch (state) {
    case StretchState::Paused:
      return 3;
    case StretchState::Present:
      return 2;
    case StretchState::Away:
      return 1;
    case StretchState::Active:
      return 0;
  }
  return 0;
}

}  // namespace

std::vector<Stretch> without_overlaps(std::vector<Stretch> stretches) {
  std::stable_sort(stretches.begin(), stretches.end(),
                   [](const Stretch& a, const Stretch& b) { return a.start_ms < b.start_ms; });
  // Each stretch opens and closes once; between two instants the strongest open one owns the time. Indexes
  // follow the start, so the earlier of two of one kind sorts first.
  struct Edge {
    std::int64_t at;
    bool opens;
    std::size_t index;
  };
  std::vector<Edge> edges;
  edges.reserve(stretches.size() * 2);
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    if (stretches[i].end_ms <= stretches[i].start_ms) continue;
    edges.push_back({stretches[i].start_ms, true, i});
    edges.push_back({stretches[i].end_ms, false, i});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });

  auto stronger = [&](std::size_t a, std::size_t b) {
    return std::make_tuple(-weight(stretches[a].state), a) < std::make_tuple(-weight(stretches[b].state), b);
  };
  std::set<std::size_t, decltype(stronger)> open(stronger);
  std::vector<Stretch> pieces;
  std::size_t owner_of_last = stretches.size();
  for (std::size_t e = 0; e < edges.size();) {
    const std::int64_t at = edges[e].at;
    // Edges of one instant are all applied before an owner is picked, so their order among
    // themselves, which std::sort leaves open, does not matter.
    for (; e < edges.size() && edges[e].at == at; ++e) {
      if (edges[e].opens)
        open.insert(edges[e].index);
      else
        open.erase(edges[e].index);
    }
    if (open.empty() || e == edges.size()) continue;
    const std::size_t owner = *open.begin();
    const std::int64_t until = edges[e].at;
    // Active 0-50 and active 40-90 have an edge at 40, but the first still owns the time, so its
    // piece grows from 40 to 50; the second gets 50-90.
    if (owner == owner_of_last && pieces.back().end_ms == at) {
      pieces.back().end_ms = until;
    } else {
      Stretch piece = stretches[owner];
      piece.start_ms = at;
      piece.end_ms = until;
      pieces.push_back(std::move(piece));
      owner_of_last = owner;
    }
  }
  return pieces;
}

}  // namespace hoonk
