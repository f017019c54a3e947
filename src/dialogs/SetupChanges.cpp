/*
 * Compares two sets of settings and reports the differences as flags, so that a caller can act on
 * just the parts that changed.
 */
#include "dialogs/SetupChanges.h"

#include "app/SettingsView.h"

namespace kiri::dialogs {

SetupChanges SetupChanges::Between(const app::Settings& before, const app::Settings& after) {
    const app::SettingsView was(before);
    const app::SettingsView now(after);
    SetupChanges changes;
    // Only zero against non-zero counts: going from 1 to 2 is no change, from 0 to 1 is.
    changes.menuType = (before.MenuType == 0) != (after.MenuType == 0);
    // These two flags compare the outcome of the view's tests, so a different stored value with
    // the same outcome is no change.
    changes.subDirectory = was.ShowBySubdirectory() != now.ShowBySubdirectory();
    changes.topFlag = was.KeepOnTopWhenMinimised() != now.KeepOnTopWhenMinimised();
    changes.listLook1 = before.BackColor1 != after.BackColor1 ||
                        before.SelColor1 != after.SelColor1 ||
                        before.FontColor1 != after.FontColor1 ||
                        before.FontName1 != after.FontName1 || before.FontSize1 != after.FontSize1;
    changes.listLook2 = before.BackColor2 != after.BackColor2 ||
                        before.SelColor2 != after.SelColor2 ||
                        before.FontColor2 != after.FontColor2 ||
                        before.FontName2 != after.FontName2 || before.FontSize2 != after.FontSize2;
    return changes;
}

} // namespace kiri::dialogs
