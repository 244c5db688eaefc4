/*
 * Presents one log entry as a small table of labels and values. The first showEntry inserts the
 * three rows; later ones only replace the values, so the view keeps its selection.
 */
#include "config_app/log_page/mini_log_model.h"

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {
constexpr int kRows = 3;
constexpr ConfigText kLabels[kRows] = {ConfigText::TimeColumn, ConfigText::SourceColumn,
                                       ConfigText::MessageColumn};  // Zeit, Quelle, Nachricht
}  // namespace

MiniLogModel::MiniLogModel(QObject* parent) : QAbstractTableModel(parent) {}

void MiniLogModel::showEntry(const LogRow& newest) {
    if (!shown_) {
        beginInsertRows({}, 0, kRows - 1);
        shown_ = newest;
        endInsertRows();
        return;
    }
    shown_ = newest;
    // Column 0 holds fixed labels, so only column 1 is announced.
    emit dataChanged(index(0, 1), index(kRows - 1, 1), {Qt::DisplayRole});
}

int MiniLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !shown_ ? 0 : kRows; }

int MiniLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant MiniLogModel::data(const QModelIndex& index, int role) const {
    // Until an entry is shown rowCount is 0 and no index passes this check, which is what makes
    // reading shown_ below valid.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (index.column() == 0) return ConfigStrings().qtext(kLabels[index.row()]);
    switch (index.row()) {
    case 0: return QString::fromStdString(shown_->time);
    case 1: return QString::fromStdString(shown_->source);
    default: return QString::fromStdString(shown_->msg);
    }
}

}  // namespace plandrel
