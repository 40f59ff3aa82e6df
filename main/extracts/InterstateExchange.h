#pragma once

#include "main/extracts/ExtractEngine.h"
#include "platform/ui/Prompter.h"

#include <QString>
#include <functional>

namespace quendle::extracts {

// The exchange of facility abstracts as type A records.
struct FacilityRequest {
    QString fileName;        // a bare name; the full path in the Extracts folder on return
    QString fromDxDate;      // yyyymmdd
    QString toDxDate;
    QString stateReceive;
    QString stateSend;
    QString regType;
    QString regId;
    bool unknownDay = false;
    bool unknownMonth = false;
    bool unknownYear = false;
    bool extractLocal = false;                             // state/requestor items
    QString sendingStateEntry;                             // the chosen sending-state entry
    QString updatedSince = QStringLiteral("__/__/____");   // as typed
};

// The file name of an exchange: both states, the years, "V10.DAT".
QString InterstateFileName(const QString& sendState, const QString& receiveState, const QString& from, const QString& to);

// The entries of the interstate exchange dialog and its Extract command.
class InterstateParams {
public:
    using RunConsolidated = std::function<bool(ExtractRequest&)>;
    using RunFacility = std::function<bool(FacilityRequest&)>;
    InterstateParams(ui::Prompter& prompter, RunConsolidated consolidated, RunFacility facility);

    QString regTypeEntry;
    QString regId;
    QString sendingEntry;
    QString receivingEntry;
    QString dxDateFrom; // mm/dd/yyyy as typed
    QString dxDateTo;
    enum class Unknowns { Year, Month, Day, None } unknowns = Unknowns::None;
    bool facilityRecords = false;
    bool stateRequestorItems = false;
    QString updatedSince = QStringLiteral("__/__/____");

    bool Extract();

private:
    bool refuse(const QString& text, ui::Icon icon);

    ui::Prompter& m_prompter;
    RunConsolidated m_consolidated;
    RunFacility m_facility;
};

// ExportAbstracts: the filed abstracts of the receiving state's residents as type A records in
// the Extracts folder, logged in the exchange log with one detail row per record, then the
// exchange's summary report. Reports its own outcome; a cancelled or failed run leaves no file
// and no log row.
class FacilityExtract {
public:
    struct Hooks {
        std::function<void(const QString& label, int percent)> progress;
        std::function<void(const FacilityRequest& request, const QString& nameAsPassed, std::int64_t count)> summaryReport;
        std::function<std::int64_t(const QString& name)> nextId;
    };
    FacilityExtract(ui::Prompter& prompter, db::Connection& main, const dataobjects::NAACCRInfo& layout,
                    QString programFolder, Hooks hooks = {});

    bool ExportAbstracts(FacilityRequest& request);

private:
    bool run(FacilityRequest& request, const QString& nameAsPassed);
    void progress(const QString& label, int percent) const;

    ui::Prompter& m_prompter;
    db::Connection& m_main;
    const dataobjects::NAACCRInfo& m_layout;
    QString m_programFolder;
    Hooks m_hooks;
};

} // namespace quendle::extracts
