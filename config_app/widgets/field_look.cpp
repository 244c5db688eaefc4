/*
 * Switches a line edit on or off and writes the matching background into its own palette, for all
 * three colour groups so that focus does not change it.
 */
#include "config_app/widgets/field_look.h"

#include <QLineEdit>
#include <QPalette>

namespace plandrel {

void SetFieldEnabled(QLineEdit* field, bool enabled) {
    field->setEnabled(enabled);
    QPalette palette = field->palette();
    const QColor background = enabled ? QColor(Qt::white) : palette.color(QPalette::Button);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, background);
    field->setPalette(palette);
}

}  // namespace plandrel
