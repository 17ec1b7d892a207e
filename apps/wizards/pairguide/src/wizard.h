// Pairguide's main window: a full-screen wizard that draws its own pages
// into an off-screen bitmap and has its own Cancel, Back and Next buttons.
// One Wizard per process, owned by its window from WM_CREATE to WM_DESTROY.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "device_search.h"
#include "markup_renderer.h"
#include "wizard_config.h"

namespace pairguide {

enum class Orientation { kPortrait, kLandscape, kSquare };

// The header band and the heading pictures at 96 dots per inch; `scale`
// times as large above.
constexpr int kBandWidth = 240;
constexpr int kBandHeight = 26;
constexpr int kHeadingHeight = 150;

// The drawing objects of the window, made once.
struct WizardLook {
    int scale = 1;  // 2 above 96 dots per inch
    Orientation orientation = Orientation::kPortrait;
    HFONT titleFont = nullptr;
    HFONT bodyFont = nullptr;
    HFONT buttonFont = nullptr;
    HICON typeIcon = nullptr;
    HICON failureIcon = nullptr;
    HIMAGELIST header = nullptr;   // the band at the page's top, at the screen's scale
    HIMAGELIST heading = nullptr;  // the welcome picture, likewise
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
};

class Wizard {
public:
    Wizard(HINSTANCE instance, const CommandLine& commandLine);
    ~Wizard();
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // The window procedure's work.
    bool Create(HWND hwnd);  // false: the window closes (its box was shown)
    void Destroy();
    void Paint();
    void Command(WORD id, WORD code, HWND control);
    void VerticalScroll(WORD code, WORD position);
    void Activate(LPARAM deviceType);

    void Next();
    void Back();

    // What a test or the painter reads.
    const std::u16string& currentPage() const { return current_; }
    const std::u16string& nextPage() const { return next_; }
    const std::u16string& backPage() const { return back_; }
    const PageTable& pageTable() const { return table_; }
    const wizards::DeviceSearch& search() const { return search_; }
    int scrollPosition() const { return scrollPosition_; }
    int lineHeight() const { return lineHeight_; }
    const RECT& bodyArea() const { return bodyArea_; }

private:
    friend class PagePainter;

    std::u16string String(UINT id) const;
    void Box(UINT textId, UINT icon);
    void CreateLook();
    void CreateChildren();
    void ReadConfiguration();
    std::vector<std::u16string> ConfigLines() const;
    void CreateButtons();
    HIMAGELIST LoadScaledPicture(LPCWSTR name, int width, int height) const;
    void SetButtons();
    void GoTo(const std::u16string& page);
    bool NextFromAction();
    void LoadConfiguredPage();
    void LayoutBody(LPCWSTR text);
    void DrawPage();
    void FailConfiguration(const ConfigProblem& problem);

    HINSTANCE instance_;
    CommandLine commandLine_;
    HWND hwnd_ = nullptr;
    HWND buttons_[3] = {};
    HWND scroll_ = nullptr;
    HWND edit_ = nullptr;
    HWND lines_ = nullptr;
    HWND devices_ = nullptr;
    WizardLook look_;
    bool quorl_ = false;

    std::u16string current_ = kPageIntro;
    std::u16string next_ = kPagePick;
    std::u16string back_ = kPageNone;
    std::u16string action_;
    PageTable table_ = {};
    WCHAR title_[kPageTitleChars] = {};
    wizards::MarkupRenderer renderer_{wizards::MarkupVariant::kReplacing};
    wizards::DeviceSearch search_;

    RECT bodyArea_ = {};
    int lineHeight_ = 1;
    int scrollPosition_ = 0;
    bool scrolling_ = false;
};

// Registers the class "Pairwell!" for `instance`.
ATOM RegisterWizardClass(HINSTANCE instance);
// Creates the wizard's window (visible) for `commandLine`.
HWND CreateWizardWindow(HINSTANCE instance, const CommandLine& commandLine);
// The wizard of a window made by CreateWizardWindow (null once it is gone).
Wizard* WizardOf(HWND hwnd);

}  // namespace pairguide
