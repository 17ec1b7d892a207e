// Farshelf.exe on the air: this handheld runs the program, a far handheld
// (obexapp_server_handheld, a process of its own) shares its folder by OBEX
// folder browsing. Browsing, sends and gets of files and whole folders,
// remote create and delete, a hostile listing, a failed set path, the
// Working dialog's cancel, the About box, and pictures of the main window.
#include <gtest/gtest.h>
#include <commctrl.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <host_testing/common_controls_driver.h>
#include <host_testing/device.h>
#include <host_testing/dialog_driver.h>
#include <host_testing/dialog_layout.h>
#include <host_testing/gdi.h>
#include <host_testing/menu_script.h>
#include <host_testing/picture_checks.h>
#include <host_testing/quorl_script.h>
#include <host_testing/screen_driver.h>
#include <host_testing/window_driver.h>

#include <host_testing/air_bytes.h>
#include <host_testing/air_process.h>
#include <host_testing/air_settings.h>
#include "app_test_files.h"
#include "host_testing/program_hosts.h"
#include "resource.h"

namespace {

// This process's stack, and those of the programs it hosts, start on the air
// their settings enable.
[[maybe_unused]] const bool kAirInstalled = (host_testing::InstallConfiguredAir(), true);

namespace fs = std::filesystem;
using Labels = std::vector<std::u16string>;

const host_testing::AirAddress kFar{0x00B002, 0x48, 0x00AE};
const std::u16string kFarText = u"00.AE.48.00.B0.02";
constexpr UINT kCommandExit = 100;

void WriteFile(const fs::path& path, const obapp_test::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using FileTree = std::map<std::string, obapp_test::Bytes>;

// Every file below `root` by its relative path, with its bytes; nothing when
// the walk was cut short. The tree may be written while it is read (a
// received object lies under a temporary name until it is whole, then is
// moved to its own): a file that goes meanwhile is just not in this look,
// and paths are taken apart without asking the file system again.
std::optional<FileTree> Tree(const fs::path& root) {
    FileTree files;
    std::error_code error;
    if (!fs::exists(root, error)) return error ? std::nullopt : std::optional<FileTree>(files);
    for (fs::recursive_directory_iterator entry(root, error), end; entry != end; entry.increment(error)) {
        if (error) return std::nullopt;
        std::error_code gone;  // the entry went since it was listed
        if (!entry->is_regular_file(gone)) continue;
        std::ifstream in(entry->path(), std::ios::binary);
        if (!in) continue;
        files[entry->path().lexically_relative(root).string()] =
            obapp_test::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (error) return std::nullopt;
    return files;
}

// Whether both trees were read whole and hold the same files.
bool SameTree(const fs::path& a, const fs::path& b) {
    const auto first = Tree(a), second = Tree(b);
    return first && second && *first == *second;
}

std::string Narrow(const Labels& labels) {
    std::string text;
    for (const auto& label : labels) {
        text += " [";
        for (char16_t c : label) text += c < 0x80 ? static_cast<char>(c) : '?';
        text += "]";
    }
    return text;
}

class FarshelfAir : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        ASSERT_TRUE(host_testing::WriteAirSetting(u"Enabled", 1));
        // The stack outlives each test and the last one took it off the air:
        // put it on this test's air (the stack starts there when it is new).
        host_testing::InstallConfiguredAir();
    }
    void TearDown() override {
        Exit();
        host_testing::StopAir();
    }
    fs::path Shared() const { return farRoot.path() / "fs" / "My Documents" / "Bluetooth Shared Folder"; }
    fs::path Local() const { return device.path() / "fs"; }
    void StartFar() {
        fs::create_directories(Shared());
        far = std::make_unique<host_testing::AirProcess>(
            std::vector<std::string>{OBEXAPP_SERVER_HANDHELD, farRoot.path().string(), "1",
                                     host_testing::FormatAirAddress(kFar)},
            std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
        ASSERT_TRUE(far->WaitForLine("READY")) << far->Output();
    }
    // Starts Farshelf, which picks the far handheld and lists its folder.
    void StartFarshelf(const Labels& rootListing) {
        quorl.Pick(kFarText);
        ASSERT_TRUE(host_testing::StartProgram(u"Farshelf.exe", u"", &program));
        ASSERT_TRUE(host_testing::WaitUntil([&] {
            main = FindWindowW(u"BT FileXfer", u"Bluetooth File Explorer");
            remote = main != nullptr ? GetDlgItem(main, IDC_FS_REMOTE_VIEW) : nullptr;
            local = main != nullptr ? GetDlgItem(main, IDC_FS_LOCAL_VIEW) : nullptr;
            return remote != nullptr && local != nullptr;
        }));
        // Connected, and the first listing read (it is kept as "\rxlobcast.txt").
        ASSERT_TRUE(host_testing::WaitUntil([&] { return obapp_test::Exists(u"\\rxlobcast.txt"); })) << Describe();
        ASSERT_TRUE(WaitRemote(rootListing)) << Describe();
    }
    std::string Describe() {
        std::string text =
            "pickers: " + std::to_string(quorl->Pickers().size()) +
            " devices: " + std::to_string(quorl->Pickers().empty() ? 0 : quorl->Pickers()[0].devices.size()) +
            " idle: " + std::to_string(Idle()) + " window: " + std::to_string(IsWindow(main)) + "\nremote:";
        for (const auto& label : host_testing::ListLabels(remote))
            text += " " + std::string(label.begin(), label.end());
        for (const auto& box : boxes.boxes())
            text += "\nbox: " + std::string(box.caption.begin(), box.caption.end()) + ": " +
                    std::string(box.text.begin(), box.text.end()) + " -> " + std::to_string(box.answer);
        if (HWND working = host_testing::FindDialog(u"Working...")) {
            for (const auto& line : host_testing::Items(host_testing::FindControl(working, IDC_FS_LOG)))
                text += "\nlog: " + std::string(line.begin(), line.end());
        }
        const auto listing = obapp_test::ReadDeviceFile(u"\\rxlobcast.txt");
        text += "\nlisting: " + std::string(listing.begin(), listing.end());
        return text + "\nfar:\n" + far->Output();
    }
    static bool Idle() { return host_testing::FindDialog(u"Working...") == nullptr; }
    bool WaitRemote(const Labels& labels) {
        return host_testing::WaitUntil([&] { return Idle() && host_testing::ListLabels(remote) == labels; });
    }
    std::u16string RemotePath() { return host_testing::WindowText(PathText(u"Remote:")); }
    // The path text beside a label.
    HWND PathText(std::u16string_view label) {
        std::vector<HWND> statics;
        for (HWND child = GetWindow(main, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            statics.push_back(child);
        for (size_t i = 0; i < statics.size(); ++i)
            if (host_testing::WindowText(statics[i]) == label && i + 2 < statics.size()) return statics[i + 2];
        return nullptr;
    }
    HWND CommandBar() {
        for (HWND child = GetWindow(main, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            for (const auto& button : host_testing::BarButtons(child))
                if (button.command == IDM_FS_CONNECT_BUTTON) return child;
        return nullptr;
    }
    bool ButtonEnabled(int command) {
        for (const auto& button : host_testing::BarButtons(CommandBar()))
            if (button.command == command) return (button.state & TBSTATE_ENABLED) != 0;
        return false;
    }
    void Select(HWND view, const Labels& names) {
        ListView_SetItemState(view, -1, 0, LVIS_SELECTED);
        for (const auto& name : names) {
            const int index = host_testing::FindListItem(view, name);
            ASSERT_GE(index, 0);
            ListView_SetItemState(view, index, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    void Command(UINT id) { PostMessageW(main, WM_COMMAND, id, 0); }
    // The listing document at `path` (a device file) read into the remote view, as a received one is.
    void ShowListing(const std::u16string& path) {
        auto* copy = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (path.size() + 1) * sizeof(WCHAR)));
        std::copy(path.c_str(), path.c_str() + path.size() + 1, copy);
        SendMessageW(main, 0x466, 0, reinterpret_cast<LPARAM>(copy));
    }
    void Exit() {
        if (program.process == nullptr) return;
        if (main != nullptr && IsWindow(main)) Command(kCommandExit);
        EXPECT_EQ(WaitForSingleObject(program.process, 20000), WAIT_OBJECT_0);
        CloseHandle(program.process);
        CloseHandle(program.thread);
        program = host_testing::StartedProgram{};
    }

    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous, farRoot;
    std::unique_ptr<host_testing::AirProcess> far;
    host_testing::MessageBoxScript boxes;
    host_testing::QuorlScript quorl;
    host_testing::StartedProgram program;
    HWND main = nullptr, remote = nullptr, local = nullptr;
};

TEST_F(FarshelfAir, BrowsesTheFarSharedFolder) {
    StartFar();
    WriteFile(Shared() / "a.txt", host_testing::Pattern(1500, 1));
    WriteFile(Shared() / "big.bin", host_testing::Pattern(5000, 2));
    WriteFile(Shared() / "docs" / "b.txt", obapp_test::Text("bravo"));
    StartFarshelf({u"docs", u"a.txt", u"big.bin"});
    EXPECT_EQ(RemotePath(), u"\\");
    EXPECT_EQ(host_testing::ListRow(remote, 1)[1], u"        1k");

    ASSERT_TRUE(host_testing::ActivateListItem(remote, host_testing::FindListItem(remote, u"docs")));
    ASSERT_TRUE(WaitRemote({u"..", u"b.txt"})) << Describe();
    EXPECT_EQ(RemotePath(), u"\\docs");
    ASSERT_TRUE(host_testing::ActivateListItem(remote, 0));
    ASSERT_TRUE(WaitRemote({u"docs", u"a.txt", u"big.bin"})) << Describe();
    EXPECT_EQ(RemotePath(), u"\\");

    // By size, then the other way: the folder stays first.
    ASSERT_TRUE(host_testing::TapListColumn(remote, 1));
    EXPECT_EQ(host_testing::ListLabels(remote), (Labels{u"docs", u"a.txt", u"big.bin"}));
    ASSERT_TRUE(host_testing::TapListColumn(remote, 1));
    EXPECT_EQ(host_testing::ListLabels(remote), (Labels{u"docs", u"big.bin", u"a.txt"}));

    // A selected file can be fetched; nothing selected locally: nothing to send.
    EXPECT_FALSE(ButtonEnabled(IDM_FS_GET));
    ASSERT_TRUE(host_testing::SelectListItem(remote, host_testing::FindListItem(remote, u"a.txt")));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return ButtonEnabled(IDM_FS_GET); }));
    EXPECT_FALSE(ButtonEnabled(IDM_FS_SEND));
}

TEST_F(FarshelfAir, GetsAFolderTreeWhole) {
    StartFar();
    WriteFile(Shared() / "tree" / "x.txt", host_testing::Pattern(30000, 3));
    WriteFile(Shared() / "tree" / "sub" / "y.bin", host_testing::Pattern(70000, 4));
    WriteFile(Shared() / "tree" / "sub" / "deeper" / "z.txt", obapp_test::Text("zulu"));
    WriteFile(Shared() / "top.txt", obapp_test::Text("top"));
    StartFarshelf({u"tree", u"top.txt"});
    Select(remote, {u"tree", u"top.txt"});
    Command(IDM_FS_GET);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return SameTree(Local() / "tree", Shared() / "tree"); },
                                        std::chrono::seconds(30)))
        << Describe();
    EXPECT_EQ(obapp_test::ReadDeviceFile(u"\\top.txt"), obapp_test::Text("top"));
    ASSERT_TRUE(WaitRemote({u"tree", u"top.txt"})) << Describe();
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FarshelfAir, SendsAFolderTreeWhole) {
    StartFar();
    WriteFile(Local() / "outbox" / "p.txt", host_testing::Pattern(20000, 5));
    WriteFile(Local() / "outbox" / "q" / "r.bin", host_testing::Pattern(50000, 6));
    WriteFile(Local() / "outbox" / "q" / "s" / "t.txt", obapp_test::Text("tango"));
    StartFarshelf({});
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::FindListItem(local, u"outbox") >= 0; }));
    Select(local, {u"outbox"});
    Command(IDM_FS_SEND);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return SameTree(Shared() / "outbox", Local() / "outbox"); },
                                        std::chrono::seconds(30)))
        << Describe();
    // Back at the far root, which now holds the folder.
    ASSERT_TRUE(WaitRemote({u"outbox"})) << Describe();
    EXPECT_EQ(RemotePath(), u"\\");
}

TEST_F(FarshelfAir, CreatesAndDeletesARemoteFolder) {
    StartFar();
    WriteFile(Shared() / "keep.txt", obapp_test::Text("keep"));
    StartFarshelf({u"keep.txt"});
    PostMessageW(main, 0x405, 0, 0);  // create remote folder
    HWND ask = host_testing::RunUntilDialog(u"Create remote folder");
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(host_testing::Type(host_testing::FindControl(ask, IDC_FS_FOLDER_NAME), u"made"));
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(ask, IDOK)));
    // The far side created and entered it; its listing is shown.
    ASSERT_TRUE(WaitRemote({u".."})) << Describe();
    EXPECT_TRUE(fs::is_directory(Shared() / "made"));
    ASSERT_TRUE(host_testing::ActivateListItem(remote, 0));
    ASSERT_TRUE(WaitRemote({u"made", u"keep.txt"})) << Describe();

    boxes.Answer(IDYES);
    Select(remote, {u"made", u"keep.txt"});
    PostMessageW(main, 0x401, 0, 0);  // delete remote items
    ASSERT_TRUE(WaitRemote({})) << Describe();
    EXPECT_FALSE(fs::exists(Shared() / "made"));
    EXPECT_FALSE(fs::exists(Shared() / "keep.txt"));
}

TEST_F(FarshelfAir, BrowsesCreatesRenamesAndDeletesLocally) {
    StartFar();
    WriteFile(Local() / "My Documents" / "old.txt", obapp_test::Text("old"));
    StartFarshelf({});
    EXPECT_EQ(host_testing::FindListItem(local, u".."), -1);  // the root has no parent
    ASSERT_TRUE(host_testing::ActivateListItem(local, host_testing::FindListItem(local, u"My Documents")));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::FindListItem(local, u"old.txt") >= 0; }));
    EXPECT_EQ(host_testing::WindowText(PathText(u"Local:")), u"\\My Documents");
    EXPECT_EQ(host_testing::ListLabels(local)[0], u"..");
    EXPECT_EQ(host_testing::ListRow(local, host_testing::FindListItem(local, u"old.txt"))[1], u"        1k");

    // A new folder, named by the user as it is made.
    PostMessageW(main, 0x404, 0, 0);
    HWND edit = nullptr;
    ASSERT_TRUE(host_testing::WaitUntil([&] { return (edit = ListView_GetEditControl(local)) != nullptr; }));
    EXPECT_TRUE(fs::is_directory(Local() / "My Documents" / "New Folder(1)"));
    ASSERT_TRUE(host_testing::Type(edit, u"Made"));
    ASSERT_TRUE(host_testing::EndListLabelEdit(local, true));
    EXPECT_TRUE(fs::is_directory(Local() / "My Documents" / "Made"));
    EXPECT_FALSE(fs::exists(Local() / "My Documents" / "New Folder(1)"));

    // Renaming onto an existing name is refused and keeps the old one.
    ASSERT_TRUE(host_testing::SelectListItem(local, host_testing::FindListItem(local, u"old.txt")));
    PostMessageW(main, WM_COMMAND, IDM_FS_RENAME_LOCAL, 0);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return (edit = ListView_GetEditControl(local)) != nullptr; }));
    ASSERT_TRUE(host_testing::Type(edit, u"Made"));
    ASSERT_TRUE(host_testing::EndListLabelEdit(local, true));
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    EXPECT_EQ(boxes.boxes()[0].text, u"Could not rename the local folder!");
    EXPECT_TRUE(fs::exists(Local() / "My Documents" / "old.txt"));

    boxes.Answer(IDYES);
    Select(local, {u"Made", u"old.txt"});
    PostMessageW(main, 0x400, 0, 0);
    // The object store's inbox stays beside them.
    const Labels left{u"..", u"Bluetooth Shared Folder"};
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::ListLabels(local) == left; }))
        << Describe() << Narrow(host_testing::ListLabels(local));
    EXPECT_FALSE(fs::exists(Local() / "My Documents" / "Made"));
    EXPECT_FALSE(fs::exists(Local() / "My Documents" / "old.txt"));

    // With all twenty names taken nothing is made.
    for (int n = 1; n <= 20; ++n)
        fs::create_directories(Local() / "My Documents" / ("New Folder(" + std::to_string(n) + ")"));
    PostMessageW(main, 0x404, 0, 0);
    ASSERT_TRUE(boxes.WaitForBoxes(3));
    EXPECT_EQ(boxes.boxes()[2].text, u"Unable to create a local folder.");
    ASSERT_TRUE(host_testing::ActivateListItem(local, 0));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::FindListItem(local, u"My Documents") >= 0; }));
    EXPECT_EQ(host_testing::WindowText(PathText(u"Local:")), u"\\");
}

// The far names cannot be edited in the view (there is no remote rename),
// also after a local rename the user gave up on.
TEST_F(FarshelfAir, RemoteNamesAreNeverEditedEvenAfterACancelledLocalRename) {
    StartFar();
    WriteFile(Shared() / "far.txt", obapp_test::Text("far"));
    WriteFile(Local() / "near.txt", obapp_test::Text("near"));
    StartFarshelf({u"far.txt"});
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::FindListItem(local, u"near.txt") >= 0; }));
    ASSERT_TRUE(host_testing::SelectListItem(local, host_testing::FindListItem(local, u"near.txt")));
    PostMessageW(main, WM_COMMAND, IDM_FS_RENAME_LOCAL, 0);
    HWND edit = nullptr;
    ASSERT_TRUE(host_testing::WaitUntil([&] { return (edit = ListView_GetEditControl(local)) != nullptr; }));
    ASSERT_TRUE(host_testing::Type(edit, u"other.txt"));
    ASSERT_TRUE(host_testing::EndListLabelEdit(local, false));
    EXPECT_TRUE(fs::exists(Local() / "near.txt"));

    ASSERT_TRUE(host_testing::SelectListItem(remote, 0));
    EXPECT_EQ(ListView_EditLabel(remote, 0), nullptr);
    EXPECT_EQ(ListView_GetEditControl(remote), nullptr);
    EXPECT_EQ(host_testing::ListLabels(remote), Labels{u"far.txt"});
    HMENU menu = CommandBar_GetMenu(CommandBar(), 0);
    EXPECT_NE(GetMenuState(menu, IDM_FS_RENAME_REMOTE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_TRUE(boxes.boxes().empty());
}

// A second start only brings the running browser forward: no second pick,
// no second window.
TEST_F(FarshelfAir, ASecondStartBringsTheFirstForward) {
    StartFar();
    StartFarshelf({});
    host_testing::StartedProgram second;
    ASSERT_TRUE(host_testing::StartProgram(u"Farshelf.exe", u"", &second));
    EXPECT_EQ(WaitForSingleObject(second.process, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(second.process, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(second.process);
    CloseHandle(second.thread);
    EXPECT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(GetForegroundWindow(), main);
}

// A local item that cannot be deleted is named in a box; the others still go.
TEST_F(FarshelfAir, ALocalDeletionThatFailsIsReportedAndTheRestGo) {
    StartFar();
    WriteFile(Local() / "work" / "full" / "inside.txt", obapp_test::Text("inside"));
    WriteFile(Local() / "work" / "loose.txt", obapp_test::Text("loose"));
    fs::create_directories(Local() / "work" / "empty");
    StartFarshelf({});
    ASSERT_TRUE(host_testing::ActivateListItem(local, host_testing::FindListItem(local, u"work")));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::FindListItem(local, u"loose.txt") >= 0; }));
    boxes.Answer(IDYES);
    Select(local, {u"empty", u"full", u"loose.txt"});
    PostMessageW(main, 0x400, 0, 0);  // delete local items
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        return host_testing::ListLabels(local) == Labels{u"..", u"full"};
    })) << Describe()
        << Narrow(host_testing::ListLabels(local));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Delete the selected local item(s)?");
    EXPECT_EQ(boxes.boxes()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes.boxes()[1].text, u"Could not delete the local folder: \\work\\full.");
    EXPECT_EQ(boxes.boxes()[1].caption, u"Norvane OBEX");
    EXPECT_EQ(boxes.boxes()[1].type, UINT(MB_ICONEXCLAMATION));
    EXPECT_TRUE(fs::exists(Local() / "work" / "full" / "inside.txt"));
    EXPECT_FALSE(fs::exists(Local() / "work" / "loose.txt"));
}

// A fetched file keeps the time the far listing gives it.
TEST_F(FarshelfAir, AFetchedFileGetsTheListedModifiedTime) {
    StartFar();
    WriteFile(Shared() / "old.txt", obapp_test::Text("old"));
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 700);
    fs::last_write_time(Shared() / "old.txt", then);
    StartFarshelf({u"old.txt"});
    EXPECT_FALSE(host_testing::ListRow(remote, 0)[2].empty());
    Select(remote, {u"old.txt"});
    Command(IDM_FS_GET);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle() && fs::exists(Local() / "old.txt"); })) << Describe();
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::FindListItem(local, u"old.txt") >= 0; }));
    const auto got = fs::last_write_time(Local() / "old.txt");
    // The listing carries whole seconds.
    EXPECT_LT(std::chrono::abs(got - then), std::chrono::seconds(2));
    EXPECT_EQ(obapp_test::ReadDeviceFile(u"\\old.txt"), obapp_test::Text("old"));
}

// No peer picked at the start: the program ends.
TEST_F(FarshelfAir, NoPeerPickedAtTheStartEndsTheProgram) {
    StartFar();
    quorl.CancelPicker();
    ASSERT_TRUE(host_testing::StartProgram(u"Farshelf.exe", u"", &program));
    EXPECT_EQ(WaitForSingleObject(program.process, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(program.process, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_EQ(FindWindowW(u"BT FileXfer", nullptr), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The command bar's connect button disconnects while connected and connects
// otherwise; the menus, the remote path and the status line follow.
TEST_F(FarshelfAir, TheConnectButtonDisconnectsAndConnectsAgain) {
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});
    HMENU menu = CommandBar_GetMenu(CommandBar(), 0);
    ASSERT_NE(menu, nullptr);
    auto greyed = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    auto remoteMenuGreyed = [&] { return (GetMenuState(GetSubMenu(menu, 0), 3, MF_BYPOSITION) & MF_GRAYED) != 0; };
    HWND status = nullptr;
    for (HWND child = GetWindow(main, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (host_testing::WindowText(child).starts_with(u"Connected to: ")) status = child;
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(greyed(IDM_FS_CONNECT));
    EXPECT_FALSE(greyed(IDM_FS_DISCONNECT));
    EXPECT_FALSE(greyed(IDM_FS_REFRESH));
    EXPECT_FALSE(remoteMenuGreyed());

    Command(IDM_FS_CONNECT_BUTTON);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle() && RemotePath() == u"<not connected>"; })) << Describe();
    EXPECT_TRUE(far->WaitForLine("Server: Received a Disconnect operation.")) << far->Output();
    EXPECT_EQ(host_testing::WindowText(status), u"Not connected.");
    EXPECT_TRUE(host_testing::ListLabels(remote).empty());
    EXPECT_FALSE(greyed(IDM_FS_CONNECT));
    EXPECT_TRUE(greyed(IDM_FS_DISCONNECT));
    EXPECT_TRUE(greyed(IDM_FS_REFRESH));
    EXPECT_TRUE(remoteMenuGreyed());

    // No peer picked: nothing more happens.
    quorl.CancelPicker();
    Command(IDM_FS_CONNECT);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return quorl->Pickers().size() == 2; })) << Describe();
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(RemotePath(), u"<not connected>");

    quorl.Pick(kFarText);
    Command(IDM_FS_CONNECT_BUTTON);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return RemotePath() == u"\\"; })) << Describe();
    ASSERT_TRUE(WaitRemote({u"a.txt"})) << Describe();
    EXPECT_TRUE(host_testing::WindowText(status).starts_with(u"Connected to: "));
    EXPECT_TRUE(greyed(IDM_FS_CONNECT));
    EXPECT_FALSE(greyed(IDM_FS_DISCONNECT));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The configured inbox, named without its leading "\", is made at the root;
// connecting tells the stack to use DM packets only.
TEST_F(FarshelfAir, TheConfiguredInboxIsMadeAndConnectingAsksForDmPacketsOnly) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Norvane Labs\\Bluetooth\\OBEX", 0, nullptr, 0, 0,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string inbox = u"Shelf Inbox";
    ASSERT_EQ(RegSetValueExW(key, u"obexinbox", 0, REG_SZ, reinterpret_cast<const BYTE*>(inbox.c_str()),
                             static_cast<DWORD>((inbox.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});
    EXPECT_TRUE(fs::is_directory(Local() / "Shelf Inbox"));
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Norvane Labs\\Bluetooth", 0, 0, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExW(key, u"DmPacketsOnly", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(value, 1u);
}

// Sorting by Modified orders the local folders by their times as well,
// though the column shows none for them.
TEST_F(FarshelfAir, LocalFoldersSortByTheirModifiedTimes) {
    StartFar();
    fs::create_directories(Local() / "alpha");
    fs::create_directories(Local() / "zeta");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(Local() / "alpha", now - std::chrono::hours(24));
    fs::last_write_time(Local() / "zeta", now - std::chrono::hours(24 * 400));
    StartFarshelf({});
    auto before = [&](const std::u16string& first, const std::u16string& second) {
        const int a = host_testing::FindListItem(local, first), b = host_testing::FindListItem(local, second);
        return a >= 0 && b >= 0 && a < b;
    };
    ASSERT_TRUE(host_testing::WaitUntil([&] { return before(u"alpha", u"zeta"); }));  // by name
    EXPECT_TRUE(host_testing::ListRow(local, host_testing::FindListItem(local, u"zeta"))[2].empty());
    ASSERT_TRUE(host_testing::TapListColumn(local, 2));
    EXPECT_TRUE(before(u"zeta", u"alpha")) << Narrow(host_testing::ListLabels(local));
    ASSERT_TRUE(host_testing::TapListColumn(local, 2));
    EXPECT_TRUE(before(u"alpha", u"zeta")) << Narrow(host_testing::ListLabels(local));
}

// A remote deletion the peer refuses is explained, and the deletions still
// to come are not asked for.
TEST_F(FarshelfAir, ARefusedRemoteDeletionStopsTheRemainingOnes) {
    StartFar();
    WriteFile(Shared() / "full" / "inside.txt", obapp_test::Text("inside"));
    WriteFile(Shared() / "after.txt", obapp_test::Text("after"));
    StartFarshelf({u"full", u"after.txt"});
    boxes.Answer(IDYES);
    Select(remote, {u"full", u"after.txt"});
    PostMessageW(main, 0x401, 0, 0);  // delete remote items
    ASSERT_TRUE(boxes.WaitForBoxes(2)) << Describe();
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle(); })) << Describe();
    EXPECT_EQ(boxes.boxes()[0].text, u"Delete the selected remote item(s)?");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Confirm");
    EXPECT_EQ(boxes.boxes()[1].caption, u"Object Not Found!");
    EXPECT_EQ(boxes.boxes()[1].text,
              u"This can happen if you try to delete a file on the remote device that is READ ONLY, delete a remote "
              u"folder that isn't empty, or create a remote folder with an invalid name.");
    EXPECT_EQ(boxes.boxes()[1].owner, main);
    EXPECT_EQ(boxes.boxes()[1].type, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_TRUE(fs::exists(Shared() / "full" / "inside.txt"));
    EXPECT_TRUE(fs::exists(Shared() / "after.txt"));
}

// A listing whose names try to leave the local folder, and a folder the
// peer does not have: nothing is written outside, the missing folder stops
// its own transfer, and the plain file still arrives.
TEST_F(FarshelfAir, HostileListingNamesAreNeverLocalPaths) {
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});
    ASSERT_TRUE(obapp_test::WriteDeviceFile(
        u"\\crafted.xml",
        obapp_test::Text("<folder-listing>\n<file name=\"..\\evil.txt\"/>\n<file name=\"a/b.txt\"/>\n"
                         "<file name=\"c:x.txt\"/>\n<folder name=\"../up\"/>\n<folder name=\"..\"/>\n"
                         "<folder name=\"ghost\"/>\n<file name=\"a.txt\" size=\"5\"/>\n</folder-listing>\n")));
    ShowListing(u"\\crafted.xml");
    ASSERT_EQ(host_testing::ListLabels(remote).size(), 7u);
    ListView_SetItemState(remote, -1, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDM_FS_GET);
    // The missing folder is refused by the peer and reported; that ends the command.
    auto notFound = [&] {
        for (const auto& box : boxes.boxes())
            if (box.caption == u"Object Not Found!") return true;
        return false;
    };
    ASSERT_TRUE(host_testing::WaitUntil([&] { return notFound() && Idle(); })) << Describe();
    EXPECT_EQ(obapp_test::ReadDeviceFile(u"\\a.txt"), obapp_test::Text("alpha"));
    for (const auto& entry : fs::recursive_directory_iterator(device.path()))
        EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos) << entry.path();
    EXPECT_FALSE(fs::exists(Local() / "a" / "b.txt"));
    EXPECT_FALSE(fs::exists(Local() / "ghost"));
    EXPECT_FALSE(fs::exists(device.path() / "up"));
}

// A far folder tree nested far deeper than any real one, as a peer whose
// every folder lists one more: the get goes a bounded number of levels
// down, fetching each level's file, comes back up to where it started and
// ends, with no path cut or run together.
TEST_F(FarshelfAir, AFolderNestedWithoutEndIsFetchedToABoundedDepth) {
    StartFar();
    constexpr size_t kFarLevels = 60;
    fs::path far = Shared() / "n";
    for (size_t level = 0; level < kFarLevels; ++level, far /= "n")
        WriteFile(far / "leaf.txt", obapp_test::Text("leaf"));
    StartFarshelf({u"n"});
    Select(remote, {u"n"});
    Command(IDM_FS_GET);
    // Once the first level is made, the far root is seen again only at the end.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return fs::is_directory(Local() / "n"); })) << Describe();
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle() && RemotePath() == u"\\"; }, std::chrono::seconds(60)))
        << Describe();
    ASSERT_TRUE(WaitRemote({u"n"})) << Describe();
    size_t levels = 0;
    std::u16string folder = u"\\n";
    for (fs::path at = Local() / "n"; fs::is_directory(at); at /= "n", folder += u"\\n") {
        EXPECT_EQ(obapp_test::ReadDeviceFile(folder + u"\\leaf.txt"), obapp_test::Text("leaf")) << levels;
        ++levels;
    }
    EXPECT_GT(levels, 2u);
    EXPECT_LT(levels, kFarLevels);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(IsWindow(main));
}

// A set path the layer refuses before anything is sent (a listed folder
// named like a step up) ends its Working dialog at once: the browser is not
// left waiting for an answer that cannot come, and a get of that folder
// fetches nothing for it.
TEST_F(FarshelfAir, AFolderTheLayerCannotEnterEndsItsDialogAtOnce) {
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});
    ASSERT_TRUE(obapp_test::WriteDeviceFile(
        u"\\crafted.xml", obapp_test::Text("<folder-listing>\n<folder name=\"..x\"/>\n</folder-listing>\n")));
    ShowListing(u"\\crafted.xml");
    ASSERT_EQ(host_testing::ListLabels(remote), Labels{u"..x"});

    ASSERT_TRUE(host_testing::ActivateListItem(remote, 0));
    ASSERT_TRUE(host_testing::WaitUntil(Idle)) << Describe();
    EXPECT_EQ(RemotePath(), u"\\");
    Select(remote, {u"..x"});
    Command(IDM_FS_GET);
    ASSERT_TRUE(host_testing::WaitUntil(Idle)) << Describe();
    EXPECT_FALSE(fs::exists(Local() / "..x"));
    // Still connected and working: a refresh lists the far folder again.
    Command(IDM_FS_REFRESH);
    ASSERT_TRUE(WaitRemote({u"a.txt"})) << Describe();
}

TEST_F(FarshelfAir, CancelInTheWorkingDialogStopsTheSend) {
    StartFar();
    WriteFile(Local() / "huge.bin", host_testing::Pattern(3000000, 7));
    WriteFile(Local() / "small.txt", obapp_test::Text("small"));
    StartFarshelf({});
    Select(local, {u"huge.bin", u"small.txt"});
    Command(IDM_FS_SEND);
    HWND working = host_testing::RunUntilDialog(u"Working...");
    ASSERT_NE(working, nullptr);
    ASSERT_TRUE(far->WaitForLine("REPORT 0 Receiving a Put operation.")) << far->Output();
    ASSERT_TRUE(host_testing::WaitUntil(
        [&] { return SendMessageW(host_testing::FindControl(working, IDC_FS_PROGRESS), PBM_GETPOS, 0, 0) > 0; }));
    EXPECT_EQ(host_testing::ControlText(host_testing::FindControl(working, IDC_FS_ACTION)), u"Writing file:");
    EXPECT_EQ(host_testing::ControlText(host_testing::FindControl(working, IDC_FS_DETAIL)), u"huge.bin");
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(working, IDC_FS_CANCEL)));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(fs::exists(Shared() / "small.txt"));
    EXPECT_FALSE(fs::exists(Shared() / "huge.bin"));
}

// On a landscape screen the main window is shorter than the Working dialog
// with its log shown: the dialog still lies on the screen whole.
TEST_F(FarshelfAir, TheWorkingDialogWithItsLogStaysOnALandscapeScreen) {
    host_testing::ScopedScreen screen(320, 240, 96);
    StartFar();
    WriteFile(Local() / "huge.bin", host_testing::Pattern(3000000, 7));
    StartFarshelf({});
    Select(local, {u"huge.bin"});
    Command(IDM_FS_SEND);
    HWND working = host_testing::RunUntilDialog(u"Working...");
    ASSERT_NE(working, nullptr);
    HWND log = host_testing::FindControl(working, IDC_FS_LOG);
    const bool shown = IsWindowVisible(log) != 0;
    for (int turn = 0; turn < 2; ++turn) {  // the log shown and hidden, leaving it as it was
        ASSERT_TRUE(host_testing::Click(host_testing::FindControl(working, IDC_FS_DETAILS)));
        ASSERT_TRUE(
            host_testing::WaitUntil([&] { return (IsWindowVisible(log) != 0) == (turn == 0 ? !shown : shown); }));
        RECT frame{};
        GetWindowRect(working, &frame);
        EXPECT_GE(frame.top, 0);
        EXPECT_LE(frame.bottom, 240) << "log shown: " << IsWindowVisible(log);
        EXPECT_LE(frame.right, 320);
    }
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(working, IDC_FS_CANCEL)));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle(); }, std::chrono::seconds(20)));
}

// The far handheld goes away in the middle of a get: the dialog ends, the
// partial file is not left as if whole, and the window shows it is no longer
// connected.
TEST_F(FarshelfAir, LinkLostHalfWayEndsTheTransfer) {
    StartFar();
    WriteFile(Shared() / "large.bin", host_testing::Pattern(3000000, 11));
    StartFarshelf({u"large.bin"});
    Select(remote, {u"large.bin"});
    Command(IDM_FS_GET);
    HWND working = host_testing::RunUntilDialog(u"Working...");
    ASSERT_NE(working, nullptr);
    ASSERT_TRUE(host_testing::WaitUntil(
        [&] { return SendMessageW(host_testing::FindControl(working, IDC_FS_PROGRESS), PBM_GETPOS, 0, 0) > 0; }));
    far->Kill();
    ASSERT_TRUE(host_testing::WaitUntil([&] { return Idle(); }, std::chrono::seconds(20))) << Describe();
    ASSERT_TRUE(host_testing::WaitUntil([&] { return RemotePath() == u"<not connected>"; })) << Describe();
    EXPECT_TRUE(host_testing::ListLabels(remote).empty());
    EXPECT_NE(obapp_test::ReadDeviceFile(u"\\large.bin"), host_testing::Pattern(3000000, 11));
    far.reset();
}

// The stack says it is no longer usable in the middle of a get: the Working
// dialog ends, the link goes with it (the partial file is not left as if
// whole), the window shows it is not connected and offers no connect until
// the stack is usable again.
TEST_F(FarshelfAir, AStackThatStopsEndsTheWorkingDialogAndShowsNotConnected) {
    constexpr UINT kStackEvent = 0x40D;
    StartFar();
    WriteFile(Shared() / "large.bin", host_testing::Pattern(3000000, 12));
    StartFarshelf({u"large.bin"});
    HMENU menu = CommandBar_GetMenu(CommandBar(), 0);
    auto greyed = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    Select(remote, {u"large.bin"});
    Command(IDM_FS_GET);
    HWND working = host_testing::RunUntilDialog(u"Working...");
    ASSERT_NE(working, nullptr);
    PostMessageW(main, kStackEvent, 0, 1);
    ASSERT_TRUE(host_testing::WaitUntil(Idle, std::chrono::seconds(20))) << Describe();
    ASSERT_TRUE(host_testing::WaitUntil([&] { return RemotePath() == u"<not connected>" && greyed(IDM_FS_CONNECT); }))
        << Describe();
    EXPECT_TRUE(host_testing::ListLabels(remote).empty());
    EXPECT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
    EXPECT_NE(obapp_test::ReadDeviceFile(u"\\large.bin"), host_testing::Pattern(3000000, 12));
    PostMessageW(main, kStackEvent, 0, 3);
    EXPECT_TRUE(host_testing::WaitUntil([&] { return !greyed(IDM_FS_CONNECT); })) << Describe();
}

// The program ends while it is still connected, by its Exit command or by
// its window being closed: it says goodbye to the far handheld with an OBEX
// DISCONNECT and then drops the link, as the user's own Disconnect does.
class FarshelfAirExit : public FarshelfAir, public ::testing::WithParamInterface<UINT> {};

TEST_P(FarshelfAirExit, WhileConnectedDisconnectsFromTheFarHandheld) {
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});  // connected and listed
    PostMessageW(main, GetParam(), GetParam() == WM_COMMAND ? kCommandExit : 0, 0);
    EXPECT_EQ(WaitForSingleObject(program.process, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(far->WaitForLine("Server: Received a Disconnect operation.")) << far->Output();
    EXPECT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
}

INSTANTIATE_TEST_SUITE_P(ExitCommandAndClose, FarshelfAirExit, ::testing::Values(WM_COMMAND, WM_CLOSE),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             return std::string(info.param == WM_COMMAND ? "ExitCommand" : "WindowClosed");
                         });

// A far handheld that stops answering keeps no exit waiting for good: the
// unanswered DISCONNECT gives way to dropping the link, on the program's own
// clock, and the far handheld finds its link closed when it wakes.
TEST_F(FarshelfAir, ExitWithASilentPeerEndsInBoundedTime) {
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});                   // connected and listed
    ASSERT_TRUE(host_testing::WaitUntil(Idle));  // the listing's dialog has gone
    host_testing::ManualClock clock;
    far->Pause();
    Command(kCommandExit);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !Idle(); }));
    auto ended = [&] { return WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0; };
    EXPECT_FALSE(host_testing::WaitUntil(ended, std::chrono::milliseconds(300)));  // waiting for the answer
    clock.Advance(6000);  // the answer is overdue: the link goes without it, and its end closes the dialog
    ASSERT_TRUE(host_testing::WaitUntil(ended)) << Describe();
    far->Resume();
    EXPECT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
}

// The window closed again while the goodbye waits for the far handheld's
// answer (a user, or the system closing the program's windows): the goodbye
// goes on, bounded as before, rather than dropping the link at once.
TEST_F(FarshelfAir, CloseDuringTheExitsDisconnectWaitsForTheAnswer) {
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});                   // connected and listed
    ASSERT_TRUE(host_testing::WaitUntil(Idle));  // the listing's dialog has gone
    host_testing::ManualClock clock;
    far->Pause();
    Command(kCommandExit);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !Idle(); }));
    PostMessageW(main, WM_CLOSE, 0, 0);
    auto ended = [&] { return WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0; };
    EXPECT_FALSE(host_testing::WaitUntil(ended, std::chrono::milliseconds(300)));  // still waiting for the answer
    far->Resume();
    ASSERT_TRUE(host_testing::WaitUntil(ended)) << Describe();
    EXPECT_TRUE(far->WaitForLine("Server: Disconnect operation complete.")) << far->Output();
    EXPECT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
}

// The window closed while another operation runs (a listing the far
// handheld has not answered yet): the operation ends first, then the
// program says goodbye with a DISCONNECT, as on any other way out.
TEST_F(FarshelfAir, CloseDuringAnOperationEndsItFirstThenDisconnects) {
    StartFar();
    WriteFile(Shared() / "a.txt", obapp_test::Text("alpha"));
    StartFarshelf({u"a.txt"});  // connected and listed
    ASSERT_TRUE(host_testing::WaitUntil(Idle));
    far->Pause();
    Command(IDM_FS_REFRESH);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !Idle(); }));
    PostMessageW(main, WM_CLOSE, 0, 0);
    auto ended = [&] { return WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0; };
    EXPECT_FALSE(host_testing::WaitUntil(ended, std::chrono::milliseconds(300)));  // the listing still runs
    far->Resume();
    ASSERT_TRUE(host_testing::WaitUntil(ended)) << Describe();
    EXPECT_TRUE(far->WaitForLine("Server: Received a Disconnect operation.")) << far->Output();
    EXPECT_TRUE(far->WaitForLine("Server: Transport Connection has been disconnected.")) << far->Output();
}

TEST_F(FarshelfAir, AboutBoxListsTheModuleVersions) {
    StartFar();
    StartFarshelf({});
    Command(IDM_FS_ABOUT);
    HWND about = host_testing::RunUntilDialog(u"About Farshelf");
    ASSERT_NE(about, nullptr);
    const auto rows = host_testing::ListRows(host_testing::FindControl(about, IDC_FS_MODULES));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (Labels{u"Farshelf.exe", u"7.0.26.0"}));
    EXPECT_EQ(rows[2], (Labels{u"Lobcast.exe", u"(n/a)"}));
    EXPECT_EQ(host_testing::ControlText(host_testing::FindControl(about, IDC_FS_ABOUT_VERSION)),
              u"Version 7.0 (7.0.26.0)");
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(about, IDOK)));
    EXPECT_TRUE(host_testing::RunUntilDialogEnds(about));
}

bool IsListView(HWND window) {
    WCHAR name[32] = {};
    GetClassNameW(window, name, 32);
    return std::u16string(name) == WC_LISTVIEWW;
}

// The views, their labels and path texts, the status line and the command
// bar lie inside the window's client area and on the screen; nothing lies
// over a view (a label may touch its path text).
void ExpectPanesApart(HWND main) {
    RECT client{};
    GetClientRect(main, &client);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&screen), 2);
    IntersectRect(&client, &client, &screen);
    std::vector<std::pair<HWND, RECT>> shown;
    for (HWND child = GetWindow(main, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
        RECT inside{};
        IntersectRect(&inside, &rect, &client);
        EXPECT_TRUE(EqualRect(&inside, &rect)) << "child " << GetDlgCtrlID(child) << " at " << rect.left << ","
                                               << rect.top << "-" << rect.right << "," << rect.bottom;
        for (const auto& [other, other_rect] : shown) {
            if (!IsListView(child) && !IsListView(other)) continue;
            RECT both{};
            EXPECT_FALSE(IntersectRect(&both, &rect, &other_rect))
                << "a view and another child overlap at " << rect.left << "," << rect.top << " and " << other_rect.left
                << "," << other_rect.top;
        }
        shown.emplace_back(child, rect);
    }
}

TEST_F(FarshelfAir, PicturesOfTheMainWindowAtEachScreenProfile) {
    StartFar();
    WriteFile(Shared() / "report.doc", host_testing::Pattern(12000, 8));
    WriteFile(Shared() / "music" / "song.mp3", host_testing::Pattern(100, 9));
    WriteFile(Local() / "My Documents" / "note.txt", obapp_test::Text("note"));
    for (const host_testing::ScreenProfile& k : host_testing::HandheldScreens()) {
        SCOPED_TRACE(host_testing::ProfileName(k));
        host_testing::ScopedScreen screen(k);
        StartFarshelf({u"music", u"report.doc"});
        ExpectPanesApart(main);
        EXPECT_EQ(host_testing::PictureFaults(main, "farshelf", "main", k), std::vector<std::string>{});
        {
            // The File menu open from the command bar, pictured in its window.
            host_testing::PopupMenuScript menus;
            menus.ShowMenus([&](HWND) {
                EXPECT_FALSE(host_testing::WriteWindowPicture(main, "farshelf", "menu-file", k).empty());
            });
            HWND bar = host_testing::FindDescendant(main, TOOLBARCLASSNAMEW);
            ASSERT_NE(bar, nullptr);
            const POINT file = host_testing::ScreenPointOf(bar, 6, CommandBar_Height(bar) / 2);
            host_testing::Stylus().Tap(file.x, file.y);
            EXPECT_TRUE(host_testing::WaitUntil([&] { return menus.shown().size() == 1; }));
        }
        Command(IDM_FS_ABOUT);
        HWND about = host_testing::RunUntilDialog(u"About Farshelf");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(
            host_testing::PictureFaults(about, "farshelf", "about", k, host_testing::Placement::kAboveInputPanelBand),
            std::vector<std::string>{});
        host_testing::Click(host_testing::FindControl(about, IDOK));
        host_testing::RunUntilDialogEnds(about);
        PostMessageW(main, 0x405, 0, 0);  // create remote folder
        HWND ask = host_testing::RunUntilDialog(u"Create remote folder");
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(host_testing::PictureFaults(ask, "farshelf", "create-remote-folder", k), std::vector<std::string>{});
        host_testing::Click(host_testing::FindControl(ask, IDCANCEL));
        host_testing::RunUntilDialogEnds(ask);
        Exit();
        main = nullptr;
        ASSERT_TRUE(host_testing::WriteAirSetting(u"Enabled", 1));
    }
}

}  // namespace
