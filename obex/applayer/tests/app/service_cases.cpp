/*
 * Holds the table of requests put to the server in its two services, Object Push and File
 * Transfer, and the steps that send them. ConnectToService opens the OBEX session and hands back
 * the Connection Id header if there is one. AskService then puts that header ahead of the case's
 * own headers and sends the request. Each row also carries the answer, the folder tree and the
 * body expected, so most requests stand in the table once per service and show where the two
 * differ.
 */
#include "service_cases.h"

#include <obapp.h>

#include <iterator>
#include <ostream>

namespace obapp_test {
namespace {

using obex_test::Bytes;
using obex_test::Concat;
using obex_test::ObexHeader;
using obex_test::ObexNameHeader;
using obex_test::ObexPacket;

constexpr BYTE kFinal = 0x80;
// Responses arrive with the final bit set, so the expected codes carry it too.
constexpr BYTE kSuccess = OBRSP_SUCCESS | kFinal;
constexpr BYTE kUnauthorized = OBRSP_UNAUTHORIZED | kFinal;
constexpr BYTE kForbidden = OBRSP_FORBIDDEN | kFinal;
constexpr BYTE kNotFound = OBRSP_NOT_FOUND | kFinal;
constexpr BYTE kPush = OBAPP_MODE_OBJECT_PUSH;
constexpr BYTE kFiles = OBAPP_MODE_FILE_TRANSFER;
// The published OBEX folder-browsing service UUID F9EC7BC4-953C-11D2-984E-525400DC9E09.
constexpr BYTE kFolderBrowsing[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                      0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes TypeHeader(const std::string& type) {
    Bytes value(type.begin(), type.end());
    // OBEX type texts end in a zero byte that counts as part of the value: "text/x-vCard" gives 13
    // bytes.
    value.push_back(0);
    return ObexHeader(OBHI_TYPE, value);
}

// The whole object fits one request, its only body part being the End of Body. A PUT with a name
// and no body asks for a delete instead, which is how the Delete cases are made.
Bytes PushOf(const std::u16string& name, const std::string& body) {
    return Concat({ObexNameHeader(name), ObexHeader(OBHI_END_OF_BODY, Text(body))});
}

// The new path goes behind the start tree after one space. A folder is written with a trailing
// backslash, as in "made\\".
std::string With(const std::string& added) { return std::string(kStartTree) + " " + added; }

}  // namespace

// GoogleTest finds this by name and prints the case's name where it would otherwise dump the
// struct's bytes.
void PrintTo(const ServiceCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ServiceCase>& ServiceCases() {
    static const Bytes card = TypeHeader("text/x-vCard");
    static const Bytes listing = TypeHeader("x-obex/folder-listing");
    static const Bytes kept = ObexNameHeader(u"kept.txt");
    // A row reads: name, service, kind of request, SETPATH flags, headers, expected answer,
    // expected tree, expected body. The body is nullptr where none is expected. SETPATH flags of 0
    // leave the "do not create" bit clear, so a missing folder may be made.
    static const std::vector<ServiceCase> cases = {
        // Object Push: objects in, the owner's card out; nothing else.
        {"ObjectPush_Push", kPush, Ask::kPut, 0, PushOf(u"new.txt", "new"), kSuccess, With("new.txt"), nullptr},
        {"ObjectPush_OwnersCard", kPush, Ask::kGet, 0, card, kSuccess, kStartTree, kOwnerCard},
        {"ObjectPush_OwnersCardWithEmptyName", kPush, Ask::kGet, 0, Concat({ObexHeader(OBHI_NAME, {}), card}), kSuccess,
         kStartTree, kOwnerCard},
        {"ObjectPush_NamedFile", kPush, Ask::kGet, 0, kept, kForbidden, kStartTree, nullptr},
        {"ObjectPush_NamedFileAsCard", kPush, Ask::kGet, 0, Concat({kept, card}), kForbidden, kStartTree, nullptr},
        {"ObjectPush_Listing", kPush, Ask::kGet, 0, listing, kForbidden, kStartTree, nullptr},
        {"ObjectPush_DefaultObject", kPush, Ask::kGet, 0, {}, kForbidden, kStartTree, nullptr},
        {"ObjectPush_Delete", kPush, Ask::kPut, 0, kept, kForbidden, kStartTree, nullptr},
        {"ObjectPush_SetPathIntoFolder", kPush, Ask::kSetPath, 0, ObexNameHeader(u"docs"), kForbidden, kStartTree,
         nullptr},
        {"ObjectPush_SetPathMakingFolder", kPush, Ask::kSetPath, 0, ObexNameHeader(u"made"), kForbidden, kStartTree,
         nullptr},
        {"ObjectPush_SetPathToRoot", kPush, Ask::kSetPath, 0, ObexHeader(OBHI_NAME, {}), kForbidden, kStartTree,
         nullptr},
        {"ObjectPush_SetPathBackUp", kPush, Ask::kSetPath, OBSETPATH_BACKUP, {}, kForbidden, kStartTree, nullptr},
        // A final step that fails (a folder holds the name) leaves nothing.
        {"ObjectPush_PushOverAFolder", kPush, Ask::kPut, 0, PushOf(u"docs", "x"), kUnauthorized, kStartTree, nullptr},
        // File Transfer: the shared folder, browsed and changed.
        {"FileTransfer_Push", kFiles, Ask::kPut, 0, PushOf(u"new.txt", "new"), kSuccess, With("new.txt"), nullptr},
        {"FileTransfer_OwnersCard", kFiles, Ask::kGet, 0, card, kSuccess, kStartTree, kOwnerCard},
        {"FileTransfer_NamedFile", kFiles, Ask::kGet, 0, kept, kSuccess, kStartTree, "kept"},
        {"FileTransfer_DefaultObject", kFiles, Ask::kGet, 0, {}, kNotFound, kStartTree, nullptr},
        {"FileTransfer_Delete", kFiles, Ask::kPut, 0, kept, kSuccess, "docs\\ docs\\inner.txt", nullptr},
        {"FileTransfer_SetPathIntoFolder", kFiles, Ask::kSetPath, 0, ObexNameHeader(u"docs"), kSuccess, kStartTree,
         nullptr},
        {"FileTransfer_SetPathMakingFolder", kFiles, Ask::kSetPath, 0, ObexNameHeader(u"made"), kSuccess,
         With("made\\"), nullptr},
        {"FileTransfer_SetPathBackUp", kFiles, Ask::kSetPath, OBSETPATH_BACKUP, {}, kUnauthorized, kStartTree, nullptr},
        {"FileTransfer_PushOverAFolder", kFiles, Ask::kPut, 0, PushOf(u"docs", "x"), kUnauthorized, kStartTree,
         nullptr},
    };
    return cases;
}

BYTE ConnectToService(obex_test::ObexTcpClient& client, BYTE mode, Bytes* connection) {
    // Emptied first, so the caller gets no header after an Object Push connect, a refusal or an
    // answer without a Connection Id. An empty one adds nothing to later requests.
    connection->clear();
    if (mode != OBAPP_MODE_FILE_TRANSFER) return client.Connect();
    // OBEX version 1.0, no flags, and a maximum packet of 0x2000, which is 8192 bytes.
    const Bytes fields = {0x10, 0x00, 0x20, 0x00};
    const Bytes target(std::begin(kFolderBrowsing), std::end(kFolderBrowsing));
    Bytes response;
    const BYTE answer =
        client.Request(ObexPacket(OBOP_CONNECT | kFinal, Concat({fields, ObexHeader(OBHI_TARGET, target)})), &response);
    // Who (echoing the target) and Connection Id follow the fields.
    for (size_t at = 7; at + 5 <= response.size();) {
        if (response[at] == OBHI_CONNECTION_ID) {
            // All 5 bytes are kept, id and value, so that the header can go into later requests as
            // it is.
            connection->assign(response.begin() + static_cast<long>(at), response.begin() + static_cast<long>(at) + 5);
            break;
        }
        // The scan starts at 7, behind the 3-byte prefix and 4 bytes of fields. Who's length
        // includes its own 3 bytes, so an echoed 16-byte target takes 19 and the next header is at
        // 26.
        at += response[at] == OBHI_WHO ? static_cast<size_t>(response[at + 1] << 8 | response[at + 2]) : 5;
    }
    return answer;
}

// The Connection Id goes in front because OBEX wants it as the first header. `body` is passed on
// for a GET alone; the other requests leave it as it was.
BYTE AskService(obex_test::ObexTcpClient& client, const ServiceCase& c, const Bytes& connection, Bytes* body) {
    switch (c.ask) {
        case Ask::kPut:
            return client.Request(ObexPacket(OBOP_PUT | kFinal, Concat({connection, c.headers})));
        case Ask::kGet:
            return client.GetWith(Concat({connection, c.headers}), body);
        case Ask::kSetPath:
            break;
    }
    // SETPATH has two bytes ahead of its headers, the flags and a constants byte of 0, so even the
    // Connection Id comes after them.
    return client.Request(ObexPacket(OBOP_SETPATH | kFinal, Concat({Bytes{c.setPathFlags, 0}, connection, c.headers})));
}

}  // namespace obapp_test
