// The running wizard's state: one block per module, cleared when a wizard
// starts. Only one wizard runs at a time, on the user-interface thread.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

enum WizardText { kIntroTitle, kIntroText, kFinishTitle, kFinishText, kFinishLink, kWizardTextCount };
enum WizardShape { kShapePortrait, kShapeLandscape, kShapeSquare, kWizardShapeCount };

struct WizardState {
    int current_page = 0;
    int page_total = 0;
    bool intro_finish = false;
    const NrvnWizardPage* pages = nullptr;
    DLGPROC page_proc = nullptr;  // the current interior page's own procedure
    LPCWSTR title = nullptr;
    DWORD user_values[3] = {};
    int jump_target = 0;
    bool finish_back = false;
    int finish_back_target = 0;
    bool ended = false;  // the page was ended through the engine
    bool hold = false;
    bool confirm_cancel = false;
    bool cancel_declined = false;
    HDC offscreen_dc = nullptr;
    HBITMAP offscreen_bitmap = nullptr;
    HGDIOBJ replaced_bitmap = nullptr;
    HIMAGELIST headers[kWizardShapeCount] = {};
    HWND buttons[3] = {};  // Cancel, Back, Next
    HFONT button_font = nullptr;
    LPWSTR texts[kWizardTextCount] = {};
    RECT link_rect{};
};

WizardState& Wizard();

// Replaces a text copy (null leaves none).
void SetWizardText(WizardText which, LPCWSTR text);
void FreeWizardTexts();

// What a page ending with `code` leads to: the next page, or the wizard's
// end with its result.
struct WizardStep {
    bool finished;
    int result;     // when finished
    int next_page;  // otherwise
};
// `jump_target` is reset to 0 when it lies outside the wizard.
WizardStep NextWizardStep(int code, int current, int total, int* jump_target);

// The page procedures of the engine: the intro and finish pages it draws,
// and the frame around an interior page's own procedure.
BOOL CALLBACK WizardIntroProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK WizardFinishProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK WizardInteriorProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace nrvn
