#pragma once

#include "dialogs/OpenFileState.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace kiri::widgets {
class Panel3D;
}

namespace kiri::dialogs {

class CDirListBox;
class CDriveComboBox;

// The questions the file dialog asks; a message box in the program, a
// script in tests.
class FileDialogQuestions {
public:
    virtual ~FileDialogQuestions() = default;
    // Mode 3 names an existing file: yes overwrites it.
    virtual bool confirmOverwrite(QWidget* parent, const QString& text) = 0;
    // A volume is not ready: true retries, false gives up.
    virtual bool retryVolume(QWidget* parent, const QString& root) = 0;
};

// The message boxes of the file dialog.
class MessageBoxFileQuestions : public FileDialogQuestions {
public:
    bool confirmOverwrite(QWidget* parent, const QString& text) override;
    bool retryVolume(QWidget* parent, const QString& root) override;
};

// The program's own file chooser (dialog 103) in its four modes: open an
// archive, files to pack, a program file, save as.
class COpenFileDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode : int { OpenArchive = 0, PackFiles = 1, ProgramFile = 2, SaveAs = 3 };
    // Window menu commands of the history, Dir1 to Dir4.
    static constexpr int FirstHistoryCommand = 61435;

    // `profilePath` is KIRI.INI, which holds the directory history.
    COpenFileDlg(int mode, const QString& initialDir, const QString& profilePath,
                 QWidget* parent = nullptr, FileDialogQuestions* questions = nullptr);
    ~COpenFileDlg() override;

    void setDateOrder(bool on);
    void setXOption(bool on);

    // After the dialog ended.
    QString currentDir() const { return state_.currentDir(); }
    QStringList selectedPaths() const { return selectedPaths_; }
    // The chosen paths as one text, each (quoted when needed) followed by one blank.
    QString selection() const;
    bool dateOrder() const { return state_.dateOrder(); }
    bool xOption() const;
    bool deleteFlag() const;
    bool wholeDirFlag() const { return false; }

    const OpenFileState& state() const { return state_; }
    QMenu* windowMenu() const { return windowMenu_; }

    // The handlers, public so the window menu and tests reach them.
    void chooseVolume(int index);
    void chooseType(int index);
    void openDirectory(int row);
    void chooseHistory(int number);
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void createControls();
    void createWindowMenu();
    void fillFileList();
    void fillDirectoryList(bool selectCurrent);
    void showCurrentDir();
    void selectVolumeOf(const QString& dir);
    void finish();
    void onFileSelectionChanged();
    void onFileDoubleClicked();

    OpenFileState state_;
    QString profilePath_;
    std::unique_ptr<FileDialogQuestions> ownQuestions_;
    FileDialogQuestions* questions_;
    QStringList history_;
    QStringList selectedPaths_;

    QLineEdit* nameEdit_ = nullptr;       // 110
    QListWidget* fileList_ = nullptr;     // 124
    CDirListBox* dirList_ = nullptr;      // 112
    widgets::Panel3D* dirName_ = nullptr; // IDC_DIRNAME
    QComboBox* typeBox_ = nullptr;        // 126
    CDriveComboBox* driveBox_ = nullptr;  // 120
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* subDirButton_ = nullptr;
    QCheckBox* dateCheck_ = nullptr;
    QCheckBox* xCheck_ = nullptr;
    QCheckBox* deleteCheck_ = nullptr;
    QMenu* windowMenu_ = nullptr;
};

} // namespace kiri::dialogs
