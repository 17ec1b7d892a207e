// Phoneguide: the phone wizard on the platform's wizard sheet. A hidden
// window of class and title "Pairwell!" owns the sheet; its start message
// runs the wizard once, and the program ends when the sheet closes.
#pragma once

#include <windows.h>

#include "device_search.h"
#include "markup_renderer.h"
#include "phone_models.h"

#define WM_PHONEGUIDE_START (WM_USER + 100)     // to the program's own window: run the wizard
#define WM_PHONEGUIDE_ACTIVATE (WM_USER + 101)  // from a second start: bring the wizard forward
static_assert(WM_PHONEGUIDE_START == 1124 && WM_PHONEGUIDE_ACTIVATE == 1125);

namespace phoneguide {

inline constexpr WCHAR kMutexName[] = u"PhoneguideMutex";

// The program's state, kept by its hidden window.
struct Program {
    HINSTANCE instance = nullptr;
    HANDLE mutex = nullptr;
    bool mutexHeld = false;
    bool started = false;  // the wizard ran (or runs): later start messages are not ours
    HWND sheet = nullptr;
    HWND lastFocus = nullptr;

    // Lets a second start through once this one no longer needs to be the only one.
    void ReleaseMutexOnce();
};

// One run of the wizard: what every page shares.
class Wizard {
public:
    explicit Wizard(Program& program);
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // Runs the modal sheet owned by `owner` (the hidden window).
    void Run(HWND owner);

    Program& program() { return program_; }
    int model() const { return model_; }
    const wizards::DeviceSearch& search() const { return search_; }

    // What a page's procedure is given: the wizard and which page it is,
    // and the smaller title font it took where the shared one did not fit.
    struct PageContext {
        Wizard* wizard;
        Page page;
        HFONT fittedTitle = nullptr;
        bool pictureDropped = false;  // the page too short for its picture
    };

private:
    friend class PageProcedure;

    std::u16string String(UINT id) const;
    bool MakeLook();
    void FreeLook();

    Program& program_;
    int model_ = kFirstChoice;
    HFONT titleFonts_[2] = {};
    HICON icon_ = nullptr;
    HBITMAP picture_ = nullptr;
    wizards::MarkupRenderer renderer_{wizards::MarkupVariant::kAppending};
    wizards::DeviceSearch search_;
    PageContext contexts_[kPageCount] = {};
};

// The hidden window's class ("Pairwell!") for `instance`.
ATOM RegisterPhoneguideClass(HINSTANCE instance);
// The hidden window of `program` (not yet shown; its start message not posted).
HWND CreatePhoneguideWindow(Program& program);
// The whole program: one instance, the hidden window, the message loop.
int RunPhoneguide(HINSTANCE instance);

}  // namespace phoneguide
