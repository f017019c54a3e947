#include "operations/CExtractProgressDlg.h"

#include "operations/OperationWindowShowing.h"
#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace kiri::operations {

namespace {

// Template 113 in dialog units.
constexpr int Width = 200;
constexpr int Height = 84;

dialogs::Panel3D* label(QWidget* parent, const dialogs::DialogUnits& units, const QString& text,
                        int x, int y, int width) {
    auto* panel = new dialogs::Panel3D(parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel->setCaption(text);
    dialogs::placeAt(panel, units, x, y, width, 10);
    return panel;
}

dialogs::Panel3D* field(QWidget* parent, const dialogs::DialogUnits& units, const char* name,
                        int id, int x, int y, int width) {
    auto* panel = new dialogs::Panel3D(parent);
    dialogs::nameControl(panel, name, id);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel->setTextFormat(Qt::PlainText);
    dialogs::placeAt(panel, units, x, y, width, 10);
    return panel;
}

} // namespace

CExtractProgressDlg::CExtractProgressDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());
    setFixedSize(units.x(Width), units.y(Height));

    auto* frame = new dialogs::Panel3D(this);
    dialogs::nameControl(frame, "IDC_PANEL3D1", 109);
    dialogs::placeAt(frame, units, 4, 4, 192, 44);
    label(this, units, QStringLiteral("書庫ﾌｧｲﾙ"), 8, 8, 42);
    label(this, units, QStringLiteral("解凍ﾄﾞﾗｲﾌﾞ"), 8, 21, 42);
    label(this, units, QStringLiteral("解凍ﾌｧｲﾙ"), 8, 34, 42);
    for (int y : {8, 21, 34}) {
        label(this, units, QStringLiteral("："), 50, y, 6);
    }
    archive_ = field(this, units, "IDC_LHANAME", 276, 56, 8, 136);
    destination_ = field(this, units, "IDC_UNPACKDIR", 277, 56, 21, 136);
    file_ = field(this, units, "IDC_FILE", 278, 56, 34, 136);

    graph_ = new QProgressBar(this);
    dialogs::nameControl(graph_, "IDC_GRAPH", 141);
    graph_->setRange(0, 100);
    graph_->setValue(0);
    dialogs::placeAt(graph_, units, 8, 52, 184, 10);

    stop_ = new QPushButton(QStringLiteral("中    止(&S)"), this);
    dialogs::nameControl(stop_, "IDC_COMMAND3D1", 154);
    dialogs::placeAt(stop_, units, 75, 66, 50, 14);
    stop_->setEnabled(false);
    connect(stop_, &QPushButton::clicked, this, &CExtractProgressDlg::onStop);
}

void CExtractProgressDlg::UpdateData() {
    graph_->setValue(Percent);
    stop_->setEnabled(StopEnabled != 0);
    file_->setCaption(CurrentFile);
    archive_->setCaption(ArchiveName);
    destination_->setCaption(Destination);
}

void CExtractProgressDlg::Push(const ProgressState& state) {
    presenter_.BeginState(state.Percent >= 100);
    setWindowTitle(state.Caption);
    Percent = qint16(state.Percent);
    StopEnabled = state.StopEnabled ? 1 : 0;
    CurrentFile = state.CurrentFile;
    ArchiveName = state.ArchiveName;
    Destination = state.Destination;
    UpdateData();
    presenter_.Present(StopEnabled != 0);
}

void CExtractProgressDlg::onStop() {
    StopRequested_ = 1;
}

void CExtractProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnParent(*this);
}

void CExtractProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore(); // the run closes it
}

} // namespace kiri::operations
