#pragma once
// The records behind one of the window's lists (tasks, mail servers): the list shows each
// record's name and the records are the list, so nothing is kept parallel to a list box.
// A record that could not be read (kept as it stood in config.xml) is greyed, and its tip
// says why. A list may tell more of each record than its name (see setDescription).

#include <QAbstractListModel>
#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plandrel {

template <class Record>
class RecordListModel final : public QAbstractListModel {
public:
    // `name` is the member a line shows.
    explicit RecordListModel(std::string Record::*name, QObject* parent = nullptr)
        : QAbstractListModel(parent), name_(name) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const Record& record = at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return QString::fromStdString(record.*name_);
        case Qt::ToolTipRole:
            if (record.unread) return QString::fromStdString(record.unread->reason);
            if (describe_) return QString::fromStdString(record.*name_) + QStringLiteral(" · ") + describe_(record);
            return {};
        case Qt::AccessibleDescriptionRole:
            if (record.unread) return QString::fromStdString(record.unread->reason);
            if (describe_) return describe_(record);
            return {};
        case Qt::ForegroundRole:
            if (record.unread) return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        default: return {};
        }
    }

    // What a line tells beyond the name, asked when it is wanted: the tooltip is the name
    // and this, screen readers read it as the line's description. Not for unread records.
    void setDescription(std::function<QString(const Record&)> describe) { describe_ = std::move(describe); }

    const std::vector<Record>& records() const { return records_; }
    const Record& at(int row) const { return records_.at(static_cast<std::size_t>(row)); }

    // The first row whose name is exactly `name` (case counts), if any.
    std::optional<int> rowNamed(const QString& name) const {
        const std::string wanted = name.toStdString();
        for (std::size_t row = 0; row < records_.size(); ++row)
            if (records_[row].*name_ == wanted) return static_cast<int>(row);
        return std::nullopt;
    }

    void setRecords(std::vector<Record> records) {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }
    void append(Record record) { insert(rowCount(), std::move(record)); }
    void insert(int row, Record record) {
        beginInsertRows({}, row, row);
        records_.insert(records_.begin() + row, std::move(record));
        endInsertRows();
    }
    Record take(int row) {
        beginRemoveRows({}, row, row);
        Record taken = std::move(records_.at(static_cast<std::size_t>(row)));
        records_.erase(records_.begin() + row);
        endRemoveRows();
        return taken;
    }

private:
    std::string Record::*name_;
    std::vector<Record> records_;
    std::function<QString(const Record&)> describe_;
};

}  // namespace plandrel
