/*
 * Paints a centred square icon on top of the frame's own drawing, once a non-null picture is set.
 */
#include "config_app/service_panel/panel_background.h"

#include <QPainter>

namespace plandrel {

void PanelBackground::setBackgroundPicture(const QIcon& picture) {
    picture_ = picture;
    update();
}

void PanelBackground::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (picture_.isNull()) return;
    QPainter painter(this);
    // A 220 by 100 frame gives side 92 at (64, 4).
    const int side = std::min(width(), height()) - 8;
    const QRect area((width() - side) / 2, (height() - side) / 2, side, side);
    picture_.paint(&painter, area);
}

}  // namespace plandrel
