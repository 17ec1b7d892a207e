// SDP: this handheld's records (its SDP server), the server users that
// added them, and client connections to remote SDP servers.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "sdp_database.h"
#include "stack.h"

namespace corvex {

class SdpService final : public Service {
public:
    struct Connection {
        DWORD handle;
        InterfaceObject* owner;
        CBdAddress peer;
        HANDLE done;  // manual reset; set while no request is running
        bool pending = false;
        std::unique_ptr<CSdpService> held;  // a request kept unanswered by the script
        SdpAnswer answer;
    };
    struct ServerUser {
        DWORD handle;
        InterfaceObject* owner;
        std::set<DWORD> records;
    };

    SdpDatabase local;
    std::map<DWORD, std::unique_ptr<Connection>> connections;
    std::map<DWORD, std::unique_ptr<ServerUser>> servers;

    Connection* FindConnection(InterfaceObject* owner, DWORD handle);
    ServerUser* FindServer(InterfaceObject* owner, DWORD handle);
    void DropConnection(DWORD handle);
    void DropServer(DWORD handle);
    // Stores the answer to a connection's running request and ends its wait.
    void FinishLocked(DWORD handle, SdpAnswer answer);
    // Answers the requests the script held (takes the lock itself).
    void ReleaseHeld();
    std::vector<DWORD> ClientHandlesLocked() const;
    std::vector<DWORD> ServerHandlesLocked() const;

    void DropOwner(InterfaceObject* owner) override;
    void DropAll() override;
};

}  // namespace corvex
