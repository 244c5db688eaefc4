// The mail server list's model: the records are the list (no vector beside a list box), every
// change is announced as Qt's views expect, and a server kept unread is greyed with its reason.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>

#include "common/config_model.h"
#include "config_app/widgets/record_list_model.h"

namespace plandrel {
namespace {

using ServerList = RecordListModel<ConfigMailServer>;

QStringList Names(const ServerList& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) names << model.index(row).data().toString();
    return names;
}

TEST(ServerListModel, EditsKeepRowsAndRecordsTogetherUnderTheModelTester) {
    ServerList model(&ConfigMailServer::serverName);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    model.setRecords({{"a.example.de", false, "", ""}, {"c.example.de", true, "ich", "geheim"}});
    model.insert(1, {"b.example.de", false, "", ""});
    model.append({"d.example.de:587", false, "", ""});
    EXPECT_EQ(Names(model), (QStringList{"a.example.de", "b.example.de", "c.example.de", "d.example.de:587"}));

    const ConfigMailServer taken = model.take(2);
    EXPECT_EQ(taken, (ConfigMailServer{"c.example.de", true, "ich", "geheim"}));
    EXPECT_EQ(Names(model), (QStringList{"a.example.de", "b.example.de", "d.example.de:587"}));
    ASSERT_EQ(model.records().size(), 3u);
    EXPECT_EQ(model.records()[2].serverName, "d.example.de:587");

    // Names are compared exactly: a host differs from the same host with a port or in capitals.
    EXPECT_EQ(model.rowNamed(QStringLiteral("b.example.de")), 1);
    EXPECT_EQ(model.rowNamed(QStringLiteral("B.example.de")), std::nullopt);
    EXPECT_EQ(model.rowNamed(QStringLiteral("d.example.de")), std::nullopt);

    model.setRecords({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ServerListModel, AServerKeptUnreadIsGreyedAndSaysWhy) {
    ServerList model(&ConfigMailServer::serverName);
    ConfigMailServer unread;
    unread.serverName = "kaputt.example.de";
    unread.unread = UnreadRecord{"<server>...</server>", "Das Element \"authentify\" fehlt."};
    model.setRecords({{"gut.example.de", false, "", ""}, unread});

    EXPECT_FALSE(model.index(0).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.index(0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(1).data(Qt::ToolTipRole).toString(), QStringLiteral("Das Element \"authentify\" fehlt."));
    EXPECT_TRUE(model.index(1).data(Qt::ForegroundRole).canConvert<QBrush>());
}

}  // namespace
}  // namespace plandrel
