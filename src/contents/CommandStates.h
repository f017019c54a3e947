#pragma once

#include <optional>

namespace kiri::contents {

// Enabled states of the commands the contents operations switch; an empty
// field leaves that command as it is.
struct CommandStates {
    std::optional<bool> unpack;
    std::optional<bool> pack;
    std::optional<bool> erase;
    std::optional<bool> view;
    std::optional<bool> selectAll;
    std::optional<bool> sort;

    bool operator==(const CommandStates&) const = default;
};

} // namespace kiri::contents
