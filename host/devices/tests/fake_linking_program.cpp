// A program that links FakeLinked directly: exits with 1 when the library's
// DllMain ran before WinMain and its instance names it, 2 otherwise.
#include <windows.h>

extern "C" HINSTANCE FakeLinked_Instance();

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    HINSTANCE linked = FakeLinked_Instance();
    if (linked == nullptr) return 2;
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(linked, path, MAX_PATH);
    static const WCHAR kExpected[] = u"\\Windows\\FakeLinked.dll";
    for (int i = 0; i < static_cast<int>(sizeof(kExpected) / sizeof(WCHAR)); ++i)
        if (path[i] != kExpected[i]) return 2;
    return 1;
}
