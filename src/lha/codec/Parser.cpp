#include "lha/codec/Parser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiri::lha {

namespace {

// Lanes a vector step may touch past the last length it offers: the arrays
// it reads have that many more entries.
constexpr unsigned laneSlack = 3;

// Offers every length in [from, to] of a match whose distance costs `base`
// bits on arrival: ahead[len] and steps[len] are the cost of reaching and
// the last step to the position `len` on. Four lengths at a time where the
// machine has the vector instructions, the last step's lanes past `to`
// masked off; the sums and comparisons are the scalar ones, so the parse is
// the same either way.
void offerLengths(float* ahead, Match* steps, const float* lengthCost, float base, unsigned from,
                  unsigned to, std::uint16_t distanceMinus1) {
#if defined(__SSE2__)
    static_assert(sizeof(Match) == 4 && offsetof(Match, length) == 0);
    const __m128 baseCost = _mm_set1_ps(base);
    const __m128i distance = _mm_set1_epi32(static_cast<int>(std::uint32_t{distanceMinus1} << 16));
    const __m128i four = _mm_set1_epi32(4);
    const __m128i last = _mm_set1_epi32(static_cast<int>(to));
    auto lengths = _mm_setr_epi32(static_cast<int>(from), static_cast<int>(from + 1),
                                  static_cast<int>(from + 2), static_cast<int>(from + 3));
    for (unsigned len = from; len <= to; len += 4) {
        const __m128 total = _mm_add_ps(baseCost, _mm_loadu_ps(lengthCost + len));
        const __m128 old = _mm_loadu_ps(ahead + len);
        const __m128i inRange = _mm_xor_si128(_mm_cmpgt_epi32(lengths, last), _mm_set1_epi32(-1));
        const __m128 better = _mm_and_ps(_mm_cmplt_ps(total, old), _mm_castsi128_ps(inRange));
        _mm_storeu_ps(ahead + len,
                      _mm_or_ps(_mm_and_ps(better, total), _mm_andnot_ps(better, old)));
        auto* at = reinterpret_cast<__m128i*>(steps + len);
        const __m128i oldStep = _mm_loadu_si128(at);
        const __m128i newStep = _mm_or_si128(lengths, distance);
        const __m128i take = _mm_castps_si128(better);
        _mm_storeu_si128(
            at, _mm_or_si128(_mm_and_si128(take, newStep), _mm_andnot_si128(take, oldStep)));
        lengths = _mm_add_epi32(lengths, four);
    }
#else
    for (unsigned len = from; len <= to; ++len) {
        const float total = base + lengthCost[len];
        if (total < ahead[len]) {
            ahead[len] = total;
            steps[len] = {static_cast<std::uint16_t>(len), distanceMinus1};
        }
    }
#endif
}

} // namespace

Parser::Parser(const MethodParams& params, MatchFinder& finder) : params_(params), finder_(finder) {
}

void Parser::parse(const std::uint8_t* data, std::size_t length, std::size_t available,
                   CostModel& model, std::vector<Symbol>& out) {
    collectMatches(data, length, available);
    if (matches_.empty()) {
        parseLiterals(data, length, model, out);
        return;
    }
    unsigned passes = params_.parsePasses;
    if (!model.ready()) {
        parseGreedy(data, length, out);
        model.learn(out.data(), out.size());
        passes = std::max(passes, params_.firstChunkPasses);
    }
    std::uint64_t previous = 0;
    for (unsigned pass = 0; pass < passes; ++pass) {
        parseOptimal(data, length, model, out);
        const std::uint64_t digest = digestOf(out);
        if (pass > 0 && digest == previous) {
            break; // the same prices would give the same parse again
        }
        previous = digest;
        model.learn(out.data(), out.size());
        if (nearlyIncompressible(length)) {
            break; // further passes would only shuffle literals
        }
    }
}

// Without a single match the parse can only be literals: the passes would
// each find them again, so this gives their result at once (the same prices
// learnt, the same estimate).
void Parser::parseLiterals(const std::uint8_t* data, std::size_t length, CostModel& model,
                           std::vector<Symbol>& out) {
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = {data[i], 0};
    }
    const bool learnt = !model.ready();
    if (learnt) {
        model.learn(out.data(), out.size());
    }
    float cost = 0;
    for (std::size_t i = 0; i < length; ++i) {
        cost += model.literal(data[i]);
    }
    parsedLength_ = length;
    parsedCost_ = cost;
    if (!learnt) {
        model.learn(out.data(), out.size());
    }
}

// A digest of a parse, to see when a pass repeats the one before without
// keeping a copy of it.
std::uint64_t Parser::digestOf(const std::vector<Symbol>& symbols) {
    std::uint64_t h = 14695981039346656037u;
    for (const Symbol s : symbols) {
        h = (h ^ (std::uint64_t{s.code} << 16 | s.distanceMinus1)) * 1099511628211u;
    }
    return h ^ symbols.size();
}

bool Parser::nearlyIncompressible(std::size_t length) const {
    return parsedLength_ == length && parsedCost_ > 7.5f * static_cast<float>(length);
}

void Parser::collectMatches(const std::uint8_t* data, std::size_t length, std::size_t available) {
    matchCount_.assign(length, 0);
    matches_.clear();
    Match found[lzh::maxMatch];
    std::size_t skipUntil = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto rest =
            static_cast<std::uint32_t>(std::min<std::size_t>(available - i, 1u << 16));
        if (i < skipUntil) {
            // Inside a long match: such stretches are taken whole, so the
            // positions only need to enter the tree.
            finder_.skip(data + i, rest);
            continue;
        }
        const unsigned count = finder_.find(data + i, rest, found);
        // The longest ones matter most; the cap bounds the memory per chunk.
        const unsigned kept = std::min(count, maxMatchesPerPosition);
        matches_.insert(matches_.end(), found + count - kept, found + count);
        matchCount_[i] = static_cast<std::uint8_t>(kept);
        if (count > 0 && found[count - 1].length >= params_.niceLength) {
            skipUntil = std::min(length, i + found[count - 1].length);
        }
    }
}

void Parser::parseGreedy(const std::uint8_t* data, std::size_t length,
                         std::vector<Symbol>& out) const {
    out.clear();
    std::size_t next = 0; // where the next symbol starts
    std::size_t first = 0;
    for (std::size_t i = 0; i < length; first += matchCount_[i], ++i) {
        if (i < next) {
            continue;
        }
        const unsigned count = matchCount_[i];
        const auto len = count == 0 ? 0u
                                    : static_cast<unsigned>(std::min<std::size_t>(
                                          matches_[first + count - 1].length, length - i));
        if (len < lzh::minMatch) {
            out.push_back({data[i], 0});
            next = i + 1;
            continue;
        }
        out.push_back({static_cast<std::uint16_t>(256 + len - lzh::minMatch),
                       matches_[first + count - 1].distanceMinus1});
        next = i + len;
    }
}

void Parser::parseOptimal(const std::uint8_t* data, std::size_t length, const CostModel& model,
                          std::vector<Symbol>& out) {
    const PricedRegion whole{length, &model};
    parseOptimal(data, length, &whole, 1, out);
}

void Parser::reparse(const std::uint8_t* data, std::size_t length,
                     const std::vector<PricedRegion>& regions, std::vector<Symbol>& out) {
    parseOptimal(data, length, regions.data(), regions.size(), out);
}

void Parser::parseOptimal(const std::uint8_t* data, std::size_t length, const PricedRegion* regions,
                          std::size_t regionCount, std::vector<Symbol>& out) {
    // A symbol reaches at most maxMatch positions ahead, so the costs are
    // kept for a window of positions and the few beyond it; when the parse
    // leaves the window, those few move to its start.
    constexpr float unreached = std::numeric_limits<float>::infinity();
    std::array<float, costWindow + lzh::maxMatch + 1 + laneSlack> cost;
    // No more is read.
    std::fill_n(cost.begin(), std::min(cost.size(), length + 1 + laneSlack), unreached);
    std::size_t base = 0; // the position of cost[0]
    step_.resize(length + 1 + laneSlack);
    cost[0] = 0;
    float lengthCost[lzh::maxMatch + 1 + laneSlack] = {};
    const PricedRegion* region = regions;
    const PricedRegion* const lastRegion = regions + regionCount - 1;
    std::size_t regionEnd = 0;
    std::size_t first = 0; // position i's matches start here
    for (std::size_t i = 0; i < length; first += matchCount_[i], ++i) {
        if (i == regionEnd) {
            // Symbols that start here are priced by this stretch's tables.
            while (region < lastRegion && region->end <= i) {
                ++region;
            }
            regionEnd = region == lastRegion ? length : region->end;
            for (unsigned len = lzh::minMatch; len <= lzh::maxMatch; ++len) {
                lengthCost[len] = region->model->length(len);
            }
        }
        const CostModel& model = *region->model;
        if (i - base == costWindow) {
            std::copy(cost.begin() + costWindow, cost.end(), cost.begin());
            std::fill(cost.begin() + (cost.size() - costWindow), cost.end(), unreached);
            base += costWindow;
        }
        float* const ahead = cost.data() + (i - base); // ahead[k]: position i + k
        const float here = ahead[0];
        const float viaLiteral = here + model.literal(data[i]);
        if (viaLiteral < ahead[1]) {
            ahead[1] = viaLiteral;
            step_[i + 1] = {1, 0};
        }
        const std::size_t room = length - i;
        unsigned shorter = lzh::minMatch - 1;
        for (std::size_t k = first; k < first + matchCount_[i]; ++k) {
            const Match m = matches_[k];
            const float base = here + model.distance(m.distanceMinus1);
            const unsigned top = static_cast<unsigned>(std::min<std::size_t>(m.length, room));
            // Past a point only the full length is tried: the lengths between
            // are reached as well by the matches that start further on.
            const unsigned dense = std::min(top, std::max(shorter, params_.denseLengths));
            offerLengths(ahead, step_.data() + i, lengthCost, base, shorter + 1, dense,
                         m.distanceMinus1);
            if (top > dense) {
                const float total = base + lengthCost[top];
                if (total < ahead[top]) {
                    ahead[top] = total;
                    step_[i + top] = {static_cast<std::uint16_t>(top), m.distanceMinus1};
                }
            }
            if (top < m.length) {
                break;
            }
            shorter = m.length;
        }
    }
    parsedLength_ = length;
    parsedCost_ = cost[length - base];
    out.clear();
    for (std::size_t at = length; at > 0;) {
        const Match s = step_[at];
        if (s.length == 1) {
            out.push_back({data[at - 1], 0});
        } else {
            out.push_back(
                {static_cast<std::uint16_t>(256 + s.length - lzh::minMatch), s.distanceMinus1});
        }
        at -= s.length;
    }
    std::reverse(out.begin(), out.end());
}

} // namespace kiri::lha
