// The C runtime's wide-path stdio. A stream is a standard FILE* over the
// file service's own open (fopencookie), so it obeys the same paths, ROM and
// read-only attributes and sharing modes as CreateFileW; the open is
// registered until fclose.
#include "files/ce_name.h"
#include "files/file_open.h"
#include "files/file_ops.h"

#include <cerrno>
#include <string>

#include "posix/file_calls.h"

namespace host::files {
namespace {

// Heap object behind one FILE*. It owns the opened file, so its deletion is what ends the open.
struct CookieStream {
    OpenedFile file;
};

// The result goes to stdio unchanged; fopencookie takes 0 as end of file and -1 as an error.
ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
    auto* stream = static_cast<CookieStream*>(cookie);
    return posix::ReadRetrying(stream->file.fd.Get(), buffer, size);
}

ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
    auto* stream = static_cast<CookieStream*>(cookie);
    size_t done = 0;
    // A write may take only part of the buffer: if 4 of 10 bytes go out, the next round starts at
    // byte 4 with 6 left. Stopping at 0 as well as at an error keeps the loop from spinning
    // without progress.
    while (done < size) {
        long n = posix::WriteRetrying(stream->file.fd.Get(), buffer + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);  // short count reports the error to stdio
}

// stdio passes the wanted offset in and expects the resulting absolute position in the same
// variable. On failure the variable is left as it was.
int CookieSeek(void* cookie, off64_t* offset, int whence) {
    auto* stream = static_cast<CookieStream*>(cookie);
    int64_t result = posix::SeekWhence(stream->file.fd.Get(), *offset, whence);
    if (result < 0) return -1;
    *offset = result;
    return 0;
}

// Called by stdio from fclose, after buffered output has gone through CookieWrite. The cookie must
// not be used afterwards.
int CookieClose(void* cookie) {
    delete static_cast<CookieStream*>(cookie);
    return 0;
}

// One mode string in two forms: the request for the file service's open, and the mode for
// fopencookie, which no longer has "b" or "t" because bytes are not translated.
struct StreamMode {
    OpenRequest request;
    bool append;
    const char* stdio_mode;
};

// "r", "w", "a" with optional "+", "b", "t" in any order.
bool ParseMode(const WCHAR* mode, StreamMode* out) {
    if (mode == nullptr || mode[0] == 0) return false;
    bool plus = false;
    // The scan starts after the first letter, which the switch below judges. A second letter such
    // as the w in "rw" is therefore rejected.
    for (const WCHAR* m = mode + 1; *m; ++m) {
        if (*m == u'+')
            plus = true;
        else if (*m != u'b' && *m != u't')
            return false;
    }
    DWORD read_write = GENERIC_READ | GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;  // as the runtime opens: denies nobody
    // "r" needs an existing file, "w" creates or empties one, and "a" creates one if needed but
    // keeps its content. Appending has no place in the request, so it travels as a separate flag.
    switch (mode[0]) {
        case u'r':
            *out = {{plus ? read_write : GENERIC_READ, share, OPEN_EXISTING, 0}, false, plus ? "r+" : "r"};
            return true;
        case u'w':
            *out = {{plus ? read_write : GENERIC_WRITE, share, CREATE_ALWAYS, 0}, false, plus ? "w+" : "w"};
            return true;
        case u'a':
            *out = {{plus ? read_write : GENERIC_WRITE, share, OPEN_ALWAYS, 0}, true, plus ? "a+" : "a"};
            return true;
        default:
            return false;
    }
}

// Sets both error channels from one device error and hands back the caller's failure value, so a
// failing call can end in a single return. T comes from that value, which is why null streams are
// passed with a cast.
template <typename T>
T FailCrt(DWORD error, T value) {
    SetLastError(error);
    errno = ErrnoFromError(error);
    return value;
}

// On success neither errno nor the last error is touched.
int ReportCrt(DWORD error) { return error == ERROR_SUCCESS ? 0 : FailCrt(error, -1); }

}  // namespace
}  // namespace host::files

using namespace host::files;

// The mode is checked first, then the path, and only then is the file opened, because an open for
// "w" may already create or empty the file.
FILE* _wfopen(const WCHAR* filename, const WCHAR* mode) {
    StreamMode parsed;
    if (!ParseMode(mode, &parsed)) return FailCrt(ERROR_INVALID_PARAMETER, static_cast<FILE*>(nullptr));
    auto path = ParseDevicePath(filename);
    if (!path.Ok()) return FailCrt(path.ErrorCode(), static_cast<FILE*>(nullptr));
    auto opened = OpenFile(*path, parsed.request);
    if (!opened.Ok()) return FailCrt(opened.ErrorCode(), static_cast<FILE*>(nullptr));
    // CookieWrite does not seek before writing, so the append rule has to sit on the descriptor.
    if (parsed.append) host::posix::SetAppending(opened->fd.Get());
    // Ownership moves from the result to the cookie, and with a successful fopencookie to the
    // stream, whose fclose deletes it.
    auto* cookie = new CookieStream{std::move(*opened)};
    FILE* stream = fopencookie(cookie, parsed.stdio_mode, {CookieRead, CookieWrite, CookieSeek, CookieClose});
    if (stream == nullptr) {
        // Without a stream there will be no CookieClose call, so the cookie must be deleted here
        // or the file would stay open.
        delete cookie;
        return FailCrt(ERROR_NOT_ENOUGH_MEMORY, static_cast<FILE*>(nullptr));
    }
    return stream;
}

// Both paths are parsed before anything is moved. If both are invalid, the error of the old name
// is the one reported.
int _wrename(const WCHAR* oldname, const WCHAR* newname) {
    auto from = ParseDevicePath(oldname);
    if (!from.Ok()) return FailCrt(from.ErrorCode(), -1);
    auto to = ParseDevicePath(newname);
    if (!to.Ok()) return FailCrt(to.ErrorCode(), -1);
    return ReportCrt(MoveEntry(*from, *to));
}

int _wremove(const WCHAR* path) {
    auto parsed = ParseDevicePath(path);
    if (!parsed.Ok()) return FailCrt(parsed.ErrorCode(), -1);
    return ReportCrt(DeleteEntry(*parsed));
}

int fputws(const WCHAR* str, FILE* stream) {
    if (str == nullptr || stream == nullptr) {
        errno = EINVAL;
        return EOF;
    }
    // Each call is converted on its own, so a surrogate pair split over two calls is seen as two
    // lone surrogates. An empty string writes nothing and still counts as success.
    std::string bytes = Utf16ToUtf8Lossy(std::u16string_view(str));
    return fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? 0 : EOF;
}

int vfwprintf(FILE* stream, const WCHAR* format, va_list args) {
    if (stream == nullptr || format == nullptr) {
        errno = EINVAL;
        return -1;
    }
    va_list measure;
    // The arguments are walked twice, once to measure and once to format. A va_list cannot be
    // reused after the first walk, so measuring works on a copy.
    va_copy(measure, args);
    int length = _vscwprintf(format, measure);
    va_end(measure);
    if (length < 0) return -1;
    // One extra unit leaves room for the terminator, which the resize then drops again.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    _vsnwprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    // The result counts UTF-16 units, not bytes written: a single U+00C4 counts as 1 though it
    // takes two bytes in the file.
    return fputws(text.c_str(), stream) == 0 ? length : -1;
}

int fwprintf(FILE* stream, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vfwprintf(stream, format, args);
    va_end(args);
    return n;
}

int _setmode(int fd, int mode) {
    if (mode != _O_TEXT && mode != _O_BINARY) {
        errno = EINVAL;
        return -1;
    }
    (void)fd;
    // The mode is checked but not stored, so the previous mode reported is _O_TEXT even after a
    // call with _O_BINARY.
    return _O_TEXT;
}

// A cookie stream has no descriptor that stdio knows of, so the result may be -1. The usual
// _setmode(_fileno(f), mode) still works because _setmode ignores the descriptor.
int _fileno(FILE* stream) { return fileno(stream); }
