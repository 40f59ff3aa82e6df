#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataservices {
class DataServices;
}
namespace quendle::dataobjects {
class NAACCRInfo;
class RecordObjectFactory;
}

namespace quendle::core {

// A user marked signed on, as a refusal names them.
struct SignedOnUser {
    QString id;
    QString name;
};

// Program-wide state owned by the application core. Other subsystems read it through
// coreState(); tests start from a clean one with resetCoreState().
struct CoreState {
    // Configuration, set once at start-up.
    QString gstrAppPath;
    QString gstrRemoteObjectsHost;
    QString gstrRegDBMode;
    QString gstrRegistryName;
    QString gstrCatvalsPath;
    QString gstrFennickConnect;
    QString gstrControlConnect;
    QString gstrCatvalsConnect;
    QString gstrMainConnect;
    QString gstrDatabaseName;
    QString gstrHelpFile;
    QString gstrProjectColumns;
    bool gblnTimeOutOff = false;
    // Screen size in twips, kept at start-up for centring windows (32-bit: large screens fit).
    std::int32_t giScreenHeight = 0;
    std::int32_t giScreenWidth = 0;

    // Connections. Whether a transaction is open on the main connection is the connection's own
    // answer (MainTransactionOpen, Connections.h).
    std::shared_ptr<db::Connection> gconMain;
    std::shared_ptr<db::Connection> gconControl;
    std::shared_ptr<db::Connection> gconCatvals;
    std::shared_ptr<db::Connection> gconLinkageRules;
    // The data-services component, made on first use (DataServices()).
    std::shared_ptr<dataservices::DataServices> gobjDataServices;
    // The user found holding exclusive use at start-up.
    QString gstrExclusiveUser;

    // Session.
    QString gstrUserID;
    QString gstrLogonUserID;
    std::int64_t glngActivityCount = 0;
    // The inactivity log-out: timer ticks since the last check, and the counter at that check.
    std::int32_t glngLogoutTicks = 0;
    std::int64_t glngActivitySnapshot = 0;
    // Questions answered (ui::questionsAnswered) when the log-out timer last looked: an answer
    // given since is the user's activity.
    std::uint64_t questionsAnsweredSeen = 0;
    // Users signed on when exclusive use was refused, each after a line break.
    QString gstrLoggedOnUsers;
    // The same users, in the same order, with their IDs (the refusal's remedy names them).
    std::vector<SignedOnUser> otherUsersSignedOn;
    bool gblnClosing = false;
    // The closing goes on without anybody's decision: the inactivity log-out began it, or windows
    // kept open by the clerk through every pass of it close now all the same.
    bool closingUnattended = false;

    // The record layout, set once at start-up by LoadLayoutSettings (RecordLayout.h).
    std::shared_ptr<dataobjects::NAACCRInfo> gobjLayout;
    QString gstrLayoutTable;
    std::int32_t giLayoutFieldCount = 0;
    QString gstrNAACCRVersion;
    QString gstrEditsLayout;
    QString gstrAltEditsLayout;
    QString gstrEditsMetafile;
    std::int32_t giSeqNumCentrItemNo = 0;
    bool gblnViewUnconsolidatedAbstracts = true;
    // The record-object factory, made on first use (RecordFactory()).
    std::shared_ptr<dataobjects::RecordObjectFactory> gobjRecordFactory;
};

CoreState& coreState();
void resetCoreState();

} // namespace quendle::core
