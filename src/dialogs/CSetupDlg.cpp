/*
 * Shows the six-page setup dialog and edits a private copy of the settings, so cancelling leaves
 * the caller's copy untouched. Run() constructs the dialog, which builds its controls from one
 * template table, fills them from the copy and then shows the first page. Colours, fonts and
 * accelerator letters change the dialog's members as soon as they are chosen; check boxes, edits
 * and the combo box are read when OK is pressed. accept() checks the directories first, collects
 * the rest, writes the accelerator letters to the profile file and closes with 1, which is what
 * makes Run() hand the copy back.
 */
#include "dialogs/CSetupDlg.h"

#include "app/LibraryReason.h"
#include "app/ProfileFile.h"
#include "dialogs/CDirSelectDlg.h"
#include "dialogs/COpenFileDlg.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/SetupDirectory.h"
#include "dialogs/SetupTabButton.h"
#include "widgets/ContentsDelegate.h"
#include "widgets/DialogTemplate.h"
#include "widgets/EnterClicksFocusedButton.h"
#include "widgets/MessageBox.h"
#include "widgets/Panel3D.h"
#include "widgets/Resources.h"
#include "widgets/StoredFontSize.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>

namespace kiri::dialogs {
namespace {

using widgets::ControlKind;
using widgets::NoControlId;

// Factory for the Custom rows below. It gets only the parent, so createControls() sets the caption
// afterwards; the parent owns the tab.
QWidget* makeTab(QWidget* parent) {
    return new SetupTabButton(parent);
}

// Template 189 in dialog units. The tabs stand in a row above panel 261,
// which holds the page shown and the OK, Cancel and Help buttons; every
// page lies in a container of its own at the same place inside 261, its
// controls placed relative to its frames.
constexpr widgets::ControlTemplate kControls[] = {
    {ControlKind::Custom, "IDC_TAB108", 108, u"動作環境", 4, 4, 44, 14, 0, nullptr, makeTab},
    {ControlKind::Custom, "IDC_TAB110", 110, u"ﾃﾞｨﾚｸﾄﾘ", 48, 4, 44, 14, 0, nullptr, makeTab},
    {ControlKind::Custom, "IDC_TAB111", 111, u"高度(1)", 92, 4, 44, 14, 0, nullptr, makeTab},
    {ControlKind::Custom, "IDC_TAB112", 112, u"高度(2)", 136, 4, 44, 14, 0, nullptr, makeTab},
    {ControlKind::Custom, "IDC_TAB125", 125, u"色とﾌｫﾝﾄ", 180, 4, 44, 14, 0, nullptr, makeTab},
    {ControlKind::Custom, "IDC_TAB126", 126, u"ｱｸｾﾗﾚｰﾀ", 224, 4, 44, 14, 0, nullptr, makeTab},
    {ControlKind::Panel, "IDC_PANEL261", 261, nullptr, 4, 18, 268, 164},

    // Page 108: the environment.
    {ControlKind::Panel, "IDC_PAGE108", NoControlId, nullptr, 4, 4, 260, 134, widgets::Unframed,
     "IDC_PANEL261"},
    {ControlKind::GroupBox, "IDC_FRAME260", 260, u"メニュータイプ", 4, 2, 252, 40, 0,
     "IDC_PAGE108"},
    {ControlKind::RadioButton, "IDC_MENU1", 143, u"コマンドボタン(&C)", 8, 12, 90, 10, 0,
     "IDC_FRAME260"},
    {ControlKind::RadioButton, "IDC_MENU2", 144, u"プルダウンメニュー(&P)", 8, 25, 104, 10, 0,
     "IDC_FRAME260"},
    {ControlKind::GroupBox, "IDC_FRAME113", 113, u"起動設定", 4, 46, 252, 84, 0, "IDC_PAGE108"},
    {ControlKind::CheckBox, "IDC_FORM1", 145, u"前回終了時の位置に表示する(&U)", 8, 12, 136, 10, 0,
     "IDC_FRAME113"},
    {ControlKind::CheckBox, "IDC_FORM3", 147, u"アイコン時常に最前面に表示する(&F)", 8, 26, 152, 10,
     0, "IDC_FRAME113"},
    {ControlKind::CheckBox, "IDC_FORM4", 148, u"アイコン状態で起動する(&I)", 8, 40, 120, 10, 0,
     "IDC_FRAME113"},
    {ControlKind::CheckBox, "IDC_FORM5", 247, u"中止ボタンを使用する(&T)", 8, 54, 112, 10, 0,
     "IDC_FRAME113"},
    {ControlKind::CheckBox, "IDC_FORM6", 248, u"ｻﾌﾞﾃﾞｨﾚｸﾄﾘごとに表示する(&S)", 8, 68, 124, 10, 0,
     "IDC_FRAME113"},

    // Page 110: the default directories.
    {ControlKind::Panel, "IDC_PAGE110", 262, nullptr, 4, 4, 260, 134, widgets::Unframed,
     "IDC_PANEL261"},
    {ControlKind::GroupBox, "IDC_FRAME188", 188, u"ファイルを開くデフォルトディレクトリ(O)", 4, 2,
     252, 42, 0, "IDC_PAGE110"},
    {ControlKind::Edit, "IDC_EDIT160", 160, nullptr, 8, 12, 180, 12, 0, "IDC_FRAME188"},
    {ControlKind::PushButton, "IDC_COMMAND3D1", 154, u"参照 ...", 192, 11, 52, 14,
     widgets::NotAutoDefault, "IDC_FRAME188"},
    {ControlKind::CheckBox, "IDC_DIRECT1", 149, u"設定を有効にする", 8, 28, 84, 10, 0,
     "IDC_FRAME188"},
    {ControlKind::GroupBox, "IDC_FRAME189", 189, u"解凍先のデフォルトディレクトリ(K)", 4, 46, 252,
     42, 0, "IDC_PAGE110"},
    {ControlKind::Edit, "IDC_EDIT161", 161, nullptr, 8, 12, 180, 12, 0, "IDC_FRAME189"},
    {ControlKind::PushButton, "IDC_COMMAND3D2", 155, u"参照 ...", 192, 11, 52, 14,
     widgets::NotAutoDefault, "IDC_FRAME189"},
    {ControlKind::CheckBox, "IDC_DIRECT2", 150, u"設定を有効にする", 8, 28, 84, 10, 0,
     "IDC_FRAME189"},
    {ControlKind::GroupBox, "IDC_FRAME190", 190, u"圧縮するデフォルトディレクトリ(A)", 4, 90, 252,
     42, 0, "IDC_PAGE110"},
    {ControlKind::Edit, "IDC_EDIT162", 162, nullptr, 8, 12, 180, 12, 0, "IDC_FRAME190"},
    {ControlKind::PushButton, "IDC_COMMAND3D3", 156, u"参照 ...", 192, 11, 52, 14,
     widgets::NotAutoDefault, "IDC_FRAME190"},
    {ControlKind::CheckBox, "IDC_DIRECT3", 151, u"設定を有効にする", 8, 28, 84, 10, 0,
     "IDC_FRAME190"},

    // Page 111: advanced (1).
    {ControlKind::Panel, "IDC_PAGE111", 115, nullptr, 4, 4, 260, 134, widgets::Unframed,
     "IDC_PANEL261"},
    {ControlKind::GroupBox, "IDC_FRAME264", 264, u"各種設定", 4, 2, 252, 128, 0, "IDC_PAGE111"},
    {ControlKind::CheckBox, "IDC_CHECK1", 117, u"処理終了時に確認ダイアログを表示する(&S)", 8, 14,
     176, 10, 0, "IDC_FRAME264"},
    {ControlKind::CheckBox, "IDC_CHECK2", 118, u"解凍時毎回ディレクトリ指定をする(&D)", 8, 32, 160,
     10, 0, "IDC_FRAME264"},
    {ControlKind::CheckBox, "IDC_CHECK3", 119, u"ファイル読込時全選択状態にする(&Z)", 8, 50, 152,
     10, 0, "IDC_FRAME264"},
    {ControlKind::CheckBox, "IDC_CHECK4", 120, u"ｻﾌﾞﾃﾞｨﾚｸﾄﾘ圧縮のパスは絶対パス(&G)", 8, 68, 150,
     10, 0, "IDC_FRAME264"},
    {ControlKind::CheckBox, "IDC_CHECK5", 122, u"ファイルを開いたディレクトリに解凍する(&Q)", 8, 86,
     184, 10, 0, "IDC_FRAME264"},
    {ControlKind::CheckBox, "IDC_CHECK6", 124, u"ﾌｧｲﾙを開いたﾃﾞｨﾚｸﾄﾘをﾃﾞﾌｫﾙﾄﾃﾞｨﾚｸﾄﾘする(&N)", 8,
     104, 176, 10, 0, "IDC_FRAME264"},

    // Page 112: advanced (2).
    {ControlKind::Panel, "IDC_PAGE112", 116, nullptr, 4, 4, 260, 134, widgets::Unframed,
     "IDC_PANEL261"},
    {ControlKind::GroupBox, "IDC_FRAME210", 210, u"解凍先に同名ﾌｧｲﾙがあった場合の処理(M)", 4, 2,
     252, 40, 0, "IDC_PAGE112"},
    {ControlKind::Combo, "IDC_COMBO121", 121, nullptr, 8, 16, 236, 14, 0, "IDC_FRAME210"},
    {ControlKind::GroupBox, "IDC_FRAME191", 191, u"起動ビュワーの指定(V)", 4, 48, 252, 56, 0,
     "IDC_PAGE112"},
    {ControlKind::Panel, "IDC_PANEL263", 263, u"エディタ名:", 8, 14, 44, 12,
     widgets::Unframed | widgets::AlignLeft, "IDC_FRAME191"},
    {ControlKind::Edit, "IDC_EDIT138", 138, nullptr, 54, 14, 134, 12, 0, "IDC_FRAME191"},
    {ControlKind::PushButton, "IDC_COMMAND3D4", 208, u"参照...", 192, 13, 52, 14,
     widgets::NotAutoDefault, "IDC_FRAME191"},
    {ControlKind::CheckBox, "IDC_VIEW1", 221, u"指定エディタを使用する", 8, 34, 108, 10, 0,
     "IDC_FRAME191"},

    // Page 125: colours and fonts.
    {ControlKind::Panel, "IDC_PAGE125", 123, nullptr, 4, 4, 260, 134, widgets::Unframed,
     "IDC_PANEL261"},
    {ControlKind::GroupBox, "IDC_FRAME187", 187, u"ﾎﾞﾀﾝﾒﾆｭｰの背景色とﾌｫﾝﾄ(B)", 4, 2, 252, 62, 0,
     "IDC_PAGE125"},
    {ControlKind::PushButton, "IDC_BCOLOR", 251, u"背景色(&D)...", 8, 12, 60, 14,
     widgets::NotAutoDefault, "IDC_FRAME187"},
    {ControlKind::PushButton, "IDC_SCOLOR1", 253, u"選択色(&S)...", 8, 28, 60, 14,
     widgets::NotAutoDefault, "IDC_FRAME187"},
    {ControlKind::PushButton, "IDC_BFONT", 252, u"ﾌｫﾝﾄ(&F)...", 8, 44, 60, 14,
     widgets::NotAutoDefault, "IDC_FRAME187"},
    {ControlKind::List, "IDC_LIST257", 257, nullptr, 74, 11, 170, 47, 0, "IDC_FRAME187"},
    {ControlKind::GroupBox, "IDC_FRAME192", 192, u"ﾌﾟﾙﾀﾞｳﾝﾒﾆｭｰの背景色とﾌｫﾝﾄ(P)", 4, 68, 252, 62, 0,
     "IDC_PAGE125"},
    {ControlKind::PushButton, "IDC_PCOLOR", 158, u"背景色(&E)...", 8, 12, 60, 14,
     widgets::NotAutoDefault, "IDC_FRAME192"},
    {ControlKind::PushButton, "IDC_SCOLOR2", 254, u"選択色(&T)...", 8, 28, 60, 14,
     widgets::NotAutoDefault, "IDC_FRAME192"},
    {ControlKind::PushButton, "IDC_PFONT", 159, u"ﾌｫﾝﾄ(&G)...", 8, 44, 60, 14,
     widgets::NotAutoDefault, "IDC_FRAME192"},
    {ControlKind::List, "IDC_LIST258", 258, nullptr, 74, 11, 170, 47, 0, "IDC_FRAME192"},

    // Page 126: the accelerators.
    {ControlKind::Panel, "IDC_PAGE126", 127, nullptr, 4, 4, 260, 134, widgets::Unframed,
     "IDC_PANEL261"},
    {ControlKind::GroupBox, "IDC_FRAME273", 273, u"アクセラレータキーの設定", 4, 2, 252, 128, 0,
     "IDC_PAGE126"},
    {ControlKind::Panel, "IDC_PANEL271", 271, u"実行する操作(S):", 8, 12, 112, 10,
     widgets::Unframed | widgets::AlignLeft, "IDC_FRAME273"},
    {ControlKind::List, "IDC_LIST130", 130, nullptr, 8, 24, 112, 98, 0, "IDC_FRAME273"},
    {ControlKind::Panel, "IDC_PANEL272", 272, u"設定キー(Y):", 132, 12, 112, 10,
     widgets::Unframed | widgets::AlignLeft, "IDC_FRAME273"},
    {ControlKind::List, "IDC_LIST134", 134, nullptr, 132, 24, 112, 98, 0, "IDC_FRAME273"},

    // Always shown.
    {ControlKind::PushButton, "ID_OK", 114, u"OK", 100, 144, 50, 14, widgets::NotAutoDefault,
     "IDC_PANEL261"},
    {ControlKind::PushButton, "ID_CANCEL", 133, u"ｷｬﾝｾﾙ", 156, 144, 50, 14, widgets::NotAutoDefault,
     "IDC_PANEL261"},
    {ControlKind::PushButton, "IDHELP", 129, u"ヘルプ(&H)", 212, 144, 50, 14,
     widgets::NotAutoDefault, "IDC_PANEL261"},
};
// The size follows from the rows above: panel 261 is 268 wide and 164 high at (4, 18), and a
// margin of 4 gives 4 + 268 + 4 = 276 by 18 + 164 + 4 = 186. Enlarging the panel means enlarging
// the dialog too.
constexpr widgets::DialogTemplate kTemplate{"CSetupDlg", 189, u"KIRIｾｯﾄｱｯﾌﾟ", 276, 186, kControls};

// The tab ids are the values selectPage() takes. This array, kTabNames and kPageNames run in
// parallel, and the first rows of kControls must keep the same order because createControls()
// takes the captions from them by index.
constexpr std::array<int, CSetupDlg::PageCount> kPageTabs{108, 110, 111, 112, 125, 126};
constexpr std::array<const char*, CSetupDlg::PageCount> kTabNames{
    "IDC_TAB108", "IDC_TAB110", "IDC_TAB111", "IDC_TAB112", "IDC_TAB125", "IDC_TAB126"};
// The containers, one for each tab at the same index; hiding a container hides all the controls on
// its page.
constexpr std::array<const char*, CSetupDlg::PageCount> kPageNames{
    "IDC_PAGE108", "IDC_PAGE110", "IDC_PAGE111", "IDC_PAGE112", "IDC_PAGE125", "IDC_PAGE126"};

// How the program reads a flag; a check box shows the flag ticked exactly
// when the program acts on it.
enum class FlagTest { IsOne, NotZero, IsZero };

// Ties one check box to one settings member. fillValues() and takeControls() both walk the same
// table, so a flag added here is loaded and stored without further code.
struct FlagBox {
    // Looked up with findChild() and used without a null test, so it must be the name of a check
    // box row in kControls.
    const char* name;
    // A pointer to member rather than an address, so one row can read the flag from original_ and
    // write it to values_.
    qint16 app::Settings::*field;
    FlagTest test;
};

// For the two IsZero rows the tick and the number run opposite ways: ticking IDC_VIEW1 stores
// ViewFlag 0, and clearing it stores 1.
constexpr FlagBox kFlagBoxes[] = {
    {"IDC_FORM1", &app::Settings::MainFlag, FlagTest::NotZero},
    {"IDC_FORM3", &app::Settings::TopFlag, FlagTest::NotZero},
    {"IDC_FORM4", &app::Settings::IconFlag, FlagTest::NotZero},
    {"IDC_FORM5", &app::Settings::StopFlag, FlagTest::IsOne},
    {"IDC_FORM6", &app::Settings::SubDirFlag, FlagTest::IsOne},
    {"IDC_DIRECT1", &app::Settings::FileFlag, FlagTest::IsOne},
    {"IDC_DIRECT2", &app::Settings::DirFlag, FlagTest::IsOne},
    {"IDC_DIRECT3", &app::Settings::PackFlag, FlagTest::IsOne},
    {"IDC_CHECK1", &app::Settings::EndFlag, FlagTest::IsOne},
    {"IDC_CHECK2", &app::Settings::UnpackFlag, FlagTest::NotZero},
    {"IDC_CHECK3", &app::Settings::FontFlag, FlagTest::IsZero},
    {"IDC_CHECK4", &app::Settings::PathFlag, FlagTest::IsOne},
    {"IDC_CHECK5", &app::Settings::UnpackOpen, FlagTest::IsOne},
    {"IDC_CHECK6", &app::Settings::OpenFlag, FlagTest::IsOne},
    {"IDC_VIEW1", &app::Settings::ViewFlag, FlagTest::IsZero},
};

// The tests differ for values other than 0 and 1: a stored 2 is on under NotZero, but off under
// both IsOne and IsZero.
bool flagOn(qint16 value, FlagTest test) {
    switch (test) {
    case FlagTest::IsOne:
        return value == 1;
    case FlagTest::NotZero:
        return value != 0;
    case FlagTest::IsZero:
        return value == 0;
    }
    return false;
}

// The value a box stores: the old one while the box shows it unchanged, so
// that a value the program reads alike (a 2 for a flag tested non-zero)
// stays as the file had it; otherwise 1 for on, 0 for off (inverted for the
// flags that mean on when 0).
qint16 flagValue(qint16 old, FlagTest test, bool ticked) {
    // With IsOne and an old value of 2 the box shows unticked: left alone it gives back 2, ticked
    // it gives 1.
    if (flagOn(old, test) == ticked) {
        return old;
    }
    // Reached only when the tick has changed. An old 0 under IsZero was shown ticked, so clearing
    // the box gives 1; an old 1 that gets ticked gives 0.
    if (test == FlagTest::IsZero) {
        return ticked ? 0 : 1;
    }
    return ticked ? 1 : 0;
}

// One default directory: its edit, the settings member behind it and the message shown when the
// text is refused.
struct DirectoryField {
    const char* edit;
    QString app::Settings::*field;
    const char16_t* refusal;
};

// The position is the index passed to chooseDirectory() and used for directoryEdits_, so the order
// must match the browse buttons as createControls() connects them.
constexpr DirectoryField kDirectories[] = {
    {"IDC_EDIT160", &app::Settings::DefFile, u"ファイルを開くディレクトリ名が異常です"},
    {"IDC_EDIT161", &app::Settings::DefDir, u"解凍ディレクトリ名が異常です"},
    {"IDC_EDIT162", &app::Settings::DefPack, u"圧縮ディレクトリ名が異常です"},
};

// The row number is the value stored in mOption, so reordering these texts would change the
// meaning of settings already saved.
constexpr const char16_t* kOverwriteItems[] = {
    u"確認ダイアログを表示する",
    u"新しい日付の場合無条件に上書きする",
    u"解凍ファイルをリネームする",
};

// The row is also the position of the operation's letter in the accelerator key: row 0 goes with
// accKey_[0], row 1 with accKey_[1] and so on.
constexpr const char16_t* kOperations[CSetupDlg::OperationCount] = {
    u"ファイルを開く", u"ファイルの解凍", u"ファイルの圧縮", u"ファイルの削除", u"ファイルの閲覧",
    u"全選択",         u"ソートの設定",   u"関連付けの設定", u"オプション設定",
};

// Rows for both sample lists. fillSample() makes the first one current, so it shows the selection
// colour while the others show the background.
constexpr const char16_t* kSampleItems[] = {
    u" 表示見本",
    u" KIRI    .EXE",
    u" kiri    .exe",
    u" LHA     .DLL",
};
// Shorter rows are padded with spaces to this many characters; leftJustified() would leave a
// longer row uncut.
constexpr int SampleWidth = 41;

const QString SetupTitle = QStringLiteral("KIRIセットアップ");
// chooseOperation() finds a row by this prefix plus the letter, and chooseKey() takes the last
// character of a row, so the letter has to stay at the end.
const QString KeyPrefix = QStringLiteral("CTRL + ");
// A text the settings file reads back whole: 259 characters.
constexpr int TextLimit = 259;

QColor colourOf(quint32 value) {
    return widgets::ListColours::fromSetting(value);
}

// Red goes into the lowest byte, green into the next and blue above it; alpha is dropped. Red 255,
// green 128, blue 0 gives 255 + 128 * 256 = 33023.
quint32 settingOf(const QColor& colour) {
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

// Accepts plain ASCII capitals only, the same range KeyChoices() offers. A null QChar, standing
// for a missing position, fails too.
bool isCapital(QChar c) {
    return c >= u'A' && c <= u'Z';
}

} // namespace

// The order matters: accKey_ must be ready before fillValues(), which selects an operation and so
// fills the key list from it, and the controls must exist before they are filled. values_ takes
// the edits while original_ keeps what was passed in, for takeControls() to compare with.
CSetupDlg::CSetupDlg(const app::Settings& settings, const QString& profilePath,
                     const QString& currentDir, QWidget* parent)
    : QDialog(parent), values_(settings), original_(settings), profilePath_(profilePath),
      currentDir_(currentDir) {
    widgets::PrepareResources();
    // The letters are not taken from the settings structure but read from the profile here. The
    // raw text is kept beside the mended one so that writeAccKey() can tell a choice by the user
    // from a repair.
    accKeyRead_ = app::ReadProfileString(profilePath_, QStringLiteral("AccKeys"),
                                         QStringLiteral("AccKey"), DefaultAccKey);
    accKey_ = UsableAccKey(accKeyRead_);
    createControls();
    fillValues();
    selectPage(EnvironmentPage);
}

// Returns nullopt and leaves settings alone unless the dialog ended with OK. The accelerator
// letters are then already in the profile, written by accept(); the other values reach the caller
// only through settings.
std::optional<SetupChanges> CSetupDlg::Run(QWidget* parent, app::Settings& settings,
                                           const QString& profilePath, const QString& currentDir) {
    CSetupDlg dialog(settings, profilePath, currentDir, parent);
    if (dialog.exec() != 1) {
        return std::nullopt;
    }
    // The comparison has to come before the assignment below, since afterwards both sides would be
    // equal and no change would be found.
    SetupChanges changes = SetupChanges::Between(settings, dialog.values());
    // The letters lie outside the compared structures, so their change is reported separately, and
    // only if the write succeeded.
    changes.accKey = dialog.accKeyWritten();
    settings = dialog.values();
    return changes;
}

// Uses no values of the dialog: it beeps, then shows a modal note that a changed menu type takes
// effect at the next start.
void CSetupDlg::TellMenuChange(QWidget* parent) {
    QApplication::beep();
    widgets::MessageBox::Options options;
    options.objectName = QStringLiteral("MenuChangeBox");
    widgets::MessageBox::Run(parent, QMessageBox::Information, QStringLiteral("ｷﾘｺ"),
                             QStringLiteral("メニューの変更は次回起動時に有効になります"),
                             QMessageBox::Ok, options);
}

// Builds the widgets, keeps pointers to those needed later and connects them. It sets no values
// from the settings; that is left to fillValues(), which relies on the connections made here.
void CSetupDlg::createControls() {
    const auto controls = widgets::TemplateControls::build(*this, kTemplate);
    for (int i = 0; i < PageCount; ++i) {
        tabs_[i] = controls.get<SetupTabButton>(kTabNames[i]);
        tabs_[i]->setText(QString::fromUtf16(kControls[i].text));
        pages_[i] = controls.get<QWidget>(kPageNames[i]);
        // Copied into a local so that the lambda holds this tab's id by value; capturing the loop
        // variable by reference would leave it dangling.
        const int tab = kPageTabs[i];
        connect(tabs_[i], &QPushButton::clicked, this, [this, tab] { selectPage(tab); });
    }
    // Frames and panels take no focus: Tab goes from control to control.
    for (QWidget* widget : controls.all()) {
        if (qobject_cast<widgets::Panel3D*>(widget)) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
    menu1_ = controls.get<QRadioButton>("IDC_MENU1");
    menu2_ = controls.get<QRadioButton>("IDC_MENU2");
    for (int i = 0; i < 3; ++i) {
        directoryEdits_[i] = controls.get<QLineEdit>(kDirectories[i].edit);
        // QLineEdit applies the limit to text set by the program as well, so it also holds for
        // what fillValues() and the directory chooser put in.
        directoryEdits_[i]->setMaxLength(TextLimit);
    }
    connect(controls.get<QPushButton>("IDC_COMMAND3D1"), &QPushButton::clicked, this,
            [this] { chooseDirectory(0); });
    connect(controls.get<QPushButton>("IDC_COMMAND3D2"), &QPushButton::clicked, this,
            [this] { chooseDirectory(1); });
    connect(controls.get<QPushButton>("IDC_COMMAND3D3"), &QPushButton::clicked, this,
            [this] { chooseDirectory(2); });

    overwrite_ = controls.get<QComboBox>("IDC_COMBO121");
    // Added in array order, so that currentIndex() can be stored as mOption directly.
    for (const char16_t* item : kOverwriteItems) {
        overwrite_->addItem(QString::fromUtf16(item));
    }
    editor_ = controls.get<QLineEdit>("IDC_EDIT138");
    editor_->setMaxLength(TextLimit);
    connect(controls.get<QPushButton>("IDC_COMMAND3D4"), &QPushButton::clicked, this,
            &CSetupDlg::chooseEditor);

    samples_[0] = controls.get<QListWidget>("IDC_LIST257");
    samples_[1] = controls.get<QListWidget>("IDC_LIST258");
    // The samples are for looking at only: with the scroll bars off, the padded rows show no bar
    // when they are wider than the list.
    for (QListWidget* sample : samples_) {
        sample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sample->setUniformItemSizes(true);
    }
    // From here on 1 means the button menu and 2 the pull-down menu, the numbering lookOf()
    // expects.
    connect(controls.get<QPushButton>("IDC_BCOLOR"), &QPushButton::clicked, this,
            [this] { chooseBackColour(1); });
    connect(controls.get<QPushButton>("IDC_SCOLOR1"), &QPushButton::clicked, this,
            [this] { chooseSelColour(1); });
    connect(controls.get<QPushButton>("IDC_BFONT"), &QPushButton::clicked, this,
            [this] { chooseFont(1); });
    connect(controls.get<QPushButton>("IDC_PCOLOR"), &QPushButton::clicked, this,
            [this] { chooseBackColour(2); });
    connect(controls.get<QPushButton>("IDC_SCOLOR2"), &QPushButton::clicked, this,
            [this] { chooseSelColour(2); });
    connect(controls.get<QPushButton>("IDC_PFONT"), &QPushButton::clicked, this,
            [this] { chooseFont(2); });

    operations_ = controls.get<QListWidget>("IDC_LIST130");
    keys_ = controls.get<QListWidget>("IDC_LIST134");
    for (const char16_t* operation : kOperations) {
        operations_->addItem(QString::fromUtf16(operation));
    }
    // Connected before fillValues() selects row 0, because that selection is what fills the key
    // list for the first time.
    connect(operations_, &QListWidget::currentRowChanged, this, &CSetupDlg::chooseOperation);
    connect(keys_, &QListWidget::currentRowChanged, this, &CSetupDlg::chooseKey);

    ok_ = controls.get<QPushButton>("ID_OK");
    cancel_ = controls.get<QPushButton>("ID_CANCEL");
    help_ = controls.get<QPushButton>("IDHELP");
    connect(ok_, &QPushButton::clicked, this, &CSetupDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CSetupDlg::reject);
    connect(help_, &QPushButton::clicked, this, &CSetupDlg::showHelp);
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, &CSetupDlg::showHelp);

    // The access keys of the frames and lists: each works while its page
    // shows (a shortcut of a hidden page is not active).
    struct Mnemonic {
        // An index into pages_, not a tab id: 1 is the page with the directories, 5 the one with
        // the accelerators.
        int page;
        Qt::Key key;
        QWidget* target;
    };
    // These controls have no caption of their own to carry an access key; the letter stands in the
    // caption of the frame or label beside them. For B and P the button receives the focus but is
    // not clicked.
    const Mnemonic mnemonics[] = {
        {1, Qt::Key_O, directoryEdits_[0]},
        {1, Qt::Key_K, directoryEdits_[1]},
        {1, Qt::Key_A, directoryEdits_[2]},
        {3, Qt::Key_M, overwrite_},
        {3, Qt::Key_V, editor_},
        {4, Qt::Key_B, controls.get<QPushButton>("IDC_BCOLOR")},
        {4, Qt::Key_P, controls.get<QPushButton>("IDC_PCOLOR")},
        {5, Qt::Key_S, operations_},
        {5, Qt::Key_Y, keys_},
    };
    for (const Mnemonic& mnemonic : mnemonics) {
        // Making the page the parent ties the shortcut to the page's visibility, so a letter can
        // serve several pages: Alt+S reaches the operation list here, but check boxes on pages 108
        // and 111.
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | mnemonic.key), pages_[mnemonic.page]);
        // The pointer is copied because the mnemonics array is gone by the time the shortcut
        // fires.
        QWidget* target = mnemonic.target;
        connect(shortcut, &QShortcut::activated, target, [target] { target->setFocus(); });
    }
}

// Loads every page at once, hidden ones included, since takeControls() later reads them all
// whether or not they were opened.
void CSetupDlg::fillValues() {
    menu1_->setChecked(values_.MenuType != 0);
    menu2_->setChecked(values_.MenuType == 0);
    for (const FlagBox& box : kFlagBoxes) {
        // A value the program treats as off shows unticked even if it is not 0, such as a 2 in
        // StopFlag.
        findChild<QCheckBox*>(QString::fromLatin1(box.name))
            ->setChecked(flagOn(values_.*box.field, box.test));
    }
    for (int i = 0; i < 3; ++i) {
        directoryEdits_[i]->setText(values_.*kDirectories[i].field);
    }
    // A stored number without a matching row leaves the combo box empty; takeControls() sees the
    // -1 and keeps the number as it was.
    overwrite_->setCurrentIndex(
        values_.mOption >= 0 && values_.mOption < overwrite_->count() ? values_.mOption : -1);
    editor_->setText(values_.Editor);
    fillSample(1);
    fillSample(2);
    // The row changes from none to 0, which emits currentRowChanged and runs chooseOperation().
    operations_->setCurrentRow(0);
}

// Returns pointers into values_, so writing through them changes the edited copy at once, and they
// stay valid for the life of the dialog. Any number other than 1 selects the second set, but
// callers that index samples_ need exactly 1 or 2.
CSetupDlg::WindowLook CSetupDlg::lookOf(int window) {
    if (window == 1) {
        return {&values_.BackColor1, &values_.SelColor1, &values_.FontColor1, &values_.FontName1,
                &values_.FontSize1};
    }
    return {&values_.BackColor2, &values_.SelColor2, &values_.FontColor2, &values_.FontName2,
            &values_.FontSize2};
}

// Rebuilds the rows as well as the look. It is called at the start and after a font change; for a
// colour alone showSample() is enough.
void CSetupDlg::fillSample(int window) {
    QListWidget* sample = samples_[window - 1];
    // Keeps clear() and setCurrentRow() from announcing selections the user did not make.
    const QSignalBlocker quiet(sample);
    sample->setUpdatesEnabled(false);
    sample->clear();
    // The font is set before the rows are added, so they are laid out at its size from the start.
    showSample(window);
    for (const char16_t* item : kSampleItems) {
        sample->addItem(QString::fromUtf16(item).leftJustified(SampleWidth, u' '));
    }
    sample->setCurrentRow(0);
    sample->setUpdatesEnabled(true);
}

void CSetupDlg::showSample(int window) {
    const WindowLook look = lookOf(window);
    QListWidget* sample = samples_[window - 1];
    sample->setFont(widgets::StoredFontSize::ListFont(*look.fontName, *look.fontSize));
    QPalette palette = sample->palette();
    // Both groups are set because the sample seldom has the focus: with Active alone, the selected
    // row would fall back to the style's colours once focus moves away.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, colourOf(*look.back));
        palette.setColor(group, QPalette::Text, colourOf(*look.text));
        palette.setColor(group, QPalette::Highlight, colourOf(*look.selection));
        // Selected text keeps the normal text colour; only the background behind it changes.
        palette.setColor(group, QPalette::HighlightedText, colourOf(*look.text));
    }
    sample->setPalette(palette);
    sample->viewport()->update();
}

// Takes a tab id, not an index; an id missing from kPageTabs would hide every page. Switching
// changes visibility only, so unsaved input on the other pages is kept.
void CSetupDlg::selectPage(int tab) {
    for (int i = 0; i < PageCount; ++i) {
        const bool chosen = kPageTabs[i] == tab;
        pages_[i]->setVisible(chosen);
        tabs_[i]->setHighlighted(chosen);
    }
    currentPage_ = tab;
}

void CSetupDlg::keyPressEvent(QKeyEvent* event) {
    // Other keys keep QDialog's handling, including Escape, which cancels. Enter is held back
    // because QDialog would press a default button with it.
    if (!widgets::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter selects the focused tab's page or presses OK or Help; anywhere
    // else it does nothing.
    std::array<QPushButton*, PageCount + 2> buttons{};
    std::copy(tabs_.begin(), tabs_.end(), buttons.begin());
    buttons[PageCount] = ok_;
    buttons[PageCount + 1] = help_;
    widgets::ClickFocusedButton(focusWidget(), buttons);
    // Accepted even when nothing was clicked, so that the key does not travel on to the parent.
    event->accept();
}

// Turns whatever the profile held into OperationCount different capitals. Good letters stay in
// place, and the first holder of a duplicate wins: in "QQW" the first Q and the W stay and only
// position 1 gets another letter. An empty text is filled entirely from the fallbacks.
QString CSetupDlg::UsableAccKey(const QString& read) {
    QString key;
    // Captures key by reference, so each test sees the letters added so far.
    auto free = [&key](QChar c) { return !key.contains(c); };
    for (int i = 0; i < OperationCount; ++i) {
        // A text that is too short gives a null QChar for the missing positions, which isCapital()
        // rejects.
        const QChar wanted = i < read.size() ? read[i] : QChar();
        if (isCapital(wanted) && free(wanted)) {
            key += wanted;
            continue;
        }
        // The default letter when no later position of the key claims it.
        const QChar fallback = DefaultAccKey[i];
        // mid() covers just the later positions that count: with 9 operations and i = 2 it takes 6
        // characters from position 3. Characters beyond the last operation claim nothing, and at
        // the last position the range is empty.
        if (free(fallback) && !read.mid(i + 1, OperationCount - i - 1).contains(fallback)) {
            key += fallback;
            continue;
        }
        // A letter is always found: the key so far and the later claims together rule out at most
        // OperationCount - 1 letters, for 9 operations 8 of the 26. QChar has no increment, hence
        // the detour through unicode().
        for (QChar c = u'A'; c <= u'Z'; c = QChar(c.unicode() + 1)) {
            if (free(c) && !read.mid(i + 1, OperationCount - i - 1).contains(c)) {
                key += c;
                break;
            }
        }
    }
    return key;
}

// Lists the letters no other operation holds, in alphabetical order, plus the operation's own.
// With 9 different letters in the key that makes 26 - 8 = 18 rows. An operation out of range gets
// just the unused letters.
QStringList CSetupDlg::KeyChoices(const QString& accKey, int operation) {
    QStringList items;
    const QChar own = operation >= 0 && operation < accKey.size() ? accKey[operation] : QChar();
    for (QChar c = u'A'; c <= u'Z'; c = QChar(c.unicode() + 1)) {
        if (c == own || !accKey.contains(c)) {
            items << KeyPrefix + c;
        }
    }
    return items;
}

void CSetupDlg::chooseOperation(int operation) {
    // The list reports -1 when it has no current row.
    if (operation < 0 || operation >= OperationCount) {
        return;
    }
    // Without this, refilling the list would run chooseKey() as though the user had picked a
    // letter.
    const QSignalBlocker quiet(keys_);
    keys_->clear();
    const QStringList items = KeyChoices(accKey_, operation);
    keys_->addItems(items);
    // The operation's own letter is among the choices, so the row is found. If the other
    // operations hold A and B and this one holds D, the list starts C, D and row 1 is selected.
    keys_->setCurrentRow(int(items.indexOf(KeyPrefix + accKey_[operation])));
}

// Because the rows exclude the letters of the other operations, storing one cannot create a
// duplicate. The list is not refilled here: the letter given up stays on offer until another
// operation is selected.
void CSetupDlg::chooseKey(int row) {
    const int operation = operations_->currentRow();
    if (row < 0 || operation < 0 || operation >= OperationCount) {
        return;
    }
    const QString item = keys_->item(row)->text();
    accKey_[operation] = item.back();
}

// Puts the picked path into the edit and nowhere else; it is checked with typed ones when OK is
// pressed. which indexes kDirectories.
void CSetupDlg::chooseDirectory(int which) {
    CDirSelectDlg dialog(CDirSelectDlg::ChooseDirectory, currentDir_, profilePath_, this);
    if (dialog.exec() == 1) {
        directoryEdits_[which]->setText(dialog.CurrentDir);
    }
}

void CSetupDlg::chooseEditor() {
    COpenFileDlg dialog(COpenFileDlg::ProgramFile, QString(), profilePath_, this);
    // One program is wanted, so the first path is used; the emptiness test guards first().
    if (dialog.exec() == 1 && !dialog.selectedPaths().isEmpty()) {
        editor_->setText(EditorSettingFor(dialog.selectedPaths().first()));
    }
}

// Quotes a path only when needed: C:\Tools\ed.exe stays as it is, while C:\My Tools\ed.exe gets
// quotes around it so that the space does not split it.
QString CSetupDlg::EditorSettingFor(const QString& programPath) {
    const bool plain = std::none_of(programPath.begin(), programPath.end(),
                                    [](QChar c) { return c.isSpace() || c == u'"'; });
    if (plain) {
        return programPath;
    }
    // Within quotes a quote of the path is written three times.
    QString quoted = programPath;
    // Done before the outer quotes are added, or those would be tripled too. A path a"b becomes
    // "a"""b".
    quoted.replace(u'"', QStringLiteral("\"\"\""));
    return u'"' + quoted + u'"';
}

// Shared by the three colour steps. nullopt means cancelled or no valid colour, and the callers
// then leave the setting alone. An empty title keeps the chooser's own.
std::optional<QColor> CSetupDlg::askColour(quint32 current, const QString& name,
                                           const QString& title) {
    QColorDialog dialog(colourOf(current), this);
    dialog.setObjectName(name);
    if (!title.isEmpty()) {
        dialog.setWindowTitle(title);
    }
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) {
        return std::nullopt;
    }
    return dialog.selectedColor();
}

void CSetupDlg::chooseBackColour(int window) {
    const WindowLook look = lookOf(window);
    if (const auto colour = askColour(*look.back, QStringLiteral("BackColorDialog"), {})) {
        *look.back = settingOf(*colour);
        showSample(window);
    }
}

void CSetupDlg::chooseSelColour(int window) {
    const WindowLook look = lookOf(window);
    if (const auto colour = askColour(*look.selection, QStringLiteral("SelColorDialog"), {})) {
        *look.selection = settingOf(*colour);
        showSample(window);
    }
}

// The font is stored as soon as its chooser is accepted; cancelling the colour step that follows
// does not take it back.
void CSetupDlg::chooseFont(int window) {
    const WindowLook look = lookOf(window);
    // The chooser works in points: the stored size is offered as the points
    // of its character height on this screen.
    QFont initial = widgets::StoredFontSize::ListFont(*look.fontName, *look.fontSize);
    // Falls back to 96 dots per inch when the dialog has no screen.
    const qreal dpi = screen() ? screen()->logicalDotsPerInchY() : 96.0;
    // QFontInfo gives the size of the font actually matched. At 96 dots per inch, 16 pixels become
    // 16 * 72 / 96 = 12 points.
    initial.setPointSizeF(QFontInfo(initial).pixelSize() * 72.0 / dpi);
    QFontDialog dialog(initial, this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOption(QFontDialog::MonospacedFonts);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QFont chosen = dialog.selectedFont();
    *look.fontName = chosen.family();
    *look.fontSize = widgets::StoredFontSize::Of(chosen);
    // Refilled before the colour is asked for, so the sample already shows the new font behind the
    // colour chooser.
    fillSample(window);
    // Qt's font chooser has no colour: the text colour is a step of its own,
    // and cancelling it keeps the colour as it was.
    if (const auto colour = askColour(*look.text, QStringLiteral("TextColorDialog"),
                                      QStringLiteral("文字色の設定"))) {
        *look.text = settingOf(*colour);
        showSample(window);
    }
}

void CSetupDlg::showHelp() {
    HelpWindow::showTopic(HelpTopic);
}

// Works in two passes so that values_ receives all three directories or none: a refusal on the
// third must not leave the first two stored. Each edit is checked even if its check box is off.
bool CSetupDlg::takeDirectories() {
    std::array<QString, 3> accepted;
    for (int i = 0; i < 3; ++i) {
        const auto path = SetupDirectory::Accept(directoryEdits_[i]->text());
        if (!path) {
            widgets::MessageBox::Options options;
            options.objectName = QStringLiteral("DirectoryRefusal");
            widgets::MessageBox::Run(this, QMessageBox::Warning, SetupTitle,
                                     QString::fromUtf16(kDirectories[i].refusal), QMessageBox::Ok,
                                     options);
            // The page is shown before the focus is set, because a control on a hidden page cannot
            // take the focus and the user could be looking at any page.
            selectPage(DirectoriesPage);
            directoryEdits_[i]->setFocus();
            directoryEdits_[i]->selectAll();
            return false;
        }
        accepted[i] = *path;
    }
    for (int i = 0; i < 3; ++i) {
        values_.*kDirectories[i].field = accepted[i];
        // Shows the form that was accepted, which can differ from the text as typed.
        directoryEdits_[i]->setText(accepted[i]);
    }
    return true;
}

// Collects what is not stored at the moment of choosing; colours and fonts are in values_ already.
// It cannot fail, so it runs after the directory check.
void CSetupDlg::takeControls() {
    // No selection means the stored number had no row, and it stays as it was.
    if (overwrite_->currentIndex() >= 0) {
        values_.mOption = qint16(overwrite_->currentIndex());
    }
    // Any non-zero value picks the button panel: one the file held stays.
    if (menu2_->isChecked()) {
        // If neither branch applies, the button panel was stored and is still chosen, so values_
        // keeps its original non-zero number.
        values_.MenuType = 0;
    } else if (original_.MenuType == 0) {
        values_.MenuType = 1;
    }
    for (const FlagBox& box : kFlagBoxes) {
        const bool ticked = findChild<QCheckBox*>(QString::fromLatin1(box.name))->isChecked();
        // Measured against original_, the value the box was loaded from, so an untouched box gives
        // back exactly what was passed in.
        values_.*box.field = flagValue(original_.*box.field, box.test, ticked);
    }
    // Taken as typed; EditorSettingFor() adds quotes only to a path picked in the chooser.
    values_.Editor = editor_->text();
}

void CSetupDlg::writeAccKey() {
    // Only a letter the user chose is written: a file whose key the page had
    // to mend stays as it is until then.
    if (accKey_ == UsableAccKey(accKeyRead_)) {
        return;
    }
    const auto written = app::WriteProfileString(profilePath_, QStringLiteral("AccKeys"),
                                                 QStringLiteral("AccKey"), accKey_);
    if (written.ok) {
        accKeyWritten_ = true;
        return;
    }
    // A failed write is reported but does not hold the dialog open: accept() goes on, the other
    // settings are still returned, and the letters are not reported as changed.
    widgets::MessageBox::Options options;
    options.objectName = QStringLiteral("AccKeyWriteFailure");
    widgets::MessageBox::Run(
        this, QMessageBox::Warning, SetupTitle,
        QStringLiteral("アクセラレータキーを設定ファイルに書き込めません。キーは変わりません。\n") +
            profilePath_ + u'\n' + app::LibraryReason::Japanese(written.error),
        QMessageBox::Ok, options);
}

// The directory check comes first because it is the one step that can refuse; nothing has been
// stored or written by then, and the dialog stays open for correction.
void CSetupDlg::accept() {
    if (!takeDirectories()) {
        return;
    }
    takeControls();
    writeAccKey();
    // Run() tests for exactly this result.
    done(1);
}

} // namespace kiri::dialogs
