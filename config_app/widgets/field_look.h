#pragma once
// How an entry field shows that it is switched off: enabled fields are white, disabled
// ones take the button face, on every page and window alike.

class QLineEdit;

namespace plandrel {

void SetFieldEnabled(QLineEdit* field, bool enabled);

}  // namespace plandrel
