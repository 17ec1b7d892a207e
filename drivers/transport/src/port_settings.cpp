#include "port_settings.h"

namespace {

// Reads one field of the settings text: a number, or (for the parity
// field) one letter. Returns FALSE when no field is left.
BOOL NextField(LPCWSTR* cursor, BOOL letter, DWORD* number, WCHAR* character) {
    LPCWSTR p = *cursor;
    while (*p == TEXT(' ') || *p == TEXT('\t')) ++p;
    if (*p == 0) return FALSE;
    if (letter) {
        *character = *p++;
    } else {
        WCHAR* end = NULL;
        LONG value = wcstol(p, &end, 10);
        if (end == p) return FALSE;
        *number = static_cast<DWORD>(value);
        p = end;
    }
    *cursor = p;
    return TRUE;
}

void Parse(LPCWSTR text, BcspPortSettings* s) {
    DWORD* numbers[] = {&s->baud, &s->dataBits, NULL, &s->stopBits, &s->flow, &s->unused, &s->control};
    for (int i = 0; i < 7; ++i) {
        if (!NextField(&text, numbers[i] == NULL, numbers[i], &s->parity)) return;
    }
}

}  // namespace

void ParsePortSettings(LPCWSTR text, BcspPortSettings* settings) {
    Parse(BCSP_DEFAULT_SETTINGS, settings);
    if (text != NULL && text[0] != 0) Parse(text, settings);
}

void ApplyPortSettings(const BcspPortSettings& s, DCB* dcb) {
    dcb->BaudRate = s.baud;
    dcb->ByteSize = s.dataBits == 7 ? 7 : 8;
    switch (s.parity) {
        case TEXT('N'):
        case TEXT('n'):
            dcb->Parity = NOPARITY;
            break;
        case TEXT('O'):
        case TEXT('o'):
            dcb->Parity = ODDPARITY;
            break;
        default:
            dcb->Parity = EVENPARITY;
            break;
    }
    dcb->StopBits = s.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fBinary = 1;
    dcb->fParity = 1;
    dcb->fDtrControl = DTR_CONTROL_ENABLE;
    if (s.flow != 0) {
        dcb->fOutxCtsFlow = 1;
        dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
    } else {
        dcb->fOutxCtsFlow = 0;
        dcb->fRtsControl = RTS_CONTROL_ENABLE;
    }
    // A byte received with a parity error becomes a SLIP frame end.
    dcb->ErrorChar = static_cast<char>(0xC0);
}
