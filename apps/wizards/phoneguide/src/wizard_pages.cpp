// The wizard's pages: what each shows when it becomes active, and where
// Next and Back lead (with the search and bonding on the way).
#include <commctrl.h>

#include <algorithm>

#include "page_fit.h"
#include "phoneguide.h"
#include "phoneguide_ids.h"
#include "title_font.h"

namespace phoneguide {

class PageProcedure {
public:
    PageProcedure(HWND page, Wizard::PageContext& context)
        : page_(page), wizard_(*context.wizard), id_(context.page), context_(context) {}

    void Init();
    void Activate();
    void FitBody() const;
    void FitTitle();
    LRESULT Next();
    LRESULT Back();

private:
    HWND Sheet() const { return GetParent(page_); }
    HWND Item(int id) const { return GetDlgItem(page_, id); }
    std::u16string String(UINT id) const { return wizard_.String(id); }
    void SetButtons(DWORD buttons) const { SendMessageW(Sheet(), PSM_SETWIZBUTTONS, 0, buttons); }
    void Render(LPCWSTR markup) { wizard_.renderer_.RenderMarkup(Item(IDC_BODY), markup); }
    void ShowBody(UINT text);
    void ShowBodyTop() const;
    void ShowResult();
    void CentreSheet() const;
    void FillModels() const;
    int ChosenModel() const;
    Page Search();
    Page Bond();

    HWND page_;
    Wizard& wizard_;
    Page id_;
    Wizard::PageContext& context_;
};

namespace {

// "%s" or "%d" filled in, within the formatter's bounds.
std::u16string Format(const std::u16string& format, const std::u16string& text) {
    WCHAR out[1024];
    swprintf(out, 1024, format.c_str(), text.c_str());
    return out;
}

std::u16string FormatNumber(const std::u16string& format, DWORD number) {
    WCHAR out[512];
    swprintf(out, 512, format.c_str(), static_cast<int>(number));
    return out;
}

bool HasBody(Page page) { return page != kWelcome && page != kSelect && page != kResult; }

// Dialog units: the gap under the body, and the least it keeps (three rows)
// where the page is shorter still and scrolls instead.
constexpr int kBodyMargin = 4;
constexpr int kBodyLeast = 30;

}  // namespace

void PageProcedure::Init() {
    FitTitle();
    SendMessageW(Item(IDC_PAGE_ICON), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(wizard_.icon_));
    if (HWND picture = Item(IDC_PAGE_PICTURE))
        SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(wizard_.picture_));
    if (id_ == kSelect) FillModels();
    FitBody();
}

// The body reaches down to the page's foot, whatever the screen: its text
// scrolls in its own bar rather than running on under the sheet's buttons.
void PageProcedure::FitBody() const {
    HWND body = Item(IDC_BODY);
    if (body == nullptr) return;
    RECT client = {}, rect = {};
    GetClientRect(page_, &client);
    GetWindowRect(body, &rect);
    MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&rect), 2);
    RECT units = {0, kBodyMargin, 0, kBodyLeast};  // vertical lengths
    MapDialogRect(page_, &units);
    const int height = std::max<int>(client.bottom - units.top - rect.top, units.bottom);
    if (height != rect.bottom - rect.top) MoveWindow(body, rect.left, rect.top, rect.right - rect.left, height, TRUE);
}

// The welcome and result pages carry the first title font, the others the
// second; a title that would need more lines than its box holds (a page
// narrowed by its scroll bar, a longer result) takes a smaller one.
void PageProcedure::FitTitle() {
    HWND title = Item(IDC_TITLE);
    HFONT shared = wizard_.titleFonts_[id_ == kWelcome || id_ == kResult ? 0 : 1];
    HFONT fitted = FitTitleFont(title, shared);
    SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(fitted != nullptr ? fitted : shared), TRUE);
    if (context_.fittedTitle != nullptr) DeleteObject(context_.fittedTitle);
    context_.fittedTitle = fitted;
}

void PageProcedure::FillModels() const {
    HWND list = Item(IDC_MODELS);
    for (int model = 0; model < kModelCount; ++model) {
        const std::u16string name = kModels[model].name ? kModels[model].name : String(IDS_NOT_IN_LIST);
        LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, model);
    }
    LRESULT first = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), LPARAM(kModels[kFirstChoice].name));
    SendMessageW(list, CB_SETCURSEL, first >= 0 ? first : 0, 0);
}

int PageProcedure::ChosenModel() const {
    HWND list = Item(IDC_MODELS);
    LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    LRESULT model = at >= 0 ? SendMessageW(list, CB_GETITEMDATA, at, 0) : CB_ERR;
    return model >= 0 && model < kModelCount ? static_cast<int>(model) : wizard_.model_;
}

void PageProcedure::CentreSheet() const {
    RECT work = {}, sheet = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (work.right - work.left < 640) return;
    GetWindowRect(Sheet(), &sheet);
    const int width = sheet.right - sheet.left, height = sheet.bottom - sheet.top;
    MoveWindow(Sheet(), work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height, TRUE);
}

void PageProcedure::Activate() {
    if (id_ == kWelcome) {
        wizard_.program_.sheet = Sheet();
        CentreSheet();
    }
    if (id_ == kResult) {
        ShowResult();
    } else {
        SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
        if (HasBody(id_)) ShowBody(TextOf(id_, wizard_.model_));
    }
    WidenPageTexts(page_);
    FitTitle();
    FitPageColumn(page_, &context_.pictureDropped);
    FitBody();
}

void PageProcedure::ShowBody(UINT text) {
    SetWindowTextW(Item(IDC_BODY), u"");
    Render(u"<body>");
    if (text != 0) Render(String(text).c_str());
    Render(u"</body>");
    ShowBodyTop();
}

// The text is read from its first row: the caret goes back to the start.
void PageProcedure::ShowBodyTop() const {
    SendMessageW(Item(IDC_BODY), EM_SETSEL, 0, 0);
    SendMessageW(Item(IDC_BODY), EM_SCROLLCARET, 0, 0);
}

void PageProcedure::ShowResult() {
    const wizards::DeviceSearch& search = wizard_.search_;
    const bool success = search.picked() && search.bonded();
    for (int id : {IDC_RESULT_HEADING, IDC_RESULT_TEXT}) ShowWindow(Item(id), success ? SW_SHOW : SW_HIDE);
    ShowWindow(Item(IDC_PAGE_PICTURE), success && !context_.pictureDropped ? SW_SHOW : SW_HIDE);
    ShowWindow(Item(IDC_BODY), success ? SW_HIDE : SW_SHOW);
    if (success) {
        const QrDeviceInfo& device = search.device();
        const std::u16string name(device.szName, wcsnlen(device.szName, sizeof(device.szName) / sizeof(WCHAR)));
        SetWindowTextW(Item(IDC_TITLE), String(IDS_CONGRATULATIONS).c_str());
        FitTitle();
        SetWindowTextW(Item(IDC_RESULT_HEADING), String(IDS_COMPLETED).c_str());
        SetWindowTextW(Item(IDC_RESULT_TEXT), Format(String(IDS_CONFIGURED), name).c_str());
        SetButtons(PSWIZB_FINISH);
        return;
    }
    SetWindowTextW(Item(IDC_TITLE), String(search.picked() ? IDS_PARTIAL_SUCCESS : IDS_UNSUCCESSFUL).c_str());
    FitTitle();
    SetWindowTextW(Item(IDC_BODY), u"");
    Render(u"<body>");
    Render(search.FailureBody().c_str());
    Render(u"</body>");
    ShowBodyTop();
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

LRESULT PageProcedure::Next() {
    if (id_ == kSelect) wizard_.model_ = ChosenModel();
    switch (StepOf(id_, wizard_.model_)) {
        case Step::kSearch:
            return Search();
        case Step::kBond:
            return Bond();
        default:
            return NextOf(id_, wizard_.model_);
    }
}

Page PageProcedure::Search() {
    wizards::DeviceSearch& search = wizard_.search_;
    const bool found = search.Search(page_) != 0;
    if (!found && search.pickerResult() != 0 && id_ == kPrepare2) {
        MessageBoxW(page_, FormatNumber(String(IDS_PICKER_ERROR), search.pickerResult()).c_str(),
                    String(IDS_CAPTION).c_str(), MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
    }
    // A phone whose bond could not be tested failed; from the passkey
    // pages, so did one that is not bonded yet, since no bonding follows.
    const bool passkeyPage = id_ != kPrepare2;
    if (search.picked() && (!found || (passkeyPage && !search.bonded())))
        search.SetFailureReason(wizards::kReasonPickerFailed);
    return AfterSearch(id_, wizard_.model_, {found, search.bonded()});
}

Page PageProcedure::Bond() {
    wizards::DeviceSearch& search = wizard_.search_;
    search.SetBonded(false);
    SetButtons(0);
    if (BondsOnFirstDialUp(wizard_.model_)) {
        search.SetBonded(true);
        return kAutomatic;
    }
    search.Bond(Sheet());
    return kResult;
}

LRESULT PageProcedure::Back() {
    if (id_ != kWelcome) return BackOf(id_, wizard_.model_, wizard_.search_.picked());
    PostMessageW(Sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);  // Back on the first page leaves the wizard
    return -1;
}

BOOL CALLBACK PhonePageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        auto* context = reinterpret_cast<Wizard::PageContext*>(sheetPage->lParam);
        SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
        PageProcedure(page, *context).Init();
        return TRUE;
    }
    auto* context = reinterpret_cast<Wizard::PageContext*>(GetWindowLongPtrW(page, GWLP_USERDATA));
    if (context == nullptr) return FALSE;
    PageProcedure procedure(page, *context);
    switch (message) {
        case WM_NOTIFY: {
            const auto* note = reinterpret_cast<const NMHDR*>(lParam);
            LRESULT answer = 0;
            if (note->code == PSN_SETACTIVE)
                procedure.Activate();
            else if (note->code == PSN_WIZNEXT)
                answer = procedure.Next();
            else if (note->code == PSN_WIZBACK)
                answer = procedure.Back();
            else if (note->code != PSN_WIZFINISH)
                return FALSE;
            SetWindowLongW(page, DWL_MSGRESULT, static_cast<LONG>(answer));
            return TRUE;
        }
        case WM_SIZE:
            // Each new size, the scroll bar's coming and going too, may wrap
            // the title onto more lines than its box holds, and lays the
            // page's column out anew.
            WidenPageTexts(page);
            procedure.FitTitle();
            FitPageColumn(page, &context->pictureDropped);
            procedure.FitBody();
            return FALSE;
        case WM_DESTROY:
            context->wizard->program().ReleaseMutexOnce();
            SetWindowLongPtrW(page, GWLP_USERDATA, 0);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace phoneguide
