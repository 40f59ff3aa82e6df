#pragma once

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/testkit/RegistryTest.h"
#include "platform/db/Connection.h"
#include "setup/lib/RegistrySetup.h"
#include "setup/lib/ValidationData.h"
#include "testsupport/SourcePath.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendle::reference::testing {

// The hospital and doctor tables of the delivered validation-code schema and the control
// database's tables, on one test database; files go to a temporary folder.
class ReferenceDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        cleanCoreState();
        QFile file(testsupport::sourcePath("data/validation/schema.sql"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<TableDefinition> definitions;
        QStringList statements;
        QString error;
        ASSERT_TRUE(ValidationData::parseSchema(QString::fromUtf8(file.readAll()), definitions, statements, &error))
            << error.toStdString();
        for (const QString& s : statements)
            if (s.contains("HOSPCODES") || s.contains("DOCTORQUERY"))
                conn().execute(s);
        setup::applySchema(conn(), "control.sql");
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// The same with the registry's own tables (users, table locks) and small abstracts tables holding
// the hospital and physician fields, the program's data services on them for user "ADM".
class ReferenceWithMainDb : public ReferenceDb {
protected:
    void SetUp() override
    {
        ReferenceDb::SetUp();
        core::testing::applyMainSchema(conn());
        conn().execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT, REPHOSP VARCHAR(15), PhysManaging VARCHAR(8), "
                       "PhysSurgery VARCHAR(8))");
        conn().execute("CREATE TABLE ABSTRACTS_2 (AbsRefID BIGINT, HosRefFrom VARCHAR(15), HosRefTo VARCHAR(15), "
                       "PhysFollowUp VARCHAR(8))");
        core::DataServices().setMainConnection(sharedConn());
        core::DataServices().setUserID("ADM");
    }
    void holdGroup(const QString& group, bool held = true)
    {
        if (held)
            core::testing::holdTableGroup(conn(), group, "ZZZ");
        else
            core::testing::freeTableGroup(conn(), group);
    }
};

} // namespace quendle::reference::testing
