#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace quendle::ui {

// The program's loaded windows by name, in the order they were loaded: what IsFormLoaded asks
// and what the main window's close passes walk. A window counts as loaded from add() until it
// is closed through the registry, removed, or destroyed.
class WindowRegistry {
public:
    // Names are compared without regard to letter case; aliases are further names the window
    // answers to.
    void add(QWidget* window, const QString& name, const QStringList& aliases = {});
    void remove(QWidget* window);

    bool IsFormLoaded(const QString& name) const;
    QWidget* find(const QString& name) const;
    // Loaded windows' names, in load order.
    QStringList names() const;
    int count() const;

    // Closes every window but the one named keepName, in passes: each pass asks the loaded
    // windows in order; a window that refuses (its close event ignored) is asked again on the
    // next pass. Stops when only keepName's windows are left or after maxPasses passes;
    // returns true when every other window closed.
    bool closeAllExcept(const QString& keepName, int maxPasses = 100);

    // The program's registry.
    static WindowRegistry& instance();

private:
    struct Entry {
        QPointer<QWidget> window;
        QString name;
        QStringList aliases;
        bool answersTo(const QString& n) const;
    };
    void prune() const;

    mutable std::vector<Entry> m_entries;
};

// Registers a window for the lifetime of the guard (modal dialogs made on the stack).
class ScopedWindow {
public:
    ScopedWindow(QWidget* window, const QString& name, WindowRegistry& registry = WindowRegistry::instance());
    ~ScopedWindow();
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;

private:
    QPointer<QWidget> m_window;
    WindowRegistry& m_registry;
};

} // namespace quendle::ui
