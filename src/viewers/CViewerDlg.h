#pragma once

#include "app/ViewOption.h"
#include "viewers/ViewerText.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QPrinter;
class QMenuBar;
class QWidget;

namespace kiri::app {
class ProfileFile;
}
namespace kiri::widgets {
class Panel3D;
}

namespace kiri::viewers {

class CViewerEdit;
class ViewerToolButton;

// What the caller of the text viewer hands it.
struct ViewerOptions {
    // The window's size in pixels (ViewW, ViewH); 0 gives the template's.
    int width = 0;
    int height = 0;
    // The open archive's path as the caption begins with it (ArchivePath,
    // with its trailing blank).
    QString archivePath;
    // Why an edit could not go back into the archive (a ZIP member); the
    // text is then shown read-only with this reason. Empty: editable.
    QString readOnlyReason;
    // KIRI.INI, whose [ViewOption] gives colours, font and tab size;
    // nullptr: the defaults.
    // The viewer setup writes it back there.
    app::ProfileFile* profile = nullptr;
};

// What the viewer gives back when it has closed.
struct ViewerResult {
    int width = 0; // the window's final size, for ViewW and ViewH
    int height = 0;
    bool written = false; // the edited text was written back to the file
};

// The built-in text viewer (template 120, menu 197): one file of the work
// directory in a resizable modal window, editable unless it cannot be
// written back; a changed text is written back when the window closes.
class CViewerDlg : public QDialog {
    Q_OBJECT
public:
    // Files up to this size are shown whole; a longer one shows its
    // beginning, "(Over)" in the caption, and is never written back.
    static constexpr qint64 TextLimit = 16 * 1024 * 1024;
    static constexpr int HelpTopic = 18000;

    // Shows the viewer on `path` modally over `parent` and returns when it
    // has closed.
    static ViewerResult Open(QWidget* parent, const QString& path, const ViewerOptions& options);

    CViewerDlg(QWidget* parent, const QString& path, const ViewerOptions& options);

    // Reads the file into the text and sets the caption; a file that cannot
    // be read shows nothing, read-only, with the reason.
    void LoadText(const QString& path);

    ViewerResult Result() const { return result_; }
    // Why the text is read-only; empty when it is editable.
    QString ReadOnlyReason() const { return readOnlyReason_; }
    bool IsCut() const { return cut_; }

    // Find (menu 32795, the find button): asks for the text and direction,
    // offering the selection, then searches.
    void FindText();
    // Find next (menu 32796): the last text and direction again; without
    // one, FindText.
    void FindNext();
    // Selects the next match of `text` after the selection's start
    // (downward) or before it (upward), exactly and case-sensitively in
    // the decoded text; beeps and returns false when there is none.
    bool SearchText(const QString& text, bool downward);

    // Print (menu 32797, the print button): the platform's print dialog,
    // then every line, or the lines of the selection.
    void PrintText();
    // The printing itself, on a printer already chosen.
    bool PrintTo(QPrinter& printer);

    // Viewer setup (menu 32802, the setup button): colours, font and tab
    // size, applied at once and written to [ViewOption].
    void ViewerSetup();
    const app::ViewOption& Look() const { return look_; }

    // The "end" button, Esc and the cancel action: writes a changed text
    // back and closes. A failed write keeps the window open unless the user
    // chooses to drop the change.
    void reject() override;
    // Enter outside the text does nothing.
    void accept() override {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void applyLook(const app::ViewOption& look);
    void layoutControls();
    void markModified();
    void showReadOnly(const QString& reason);
    // Writes the text back; false when the user chose to keep the window.
    bool writeBack();
    bool askDropChange(const QString& reason);
    // Whether to write over a copy that another program changed meanwhile;
    // `close` tells whether the window closes.
    bool askOverwriteChanged(bool& close);
    void showHelp();

    QString path_;
    QString archivePath_;
    QString readOnlyReason_;
    DecodedText loaded_;
    // The decoded text for searching, taken again after a change.
    const QString& plainText();
    QString plain_;
    bool plainStale_ = true;
    app::ViewOption look_;
    app::ProfileFile* profile_ = nullptr;
    QString searchText_;
    bool searchDownward_ = true;
    // The copy as it was loaded, to notice another program changing it.
    qint64 loadedSize_ = -1;
    QDateTime loadedTime_;
    bool cut_ = false;
    ViewerResult result_;

    QMenuBar* menuBar_ = nullptr;
    QWidget* body_ = nullptr;
    CViewerEdit* edit_ = nullptr;
    widgets::Panel3D* toolBar_ = nullptr;
    widgets::Panel3D* frame_ = nullptr;
    QLabel* readOnlyLabel_ = nullptr;
    ViewerToolButton* end_ = nullptr;
    ViewerToolButton* find_ = nullptr;
    ViewerToolButton* findNext_ = nullptr;
    ViewerToolButton* print_ = nullptr;
    ViewerToolButton* setup_ = nullptr;
    ViewerToolButton* help_ = nullptr;
};

} // namespace kiri::viewers
