#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;

namespace plandrel {

// A titled balloon beside a control, pointing down at it. Each showing gets a new id; it
// is closed by that id (or by a click on it) and reports its closing.
class BalloonWidget : public QWidget {
    Q_OBJECT
public:
    explicit BalloonWidget(QWidget* owner);

    // Shows the balloon over `anchor` (replacing one on screen) and returns its id.
    int showBalloon(const QString& title, const QString& text, QWidget* anchor);
    // Closes the balloon if `id` is the one on screen.
    void closeBalloon(int id);

    QString title() const;
    QString text() const;

signals:
    void closed(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placeOver(QWidget* anchor);

    QLabel* title_;
    QLabel* text_;
    int nextId_ = 1;
    int shownId_ = 0;
    int tailX_ = 24;
    bool tailDown_ = true;
};

}  // namespace plandrel
