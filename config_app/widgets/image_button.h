#pragma once
#include <QIcon>
#include <QToolButton>

namespace plandrel {

// A picture button that shows its pressed picture while a mouse button (or the space key)
// holds it down and its normal picture again on release.
class ImageButton : public QToolButton {
    Q_OBJECT
public:
    ImageButton(const QString& objectName, const QString& pictureName, QWidget* parent = nullptr);

    // Replaces both pictures (names of resources/pictures without ".svg"), e.g. for the
    // save button's two looks or the service buttons.
    void setPictures(const QString& normalName, const QString& pressedName);
    void setPicture(const QString& name) { setPictures(name, name); }
    // The picture shown now.
    QString pictureName() const { return showingPressed_ ? pressedName_ : normalName_; }
    bool showsPressedPicture() const { return showingPressed_; }

private:
    void showPicture(bool pressedLook);

    QString normalName_;
    QString pressedName_;
    QIcon normal_;
    QIcon pressed_;
    bool showingPressed_ = false;
};

}  // namespace plandrel
