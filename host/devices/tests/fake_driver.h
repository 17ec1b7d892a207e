// Shared between the fake driver module and its tests.
#pragma once

#include <windows.h>

#include <atomic>

constexpr DWORD kFakeEcho = 1;
constexpr DWORD kFakeBlock = 2;
constexpr DWORD kFakeWhoCalls = 3;

struct FakeDriverState {
    std::atomic<int> attach_count{0}, detach_count{0};
    std::atomic<int> init_count{0}, deinit_count{0}, open_count{0}, close_count{0}, preclose_count{0};
    std::atomic<int> blocked{0}, violations{0};
    std::atomic<int> live{0};  // instances between a successful Init and Deinit
    std::atomic<bool> fail_init{false}, fail_attach{false}, refuse_open{false};
    DWORD last_access = 0;
    WCHAR active_key[128] = {};
};

using FakeDriverStateFn = FakeDriverState* (*)();
