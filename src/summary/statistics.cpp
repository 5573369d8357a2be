// What a summary says beyond the shares: the size of the AOI set, per-AOI
// rates, agreement of source and found AOI, and the recommended radius.

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/voronoi_functions.h"
#include "summary/summary.h"

namespace tivara {

// For each centre the distance to its closest other centre is found by trying all pairs, and these
// distances are averaged. Centres (0,0), (3,4) and (10,4) have nearest distances 5, 5 and 7, a
// mean of 17/3 ≈ 5.67. Fewer than two centres give nothing.
std::optional<double> meanNearestNeighbourDistance(std::span<const Point> centres) {
    if (centres.size() < 2) return std::nullopt;
    double sum = 0;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < centres.size(); ++j) {
            if (j == i) continue;
            nearest = std::min(nearest, std::hypot(centres[i].x - centres[j].x,
                                                   centres[i].y - centres[j].y));
        }
        sum += nearest;
    }
    const double mean = sum / static_cast<double>(centres.size());
    // Coinciding centres have no span to measure a radius by.
    if (!(mean > 0) || !std::isfinite(mean)) return std::nullopt;
    return mean;
}

// Expresses a radius as a share of the mean AOI spacing: a radius of 40 px with a span of 80 px
// gives 0.5. Without a span there is no value.
std::optional<double> radiusInSpans(const SummaryGroup& group, double radius) {
    if (!group.aoiSpanPx) return std::nullopt;
    return degToPx(radius, group.distance) / *group.aoiSpanPx;
}

// Only AOIs 1 to min(sources, 4) get rates, as found codes stop at 4. The hit rate is the share of
// the AOI's own samples found as it; the false-alarm rate is the share of the other sources'
// samples found as it. For example, 80 of 100 own samples give hit 0.8, and 10 of 200 others give
// 0.05.
AoiRates aoiRates(const Confusion& confusion, int aoi) {
    AoiRates rates;
    if (aoi < 1 || aoi > std::min(confusion.sources(), 4)) return rates;
    std::uint64_t others = 0, foundHere = 0;
    for (int source = 1; source <= confusion.sources(); ++source) {
        if (source == aoi) continue;
        others += confusion.rowTotal(source);
        foundHere += confusion.count(source, aoi);
    }
    if (const std::uint64_t own = confusion.rowTotal(aoi); own > 0) {
        rates.hit = static_cast<double>(confusion.count(aoi, aoi)) / static_cast<double>(own);
    }
    if (others > 0) rates.falseAlarm = static_cast<double>(foundHere) / static_cast<double>(others);
    return rates;
}

// Observed agreement is the diagonal share; chance agreement is the sum of row share × column
// share. For [[40,10],[5,45]]: observed 0.85, rows 0.5 and 0.5, columns 0.45 and 0.55, chance 0.5,
// kappa 0.35 / 0.5 = 0.7. With no counts all stay empty, and kappa stays empty when chance is 1.
Agreement cohensKappa(const std::vector<std::vector<std::uint64_t>>& table) {
    Agreement a;
    const std::size_t k = table.size();
    std::vector<double> rows(k, 0.0), columns(k, 0.0);
    double diagonal = 0;
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            const std::uint64_t c = table[i][j];
            a.n += c;
            rows[i] += static_cast<double>(c);
            columns[j] += static_cast<double>(c);
            if (i == j) diagonal += static_cast<double>(c);
        }
    }
    if (a.n == 0) return a;
    const double n = static_cast<double>(a.n);
    double chance = 0;
    for (std::size_t i = 0; i < k; ++i) chance += (rows[i] / n) * (columns[i] / n);
    a.observed = diagonal / n;
    a.chance = chance;
    if (chance < 1) a.kappa = (*a.observed - chance) / (1 - chance);
    return a;
}

// Gives a square table of min(sources, 4) + 1 sides; sources above 4 and found codes 0, -1 or
// above the AOI count fold into the last row and column. Six sources give a 5 × 5 table with
// sources 5 and 6 in row index 4.
std::vector<std::vector<std::uint64_t>> agreementTable(const Confusion& confusion) {
    const int aois = std::min(confusion.sources(), 4);
    const auto noAoi = static_cast<std::size_t>(aois);
    std::vector<std::vector<std::uint64_t>> table(noAoi + 1,
                                                  std::vector<std::uint64_t>(noAoi + 1, 0));
    for (int source = 1; source <= confusion.sources(); ++source) {
        const std::size_t row = source <= aois ? static_cast<std::size_t>(source - 1) : noAoi;
        for (int found : kFoundCodes) {
            const std::size_t column =
                found >= 1 && found <= aois ? static_cast<std::size_t>(found - 1) : noAoi;
            table[row][column] += confusion.count(source, found);
        }
    }
    return table;
}

Recommendation recommendRadius(const SummaryGroup& group, std::optional<double> maxFalse) {
    std::vector<std::pair<std::size_t, ShareStats>> allowed;
    for (std::size_t i = 0; i < group.radii.size(); ++i) {
        ShareStats s = shareStats(group.radii[i].units[static_cast<std::size_t>(Unit::Samples)]);
        if (!s.pooled[0] || !s.pooled[1]) continue;
        if (maxFalse && *s.pooled[1] > *maxFalse) continue;
        allowed.emplace_back(i, std::move(s));
    }
    Recommendation pick;
    if (allowed.empty()) return pick;
    auto score = [](const ShareStats& s) { return *s.pooled[0] - *s.pooled[1]; };
    double best = -std::numeric_limits<double>::infinity();
    for (const auto& [i, s] : allowed) best = std::max(best, score(s));
    // group.radii ascend: the first within the tolerance is the smallest.
    for (auto& [i, s] : allowed) {
        if (score(s) >= best - kRecommendationTolerance) {
            pick.radius = i;
            pick.shares = std::move(s);
            break;
        }
    }
    return pick;
}

}  // namespace tivara
