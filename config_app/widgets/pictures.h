#pragma once
#include <QIcon>
#include <QString>

namespace plandrel {

// The program's own pictures (resources/pictures). `name` is the file name without ".svg".
QIcon Picture(const QString& name);

}  // namespace plandrel
