// How one property of a received vCard lands on a new contact.
#pragma once

#include <pimstore.h>
#include <vobject.h>

struct CardPropertyHandler {
    const WCHAR* name;    // the property's canonical name, compared exactly
    const WCHAR* report;  // the log line before it is applied
    void (*apply)(IContact* contact, VObject* property);
};

// The handler of a property name, or null for a property the contact does
// not take.
const CardPropertyHandler* FindCardPropertyHandler(const WCHAR* name);
