#include "files/rom_image.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/entry_info.h"
#include "posix/file_calls.h"
#include "files/files_result.h"
#include "files/path_resolver.h"
#include "posix/unique_fd.h"

namespace host::files {
namespace {

enum class Content { kProgram, kSound };

struct RomFile {
    std::u16string_view folder;
    std::u16string_view name;
    Content content;
};

// Programs the system starts (the contacts program, the browser, the help
// viewer) and the sounds it plays.
constexpr RomFile kRomFiles[] = {
    {u"Windows", u"Addrbook.exe", Content::kProgram}, {u"Windows", u"iexplore.exe", Content::kProgram},
    {u"Windows", u"peghelp.exe", Content::kProgram},  {u"Windows", u"infbeg.wav", Content::kSound},
    {u"Windows", u"alarm4.wav", Content::kSound},
};

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A tenth of a second of silence: 8 kHz, 8-bit mono PCM.
std::string SilentWave() {
    constexpr uint32_t kRate = 8000, kSamples = kRate / 10;
    std::string wave = "RIFF";
    PutLe(wave, 36 + kSamples, 4);
    wave += "WAVEfmt ";
    PutLe(wave, 16, 4);     // format chunk size
    PutLe(wave, 1, 2);      // PCM
    PutLe(wave, 1, 2);      // mono
    PutLe(wave, kRate, 4);  // sample rate
    PutLe(wave, kRate, 4);  // bytes per second
    PutLe(wave, 1, 2);      // block align
    PutLe(wave, 8, 2);      // bits per sample
    wave += "data";
    PutLe(wave, kSamples, 4);
    wave.append(kSamples, '\x80');
    return wave;
}

// A stand-in program image: the start of an executable, enough for
// programs that only ask whether the file is there.
std::string ProgramImage() { return std::string("MZ", 2) + std::string(62, '\0'); }

DWORD Place(int folder_fd, std::u16string_view name, const std::string& bytes) {
    auto found = LookupName(folder_fd, name);
    if (!found.Ok()) return found.ErrorCode();
    if (*found) return ERROR_SUCCESS;  // there already
    auto host_name = HostName(name);
    if (!host_name.Ok()) return host_name.ErrorCode();
    UniqueFd file =
        posix::OpenAt(folder_fd, host_name->c_str(),
                      posix::kOpenWrite | posix::kOpenCreate | posix::kOpenExclusive | posix::kOpenNoFollow, 0600);
    if (!file.Valid()) return errno == EEXIST ? static_cast<DWORD>(ERROR_SUCCESS) : ErrorFromErrno(errno);
    if (posix::WriteRetrying(file.Get(), bytes.data(), bytes.size()) != static_cast<long>(bytes.size()) ||
        !posix::ChangeMode(file.Get(), kRomMode)) {
        DWORD error = ErrorFromErrno(errno != 0 ? errno : EIO);
        posix::RemoveFileAt(folder_fd, host_name->c_str());
        return error;
    }
    return ERROR_SUCCESS;
}

}  // namespace

DWORD PlaceRomFiles(int root_fd) {
    for (const RomFile& rom : kRomFiles) {
        auto folder_name = LookupName(root_fd, rom.folder);
        if (!folder_name.Ok()) return folder_name.ErrorCode();
        if (!*folder_name) return ERROR_PATH_NOT_FOUND;
        UniqueFd folder = posix::OpenAt(root_fd, (*folder_name)->c_str(), posix::kOpenFolder | posix::kOpenNoFollow);
        if (!folder.Valid()) return ErrorFromErrno(errno);
        std::string bytes = rom.content == Content::kSound ? SilentWave() : ProgramImage();
        if (DWORD error = Place(folder.Get(), rom.name, bytes); error != ERROR_SUCCESS) return error;
    }
    return ERROR_SUCCESS;
}

}  // namespace host::files
