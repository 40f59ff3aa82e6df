#pragma once

#include "main/case_editor/CaseStructure.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace quendle::case_editor {

// The case-structuring window: a thin view over CaseStructure. Every handler runs guarded,
// then the controller's state is copied onto the controls.
class frmReKey : public QDialog {
    Q_OBJECT
public:
    explicit frmReKey(std::shared_ptr<dataobjects::RecordObjectFactory> factory, QWidget* parent = nullptr);
    ~frmReKey() override;

    CaseStructure& controller() { return *m_controller; }

    // Shows the window modally over the main window.
    static void Open();

    QGroupBox* SSFrame1;
    QLabel* Label5;
    QLineEdit* txtBadCase;
    QTreeWidget* otlBadCase;
    QGroupBox* SSFrame2;
    QTreeWidget* otlGoodCase;
    QGroupBox* fraDemo;
    QRadioButton* optDemoSum;
    QGroupBox* fraMedSum;
    std::array<QRadioButton*, 4> optMedSum{};
    QPushButton* cmdSetProjects;
    QLineEdit* txtChgTumSeq;
    QLineEdit* txtMedSumCase;
    QLineEdit* txtMedSumTumSeq;
    QGroupBox* fraAbst;
    std::array<QRadioButton*, 3> optAbst{};
    QLineEdit* txtAbstCase;
    QLineEdit* txtAbstTumSeq;
    QPushButton* cmdApply;
    QPushButton* cmdHelp;
    QPushButton* cmdCancel;
    QPushButton* cmdClose;

    // Copies the controller's state onto the controls.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void run(const QString& place, const std::function<void()>& action);
    QLineEdit* box(CaseStructure::Box b) const;
    CaseStructure::Box boxOf(const QObject* o) const;
    void fillTree(QTreeWidget* tree, const CaseOutline& outline, QString& shown);
    void tabOnlyToChosen();

    std::unique_ptr<CaseStructure> m_controller;
    QString m_fromShown;
    QString m_toShown;
    bool m_activated = false;
    bool m_closed = false;
};

// Opens the window from the main window's "Modify Case Structure" command.
void installCaseStructure();

} // namespace quendle::case_editor
