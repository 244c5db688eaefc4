#pragma once
#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QTableView;

namespace plandrel {

class ImageButton;

// The log viewer page: the whole event log in grdLog, newest first, and its two actions.
// Layout only; the reader and the actions attach from their own module.
class LogPage : public QFrame {
    Q_OBJECT
public:
    explicit LogPage(QWidget* parent = nullptr);

    QLabel* lblLog;
    QTableView* grdLog;
    // The selected entry in full: the grid's columns cut long messages off.
    QPlainTextEdit* txtLogDetail;
    ImageButton* imgbtnDelLog;
    QLabel* lblDelLog;
    ImageButton* imgbtnRefreshLog;
    QLabel* lblRefreshLog;
};

}  // namespace plandrel
