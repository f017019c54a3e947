/*
 * Carries the operations' states over to the menu window field by field, so an unnamed state stays
 * unnamed.
 */
#include "mainwnd/MenuCommandStates.h"

namespace kiri::mainwnd {

MenuCommandStates MenuCommandStates::From(const contents::CommandStates& states,
                                          app::ArchiveKind kind) {
    MenuCommandStates menu;
    menu.unpack = states.unpack;
    menu.pack = states.pack;
    menu.erase = states.erase;
    menu.view = states.view;
    menu.selectAll = states.selectAll;
    menu.sort = states.sort;
    menu.runByAssociation = states.view;
    // An empty optional does not equal false, so both states must be named as off.
    const bool noArchive = states.selectAll == false && states.sort == false;
    // Tests for an unnamed pack; one named false stays off.
    if (noArchive && !states.pack && kind == app::ArchiveKind::Lzh) {
        menu.pack = true;
    }
    return menu;
}

} // namespace kiri::mainwnd
