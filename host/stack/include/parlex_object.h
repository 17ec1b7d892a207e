// SObject: the root of the message-class library's classes (and of the
// classes that callers derive from it, such as state machines and their
// events). Four virtual operations, in this order: the destructor,
// GetKind, IsA and GetName.
#pragma once

#include <windows.h>

// IsA reads the class name into a buffer of this many characters.
#define PARLEX_CLASS_NAME_MAX 50

// Results of the library besides the archive's own codes (8001-8006).
#define PARLEX_ERR_INVALID_DATA ERROR_INVALID_DATA  // bytes that are not a valid message
#define PARLEX_ERR_NO_MEMORY ERROR_NOT_ENOUGH_MEMORY

class __declspec(dllexport) SObject {
public:
    SObject() = default;
    virtual ~SObject();

    // 0 for every class of the library.
    virtual DWORD GetKind() const;
    // 1 when the class name (read into a PARLEX_CLASS_NAME_MAX buffer)
    // equals pszName exactly, case-sensitive; else 0.
    virtual BOOL IsA(LPCWSTR pszName) const;
    // Copies the class name, at most cchBuffer - 1 characters, terminated;
    // returns the characters copied (0 without a buffer).
    virtual DWORD GetName(LPWSTR pszBuffer, DWORD cchBuffer) const;

    // The same operation under the name the message classes' callers use.
    DWORD GetClassNameW(LPWSTR pszBuffer, DWORD cchBuffer) const { return GetName(pszBuffer, cchBuffer); }

protected:
    // Copies a class name for GetName overrides.
    static DWORD CopyClassName(LPCWSTR pszName, LPWSTR pszBuffer, DWORD cchBuffer);
};

// Declares GetName for a class of the library that names itself.
#define PARLEX_DECLARE_NAME() DWORD GetName(LPWSTR pszBuffer, DWORD cchBuffer) const override
#define PARLEX_DEFINE_NAME(Class)                                   \
    DWORD Class::GetName(LPWSTR pszBuffer, DWORD cchBuffer) const { \
        return CopyClassName(u"" #Class, pszBuffer, cchBuffer);     \
    }
