#pragma once

#include "app/DesktopEntry.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kiri::dialogs {

// The association dialog (template 122): which program opens the files of
// one extension. The program box is an edit field over the list of
// installed programs; OK writes the choice (app::ExtensionAssociation).
class CAssociateDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 17000;

    // The set-associations command: the dialog for `fileName`'s extension
    // (the text after its first "."; none for a name without one, or no
    // name), run modally over `parent`. `profilePath` is KIRI.INI, for the
    // file dialog's history.
    static void Run(QWidget* parent, const QString& fileName, const QString& profilePath);
    // The extension the command starts with.
    static QString ExtensionOfName(const QString& fileName);

    CAssociateDlg(const QString& extension, const QString& profilePath, QWidget* parent = nullptr);

    QString Extension;

    // The program box: its edit field's text and the listed items.
    QString programText() const;
    QStringList items() const;

    // The handlers, public so tests reach them.
    void ShowCurrentAssociation();
    void Browse();
    void ShowHelp();
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillPrograms();
    void selectItem(int row);

    QString profilePath_;
    std::vector<app::DesktopEntry> entries_;
    QLineEdit* extensionEdit_ = nullptr;
    QLineEdit* programEdit_ = nullptr;
    QListWidget* programList_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

} // namespace kiri::dialogs
