#pragma once
// The selection of a one-column list (tasks, mail servers, receivers) as the commands see
// it: a line counts only while it is both current and selected.

#include <optional>

class QAbstractItemView;

namespace plandrel {

// The selected line's row, or nothing.
std::optional<int> SelectedRow(const QAbstractItemView* list);

// Makes `row` the current, selected line.
void SelectRow(QAbstractItemView* list, int row);

// After the line at `row` went: the line now at `row`, or the last one when `row` is past
// the end; no current line when the list is empty.
void SelectAfterRemoval(QAbstractItemView* list, int row);

}  // namespace plandrel
