#pragma once

// A consolidation engine over the small test layout and a scratch rules database, with helpers
// to set candidate values and read the field logs.

#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/consolidation/DirectiveTable.h"
#include "logic_engine/directives/Directives.h"
#include "logic_engine/base/EngineError.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace quendle::fennick::testing {

inline Variant V(const char* s) { return Variant(QString::fromUtf8(s)); }

class DirectiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = dataobjects::testkit::smallLayout().field(9901, "ClassCase", 2).field(9902, "NameSuffix", 3).build();
        RegisterStandardDirectives(table);
        engine = std::make_unique<ConsolidationEngine>(table);
        grid(4);
    }

    // Makes the rules database with tblHierarchy holding the given rows (name, string, beginning wins).
    void hierarchies(const std::vector<std::tuple<QString, QString, int>>& rows)
    {
        if (!database) {
            database = std::make_unique<db::testkit::TestDatabase>(db::Engine::SQLite);
            rules = database->connect();
            rules->execute(QStringLiteral("CREATE TABLE tblHierarchy (HierarchyID INTEGER PRIMARY KEY, "
                                          "FieldName VARCHAR(50), HierarchyString VARCHAR(255), BeginningCodeWins INTEGER)"));
            engine->setLinkageRulesConnection(rules);
        }
        for (const auto& [name, text, wins] : rows)
            rules->execute(QStringLiteral("INSERT INTO tblHierarchy (FieldName, HierarchyString, BeginningCodeWins) "
                                          "VALUES (?, ?, ?)"),
                           {name, text, wins});
    }

    void grid(int h)
    {
        engine->ResetGrid(layout, h);
        const int abs = f("AbsRefID");
        for (int r = 2; r <= h + 2; ++r)
            engine->Value(r, abs) = Variant(QString::number(100 + r));
    }

    // Values of a field on rows 2.. (the candidates), and Existing.
    void values(const QString& field, const std::vector<Variant>& rows, const Variant& existing = Variant())
    {
        const int i = f(field);
        engine->Value(kExistingRow, i) = existing;
        engine->Value(kChosenRow, i) = existing;
        std::vector<int> candidates;
        for (size_t k = 0; k < rows.size(); ++k) {
            engine->Value(int(k) + 2, i) = rows[k];
            candidates.push_back(int(k) + 2);
        }
        engine->CandidateRows(i) = candidates;
        engine->Field(i).fieldLog.reset(); // a new scenario starts a new log
    }
    // Values on rows 2.. without touching candidates.
    void cells(const QString& field, const std::vector<Variant>& rows)
    {
        for (size_t k = 0; k < rows.size(); ++k)
            engine->Value(int(k) + 2, f(field)) = rows[k];
    }

    bool run(const QString& field, const QString& directive, const std::optional<QStringList>& params = std::nullopt)
    {
        std::optional<QStringList> p = params;
        return engine->RunDirective(field, directive, p);
    }

    int f(const QString& name) const { return layout.IndexOfName(name); }
    bool hasLog(const QString& field) const { return engine->Field(f(field)).fieldLog.has_value(); }
    const LogGrid& log(const QString& field) { return *engine->Field(f(field)).fieldLog; }
    // The comment of value-grid row r (kFieldLine = the field line).
    QString comment(const QString& field, int r)
    {
        return hasLog(field) ? vb::textOf(log(field).at(r + 1, log(field).commentColumn)) : QString();
    }
    QString help(const QString& field, int r)
    {
        return hasLog(field) ? vb::textOf(log(field).at(r + 1, log(field).helpColumn)) : QString();
    }
    QString chosenMark(const QString& field, int r)
    {
        return hasLog(field) ? vb::textOf(log(field).at(r + 1, log(field).chosenColumn)) : QString();
    }
    QStringList titles(const QString& field)
    {
        QStringList t;
        for (int c = 0; c < log(field).columnCount(); ++c)
            t << vb::textOf(log(field).at(1, c));
        return t;
    }
    Variant chosen(const QString& field) { return engine->Chosen(f(field)); }
    Variant disposition(const QString& field) { return engine->Field(f(field)).disposition; }
    std::vector<int> candidates(const QString& field) { return engine->CandidateRows(f(field)); }

    dataobjects::NAACCRInfo layout;
    DirectiveTable table;
    std::unique_ptr<ConsolidationEngine> engine;
    std::unique_ptr<db::testkit::TestDatabase> database;
    std::shared_ptr<db::Connection> rules;
};

template <typename F>
AppError failure(F&& body)
{
    try {
        body();
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return AppError(0, {}, {});
}

inline QStringList L(std::initializer_list<const char*> items)
{
    QStringList l;
    for (const char* s : items)
        l << QString::fromUtf8(s);
    return l;
}

} // namespace quendle::fennick::testing
