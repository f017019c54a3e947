/*
 * Describes the packing progress window as a constant table of controls and leaves its running to
 * ProgressDialog.
 */
#include "operations/CPackProgressDlg.h"

#include "widgets/DialogTemplate.h"

namespace kiri::operations {
namespace {

using widgets::ControlKind;
using widgets::NoControlId;

// Template 136 in dialog units.
constexpr unsigned kLabel = widgets::Unframed | widgets::AlignLeft;
// The labels carry their own colon and end at 54, just before the values at 56. With two rows the
// frame ends at 35 and the bar follows at 38.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 4, 4, 192, 31},
    {ControlKind::Panel, nullptr, NoControlId, u"書庫ﾌｧｲﾙ：", 8, 8, 46, 10, kLabel},
    {ControlKind::Panel, nullptr, NoControlId, u"圧縮ﾌｧｲﾙ：", 8, 21, 46, 10, kLabel},
    {ControlKind::Panel, "IDC_LHANAME", 276, nullptr, 56, 8, 136, 10, widgets::AlignLeft},
    {ControlKind::Panel, "IDC_FILE", 278, nullptr, 56, 21, 136, 10, widgets::AlignLeft},
    {ControlKind::Progress, "IDC_GRAPH", 141, nullptr, 8, 38, 184, 10},
    {ControlKind::PushButton, "IDC_COMMAND3D2", 155, u"中    止(&S)", 75, 52, 50, 14,
     widgets::Disabled},
};
constexpr widgets::DialogTemplate kTemplate{nullptr, 136, nullptr, 200, 70, kControls};

} // namespace

// The name must be that of the stop button's row above, the only button in the template.
CPackProgressDlg::CPackProgressDlg(QWidget* parent)
    : ProgressDialog(kTemplate, "IDC_COMMAND3D2", parent) {
}

} // namespace kiri::operations
