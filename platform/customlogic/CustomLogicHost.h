#pragma once

#include "platform/script/Variant.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace quendle::customlogic {

// Rows handed to a routine and read back after it: named columns (compared ignoring case),
// rows of values, and the row the caller is positioned on (-1 when none).
struct Table {
    QStringList columns;
    std::vector<std::vector<Variant>> rows;
    int current = -1;

    // Index of a column, ignoring case; -1 when absent.
    int column(const QString& name) const;
    // Adds the column when missing (Empty in every row) and answers its index.
    int ensureColumn(const QString& name);
    // The value in row r, column name; Empty when the column is absent.
    Variant value(int r, const QString& name) const;
    void set(int r, const QString& name, Variant v);
};

// An argument or result of a routine: a single value or rows.
using Value = std::variant<Variant, Table>;

struct CallResult {
    Variant result;                // the routine's return value
    std::vector<Value> arguments;  // the arguments as the routine left (or replaced) them
};

// Runs the registry's custom logic routines by name. Failures raise quendle::AppError with
// source "Custom logic" and one of the numbers below.
class CustomLogicHost {
public:
    static constexpr int kCannotOpen = 7866;       // the routines' file cannot be opened or read
    static constexpr int kNoSuchRoutine = 2517;    // no routine of that name
    static constexpr int kRoutineFailed = 440;     // the routine raised an error or ran too long
    static constexpr const char* kSource = "Custom logic";

    virtual ~CustomLogicHost() = default;

    // Loads the routines from the file at path; any earlier file is closed first.
    virtual void open(const QString& path) = 0;
    virtual bool isOpen() const = 0;
    // The name routines are known under (the script's project name).
    virtual QString projectName() const = 0;
    virtual bool hasRoutine(const QString& name) const = 0;
    // Runs the routine with the arguments; names are matched ignoring case.
    virtual CallResult run(const QString& name, std::vector<Value> arguments) = 0;
    // Drops the loaded routines; never fails.
    virtual void close() = 0;
};

} // namespace quendle::customlogic
