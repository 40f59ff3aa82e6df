#include "platform/ui/ListClick.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>
#include <memory>
#include <vector>

namespace quendle::ui {

namespace {

constexpr char kName[] = "quendleListClickMoves";

// The view's own handling of a mouse event sent to its viewport, which the view takes through a
// filter of its own; the address of the protected handler is taken through a class of ours.
struct ViewportEvents : QAbstractItemView {
    static bool handle(QAbstractItemView* view, QEvent* event)
    {
        return (view->*&ViewportEvents::viewportEvent)(event);
    }
};

// Marks moved while alive whenever the view's current entry or selection changes.
class MoveWatch : public QObject {
public:
    MoveWatch(QItemSelectionModel* selection, bool& moved)
    {
        const auto mark = [&moved] { moved = true; };
        connect(selection, &QItemSelectionModel::currentChanged, this, mark);
        connect(selection, &QItemSelectionModel::selectionChanged, this, mark);
    }
};

// Hands the keys and the mouse releases the view is sent to the view itself, watching what they
// move, and runs the clicks where the view's own click signals stay silent: after a key that
// moved the current entry or the selection, and after a drag that ended on another entry than
// the one pressed (or off every entry, having chosen a new one). One per view: a second
// filter would take the events from the first.
class ListMoves : public QObject {
public:
    explicit ListMoves(QAbstractItemView* view)
        : QObject(view),
          m_view(view),
          m_viewObject(view),
          m_viewport(view->viewport())
    {
        setObjectName(kName);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

    static ListMoves& of(QAbstractItemView* view)
    {
        auto* moves = dynamic_cast<ListMoves*>(view->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
        return moves ? *moves : *new ListMoves(view);
    }

    void add(std::function<void(const QModelIndex&)> click) { m_clicks.push_back(std::move(click)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The events it takes are told apart before the view is touched: the view's destruction
        // sends it and its viewport events of their own.
        const QEvent::Type type = event->type();
        const bool key = type == QEvent::KeyPress && watched == m_viewObject;
        const bool mouse = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                            type == QEvent::MouseButtonRelease) &&
            watched == m_viewport;
        if (!(key || mouse) || m_taking || !m_view->selectionModel())
            return false;
        if (key)
            return takeKey(event);
        const auto* mouseEvent = static_cast<QMouseEvent*>(event);
        if (mouseEvent->button() != Qt::LeftButton)
            return false;
        if (type != QEvent::MouseButtonRelease) {
            notePress(mouseEvent);
            return false;
        }
        return m_press ? takeRelease(event) : false;
    }

private:
    // What the view showed when the left button was pressed.
    struct Press {
        QPersistentModelIndex index; // the entry pressed (none: off every entry)
        QPersistentModelIndex current;
        QList<QPersistentModelIndex> chosen;
    };

    // The view's handling of an event, with what it moved and whether it gave a click of its own.
    struct Handled {
        bool gone = false; // the view went with its window
        bool moved = false;
        bool clicked = false;
    };
    Handled handle(QEvent* event, bool onViewport)
    {
        Handled handled;
        // The watches end with this call, however the view's handling ends.
        MoveWatch watch(m_view->selectionModel(), handled.moved);
        QObject clicks;
        connect(m_view, &QAbstractItemView::clicked, &clicks, [&handled] { handled.clicked = true; });
        const QPointer<ListMoves> self(this);
        struct Taking {
            const QPointer<ListMoves>& self;
            ~Taking()
            {
                if (self)
                    self->m_taking = false;
            }
        } taking{self};
        m_taking = true;
        if (onViewport)
            ViewportEvents::handle(m_view, event);
        else
            static_cast<QObject*>(m_view)->event(event);
        handled.gone = !self;
        return handled;
    }

    bool takeKey(QEvent* event)
    {
        const Handled handled = handle(event, false);
        if (!handled.gone && handled.moved)
            runClicks([this] { return m_view->currentIndex(); });
        // Taken here: a key the view ignored still goes on to its parents, as it would have.
        return true;
    }

    void notePress(const QMouseEvent* press)
    {
        m_press = std::make_unique<Press>();
        m_press->index = m_view->indexAt(press->position().toPoint());
        m_press->current = m_view->currentIndex();
        for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
            m_press->chosen.push_back(index);
    }

    // The current entry moved since the press, or an entry was chosen that was not then.
    bool choseSincePress(const Press& press) const
    {
        if (m_view->currentIndex() != press.current)
            return true;
        for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
            if (!press.chosen.contains(QPersistentModelIndex(index)))
                return true;
        return false;
    }

    bool takeRelease(QEvent* event)
    {
        const std::unique_ptr<Press> press = std::move(m_press);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const Handled handled = handle(event, true);
        if (handled.gone || handled.clicked)
            return true;
        const QModelIndex ended = m_view->indexAt(at);
        if (ended.isValid()) {
            // Released on the entry pressed, the view had its reason to give no click.
            if (press->index != ended && (ended.flags() & Qt::ItemIsEnabled))
                runClicks([ended = QPersistentModelIndex(ended)] { return QModelIndex(ended); });
        } else if (choseSincePress(*press)) {
            runClicks([this] { return m_view->currentIndex(); });
        }
        return true;
    }

    // Copies: a click that closes the window may take this filter with the view.
    template <typename Entry>
    void runClicks(Entry entry)
    {
        const QPointer<QAbstractItemView> view(m_view);
        const auto clicks = m_clicks;
        for (const auto& click : clicks)
            if (view && entry().isValid())
                click(entry());
    }

    QAbstractItemView* m_view;
    // The view and its viewport as the filter sees them, only ever compared.
    const QObject* m_viewObject;
    const QObject* m_viewport;
    std::vector<std::function<void(const QModelIndex&)>> m_clicks;
    std::unique_ptr<Press> m_press; // the left button's press, until its release
    bool m_taking = false;
};

} // namespace

void onListMoves(QAbstractItemView* view, std::function<void(const QModelIndex&)> click)
{
    ListMoves::of(view).add(std::move(click));
}

} // namespace quendle::ui
