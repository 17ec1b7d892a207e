// L2CAP users: callbacks by indication kind, data queued per channel.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "stack.h"

namespace corvex {

class L2cService final : public Service {
public:
    struct Callback {
        PFN_L2C_CALLBACK function = nullptr;
        LPVOID context = nullptr;
    };
    struct User {
        DWORD handle;
        InterfaceObject* owner;
        WORD psm;
        Callback callbacks[5];                               // by kind 1-4
        std::map<WORD, std::deque<std::vector<BYTE>>> data;  // by CID
    };

    std::map<DWORD, std::unique_ptr<User>> users;
    std::map<WORD, std::vector<CBdAddress>> groups;  // by CID
    WORD nextCid = 0x0040;

    User* Find(InterfaceObject* owner, DWORD handle);
    std::vector<DWORD> HandlesLocked() const;
    DWORD QueueDataLocked(DWORD handle, WORD cid, std::vector<BYTE> data);
    // Calls the user's callback for the indication on its owner's thread.
    DWORD FireLocked(DWORD handle, const stack_control::L2cIndication& indication);

    void DropOwner(InterfaceObject* owner) override;
    void DropAll() override;
};

L2cService& L2c();

}  // namespace corvex
