#pragma once
#include <optional>

#include <QString>

#include "resources/config_text.h"

namespace plandrel {

// A balloon's title and text as string-table entries.
struct TipIds {
    ConfigText title;
    ConfigText text;
    bool operator==(const TipIds&) const = default;
};

// The balloon of a control of the main window, by its design name. `taskTypePosition` is
// the selected position of cmbTaskType (-1: none), on which the texts of cmbTaskType,
// txtPath and imgBtnBrowse depend. Nothing for controls without a balloon.
std::optional<TipIds> MainWindowTip(const QString& objectName, int taskTypePosition);

// Every control name of the main window that carries a balloon.
const QStringList& MainWindowTipControls();

// The balloons of the service account window (frmChangeUser), by design name.
std::optional<TipIds> ServiceAccountTip(const QString& objectName);

}  // namespace plandrel
