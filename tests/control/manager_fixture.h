#pragma once

// A registry, a connection manager with a recording activity, recording
// window actions and helpers that make stored connection rows.

#include "common/ConnectionRows.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control_test_util.h"

namespace controltest {

class ManagerFixture : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        activity_ = std::make_shared<RecordingSystemActivity>();
        root_ = std::make_unique<DMRoot>(logger());
        manager_ = std::make_unique<ConnectionManager>(*root_, context(), logger(), activity_);
    }

    void TearDown() override
    {
        manager_.reset();
        root_.reset();
        ControlFixture::TearDown();
    }

    // A stored serial row for `device`, enabled, with the given default
    // windows (machine name, selected).
    std::shared_ptr<DBModelConnection> serialRow(const std::string& device,
                                                 const std::vector<std::pair<std::string, bool>>& windows = {})
    {
        auto row = DBModelConnection::make();
        row->setName("Amp");
        row->setEnabled(true);
        row->setCommsInterface(1);
        row->setInterface(device);
        for (const auto& [name, selected] : windows) {
            auto type = windowType(name);
            auto window = DBModelDefaultWindow::make(row, type);
            window->setSelected(selected);
        }
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }

    // A stored TCP row for an adapter and a Modbus gateway on loopback.
    std::shared_ptr<DBModelConnection> networkRow(uint16_t adapterPort, uint16_t gatewayPort)
    {
        auto row = DBModelConnection::make();
        row->setName("Net amp");
        row->setEnabled(true);
        row->setCommsInterface(2);
        testsupport::pointAtLoopback(*row, adapterPort, gatewayPort);
        row->setModBusEnabled(true);
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }

    std::shared_ptr<DBModelWindowType> windowType(const std::string& machineName)
    {
        auto& type = windowTypes_[machineName];
        if (!type) {
            type = DBModelWindowType::make(machineName, machineName + " window");
            context().insert(type);
        }
        return type;
    }

    std::shared_ptr<Connection> live(const std::shared_ptr<DBModelConnection>& row) const
    {
        return root_->connectionFor(row->ConnectionID());
    }

    enumStateModelStates stateOf(const std::shared_ptr<DBModelConnection>& row) const
    {
        return root_->stateOf(row->ConnectionID());
    }

    std::vector<qvstore::Uuid> activeIDs() const
    {
        std::vector<qvstore::Uuid> out;
        for (const auto& a : root_->activeConnections())
            out.push_back(a.ConnectionID);
        return out;
    }

    std::shared_ptr<RecordingSystemActivity> activity_;
    std::unique_ptr<DMRoot> root_;
    std::unique_ptr<ConnectionManager> manager_;
    RecordingWindowActions windows_;
    std::map<std::string, std::shared_ptr<DBModelWindowType>> windowTypes_;
};

} // namespace controltest
