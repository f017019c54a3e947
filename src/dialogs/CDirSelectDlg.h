#pragma once

#include "dialogs/OpenFileState.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kiri::dialogs {

class CDirListBox;
class CDriveComboBox;

// The questions and messages of the directory dialog; message boxes and
// CMakeDirDlg in the program, a script in tests.
class DirSelectQuestions {
public:
    virtual ~DirSelectQuestions() = default;
    // A message box with an OK button only, after a beep when `beep` is set.
    virtual void Tell(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                      const QString& text, bool beep) = 0;
    // A question with yes and no: true for yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // A volume is not ready: true retries, false gives up.
    virtual bool RetryVolume(QWidget* parent, const QString& root) = 0;
    // The name of a new subdirectory (CMakeDirDlg); nothing when cancelled.
    virtual std::optional<QString> AskDirectoryName(QWidget* parent) = 0;
};

class MessageBoxDirSelectQuestions : public DirSelectQuestions {
public:
    void Tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
              bool beep) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
    bool RetryVolume(QWidget* parent, const QString& root) override;
    std::optional<QString> AskDirectoryName(QWidget* parent) override;
};

// The directory chooser (template 108): the extraction target (mode 1) and
// the default directories of the setup (mode 2). The caller may preset
// XOption; after OK (result 1) it reads CurrentDir and XOption.
class CDirSelectDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode : int { ExtractTarget = 1, ChooseDirectory = 2 };
    static constexpr int HelpTopic = 15000;
    // Window menu commands of the history, Dir1 to Dir4.
    static constexpr int FirstHistoryCommand = 61435;

    // `profilePath` is KIRI.INI, which holds the history (UnpackDirList).
    CDirSelectDlg(int mode, const QString& initialDir, const QString& profilePath,
                  QWidget* parent = nullptr, DirSelectQuestions* questions = nullptr);
    ~CDirSelectDlg() override;

    int Mode;
    QString InitialDir;
    QString CurrentDir; // the chosen directory, absolute, in its own case
    qint16 XOption = 0;

    QMenu* windowMenu() const { return windowMenu_; }
    const QStringList& history() const { return history_; }

    // The handlers, public so the window menu and tests reach them.
    // Enter in the path box; `byEnter` false when the box lost the focus.
    void ApplyPathText(bool byEnter = true);
    void MakeDirectory();
    void ChooseVolume(int index);
    void OpenDirectory(int row);
    void ChooseHistory(int number);
    void ShowHelp();
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void createWindowMenu();
    void setCurrent(const QString& dir);
    void fillDirectoryList(bool selectCurrent);
    void selectVolumeOf(const QString& dir);
    void popupWindowMenu();

    OpenFileState state_; // the current directory and the directory list's items
    QString profilePath_;
    std::unique_ptr<DirSelectQuestions> ownQuestions_;
    DirSelectQuestions* questions_;
    QStringList history_;
    bool applying_ = false;

    QLineEdit* pathEdit_ = nullptr;      // 138
    CDirListBox* dirList_ = nullptr;     // 112
    CDriveComboBox* driveBox_ = nullptr; // 120
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* makeDirButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QCheckBox* xCheck_ = nullptr;
    QMenu* windowMenu_ = nullptr;
};

} // namespace kiri::dialogs
