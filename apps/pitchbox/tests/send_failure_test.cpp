// Failures: nothing selected, no stack, a peer that cannot be reached or
// refuses a card, the user cancelling; every one ends the command, tells
// the user once, leaves no card file behind and spoils no later send.
#include <host_testing/dialog_driver.h>
#include <host_testing/pim_host.h>
#include <host_testing/stack_script.h>
#include <host_testing/text.h>

#include "pitchbox_test_support.h"

namespace pitchbox_test {
namespace {

class PitchboxFailure : public PitchboxTest {
protected:
    // A fresh stack (before the fixture puts it on the air) whose calls can fail.
    host_testing::StackScript stack;

    // The receiving handheld refuses to store a card of this name: a
    // folder of that name stands in its inbox.
    void BlockName(const std::string& name) { std::filesystem::create_directories(FarInbox() / name); }
};

TEST_F(PitchboxFailure, NothingSelectedIsToldAndNothingElseHappens) {
    Send({});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Select one or more contacts to send.");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Error");  // the platform's word for a box without caption
    EXPECT_EQ(boxes.boxes()[0].type, UINT(MB_ICONINFORMATION));
    EXPECT_NE(boxes.boxes()[0].owner, nullptr);  // the manager's window
    EXPECT_TRUE(quorl->Pickers().empty());
}

TEST_F(PitchboxFailure, NoStackIsToldBeforeAnyPick) {
    const DWORD oid = Save({{"FirstName", u"Ann"}});
    quorl->FailCall("QuorlInit", 5, 1);
    Send({oid});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[0].text, u"Bluetooth is not available. Turn Bluetooth on and try again.");
    EXPECT_EQ(boxes.boxes()[0].type, kAlert);
    EXPECT_TRUE(quorl->Pickers().empty());
}

TEST_F(PitchboxFailure, UnreachablePeerIsToldAndTheDialogEnds) {
    StartFar();
    const DWORD oid = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    // Listed by the picker, then gone before the add-in connects: the
    // picker's end comes before the send dialog, whatever runs how fast.
    host_testing::DialogScript script;
    script.OnDialogEnd(kPickerTitle, [&](HWND) { far->Kill(); });
    quorl.Pick(kFarText);
    Send({oid});
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    ASSERT_EQ(quorl->Pickers()[0].devices.size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[0].text, u"The other device could not be reached. Make sure it is on and in range.");
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));
}

TEST_F(PitchboxFailure, ConnectThatCannotStartIsToldAndTheDialogEnds) {
    StartFar();
    const DWORD oid = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    // The OBEX library gets no RFCOMM interface, so its transport connect
    // fails at once and reports nothing more.
    // (Recorded by the client library or by the stack, as the build routes it.)
    stack->FailCall("Tandrel:GetRfcInterface", 5, 1);
    stack->FailCall("GetRfcInterface", 5, 1);
    quorl.Pick(kFarText);
    Send({oid});
    // The OBEX library tells of the missing interface; the add-in then tells
    // that the peer cannot be reached, once, and ends.
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    ASSERT_EQ(quorl->Pickers()[0].devices.size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, u"RFCOMM GetInterface FAILED");
    EXPECT_EQ(boxes.boxes()[1].text, u"The other device could not be reached. Make sure it is on and in range.");
    EXPECT_TRUE(ReceivedNames().empty());
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));
}

TEST_F(PitchboxFailure, LinkLostHalfWayEndsTheDialog) {
    StartFar();
    // A card long enough to be cut off in the middle.
    const DWORD oid = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}, {"Body", std::u16string(300000, u'x')}});
    quorl.Pick(kFarText);
    host_testing::PimCommandRun run(u"Pitchbox.dll", {oid});
    // Killed once it has begun storing the card (under a name of its own
    // until the card is whole).
    ASSERT_TRUE(far->WaitForLine("Object \"Ann_Lee.vcf\".")) << far->Output();
    far->Kill();
    ASSERT_TRUE(run.Wait()) << "the dialog stayed open";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"The other device could not be reached. Make sure it is on and in range.");
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));
    // The card never arrived: the killed receiver's unfinished file is all
    // there is, under its temporary name.
    const std::vector<std::string> names = ReceivedNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("obp") && names[0].ends_with(".tmp")) << names[0];
}

TEST_F(PitchboxFailure, CancelDuringAPutAbortsItAndEndsTheRun) {
    StartFar();
    const std::vector<DWORD> oids = {
        Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}, {"Body", std::u16string(600000, u'x')}}),
        Save({{"FirstName", u"Bob"}, {"LastName", u"Two"}})};
    quorl.Pick(kFarText);
    host_testing::PimCommandRun run(u"Pitchbox.dll", oids);
    ASSERT_TRUE(far->WaitForLine("Receiving a Put operation.")) << far->Output();
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(host_testing::FindDialog(u"Send Contacts"), 1029)));
    ASSERT_TRUE(run.Wait()) << "the dialog stayed open";
    ASSERT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(ReceivedNames().empty());  // neither the cut card nor the next
    EXPECT_EQ(FarCount("Receiving a Put operation."), 1u);
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));
}

TEST_F(PitchboxFailure, RefusedCardStopsTheRunAndIsRemoved) {
    BlockName("Bob_Two.vcf");
    StartFar();
    const std::vector<DWORD> oids = {Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}}),
                                     Save({{"FirstName", u"Bob"}, {"LastName", u"Two"}}),
                                     Save({{"FirstName", u"Cy"}, {"LastName", u"Three"}})};
    quorl.Pick(kFarText);
    Send(oids);
    ASSERT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
    EXPECT_EQ(Received("Ann_Lee.vcf"), CardOf(oids[0]));
    // The refusal's box, once; then the run disconnected without the third.
    ASSERT_EQ(boxes.boxes().size(), 1u) << host_testing::Narrow(boxes.boxes()[1].text);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Not Authorized");
    EXPECT_EQ(boxes.boxes()[0].type, kAlert);
    EXPECT_EQ(FarCount("Server: Put operation complete."), 1u);
    EXPECT_EQ(FarCount("Server: Disconnect operation complete."), 1u);
    EXPECT_EQ(far->Output().find("Cy_Three"), std::string::npos);
    // No contact's data stays behind in \Windows.
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Bob_Two.vcf"));
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Cy_Three.vcf"));
}

TEST_F(PitchboxFailure, AContactGoneSinceTheChoiceIsSkipped) {
    StartFar();
    const std::vector<DWORD> oids = {Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}}),
                                     Save({{"FirstName", u"Bob"}, {"LastName", u"Two"}}),
                                     Save({{"FirstName", u"Cy"}, {"LastName", u"Three"}})};
    // Deleted after it was chosen: the store no longer gives it.
    conversion_test::Ref<IDispatch> item;
    conversion_test::Ref<IContact> bob;
    ASSERT_EQ(app->GetItemFromOid(static_cast<LONG>(oids[1]), item.dispatch_out()), S_OK);
    ASSERT_EQ(item->QueryInterface(IID_IContact, bob.void_out()), S_OK);
    ASSERT_EQ(bob->Delete(), S_OK);
    quorl.Pick(kFarText);
    Send(oids);
    ASSERT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
    EXPECT_EQ(ReceivedNames(), (std::vector<std::string>{"Ann_Lee.vcf", "Cy_Three.vcf"}));
    EXPECT_EQ(Received("Cy_Three.vcf"), CardOf(oids[2]));
    EXPECT_EQ(FarCount("Server: Disconnect operation complete."), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PitchboxFailure, AFailedSendSpoilsNoLaterSend) {
    // The manager keeps the add-in loaded between commands.
    HMODULE kept = LoadLibraryW(u"Pitchbox.dll");
    ASSERT_NE(kept, nullptr);
    BlockName("Bob_Two.vcf");
    StartFar();
    quorl.Pick(kFarText);
    Send({Save({{"FirstName", u"Bob"}, {"LastName", u"Two"}})});
    ASSERT_EQ(boxes.boxes().size(), 1u);

    const DWORD ann = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    quorl.Pick(kFarText);
    Send({ann});
    ASSERT_TRUE(far->WaitForLine("RECEIVED Ann_Lee.vcf")) << far->Output();
    EXPECT_EQ(Received("Ann_Lee.vcf"), CardOf(ann));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    FreeLibrary(kept);
}

TEST_F(PitchboxFailure, CancelEndsTheRunAtOnce) {
    StartFar();
    const DWORD oid = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    quorl.Pick(kFarText);
    // The receiver holds still from the pick on, so the user's Cancel comes
    // while the connect is under way, however fast each side runs.
    host_testing::DialogScript script;
    script.OnDialogEnd(kPickerTitle, [&](HWND) { far->Pause(); });
    script.OnDialog(kSendTitle, [&](HWND dialog) {
        host_testing::Click(GetDlgItem(dialog, 1029));
        far->Resume();
    });
    Send({oid});
    EXPECT_EQ(script.pending_actions(), 0u);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(ReceivedNames().empty());
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));
}

TEST_F(PitchboxFailure, ADialogClosedHalfWayEndsItsLinkBeforeTheNextSend) {
    // The manager keeps the add-in loaded between commands.
    HMODULE kept = LoadLibraryW(u"Pitchbox.dll");
    ASSERT_NE(kept, nullptr);
    StartFar();
    const DWORD ann = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}, {"Body", std::u16string(600000, u'x')}});
    quorl.Pick(kFarText);
    {
        host_testing::PimCommandRun run(u"Pitchbox.dll", {ann});
        ASSERT_TRUE(far->WaitForLine("Object \"Ann_Lee.vcf\".")) << far->Output();
        // The receiver holds still, so the card is half-way when the
        // dialog is told to close (as the shell closes a window).
        far->Pause();
        PostMessageW(host_testing::FindDialog(kSendTitle), WM_CLOSE, 0, 0);
        far->Resume();
        ASSERT_TRUE(run.Wait()) << "the dialog stayed open";
    }
    // The command returned with its link ended: nothing of it is left to
    // report into the next send's dialog.
    ASSERT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
    EXPECT_TRUE(ReceivedNames().empty());
    EXPECT_FALSE(DeviceFileExists(u"\\Windows\\Ann_Lee.vcf"));

    const DWORD bob = Save({{"FirstName", u"Bob"}, {"LastName", u"Two"}});
    quorl.Pick(kFarText);
    Send({bob});
    ASSERT_TRUE(far->WaitForLine("RECEIVED Bob_Two.vcf")) << far->Output();
    EXPECT_EQ(Received("Bob_Two.vcf"), CardOf(bob));
    EXPECT_TRUE(boxes.boxes().empty()) << host_testing::Narrow(boxes.boxes()[0].text);
    // The second send's own link, ended by the second send.
    EXPECT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
    FreeLibrary(kept);
}

}  // namespace
}  // namespace pitchbox_test
