// SString: a heap-allocated UTF-16 string. The empty string has no buffer;
// a string whose buffer holds no characters is a different, non-empty value
// (it compares equal to another such string, while the empty string equals
// nothing). 8-bit text converts with code page 1252, one byte per character.
// Not thread-safe.
#pragma once

#include <windows.h>

class SArchive;

class SString {
public:
    // Longest string held: its byte count still fits the serialised u32.
    static constexpr DWORD kMaxLength = 0x7FFFFFFE;
    // Largest formatted text; longer output is cut.
    static constexpr int kFormatLimit = 1024;

    SString();
    SString(LPCSTR pszText);   // 8-bit text; null gives the empty string
    SString(LPCWSTR pszText);  // null gives the empty string
    SString(const SString& other);
    virtual ~SString();

    // Replaces the text with cch characters of pSource (8-bit text converted
    // when fMultiByte, else WCHARs), zero-filled and terminated; the length is
    // cch. A null source, or a failed allocation, leaves the string empty.
    void Set(LPCVOID pSource, DWORD cch, BOOL fMultiByte);

    // A null text leaves the string unchanged; a single character makes a
    // one-character string; assigning an empty SString empties the target.
    SString& operator=(LPCWSTR pszText);
    SString& operator=(const SString& other);
    SString& operator=(LPCSTR pszText);
    SString& operator=(CHAR ch);
    SString& operator=(WCHAR ch);

    // True when both sides have text and the texts are equal up to their NUL.
    bool operator==(const SString& other) const;
    bool operator==(LPCWSTR pszText) const;

    // Appends; a null text changes nothing; a failed allocation empties.
    SString& operator+=(LPCWSTR pszText);

    // When n exceeds the length: drops the text and gives n + 1 zeroed
    // characters with length n. Otherwise returns the current buffer as is.
    LPWSTR GetBuffer(int n);
    // Recounts up to the first NUL (within the buffer), cuts to n when n is
    // not negative and smaller, and shrinks the buffer to fit; a length of 0
    // leaves the string empty.
    void ReleaseBuffer(int n = -1);

    // Platform formatting ("%s" is wide text), cut at kFormatLimit characters.
    void Format(LPCWSTR pszFormat, ...);

    // Slices; negative arguments count as 0, counts are cut at the end, a
    // zero-length result is the empty string, the whole string is a copy.
    SString Mid(int nStart, int nCount) const;
    SString Mid(int nStart) const;
    SString Left(int n) const;

    // u32 byte count (length x 2; 0 for the empty string), then the UTF-16LE
    // characters without NUL. Results are 0 or an archive error.
    DWORD Serialize(SArchive& ar) const;
    // Replaces the text with exactly the characters read. A count that is
    // odd or exceeds what the archive holds is refused and the string is left
    // unchanged (ERROR_INVALID_DATA or ARC_ERR_END_OF_BUFFER).
    DWORD Deserialize(SArchive& ar);

    DWORD GetLength() const { return m_cchLength; }
    BOOL IsEmpty() const { return m_pszBuffer == nullptr; }
    operator LPCWSTR() const { return m_pszBuffer; }  // null for the empty string

private:
    void Free();
    BOOL Allocate(DWORD cch);  // cch + 1 zeroed characters; empty on failure
    void Swap(SString& other);

    LPWSTR m_pszBuffer;  // owned, NUL-terminated; null for the empty string
    DWORD m_cchLength;   // characters without the NUL
};

// vtable, buffer, length.
static_assert(sizeof(SString) == 3 * sizeof(void*));
