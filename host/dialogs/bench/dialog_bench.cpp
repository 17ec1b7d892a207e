// A full repaint of a 240x320 dialog with every standard control painting
// itself, taken as a picture: what a program's dialog costs to draw. The
// target is under 2 ms per repaint in the release build.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "dialogs/template_writer.h"
#include "gdi/gdi_services.h"

namespace {

// A dialog with every standard control, each painted in full, then taken
// as a picture: what a program's dialog costs to draw.
BOOL CALLBACK FormProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    for (const char16_t* item : {u"Phone", u"Headset", u"Laptop", u"Printer", u"Keyboard"}) {
        SendDlgItemMessageW(hwnd, 6, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessageW(hwnd, 4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendDlgItemMessageW(hwnd, 6, LB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(hwnd, 4, CB_SETCURSEL, 0, 0);
    CheckDlgButton(hwnd, 3, BST_CHECKED);
    return TRUE;
}

void BM_DialogWithEveryControl240x320(benchmark::State& state) {
    using host::dialogs::DialogTemplateWriter;
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 150, 170, u"Pairing");
    w.SetFont(8, u"Tahoma");
    w.Add(0x0082, u"Device name:", 1, WS_VISIBLE, 4, 6, 50, 8);
    w.Add(0x0081, u"Pocket PC", 2, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 56, 4, 80, 12);
    w.Add(0x0080, u"Discoverable", 3, WS_VISIBLE | BS_AUTOCHECKBOX, 4, 20, 80, 10);
    w.Add(0x0085, u"", 4, WS_VISIBLE | CBS_DROPDOWNLIST, 4, 34, 60, 60);
    w.Add(0x0080, u"High", 5, WS_VISIBLE | BS_AUTORADIOBUTTON, 70, 34, 40, 10);
    w.Add(0x0083, u"", 6, WS_VISIBLE | WS_BORDER | WS_VSCROLL, 4, 50, 80, 60);
    w.Add(0x0084, u"", 7, WS_VISIBLE, 88, 50, 48, 10);
    w.Add(0x0080, u"Options", 8, WS_VISIBLE | BS_GROUPBOX, 2, 114, 146, 30);
    w.Add(0x0080, u"OK", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON, 20, 150, 40, 14);
    w.Add(0x0080, u"Cancel", IDCANCEL, WS_VISIBLE, 80, 150, 40, 14);
    const std::vector<BYTE> bytes = w.Write();
    std::vector<DWORD> aligned((bytes.size() + 3) / 4);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<BYTE*>(aligned.data()));
    HWND dialog =
        CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()), nullptr, FormProc, 0);
    host::Picture picture;
    host::CaptureWindow(dialog, &picture);  // glyphs cached
    for (auto _ : state) host::CaptureWindow(dialog, &picture);
    DestroyWindow(dialog);
}
BENCHMARK(BM_DialogWithEveryControl240x320)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
