#include "main/core/RecordLayout.h"

#include "main/core/CoreState.h"
#include "platform/dataobjects/LayoutDatabase.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QDir>

namespace quendle::core {

std::shared_ptr<dataobjects::NAACCRInfo> GetNAACCRInfo(db::Connection& control)
{
    return std::make_shared<dataobjects::NAACCRInfo>(dataobjects::loadLayoutFromDatabase(control));
}

QString EditsMetafilePath(const QString& appPath, const QString& stored)
{
    const qsizetype cut = std::max(stored.lastIndexOf(QLatin1Char('\\')), stored.lastIndexOf(QLatin1Char('/')));
    const QString name = cut < 0 ? stored : stored.mid(cut + 1);
    return QDir(appPath).filePath(QStringLiteral("edits/") + name);
}

void LoadLayoutSettings(const std::function<void()>& loadCustomDisplay)
{
    CoreState& s = coreState();
    if (!s.gconControl)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("LoadLayoutSettings"),
                       QStringLiteral("Object variable or With block variable not set"));
    s.gobjLayout = GetNAACCRInfo(*s.gconControl);
    const dataobjects::NAACCRInfo& layout = *s.gobjLayout;
    s.gstrLayoutTable = layout.DictionaryTable();
    s.giLayoutFieldCount = layout.FieldCount();
    s.gstrNAACCRVersion = layout.Version();
    s.gstrEditsLayout = layout.EditsLayout();
    s.gstrAltEditsLayout = layout.AltEditsLayout();
    s.gstrEditsMetafile = EditsMetafilePath(s.gstrAppPath, layout.EditsMetafile());
    s.giSeqNumCentrItemNo = layout.ItemNumber(layout.IndexOfField(QStringLiteral("SeqNumCentr")));
    s.gblnViewUnconsolidatedAbstracts = true;
    // A factory made before belongs to the previous dictionary.
    s.gobjRecordFactory.reset();
    if (loadCustomDisplay)
        loadCustomDisplay();
}

dataobjects::RecordObjectFactory& RecordFactory(const NextIdHooks& hooks)
{
    CoreState& s = coreState();
    if (!s.gobjRecordFactory) {
        if (!s.gconMain || !s.gobjLayout)
            throw AppError(errnum::ObjectNotSet, QStringLiteral("RecordObjectFactory"),
                           QStringLiteral("Object variable or With block variable not set"));
        std::weak_ptr<db::Connection> main = s.gconMain;
        s.gobjRecordFactory = std::make_shared<dataobjects::RecordObjectFactory>(
            s.gconMain, s.gobjLayout, [main, hooks](const QString& name) -> std::int64_t {
                const auto conn = main.lock();
                if (!conn)
                    return -1;
                return GetNextBaseIDOn(*conn, name, hooks);
            });
    }
    return *s.gobjRecordFactory;
}

} // namespace quendle::core
