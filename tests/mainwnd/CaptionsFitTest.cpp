// Every caption of every window of the program fits its control with the
// installed fonts: a text cut at its control's edge ("ソートしない(S") is
// caught here for the whole class of controls at once.

#include "app/ArchiveLockWaitDlg.h"
#include "app/CAboutDlg.h"
#include "app/InstanceSlots.h"
#include "app/ProfileFile.h"
#include "app/RecordingArchiverLibrary.h"
#include "contents/CSortDlg.h"
#include "dialogs/CDirSelectDlg.h"
#include "dialogs/CMakeDirDlg.h"
#include "dialogs/COpenFileDlg.h"
#include "dialogs/CSetupDlg.h"
#include "mainwnd/CButtonMainDlg.h"
#include "operations/CExtractProgressDlg.h"
#include "operations/COverwriteDlg.h"
#include "operations/CPackProgressDlg.h"
#include "operations/CRenameDlg.h"
#include "operations/CUpdateConfirmDlg.h"
#include "operations/CWaitDlg.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"
#include "widgets/Resources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Googletest takes ownership of the environment and runs its set-up before the first test. The
// pointer itself is not read again; initialising it is what makes the registration happen before
// main runs the tests.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new kiri::test::QtEnvironment);

// The text as drawn: access-key markers dropped, "&&" kept as one "&".
QString Drawn(QString text) {
    // Each match consumes the marker together with the character after it, so "&&" is one match
    // and leaves a single "&", while "(&S)" becomes "(S)". An "&" at the very end has no character
    // to match and stays.
    text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    return text;
}

// Lines are measured one by one because horizontalAdvance takes no account of line breaks and
// would add their widths together. Empty text gives 0.
int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(u'\n')) {
        widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// The room a control's style leaves for its caption, and the caption's width.
struct Fit {
    // Both widths are in the widget's own pixels. A caption fits when needed is at most room, so
    // an exact match counts as fitting.
    int needed = 0;
    int room = 0;
};

// An empty result means there is no caption to judge, which Clipped treats as fitting. Check boxes
// and radio buttons derive from QAbstractButton, so they are handled by the first branch and told
// apart inside it.
std::optional<Fit> FitOf(QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty()) {
            return std::nullopt;
        }
        // initFrom copies the geometry, state, direction and font metrics that the style needs,
        // but not the caption, so the text is filled in separately.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The push-button element is the fallback: a button that is neither a check box nor a
        // radio button is measured as a push button.
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button)) {
            element = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<QRadioButton*>(button)) {
            element = QStyle::SE_RadioButtonContents;
        }
        // The style's contents rectangle leaves out the button's border, or the indicator and its
        // gap, so the room is smaller than the widget's full width.
        const int room = button->style()->subElementRect(element, &option, button).width();
        return Fit{WidestLine(metrics, Drawn(button->text())), room};
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // These labels have no single width to compare: wrapped text moves to the next line, a
        // pixmap is no caption, and measuring rich text would count its tags as characters.
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull() ||
            label->textFormat() == Qt::RichText) {
            return std::nullopt;
        }
        // contentsRect takes off the label's frame and margins, which its text cannot use.
        return Fit{WidestLine(metrics, Drawn(label->text())), label->contentsRect().width()};
    }
    // A title is a single line, so it is measured directly. A frame 120 pixels wide leaves 112 for
    // it.
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        if (frame->title().isEmpty()) {
            return std::nullopt;
        }
        // The title is drawn inside the frame's border, a few pixels in.
        return Fit{metrics.horizontalAdvance(Drawn(frame->title())), frame->width() - 8};
    }
    return std::nullopt;
}

// The captions of `window` that do not fit, as "name 'text' needs N of M".
QStringList Clipped(QWidget& window) {
    // Polishing and showing come before any measuring: they apply the style's fonts to the window
    // and its children and bring pending layouts up to date. Widths taken earlier could differ
    // from the ones on screen.
    window.ensurePolished();
    window.show();
    QStringList clipped;
    // The search is recursive, so controls nested inside frames and pages are reached too.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // This skips children that are hidden within the window, such as those on a page not
        // selected, whose geometry may not be settled.
        if (!widget->isVisibleTo(&window)) {
            continue;
        }
        const auto fit = FitOf(widget);
        if (fit && fit->needed > fit->room) {
            // The message quotes the raw caption with its "&" markers, while the width was
            // measured without them.
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                text = button->text();
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                text = label->text();
            } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
                text = frame->title();
            }
            clipped << QStringLiteral("%1 %2 '%3' needs %4 of %5")
                           .arg(window.objectName(), widget->objectName(), text)
                           .arg(fit->needed)
                           .arg(fit->room);
        }
    }
    window.hide();
    return clipped;
}

// Every misfit is gathered before the one expectation at the end, so a single run reports all of
// them instead of stopping at the first window.
TEST(CaptionsFit, EveryCaptionOfEveryWindowFitsItsControl) {
    // The program's fonts, as start-up installs them.
    kiri::widgets::PrepareResources();
    // Declared before the objects that keep paths inside it, so it is destroyed after them.
    kiri::test::TempDir temp;
    const QString profilePath = QString::fromStdString((temp.path() / "KIRI.INI").string());
    kiri::operations::OverwriteQuestion question;
    question.EntryName = QStringLiteral("とても長いファイルの名前.txt");
    question.EntryInfo = QStringLiteral("24-05-01 12:00:00  123456ﾊﾞｲﾄ");
    question.ExistingPath = QString::fromStdString(temp.path().string()) + "/" + question.EntryName;
    question.ExistingInfo = question.EntryInfo;
    question.TargetDir = QString::fromStdString(temp.path().string()) + "/";

    kiri::app::RecordingArchiverLibrary door;
    kiri::app::ProfileFile profile(profilePath);
    kiri::app::InstanceSlot slot(QString::fromStdString((temp.path() / "slots").string()));

    // The file and directory dialogs show their directory in a panel: data,
    // not a caption, so they start in a short one whatever the test's own
    // directory is.
    const QString shortDirectory = QStringLiteral("/");
    // Factories rather than finished windows: each is made, measured and destroyed within one pass
    // of the loop below, so these windows never exist side by side.
    const std::vector<std::function<std::unique_ptr<QWidget>()>> windows = {
        [] { return std::make_unique<kiri::contents::CSortDlg>(0, 0); },
        [] { return std::make_unique<kiri::app::CAboutDlg>(); },
        [] {
            return std::make_unique<kiri::app::ArchiveLockWaitDlg>(
                QStringLiteral("/home/user/とても長い名前のディレクトリ/書庫.lzh"));
        },
        [&] { return std::make_unique<kiri::operations::COverwriteDlg>(question); },
        [] { return std::make_unique<kiri::operations::CRenameDlg>(); },
        [] { return std::make_unique<kiri::operations::CUpdateConfirmDlg>(); },
        [] { return std::make_unique<kiri::operations::CWaitDlg>(); },
        [] { return std::make_unique<kiri::operations::CExtractProgressDlg>(); },
        [] { return std::make_unique<kiri::operations::CPackProgressDlg>(); },
        [] { return std::make_unique<kiri::dialogs::CMakeDirDlg>(); },
        [&] {
            return std::make_unique<kiri::dialogs::CDirSelectDlg>(
                kiri::dialogs::CDirSelectDlg::ExtractTarget, shortDirectory, profilePath);
        },
        [&] {
            return std::make_unique<kiri::dialogs::COpenFileDlg>(
                kiri::dialogs::COpenFileDlg::OpenArchive, shortDirectory, profilePath);
        },
        [&] {
            return std::make_unique<kiri::dialogs::COpenFileDlg>(
                kiri::dialogs::COpenFileDlg::PackFiles, shortDirectory, profilePath);
        },
        [&] {
            return std::make_unique<kiri::dialogs::COpenFileDlg>(
                kiri::dialogs::COpenFileDlg::SaveAs, shortDirectory, profilePath);
        },
        [&] {
            kiri::mainwnd::MainWindowContext context{
                door, profile, slot, {}, QString::fromStdString(temp.path().string()), {}};
            auto window = std::make_unique<kiri::mainwnd::CButtonMainDlg>(context);
            // Construction and initialise() are separate steps, and the second must run before the
            // window is handed over for measuring.
            window->initialise();
            return window;
        },
    };
    QStringList clipped;
    for (const auto& make : windows) {
        const auto window = make();
        clipped << Clipped(*window);
    }
    // The setup dialog, each of its pages shown.
    for (const int page : {108, 110, 111, 112, 125, 126}) {
        // Clipped sees only the selected page, so a fresh dialog with default settings is built
        // for each page number.
        kiri::dialogs::CSetupDlg setup(kiri::app::Settings{}, profilePath, shortDirectory);
        setup.selectPage(page);
        clipped << Clipped(setup);
    }
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
}

} // namespace
