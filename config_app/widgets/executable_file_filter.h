#pragma once
// The program chooser's first filter. Linux programs carry no ".exe": what a user can
// start is a file with the execute bit, whatever its name. A name pattern cannot say
// that, so the chooser hides the other files itself while this filter is selected.

#include <QSortFilterProxyModel>
#include <QString>

namespace plandrel {

// The filter entry that shows only files the user may execute (and the folders to reach them).
QString ExecutableFilesFilter();

class ExecutableFileFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setActive(bool active);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool active_ = true;
};

}  // namespace plandrel
