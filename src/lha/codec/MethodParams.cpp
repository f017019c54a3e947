#include "lha/codec/MethodParams.h"

namespace kiri::lha {

// Search effort per method: the wider windows hold more candidates worth a
// look.
std::optional<MethodParams> MethodParams::forMethod(std::string_view methodId) {
    if (methodId == "-lh5-") {
        return MethodParams{13, 14, 4, 24, 128, 256, 1, 2, 1};
    }
    if (methodId == "-lh6-") {
        return MethodParams{15, 16, 5, 32, 128, 256, 1, 2, 1};
    }
    if (methodId == "-lh7-") {
        return MethodParams{16, 17, 5, 32, 128, 256, 1, 2, 1};
    }
    return std::nullopt;
}

} // namespace kiri::lha
