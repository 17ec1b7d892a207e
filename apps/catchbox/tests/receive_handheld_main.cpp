// The receiving handheld of the two-handheld tests of the send add-in:
// Catchbox run as the personal information manager runs it, in a process
// of its own (one stack per process), waiting for one peer's pushes.
//   catchbox_receive_handheld <device root> <own address>
// It prints "READY" once the status dialog waits, "CLOSED <answer>" once
// the peer has left and the program has ended, then each stored contact
// read through Pocket Outlook ("POOM <contact>") and through the contacts
// database ("DATABASE <contact>"), each message box it showed ("BOX
// <text>") and "DONE"; then it waits to be stopped.
#include <objbase.h>
#include <unistd.h>

#include <cstdio>

#include <host_testing/air_settings.h>
#include <host_testing/device.h>
#include <host_testing/dialog_driver.h>
#include <host_testing/text.h>
#include <host_testing/window_driver.h>

#include "catchbox_test_support.h"
#include "conversion_test_support.h"

namespace {

constexpr UINT kWmStartReceive = WM_USER + 106;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void SayContacts() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Say("NO COM");
    conversion_test::Ref<IPOutlookApp> app;
    if (CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()) != S_OK ||
        app->Logon(nullptr) != S_OK)
        return Say("NO POCKET OUTLOOK");
    for (const auto& contact : conversion_test::ContactsByPocketOutlook(app.get()))
        Say("POOM " + conversion_test::ContactLine(contact));
    for (const auto& contact : conversion_test::ContactsByDatabase())
        Say("DATABASE " + conversion_test::ContactLine(contact));
    app->Logoff();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <device root> <own address>\n", argv[0]);
        return 2;
    }
    host_testing::UseDeviceRoot(argv[1]);
    host_testing::InstallConfiguredAir();  // the device as the tool makes it, its settings ready
    if (!host_testing::WriteAirSetting(u"Enabled", 1) ||
        !host_testing::WriteAirSetting(u"Address", host_testing::Widen(argv[2])))
        return 1;
    host_testing::InstallConfiguredAir();  // on the air its settings now say
    host_testing::MessageBoxScript boxes;
    catchbox_test::CatchboxRun catchbox;
    if (!catchbox.Start()) {
        Say("FAILED");
        return 1;
    }
    PostMessageW(catchbox.window(), kWmStartReceive, 0, 0);
    HWND dialog = catchbox_test::WaitForStatusDialog(catchbox_test::kReceiveTitle);
    if (dialog == nullptr) {
        Say("FAILED");
        return 1;
    }
    Say("READY");
    // The reception ends when the peer leaves; the cards it brought are
    // imported before the close the test posts after them.
    host_testing::WaitUntil([&] { return !IsWindow(dialog); }, std::chrono::seconds(60));
    for (const auto& line : host_testing::Items(GetDlgItem(catchbox.window(), 47)))
        Say("LOG " + host_testing::Narrow(line));
    Say("CLOSED " + std::to_string(catchbox.Close()));
    SayContacts();
    for (const auto& box : boxes.boxes()) Say("BOX " + host_testing::Narrow(box.text));
    Say("DONE");
    for (;;) ::pause();
}
