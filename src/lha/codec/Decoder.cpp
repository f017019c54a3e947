/*
 * Picks the decoder for a member by its method ID. One constant table maps IDs to a codec family
 * and, for Lh, its parameters. The support query and the factory share one lookup over it, so they
 * agree on what can be decoded.
 */
#include "lha/codec/Decoder.h"

#include "lha/codec/LegacyDecoder.h"
#include "lha/codec/LhDecoder.h"
#include "lha/codec/StoredDecoder.h"

#include <array>

namespace kiri::lha {

namespace {

enum class Codec { Stored, Lh, Legacy };

struct Method {
    std::string_view id;
    Codec codec;
    LhParameters parameters; // Codec::Lh only
};

// Every method we can decode. The legacy ones are listed only when the
// liblhasa at hand has a decoder for them (it has none for -lh2-, -lh3-).
constexpr std::array methods{
    Method{"-lh0-", Codec::Stored, {}},      Method{"-lz4-", Codec::Stored, {}},
    Method{"-pm0-", Codec::Stored, {}},      Method{"-lh4-", Codec::Lh, {12, 14, 4}},
    Method{"-lh5-", Codec::Lh, {13, 14, 4}}, Method{"-lh6-", Codec::Lh, {15, 16, 5}},
    Method{"-lh7-", Codec::Lh, {16, 17, 5}}, Method{"-lhx-", Codec::Lh, {19, 20, 5}},
    Method{"-lh1-", Codec::Legacy, {}},      Method{"-lh2-", Codec::Legacy, {}},
    Method{"-lh3-", Codec::Legacy, {}},      Method{"-lzs-", Codec::Legacy, {}},
    Method{"-lz5-", Codec::Legacy, {}},      Method{"-pm1-", Codec::Legacy, {}},
    Method{"-pm2-", Codec::Legacy, {}},      Method{"-lk7-", Codec::Legacy, {}},
};

// The ID must match exactly, dashes included. The result points into the constant table, so it
// stays valid and is not the caller's to free.
const Method* findMethod(std::string_view methodId) {
    for (const Method& method : methods) {
        if (method.id == methodId) {
            // Being listed is not enough for a legacy method: "-lh2-" is in the table, yet is
            // refused unless supports() accepts it.
            if (method.codec == Codec::Legacy && !LegacyDecoder::supports(methodId)) {
                return nullptr;
            }
            return &method;
        }
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Decoder> createDecoder(std::string_view methodId, ByteSource& in,
                                       std::uint64_t compressedSize, std::uint64_t originalSize) {
    const Method* method = findMethod(methodId);
    // Checked before the empty case, so an unknown method gives nullptr even when originalSize is
    // 0.
    if (method == nullptr) {
        return nullptr;
    }
    // An empty member needs no data, whatever its method says.
    if (originalSize == 0) {
        return std::make_unique<StoredDecoder>(in, compressedSize, 0);
    }
    switch (method->codec) {
    case Codec::Stored:
        return std::make_unique<StoredDecoder>(in, compressedSize, originalSize);
    case Codec::Lh:
        return std::make_unique<LhDecoder>(method->parameters, in, compressedSize, originalSize);
    case Codec::Legacy:
        return std::make_unique<LegacyDecoder>(methodId, in, compressedSize, originalSize);
    }
    // Each Codec value returns above; this covers the path after the switch.
    return nullptr;
}

bool isDecodable(std::string_view methodId) {
    return findMethod(methodId) != nullptr;
}

} // namespace kiri::lha
