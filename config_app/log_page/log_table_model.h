#pragma once
// grdLog: the service's log entries, newest first, as time, source and message. The
// entries stay in file order in one compact buffer; rows are mapped onto them backwards,
// so a reading of any size costs one move, and a cell becomes a QString only when the
// view asks for it. The full text of a cell is also its tooltip: the columns cut long
// messages off.

#include <QAbstractTableModel>

#include "config_app/log_page/log_source.h"

namespace plandrel {

class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogTableModel(QObject* parent = nullptr);

    void clear();
    void setEntries(CompactLog entries);
    // Entries the service appended after the ones shown; they appear at the top.
    void appendEntries(CompactLog appended);
    // The entry shown in `row`.
    LogRow rowEntry(int row) const;
    // All entries in file order, the placeholder of a reset log included.
    const CompactLog& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // A reset leaves one entry with three empty texts at the top of the file; it stands
    // for "no events yet" and is not listed. Any real first entry is.
    std::size_t hiddenCount() const;

    std::size_t entryOfRow(int row) const { return entries_.size() - 1 - static_cast<std::size_t>(row); }

    CompactLog entries_;
};

// The time column shows the stored text followed by five blanks, as the log page always has.
QString LogTimeCell(std::string_view time);

}  // namespace plandrel
