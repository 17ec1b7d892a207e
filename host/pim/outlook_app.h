// Pocket Outlook's objects over the contact store. Each New* returns an
// object holding one reference (the caller's), or null when out of memory.
#pragma once

#include <pimstore.h>

#include <memory>

#include "pim/contact_record.h"
#include "pim/contact_store.h"

namespace host::pim {

// The application object, not yet logged on.
IPOutlookApp* NewOutlookApp();

// A contact of `store` (record.oid 0: a new, unsaved one). It keeps a
// reference on `app`, which get_Application hands out.
IContact* NewContact(std::shared_ptr<ContactStore> store, IPOutlookApp* app, ContactRecord record);

// The contacts folder and its item collection.
IFolder* NewContactsFolder(std::shared_ptr<ContactStore> store, IPOutlookApp* app);

}  // namespace host::pim
