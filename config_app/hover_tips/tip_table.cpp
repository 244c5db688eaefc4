#include "config_app/hover_tips/tip_table.h"

#include <QStringList>

namespace plandrel {

namespace {

struct FixedTip {
    const char* control;
    TipIds ids;
};

constexpr FixedTip kMainWindowTips[] = {
    {"txtTaskName", {108, 309}},        {"txtStartParams", {122, 310}},
    {"optIsVisible", {170, 321}},       {"optAdvancedSettings", {131, 308}},
    {"optWorkDays", {140, 322}},        {"optWeekend", {141, 324}},
    {"optDaily", {142, 325}},           {"optCustom", {119, 323}},
    {"lstWatchTasks", {138, 326}},      {"txtMailServer", {177, 329}},
    {"txtSender", {178, 330}},          {"chkSmtpAuth", {179, 331}},
    {"txtUserName", {180, 332}},        {"txtPwd", {181, 333}},
    {"lstServerList", {174, 327}},      {"txtNewReciever", {182, 336}},
    {"lstListOfRecievers", {183, 328}}, {"txtMailSubject", {228, 334}},
    {"txtMailText", {229, 335}},        {"picMagnifier", {195, 304}},
    {"grdLog", {195, 301}},             {"grdMiniLog", {106, 302}},
};

constexpr FixedTip kServiceAccountTips[] = {
    {"txtUserName", {363, 364}}, {"txtUserPwd", {365, 366}},      {"txtUserRptPwd", {365, 367}},
    {"imgBtnBrowse", {368, 369}}, {"optLocalSys", {370, 371}},     {"optSpecUsrAccount", {372, 373}},
};

// Texts of cmbTaskType by task kind position 0-6.
constexpr int kTaskTypeTexts[] = {315, 316, 317, 318, 319, 320, 348};

std::optional<TipIds> Find(const auto& table, const QString& objectName) {
    for (const auto& tip : table) {
        if (objectName == QLatin1String(tip.control)) return tip.ids;
    }
    return std::nullopt;
}

std::optional<TipIds> TaskTypeDependentTip(const QString& objectName, int position) {
    if (objectName == QLatin1String("cmbTaskType")) {
        if (position < 0 || position > 6) return std::nullopt;
        return TipIds{154, kTaskTypeTexts[position]};
    }
    const bool remote = position == 4 || position == 5;
    if (objectName == QLatin1String("txtPath")) {
        if (position == 0) return TipIds{115, 311};
        if (remote) return TipIds{191, 312};
        if (position == 6) return TipIds{238, 349};
        return std::nullopt;
    }
    if (objectName == QLatin1String("imgBtnBrowse")) {
        if (position == 0) return TipIds{115, 313};
        if (remote) return TipIds{191, 314};
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TipIds> MainWindowTip(const QString& objectName, int taskTypePosition) {
    if (auto tip = Find(kMainWindowTips, objectName)) return tip;
    return TaskTypeDependentTip(objectName, taskTypePosition);
}

const QStringList& MainWindowTipControls() {
    static const QStringList names = [] {
        QStringList list;
        for (const auto& tip : kMainWindowTips) list << QString::fromLatin1(tip.control);
        list << QStringLiteral("cmbTaskType") << QStringLiteral("txtPath") << QStringLiteral("imgBtnBrowse");
        return list;
    }();
    return names;
}

std::optional<TipIds> ServiceAccountTip(const QString& objectName) { return Find(kServiceAccountTips, objectName); }

}  // namespace plandrel
