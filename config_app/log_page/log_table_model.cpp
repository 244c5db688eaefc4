/*
 * Serves log entries to a table view newest first while the buffer stays in file order. A whole
 * reading replaces the buffer under a model reset; a tail reading is added at the buffer's end and
 * announced as rows inserted at the top. The row count leaves out the blank first entry of an
 * emptied log.
 */
#include "config_app/log_page/log_table_model.h"

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

enum Column { TimeColumn, SourceColumn, MessageColumn, ColumnCount };

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QString LogTimeCell(std::string_view time) { return Text(time) + QStringLiteral("     "); }

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogTableModel::clear() {
    if (entries_.empty()) return;
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void LogTableModel::setEntries(CompactLog entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void LogTableModel::appendEntries(CompactLog appended) {
    if (appended.empty()) return;
    // With nothing held, the batch may itself begin with the hidden blank entry, so the number of
    // new rows could differ from its size; a reset avoids announcing a wrong count.
    if (entries_.empty()) {
        setEntries(std::move(appended));
        return;
    }
    const int count = static_cast<int>(appended.size());
    beginInsertRows({}, 0, count - 1);
    entries_.append(appended);
    endInsertRows();
}

std::size_t LogTableModel::hiddenCount() const {
    const bool placeholder =
        !entries_.empty() && entries_.time(0).empty() && entries_.source(0).empty() && entries_.msg(0).empty();
    return placeholder ? 1 : 0;
}

// Three entries of which entry 0 is blank give two rows: row 0 is entry 2 and row 1 is entry 1.
// The blank one is the oldest, so leaving out the last row hides it without shifting the others.
int LogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size() - hiddenCount());
}

int LogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    // The index check has to come before entryOfRow, whose unsigned subtraction would wrap for a
    // row beyond the buffer.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const std::size_t entry = entryOfRow(index.row());
    switch (index.column()) {
    case TimeColumn: return role == Qt::DisplayRole ? LogTimeCell(entries_.time(entry)) : Text(entries_.time(entry));
    case SourceColumn: return Text(entries_.source(entry));
    case MessageColumn: return Text(entries_.msg(entry));
    default: return {};
    }
}

LogRow LogTableModel::rowEntry(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return entries_.entry(entryOfRow(row));
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    static constexpr ConfigText kTitles[ColumnCount] = {ConfigText::TimeColumn, ConfigText::SourceColumn,
                                                        ConfigText::MessageColumn};  // Zeit, Quelle, Nachricht
    if (section < 0 || section >= ColumnCount) return {};
    return ConfigStrings().qtext(kTitles[section]);
}

}  // namespace plandrel
