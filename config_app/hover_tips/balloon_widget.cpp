/*
 * Draws the balloon as a frameless tooltip window with a bold title, a text and a pointer.
 * showBalloon() fills the labels, assigns an id and lets placeOver() choose the position and the
 * pointer's side; paintEvent() draws from the tailDown_ and tailX_ stored there. Closing by id or
 * by click goes through closeBalloon(), which emits closed().
 */
#include "config_app/hover_tips/balloon_widget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

namespace plandrel {

namespace {
constexpr int kTail = 10;    // height of the pointer
constexpr int kRadius = 7;
}  // namespace

BalloonWidget::BalloonWidget(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("BalloonTips"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the balloon must not take activation from the window, because the hover handlers in
    // HoverTips act only while the control's window is active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("BalloonTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("BalloonText"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(text_);
    QPalette colours = QToolTip::palette();
    // The labels draw their text with WindowText, so the tooltip text colour is copied into that
    // role.
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
}

QString BalloonWidget::title() const { return title_->text(); }
QString BalloonWidget::text() const { return text_->text(); }

int BalloonWidget::showBalloon(const QString& title, const QString& text, QWidget* anchor) {
    title_->setText(title);
    // Lines end in CR LF; the label wants plain line feeds and no empty last line.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    text_->setText(shown);
    shownId_ = nextId_;
    // Ids run from 1 to 32767 and then start at 1 again; 0 is never given out, as it stands for no
    // balloon.
    nextId_ = nextId_ == 32767 ? 1 : nextId_ + 1;
    placeOver(anchor);
    show();
    raise();
    return shownId_;
}

void BalloonWidget::closeBalloon(int id) {
    // An id from an earlier showing is ignored, so a late close cannot take down the balloon that
    // replaced it.
    if (id == 0 || id != shownId_) return;
    shownId_ = 0;
    hide();
    emit closed(id);
}

void BalloonWidget::placeOver(QWidget* anchor) {
    layout()->setContentsMargins(10, 8, 10, 8 + kTail);
    adjustSize();
    // For a control 100 pixels wide the target lies 30 in from its left edge and 2 below its top.
    // Without an anchor the area stays invalid and both screen corrections are skipped.
    const QPoint target = anchor ? anchor->mapToGlobal(QPoint(std::min(anchor->width() / 2, 30), 2)) : QPoint();
    QRect area = (anchor && anchor->screen()) ? anchor->screen()->availableGeometry() : QRect();
    tailDown_ = true;
    QPoint topLeft(target.x() - 24, target.y() - height());
    if (area.isValid() && topLeft.y() < area.top()) {
        // No room above: the balloon goes below the control and points up.
        tailDown_ = false;
        // The margins only swap sides, so the height from adjustSize() still holds.
        layout()->setContentsMargins(10, 8 + kTail, 10, 8);
        topLeft.setY(target.y() + (anchor ? anchor->height() - 4 : 0));
    }
    if (area.isValid()) {
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    // With a right edge of 1919, a width of 200 and a target at 1900, the balloon moves from 1876
    // to 1719 and tailX_ becomes 181.
    tailX_ = std::clamp(target.x() - topLeft.x(), kRadius + kTail, std::max(kRadius + kTail, width() - kRadius - kTail));
    move(topLeft);
}

void BalloonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = tailDown_ ? QRectF(0.5, 0.5, width() - 1, height() - kTail - 1)
                                  : QRectF(0.5, kTail + 0.5, width() - 1, height() - kTail - 1);
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    QPolygonF tail;
    if (tailDown_) {
        // The pointer's base reaches 1 pixel into the body so that united() gives one outline. At
        // height 60 the body ends at 49.5, the base lies at 48.5 and the tip at 59.5.
        tail << QPointF(tailX_ - kTail, body.bottom() - 1) << QPointF(tailX_ - 2, height() - 0.5)
             << QPointF(tailX_ + kTail / 2.0, body.bottom() - 1);
    } else {
        tail << QPointF(tailX_ - kTail, body.top() + 1) << QPointF(tailX_ - 2, 0.5)
             << QPointF(tailX_ + kTail / 2.0, body.top() + 1);
    }
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    path = path.united(tailPath);
    painter.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(path);
}

void BalloonWidget::mousePressEvent(QMouseEvent*) { closeBalloon(shownId_); }

}  // namespace plandrel
