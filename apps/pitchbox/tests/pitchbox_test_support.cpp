/*
 * Sets up both ends of a send and gathers what crossed between them. This process and a child
 * process share one rendezvous folder per test, and the child's root folder and printed lines are
 * the evidence the tests compare. Typically a test saves contacts, starts the receiver, runs the
 * add-in to its end and then reads files or counts lines. Counting dereferences the receiver, so
 * one must have been started.
 */
#include "pitchbox_test_support.h"

#include <objbase.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include <host_testing/air_settings.h>
#include <host_testing/pim_host.h>

#include "contact_vcard.h"

namespace pitchbox_test {
namespace {

const char kFar[] = "00:AE:48:00:B0:02";

}  // namespace

const std::u16string kFarText = u"00.AE.48.00.B0.02";

// The settings have to be written before the air is installed from them, so a derived fixture with
// settings of its own writes those before calling this.
void PitchboxTest::SetUp() {
    ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
              S_OK);
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    // This handheld on the air of this test's rendezvous (a stack built by
    // an earlier test of the process moves onto it).
    ASSERT_TRUE(host_testing::WriteAirSetting(u"Enabled", 1));
    host_testing::InstallConfiguredAir();
}

void PitchboxTest::TearDown() {
    // TearDown runs even when an assertion in SetUp failed, so the application object may be
    // empty. Its reference is dropped before COM is closed.
    if (app) app->Logoff();
    app.reset();
    CoUninitialize();
    host_testing::StopAir();
}

void PitchboxTest::StartFar(int mode) {
    far = std::make_unique<host_testing::AirProcess>(
        std::vector<std::string>{OBEXAPP_SERVER_HANDHELD, farRoot.path().string(), std::to_string(mode), kFar},
        std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
    ASSERT_TRUE(far->WaitForLine("READY")) << far->Output();
}

void PitchboxTest::StartFarCatchbox() {
#ifdef CATCHBOX_RECEIVE_HANDHELD
    far = std::make_unique<host_testing::AirProcess>(
        std::vector<std::string>{CATCHBOX_RECEIVE_HANDHELD, farRoot.path().string(), kFar},
        std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
    ASSERT_TRUE(far->WaitForLine("READY", std::chrono::seconds(20))) << far->Output();
#else
    // Skipping returns from this function alone, so the caller has to check IsSkipped() before it
    // goes on.
    GTEST_SKIP() << "Catchbox is not built here";
#endif
}

DWORD PitchboxTest::Save(const ContactView& texts) {
    IContact* contact = conversion_test::SaveContact(app.get(), texts);
    if (contact == nullptr) return 0;
    LONG oid = 0;
    EXPECT_EQ(contact->get_Oid(&oid), S_OK);
    contact->Release();
    return static_cast<DWORD>(oid);
}

// The expected bytes come from running the conversion again here, so comparing with them tests the
// sending, not the card's wording. A failed lookup gives "(no contact)" because Received returns
// "" for a missing file, and two empty strings would pass as a match.
std::string PitchboxTest::CardOf(DWORD oid) {
    conversion_test::Ref<IDispatch> item;
    if (app->GetItemFromOid(static_cast<LONG>(oid), item.dispatch_out()) != S_OK) return "(no contact)";
    conversion_test::Ref<IContact> contact;
    if (item->QueryInterface(IID_IContact, contact.void_out()) != S_OK) return "(no contact)";
    WriteOwnerVCard(contact.get(), u"\\expected.vcf");
    std::string card = conversion_test::ReadDeviceFile(u"\\expected.vcf");
    DeleteFileW(u"\\expected.vcf");
    return card;
}

std::filesystem::path PitchboxTest::FarInbox() const {
    return farRoot.path() / "fs" / "My Documents" / "Bluetooth Shared Folder";
}

std::string PitchboxTest::Received(const std::string& name) const {
    std::ifstream in(FarInbox() / name, std::ios::binary);
    if (!in) return "";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> PitchboxTest::ReceivedNames() const {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code passed, a missing inbox gives no entries instead of throwing, so the list
    // is simply empty.
    for (const auto& entry : std::filesystem::directory_iterator(FarInbox(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts substrings in what has been printed so far, so a test first waits for the last line it
// expects.
size_t PitchboxTest::FarCount(const std::string& line) const {
    const std::string& output = far->Output();
    size_t count = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) ++count;
    return count;
}

void PitchboxTest::Send(const std::vector<DWORD>& oids) {
    host_testing::PimCommandRun run(u"Pitchbox.dll", oids);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.Wait()) << "the send never ended";
    EXPECT_EQ(run.error(), DWORD(ERROR_SUCCESS));
}

}  // namespace pitchbox_test
