/*
 * Builds the main window's command bar, menus and device list, then turns window messages into
 * work on the selected device. DeviceWindowProc hands commands to RunCommand, which acts at once
 * or posts a private message back, so that pairing and the new-device wizard start only after the
 * command has returned. The bar and menu handles that later commands use are stored in
 * ProgramState during WM_CREATE. Changes of view, wizard style and favourite role go to the shared
 * settings and are saved straight away. WM_DESTROY unregisters the callbacks, frees the images and
 * ends the message loop.
 */
#include "device_window.h"

#include <commctrl.h>

#include "command_states.h"
#include "device_images.h"
#include "device_list.h"
#include "hcm_link.h"
#include "known_devices.h"
#include "later_windows.h"
#include "new_device_wizard.h"
#include "nrvnapp.h"
#include "peer_messages.h"
#include "peerstore.h"
#include "peerview_ids.h"
#include "peerview_messages.h"
#include "program_state.h"
#include "settings.h"
#include "stack_status.h"
#include "tandrel.h"

namespace {

constexpr int kCommandBarId = 1;
// Buttons name these images by index, so the valid image numbers are 0 to 3.
constexpr int kToolbarImages = 4;
constexpr int kToolbarImageSize = 16;
// Roles a deleted device gives up, in the order they are cleared.
constexpr DWORD kRoleOrder[] = {FAVORITE_PHONE, FAVORITE_LAP, FAVORITE_DESKTOP, FAVORITE_PRINTER,
                                FAVORITE_FAX,   FAVORITE_COM, FAVORITE_COM2,    FAVORITE_HEADSET};

TBBUTTON Button(int image, int command) {
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_BUTTON;
    return button;
}

TBBUTTON Separator() {
    TBBUTTON button{};
    button.fsStyle = TBSTYLE_SEP;
    return button;
}

// A large frame or an orientation of -1 gets all four commands; otherwise only Properties and New
// Devices appear, with the same image numbers. The count passed to CommandBar_AddButtons includes
// the separators and must match its array: 6 or 3.
void AddButtons(HWND bar) {
    BOOL large = FALSE;
    Nrvn_GetFrameRect(nullptr, &large);
    if (large || GetScreenOrientation() == -1) {
        TBBUTTON buttons[] = {Button(0, IDM_PAIR), Button(1, IDM_PROPERTIES),  Button(2, IDM_DELETE),
                              Separator(),         Button(3, IDM_NEW_DEVICES), Separator()};
        CommandBar_AddButtons(bar, 6, buttons);
    } else {
        TBBUTTON buttons[] = {Button(1, IDM_PROPERTIES), Separator(), Button(3, IDM_NEW_DEVICES)};
        CommandBar_AddButtons(bar, 3, buttons);
    }
}

void OnCreate(HWND window) {
    ProgramState& app = App();
    app.window = window;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    app.command_bar = CommandBar_Create(app.resources, window, kCommandBarId);
    // The bitmap is added before the buttons that index it, and the menu bar goes in at position
    // 0, where CommandBar_GetMenu looks for it below.
    CommandBar_AddBitmap(app.command_bar, app.resources, IDB_TOOLBAR, kToolbarImages, kToolbarImageSize,
                         kToolbarImageSize);
    CommandBar_InsertMenubar(app.command_bar, app.resources, IDM_MENUBAR, 0);
    AddButtons(app.command_bar);
    CommandBar_AddAdornments(app.command_bar, 0, 0);
    HMENU bar_menu = CommandBar_GetMenu(app.command_bar, 0);
    // Submenus are fetched by position, so reordering the menu resource would put the radio marks
    // in the wrong menu.
    app.device_menu = GetSubMenu(bar_menu, 0);
    app.view_menu = GetSubMenu(bar_menu, 1);
    app.tools_menu = GetSubMenu(bar_menu, 2);
    CheckMenuRadioItem(app.view_menu, IDM_VIEW_ICONS, IDM_VIEW_DETAILS, IDM_VIEW_ICONS, MF_BYCOMMAND);
    // A failed list is reported but does not stop creation, and WM_CREATE still returns 0.
    // ChangeView and RunCommand therefore test list_view before they use it.
    if (CreateDeviceListView(window) == nullptr) {
        SetCursor(app.start_cursor);
        MessageBoxW(nullptr, Text(IDS_LIST_FAILED), app.title, MB_OK | MB_ICONEXCLAMATION);
    }
    CheckMenuRadioItem(app.tools_menu, IDM_WIZARD_STANDARD, IDM_WIZARD_EXPERT,
                       CurrentSettings().expert_wizards != 0 ? IDM_WIZARD_EXPERT : IDM_WIZARD_STANDARD, MF_BYCOMMAND);
}

void ChangeView(DWORD view_style, int command, DWORD large_icon_view) {
    ProgramState& app = App();
    if (app.list_view == nullptr) return;
    DWORD style = static_cast<DWORD>(GetWindowLongW(app.list_view, GWL_STYLE));
    // Choosing the view already shown ends here, without touching the style or saving the
    // settings.
    if ((style & LVS_TYPEMASK) == view_style) return;
    // Only the view-type bits are replaced. Going from LVS_ICON (0) to LVS_REPORT (1) clears the
    // bits of LVS_TYPEMASK (3), then sets 1, and every other style bit stays as it was.
    SetWindowLongW(app.list_view, GWL_STYLE, static_cast<LONG>((style & ~LVS_TYPEMASK) | view_style));
    CheckMenuRadioItem(app.view_menu, IDM_VIEW_ICONS, IDM_VIEW_DETAILS, command, MF_BYCOMMAND);
    CurrentSettings().large_icon_view = large_icon_view;
    SaveSettings();
}

// `format` is the id of a text that takes the device name. wsprintfW writes up to 1024 characters
// with the terminator, so the buffer must not be made smaller.
int AskAboutDevice(UINT format, const DeviceRecord* record) {
    WCHAR text[1024];
    wsprintfW(text, Text(format), record->DeviceName);
    return MessageBoxW(App().window, text, App().title, MB_YESNO | MB_ICONQUESTION);
}

void Pair() {
    DeviceRecord* selected = SelectedDevice();
    if (selected == nullptr) return;
    // Yes to pairing again clears Paired, which lets the next test pass. After No the flag is
    // still set and nothing is posted.
    if (selected->Paired != 0 && AskAboutDevice(IDS_PAIR_AGAIN, selected) == IDYES) selected->Paired = 0;
    if (selected->Paired != 0) return;
    PostMessageW(App().window, WM_PEERVIEW_PAIR, 0, 0);
}

void Delete() {
    DeviceRecord* selected = SelectedDevice();
    if (selected == nullptr || AskAboutDevice(IDS_DELETE_DEVICE, selected) != IDYES) return;
    // DeleteDevice frees the record, so its roles are copied first; `selected` must not be read
    // after that call.
    DWORD roles = selected->DefaultDev;
    DeleteDevice(selected);
    if (roles == 0) return;
    // One device can hold several roles. With FAVORITE_LAP and FAVORITE_FAX set, two passes clear
    // a favourite and its use flag, and the settings are saved once at the end.
    for (DWORD role : kRoleOrder) {
        if (!(roles & role)) continue;
        SetFavoriteDevice(role, nullptr);
        // UseFavoriteFlag can return null, so the pointer is tested; the headset's flag lives in
        // ProgramState and is cleared separately.
        if (DWORD* flag = UseFavoriteFlag(role)) *flag = 0;
        if (role == FAVORITE_HEADSET) App().use_favorite_headset = 0;
    }
    SaveSettings();
}

// `command` moves the radio mark and `expert` is the saved value, so the two must be passed as a
// matching pair.
void ChooseWizards(int command, DWORD expert) {
    CurrentSettings().expert_wizards = expert;
    CheckMenuRadioItem(App().tools_menu, IDM_WIZARD_STANDARD, IDM_WIZARD_EXPERT, command, MF_BYCOMMAND);
    SaveSettings();
}

// Runs a command; false for identifiers the window does not know.
bool RunCommand(HWND window, int command) {
    switch (command) {
        case IDM_VIEW_ICONS:
            ChangeView(LVS_ICON, IDM_VIEW_ICONS, 1);
            break;
        case IDM_VIEW_DETAILS:
            ChangeView(LVS_REPORT, IDM_VIEW_DETAILS, 0);
            break;
        case IDM_EXIT:
            // DeviceWindowProc has no case for WM_CLOSE, so DefWindowProcW destroys the window.
            // IDM_CLOSE destroys it directly, and both ways end in OnDestroy.
            PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        case IDM_PAIR:
            Pair();
            break;
        case IDM_PROPERTIES:
            if (SelectedDevice() != nullptr) ShowDeviceProperties(window);
            break;
        case IDM_NEW_DEVICES:
            PostMessageW(window, WM_PEERVIEW_NEWDEVICES, 0, 0);
            break;
        case IDM_DELETE:
            Delete();
            break;
        case IDM_WIZARD_STANDARD:
            ChooseWizards(IDM_WIZARD_STANDARD, 0);
            break;
        case IDM_WIZARD_EXPERT:
            ChooseWizards(IDM_WIZARD_EXPERT, 1);
            break;
        case IDM_FAVORITES:
            ShowFavorites(window);
            break;
        case IDM_DEVICE_MANAGER:
            PostBtDeviceManagerMessage(WM_NODEWARD_REQUEST, 0, reinterpret_cast<LPARAM>(window));
            break;
        case IDM_CLOSE:
            DestroyWindow(window);
            break;
        default:
            return false;
    }
    // Gives the keyboard back to the list after a known command. IsWindow matters after IDM_CLOSE,
    // when the list has been destroyed with its parent but its handle may still be stored.
    if (App().list_view != nullptr && IsWindow(App().list_view)) SetFocus(App().list_view);
    return true;
}

void OnDestroy() {
    ProgramState& app = App();
    // The link is null when the stack gave none, and the rest of the cleanup must still run.
    if (IHcmLink* link = HcmLink()) link->UnregisterClient();
    UnregisterQuorlStatusCallback(app.status_cookie);
    app.status_cookie = 0;
    DestroyDeviceImageLists();
    DestroyPropertiesIcons();
    PostQuitMessage(0);
}

}  // namespace

LRESULT CALLBACK DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(window);
            return 0;
        case WM_SIZE:
            LayoutDeviceList(window, App().list_view);
            return 0;
        case WM_COMMAND:
            if (RunCommand(window, LOWORD(wParam))) return 0;
            break;
        case WM_NOTIFY:
            DeviceListNotify(reinterpret_cast<const NMHDR*>(lParam));
            return 0;
        case WM_COPYDATA:
            OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            return 0;
        case WM_PEERVIEW_REFRESH:
            OnRefreshSelected();
            return 0;
        case WM_PEERVIEW_PAIR:
            OnPairSelected();
            return 0;
        case WM_PEERVIEW_HEADSET_AUDIO:
            // Kept for the favourites sheet, which offers its Headset page only while this value
            // is not 0.
            App().headset_audio = static_cast<DWORD>(wParam);
            return 0;
        case WM_PEERVIEW_NEWDEVICES:
            RunNewDeviceWizard(window);
            return 0;
        case WM_PEERVIEW_STACK_STATE:
            // A wParam other than 0 means the stack went down; 0 means it came up.
            if (wParam != 0) {
                OnStackDown();
            } else {
                OnStackUp();
            }
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
