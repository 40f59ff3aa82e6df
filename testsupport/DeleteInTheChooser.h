#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <functional>

namespace quendle::testsupport {

// A clerk in a chooser (Qt's file dialog, the program's own or one Qt shows from inside a window):
// in the folder given they select a file and press Delete, then answer the chooser's question with
// answer (which may also leave it to nobody, a termination say). A chooser still up after the
// answer is closed with its close box.
class DeleteInTheChooser {
public:
    DeleteInTheChooser(QString folder, QString fileName, std::function<void(QMessageBox&)> answer)
        : m_folder(std::move(folder)), m_fileName(std::move(fileName)), m_answer(std::move(answer))
    {
        m_look.setInterval(5);
        QObject::connect(&m_look, &QTimer::timeout, [this] { look(); });
        m_look.start();
    }
    DeleteInTheChooser(const DeleteInTheChooser&) = delete;
    DeleteInTheChooser& operator=(const DeleteInTheChooser&) = delete;

    // The chooser's question, once asked.
    const QString& question() const { return m_question; }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (!m_question.isEmpty() || !m_asked)
                return;
            m_question = box->text();
            m_answer(*box);
            return;
        }
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        if (!chooser)
            return;
        if (!m_question.isEmpty()) {
            m_look.stop();
            chooser->close();
            return;
        }
        if (m_asked)
            return;
        if (chooser->directory().absolutePath() != QDir(m_folder).absolutePath())
            chooser->setDirectory(m_folder);
        // The chooser reads its folder on a thread of its own: the file shows once it is read.
        auto* list = chooser->findChild<QListView*>(QStringLiteral("listView"));
        if (!list || !list->selectionModel())
            return;
        // A click on the file in the list.
        const QAbstractItemModel* model = list->model();
        QModelIndex file;
        for (int row = 0; row < model->rowCount(list->rootIndex()) && !file.isValid(); ++row)
            if (model->index(row, 0, list->rootIndex()).data().toString() == m_fileName)
                file = model->index(row, 0, list->rootIndex());
        if (!file.isValid())
            return;
        list->setCurrentIndex(file);
        list->selectionModel()->select(file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_asked = true;
        // The Delete key of the chooser's list.
        for (QShortcut* key : list->findChildren<QShortcut*>())
            if (key->key() == QKeySequence(QKeySequence::Delete))
                QMetaObject::invokeMethod(key, "activated", Qt::QueuedConnection);
    }

    QString m_folder;
    QString m_fileName;
    std::function<void(QMessageBox&)> m_answer;
    QTimer m_look;
    QString m_question;
    bool m_asked = false;
};

} // namespace quendle::testsupport
