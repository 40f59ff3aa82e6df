#pragma once

#include "main/extracts/ExtractEngine.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace quendle::db {
class Connection;
class Dialect;
}

namespace quendle::extracts {

// The three parameter dialogs of the built-in extracts.
enum class ParamsKind { IType, NAACCR, Vosk };

// The reportability condition of each dialog, over the tumour table, in the engine's dialect.
QString ReportableCondition(ParamsKind kind, const db::Dialect& dialect);

// The list entries the dialogs show, each carrying its code in its text.
QStringList StateEntries(db::Connection& catvals);           // value TAB label, by label
QStringList RegistryTypeEntries(db::Connection& catvals);    // value, four blanks, label
QStringList CountyEntries(db::Connection& catvals, const QString& stateCode); // "***" TAB "(All counties)" first
QString StateCode(const QString& entry);
QString RegistryTypeCode(const QString& entry);

// The registry ID as it is kept when its box is left: zeros in front to ten characters.
QString JustifiedRegistryId(const QString& text);
// The file of the NAACCR and national call for data: state, years and the version suffix.
QString CallForDataFileName(ParamsKind kind, const QString& stateCode, const QString& dxDateFrom, const QString& dxDateTo);

// The entries of one parameter dialog and its Extract command: the refusals in their order, the
// arguments of the engine, and one call of it.
class ExtractParams {
public:
    using RunExtract = std::function<bool(ExtractRequest&)>;
    ExtractParams(ParamsKind kind, ui::Prompter& prompter, const db::Dialect& dialect, RunExtract run);

    ParamsKind kind() const { return m_kind; }
    int extractId = 0; // the dialog's tag: 2 or 3, 4, 1

    QString regTypeEntry;     // the chosen registry type entry; empty when none
    QString regId;
    QString stateEntry;       // the chosen state entry; empty when none
    QStringList countyEntries; // the chosen county entries, from the top of the list down
    // Type I / customized.
    QString dxDateFrom;       // mm/dd/yyyy as typed
    QString dxDateTo;
    enum class Unknowns { Year, Month, Day, None } unknowns = Unknowns::None;
    bool stateRequestorItems = false;
    // NAACCR and national call for data.
    QString yearFrom;
    QString yearTo;
    bool recordTypeC = true;

    // The Extract button; true when the engine ran.
    bool Extract();
    // The request Extract passes (after the checks), for tests.
    const ExtractRequest& lastRequest() const { return m_last; }

private:
    bool extractIType();
    bool extractCallForData();
    bool refuse(const QString& text, bool information);

    ParamsKind m_kind;
    ui::Prompter& m_prompter;
    const db::Dialect& m_dialect;
    RunExtract m_run;
    ExtractRequest m_last;
};

} // namespace quendle::extracts
