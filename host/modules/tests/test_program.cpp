// A program for the program hosts' tests: it waits until the named event
// of its command line ("EVENT CODE"; "-" for none) is set, then quits its message loop
// with CODE, which becomes its exit code.
#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR lpCmdLine, int) {
    std::u16string line = lpCmdLine != nullptr ? lpCmdLine : u"";
    size_t space = line.find(u' ');
    std::u16string event = line.substr(0, space);
    int code = 0;
    if (space != std::u16string::npos)
        for (char16_t c : line.substr(space + 1))
            if (c >= u'0' && c <= u'9') code = code * 10 + (c - u'0');
    if (!event.empty() && event != u"-") {  // "-": no event to wait for
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        WaitForSingleObject(go, INFINITE);
        CloseHandle(go);
    }
    PostQuitMessage(code);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return static_cast<int>(msg.wParam);
}
