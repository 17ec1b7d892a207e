// Phoneguide's entry: it takes no command line.
#include <windows.h>

#include "phoneguide.h"

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    return phoneguide::RunPhoneguide(instance);
}
