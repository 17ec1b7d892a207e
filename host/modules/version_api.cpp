// Version information of the device's modules: the RT_VERSION resource of
// the module's .res file, found by the module's name as the loader finds
// modules.
#include <windows.h>
#include <winver.h>

#include <cstring>
#include <memory>

#include "core/win_result.h"
#include "modules/module_table.h"
#include "resources/resource_files.h"
#include "resources/version_block.h"

namespace {

// Both file functions go through ReadVersionBlock, which yields either the block's bytes with a
// non-zero length or an error code for the caller to report. The usual order is to ask for the
// size, allocate, copy the block with GetFileVersionInfoW and then query it. VerQueryValueW works
// on the caller's copy alone and does not return to the file.
struct Block {
    std::shared_ptr<const host::resources::ResourceSet> set;  // keeps `data` alive
    const std::vector<uint8_t>* data = nullptr;
    size_t length = 0;
    DWORD error = ERROR_SUCCESS;
};

// The first step that fails sets the error and ends the search, so data and length may be used
// only when error is ERROR_SUCCESS.
Block ReadVersionBlock(LPCWSTR file) {
    Block block;
    if (file == nullptr || *file == 0) {
        block.error = ERROR_INVALID_PARAMETER;
        return block;
    }
    const std::u16string name(file);
    const auto res = host::FindModuleFileWithExtension(name, ".res");
    if (res.empty()) {
        // Without a .res file, a module that exists is told apart from one that does not: the
        // first merely has no version resource.
        block.error = host::FindModuleFile(name).empty() ? ERROR_FILE_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
        return block;
    }
    block.set = host::resources::ReadResourceFile(res);
    if (!block.set) {
        block.error = ERROR_INVALID_DATA;
        return block;
    }
    for (const auto& entry : block.set->entries()) {
        if (entry.type.is_id && entry.type.id == 16) {  // RT_VERSION
            block.data = &entry.data;
            break;
        }
    }
    if (block.data == nullptr) {
        block.error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return block;
    }
    // The length comes from the block itself rather than from the entry's size; 0 means no usable
    // block was recognised.
    block.length = host::resources::VersionBlockLength(block.data->data(), block.data->size());
    if (block.length == 0) block.error = ERROR_INVALID_DATA;
    return block;
}

}  // namespace

// A return of 0 can only mean failure, because a block of length 0 is already turned into an
// error.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle != nullptr) *lpdwHandle = 0;
    const Block block = ReadVersionBlock(lptstrFilename);
    if (block.error != ERROR_SUCCESS) return host::Fail(block.error, DWORD{0});
    return static_cast<DWORD>(block.length);
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (lpData == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    const Block block = ReadVersionBlock(lptstrFilename);
    if (block.error != ERROR_SUCCESS) return host::Fail(block.error);
    if (dwLen < block.length) return host::Fail(ERROR_INSUFFICIENT_BUFFER);
    // Copies the block's length, not dwLen, so the tail of a larger buffer stays as it was.
    std::memcpy(lpData, block.data->data(), block.length);
    return TRUE;
}

// The result points into pBlock and is not a copy: it is valid only as long as the block is and
// must not be freed on its own.
BOOL VerQueryValueW(const void* pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    *lplpBuffer = nullptr;
    if (puLen != nullptr) *puLen = 0;
    // The block carries its own length: the caller's buffer holds at least
    // that much when it came from GetFileVersionInfoW.
    const auto* bytes = static_cast<const uint8_t*>(pBlock);
    uint16_t claimed;
    // Copied out bytewise, as the caller's pointer need not be aligned for a 16-bit read.
    std::memcpy(&claimed, bytes, sizeof(claimed));
    host::resources::VersionValue value;
    if (!host::resources::FindVersionValue(bytes, claimed, lpSubBlock, &value) || value.bytes == 0)
        return host::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    *lplpBuffer = const_cast<uint8_t*>(value.data);
    // Text is counted in characters and binary data in bytes: 20 bytes of text give 10, a 52-byte
    // VS_FIXEDFILEINFO gives 52.
    if (puLen != nullptr) *puLen = static_cast<UINT>(value.text ? value.bytes / 2 : value.bytes);
    return TRUE;
}
