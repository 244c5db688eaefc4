/*
 * Keeps two icons loaded and swaps them on the button's own pressed and released signals. The look
 * shown last is remembered, so replacing the pictures while the button is held down shows the new
 * pressed one.
 */
#include "config_app/widgets/image_button.h"

#include "config_app/widgets/pictures.h"

namespace plandrel {

ImageButton::ImageButton(const QString& objectName, const QString& pictureName, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(objectName);
    setAutoRaise(true);
    setIconSize(QSize(28, 28));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (!pictureName.isEmpty()) {
        // The name "save" loads "save" and "save_pressed"; with an empty name the button has no
        // icon until setPictures is called.
        setPictures(pictureName, pictureName + QStringLiteral("_pressed"));
    }
    connect(this, &QAbstractButton::pressed, this, [this] { showPicture(true); });
    connect(this, &QAbstractButton::released, this, [this] { showPicture(false); });
}

void ImageButton::setPictures(const QString& normalName, const QString& pressedName) {
    normalName_ = normalName;
    pressedName_ = pressedName;
    normal_ = Picture(normalName);
    pressed_ = Picture(pressedName);
    showPicture(showingPressed_);
}

void ImageButton::showPicture(bool pressedLook) {
    showingPressed_ = pressedLook;
    setIcon(pressedLook ? pressed_ : normal_);
}

}  // namespace plandrel
