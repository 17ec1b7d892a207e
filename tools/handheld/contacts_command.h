// handheld contacts list | import FILE.vcf | export FILE.vcf | delete OID:
// the device's contact store from the host.
#pragma once

#include "commands.h"

namespace handheld {

int Contacts(const Options& options);
extern const char kContactsUsage[];

// The file of contacts import and export is the caller's: its name is made
// absolute before the command goes to a running device in another folder.
void AnchorContactsFile(Options* options);

}  // namespace handheld
