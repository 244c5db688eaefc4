/*
 * Reads and moves a list view's selection through its current index, using the top-level rows of
 * column 0.
 */
#include "config_app/widgets/list_selection.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace plandrel {

std::optional<int> SelectedRow(const QAbstractItemView* list) {
    const QModelIndex current = list->currentIndex();
    if (!current.isValid() || !list->selectionModel()->isSelected(current)) return std::nullopt;
    return current.row();
}

void SelectRow(QAbstractItemView* list, int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

void SelectAfterRemoval(QAbstractItemView* list, int row) {
    const int count = list->model()->rowCount();
    if (count == 0) {
        list->setCurrentIndex({});
        return;
    }
    // With 3 lines left, removing row 3 selects row 2, while removing row 1 selects row 1, the
    // line that moved up.
    SelectRow(list, std::min(row, count - 1));
}

}  // namespace plandrel
