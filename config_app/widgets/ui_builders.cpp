/*
 * Builds preset controls on top of Named, which creates and names them; colours, font and sizes
 * are then set on the widget itself.
 */
#include "config_app/widgets/ui_builders.h"

#include <QLineEdit>

namespace plandrel {

QLabel* FrameTitle(QWidget* parent, const char* objectName) {
    auto* title = Named<QLabel>(parent, objectName);
    title->setProperty("frameTitle", true);
    // A child label normally lets its parent show through, so the Window colour set below would
    // stay invisible without this.
    title->setAutoFillBackground(true);
    QPalette palette = title->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    title->setPalette(palette);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setContentsMargins(2, 3, 2, 3);
    return title;
}

QLineEdit* TimeField(QWidget* parent, const char* objectName) {
    auto* field = Named<QLineEdit>(parent, objectName);
    field->setMaxLength(2);
    field->setAlignment(Qt::AlignCenter);
    // Room for three zeros in the field's font plus 14 pixels, though only two characters can be
    // typed.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 14);
    return field;
}

}  // namespace plandrel
