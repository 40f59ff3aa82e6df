#pragma once

#include "platform/ui/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace quendle::ui {

// Message boxes, input boxes and file dialogs of Qt, modal over the given parent (or over the
// active window when none is given).
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr);

protected:
    Answer showMessage(const MessageRequest& request) override;
    std::optional<QString> showInput(const InputRequest& request) override;
    QString showFileDialog(const FileDialogRequest& request) override;
    QStringList showFilesDialog(const FileDialogRequest& request) override;

private:
    QWidget* parentWidget() const;
    static QString startPath(const FileDialogRequest& request);
    // A file dialog of Qt's, answered as cancelled when nobody is left to answer.
    QStringList chooseFiles(const FileDialogRequest& request, bool several);

    QPointer<QWidget> m_parent;
};

} // namespace quendle::ui
