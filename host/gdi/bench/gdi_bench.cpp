// A full repaint of a 240x320 window: background, a header band, twelve list
// rows with a 16x16 icon and a line of text each, a word-wrapped paragraph,
// 3-D edges and two check boxes. The target is under 2 ms per repaint in the
// release build.
#include <benchmark/benchmark.h>
#include <commctrl.h>
#include <windows.h>

#include <string>

namespace {

// Both handles are made by MakeIcons, read by PaintPanel and released at the end of
// BM_FullRepaint240x320, so a paint may only run between those two points.
HIMAGELIST g_icons = nullptr;
HFONT g_bold = nullptr;

void PaintPanel(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    RECT header{0, 0, client.right, 28};
    HBRUSH band = CreateSolidBrush(RGB(16, 132, 208));
    FillRect(dc, &header, band);
    DeleteObject(band);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // The bold font is selected for the header only. Putting the old one back makes the rows and
    // the paragraph use the context's default font.
    HGDIOBJ old_font = SelectObject(dc, g_bold);
    DrawTextW(dc, u"Bluetooth Devices", -1, &header, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SelectObject(dc, old_font);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int i = 0; i < 12; ++i) {
        int y = 32 + i * 18;
        // The four icons repeat down the list, and rows 0, 3, 6 and 9 also draw overlay 1, which
        // MakeIcons ties to image 3.
        ImageList_Draw(g_icons, i % 4, dc, 4, y + 1, ILD_TRANSPARENT | (i % 3 == 0 ? INDEXTOOVERLAYMASK(1) : 0));
        std::u16string name = u"Handheld device " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        RECT row{24, y, client.right - 4, y + 18};
        // DT_NOPREFIX keeps an ampersand in a name literal. The paragraph below leaves the flag
        // out, so "&Bond" goes through the prefix path and draws an underlined B.
        DrawTextW(dc, name.c_str(), -1, &row, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    RECT para{4, 250, client.right - 4, 300};
    DrawTextW(dc, u"Tap a device to connect, or hold it for more choices such as &Bond and Delete.", -1, &para,
              DT_WORDBREAK);
    RECT frame{0, 246, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_TOP);
    RECT check{4, 302, 17, 315};
    DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    RECT radio{120, 302, 133, 315};
    DrawFrameControl(dc, &radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PaintPanel(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void MakeIcons() {
    g_icons = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 4, 4);
    HDC screen = GetDC(nullptr);
    HDC mdc = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, 64, 16);
    HGDIOBJ old = SelectObject(mdc, strip);
    RECT all{0, 0, 64, 16};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(mdc, &all, magenta);
    DeleteObject(magenta);
    // Each disc keeps a one-pixel margin in its 16-pixel cell: for i = 1 it spans x 17 to 31. The
    // magenta left around it becomes the transparent part.
    for (int i = 0; i < 4; ++i) {
        HBRUSH b = CreateSolidBrush(RGB(60 * i, 100, 200 - 40 * i));
        HGDIOBJ ob = SelectObject(mdc, b);
        Ellipse(mdc, i * 16 + 1, 1, i * 16 + 15, 15);
        SelectObject(mdc, ob);
        DeleteObject(b);
    }
    // The strip must leave the memory context before the image list reads it, because a bitmap
    // still selected into a context may not be used there.
    SelectObject(mdc, old);
    ImageList_AddMasked(g_icons, strip, RGB(255, 0, 255));
    ImageList_SetOverlayImage(g_icons, 3, 1);
    DeleteObject(strip);
    DeleteDC(mdc);
    ReleaseDC(nullptr, screen);
    LOGFONTW lf{};
    // A negative height asks for a 12-pixel character height rather than a cell height.
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    g_bold = CreateFontIndirectW(&lf);
}

// The library may enter this function several times while it looks for an iteration count, so the
// window, icons and font are created and released within each call.
void BM_FullRepaint240x320(benchmark::State& state) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PanelProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"GdiBenchPanel";
    RegisterClassW(&wc);
    MakeIcons();
    HWND hwnd = CreateWindowExW(0, u"GdiBenchPanel", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                                nullptr, nullptr);
    UpdateWindow(hwnd);  // glyphs cached, as after a program's first paint
    for (auto _ : state) {
        // TRUE requests a background erase, so the class brush fill is part of the measured time.
        // UpdateWindow then sends WM_PAINT directly, which is why no message loop is needed.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    }
    // The window goes first, since its paint handler uses the icons and the font.
    DestroyWindow(hwnd);
    ImageList_Destroy(g_icons);
    DeleteObject(g_bold);
}
BENCHMARK(BM_FullRepaint240x320)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
