/*
 * Lets an object copy out its class name and be tested against one; IsA needs an exact match with
 * what GetName reports.
 */
#include "parlex_object.h"

SObject::~SObject() = default;

DWORD SObject::GetKind() const { return 0; }

BOOL SObject::IsA(LPCWSTR pszName) const {
    if (pszName == nullptr) return FALSE;
    WCHAR szName[PARLEX_CLASS_NAME_MAX];
    GetName(szName, PARLEX_CLASS_NAME_MAX);
    return wcscmp(szName, pszName) == 0 ? TRUE : FALSE;
}

DWORD SObject::GetName(LPWSTR pszBuffer, DWORD cchBuffer) const {
    return CopyClassName(u"SObject", pszBuffer, cchBuffer);
}

DWORD SObject::CopyClassName(LPCWSTR pszName, LPWSTR pszBuffer, DWORD cchBuffer) {
    if (pszBuffer == nullptr || cchBuffer == 0) return 0;
    DWORD cch = 0;
    // One place is kept for the terminator: a buffer of 4 receives "SOb" and the result is 3.
    while (cch + 1 < cchBuffer && pszName[cch] != 0) {
        pszBuffer[cch] = pszName[cch];
        ++cch;
    }
    pszBuffer[cch] = 0;
    return cch;
}
