/*
 * Runs the wizard as a child process and works it from outside through its windows: the sheet is
 * found by its caption, the page is recognised by its title text, and buttons are pressed on the
 * sheet. A PhoneguideRun owns one such process from its start to its end, and the process handles
 * stay open until WaitForEnd closes them. AddPhone gives the scripted stack both a device and the
 * service record that a search of it finds. A start that fails, or a program that does not end in
 * time, shows as exit code 99.
 */
#include "phoneguide_rig.h"

#include <memory>

#include "parlex.h"
#include "peerstore.h"

namespace phoneguide_test {

const BYTE kDialUpChannel = 3;

namespace {

constexpr DWORD kPhoneClass = 0x500204;  // telephony and object transfer; phone, cellular

CSdpDataElementUuid* Uuid16(WORD value) { return new CSdpDataElementUuid(CUuid::FromUuid16(value)); }

CSdpDataElementUnsignedInteger* Channel(BYTE value) {
    auto* element = new CSdpDataElementUnsignedInteger;
    element->SetByte(value);
    return element;
}

// A sequence of the given elements (copied; the originals are freed).
CSdpDataElementSequence Sequence(std::initializer_list<CSdpDataElement*> elements) {
    SListToPointer<CSdpDataElement> list;
    for (CSdpDataElement* element : elements) list.AddTail(element);
    CSdpDataElementSequence sequence;
    sequence.SetSequence(list);
    // The list holds only pointers, so the elements may go only after SetSequence has read them.
    for (auto* node = list.GetHead(); node != nullptr; node = node->next) delete node->value;
    return sequence;
}

// Dial-up networking (0x1103) over RFCOMM on `channel`, as a phone offers it.
CSdpService* DialUpRecord(BYTE channel) {
    auto* service = new CSdpService;
    service->SetServiceClassIDList(CSdpServiceClassIDList(Sequence({Uuid16(0x1103)})));
    // A sequence of sequences, one for each protocol from the lower layer up: for channel 3 it is
    // {{0x0100}, {0x0003, 3}}, L2CAP and then RFCOMM with its channel as a one-byte parameter.
    CSdpDataElementSequence protocols;
    CSdpDataElementSequence l2cap = Sequence({Uuid16(0x0100)});
    CSdpDataElementSequence rfcomm = Sequence({Uuid16(0x0003), Channel(channel)});
    protocols.AppendSequence(&l2cap);
    protocols.AppendSequence(&rfcomm);
    CSdpProtocolDescriptorList protocolList(protocols);
    CSdpServiceName serviceName(u"Dial-up Networking");
    SListToPointer<CSdpServiceAttribute> attributes;
    attributes.AddTail(&protocolList);
    attributes.AddTail(&serviceName);
    service->SetAttributeList(attributes);
    return service;
}

struct TitledPage {
    const char16_t* title;
    int page;
};
// Titles are compared whole, which keeps "Prepare the phone." apart from its part 1 and part 2.
// The three outcomes share kResult, so a test that must tell them apart reads Title().
const TitledPage kTitles[] = {
    {u"Welcome to the Bluetooth \"Pairwell!\" Wizard", phoneguide::kWelcome},
    {u"Select your phone.", phoneguide::kSelect},
    {u"Prepare the phone, part 1.", phoneguide::kPrepare1},
    {u"Prepare the phone.", phoneguide::kPrepare},
    {u"Select a Bluetooth Passkey.", phoneguide::kPasskey},
    {u"Find the Bluetooth Passkey.", phoneguide::kFindPasskey},
    {u"Prepare the phone, part 2.", phoneguide::kPrepare2},
    {u"Device Bonding.", phoneguide::kBonding},
    {u"Automatic Connections.", phoneguide::kAutomatic},
    {u"Congratulations!", phoneguide::kResult},
    {u"Partial Success!", phoneguide::kResult},
    {u"Unsuccessful!", phoneguide::kResult},
};

bool StartProgram(PROCESS_INFORMATION* process) {
    return CreateProcessW(u"Phoneguide.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, process) !=
           FALSE;
}

// Both handles are closed whether or not the process ended within 20 seconds, and the structure is
// zeroed so that no closed handle stays behind in it.
DWORD WaitForEnd(PROCESS_INFORMATION& process) {
    DWORD code = 99;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
    return code;
}

}  // namespace

HWND SheetShown() {
    // Its pages carry the same caption: the sheet is the one that is no child.
    HWND found = host_testing::FindDialog(u"Pairwell!");
    while (found != nullptr && (GetWindowLongW(found, GWL_STYLE) & WS_CHILD) != 0) found = GetParent(found);
    return found;
}

// The address text must agree with what AddPhone registers: 0x00AE, 0x48 and lap 0x0000A1 make
// 00.AE.48.00.00.A1. The link key's name is the same digits without the dots.
const Phone kPhone = {0x0000A1, u"Dweln's T39", u"00.AE.48.00.00.A1", u"00AE480000A1"};
const Phone kOtherPhone = {0x0000B2, u"Office Phone", u"00.AE.48.00.00.B2", u"00AE480000B2"};

void AddPhone(host_testing::StackScript& stack, const Phone& phone) {
    stack.AddDevice(phone.lap, 0x48, 0x00AE, phone.name, kPhoneClass, {kDialUpChannel});
    stack->AddRemoteRecord(phone.lap, 0x48, 0x00AE, DialUpRecord(kDialUpChannel));
}

std::u16string FavoritePhone() {
    WCHAR address[PEERSTORE_ADDRESS_CHARS] = {}, name[PEERSTORE_NAME_CHARS] = {};
    if (GetFavoriteDevice(FAVORITE_PHONE, address, name) == 0) return {};
    return address;
}

// A failed start is recorded as a test failure without throwing; ended_ then keeps WaitExit and
// the destructor away from handles that were never opened.
PhoneguideRun::PhoneguideRun(bool waitForSheet) {
    if (!StartProgram(&process_)) {
        ADD_FAILURE() << "Phoneguide.exe did not start";
        ended_ = true;
        return;
    }
    if (!waitForSheet) return;
    EXPECT_TRUE(host_testing::WaitUntil([&] {
        // Looked up afresh on each poll. The sheet may exist before its page does, so CurrentPage
        // is tested before Page() reads a title from it.
        sheet_ = SheetShown();
        return sheet_ != nullptr && host_testing::CurrentPage(sheet_) != nullptr && Page() == phoneguide::kWelcome;
    })) << "the wizard's sheet did not show";
}

// With no sheet found, as after waitForSheet = false, nothing is pressed and the wait relies on
// the program ending by itself.
PhoneguideRun::~PhoneguideRun() {
    if (ended_) return;
    if (IsWindow(sheet_)) host_testing::PressSheetButton(sheet_, host_testing::SheetButton::kCancel);
    WaitExit();
}

int PhoneguideRun::Page() const {
    const std::u16string title = Title();
    for (const TitledPage& t : kTitles)
        if (title == t.title) return t.page;
    return 0;
}

bool PhoneguideRun::Press(host_testing::SheetButton button) {
    if (!Enabled(button)) return false;
    return host_testing::PressSheetButton(sheet_, button);
}

// `model` is an index into kModels and must lie within it; an entry without a name is chosen by
// the text "<not in this list>".
bool PhoneguideRun::ChooseModel(int model) {
    const std::u16string name =
        phoneguide::kModels[model].name ? phoneguide::kModels[model].name : u"<not in this list>";
    return host_testing::Choose(Item(IDC_MODELS), name);
}

// The first call waits and closes the handles; later calls, the destructor's among them, return
// the stored code.
DWORD PhoneguideRun::WaitExit() {
    if (!ended_) {
        exitCode_ = WaitForEnd(process_);
        ended_ = true;
    }
    return exitCode_;
}

DWORD RunToEnd() {
    PROCESS_INFORMATION process = {};
    if (!StartProgram(&process)) return 99;
    return WaitForEnd(process);
}

}  // namespace phoneguide_test
