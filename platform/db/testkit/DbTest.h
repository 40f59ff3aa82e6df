#pragma once

#include "platform/db/testkit/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace quendle::db::testkit {

// Base of a database test that runs once per engine:
//   class MyTest : public DbTest {};
//   TEST_P(MyTest, Works) { conn().execute(...); }
//   QUENDLE_DB_TEST(MyTest);
class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TestDatabase>(GetParam());
        m_conn = m_db->connect();
    }
    void TearDown() override
    {
        m_conn.reset();
        m_db.reset();
    }
    TestDatabase& db() { return *m_db; }
    Connection& conn() { return *m_conn; }
    std::shared_ptr<Connection> sharedConn() { return m_conn; }
    Engine engine() const { return GetParam(); }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Connection> m_conn;
};

inline std::string engineParamName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace quendle::db::testkit

#define QUENDLE_DB_TEST(Suite)                                                                                      \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(::quendle::db::testkit::testEngines()),             \
                             ::quendle::db::testkit::engineParamName)
