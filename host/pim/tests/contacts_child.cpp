// A separate process on a device root, for the contacts crash and restart
// tests:
//   contacts_child ROOT save             adds "Ada Lovelace" and exits
//   contacts_child ROOT stop-add MARKER  adds "Ada Lovelace", then starts
//                                        adding "Alan Turing" and stops
//                                        inside that save
//   contacts_child ROOT stop-update MARKER
//                                        adds "Ada Lovelace", then starts
//                                        renaming her and stops inside
// Stopping writes MARKER and waits to be killed.
#include <pimstore.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "host_testing/contacts.h"
#include "host_testing/device.h"

namespace {

IContact* NewContact(IPOutlookApp* app, const char16_t* first, const char16_t* last) {
    IContact* contact = nullptr;
    if (app->CreateItem(olContactItem, reinterpret_cast<IDispatch**>(&contact)) != S_OK) return nullptr;
    BSTR a = SysAllocString(first);
    BSTR b = SysAllocString(last);
    BSTR c = SysAllocString(u"+44 20 7946 0000");
    contact->put_FirstName(a);
    contact->put_LastName(b);
    contact->put_HomeTelephoneNumber(c);
    contact->put_Body(c);
    SysFreeString(a);
    SysFreeString(b);
    SysFreeString(c);
    return contact;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    host_testing::UseDeviceRoot(argv[1]);
    const std::string mode = argv[2];
    const std::string marker = argc > 3 ? argv[3] : "";
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 3;
    IPOutlookApp* app = nullptr;
    if (CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                         reinterpret_cast<void**>(&app)) != S_OK ||
        app->Logon(NULL) != S_OK) {
        return 4;
    }
    IContact* ada = NewContact(app, u"Ada", u"Lovelace");
    if (ada == nullptr || ada->Save() != S_OK) return 5;
    LONG oid = 0;
    ada->get_Oid(&oid);
    std::printf("%ld\n", static_cast<long>(oid));
    std::fflush(stdout);
    if (mode == "save") {
        ada->Release();
        app->Logoff();
        app->Release();
        CoUninitialize();
        return 0;
    }
    host_testing::StopContactSaves(2, [&] {
        std::ofstream(marker) << "stopped\n";
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    if (mode == "stop-add") {
        IContact* alan = NewContact(app, u"Alan", u"Turing");
        if (alan != nullptr) alan->Save();
    } else if (mode == "stop-update") {
        BSTR renamed = SysAllocString(u"Augusta");
        ada->put_FirstName(renamed);
        ada->put_LastName(renamed);
        SysFreeString(renamed);
        ada->Save();
    }
    return 6;  // the stop was never reached
}
