// Plain Huffman lengths come from the two-queue method over the symbols sorted
// by frequency. When the tree grows deeper than the limit (which needs very
// skewed statistics), package-merge gives the optimal limited lengths instead.

#include "lha/codec/HuffmanBuilder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kiri::lha {

// Ascending frequency, ties by symbol: `symbols` come in ascending order, so a
// stable sort by frequency alone gives that order. A radix sort over the
// frequency's bytes (as many as the largest one has) costs less than a
// comparison sort: block pricing builds many codes.
void HuffmanBuilder::sortByFrequency(const std::uint32_t* freq, std::uint16_t* symbols,
                                     unsigned used) {
    if (used <= 32) {
        // Few symbols: an insertion sort (stable, too) beats the radix passes.
        for (unsigned i = 1; i < used; ++i) {
            const std::uint16_t symbol = symbols[i];
            unsigned j = i;
            for (; j > 0 && freq[symbols[j - 1]] > freq[symbol]; --j) {
                symbols[j] = symbols[j - 1];
            }
            symbols[j] = symbol;
        }
        return;
    }
    std::uint32_t largest = 0;
    for (unsigned i = 0; i < used; ++i) {
        largest = std::max(largest, freq[symbols[i]]);
    }
    std::array<std::uint16_t, maxSymbols> other;
    std::uint16_t* from = symbols;
    std::uint16_t* to = other.data();
    for (unsigned shift = 0; shift < 32 && (largest >> shift) != 0; shift += 8) {
        std::array<std::uint32_t, 256> start{};
        for (unsigned i = 0; i < used; ++i) {
            ++start[(freq[from[i]] >> shift) & 0xFF];
        }
        std::uint32_t sum = 0;
        for (std::uint32_t& bucket : start) {
            const std::uint32_t n = bucket;
            bucket = sum;
            sum += n;
        }
        for (unsigned i = 0; i < used; ++i) {
            to[start[(freq[from[i]] >> shift) & 0xFF]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != symbols) {
        std::copy_n(from, used, symbols);
    }
}

unsigned HuffmanBuilder::buildLengths(const std::uint32_t* freq, std::size_t count,
                                      unsigned maxBits, std::uint8_t* lengths) {
    std::array<std::uint16_t, maxSymbols> symbols;
    unsigned used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        lengths[i] = 0;
        if (freq[i] != 0) {
            symbols[used++] = static_cast<std::uint16_t>(i);
        }
    }
    if (used == 0) {
        return 0;
    }
    if (used == 1) {
        lengths[symbols[0]] = 1;
        return 1;
    }
    sortByFrequency(freq, symbols.data(), used);

    // Nodes 0..used-1 are the sorted leaves, then the internal nodes in the
    // order they are made, which is also ascending weight.
    std::array<std::uint64_t, 2 * maxSymbols> weight;
    std::array<std::uint16_t, 2 * maxSymbols> parent;
    for (unsigned i = 0; i < used; ++i) {
        weight[i] = freq[symbols[i]];
    }
    unsigned nextLeaf = 0;
    unsigned nextInner = used;
    unsigned made = used;
    auto takeSmallest = [&]() {
        if (nextLeaf < used && (nextInner >= made || weight[nextLeaf] <= weight[nextInner])) {
            return nextLeaf++;
        }
        return nextInner++;
    };
    for (unsigned k = 0; k + 1 < used; ++k) {
        const unsigned a = takeSmallest();
        const unsigned b = takeSmallest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<std::uint16_t>(made);
        ++made;
    }
    std::array<std::uint8_t, 2 * maxSymbols> depth;
    const unsigned root = made - 1;
    depth[root] = 0;
    unsigned deepest = 0;
    for (unsigned i = root; i-- > 0;) {
        depth[i] = static_cast<std::uint8_t>(depth[parent[i]] + 1);
        deepest = std::max<unsigned>(deepest, depth[i]);
    }
    if (deepest <= maxBits) {
        for (unsigned i = 0; i < used; ++i) {
            lengths[symbols[i]] = depth[i];
        }
        return used;
    }

    std::array<std::uint32_t, maxSymbols> sortedWeights;
    for (unsigned i = 0; i < used; ++i) {
        sortedWeights[i] = freq[symbols[i]];
    }
    std::array<std::uint8_t, maxSymbols> sortedLengths{};
    packageMerge(sortedWeights.data(), used, maxBits, sortedLengths.data());
    for (unsigned i = 0; i < used; ++i) {
        lengths[symbols[i]] = sortedLengths[i];
    }
    return used;
}

// `weights` ascending, count ≥ 2. Each list level holds the leaves merged with
// the packages (pairs) of the level below; the first 2·count−2 items of the
// top level, expanded down to leaves, count one bit for every leaf occurrence.
void HuffmanBuilder::packageMerge(const std::uint32_t* weights, std::size_t count, unsigned maxBits,
                                  std::uint8_t* lengths) {
    struct Node {
        std::uint64_t weight;
        int leaf; // symbol index, or -1 for a package
        int left;
        int right;
    };
    std::vector<Node> nodes;
    nodes.reserve(count * 2 * maxBits);
    std::vector<int> level;
    for (std::size_t i = 0; i < count; ++i) {
        nodes.push_back({weights[i], static_cast<int>(i), -1, -1});
        level.push_back(static_cast<int>(i));
    }
    std::vector<int> next;
    for (unsigned depth = 1; depth < maxBits; ++depth) {
        next.clear();
        std::size_t leaf = 0;
        std::size_t pair = 0;
        while (leaf < count || pair + 1 < level.size()) {
            const bool takePackage =
                pair + 1 < level.size() &&
                (leaf >= count ||
                 nodes[level[pair]].weight + nodes[level[pair + 1]].weight < weights[leaf]);
            if (takePackage) {
                nodes.push_back({nodes[level[pair]].weight + nodes[level[pair + 1]].weight, -1,
                                 level[pair], level[pair + 1]});
                next.push_back(static_cast<int>(nodes.size() - 1));
                pair += 2;
            } else {
                next.push_back(static_cast<int>(leaf));
                ++leaf;
            }
        }
        level.swap(next);
    }
    std::vector<int> stack(level.begin(), level.begin() + static_cast<long>(2 * count - 2));
    while (!stack.empty()) {
        const Node& node = nodes[stack.back()];
        stack.pop_back();
        if (node.leaf >= 0) {
            ++lengths[node.leaf];
        } else {
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
    }
}

void HuffmanBuilder::buildCodes(const std::uint8_t* lengths, std::size_t count,
                                std::uint16_t* codes) {
    std::array<std::uint32_t, 18> perLength{};
    for (std::size_t i = 0; i < count; ++i) {
        // Unused symbols are skipped, not counted: most of a table is zeros,
        // and counting them all in one entry is a chain of dependent stores.
        if (lengths[i] != 0) {
            ++perLength[lengths[i]];
        }
    }
    std::array<std::uint32_t, 18> start{};
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        start[length] = code;
        code = (code + perLength[length]) << 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        codes[i] = lengths[i] == 0 ? 0 : static_cast<std::uint16_t>(start[lengths[i]]++);
    }
}

} // namespace kiri::lha
