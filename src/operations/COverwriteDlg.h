#pragma once

#include "operations/AskOverwrite.h"

#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <optional>

class QPushButton;

namespace kiri::widgets {
class Panel3D;
}

namespace kiri::operations {

// What the overwrite dialog asks in its rename step: the rename dialog and
// the refusal message in the program, a script in tests.
class RenameQuestions {
public:
    virtual ~RenameQuestions() = default;
    // The rename dialog preset with `oldName`: the typed name after OK,
    // nothing after cancel or Esc.
    virtual std::optional<QString> AskNewName(QWidget* parent, const QString& oldName) = 0;
    // A message box with an OK button only and no icon, after a beep.
    virtual void Refuse(QWidget* parent, const QString& title, const QString& text) = 0;
};

// CRenameDlg and a message box.
class DialogRenameQuestions : public RenameQuestions {
public:
    std::optional<QString> AskNewName(QWidget* parent, const QString& oldName) override;
    void Refuse(QWidget* parent, const QString& title, const QString& text) override;
};

// The overwrite question (template 203): the archive's copy and the file in
// the way side by side, and five answers. It ends with 1 for every answer
// but cancel (and Esc), which ends with 0; callers read Answer.
class COverwriteDlg : public QDialog {
    Q_OBJECT
public:
    explicit COverwriteDlg(const OverwriteQuestion& question, QWidget* parent = nullptr,
                           RenameQuestions* questions = nullptr);
    ~COverwriteDlg() override;

    // Beeps, runs the dialog over `parent` and returns its decision.
    static OverwriteDecision Run(QWidget* parent, const OverwriteQuestion& question);

    OverwriteDecision Decision() const { return {OverwriteAnswer(Answer), NewName}; }

    qint16 Answer = OverwriteCancel;
    QString NewName;
    QString TargetDir;
    QString EntryName;
    QString EntryInfo;
    QString ExistingPath;
    QString ExistingInfo;

    // The rename step of the rename button.
    void Rename();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void answer(OverwriteAnswer code);

    std::unique_ptr<RenameQuestions> ownQuestions_;
    RenameQuestions* questions_;
    // In the order Enter tests them: yes, all, no, cancel, rename.
    std::array<QPushButton*, 5> enterOrder_{};
};

} // namespace kiri::operations
