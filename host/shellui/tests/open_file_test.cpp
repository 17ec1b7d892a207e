// The file-open dialog driven as a user would: folders, types, choosing by
// tap and by name, and what the program gets back.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"

namespace {

using Texts = std::vector<std::u16string>;

// ASSERT_NE returns from this helper only, so a file that cannot be made fails the test but does
// not stop SetUp. CREATE_ALWAYS empties a file already there instead of failing.
void MakeFile(const char16_t* path) {
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
}

// Every test starts from the same small tree and a filled-in ofn_, and changes only the fields it
// is about. The structure points into file_ and title_, so the results can still be read after the
// call returns.
class HostShellUiOpenFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The results are not checked: a folder that already exists is fine, and one that is
        // really missing makes MakeFile fail below.
        CreateDirectoryW(u"\\My Documents", nullptr);
        CreateDirectoryW(u"\\My Documents\\Cards", nullptr);
        MakeFile(u"\\My Documents\\alice.vcf");
        MakeFile(u"\\My Documents\\notes.txt");
        MakeFile(u"\\My Documents\\Cards\\bob.vcf");
        ofn_.lStructSize = sizeof(ofn_);
        // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the
        // second null that closes the list. nFilterIndex counts the pairs from 1, so 1 is the
        // cards and 2 is all files.
        ofn_.lpstrFilter = u"Cards (*.vcf)\0*.vcf\0All files\0*.*\0";
        ofn_.nFilterIndex = 1;
        ofn_.lpstrFile = file_;
        ofn_.nMaxFile = MAX_PATH;
        ofn_.lpstrFileTitle = title_;
        ofn_.nMaxFileTitle = 32;
        ofn_.Flags = OFN_FILEMUSTEXIST;
    }
    host_testing::TempDeviceRoot root_;
    OPENFILENAMEW ofn_{};
    WCHAR file_[MAX_PATH] = {};
    WCHAR title_[32] = {};
};

// GetOpenFileNameW does not return until the dialog closes, so the script is set up first and its
// steps run inside the call. They only gather the lists by reference; the comparisons follow once
// the dialog is gone.
TEST_F(HostShellUiOpenFile, FoldersTypesAndATappedFile) {
    Texts first, all, inside;
    host_testing::DialogScript script;
    script.OnDialog(u"Open", [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_OFN_FOLDER);
        first = host_testing::ListLabels(list);
        // The type box counts from 0, unlike nFilterIndex: index 1 here is the second pair, all
        // files.
        ASSERT_TRUE(host_testing::ChooseIndex(GetDlgItem(dialog, IDC_OFN_TYPE), 1));
        all = host_testing::ListLabels(list);
        // Back to the cards, which is why nFilterIndex is expected to be 1 at the end.
        ASSERT_TRUE(host_testing::ChooseIndex(GetDlgItem(dialog, IDC_OFN_TYPE), 0));
        ASSERT_TRUE(host_testing::ActivateListItem(list, host_testing::FindListItem(list, u"Cards")));
        inside = host_testing::ListLabels(list);
        // Activating a file accepts it and closes the dialog, so no tap on OK follows.
        ASSERT_TRUE(host_testing::ActivateListItem(list, host_testing::FindListItem(list, u"bob.vcf")));
    });
    ASSERT_TRUE(GetOpenFileNameW(&ofn_));
    // Folders come first and stay whatever the type; the pattern hides only files, here notes.txt.
    EXPECT_EQ(first, (Texts{u"Cards", u"alice.vcf"}));
    EXPECT_EQ(all, (Texts{u"Cards", u"alice.vcf", u"notes.txt"}));
    EXPECT_EQ(inside, (Texts{u"..", u"bob.vcf"}));
    EXPECT_EQ(std::u16string(file_), u"\\My Documents\\Cards\\bob.vcf");
    EXPECT_EQ(std::u16string(title_), u"bob.vcf");
    // Both offsets count characters from 0: "\My Documents\" takes 14 and "Cards\" 6, so the name
    // starts at 20; "bob." takes 4 more, so the extension starts at 24, past its dot.
    EXPECT_EQ(ofn_.nFileOffset, 20);
    EXPECT_EQ(ofn_.nFileExtension, 24);
    EXPECT_EQ(ofn_.nFilterIndex, 1u);
}

TEST_F(HostShellUiOpenFile, TypedNamesMustExistAndCancelReturnsFalse) {
    // Two names are refused below, but one message box is expected in all.
    host_testing::MessageBoxScript boxes;
    host_testing::DialogScript script;
    script.OnDialog(u"Open", [](HWND dialog) {
        ASSERT_TRUE(host_testing::Type(GetDlgItem(dialog, IDC_OFN_NAME), u"missing.vcf"));
        host_testing::Click(GetDlgItem(dialog, IDOK));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "a name that does not exist keeps the dialog";
        SetDlgItemTextW(dialog, IDC_OFN_NAME, u"..\\notes.txt");
        host_testing::Click(GetDlgItem(dialog, IDOK));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "no steps above the folder shown";
        host_testing::Click(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    // Zero tells a cancelled dialog from one that failed, as both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(HostShellUiOpenFile, ShortBuffersAndBadStructures) {
    WCHAR tiny[8];
    ofn_.lpstrFile = tiny;
    ofn_.nMaxFile = 8;
    host_testing::DialogScript script;
    script.OnDialog(u"Open", [](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_OFN_FOLDER);
        host_testing::ActivateListItem(list, host_testing::FindListItem(list, u"alice.vcf"));
    });
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The first element holds the length needed, terminator included: 14 for the folder, 9 for the
    // name and 1 for the null make 24, against the 8 offered.
    EXPECT_EQ(tiny[0], sizeof(u"\\My Documents\\alice.vcf") / sizeof(WCHAR)) << "the size it needs";
    // The short buffer is still in place, so the new error code shows that the structure's size is
    // what is refused now.
    ofn_.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

// Gives -2 for a row that cannot be read. The system icons run from 0 to 10, so a missing row
// shows up as a mismatch and not as some icon.
int ItemIcon(HWND list, const char16_t* label) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = host_testing::FindListItem(list, label);
    return ListView_GetItem(list, &item) ? item.iImage : -2;
}

// With SHGFI_SYSICONINDEX the return value is the image list itself. The list depends on the
// screen's current small icon size, so call this while the screen under test is still set.
HIMAGELIST SmallSystemList() {
    SHFILEINFO info{};
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfo(u"\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                                                      SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

// Rows show the system's small icons (folders closed, the way up open, files
// by kind) at the screen's size; the shared list outlives the dialog.
TEST_F(HostShellUiOpenFile, RowsShowTheSystemIconsAtEachScreenProfile) {
    for (const host_testing::ScreenProfile& p : {host_testing::ScreenProfile{240, 320, 96}, {480, 640, 192}}) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << "@" << p.dpi);
        host_testing::ScopedScreen screen(p.width, p.height, p.dpi);
        // All files, so that notes.txt has a row to look at.
        ofn_.nFilterIndex = 2;
        HIMAGELIST shown = nullptr;
        std::vector<int> top, inside;
        host_testing::DialogScript script;
        script.OnDialog(u"Open", [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, IDC_OFN_FOLDER);
            // Kept past the dialog's end on purpose: the checks after the call use this handle to
            // show that the list is still alive.
            shown = ListView_GetImageList(list, LVSIL_SMALL);
            top = {ItemIcon(list, u"Cards"), ItemIcon(list, u"alice.vcf"), ItemIcon(list, u"notes.txt")};
            EXPECT_EQ(host_testing::LayoutFaults(dialog), std::vector<std::string>{});
            EXPECT_FALSE(host_testing::WriteWindowPicture(dialog, "host", "open-file", p).empty());
            ASSERT_TRUE(host_testing::ActivateListItem(list, host_testing::FindListItem(list, u"Cards")));
            inside = {ItemIcon(list, u".."), ItemIcon(list, u"bob.vcf")};
            host_testing::Click(GetDlgItem(dialog, IDCANCEL));
        });
        EXPECT_FALSE(GetOpenFileNameW(&ofn_));
        EXPECT_EQ(shown, SmallSystemList());
        EXPECT_EQ(top, (std::vector<int>{0, 5, 4})) << "closed folder, vCard, text";
        EXPECT_EQ(inside, (std::vector<int>{1, 5})) << "the way up is an open folder";
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(shown, &cx, &cy));
        EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
        // One image for each of the kSystemIconCount icons; a new icon kind changes this number.
        EXPECT_EQ(ImageList_GetImageCount(shown), 11) << "the dialog's list view shares the list, never destroys it";
    }
}

}  // namespace
