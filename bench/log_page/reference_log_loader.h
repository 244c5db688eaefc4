#pragma once
// The log page's loader as it was before the compact model, kept as the yardstick of the
// budgets: the whole file parsed into a DOM by the event log's reader, copied into one
// vector of three strings per entry, shown through a table model over that vector.

#include <filesystem>
#include <vector>

#include <QAbstractTableModel>

#include "common/event_log.h"

namespace plandrel::bench {

class ReferenceLogModel : public QAbstractTableModel {
public:
    void setEntries(std::vector<EventLogEntry> entries);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<EventLogEntry> entries_;
};

// LoadLogFile of then: ReadLog and the rows into the model; false when nothing was read.
bool ReferenceLoad(const std::filesystem::path& logFile, ReferenceLogModel& model);

}  // namespace plandrel::bench
