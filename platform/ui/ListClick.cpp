#include "platform/ui/ListClick.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QPointer>
#include <vector>

namespace quendle::ui {

namespace {

constexpr char kName[] = "quendleListClickKeys";

// Hands each key the view is sent to the view itself, watching its selection model while the key
// is taken, and runs the clicks when the key moved the current entry or the selection. One per
// view: a second filter would take the keys from the first.
class KeyMoves : public QObject {
public:
    explicit KeyMoves(QAbstractItemView* view) : QObject(view), m_view(view)
    {
        setObjectName(kName);
        view->installEventFilter(this);
    }

    static KeyMoves& of(QAbstractItemView* view)
    {
        auto* moves = dynamic_cast<KeyMoves*>(view->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
        return moves ? *moves : *new KeyMoves(view);
    }

    void add(std::function<void(const QModelIndex&)> click) { m_clicks.push_back(std::move(click)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view || event->type() != QEvent::KeyPress || m_taking)
            return false;
        QItemSelectionModel* selection = m_view->selectionModel();
        if (!selection)
            return false;
        bool moved = false;
        {
            // The watch ends with this block, however the view's handling ends.
            QObject watch;
            const auto mark = [&moved] { moved = true; };
            connect(selection, &QItemSelectionModel::currentChanged, &watch, mark);
            connect(selection, &QItemSelectionModel::selectionChanged, &watch, mark);
            const QPointer<KeyMoves> self(this);
            struct Taking {
                const QPointer<KeyMoves>& self;
                ~Taking()
                {
                    if (self)
                        self->m_taking = false;
                }
            } taking{self};
            m_taking = true;
            static_cast<QObject*>(m_view)->event(event);
            if (!self)
                return true;
        }
        if (moved) {
            // Copies: a click that closes the window may take this filter with the view.
            const QPointer<QAbstractItemView> view(m_view);
            const auto clicks = m_clicks;
            for (const auto& click : clicks)
                if (view && view->currentIndex().isValid())
                    click(view->currentIndex());
        }
        // Taken here: a key the view ignored still goes on to its parents, as it would have.
        return true;
    }

private:
    QAbstractItemView* m_view;
    std::vector<std::function<void(const QModelIndex&)>> m_clicks;
    bool m_taking = false;
};

} // namespace

void onListKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> click)
{
    KeyMoves::of(view).add(std::move(click));
}

} // namespace quendle::ui
