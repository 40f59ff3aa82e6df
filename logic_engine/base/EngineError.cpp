#include "logic_engine/base/EngineError.h"

#include "platform/error/ErrorNumbers.h"
#include "platform/script/VbError.h"

#include <new>

namespace quendle::fennick {

EngineError EngineError::raised(int n, QString source, QString description, int helpContext)
{
    return EngineError(engineErrorNumber(n), std::move(source), std::move(description), kHelpFile, helpContext);
}

EngineError passOn(const AppError& e, const QString& procedure, HelpRule rule, int helpContext)
{
    // A lost connection is no error of a procedure: it leaves the engine as the connection named it.
    if (e.number() == errnum::ConnectionLost)
        return EngineError(e.number(), e.source(), e.description(), e.helpFile(), e.helpContext());
    QString helpFile = e.helpFile();
    int context = e.helpContext();
    switch (rule) {
    case HelpRule::Keep: break;
    case HelpRule::Replace: context = helpContext; break;
    case HelpRule::IfNoContext:
        if (context <= 0)
            context = helpContext;
        break;
    case HelpRule::IfNoContextWithFile:
        if (context <= 0) {
            context = helpContext;
            helpFile = kHelpFile;
        }
        break;
    case HelpRule::IfNoHelpFile:
        if (helpFile.isEmpty()) {
            context = helpContext;
            helpFile = kHelpFile;
        }
        break;
    }
    const QString source = e.source().isEmpty() ? kRuntimeSource : e.source();
    const QString description = procedure.isEmpty() ? e.description()
                                                    : procedure + QStringLiteral("\r\n") + e.description();
    return EngineError(e.number(), source, description, helpFile, context);
}

EngineError passOnCurrent(const QString& procedure, HelpRule rule, int helpContext)
{
    try {
        throw;
    } catch (const AppError& e) {
        return passOn(e, procedure, rule, helpContext);
    } catch (const std::bad_alloc&) {
        return passOn(vb::error(vb::OutOfMemory), procedure, rule, helpContext);
    } catch (const std::exception& e) {
        return passOn(AppError(vb::InternalError, {}, QString::fromLocal8Bit(e.what())), procedure, rule, helpContext);
    } catch (...) {
        return passOn(vb::error(vb::InternalError), procedure, rule, helpContext);
    }
}

} // namespace quendle::fennick
