#include "config_app/log_page/log_table_model.h"

#include "common/string_table.h"

namespace plandrel {

namespace {

enum Column { TimeColumn, SourceColumn, MessageColumn, ColumnCount };

bool isResetPlaceholder(const LogRow& row) {
    return row.time.empty() && row.source.empty() && row.msg.empty();
}

}  // namespace

QString LogTimeCell(const std::string& time) { return QString::fromStdString(time) + QStringLiteral("     "); }

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogTableModel::clear() {
    if (entries_.empty()) return;
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void LogTableModel::setEntries(std::vector<LogRow> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void LogTableModel::appendEntries(std::vector<LogRow> appended) {
    if (appended.empty()) return;
    if (entries_.empty()) {
        setEntries(std::move(appended));
        return;
    }
    const int count = static_cast<int>(appended.size());
    beginInsertRows({}, 0, count - 1);
    entries_.insert(entries_.end(), std::make_move_iterator(appended.begin()),
                    std::make_move_iterator(appended.end()));
    endInsertRows();
}

std::size_t LogTableModel::hiddenCount() const {
    return !entries_.empty() && isResetPlaceholder(entries_.front()) ? 1 : 0;
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size() - hiddenCount());
}

int LogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const LogRow& row = entries_[entries_.size() - 1 - static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case TimeColumn: return LogTimeCell(row.time);
    case SourceColumn: return QString::fromStdString(row.source);
    case MessageColumn: return QString::fromStdString(row.msg);
    default: return {};
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
// strings(config): 207 208 209
    static constexpr int kTitles[ColumnCount] = {207, 208, 209};  // Zeit, Quelle, Nachricht
    if (section < 0 || section >= ColumnCount) return {};
    return ConfigStrings().qtext(kTitles[section]);
}

}  // namespace plandrel
