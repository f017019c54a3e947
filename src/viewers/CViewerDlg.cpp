/*
 * Runs a modal text viewer and editor. The constructor builds the controls, applies the stored
 * look and loads the file; from then on a change puts "*" at the end of the window title, and that
 * mark tells on closing whether there is a text to write back. The end button, Esc and the window
 * manager's close all lead to reject(), which calls writeBack() and leaves the window open when
 * that returns false. Once readOnlyReason_ is set the file is not written. Searches run on a
 * cached plain copy of the document, renewed after a change.
 */
#include "viewers/CViewerDlg.h"

#include "app/ProfileFile.h"
#include "app/SettingsStore.h"
#include "dialogs/HelpWindow.h"
#include "viewers/CFindDlg.h"
#include "viewers/CViewerEdit.h"
#include "viewers/CViewerSetupDlg.h"
#include "viewers/ViewerPrint.h"
#include "viewers/ViewerToolButton.h"
#include "widgets/DialogTemplate.h"
#include "widgets/MessageBox.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"
#include "widgets/StoredFontSize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QShortcut>
#include <QTextBlock>

namespace kiri::viewers {
namespace {

const QString kTitle = QStringLiteral("ｷﾘｺ");

// The name is a template argument so that each button gets a plain function without captures,
// which the constexpr control table can hold. That is also why the names below are arrays at
// namespace scope: a string literal cannot be a template argument here.
template <const char* Name> QWidget* makeToolButton(QWidget* parent) {
    return new ViewerToolButton(QString::fromLatin1(Name), parent);
}

constexpr char kEnd[] = "END";
constexpr char kFind[] = "FIND";
constexpr char kFindNext[] = "FINDNEXT";
constexpr char kPrint[] = "PRINT";
constexpr char kSetup[] = "SETUP";
constexpr char kHelp[] = "HELP";

using widgets::ControlKind;

// Template 120 in dialog units, below the menu bar. The tool-bar panel lies
// beneath its buttons; the size handler lays everything out again.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::Custom, "IDC_VIEWEREDIT", 138, nullptr, 4, 8, 252, 106, widgets::NoStyle, nullptr,
     widgets::makeControl<CViewerEdit>},
    {ControlKind::Panel, "IDC_PANEL", 185, nullptr, 2, 17, 256, 103, widgets::Beneath},
    {ControlKind::Custom, "IDC_END", 102, nullptr, 2, 1, 24, 13, widgets::NoStyle, nullptr,
     makeToolButton<kEnd>},
    {ControlKind::Custom, "IDC_FIND", 103, nullptr, 28, 1, 24, 13, widgets::NoStyle, nullptr,
     makeToolButton<kFind>},
    {ControlKind::Custom, "IDC_FINDNEXT", 104, nullptr, 52, 1, 24, 13, widgets::NoStyle, nullptr,
     makeToolButton<kFindNext>},
    {ControlKind::Custom, "IDC_PRINT", 105, nullptr, 76, 1, 24, 13, widgets::NoStyle, nullptr,
     makeToolButton<kPrint>},
    {ControlKind::Custom, "IDC_SETUP", 221, nullptr, 108, 1, 24, 13, widgets::NoStyle, nullptr,
     makeToolButton<kSetup>},
    {ControlKind::Custom, "IDC_HELPBUTTON", 220, nullptr, 132, 1, 24, 13, widgets::NoStyle, nullptr,
     makeToolButton<kHelp>},
    {ControlKind::Label, "IDC_READONLY", widgets::NoControlId, nullptr, 160, 2, 98, 11,
     widgets::Hidden},
    {ControlKind::Panel, "IDC_PANEL3D1", 109, nullptr, 0, 0, 260, 15, widgets::Beneath},
};
constexpr widgets::DialogTemplate kTemplate{nullptr, 120, nullptr, 260, 122, kControls};

// The lowest byte is red, the third is blue: 0x00C08040 gives red 64, green 128, blue 192.
QColor colorOf(quint32 bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

ViewerResult CViewerDlg::Open(QWidget* parent, const QString& path, const ViewerOptions& options) {
    CViewerDlg dialog(parent, path, options);
    dialog.exec();
    return dialog.Result();
}

CViewerDlg::CViewerDlg(QWidget* parent, const QString& path, const ViewerOptions& options)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), path_(path),
      archivePath_(options.archivePath), profile_(options.profile) {
    widgets::PrepareResources();
    widgets::nameControl(this, "CViewerDlg", 120);
    setFont(widgets::dialogFont());
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("ViewerMenu"));
    body_ = new QWidget(this);
    const auto controls = widgets::TemplateControls::build(*body_, kTemplate);
    // The builder gives the widget the template's fixed size. The limits are lifted so that
    // resizeEvent() can stretch the body with the window.
    body_->setMinimumSize(0, 0);
    body_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    edit_ = controls.get<CViewerEdit>("IDC_VIEWEREDIT");
    frame_ = controls.get<widgets::Panel3D>("IDC_PANEL");
    toolBar_ = controls.get<widgets::Panel3D>("IDC_PANEL3D1");
    readOnlyLabel_ = controls.get<QLabel>("IDC_READONLY");
    end_ = controls.get<ViewerToolButton>("IDC_END");
    find_ = controls.get<ViewerToolButton>("IDC_FIND");
    findNext_ = controls.get<ViewerToolButton>("IDC_FINDNEXT");
    print_ = controls.get<ViewerToolButton>("IDC_PRINT");
    setup_ = controls.get<ViewerToolButton>("IDC_SETUP");
    help_ = controls.get<ViewerToolButton>("IDC_HELPBUTTON");
    // Tab never lands on the panels.
    frame_->setFocusPolicy(Qt::NoFocus);
    toolBar_->setFocusPolicy(Qt::NoFocus);
    readOnlyLabel_->setStyleSheet(QStringLiteral("color: #c00000;"));

    connect(end_, &QAbstractButton::clicked, this, &CViewerDlg::reject);
    connect(find_, &QAbstractButton::clicked, this, &CViewerDlg::FindText);
    connect(findNext_, &QAbstractButton::clicked, this, &CViewerDlg::FindNext);
    connect(print_, &QAbstractButton::clicked, this, &CViewerDlg::PrintText);
    connect(setup_, &QAbstractButton::clicked, this, &CViewerDlg::ViewerSetup);
    connect(help_, &QAbstractButton::clicked, this, &CViewerDlg::showHelp);
    connect(edit_, &CViewerEdit::escapePressed, end_, &QAbstractButton::click);
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, &CViewerDlg::showHelp);
    buildMenu();

    applyLook(options.profile ? app::SettingsStore::ReadViewOption(*options.profile)
                              : app::ViewOption{});
    // The caller's reason goes in before LoadText(), because showReadOnly() keeps the first one it
    // is given.
    if (!options.readOnlyReason.isEmpty()) {
        showReadOnly(options.readOnlyReason);
    }
    LoadText(path);
    // Connected only after LoadText(): its setPlainText() also emits textChanged and would mark an
    // untouched file as modified.
    connect(edit_, &QPlainTextEdit::textChanged, this, &CViewerDlg::markModified);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { plainStale_ = true; });
    edit_->setFocus();

    // A width or height of 0 or less falls back to the template's size, converted from dialog
    // units to pixels.
    const int width = options.width > 0 ? options.width : controls.units().x(kTemplate.width);
    const int height = options.height > 0 ? options.height : controls.units().y(kTemplate.height);
    resize(width, height);
}

void CViewerDlg::buildMenu() {
    const auto add = [this](QMenu* menu, const QString& text, int id) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("ID_%1").arg(id));
        return action;
    };
    QMenu* search = menuBar_->addMenu(QStringLiteral("検索(&S)"));
    connect(add(search, QStringLiteral("検索(&F)..."), 32795), &QAction::triggered, this,
            &CViewerDlg::FindText);
    connect(add(search, QStringLiteral("次検索(&N)"), 32796), &QAction::triggered, this,
            &CViewerDlg::FindNext);
    QMenu* print = menuBar_->addMenu(QStringLiteral("印刷(&P)"));
    connect(add(print, QStringLiteral("印刷設定(&G)..."), 32797), &QAction::triggered, this,
            &CViewerDlg::PrintText);
    QMenu* settings = menuBar_->addMenu(QStringLiteral("設定(&O)"));
    connect(add(settings, QStringLiteral("オプション設定(&O)..."), 32802), &QAction::triggered,
            this, &CViewerDlg::ViewerSetup);
    // The F1 in the text below is only a label. The key itself is the constructor's QShortcut;
    // giving the action the same shortcut would make the key ambiguous to Qt, and neither would
    // fire normally.
    QMenu* help = menuBar_->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    connect(add(help, QStringLiteral("ﾋﾞｭﾜｰのﾍﾙﾌﾟ(&V)       F1"), 32799), &QAction::triggered, this,
            &CViewerDlg::showHelp);
    connect(add(help, QStringLiteral("ﾍﾙﾌﾟ目次(&M)"), 32800), &QAction::triggered, this,
            [] { dialogs::HelpWindow::showContents(); });
}

void CViewerDlg::applyLook(const app::ViewOption& look) {
    look_ = look;
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, colorOf(look.BackColor));
    palette.setColor(QPalette::Text, colorOf(look.TextColor));
    edit_->setPalette(palette);
    if (!look.FontName.isEmpty()) {
        QFont font(look.FontName);
        widgets::StoredFontSize::Apply(font, look.FontSize);
        edit_->setFont(font);
    } else {
        edit_->setFont(font());
    }
    // Must follow the setFont() calls, since the tab width is measured in the editor's new font: a
    // TabSize of 8 at an average of 7 pixels gives 56. A stored size below 1 counts as 1.
    edit_->setTabStopDistance(qMax<int>(1, look.TabSize) *
                              QFontMetricsF(edit_->font()).averageCharWidth());
}

void CViewerDlg::LoadText(const QString& path) {
    QFile file(path);
    QByteArray bytes;
    QString unreadable;
    cut_ = false;
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable = QStringLiteral("ファイルを読めません（%1）").arg(file.errorString());
    } else {
        // A file of exactly TextLimit bytes is still whole; one byte more makes it cut, and only
        // the first TextLimit bytes are read.
        cut_ = file.size() > TextLimit;
        bytes = file.read(cut_ ? TextLimit : file.size());
        if (file.error() != QFileDevice::NoError) {
            unreadable = QStringLiteral("ファイルを読めません（%1）").arg(file.errorString());
        }
    }
    // Size and time are kept for writeBack(), which compares them with the file on disk to notice
    // a change by another program.
    const QFileInfo loadedInfo(path);
    loadedSize_ = loadedInfo.exists() ? loadedInfo.size() : -1;
    loadedTime_ = loadedInfo.lastModified();
    // Runs after a failed read too, on whatever bytes arrived, so the window opens with a reason
    // instead of not at all. The limit can fall inside a multi-byte character, hence the extra
    // step for a cut text.
    loaded_ = ViewerText::Decode(cut_ ? ViewerText::WithoutCutCharacter(bytes) : bytes);
    edit_->setPlainText(loaded_.text);
    edit_->moveCursor(QTextCursor::Start);
    if (!unreadable.isEmpty()) {
        showReadOnly(unreadable);
    } else if (cut_) {
        showReadOnly(QStringLiteral("16 MiB を超えるため先頭だけを表示しています"));
    } else if (!loaded_.readOnlyReason.isEmpty()) {
        showReadOnly(loaded_.readOnlyReason);
    }
    const QString name = QFileInfo(path).fileName();
    // Counts the bytes read, not the characters; for a cut file that is the limit, and "(Over)"
    // says that there is more.
    QString caption = QStringLiteral("%1-%2 %3ﾊﾞｲﾄ").arg(archivePath_, name).arg(bytes.size());
    if (cut_) {
        caption += QStringLiteral("(Over)");
    }
    setWindowTitle(caption);
}

void CViewerDlg::showReadOnly(const QString& reason) {
    // The first reason stands: the caller's (a ZIP member) before the text's.
    if (readOnlyReason_.isEmpty()) {
        readOnlyReason_ = reason;
    }
    // setReadOnly() resets the interaction flags itself, so the flags have to be set after it; in
    // the other order the keyboard selection would be lost.
    edit_->setReadOnly(true);
    // A read-only text still shows its caret, for moving and selecting.
    edit_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    readOnlyLabel_->setText(QStringLiteral("読み取り専用：") + readOnlyReason_);
    readOnlyLabel_->setToolTip(readOnlyLabel_->text());
    readOnlyLabel_->show();
}

// The "*" at the end of the title is the modified flag that writeBack() reads, so code that sets a
// new title must carry it over. A fresh caption ends in the size or "(Over)", so a file name with
// a "*" is not mistaken for the mark. Undoing the change does not remove it.
void CViewerDlg::markModified() {
    const QString caption = windowTitle();
    if (!caption.endsWith(u'*')) {
        setWindowTitle(caption + u'*');
    }
}

// Replaces QDialog's plain cancel: closing saves. The window's size goes into result_ only once
// closing is certain, for Open() to return after exec().
void CViewerDlg::reject() {
    if (!writeBack()) {
        return;
    }
    result_.width = width();
    result_.height = height();
    done(1);
}

void CViewerDlg::closeEvent(QCloseEvent* event) {
    // The window manager's close goes the same way as the end button.
    event->ignore();
    reject();
}

// Returns whether the window may close, not whether something was written: true also for an
// unchanged, cut or read-only text and for a change the user gives up. result_.written alone tells
// of a write.
bool CViewerDlg::writeBack() {
    if (!windowTitle().endsWith(u'*') || cut_ || !readOnlyReason_.isEmpty()) {
        return true;
    }
    // toPlainText() would turn no-break spaces into ordinary ones and so alter the file. The raw
    // text keeps them but has U+2029 between lines, which is replaced by hand before encoding.
    QString text = edit_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    const auto bytes = ViewerText::Encode(text, loaded_.encoding, loaded_.lineEnds);
    if (!bytes) {
        return askDropChange(
            QStringLiteral("元のファイルの文字コードにない文字があるため、書き戻せません。"));
    }
    const QFileInfo now(path_);
    // Either difference counts as a change. A file that no longer exists raises no question and is
    // created again by the save below.
    if (now.exists() && (now.size() != loadedSize_ || now.lastModified() != loadedTime_)) {
        bool close = false;
        if (!askOverwriteChanged(close)) {
            return close;
        }
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure in any
    // of the three steps leaves the old contents, as askDropChange() tells the user.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        return askDropChange(
            QStringLiteral("ファイルを書き込めません（%1）。").arg(file.errorString()));
    }
    result_.written = true;
    return true;
}

// The result goes straight out of writeBack(): true drops the change and closes, false returns to
// the editor with the text intact.
bool CViewerDlg::askDropChange(const QString& reason) {
    const auto answer = widgets::MessageBox::Run(
        this, QMessageBox::Warning, kTitle,
        reason + QStringLiteral("\nファイルは元のままです。変更を捨てて閉じますか？"),
        QMessageBox::Yes | QMessageBox::No,
        {QMessageBox::No, QStringLiteral("ViewerWriteBackFailed")});
    if (answer == QMessageBox::Yes) {
        return true;
    }
    edit_->setFocus();
    return false;
}

// Carries three answers in two values. Yes returns true, and the text is written; No returns false
// with `close` true, so the change is dropped; Cancel returns false with `close` false, and the
// window stays. `close` matters only when the result is false.
bool CViewerDlg::askOverwriteChanged(bool& close) {
    const auto answer = widgets::MessageBox::Run(
        this, QMessageBox::Question, kTitle,
        QStringLiteral("ファイルが他のプログラムで変更されています。\n"
                       "編集したテキストで上書きしますか？\n"
                       "「いいえ」は変更を捨てて閉じ、「ｷｬﾝｾﾙ」はビュワーに戻ります。"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        {QMessageBox::Cancel, QStringLiteral("ViewerCopyChanged")});
    close = answer == QMessageBox::No;
    if (answer == QMessageBox::Cancel) {
        edit_->setFocus();
    }
    return answer == QMessageBox::Yes;
}

void CViewerDlg::FindText() {
    // The selection, up to the end of its first line, is offered.
    QString preset = edit_->textCursor().selectedText();
    // A selection within one line has no separator: indexOf() gives -1, and left(-1) returns the
    // whole string.
    preset = preset.left(preset.indexOf(QChar::ParagraphSeparator));
    CFindDlg dialog(preset, this);
    // A cancel or an empty text leaves the previous search in place for FindNext().
    if (dialog.exec() == 1 && !dialog.SearchText.isEmpty()) {
        searchText_ = dialog.SearchText;
        searchDownward_ = !dialog.Upward;
        SearchText(searchText_, searchDownward_);
    }
    edit_->setFocus();
}

void CViewerDlg::FindNext() {
    if (searchText_.isEmpty()) {
        FindText();
        return;
    }
    SearchText(searchText_, searchDownward_);
}

// Copies the document only at the first search after a change, so that repeated searches in a
// large text stay cheap. The copy has one character for each document position, which lets
// SearchText() use an index in it as a cursor position.
const QString& CViewerDlg::plainText() {
    if (plainStale_) {
        plain_ = edit_->document()->toPlainText();
        plainStale_ = false;
    }
    return plain_;
}

// Searches from the start of the selection, case-sensitively and without wrapping round. In "abab"
// with the first "ab" selected, downward looks from 1 and finds 2; upward from there looks back
// from 1 and finds 0. Without a match it beeps and leaves the selection alone.
bool CViewerDlg::SearchText(const QString& text, bool downward) {
    QTextCursor cursor = edit_->textCursor();
    const qsizetype start = cursor.selectionStart();
    const QString& whole = plainText();
    qsizetype found = -1;
    if (downward) {
        // One character on, so that the match selected last is passed over.
        found = start + 1 <= whole.size() ? QStringView(whole).indexOf(text, start + 1) : -1;
    } else if (start > 0) {
        // The test for start > 0 matters: from position 0 the index would be -1, which
        // lastIndexOf() takes as the end of the text, and the search would wrap.
        found = QStringView(whole).lastIndexOf(text, start - 1);
    }
    edit_->setFocus();
    if (found < 0 || text.isEmpty()) {
        QApplication::beep();
        return false;
    }
    cursor.setPosition(static_cast<int>(found));
    cursor.setPosition(static_cast<int>(found + text.size()), QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
    return true;
}

void CViewerDlg::PrintText() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, edit_->textCursor().hasSelection());
    if (dialog.exec() == QDialog::Accepted) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        PrintTo(printer);
        QApplication::restoreOverrideCursor();
    }
    edit_->setFocus();
}

bool CViewerDlg::PrintTo(QPrinter& printer) {
    const QTextCursor cursor = edit_->textCursor();
    const auto [first, last] = ViewerPrint::LinesToPrint(
        *edit_->document(), cursor.selectionStart(), cursor.selectionEnd());
    QStringList lines;
    // `last` is included. A line here is a text block, so a long line wrapped on the screen is
    // still one entry.
    for (int line = first; line <= last; ++line) {
        lines.append(edit_->document()->findBlockByNumber(line).text());
    }
    return ViewerPrint::Print(printer, lines, qMax<int>(1, look_.TabSize));
}

void CViewerDlg::ViewerSetup() {
    CViewerSetupDlg dialog(look_, this);
    if (dialog.exec() == 1) {
        // The new look takes effect before it is saved, so a failed save costs only the stored
        // setting and this window keeps the look. Without a profile nothing is stored.
        applyLook(dialog.Option);
        if (profile_) {
            app::SettingsStore::WriteViewOption(*profile_, look_);
            const app::ProfileWriteResult written = profile_->Commit();
            if (!written.ok) {
                widgets::MessageBox::Run(
                    this, QMessageBox::Warning, kTitle,
                    QStringLiteral("設定を保存できません（%1）").arg(written.error),
                    QMessageBox::Ok);
            }
        }
    }
    edit_->setFocus();
}

void CViewerDlg::showHelp() {
    dialogs::HelpWindow::showTopic(HelpTopic);
    edit_->setFocus();
}

void CViewerDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The menu bar and body are placed by hand, as the dialog has no layout manager. The body's
    // height stops at 0 when the window is lower than the menu.
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    body_->setGeometry(0, menuHeight, width(), qMax(0, height() - menuHeight));
    layoutControls();
}

void CViewerDlg::layoutControls() {
    const widgets::DialogUnits units = widgets::DialogUnits::of(font());
    const int cw = units.bx;
    const int ch = units.by;
    const int w = body_->width();
    const int h = body_->height();
    // The divisions come first and drop the remainder, so sizes are whole multiples of a unit:
    // with ch 13, ch / 8 is 1 and the bar is 15 high, or 28 in the branch below. There 2 above, 24
    // of button and 2 beneath make up the 28.
    int toolBarHeight = (ch / 8) * 15;
    if (QFontMetrics(font()).height() < 16) {
        toolBarHeight = (ch / 8) * 28;
        const int buttonWidth = (cw / 4) * 24;
        const int buttonHeight = (ch / 8) * 24;
        const int top = (ch / 8) * 2;
        // The end button is not moved. It ends at 26 dialog units, six and a half times cw, so the
        // row starting at seven clears it.
        const int left = 7 * cw;
        find_->setGeometry(left, top, buttonWidth, buttonHeight);
        findNext_->setGeometry(left + buttonWidth, top, buttonWidth, buttonHeight);
        print_->setGeometry(left + 2 * buttonWidth, top, buttonWidth, buttonHeight);
        // 32 units on from the print button's left edge: its own 24 and a gap of 8, the same gap
        // as in the template.
        const int setupLeft = left + 2 * buttonWidth + (cw / 4) * 32;
        setup_->setGeometry(setupLeft, top, buttonWidth, buttonHeight);
        help_->setGeometry(setupLeft + buttonWidth, top, buttonWidth, buttonHeight);
    }
    toolBar_->setGeometry(0, 0, w, toolBarHeight);
    // A QRect made from two points includes the second one, hence the -1. With cw 6 and w 600 the
    // frame runs from 3 to 596, and the editor inside it from 6 to 593.
    frame_->setGeometry(
        QRect(QPoint(cw / 2, toolBarHeight + ch / 4), QPoint(w - cw / 2 - 1, h - ch / 4 - 1)));
    edit_->setGeometry(cw, toolBarHeight + ch / 2, w - 2 * cw, h - toolBarHeight - ch);
    // Placed last, because it starts where the help button ends and that button may just have
    // moved. In a narrow window the width stops at 0 instead of going negative.
    const int labelLeft = help_->geometry().right() + cw;
    readOnlyLabel_->setGeometry(labelLeft, 0, qMax(0, w - labelLeft - cw / 2), toolBarHeight);
}

} // namespace kiri::viewers
