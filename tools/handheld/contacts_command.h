// handheld contacts list | import FILE.vcf | export FILE.vcf | delete OID:
// the device's contact store from the host.
#pragma once

#include "commands.h"

namespace handheld {

int Contacts(const Options& options);
extern const char kContactsUsage[];

}  // namespace handheld
