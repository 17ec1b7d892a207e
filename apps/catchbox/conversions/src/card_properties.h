// How one property of a received vCard lands on a new contact.
#pragma once

#include <pimstore.h>
#include <vobject.h>

// The contact a card goes into and the import's log (null: no log).
struct CardTarget {
    IContact* contact;
    void (*report)(const WCHAR* text);
};

struct CardPropertyHandler {
    const WCHAR* name;    // the property's canonical name, compared exactly
    const WCHAR* report;  // the log line before it is applied
    // True when the property gave the contact a value (stored or not).
    bool (*apply)(const CardTarget& target, VObject* property);
};

// The handler of a property name, or null for a property the contact does
// not take.
const CardPropertyHandler* FindCardPropertyHandler(const WCHAR* name);
