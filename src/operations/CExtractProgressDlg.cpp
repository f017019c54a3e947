/*
 * Describes the extraction progress window as a constant table of controls and passes it to
 * ProgressDialog, together with the name of the stop button.
 */
#include "operations/CExtractProgressDlg.h"

#include "widgets/DialogTemplate.h"

namespace kiri::operations {
namespace {

using widgets::ControlKind;
using widgets::NoControlId;

// Template 113 in dialog units.
constexpr unsigned kLabel = widgets::Unframed | widgets::AlignLeft;
// Each row reads across: the label at 8 is 42 wide, the colon starts at 50 and the value at 56.
// Rows lie 13 units apart inside the frame, which ends at 48, above the bar at 52. The stop button
// starts out disabled.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 4, 4, 192, 44},
    {ControlKind::Panel, nullptr, NoControlId, u"書庫ﾌｧｲﾙ", 8, 8, 42, 10, kLabel},
    {ControlKind::Panel, nullptr, NoControlId, u"解凍ﾄﾞﾗｲﾌﾞ", 8, 21, 42, 10, kLabel},
    {ControlKind::Panel, nullptr, NoControlId, u"解凍ﾌｧｲﾙ", 8, 34, 42, 10, kLabel},
    {ControlKind::Panel, nullptr, NoControlId, u"：", 50, 8, 6, 10, kLabel},
    {ControlKind::Panel, nullptr, NoControlId, u"：", 50, 21, 6, 10, kLabel},
    {ControlKind::Panel, nullptr, NoControlId, u"：", 50, 34, 6, 10, kLabel},
    {ControlKind::Panel, "IDC_LHANAME", 276, nullptr, 56, 8, 136, 10, widgets::AlignLeft},
    {ControlKind::Panel, "IDC_UNPACKDIR", 277, nullptr, 56, 21, 136, 10, widgets::AlignLeft},
    {ControlKind::Panel, "IDC_FILE", 278, nullptr, 56, 34, 136, 10, widgets::AlignLeft},
    {ControlKind::Progress, "IDC_GRAPH", 141, nullptr, 8, 52, 184, 10},
    {ControlKind::PushButton, "IDC_COMMAND3D1", 154, u"中    止(&S)", 75, 66, 50, 14,
     widgets::Disabled},
};
constexpr widgets::DialogTemplate kTemplate{nullptr, 113, nullptr, 200, 84, kControls};

} // namespace

// The name passed here must match the button's row in kControls; the packing window's stop button
// has a different one.
CExtractProgressDlg::CExtractProgressDlg(QWidget* parent)
    : ProgressDialog(kTemplate, "IDC_COMMAND3D1", parent) {
}

} // namespace kiri::operations
