// HCI users: each gets every event; ACL and SCO data only when scripted.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "stack.h"

namespace corvex {

class HciService final : public Service {
public:
    DWORD QueueLocked(DWORD handle, std::unique_ptr<CHciBase> packet);  // 0: every user
    std::vector<DWORD> HandlesLocked() const;
    void DropOwner(InterfaceObject* owner) override;
    void DropAll() override;

    struct User {
        DWORD handle;
        InterfaceObject* owner;
        DWORD parameter;
        Inbox<CHciEvent> events;
        Inbox<CHciAcl> acl;
        Inbox<CHciSco> sco;
    };
    std::map<DWORD, std::unique_ptr<User>> users;

    User* Find(InterfaceObject* owner, DWORD handle);
    void Drop(DWORD handle);
};

HciService& Hci();

}  // namespace corvex
