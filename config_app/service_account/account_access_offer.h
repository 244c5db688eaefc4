#pragma once
#include <optional>
#include <string>

#include "platform/systemd/change_service_account.h"

class QWidget;

namespace plandrel {

class UserDialogs;

// Before the service runs under a named account: can that account read the settings, own
// the pass phrase file and write the log, state and runtime folders? When it can only
// through the service group, the drop-in must add that group. When it cannot, the user is
// asked whether quenrow shall give it that access through the group (root only); a no, a
// quenrow without root, a missing group or access still missing afterwards cancels the
// change, each with its reason in a message box.
//
// The group the drop-in must add ("" for none), or nothing when the change is cancelled.
// For the built-in account (root) only what a named account was handed comes back: the
// trust check wants the pass phrase file and the settings to be root's. Accounts the change
// itself refuses (unknown, foreign) need nothing here.
std::optional<std::string> OfferServiceAccountAccess(UserDialogs& dialogs, QWidget* owner,
                                                     const AccountChangeSetting& setting,
                                                     const std::string& account);

}  // namespace plandrel
