// What a peer may ask of the inbox server, per service (Object Push, File
// Transfer): each request with the answer it gets and the inbox it leaves.
// Shared by the server layer's tests and the tests of the handheld tool's
// inbox, which build the same starting inbox their own way.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "obex_tcp_client.h"

namespace obapp_test {

// The inbox every case starts from: the folder "docs" with "inner.txt", the
// file "kept.txt", and the owner's business card. Trees are every file and
// folder below the inbox, relative to it ("docs\" for a folder), sorted and
// joined by blanks.
constexpr char kStartTree[] = "docs\\ docs\\inner.txt kept.txt";
struct StartFile {
    const char16_t* path;  // below the inbox
    const char* text;
};
constexpr StartFile kStartFiles[] = {{u"docs\\inner.txt", "inner"}, {u"kept.txt", "kept"}};
constexpr char16_t kStartFolder[] = u"docs";
// The owner's names (FirstName, LastName under the OBEX key) and the card
// "\Windows\Ada Lovelace.vcf".
constexpr char16_t kOwnerFirstName[] = u"Ada";
constexpr char16_t kOwnerLastName[] = u"Lovelace";
constexpr char kOwnerCard[] = "BEGIN:VCARD";

enum class Ask { kPut, kGet, kSetPath };

struct ServiceCase {
    const char* name;
    BYTE mode;  // OBAPP_MODE_*
    Ask ask;
    BYTE setPathFlags;
    obex_test::Bytes headers;
    BYTE answer;       // with its final bit
    std::string tree;  // the inbox afterwards
    const char* body;  // a GET's body, when it is answered
};

void PrintTo(const ServiceCase& c, std::ostream* out);
const std::vector<ServiceCase>& ServiceCases();

// CONNECT as a client of the mode's service: the answer, and for File
// Transfer the Connection Id header the later requests carry.
BYTE ConnectToService(obex_test::ObexTcpClient& client, BYTE mode, obex_test::Bytes* connection);
// The case's request (after `connection`); the answer, a GET's body in `body`.
BYTE AskService(obex_test::ObexTcpClient& client, const ServiceCase& c, const obex_test::Bytes& connection,
                obex_test::Bytes* body);

}  // namespace obapp_test
