// The wizard engine: runs the pages one after another over a plain parent
// window and moves between them by the codes they end with.
#include "app_state.h"
#include "nrvnapp.h"
#include "wizard_drawing.h"
#include "wizard_state.h"

namespace nrvn {
namespace {

WizardState g_wizard;
bool g_running = false;  // the state belongs to the wizard that runs

constexpr WCHAR kParentClass[] = u"NRVNAPP_WIZ_PARENT";
constexpr WCHAR kEngineTemplate[] = u"IDD_WIZ_STD";

// Frees what a run holds in the shared state. The window goes before its class, because a class
// that still has a window cannot be unregistered. A null parent means its creation failed, and the
// rest is still released.
void ReleaseWizard(HWND parent) {
    FreeWizardTexts();
    ReleaseHeaderPictures();
    ReleaseOffscreen();
    if (parent != nullptr) DestroyWindow(parent);
    UnregisterClassW(kParentClass, ResourceInstance());
}

HWND CreateParentWindow(const NrvnWizard* wizard) {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = ResourceInstance();
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kParentClass;
    RegisterClassW(&window_class);
    // The caller's window owns this one. Its default size is provisional: each page that sets
    // itself up moves it exactly under its own frame.
    HWND parent =
        CreateWindowExW(0, kParentClass, wizard->pszTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, wizard->hwndParent, nullptr, ResourceInstance(), nullptr);
    if (parent != nullptr) SetForegroundWindow(parent);
    return parent;
}

// A descriptor the engine can run: its own size, pages to show, and a start
// page inside the wizard (the table is indexed by it).
bool IsRunnable(const NrvnWizard* wizard) {
    if (wizard == nullptr || wizard->cbSize != sizeof(NrvnWizard)) return false;
    if (wizard->nPages < 0 || (wizard->nPages > 0 && wizard->pPages == nullptr)) return false;
    // The intro and finish pages count as pages: three pages with both make 5, so start pages 0 to
    // 4 are accepted.
    int total = wizard->nPages + (wizard->fIntroFinish ? 2 : 0);
    return total > 0 && wizard->nStartPage >= 0 && wizard->nStartPage < total;
}

// Shows the current page; its end code, or -1 when it was closed other
// than through the engine.
int RunCurrentPage(HWND parent) {
    WizardState& state = g_wizard;
    LPCWSTR name = kEngineTemplate;
    DLGPROC proc = nullptr;
    if (state.intro_finish && state.current_page == 0) {
        proc = WizardIntroProc;
    } else if (state.intro_finish && state.current_page == state.page_total - 1) {
        proc = WizardFinishProc;
    } else {
        // The intro takes index 0, so the caller's pages shift by one. With three of them, index 1
        // shows pages[0], index 3 shows pages[2] and index 4 is the finish page.
        const NrvnWizardPage& page = state.pages[state.current_page - (state.intro_finish ? 1 : 0)];
        name = page.pszTemplate;
        // Set before the dialog exists, because WizardInteriorProc already forwards WM_INITDIALOG
        // to it.
        state.page_proc = page.pfnDlgProc;
        proc = WizardInteriorProc;
    }
    state.ended = false;
    state.hold = false;
    // A cancel declined on an earlier page must not swallow this page's own.
    state.cancel_declined = false;
    int code = NrvnDialogBox(ResourceInstance(), name, parent, proc);
    state.page_proc = nullptr;
    // The dialog's return value counts only if Nrvn_WizardEndPage set the flag. A dialog that
    // failed to open, or that was closed by a direct EndDialog, gives -1 whatever it returned.
    return state.ended ? code : -1;
}

}  // namespace

WizardState& Wizard() { return g_wizard; }

// Keeps its own copy, so the caller may free the text afterwards. Null clears the slot, and a
// failed allocation leaves it null, which the drawing code treats as no text.
void SetWizardText(WizardText which, LPCWSTR text) {
    LPWSTR& slot = g_wizard.texts[which];
    if (slot != nullptr) LocalFree(slot);
    slot = nullptr;
    if (text == nullptr) return;
    size_t chars = wcslen(text) + 1;
    slot = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, chars * sizeof(WCHAR)));
    if (slot != nullptr) memcpy(slot, text, chars * sizeof(WCHAR));
}

void FreeWizardTexts() {
    for (int i = 0; i < kWizardTextCount; ++i) SetWizardText(static_cast<WizardText>(i), nullptr);
}

// Turns a page's end code into either the wizard's result or the next page. The results are 0 for
// cancel, 1 for Next on the last page and 2 for the finish link. With 5 pages, Next on index 3
// goes to 4 and Next on 4 finishes with 1; Back on 0 shows page 0 again.
WizardStep NextWizardStep(int code, int current, int total, int* jump_target) {
    switch (code) {
        case NRVN_WIZ_CANCEL:
            return {true, 0, current};
        case NRVN_WIZ_LINK:
            return {true, 2, current};
        case NRVN_WIZ_LAST:
            return {false, 0, total - 1};
        case NRVN_WIZ_NEXT:
            return current >= total - 1 ? WizardStep{true, 1, current} : WizardStep{false, 0, current + 1};
        case NRVN_WIZ_BACK:
            return {false, 0, current > 0 ? current - 1 : 0};
        case NRVN_WIZ_JUMP:
            // A target outside the wizard (past its end, or negative) starts it over.
            if (*jump_target < 0 || *jump_target >= total) *jump_target = 0;
            return {false, 0, *jump_target};
        default:
            // An unknown code shows the same page again instead of ending the wizard.
            return {false, 0, current};
    }
}

}  // namespace nrvn

int Nrvn_Wizard(const NrvnWizard* pWizard) {
    using namespace nrvn;
    // A second wizard while one runs would take the running one's state from under it.
    if (!IsRunnable(pWizard) || g_running) return 0;
    g_running = true;
    WizardState& state = g_wizard;
    // Must come before the state is overwritten, or the pointers to the old copies would be lost.
    // It also drops texts set before this call, so the finish link, which is not filled in below,
    // has to be set while the wizard runs.
    FreeWizardTexts();
    state = WizardState{};
    state.intro_finish = pWizard->fIntroFinish != 0;
    state.page_total = pWizard->nPages + (state.intro_finish ? 2 : 0);
    state.current_page = pWizard->nStartPage;
    // The page table and the title are kept as pointers, so both must stay valid until this
    // function returns.
    state.pages = pWizard->pPages;
    state.title = pWizard->pszTitle;
    state.confirm_cancel = pWizard->fConfirmCancel != 0;
    for (int i = 0; i < 3; ++i) state.user_values[i] = pWizard->dwUser[i];
    SetWizardText(kIntroTitle, pWizard->pszIntroTitle);
    SetWizardText(kIntroText, pWizard->pszIntroText);
    SetWizardText(kFinishTitle, pWizard->pszFinishTitle);
    SetWizardText(kFinishText, pWizard->pszFinishText);
    LoadHeaderPictures(pWizard->idBitmapPortrait, pWizard->idBitmapLandscape, pWizard->idBitmapSquare);

    HWND parent = CreateParentWindow(pWizard);
    if (parent == nullptr) {
        ReleaseWizard(nullptr);
        g_running = false;
        return 0;
    }
    int result = 0;
    for (;;) {
        int code = RunCurrentPage(parent);
        // Leaves the result at 0, the same as a cancel.
        if (code == -1) break;
        // The jump target is passed by address because an out-of-range one is written back as 0.
        WizardStep step = NextWizardStep(code, state.current_page, state.page_total, &state.jump_target);
        if (step.finished) {
            result = step.result;
            break;
        }
        state.current_page = step.next_page;
    }
    ReleaseWizard(parent);
    g_running = false;
    return result;
}

// Ends the page and returns 1, or returns 0 when the page stays open. A page procedure can call it
// from inside its own command handler; the flags it leaves tell InteriorCommand not to end the
// page a second time.
int Nrvn_WizardEndPage(HWND hPage, int nCode, int nTarget) {
    nrvn::WizardState& state = nrvn::g_wizard;
    if (nCode == NRVN_WIZ_HOLD) {
        // InteriorCommand reads this after the page's procedure returns, skips its own ending of
        // the page and clears the flag.
        state.hold = true;
        return 0;
    }
    if (nCode == NRVN_WIZ_CANCEL && state.confirm_cancel) {
        WCHAR question[160];
        _snwprintf(question, 160, u"Are you sure you want to cancel the %s Wizard?",
                   state.title != nullptr ? state.title : u"");
        question[159] = 0;
        if (MessageBoxW(hPage, question, state.title, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // Without this note InteriorCommand would go on to end the page with the same cancel
            // and put the question to the user twice.
            state.cancel_declined = true;
            return 0;
        }
    }
    state.ended = true;
    state.hold = false;
    // Stored for each code that ends a page, but NextWizardStep reads it for NRVN_WIZ_JUMP alone.
    state.jump_target = nTarget;
    EndDialog(hPage, nCode);
    return 1;
}

// These setters store the text without redrawing. The engine's pages pick it up when they are next
// rendered, on opening or on a size change.
void Nrvn_WizardSetIntroTitle(LPCWSTR pszText) { nrvn::SetWizardText(nrvn::kIntroTitle, pszText); }
void Nrvn_WizardSetIntroText(LPCWSTR pszText) { nrvn::SetWizardText(nrvn::kIntroText, pszText); }
void Nrvn_WizardSetFinishTitle(LPCWSTR pszText) { nrvn::SetWizardText(nrvn::kFinishTitle, pszText); }
void Nrvn_WizardSetFinishText(LPCWSTR pszText) { nrvn::SetWizardText(nrvn::kFinishText, pszText); }
void Nrvn_WizardSetFinishLink(LPCWSTR pszText) { nrvn::SetWizardText(nrvn::kFinishLink, pszText); }

// Read when the finish page opens, so it has to be called on an earlier page. The target is a
// wizard index in which the intro, if there is one, counts as 0.
void Nrvn_WizardSetFinishBack(BOOL fBack, int nTarget) {
    nrvn::g_wizard.finish_back = fBack != 0;
    nrvn::g_wizard.finish_back_target = nTarget;
}

// Acts on the page now showing. The handles are null between pages, and each page creates its
// buttons visible, so hiding them does not carry over to the next page.
void Nrvn_WizardShowButtons(BOOL fShow) {
    for (HWND button : nrvn::g_wizard.buttons) {
        if (button != nullptr) ShowWindow(button, fShow ? SW_SHOW : SW_HIDE);
    }
}
