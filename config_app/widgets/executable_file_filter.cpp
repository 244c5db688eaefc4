/*
 * Hides files without the execute bit from a file dialog while switched on; flipping the switch
 * refilters the rows already listed.
 */
#include "config_app/widgets/executable_file_filter.h"

#include <QFileInfo>
#include <QFileSystemModel>

namespace plandrel {

QString ExecutableFilesFilter() { return QStringLiteral("Executable Files (*)"); }

void ExecutableFileFilter::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    invalidateFilter();
}

bool ExecutableFileFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!active_) return true;
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // With another kind of source model there is no file to ask about, so the row stays.
    if (!files) return true;
    const QFileInfo info = files->fileInfo(files->index(sourceRow, 0, sourceParent));
    return info.isDir() || info.isExecutable();
}

}  // namespace plandrel
