#pragma once

#include <QPointer>
#include <QString>
#include <Qt>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace quendle::ui {

// A box showing how far a long job has come, with a Cancel button. It comes up only when the job
// says so (no timer of its own brings it up), and it is taken down before the Prompter asks
// anything: a box standing over a question would take the question's clicks. The job's next step
// brings it back.
class ProgressBox {
public:
    // maximum 0: a bar that only shows the job is busy.
    ProgressBox(QString text, QString title, int maximum, QWidget* owner, Qt::WindowModality modality);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    // Brings the box up (when it is not up, and Cancel was not pressed) showing value.
    void setValue(int value);
    void show();
    // The box is up.
    bool isShown() const;
    // Cancel was pressed (or the box closed); it stays so for the rest of the job.
    bool wasCanceled() const { return m_canceled; }
    // Takes the box down; the next setValue or show brings it up again.
    void takeDown();
    void setObjectName(const QString& name) { m_objectName = name; }

    // Takes down every box that is up: the Prompter calls it before it asks.
    static void takeDownAll();

private:
    void make();

    QString m_text;
    QString m_title;
    QString m_objectName = QStringLiteral("ProgressBox");
    int m_maximum = 0;
    int m_value = 0;
    QPointer<QWidget> m_owner;
    Qt::WindowModality m_modality;
    QPointer<QDialog> m_box;
    QProgressBar* m_bar = nullptr;
    bool m_canceled = false;
};

} // namespace quendle::ui
