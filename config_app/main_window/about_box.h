#pragma once
#include <QDialog>

namespace plandrel {

// Program name, version and licence.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

QString ProgramVersion();

}  // namespace plandrel
