#pragma once

#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "testsupport/SourcePath.h"

namespace quendle::testsupport {

// The delivered record layout (data/layout/) as tests and benchmarks load it.
inline dataobjects::NAACCRInfo deliveredLayout()
{
    return dataobjects::NAACCRInfo::load(
        dataobjects::readLayoutCsv(sourcePath(QStringLiteral("data/layout/layout.csv"))),
        dataobjects::readLayoutSettingsCsv(sourcePath(QStringLiteral("data/layout/layout-settings.csv"))));
}

} // namespace quendle::testsupport
