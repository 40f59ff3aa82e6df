#include "platform/ui/WindowRegistry.h"

#include <algorithm>

namespace quendle::ui {

bool WindowRegistry::Entry::answersTo(const QString& n) const
{
    if (name.compare(n, Qt::CaseInsensitive) == 0)
        return true;
    return std::any_of(aliases.begin(), aliases.end(),
                       [&](const QString& a) { return a.compare(n, Qt::CaseInsensitive) == 0; });
}

void WindowRegistry::prune() const
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.window.isNull(); }),
                    m_entries.end());
}

void WindowRegistry::add(QWidget* window, const QString& name, const QStringList& aliases)
{
    if (!window)
        return;
    remove(window);
    m_entries.push_back(Entry{window, name, aliases});
}

void WindowRegistry::remove(QWidget* window)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.window.isNull() || e.window == window; }),
                    m_entries.end());
}

bool WindowRegistry::IsFormLoaded(const QString& name) const
{
    return find(name) != nullptr;
}

QWidget* WindowRegistry::find(const QString& name) const
{
    prune();
    for (const Entry& e : m_entries) {
        if (e.answersTo(name))
            return e.window;
    }
    return nullptr;
}

QStringList WindowRegistry::names() const
{
    prune();
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.name;
    return out;
}

int WindowRegistry::count() const
{
    prune();
    return static_cast<int>(m_entries.size());
}

bool WindowRegistry::closeAllExcept(const QString& keepName, int maxPasses)
{
    auto othersLeft = [&] {
        prune();
        return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return !e.answersTo(keepName); });
    };
    for (int pass = 0; pass < maxPasses && othersLeft(); ++pass) {
        // Ask each window loaded at the start of the pass; closing one may load or close others.
        std::vector<QPointer<QWidget>> snapshot;
        for (const Entry& e : m_entries) {
            if (!e.answersTo(keepName))
                snapshot.push_back(e.window);
        }
        for (const QPointer<QWidget>& w : snapshot) {
            if (w.isNull())
                continue;
            if (w->close())
                remove(w);
        }
    }
    return !othersLeft();
}

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

ScopedWindow::ScopedWindow(QWidget* window, const QString& name, WindowRegistry& registry)
    : m_window(window),
      m_registry(registry)
{
    m_registry.add(window, name);
}

ScopedWindow::~ScopedWindow()
{
    if (m_window)
        m_registry.remove(m_window);
}

} // namespace quendle::ui
