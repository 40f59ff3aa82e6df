#include "main/linkage/LogicEngineCalls.h"

#include "logic_engine/interface/Fennick.h"
#include "main/core/CoreState.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <exception>
#include <optional>
#include <vector>

namespace quendle::linkage {

namespace {

struct EngineHolder {
    FennickFactory factory;
    std::unique_ptr<fennick::IFennick> engine;
};

EngineHolder& holder()
{
    static EngineHolder h;
    return h;
}

// A connection global that holds none gets an empty, unopened one (the linkage-rules database
// is optional); the engine then reports its own start-up failure.
std::shared_ptr<db::Connection> connectionOrEmpty(std::shared_ptr<db::Connection>& global)
{
    if (!global)
        global = std::make_shared<db::Connection>();
    return global;
}

QString describe(const std::exception& e, int& number)
{
    if (const auto* app = dynamic_cast<const AppError*>(&e)) {
        number = app->number();
        return app->description();
    }
    number = 0;
    return QString::fromUtf8(e.what());
}

// The record objects' display flags, kept at the start and put back at the end.
class DisplayOff {
public:
    explicit DisplayOff(std::initializer_list<dataobjects::RecordObject*> objects)
    {
        for (auto* o : objects)
            m_kept.emplace_back(o, o->DisplayValues());
        for (auto& [o, shown] : m_kept)
            o->SetDisplayValues(false);
    }
    void restore()
    {
        for (auto& [o, shown] : m_kept)
            o->SetDisplayValues(shown);
    }

private:
    std::vector<std::pair<dataobjects::RecordObject*, bool>> m_kept;
};

} // namespace

void setFennickFactory(FennickFactory factory)
{
    // Every engine object hands its connections to the process's engines, which stay: the one
    // replaced gives them back here, or they would be closed at the process's exit.
    fennick::releaseConnections();
    holder().factory = std::move(factory);
    holder().engine.reset();
}

fennick::IFennick& Fennick()
{
    auto& h = holder();
    auto& s = core::coreState();
    if (!h.engine)
        h.engine = h.factory ? h.factory() : fennick::createFennick();
    // The program's connections may have been opened again since (another sign-on, another
    // registry): the engine works on the ones in use now.
    if (h.engine->LinkageRulesConnection() != connectionOrEmpty(s.gconLinkageRules))
        h.engine->setLinkageRulesConnection(s.gconLinkageRules);
    if (h.engine->CatValsConnection() != connectionOrEmpty(s.gconCatvals))
        h.engine->setCatValsConnection(s.gconCatvals);
    return *h.engine;
}

void ReleaseFennickConnections()
{
    // Whichever engine is in use now, or none: the connections sit in the process's engines.
    fennick::releaseConnections();
}

void RunTumorLinkage(dataobjects::Abstracts& abstract, dataobjects::Patient& patient, dataobjects::Tumor& tumors,
                     dataobjects::Abstracts& caseAbstracts, QString& disposition, QString& ruleName,
                     std::int64_t& medRefId, std::int64_t& auditId)
{
    std::optional<DisplayOff> display;
    try {
        fennick::IFennick& engine = Fennick();
        display.emplace(
            std::initializer_list<dataobjects::RecordObject*>{&abstract, &tumors, &caseAbstracts, &patient});
        fennick::RecordObjectSource<dataobjects::Abstracts> a(abstract);
        fennick::RecordObjectSource<dataobjects::Tumor> t(tumors);
        fennick::RecordObjectSource<dataobjects::Abstracts> f(caseAbstracts);
        bool realData = true;
        engine.fnkExec(a, t, f, realData, disposition, ruleName, medRefId, auditId, false);
        display->restore();
    } catch (const std::exception& e) {
        // The callers go on with these objects: they get their flags back as after a normal call.
        if (display)
            display->restore();
        if (const auto* app = dynamic_cast<const AppError*>(&e); app && db::isConnectionLost(*app))
            throw; // the caller's work ends with it, and names it once
        disposition = QStringLiteral("Review");
    }
}

ConsolidateCall RunTumorConsolidate(std::int64_t absRefId, dataobjects::Patient& patient, dataobjects::Tumor& tumor,
                                    dataobjects::Abstracts& caseAbstracts, QString& tumorDisposition,
                                    QString& patientDisposition, std::int64_t linkedMedRefId,
                                    std::int64_t& consolidationLogId)
{
    std::optional<DisplayOff> display;
    try {
        const QString patientId = patient.Fields(QStringLiteral("PatientID")).value_or(QString());
        db::Connection& main = *core::coreState().gconMain;
        db::Recordset historical =
            db::Recordset::open(main, QStringLiteral("SELECT * FROM Abstracts WHERE PatientID = ? AND Status2 = 0 "
                                                     "AND AbsRefID <> ?"),
                                {patientId.toLongLong(), QVariant::fromValue<qint64>(absRefId)});
        if (historical.eof()) {
            ui::prompter().msgBox(QStringLiteral("Consolidation not required; No previously disposed abstracts to "
                                                 "this patient. PatientID = ") +
                                      patientId,
                                  ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
            return ConsolidateCall::NotRequired;
        }
        display.emplace(std::initializer_list<dataobjects::RecordObject*>{&tumor, &caseAbstracts, &patient});
        fennick::IFennick& engine = Fennick();
        const auto layout = core::coreState().gobjLayout;
        if (!layout)
            throw AppError(errnum::ObjectNotSet, QStringLiteral("RunTumorConsolidate"), QStringLiteral("No record layout is loaded."));
        std::int64_t linked = linkedMedRefId;
        // The outputs change only with a run that happened: the engine reports its own failures
        // and then leaves them as they came, whatever it had written by then.
        QString tumorOutcome = tumorDisposition;
        QString patientOutcome = patientDisposition;
        std::int64_t logId = consolidationLogId;
        engine.Consolidate(absRefId, patient, tumor, caseAbstracts, historical, *layout, tumorOutcome, patientOutcome,
                           logId, linked);
        if (patient.IsBOF() || patient.IsEOF())
            patient.MoveFirst();
        display->restore();
        if (!tumorOutcome.contains(QLatin1Char('=')) || !patientOutcome.contains(QLatin1Char('=')))
            return ConsolidateCall::Failed;
        tumorDisposition = tumorOutcome;
        patientDisposition = patientOutcome;
        consolidationLogId = logId;
        return ConsolidateCall::Ran;
    } catch (const std::exception& e) {
        if (display)
            display->restore();
        int number = 0;
        const QString description = describe(e, number);
        if (number == errnum::ConnectionLost)
            throw; // the caller's work ends with it, and names it once
        ui::prompter().msgBox(QStringLiteral("Error occurred in RunTumorConsolidate\nError: ") + description + "(" +
                                  QString::number(number) + ")",
                              ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return ConsolidateCall::Failed;
    }
}

} // namespace quendle::linkage
