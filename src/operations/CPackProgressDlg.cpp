#include "operations/CPackProgressDlg.h"

#include "operations/OperationWindowShowing.h"
#include "widgets/DialogUnits.h"
#include "widgets/Panel3D.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace kiri::operations {

namespace {

// Template 136 in dialog units.
constexpr int Width = 200;
constexpr int Height = 70;

} // namespace

CPackProgressDlg::CPackProgressDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    setFont(dialogs::dialogFont());
    const auto units = dialogs::DialogUnits::of(font());
    setFixedSize(units.x(Width), units.y(Height));

    auto* frame = new dialogs::Panel3D(this);
    dialogs::nameControl(frame, "IDC_PANEL3D1", 109);
    dialogs::placeAt(frame, units, 4, 4, 192, 31);
    const std::pair<QString, int> labels[] = {{QStringLiteral("書庫ﾌｧｲﾙ："), 8},
                                              {QStringLiteral("圧縮ﾌｧｲﾙ："), 21}};
    for (const auto& [text, y] : labels) {
        auto* label = new dialogs::Panel3D(this);
        label->setFrameShape(QFrame::NoFrame);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setCaption(text);
        dialogs::placeAt(label, units, 8, y, 46, 10);
    }
    archive_ = new dialogs::Panel3D(this);
    dialogs::nameControl(archive_, "IDC_LHANAME", 276);
    dialogs::placeAt(archive_, units, 56, 8, 136, 10);
    file_ = new dialogs::Panel3D(this);
    dialogs::nameControl(file_, "IDC_FILE", 278);
    dialogs::placeAt(file_, units, 56, 21, 136, 10);
    for (auto* panel : {archive_, file_}) {
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setTextFormat(Qt::PlainText);
    }

    graph_ = new QProgressBar(this);
    dialogs::nameControl(graph_, "IDC_GRAPH", 141);
    graph_->setRange(0, 100);
    graph_->setValue(0);
    dialogs::placeAt(graph_, units, 8, 38, 184, 10);

    stop_ = new QPushButton(QStringLiteral("中    止(&S)"), this);
    dialogs::nameControl(stop_, "IDC_COMMAND3D2", 155);
    dialogs::placeAt(stop_, units, 75, 52, 50, 14);
    stop_->setEnabled(false);
    connect(stop_, &QPushButton::clicked, this, [this] { StopRequested_ = 1; });
}

void CPackProgressDlg::UpdateData() {
    graph_->setValue(Percent);
    stop_->setEnabled(StopEnabled != 0);
    file_->setCaption(CurrentFile);
    archive_->setCaption(ArchiveName);
}

void CPackProgressDlg::Push(const ProgressState& state) {
    presenter_.BeginState(state.Percent >= 100);
    setWindowTitle(state.Caption);
    Percent = qint16(state.Percent);
    StopEnabled = state.StopEnabled ? 1 : 0;
    CurrentFile = state.CurrentFile;
    ArchiveName = state.ArchiveName;
    UpdateData();
    presenter_.Present(StopEnabled != 0);
}

void CPackProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnParent(*this);
}

void CPackProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace kiri::operations
