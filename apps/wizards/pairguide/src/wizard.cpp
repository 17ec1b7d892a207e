/*
 * Runs the wizard window: its resources, child controls, navigation, scrolling and message
 * handling. WM_CREATE makes a Wizard and stores its pointer in the window, later messages fetch it
 * through WizardOf, and WM_DESTROY deletes it. Navigation passes through GoTo, which derives
 * targets, action and buttons from the page name, prepares the body text and redraws. Drawing goes
 * into a memory bitmap that Paint copies to the screen, so a page change must end in DrawPage to
 * become visible. A hidden list box holds the configuration lines, and the page table is rebuilt
 * from them whenever a device is chosen.
 */
#include "wizard.h"

#include "page_painter.h"
#include "pairguide_ids.h"
#include "peerstore.h"
#include "quorl.h"
#include "wizard_window.h"

namespace pairguide {
namespace {

constexpr int kButtonHeight = 24;
constexpr int kScrollWidth = 16;

// Point size to a font height at the screen's vertical dots per inch.
int FontHeight(int dpiY, int points) { return -static_cast<int>(dpiY * points / 72.0 + 0.5); }

HFONT MakeFont(int dpiY, int points, int weight) {
    LOGFONTW font = {};
    font.lfHeight = FontHeight(dpiY, points);
    font.lfWeight = weight;
    wcsncpy_s(font.lfFaceName, LF_FACESIZE, u"Tahoma", _TRUNCATE);
    return CreateFontIndirectW(&font);
}

// Both tables are indexed by device type and must keep the same order as the tables in the page
// painter.
const UINT kTypeIcons[kDeviceTypeCount] = {IDI_PHONE, IDI_HEADSET, IDI_PRINTER, IDI_SERIAL};
const UINT kBusyTexts[kDeviceTypeCount] = {IDS_BUSY_PHONE, IDS_BUSY_HEADSET, IDS_BUSY_PRINTER, IDS_BUSY_SERIAL};

BOOL CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

Wizard::Wizard(HINSTANCE instance, const CommandLine& commandLine)
    : instance_(instance), commandLine_(commandLine), search_(instance, commandLine.deviceType) {}

Wizard::~Wizard() { Destroy(); }

// A missing string yields an empty one; a text longer than the buffer is cut by LoadStringW to
// 1023 characters.
std::u16string Wizard::String(UINT id) const {
    WCHAR text[1024];
    int length = LoadStringW(instance_, id, text, 1024);
    return std::u16string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

void Wizard::Box(UINT textId, UINT icon) {
    MessageBoxW(hwnd_, String(textId).c_str(), String(IDS_CAPTION).c_str(), icon);
}

// Builds everything in dependency order: fonts before the controls that use them, and buttons,
// which also load the header picture, before the first drawing. A failed bitmap or context is
// reported but does not stop creation, since DrawPage and Paint test both handles.
bool Wizard::Create(HWND hwnd) {
    hwnd_ = hwnd;
    HDC screen = GetDC(nullptr);
    // There are just two sizes: 96 dots per inch or fewer gives 1, while 120 and 192 both give 2.
    look_.scale = GetDeviceCaps(screen, LOGPIXELSX) > 96 ? 2 : 1;
    const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    look_.orientation = width < height   ? Orientation::kPortrait
                        : width > height ? Orientation::kLandscape
                                         : Orientation::kSquare;
    if (QuorlInit() != 0) {
        ReleaseDC(nullptr, screen);
        Box(IDS_NO_BLUETOOTH, MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
        // Posted rather than sent, because the window is still inside WM_CREATE; it closes once
        // the message loop runs.
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return false;
    }
    // Records that QuorlDeinit is owed, so Destroy skips it after a failed start.
    quorl_ = true;
    look_.memory = CreateCompatibleDC(screen);
    if (look_.memory == nullptr) {
        MessageBoxW(hwnd, u"CreateCompatibleDC failed.", String(IDS_CAPTION).c_str(),
                    MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
    } else {
        // Sized to the screen rather than the client area, and made from the screen context,
        // because the new memory context is still monochrome.
        look_.bitmap = CreateCompatibleBitmap(screen, width, height);
        if (look_.bitmap == nullptr)
            MessageBoxW(hwnd, u"CreateCompatibleBitmap failed.", String(IDS_CAPTION).c_str(),
                        MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
        else
            look_.oldBitmap = SelectObject(look_.memory, look_.bitmap);
    }
    ReleaseDC(nullptr, screen);

    look_.titleFont = MakeFont(dpiY, 10, FW_BOLD);
    look_.bodyFont = MakeFont(dpiY, 9, FW_NORMAL);
    look_.buttonFont = MakeFont(dpiY, 8, GetCurrentLanguage() == PEERSTORE_LANG_ENGLISH ? FW_BOLD : FW_NORMAL);
    CreateChildren();
    const int iconSize = 16 * look_.scale;
    look_.typeIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kTypeIcons[commandLine_.deviceType]),
                                                   IMAGE_ICON, iconSize, iconSize, 0));
    look_.failureIcon =
        static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_FAILURE), IMAGE_ICON, iconSize, iconSize, 0));
    CreateButtons();
    SetButtons();
    // The header was loaded by CreateButtons, so this test has to follow it.
    if (look_.header != nullptr) {
        DrawPage();
    } else {
        MessageBeep(0);
    }
    return true;
}

// The controls are created without WS_VISIBLE. LayoutBody shows the scroll bar when a text needs
// it, the edit control is handed to the renderer, and the list box serves as storage for the
// configuration.
void Wizard::CreateChildren() {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int s = look_.scale;
    // Flush with the right edge: its whole width inside the client area.
    scroll_ = CreateWindowW(u"SCROLLBAR", u"", WS_CHILD | SBS_VERT, client.right - kScrollWidth * s, 28 * s,
                            kScrollWidth * s, client.bottom - 35 * s - 28 * s, hwnd_,
                            reinterpret_cast<HMENU>(IDC_BODY_SCROLL), instance_, nullptr);
    edit_ = CreateWindowW(u"EDIT", u"", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 10, 10, hwnd_,
                          reinterpret_cast<HMENU>(IDC_BODY_EDIT), instance_, nullptr);
    if (edit_ != nullptr) SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(look_.bodyFont), FALSE);
    // Has no sorting style, so the lines keep their file order, on which the page table depends.
    lines_ = CreateWindowW(u"LISTBOX", u"", WS_CHILD, 0, 0, 10, 10, hwnd_, reinterpret_cast<HMENU>(IDC_CONFIG_LINES),
                           instance_, nullptr);
    if (edit_ == nullptr || lines_ == nullptr) MessageBeep(0);
    if (lines_ != nullptr) ReadConfiguration();
}

// An empty configPath marks a path that was refused as too long, and it is reported like a file
// that cannot be opened. The wizard stays open with no lines; pressing Next on the pick page then
// fails on the missing [Devices] section and closes it.
void Wizard::ReadConfiguration() {
    HANDLE file = commandLine_.configPath[0] == 0 ? INVALID_HANDLE_VALUE
                                                  : CreateFileW(commandLine_.configPath, GENERIC_READ, FILE_SHARE_READ,
                                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        WCHAR text[512];
        // Cut so that the message fits its 512-character buffer.
        std::u16string path = commandLine_.givenPath.substr(0, 260);
        swprintf(text, 512, u"Unable to locate configuration file %s.", path.c_str());
        MessageBoxW(hwnd_, text, String(IDS_CAPTION).c_str(), MB_OK | MB_ICONSTOP);
        return;
    }
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    DWORD read = 0;
    // Ends at the end of the file or on a read error; what was read up to then is used.
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    CloseHandle(file);
    for (const std::u16string& line : ReadConfigLines(bytes.data(), bytes.size()))
        SendMessageW(lines_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// Copies the lines back out of the list box on each call, so the caller owns the result. Without a
// list box it is empty.
std::vector<std::u16string> Wizard::ConfigLines() const {
    std::vector<std::u16string> lines;
    if (lines_ == nullptr) return lines;
    const LRESULT count = SendMessageW(lines_, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(lines_, LB_GETTEXTLEN, i, 0);
        if (length < 0) continue;
        // One extra character gives LB_GETTEXT room for its terminator; the resize below removes
        // it again.
        std::u16string line(static_cast<size_t>(length) + 1, u'\0');
        LRESULT got = SendMessageW(lines_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
        line.resize(got > 0 && got <= length ? static_cast<size_t>(got) : 0);
        lines.push_back(std::move(line));
    }
    return lines;
}

// A picture drawn for 96 dots per inch, `width` x `height` there, as an
// image list at the screen's scale: it keeps its place beside the scaled
// texts.
HIMAGELIST Wizard::LoadScaledPicture(LPCWSTR name, int width, int height) const {
    const int s = look_.scale;
    // LoadImageW stretches the picture to the requested size, so one resource serves both scales.
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(instance_, name, IMAGE_BITMAP, width * s, height * s, 0));
    if (bitmap == nullptr) return nullptr;
    HIMAGELIST list = ImageList_Create(width * s, height * s, ILC_COLOR, 1, 0);
    if (list != nullptr && ImageList_Add(list, bitmap, nullptr) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    // The image list keeps its own copy of the picture, so the bitmap can go whether or not adding
    // it worked.
    DeleteObject(bitmap);
    return list;
}

// Also loads the header and heading pictures, since they are chosen by the same orientation test
// as the button positions.
void Wizard::CreateButtons() {
    RECT client;
    GetClientRect(hwnd_, &client);
    // The handheld's row at 96 dots per inch, k times as large above.
    const int k = look_.scale;
    // Puts the row below the painter's lower rule, which runs 34 scaled pixels above the bottom
    // edge.
    const int top = client.bottom - 29 * k;
    int x[3], width;
    if (look_.orientation == Orientation::kLandscape) {
        width = 80 * k;
        x[0] = client.right - 270 * k, x[1] = client.right - 185 * k, x[2] = client.right - 105 * k;
        look_.header = LoadScaledPicture(u"IDB_BRAMBLE4", kBandWidth, kBandHeight);
        look_.heading = LoadScaledPicture(u"IDB_HEADING2HPC", 217, kHeadingHeight);
    } else {
        width = 78 * k;
        // On a client 240 pixels wide at scale 1, the buttons start at 2, 82 and 160 with a width
        // of 78, so the last one ends at 238.
        x[0] = client.left + 2 * k, x[1] = client.right - 158 * k, x[2] = client.right - 80 * k;
        look_.header = LoadScaledPicture(u"IDB_BRAMBLE3", kBandWidth, kBandHeight);
        look_.heading = LoadScaledPicture(u"IDB_HEADING2", 230, kHeadingHeight);
    }
    const std::u16string labels[3] = {String(IDS_CANCEL), u"< &" + String(IDS_BACK), u"&" + String(IDS_NEXT) + u" >"};
    const int ids[3] = {IDC_WIZ_CANCEL, IDC_WIZ_BACK, IDC_WIZ_NEXT};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] =
            CreateWindowW(u"BUTTON", labels[i].c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x[i], top, width,
                          kButtonHeight * k, hwnd_, reinterpret_cast<HMENU>(ids[i]), instance_, nullptr);
        SendMessageW(buttons_[i], WM_SETFONT, reinterpret_cast<WPARAM>(look_.buttonFont), FALSE);
    }
}

// Depends on back_ and current_, so GoTo updates both before calling it. On the finish and failure
// pages the third button closes the wizard and is labelled to match.
void Wizard::SetButtons() {
    EnableWindow(buttons_[1], back_ != kPageNone);
    const bool last = current_ == kPageFinish || current_ == kPageFailure;
    const std::u16string next = last ? String(IDS_FINISH) : u"&" + String(IDS_NEXT) + u" >";
    SetWindowTextW(buttons_[2], next.c_str());
}

// Can run more than once: the window handle is cleared at the end and tested at the start. Each
// handle is checked on its own, so a wizard that stopped halfway through Create is released too.
void Wizard::Destroy() {
    if (hwnd_ == nullptr) return;
    // These controls go before the fonts deleted below, because some of them still use the body
    // font.
    for (HWND* child : {&devices_, &lines_, &scroll_, &edit_})
        if (*child != nullptr) DestroyWindow(*child), *child = nullptr;
    for (HIMAGELIST* list : {&look_.header, &look_.heading})
        if (*list != nullptr) ImageList_Destroy(*list), *list = nullptr;
    for (HICON* icon : {&look_.typeIcon, &look_.failureIcon})
        if (*icon != nullptr) DestroyIcon(*icon), *icon = nullptr;
    for (HFONT* font : {&look_.titleFont, &look_.bodyFont, &look_.buttonFont})
        if (*font != nullptr) DeleteObject(*font), *font = nullptr;
    if (quorl_) QuorlDeinit(), quorl_ = false;
    if (look_.memory != nullptr) {
        // The page bitmap must be out of the context before it can be deleted.
        if (look_.oldBitmap != nullptr) SelectObject(look_.memory, look_.oldBitmap);
        DeleteDC(look_.memory);
        look_.memory = nullptr;
    }
    if (look_.bitmap != nullptr) DeleteObject(look_.bitmap), look_.bitmap = nullptr;
    hwnd_ = nullptr;
}

void Wizard::Paint() {
    PAINTSTRUCT paint;
    // BeginPaint marks the region as painted, so it is called even without a bitmap; otherwise
    // WM_PAINT would keep coming back.
    HDC dc = BeginPaint(hwnd_, &paint);
    if (look_.memory != nullptr && look_.bitmap != nullptr) {
        const RECT& r = paint.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, look_.memory, r.left, r.top, SRCCOPY);
    }
    EndPaint(hwnd_, &paint);
}

void Wizard::Command(WORD id, WORD code, HWND control) {
    if (control == nullptr) {  // an accelerator or a menu command
        // A code of 1 means an accelerator key; a menu command carries 0 and does not open the
        // dialog here.
        if (id == IDM_ABOUT && code == 1) DialogBoxW(instance_, MAKEINTRESOURCEW(IDD_ABOUT), hwnd_, AboutProc);
        if (id == IDM_NEXT) Next();
        if (id == IDM_BACK) Back();
        return;
    }
    if (id == IDC_WIZ_CANCEL) {
        if (MessageBoxW(hwnd_, String(IDS_CONFIRM_EXIT).c_str(), String(IDS_CAPTION).c_str(),
                        MB_YESNO | MB_ICONQUESTION) == IDYES)
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    } else if (id == IDC_WIZ_BACK) {
        Back();
    } else if (id == IDC_WIZ_NEXT) {
        Next();
    }
}

// Handles a second start of the program. Asking for the type already running needs no message,
// since the window was brought forward; another type is answered with the text for the one in
// progress.
void Wizard::Activate(LPARAM deviceType) {
    if (deviceType == commandLine_.deviceType) return;
    Box(kBusyTexts[commandLine_.deviceType], MB_OK | MB_ICONINFORMATION);
}

// ---- Navigation ------------------------------------------------------------------

void Wizard::Next() {
    // Child windows would stay visible on top of the next page. LayoutBody and DeviceChoice show
    // them again where they are needed.
    ShowWindow(scroll_, SW_HIDE);
    if (devices_ != nullptr) ShowWindow(devices_, SW_HIDE);
    if (current_ == kPageFinish || current_ == kPageFailure) {
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return;
    }
    if (!action_.empty()) {
        NextFromAction();
        return;
    }
    if (current_ != kPagePick) {
        GoTo(next_);
        return;
    }
    // Stays empty when there is no combo box or no selection; BuildPageTable then reports a
    // problem unless a device line has an empty name.
    std::u16string device;
    if (devices_ != nullptr) {
        LRESULT selected = SendMessageW(devices_, CB_GETCURSEL, 0, 0);
        LRESULT length = selected >= 0 ? SendMessageW(devices_, CB_GETLBTEXTLEN, selected, 0) : -1;
        if (length >= 0) {
            device.assign(static_cast<size_t>(length) + 1, u'\0');
            LRESULT got = SendMessageW(devices_, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(device.data()));
            device.resize(got > 0 && got <= length ? static_cast<size_t>(got) : 0);
        }
    }
    ConfigProblem problem = BuildPageTable(ConfigLines(), device, &table_);
    if (problem.error != ConfigError::kNone) {
        FailConfiguration(problem);
        return;
    }
    // next_ was set on entering this page, before the table for this device existed, so the target
    // is looked up afresh.
    GoTo(NextTarget(table_, kPagePick));
}

bool Wizard::NextFromAction() {
    if (action_ == kActionSearch) {
        if (search_.Search(hwnd_) == 0) {
            // The failure page's Back should lead to the page where the attempt was made, and GoTo
            // reads it from the table, so it is stored first.
            SetFailureBack(table_, current_.c_str());
            GoTo(kPageFailure);
        } else if (search_.bonded()) {
            GoTo(kPageFinish);
        } else {
            // The search succeeded but nothing is bonded, so the finish page would announce a
            // success that did not happen; the failure page takes its place. Other targets, such
            // as a page with the bond action, are entered normally.
            GoTo(next_ == kPageFinish ? std::u16string(kPageFailure) : next_);
        }
        return true;
    }
    if (action_ == kActionBond) {
        if (search_.Bond(hwnd_) != 0) {
            GoTo(next_);
        } else {
            SetFailureBack(table_, current_.c_str());
            GoTo(kPageFailure);
        }
        return true;
    }
    GoTo(current_);  // an action the wizard does not know keeps the page
    return false;
}

void Wizard::Back() {
    ShowWindow(scroll_, SW_HIDE);
    if (devices_ != nullptr) ShowWindow(devices_, SW_HIDE);
    if (back_ == kPageNone) return;  // Back is disabled; a command cannot leave the wizard pageless
    GoTo(back_);
}

// The close is posted, so the calling Next returns before the window goes away.
void Wizard::FailConfiguration(const ConfigProblem& problem) {
    MessageBoxW(hwnd_, DescribeProblem(problem).c_str(), String(IDS_CAPTION).c_str(), MB_OK | MB_ICONSTOP);
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void Wizard::GoTo(const std::u16string& page) {
    // The argument may refer to next_ or back_, which are overwritten just below, so it is copied
    // first and not read again.
    current_ = page;
    next_ = NextTarget(table_, current_.c_str());
    back_ = BackTarget(table_, current_.c_str());
    action_ = ActionOf(table_, current_.c_str());
    SetButtons();
    // The failure body is composed from the search's outcome, while configured pages take theirs
    // from the file. The other built-in pages are laid out by the painter and need no body area.
    if (current_ == kPageFailure) {
        renderer_.RenderMarkup(edit_, search_.FailureBody().c_str());
        LayoutBody(renderer_.PageText());
    } else if (!IsBuiltInPage(current_.c_str())) {
        LoadConfiguredPage();
    }
    // Comes last because the painter reads the title, text, body area and scroll position set
    // above.
    DrawPage();
}

// A page without its own Title or HTML line keeps the title or text of the page shown before. The
// layout is computed again either way, which also returns the text to its first line.
void Wizard::LoadConfiguredPage() {
    PageText text = FindPageText(ConfigLines(), current_.c_str());
    if (text.title) wcsncpy_s(title_, kPageTitleChars, text.title->c_str(), _TRUNCATE);
    if (text.html) renderer_.RenderMarkup(edit_, text.html->c_str());
    LayoutBody(renderer_.PageText());
}

// Sets the three values that PagePainter::Body draws with. It does not hide the scroll bar for a
// short text; Next and Back have already done so.
void Wizard::LayoutBody(LPCWSTR text) {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int s = look_.scale;
    // Below the title band (27 pixels at 96 dots per inch, twice that above).
    RECT area = {5 * s, 32 + 27 * (s - 1), client.right - 5 * s, client.bottom - 35 * s};
    BodyMeasure measure = MeasureBody(look_.memory, look_.bodyFont, text, area);
    // At least 1, so the divisions below still work when measuring failed.
    lineHeight_ = measure.lineHeight > 0 ? measure.lineHeight : 1;
    if (measure.height > area.bottom - area.top) {
        ShowWindow(scroll_, SW_SHOW);
        // Makes room for the 16-pixel scroll bar plus the 5-pixel margin. Narrower text can wrap
        // into more lines, so the height is measured again before the range is computed.
        area.right = client.right - 21 * s;
        measure = MeasureBody(look_.memory, look_.bodyFont, text, area);
        const int total = measure.height / lineHeight_;
        const int visible = (area.bottom - area.top) / lineHeight_;
        SCROLLINFO info = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, total - visible, 1, 0, 0};
        SetScrollInfo(scroll_, SB_CTL, &info, TRUE);
    } else {
        area.bottom = area.top + measure.height;
    }
    bodyArea_ = area;
    scrollPosition_ = 0;
}

// Computes a wanted position without checking its limits, lets the scroll bar clamp it, and reads
// back the result. A line up at position 0 asks for -1, gets 0, and returns without drawing.
void Wizard::VerticalScroll(WORD code, WORD position) {
    SCROLLINFO info = {sizeof(SCROLLINFO), SIF_ALL};
    GetScrollInfo(scroll_, SB_CTL, &info);
    int target = info.nPos;
    switch (code) {
        case SB_LINEUP:
            target -= 1;
            break;
        case SB_LINEDOWN:
            target += 1;
            break;
        case SB_PAGEUP:
            target -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            target += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            target = position;
            break;
        default:
            return;
    }
    // The mask names the position alone, so the zeros given for range and page are ignored.
    SCROLLINFO set = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, target, 0};
    SetScrollInfo(scroll_, SB_CTL, &set, code != SB_THUMBTRACK);
    GetScrollInfo(scroll_, SB_CTL, &info);
    if (info.nPos == scrollPosition_) return;
    scrollPosition_ = info.nPos;
    DrawPage();
}

void Wizard::DrawPage() {
    if (look_.memory == nullptr || look_.bitmap == nullptr) return;
    // Created anew for each drawing, so it picks up the current client size and page state.
    PagePainter painter(*this);
    painter.Draw();
    // No background erase is needed, since Paint covers the area from the bitmap; erasing first
    // would flicker.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// ---- The window ------------------------------------------------------------------

namespace {

// Messages that arrive before WM_CREATE or after WM_DESTROY find no wizard, so the handlers test
// the pointer first.
LRESULT CALLBACK WizardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Wizard* wizard = WizardOf(hwnd);
    switch (message) {
        case WM_CREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* commandLine = static_cast<const CommandLine*>(create->lpCreateParams);
            wizard = new Wizard(create->hInstance, commandLine != nullptr ? *commandLine : CommandLine{});
            // Stored before Create runs, because Create can show message boxes, and these dispatch
            // messages to this window.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wizard));
            wizard->Create(hwnd);
            return 0;
        }
        case WM_PAINT:
            if (wizard == nullptr) break;
            wizard->Paint();
            return 0;
        case WM_COMMAND:
            if (wizard != nullptr) wizard->Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_VSCROLL:
            if (wizard != nullptr) wizard->VerticalScroll(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_PAIRGUIDE_ACTIVATE:
            if (wizard != nullptr) wizard->Activate(lParam);
            return 0;
        case WM_DESTROY:
            // Cleared before the delete, so that messages caused by destroying the child windows
            // do not reach a half-destroyed wizard.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            delete wizard;
            // Ends the message loop in WinMain, which then returns 0 as the program's result.
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

Wizard* WizardOf(HWND hwnd) { return reinterpret_cast<Wizard*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

ATOM RegisterWizardClass(HINSTANCE instance) {
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WizardProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_WIZARD));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = wizards::kWizardClass;
    return RegisterClassW(&wc);
}

// The command line travels to WM_CREATE as the creation parameter. That message is handled before
// CreateWindowW returns, so the reference is still valid there; the cast only satisfies the
// untyped parameter, and the handler reads it as const.
HWND CreateWizardWindow(HINSTANCE instance, const CommandLine& commandLine) {
    return CreateWindowW(wizards::kWizardClass, wizards::kWizardTitle, WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                         const_cast<CommandLine*>(&commandLine));
}

}  // namespace pairguide
