#pragma once

#include "app/ArchiveKind.h"
#include "contents/CommandStates.h"

#include <optional>

namespace kiri::mainwnd {

// The menu window's command states: the six the operations switch, and
// "関連付け実行" (run by association), which is on exactly while entries are
// marked, as viewing is. An empty field leaves that command as it is.
struct MenuCommandStates {
    std::optional<bool> unpack;
    std::optional<bool> pack;
    std::optional<bool> erase;
    std::optional<bool> view;
    std::optional<bool> selectAll;
    std::optional<bool> sort;
    std::optional<bool> runByAssociation;

    // The states for a change the operations ask for, with `kind` the open
    // archive's kind after it. Back to no archive (select all and sort off,
    // pack not named), packing into the new LZH archive is on again.
    static MenuCommandStates From(const contents::CommandStates& states, app::ArchiveKind kind);

    bool operator==(const MenuCommandStates&) const = default;
};

} // namespace kiri::mainwnd
