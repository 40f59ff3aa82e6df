#pragma once

#include "main/core/CoreState.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"
#include "setup/lib/RegistrySetup.h"
#include "setup/lib/ValidationData.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendle::reference::testing {

// The hospital and doctor tables of the delivered validation-code schema and the control
// database's tables, on one test database; files go to a temporary folder.
class ReferenceDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        core::resetCoreState();
        QFile file(QStringLiteral(QUENDLE_SOURCE_DIR) + "/data/validation/schema.sql");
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
    void TearDown() override
    {
        core::resetCoreState();
        DbTest::TearDown();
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

} // namespace quendle::reference::testing
