// The C runtime's wide-path stdio on the device's file system. Streams are
// standard FILE*: fread, fwrite, fgetc, fputc, fputs, fseek, ftell, rewind
// and fclose work on them. Text and binary modes are the same on this host:
// no byte is ever translated.
#pragma once

#include "winbase.h"

#ifndef RC_INVOKED  // a resource script sees the constants only
#include <cstdarg>
#include <cstdio>
#endif

// Modes: "r", "w", "a", each with optional "+", "b", "t". NULL with errno set
// (ENOENT, EACCES, EINVAL) and the last error set on failure.
FILE* _wfopen(const WCHAR* filename, const WCHAR* mode);
// Renames a file or folder; the new name must not exist. 0, or -1 with errno.
int _wrename(const WCHAR* oldname, const WCHAR* newname);
// Deletes a file. 0, or -1 with errno.
int _wremove(const WCHAR* path);

// Wide text output. The bytes written are the text in UTF-8, so a text file
// mixing wide and byte output stays one readable encoding.
int fputws(const WCHAR* str, FILE* stream);
// Formats as swprintf does (hostcrt.h), then writes as fputws. Returns the
// units formatted, or -1.
int fwprintf(FILE* stream, const WCHAR* format, ...);
int vfwprintf(FILE* stream, const WCHAR* format, va_list args);

// io.h: translation modes. Both modes pass bytes unchanged on this host, so
// switching only checks the mode.
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
int _setmode(int fd, int mode);
int _fileno(FILE* stream);
