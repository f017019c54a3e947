#pragma once

#include "lha/codec/CostModel.h"
#include "lha/codec/MatchFinder.h"
#include "lha/codec/MethodParams.h"
#include "lha/codec/Symbol.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiri::lha {

// Turns a chunk of data into symbols with a near-optimal parse: the matches of
// every position are collected once, then a shortest-path search over the
// positions, priced by a CostModel, picks literals and matches. Each pass
// learns new prices from its own result; the first chunk of a stream starts
// from the prices of a greedy parse.
class Parser {
public:
    // Symbols starting before `end` (a byte offset in the chunk) are priced by `model`.
    struct PricedRegion {
        std::size_t end;
        const CostModel* model;
    };

    Parser(const MethodParams& params, MatchFinder& finder);

    // Parses with other settings from now on (the buffers are kept).
    void restart(const MethodParams& params) { params_ = params; }

    // `data` holds `length` bytes to parse, with `available` ≥ `length` bytes
    // readable from it (lookahead for the finder) and the window's history
    // before it. Replaces `out` with the symbols; `model` carries the prices
    // from chunk to chunk.
    void parse(const std::uint8_t* data, std::size_t length, std::size_t available,
               CostModel& model, std::vector<Symbol>& out);

    // Parses the chunk of the last parse() again, from the matches found then,
    // with prices that change from stretch to stretch (regions ascending,
    // the last one covering the end).
    void reparse(const std::uint8_t* data, std::size_t length,
                 const std::vector<PricedRegion>& regions, std::vector<Symbol>& out);

    // Whether the last optimal parse of `length` bytes priced them at close
    // to eight bits each (data that is already compressed).
    bool nearlyIncompressible(std::size_t length) const;

private:
    static std::uint64_t digestOf(const std::vector<Symbol>& symbols);
    void collectMatches(const std::uint8_t* data, std::size_t length, std::size_t available);
    void parseLiterals(const std::uint8_t* data, std::size_t length, CostModel& model,
                       std::vector<Symbol>& out);
    void parseGreedy(const std::uint8_t* data, std::size_t length, std::vector<Symbol>& out) const;
    void parseOptimal(const std::uint8_t* data, std::size_t length, const CostModel& model,
                      std::vector<Symbol>& out);
    void parseOptimal(const std::uint8_t* data, std::size_t length, const PricedRegion* regions,
                      std::size_t regionCount, std::vector<Symbol>& out);

    MethodParams params_;
    MatchFinder& finder_;
    static constexpr unsigned maxMatchesPerPosition = 8;

    std::vector<std::uint8_t> matchCount_; // per position: how many of matches_ are its own
    std::vector<Match> matches_;           // every position's, in order, lengths growing
    static constexpr std::size_t costWindow = 4096; // positions whose costs are kept at once

    std::size_t parsedLength_ = 0; // of the last optimal parse
    float parsedCost_ = 0;         // its estimated size in bits
    std::vector<Match> step_;      // the best way to arrive at each position
};

} // namespace kiri::lha
