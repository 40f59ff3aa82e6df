#include "logic_engine/interface/Fennick.h"

namespace quendle::fennick {

QString IFennick::version()
{
    return QStringLiteral("2.00.0089");
}

std::unique_ptr<IFennick> createFennick()
{
    return std::make_unique<IFennick>();
}

} // namespace quendle::fennick
