#pragma once

#include "main/history/UpdatesHistory.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

namespace quendle::ui {
class Prompter;
}

namespace quendle::history {

// "Updates History": the field-level updates of one patient, tumour summary or abstract; Print
// shows them as the case history report. The case editor calls ShowLog, then shows it modally.
class frmUpdateLog : public QDialog {
public:
    explicit frmUpdateLog(ui::Prompter& prompter, QWidget* parent = nullptr);

    QTableWidget* MSFlexGrid1;
    QPushButton* cmdClose;
    QPushButton* cmdPrint;

    // Fills the grid for the record (identifier as the editor passes it, kind "P", "M" or "A",
    // the current case number). A failure is shown; the lines added until then stay.
    void ShowLog(const QString& id, const QString& kind, std::int64_t caseId);
    void cmdPrint_Click();

protected:
    frmUpdateLog(ui::Prompter& prompter, QWidget* parent, const char* name, const QString& caption,
                 const std::vector<int>& widths, bool withPrint);
    void addLine(const HistoryLine& line);

    ui::Prompter& m_prompter;

private:
    std::optional<HistoryHeader> m_header;
    report::DataTable m_rows;
};

// "Linkages History": the structural actions of one tumour summary or abstract, newest first.
class frmLinkagesLog : public frmUpdateLog {
public:
    explicit frmLinkagesLog(ui::Prompter& prompter, QWidget* parent = nullptr);
    // Fills the grid for the tumour ("M", by sequence number in the case) or abstract ("A").
    void ShowLog(const QString& id, const QString& kind, std::int64_t caseId);
};

} // namespace quendle::history
