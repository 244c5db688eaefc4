#pragma once
#include <QFrame>
#include <QIcon>

namespace plandrel {

// A frame that draws a faded picture behind its children (the service panel's
// ImgServiceStateBack).
class PanelBackground : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    void setBackgroundPicture(const QIcon& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon picture_;
};

}  // namespace plandrel
