// Custom logic sets: the registry's own routines, run by name through the custom logic host,
// decide a tumour's disposition when a linkage rule names a set.
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/script/VbError.h"

#include <QFileInfo>

namespace quendle::fennick {

bool LinkageEngine::InitCustomLogic(const QString& path)
{
    CloseCustomLogic();
    try {
        m_host->open(path);
        m_project = m_host->projectName();
        const customlogic::Table before = data().customLogicRepository();
        customlogic::CallResult r = m_host->run(QStringLiteral("clrAdminAutoRegister"), {before});
        if (const auto* after = std::get_if<customlogic::Table>(&r.arguments.at(0)))
            data().saveCustomLogicRepository(before, *after);
        return true;
    } catch (const AppError& e) {
        if (e.number() == customlogic::CustomLogicHost::kCannotOpen) {
            Notice n;
            n.icon = Notice::Icon::Exclamation;
            n.text = QFileInfo(path).isFile()
                ? QStringLiteral("The Custom Logic Module could not be inititalized.\r\n\r\nThe program will not continue.")
                : QStringLiteral("The FnkCustomLogicPath parameter is set incorrectly.\r\n\r\n"
                                 "The custom logic in the simulator will not run if you do not fix this.");
            notifier().show(n);
        } else if (!agmShowOdbcErrors(e)) {
            notifier().show(textNotice(e.description()));
        }
        return false;
    }
}

void LinkageEngine::CloseCustomLogic()
{
    try {
        if (m_host)
            m_host->close();
    } catch (...) {
    }
    m_project.clear();
}

std::int32_t LinkageEngine::RunCustomLogicSet(std::int64_t setId, const QString& ruleName, Rows& abstractRows,
                                              Rows& tumorRows, std::int32_t fallback)
{
    try {
        const QStringList routines = data().customLogicRoutines(setId);
        if (routines.isEmpty()) {
            notifier().show(textNotice(QStringLiteral("No Custom Logic Routines found for ") + QString::number(setId)));
            return fallback;
        }
        std::int32_t disposition = 0;
        for (const QString& routine : routines) {
            customlogic::CallResult r = m_host->run(
                routine, {Variant::integer(static_cast<std::int16_t>(disposition)), Variant(ruleName), abstractRows,
                          tumorRows});
            // The routine's answer is a 16-bit disposition; anything else is the routine's fault.
            disposition = vb::cint(r.result);
            auto* abstracts = std::get_if<customlogic::Table>(&r.arguments.at(2));
            auto* tumors = std::get_if<customlogic::Table>(&r.arguments.at(3));
            // Rows handed back must still stand on a row, or the decision could not go on.
            for (const customlogic::Table* rows : {abstracts, tumors})
                if (rows && (rows->current < 0 || rows->current >= int(rows->rows.size())))
                    throw AppError(3021, routine,
                                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                  "Requested operation requires a current record."));
            if (abstracts)
                abstractRows = std::move(*abstracts);
            if (tumors)
                tumorRows = std::move(*tumors);
        }
        return disposition;
    } catch (const AppError& e) {
        if (!agmShowOdbcErrors(e))
            notifier().show(textNotice(e.description()));
        return fallback;
    }
}

} // namespace quendle::fennick
