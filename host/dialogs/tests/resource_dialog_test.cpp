// Dialogs from a resource library compiled by llvm-rc: every standard
// control in one dialog driven as a user would, the extended template, and
// templates by name.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialog_ids.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"
#include "sample_library.h"
#include "window/dialog_hooks.h"

namespace {

using host_testing::DialogScript;
using host_testing::FindControl;

using HostDialogResource = DialogSampleLibrary;

// What the pairing dialog's procedure read when OK was pressed.
struct Pairing {
    std::u16string name;
    UINT discoverable = 0;
    // The indexes start at -1, which no selected entry can have, so a value that was never read
    // cannot pass for the first entry.
    int port = -1;
    UINT high_speed = 0;
    int device = -1;
    std::u16string pin;
    int level = -1;
    int note_taps = 0;
};

// Reads a control's text through a fixed buffer; anything beyond 63 characters is cut off.
std::u16string TextOf(HWND dialog, int id) {
    WCHAR text[64];
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// Fills the controls at the start and, on OK, copies their state into the caller's Pairing. It can
// do so only while the dialog exists, so everything is read before EndDialog.
BOOL CALLBACK PairingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            // The creation parameter is the address of the test's Pairing, kept here for the later
            // WM_COMMAND messages.
            SetWindowLongW(hwnd, DWL_USER, lParam);
            // Added in reverse on purpose of the check below, which expects the combo box to list
            // COM1: first.
            for (const char16_t* port : {u"COM5:", u"COM1:"})
                SendDlgItemMessageW(hwnd, IDC_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
            for (const char16_t* device : {u"Phone", u"Headset", u"Laptop"})
                SendDlgItemMessageW(hwnd, IDC_DEVICES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device));
            // Range 0 to 10 with the thumb at 2, so the 7 read at the end can only come from the
            // scroll.
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 10, 0, 2, 0};
            SetScrollInfo(GetDlgItem(hwnd, IDC_LEVEL), SB_CTL, &info, FALSE);
            // Low is selected at first, so that choosing High is a visible change.
            CheckRadioButton(hwnd, IDC_SPEED_LOW, IDC_SPEED_HIGH, IDC_SPEED_LOW);
            return TRUE;
        }
        case WM_HSCROLL:
            // A scroll bar control does not move its own thumb; its parent has to set the position
            // carried in the high word.
            if (LOWORD(wParam) == SB_THUMBPOSITION)
                SetScrollPos(reinterpret_cast<HWND>(lParam), SB_CTL, HIWORD(wParam), TRUE);
            return TRUE;
        case WM_COMMAND: {
            auto* out = reinterpret_cast<Pairing*>(GetWindowLongW(hwnd, DWL_USER));
            // Counted before the filter on the next line, which lets only OK through to the
            // reading and closing.
            if (LOWORD(wParam) == IDC_NOTE && HIWORD(wParam) == STN_CLICKED) out->note_taps++;
            if (LOWORD(wParam) != IDOK) return FALSE;
            out->name = TextOf(hwnd, IDC_NAME);
            out->discoverable = IsDlgButtonChecked(hwnd, IDC_DISCOVERABLE);
            out->port = static_cast<int>(SendDlgItemMessageW(hwnd, IDC_PORT, CB_GETCURSEL, 0, 0));
            out->high_speed = IsDlgButtonChecked(hwnd, IDC_SPEED_HIGH);
            out->device = static_cast<int>(SendDlgItemMessageW(hwnd, IDC_DEVICES, LB_GETCURSEL, 0, 0));
            out->pin = TextOf(hwnd, IDC_PIN);
            out->level = GetScrollPos(GetDlgItem(hwnd, IDC_LEVEL), SB_CTL);
            EndDialog(hwnd, IDOK);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

TEST_F(HostDialogResource, ADialogWithEveryControlIsDrivenThroughTheDriver) {
    DialogScript script;
    script.OnDialog(u"Pairing", [](HWND dialog) {
        EXPECT_EQ(GetFocus(), FindControl(dialog, IDC_NAME)) << "the first tab stop";
        RECT edit{};
        GetWindowRect(FindControl(dialog, IDC_NAME), &edit);
        // The edit's rectangle in dialog units, 80 wide and 12 high. MapDialogRect turns it into
        // pixels in place; only the sizes are compared, because GetWindowRect reports screen
        // coordinates.
        RECT expected{56, 4, 136, 16};
        MapDialogRect(dialog, &expected);
        EXPECT_EQ(edit.right - edit.left, expected.right - expected.left);
        EXPECT_EQ(edit.bottom - edit.top, expected.bottom - expected.top);

        EXPECT_TRUE(host_testing::Type(FindControl(dialog, IDC_NAME), u"Pocket PC"));
        EXPECT_TRUE(host_testing::SetCheck(FindControl(dialog, IDC_DISCOVERABLE), BST_CHECKED));
        EXPECT_EQ(host_testing::Items(FindControl(dialog, IDC_PORT)),
                  (std::vector<std::u16string>{u"COM1:", u"COM5:"}));
        EXPECT_TRUE(host_testing::Choose(FindControl(dialog, IDC_PORT), u"COM5:"));
        // Found by caption and class rather than by id, the way a user would pick it.
        EXPECT_TRUE(host_testing::Click(FindControl(dialog, u"High", u"BUTTON")));
        EXPECT_TRUE(host_testing::Choose(FindControl(dialog, IDC_DEVICES), u"Laptop"));
        EXPECT_TRUE(host_testing::Type(FindControl(dialog, IDC_PIN), u"12a34"));
        EXPECT_TRUE(host_testing::Scroll(FindControl(dialog, IDC_LEVEL), SB_THUMBPOSITION, 7));
        EXPECT_TRUE(host_testing::Click(FindControl(dialog, IDC_NOTE)));
        EXPECT_EQ(host_testing::ControlText(FindControl(dialog, IDC_PORT)), u"COM5:");
        // The caption's OK button must arrive as an IDOK command, the only one that PairingProc
        // closes the dialog for.
        EXPECT_TRUE(host_testing::PressCaptionOk(dialog));
    });
    Pairing result;
    EXPECT_EQ(DialogBoxParamW(library_, MAKEINTRESOURCEW(IDD_PAIRING), nullptr, PairingProc,
                              reinterpret_cast<LPARAM>(&result)),
              IDOK);
    EXPECT_EQ(result.name, u"Pocket PC");
    EXPECT_EQ(result.discoverable, static_cast<UINT>(BST_CHECKED));
    // COM5: comes second in the sorted combo box, so its index is 1. The list box keeps the order
    // of insertion, which puts Laptop at 2.
    EXPECT_EQ(result.port, 1);
    EXPECT_EQ(result.high_speed, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(result.device, 2);
    EXPECT_EQ(result.pin, u"1234") << "a number edit takes digits only";
    EXPECT_EQ(result.level, 7);
    EXPECT_EQ(result.note_taps, 1);
    EXPECT_EQ(script.pending_actions(), 0u);
}

TEST_F(HostDialogResource, TheExtendedTemplateBringsItsFontAndHelpButton) {
    host::DialogFont seen;
    // Records the font the template asks for and answers with a fixed base unit of 7 by 15, so the
    // dialog's pixel size does not depend on installed fonts.
    host::SetDialogFontProvider([&](const host::DialogFont& font) {
        seen = font;
        return host::DialogFontMetrics{SIZE{7, 15}, nullptr};
    });
    HWND dialog = CreateDialogParamW(library_, MAKEINTRESOURCEW(IDD_SETTINGS_EX), nullptr, nullptr, 0);
    // Reset before the first assertion that can leave the test, since the provider holds a
    // reference to the local font.
    host::SetDialogFontProvider(nullptr);
    ASSERT_NE(dialog, nullptr) << GetLastError();
    EXPECT_EQ(seen.face, u"Tahoma");
    EXPECT_EQ(seen.point_size, 9);
    EXPECT_EQ(seen.weight, 700);
    EXPECT_EQ(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, WS_EX_CONTEXTHELP);
    RECT client{};
    GetClientRect(dialog, &client);
    // Four horizontal dialog units make one base width, so 100 units are 700 / 4 = 175 pixels; the
    // added 2 rounds to the nearest.
    EXPECT_EQ(client.right, (100 * 7 + 2) / 4);
    EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDC_NAME), GWL_STYLE) & ES_MULTILINE, ES_MULTILINE);
    DestroyWindow(dialog);
}

TEST_F(HostDialogResource, TemplatesAreFoundByNameWithoutCaseAndMissingOnesFail) {
    DialogScript script;
    // The dialog is opened without a procedure, so the script has to end it; 5 is simply a result
    // to recognize.
    script.OnDialog(u"Named", [](HWND dialog) { EndDialog(dialog, 5); });
    EXPECT_EQ(DialogBoxParamW(library_, u"settings", nullptr, nullptr, 0), 5);
    // Cleared so that the error read below can only come from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamW(library_, MAKEINTRESOURCEW(999), nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A missing template gives null from the modeless call, where the modal one gives -1.
    EXPECT_EQ(CreateDialogParamW(library_, u"NoSuchDialog", nullptr, nullptr, 0), nullptr);
}

}  // namespace
