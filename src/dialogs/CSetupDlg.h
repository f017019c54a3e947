#pragma once

#include "app/Settings.h"
#include "dialogs/SetupChanges.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kiri::dialogs {

class SetupTabButton;

// The setup dialog (dialog 189, "KIRIｾｯﾄｱｯﾌﾟ"): the user's options on six
// pages, one shown at a time. It edits a copy of the settings; OK checks
// the default directories, writes the accelerator letters to KIRI.INI and
// leaves the edited copy in values(); Cancel changes nothing.
class CSetupDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 16000;
    // The tab buttons, which name the pages.
    enum Page : int {
        EnvironmentPage = 108,
        DirectoriesPage = 110,
        Advanced1Page = 111,
        Advanced2Page = 112,
        ColoursPage = 125,
        AcceleratorsPage = 126,
    };
    static constexpr int PageCount = 6;
    static constexpr int OperationCount = 9;
    static inline const QString DefaultAccKey = QStringLiteral("FEPDVASKO");

    // `profilePath` is KIRI.INI (the accelerator letters and the browse
    // dialogs' histories); `currentDir` is where the directory browse
    // buttons start.
    CSetupDlg(const app::Settings& settings, const QString& profilePath, const QString& currentDir,
              QWidget* parent = nullptr);

    // The whole round: the dialog filled from `settings` and run modally
    // over `parent`. After OK the edited values are copied into `settings`
    // and what changed is returned, for the window to apply at once;
    // nothing after Cancel, `settings` untouched.
    static std::optional<SetupChanges> Run(QWidget* parent, app::Settings& settings,
                                           const QString& profilePath, const QString& currentDir);
    // The beep and box of a menu type that takes effect at the next start.
    static void TellMenuChange(QWidget* parent);

    // The edited copy: complete after OK.
    const app::Settings& values() const { return values_; }
    // The nine accelerator letters as the page holds them.
    const QString& accKey() const { return accKey_; }
    // Whether OK wrote AccKey to KIRI.INI.
    bool accKeyWritten() const { return accKeyWritten_; }

    int currentPage() const { return currentPage_; }
    void selectPage(int tab);

    // The accelerator letters as the page uses them: nine distinct capitals.
    // A position holding anything else (a short, lower-case or repeated
    // key) gets its default letter, or the first free one.
    static QString UsableAccKey(const QString& read);
    // The key list of operation `operation`: "CTRL + " and every letter
    // from A to Z that is free or is the operation's own.
    static QStringList KeyChoices(const QString& accKey, int operation);

    // The editor setting for a program chosen by path: the path itself, or
    // quoted when it holds blanks or quotes, since the setting is split into
    // words (a program followed by its options).
    static QString EditorSettingFor(const QString& programPath);

    // The handlers, public so the window and tests reach them.
    void chooseDirectory(int which); // 0 DefFile, 1 DefDir, 2 DefPack
    void chooseEditor();
    void chooseBackColour(int window); // 1 the button panel, 2 the menu window
    void chooseSelColour(int window);
    void chooseFont(int window);
    void chooseOperation(int operation);
    void chooseKey(int row);
    void showHelp();
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct WindowLook {
        quint32* back;
        quint32* selection;
        quint32* text;
        QString* fontName;
        qint16* fontSize;
    };
    void createControls();
    void fillValues();
    void fillSample(int window);
    void showSample(int window);
    WindowLook lookOf(int window);
    bool takeDirectories();
    void takeControls();
    void writeAccKey();
    std::optional<QColor> askColour(quint32 current, const QString& name, const QString& title);

    app::Settings values_;
    const app::Settings original_;
    QString profilePath_;
    QString currentDir_;
    QString accKeyRead_;
    QString accKey_;
    bool accKeyWritten_ = false;
    int currentPage_ = EnvironmentPage;

    std::array<SetupTabButton*, PageCount> tabs_{};
    std::array<QWidget*, PageCount> pages_{};
    QRadioButton* menu1_ = nullptr; // IDC_MENU1
    QRadioButton* menu2_ = nullptr; // IDC_MENU2
    std::array<QLineEdit*, 3> directoryEdits_{};
    QComboBox* overwrite_ = nullptr; // 121
    QLineEdit* editor_ = nullptr;    // 138
    std::array<QListWidget*, 2> samples_{};
    QListWidget* operations_ = nullptr; // 130
    QListWidget* keys_ = nullptr;       // 134
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

} // namespace kiri::dialogs
