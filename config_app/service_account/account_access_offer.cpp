/*
 * Settles, before the service's account is changed, whether the chosen account can reach the
 * program's folders and which group the drop-in must add. The account is resolved and looked up,
 * its gaps are listed, and the same check is repeated with the service group added to its
 * identity. If gaps remain even then, the user is asked and access is granted through the group.
 * An empty string lets the change go on without a group, while an empty optional cancels it.
 */
#include "config_app/service_account/account_access_offer.h"

#include <QStringList>

#include "common/string_table.h"
#include "config_app/widgets/message_text.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// StrangeOwner leaves the switch for the return below it, which also gives the function a value on
// every path.
ConfigText TextOfGap(AccessGap gap) {
    switch (gap) {
        case AccessGap::Read: return ConfigText::AccountCannotRead;
        case AccessGap::Write: return ConfigText::AccountCannotWrite;
        case AccessGap::PassPhrase: return ConfigText::AccountNotPassPhraseOwner;
        case AccessGap::StrangeOwner: break;
    }
    return ConfigText::AccountStrangeOwner;
}

QString GapLines(const std::vector<AccessShortfall>& gaps) {
    QStringList lines;
    for (const AccessShortfall& gap : gaps)
        lines << ConfigStrings().qtext(TextOfGap(gap.gap)).arg(QString::fromStdString(gap.path.string()));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

std::optional<std::string> OfferServiceAccountAccess(UserDialogs& dialogs, QWidget* owner,
                                                     const AccountChangeSetting& setting,
                                                     const std::string& account) {
    // With no folders there is nothing to check; the empty string lets the change go on, where an
    // empty optional would cancel it.
    if (!setting.folders) return std::string();
    const ServiceAccount resolved = ResolveServiceAccount(account, setting.localHost, setting.userExists);
    const bool builtIn = resolved.kind == ServiceAccount::Kind::LocalSystem;
    if (!builtIn && resolved.kind != ServiceAccount::Kind::LocalUser) return std::string();
    // The built-in account is root, which needs only back what a named account was handed.
    const std::string user = builtIn ? std::string("root") : resolved.user;
    // Root is in no need of the group.
    const std::string groupOfDropIn = builtIn ? std::string() : setting.serviceGroup;
    const std::optional<AccountIdentity> identity = LookUpAccount(user);
    if (!identity) return std::string();
    const std::vector<AccessShortfall> gaps = AccessShortfalls(*setting.folders, *identity);
    if (gaps.empty()) return std::string();

    const QString shownUser = QString::fromStdString(user);
    const QString group = QString::fromStdString(setting.serviceGroup);
    const auto cancel = [&](const QString& reason) -> std::optional<std::string> {
        dialogs.message(owner, reason, MsgIcon::Error, MsgButtons::Ok);
        return std::nullopt;
    };
    const std::optional<gid_t> groupId = LookUpGroup(setting.serviceGroup);
    // A trial copy of the identity with the service group added, so the same check shows what
    // membership alone would open.
    AccountIdentity inGroup = *identity;
    if (groupId) inGroup.groups.push_back(*groupId);
    // Given before, by an earlier change: the group in the drop-in is all it takes.
    if (groupId && AccessShortfalls(*setting.folders, inGroup).empty()) return groupOfDropIn;

    if (!setting.runsAsRoot)
        return cancel(MessageText(ConfigText::AccountAccessNeedsRoot).arg(shownUser, GapLines(gaps)));
    if (!groupId)
        return cancel(MessageText(ConfigText::AccountGroupMissing).arg(shownUser, GapLines(gaps), group));
    const QString question = MessageText(ConfigText::AccountAccessQuestion).arg(shownUser, GapLines(gaps), group);
    // A no ends the change without a second box, since the question has already listed the gaps.
    if (dialogs.message(owner, question, MsgIcon::None, MsgButtons::YesNo) != MsgAnswer::Yes) return std::nullopt;

    if (const Result<> granted = GrantAccess(*setting.folders, *identity, *groupId); !granted)
        return cancel(MessageText(ConfigText::AccountAccessNotGiven).arg(QString::fromStdString(granted.error())));
    // The gaps are measured afresh with the group included, because a grant that reports success
    // does not prove that each path can now be reached.
    if (const auto left = AccessShortfalls(*setting.folders, inGroup); !left.empty())
        return cancel(MessageText(ConfigText::AccountAccessStillMissing).arg(shownUser, group, GapLines(left)));
    return groupOfDropIn;
}

}  // namespace plandrel
