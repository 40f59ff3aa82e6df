#pragma once

#include "platform/customlogic/CustomLogicHost.h"
#include "platform/error/AppError.h"

#include <functional>
#include <optional>

namespace quendle::customlogic {

// A custom logic host for tests: routines are C++ functions defined by the test, every call is
// recorded, and opening can be made to fail.
class ScriptedHost : public CustomLogicHost {
public:
    // A routine gets the arguments (and may change them) and answers its result.
    using Routine = std::function<Variant(std::vector<Value>& arguments)>;

    struct Call {
        QString name;
        std::vector<Value> arguments; // as passed in
    };

    void define(const QString& name, Routine routine);
    // The next open raises this error (until cleared with std::nullopt).
    void failOpenWith(std::optional<AppError> error) { m_openError = std::move(error); }
    void setProjectName(const QString& name) { m_project = name; }

    void open(const QString& path) override;
    bool isOpen() const override { return m_open; }
    QString projectName() const override { return m_project; }
    bool hasRoutine(const QString& name) const override;
    CallResult run(const QString& name, std::vector<Value> arguments) override;
    void close() override;

    const std::vector<QString>& openedPaths() const { return m_opened; }
    const std::vector<Call>& calls() const { return m_calls; }
    int closeCount() const { return m_closes; }

private:
    const Routine* find(const QString& name) const;

    std::vector<std::pair<QString, Routine>> m_routines;
    std::optional<AppError> m_openError;
    QString m_project = QStringLiteral("CustomLogic");
    bool m_open = false;
    std::vector<QString> m_opened;
    std::vector<Call> m_calls;
    int m_closes = 0;
};

} // namespace quendle::customlogic
