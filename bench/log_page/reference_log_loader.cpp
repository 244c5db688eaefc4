/*
 * Reads a whole log in one go and moves its entries into a table model, which shows them in
 * reverse order, the last entry on top. A failed reading leaves the model as it was.
 */
#include "reference_log_loader.h"

namespace plandrel::bench {

void ReferenceLogModel::setEntries(std::vector<EventLogEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int ReferenceLogModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || entries_.empty()) return 0;
    const EventLogEntry& first = entries_.front();
    // An all-empty first entry is not counted. Since data() counts from the end, that entry would
    // be the bottom row: 4 entries give 3 rows, and row 2 reads index 1.
    const bool placeholder = first.time.empty() && first.source.empty() && first.msg.empty();
    return static_cast<int>(entries_.size() - (placeholder ? 1 : 0));
}

int ReferenceLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ReferenceLogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const EventLogEntry& row = entries_[entries_.size() - 1 - static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case 0: return QString::fromStdString(row.time) + QStringLiteral("     ");
    case 1: return QString::fromStdString(row.source);
    default: return QString::fromStdString(row.msg);
    }
}

bool ReferenceLoad(const std::filesystem::path& logFile, ReferenceLogModel& model) {
    EventLogReading reading = ReadLog(logFile);
    if (reading.status != EventLogReadStatus::Read) return false;
    model.setEntries(std::move(reading.entries));
    return true;
}

}  // namespace plandrel::bench
