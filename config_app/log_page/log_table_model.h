#pragma once
// grdLog: the service's log entries, newest first, as time, source and message. The
// entries stay in file order in memory; rows are mapped onto them backwards, so a
// reading of any size costs one move of the vector and the view asks only for the cells
// it shows.

#include <vector>

#include <QAbstractTableModel>

#include "config_app/log_page/log_source.h"

namespace plandrel {

class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogTableModel(QObject* parent = nullptr);

    void clear();
    void setEntries(std::vector<LogRow> entries);
    // Entries the service appended after the ones shown; they appear at the top.
    void appendEntries(std::vector<LogRow> appended);
    const std::vector<LogRow>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // A reset leaves one entry with three empty texts at the top of the file; it stands
    // for "no events yet" and is not listed. Any real first entry is.
    std::size_t hiddenCount() const;

    std::vector<LogRow> entries_;
};

// The time column shows the stored text followed by five blanks, as the log page always has.
QString LogTimeCell(const std::string& time);

}  // namespace plandrel
