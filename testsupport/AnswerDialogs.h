#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>

namespace quendle::testsupport {

// An empty file in a folder of the test's own, as one a user picks to be written over.
struct ExistingFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("out.txt"));
    ExistingFile()
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
};

// Answers the Qt dialogs that come up while it lives, as a person would: a file dialog with the
// given path, a message box with Yes (OK where it has no Yes). It records what was shown, so a
// test sees every question asked, the file dialog's own included.
class AnswerDialogs {
public:
    explicit AnswerDialogs(QString path) : m_path(std::move(path))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    AnswerDialogs(const AnswerDialogs&) = delete;
    AnswerDialogs& operator=(const AnswerDialogs&) = delete;

    // The texts of the message boxes, in the order they came up.
    const QStringList& boxes() const { return m_boxes; }
    // The file dialogs shown, and whether each would ask before writing over a file.
    const std::vector<bool>& fileDialogsConfirmingOverwrite() const { return m_confirming; }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (const QPointer<QWidget>& done : m_handled)
            if (done == modal)
                return;
        m_handled.emplace_back(modal);
        // Answered once this look has returned: the answer may run an event loop of its own (the
        // file dialog's question), in which the next look must come.
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            m_confirming.push_back(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
            dialog->selectFile(m_path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_boxes << box->text();
            QAbstractButton* button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        }
    }

    QString m_path;
    QTimer m_timer;
    std::vector<QPointer<QWidget>> m_handled;
    QStringList m_boxes;
    std::vector<bool> m_confirming;
};

} // namespace quendle::testsupport
