#pragma once

#include <QAbstractItemView>
#include <QListWidget>
#include <QModelIndex>
#include <QTreeWidget>
#include <functional>
#include <type_traits>

namespace quendle::ui {

// The Click of a list box, list view or tree runs whenever the user moves its entry: on a mouse
// click on an entry; once after a drag that ends on another entry than the one pressed, with the
// entry it ends on (or, ended off every entry, with the current entry when the drag moved it or
// chose an entry not chosen before); and once after each key the view takes that moves its current entry or changes its
// selection (arrows, Home/End, page keys, Space in a multiple-choice list, first letters typed),
// with the current entry. It runs after the view has dealt with the key or the release, so an
// extended choice made with Shift is complete by then. A selection the program makes runs
// nothing: a window whose Click follows such a selection calls it itself. The click takes
// nothing, the entry's index, or (a list or tree widget) the entry's item.
template <typename View, typename F>
void onListClick(View* view, F click);

// The keyboard and drag half of onListClick. Event filters a window installs on the view or its
// viewport see its keys and mouse releases only when installed after this call.
void onListMoves(QAbstractItemView* view, std::function<void(const QModelIndex&)> click);

namespace detail {

inline QListWidgetItem* itemAt(QListWidget* list, const QModelIndex& index)
{
    return list->itemFromIndex(index);
}
inline QTreeWidgetItem* itemAt(QTreeWidget* tree, const QModelIndex& index)
{
    return tree->itemFromIndex(index);
}

template <typename View, typename F>
std::function<void(const QModelIndex&)> clickOfIndex(View* view, F click)
{
    return [view, click = std::move(click)](const QModelIndex& index) mutable {
        if constexpr (std::is_invocable_v<F&>)
            click();
        else if constexpr (std::is_invocable_v<F&, const QModelIndex&>)
            click(index);
        else
            click(itemAt(view, index));
    };
}

} // namespace detail

template <typename View, typename F>
void onListClick(View* view, F click)
{
    auto run = detail::clickOfIndex(view, std::move(click));
    // The widgets' own click signals, as the windows and their tests have always used them.
    if constexpr (std::is_base_of_v<QListWidget, View>)
        QObject::connect(view, &QListWidget::itemClicked, view,
                         [view, run](QListWidgetItem* item) { run(view->indexFromItem(item)); });
    else if constexpr (std::is_base_of_v<QTreeWidget, View>)
        QObject::connect(view, &QTreeWidget::itemClicked, view,
                         [view, run](QTreeWidgetItem* item, int column) { run(view->indexFromItem(item, column)); });
    else
        QObject::connect(view, &QAbstractItemView::clicked, view, run);
    onListMoves(view, std::move(run));
}

} // namespace quendle::ui
