/*
 * Shows a modal-style information box with picture, program name, version and licence, closed by
 * OK. Version and licence are macros from the build, and the checks above the namespace stop
 * compilation when one is not defined. Both must be string literals.
 */
#include "config_app/main_window/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "config_app/widgets/pictures.h"
#include "resources/config_text.h"

#ifndef PLANDREL_VERSION
#error "PLANDREL_VERSION comes from the build"
#endif
#ifndef PLANDREL_LICENCE
#error "PLANDREL_LICENCE comes from the build (the first line of LICENSE)"
#endif

namespace plandrel {

// The version label below takes its text from here, so both show the same value.
QString ProgramVersion() { return QStringLiteral(PLANDREL_VERSION); }

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(ConfigStrings().qtext(ConfigText::About));

    auto* picture = new QLabel(this);
    picture->setPixmap(Picture(QStringLiteral("quenrow")).pixmap(64, 64));
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("lblProgramName"));
    // QLabel recognises the tags as rich text and shows the name in bold with a line break after
    // it.
    name->setText(QStringLiteral("<b>Orbisk plandrel</b><br>quenrow"));
    auto* version = new QLabel(QStringLiteral("Version %1").arg(ProgramVersion()), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    // The compiler joins the two adjacent literals, which fails if the macro is not a quoted
    // string.
    auto* licence = new QLabel(QStringLiteral("Lizenz: " PLANDREL_LICENCE), this);
    licence->setObjectName(QStringLiteral("lblLicence"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(licence);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

}  // namespace plandrel
