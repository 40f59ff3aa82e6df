#pragma once

#include "main/case_editor/frmTextModel.h"

#include <QDialog>
#include <memory>

class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabBar;

namespace quendle::case_editor {

// The Text window over a TextWindowModel: tabs and entries on the left, the selected item's text
// and its gauge on the right. The caller reads the model after the window closes.
class frmText : public QDialog {
    Q_OBJECT
public:
    frmText(TextWindowModel& model, ui::Prompter& prompter, QWidget* parent = nullptr);
    // A window that owns its model (the modeless reading window of the pending window).
    frmText(std::unique_ptr<TextWindowModel> model, ui::Prompter& prompter, QWidget* parent = nullptr);
    ~frmText() override;

    TextWindowModel& model() { return m_model; }

    // The remarks Save rebuilt (modes 1 and 3), once saved.
    std::optional<QString> savedRemarks;

    QTabBar* tabMainText;
    QListWidget* lstTextItems;
    QPlainTextEdit* txtAllText;
    QProgressBar* pnlTextPercent;
    QPushButton* cmdSave;
    QPushButton* cmdClose;

    void cmdSave_Click();
    void cmdClose_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showBox();
    void leaveText();

    std::unique_ptr<TextWindowModel> m_owned;
    TextWindowModel& m_model;
    ui::Prompter& m_prompter;
    bool m_filling = false;
};

} // namespace quendle::case_editor
