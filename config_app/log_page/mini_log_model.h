#pragma once
// grdMiniLog: the newest entry alone, as three label/value rows (Zeit, Quelle, Nachricht).
// Empty until the first successful reading; a failed reading leaves it as it was.

#include <optional>

#include <QAbstractTableModel>

#include "config_app/log_page/log_source.h"

namespace plandrel {

class MiniLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MiniLogModel(QObject* parent = nullptr);

    void showEntry(const LogRow& newest);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::optional<LogRow> shown_;
};

}  // namespace plandrel
