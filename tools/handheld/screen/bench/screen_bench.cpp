// From a tap to the frame that shows its effect, as the page goes through
// it: the tap posted as input, the state's long poll woken by the new frame,
// the frame's PNG fetched. A program's window fills the 240x320 screen and
// changes colour when the stylus goes down on it; each iteration taps it
// and stops the clock when a fetched PNG shows the new colour. Reports the
// median and the 90th percentile of the iterations, in milliseconds.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "screen/screen_server.h"

namespace {

constexpr COLORREF kColors[] = {RGB(0, 0, 255), RGB(0, 160, 0)};
std::atomic<int> g_color{0};

LRESULT CALLBACK Tapped(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            g_color = 1 - g_color;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH brush = CreateSolidBrush(kColors[g_color]);
            FillRect(dc, &ps.rcPaint, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The pixel at (x, y) of a PNG, 0x00RRGGBB; -1 when it does not decode.
long PixelOf(const std::string& png, int x, int y) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return -1;
    if (x >= static_cast<int>(image.width) || y >= static_cast<int>(image.height)) return -1;
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3];
    return (long{p[0]} << 16) | (long{p[1]} << 8) | p[2];
}

long PixelOf(COLORREF c) { return (long{GetRValue(c)} << 16) | (long{GetGValue(c)} << 8) | GetBValue(c); }

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

void BM_TapToFrame(benchmark::State& state) {
    host_testing::ScopedScreen screen(240, 320);
    host_testing::UiThread ui(u"tapbench.exe");
    HWND window = ui.Call([] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Tapped;
        wc.lpszClassName = u"TapBenchWindow";
        RegisterClassW(&wc);
        return CreateWindowExW(0, u"TapBenchWindow", u"tap", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                               nullptr, nullptr);
    });
    handheld::screen::ScreenFrames frames;
    handheld::screen::TouchPanel panel;
    handheld::screen::ScreenServer server(&frames, &panel);
    std::string error;
    if (!server.Start(0, &error)) return state.SkipWithError(error.c_str());
    const std::string address = server.Address();
    const std::string base = address.substr(address.find('/', 7));
    httplib::Client page("127.0.0.1", server.port());
    page.set_keep_alive(true);
    page.set_tcp_nodelay(true);
    httplib::Client input("127.0.0.1", server.port());
    input.set_keep_alive(true);
    input.set_tcp_nodelay(true);

    uint64_t seen = 0;
    // What the page knows: the newest frame, fetched.
    auto follow = [&](long want) {
        for (int tries = 0; tries < 1000; ++tries) {
            auto st = page.Get(base + "state?since=" + std::to_string(seen));
            if (!st || st->status != 200) return false;
            seen = std::stoull(st->body.substr(st->body.find(':') + 1));
            auto png = page.Get(base + "frame.png?n=" + std::to_string(seen));
            if (!png || png->status != 200) return false;
            if (PixelOf(png->body, 120, 160) == want) return true;
        }
        return false;
    };
    if (!follow(PixelOf(kColors[g_color]))) return state.SkipWithError("the window never showed");

    std::vector<double> latencies;
    for (auto _ : state) {
        const long want = PixelOf(kColors[1 - g_color]);
        auto start = std::chrono::steady_clock::now();
        auto sent = input.Post(base + "input", "down 120 160\nup 120 160\n", "text/plain");
        if (!sent || sent->status != 200) return state.SkipWithError("the tap was refused");
        if (!follow(want)) return state.SkipWithError("the tap's frame never came");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = Percentile(latencies, 0.5);
    state.counters["p90_ms"] = Percentile(latencies, 0.9);
    ui.Run([&] { DestroyWindow(window); });
}
BENCHMARK(BM_TapToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
