// SDP data elements in the standard encoding: a header byte (type in the
// upper five bits, size index in the lower three), a big-endian length for
// size indexes 5-7, then the big-endian value.
#include <algorithm>
#include <cstring>
#include <new>

#include "archive_io.h"
#include "parlex_sdp.h"
#include "utf8.h"

// Stores, loads and deep-copies SDP data elements through one archive object that works in either
// direction. On storing, Serialize writes the header and any length from the virtual size queries,
// then StoreValue writes the value. On loading, the header byte picks the class, LoadAfterHeader
// checks the size index and length, and LoadValue reads the value. Sequences recurse through
// CreateNested with a depth counter and own clones of what is appended to them. The length goes
// out before the value, so a type's GetDataSize, GetSizeIndex and StoreValue must agree.
PARLEX_DEFINE_NAME(CSdpDataElement)
PARLEX_DEFINE_NAME(CSdpDataElementNil)
PARLEX_DEFINE_NAME(CSdpDataElementUnsignedInteger)
PARLEX_DEFINE_NAME(CSdpDataElementSignedInteger)
PARLEX_DEFINE_NAME(CSdpDataElementUuid)
PARLEX_DEFINE_NAME(CSdpDataElementBoolean)
PARLEX_DEFINE_NAME(CSdpDataElementText)
PARLEX_DEFINE_NAME(CSdpDataElementUrl)
PARLEX_DEFINE_NAME(CSdpDataElementSequence)
PARLEX_DEFINE_NAME(CSdpDataElementAlternative)

namespace {

// Value bytes of the fixed size indexes 0-4.
constexpr DWORD kFixedSizes[5] = {1, 2, 4, 8, 16};
// Length bytes of the size indexes 5-7.
DWORD LengthBytes(BYTE bSizeIndex) { return bSizeIndex == 5 ? 1 : bSizeIndex == 6 ? 2 : bSizeIndex == 7 ? 4 : 0; }

// Takes the narrowest length field that holds cbValue, but none narrower than bPreferred; a higher
// index means a wider field, so max is enough. 300 bytes with preference 5 give 6, and 10 bytes
// with preference 6 stay at 6.
BYTE VariableSizeIndex(DWORD cbValue, BYTE bPreferred) {
    BYTE bNeeded = cbValue <= 0xFF ? 5 : cbValue <= 0xFFFF ? 6 : 7;
    return std::max(bNeeded, bPreferred);
}

// Which size indexes a type may use.
bool SizeIndexAllowed(BYTE bType, BYTE bSizeIndex) {
    // Types outside these cases end in false, which matters because five header bits can hold
    // values up to 31.
    switch (bType) {
        case SDP_TYPE_NIL:
        case SDP_TYPE_BOOLEAN:
            return bSizeIndex == 0;
        case SDP_TYPE_UINT:
        case SDP_TYPE_INT:
            return bSizeIndex <= 4;
        case SDP_TYPE_UUID:
            // 2, 4 or 16 bytes. The UUID LoadValue treats whatever is neither 16 nor 4 as 2 bytes,
            // so it depends on the other sizes being refused here.
            return bSizeIndex == 1 || bSizeIndex == 2 || bSizeIndex == 4;
        case SDP_TYPE_TEXT:
        case SDP_TYPE_SEQUENCE:
        case SDP_TYPE_ALTERNATIVE:
        case SDP_TYPE_URL:
            return bSizeIndex >= 5;
    }
    return false;
}

// T must be the object's real class, which is why the derived classes override Clone themselves:
// through an inherited Clone an alternative would be copied as a plain sequence.
template <typename T>
CSdpDataElement* CloneOf(const T& element) {
    return new (std::nothrow) T(element);
}

}  // namespace

// ---- The base (also the nil element) ------------------------------------------

CSdpDataElement::CSdpDataElement() = default;

// These defaults make the base encode as nil: one header byte with size index 0 and nothing after
// it.
BYTE CSdpDataElement::GetType() const { return SDP_TYPE_NIL; }
DWORD CSdpDataElement::GetDataSize() const { return 0; }
BYTE CSdpDataElement::GetSizeIndex() const { return 0; }
CSdpDataElement* CSdpDataElement::Clone() const { return new (std::nothrow) CSdpDataElementNil; }
CSdpDataElement* CSdpDataElementNil::Clone() const { return new (std::nothrow) CSdpDataElementNil; }

// Text of 5 bytes takes 1 + 1 + 5 = 7; a 4-byte integer has no length field and takes 1 + 4 = 5.
// Enclosing sequences and records add up these sizes for their own length fields.
DWORD CSdpDataElement::GetEncodedSize() const { return 1 + LengthBytes(GetSizeIndex()) + GetDataSize(); }

// When loading, the byte read replaces bHeader and the element fills itself in place, so the input
// must be of this object's own type. CreateFromArchive is the way in when the type is not known
// beforehand.
DWORD CSdpDataElement::Serialize(SArchive& ar) {
    BYTE bHeader = GetHeader();
    PARLEX_TRY(parlex::Byte(ar, bHeader));
    if (!ar.IsStoring()) return LoadAfterHeader(ar, bHeader, 0);
    // Fixed-size types get 0 here and write no length field.
    if (DWORD cbLength = LengthBytes(GetSizeIndex())) {
        ULONGLONG cbValue = GetDataSize();
        PARLEX_TRY(parlex::BigEndian(ar, cbValue, cbLength));
    }
    return StoreValue(ar);
}

// The header byte has already been consumed by the caller. 0x35, for example, splits into type 6
// and size index 5, so one length byte follows.
DWORD CSdpDataElement::LoadAfterHeader(SArchive& ar, BYTE bHeader, DWORD dwDepth) {
    BYTE bType = bHeader >> 3;
    BYTE bSizeIndex = bHeader & 7;
    // Must come before the kFixedSizes lookup: size indexes 5-7 go to the length branch, so the
    // table is indexed with 0-4 only.
    if (bType != GetType() || !SizeIndexAllowed(bType, bSizeIndex)) return PARLEX_ERR_INVALID_DATA;
    DWORD cbValue = 0;
    if (DWORD cbLength = LengthBytes(bSizeIndex)) {
        ULONGLONG length = 0;
        PARLEX_TRY(parlex::BigEndian(ar, length, cbLength));
        // At most four length bytes were read, so the cast loses nothing.
        cbValue = static_cast<DWORD>(length);
    } else if (bType != SDP_TYPE_NIL) {
        // Nil stays out of this lookup, since its size index 0 would otherwise ask for one value
        // byte.
        cbValue = kFixedSizes[bSizeIndex];
    }
    // Checked before LoadValue runs, because the text version allocates cbValue bytes before it
    // reads.
    PARLEX_TRY(parlex::Available(ar, cbValue));
    return LoadValue(ar, bSizeIndex, cbValue, dwDepth);
}

DWORD CSdpDataElement::LoadValue(SArchive&, BYTE, DWORD, DWORD) { return 0; }
DWORD CSdpDataElement::StoreValue(SArchive&) const { return 0; }

// Null means either an unknown type or a failed allocation; CreateNested tells the two apart by
// the type number.
CSdpDataElement* CSdpDataElement::CreateForType(BYTE bType) {
    switch (bType) {
        case SDP_TYPE_NIL:
            return new (std::nothrow) CSdpDataElementNil;
        case SDP_TYPE_UINT:
            return new (std::nothrow) CSdpDataElementUnsignedInteger;
        case SDP_TYPE_INT:
            return new (std::nothrow) CSdpDataElementSignedInteger;
        case SDP_TYPE_UUID:
            return new (std::nothrow) CSdpDataElementUuid;
        case SDP_TYPE_TEXT:
            return new (std::nothrow) CSdpDataElementText;
        case SDP_TYPE_BOOLEAN:
            return new (std::nothrow) CSdpDataElementBoolean;
        case SDP_TYPE_SEQUENCE:
            return new (std::nothrow) CSdpDataElementSequence;
        case SDP_TYPE_ALTERNATIVE:
            return new (std::nothrow) CSdpDataElementAlternative;
        case SDP_TYPE_URL:
            return new (std::nothrow) CSdpDataElementUrl;
    }
    return nullptr;
}

// On success the caller owns *ppElement; on failure it stays null and a half-loaded element is
// freed here. Sequences call this for each child, with a depth one above their own.
DWORD CSdpDataElement::CreateNested(SArchive& ar, DWORD dwDepth, CSdpDataElement** ppElement) {
    *ppElement = nullptr;
    // Bounds the recursion between this method and the sequence's LoadValue, so deeply nested
    // input cannot exhaust the stack. The outermost element has depth 0.
    if (dwDepth > SDP_MAX_NESTING) return PARLEX_ERR_INVALID_DATA;
    BYTE bHeader = 0;
    PARLEX_TRY(parlex::Byte(ar, bHeader));
    CSdpDataElement* pElement = CreateForType(bHeader >> 3);
    // The types up to SDP_TYPE_URL have a class, so a null for one of them can only be a failed
    // allocation.
    if (pElement == nullptr) return (bHeader >> 3) <= SDP_TYPE_URL ? PARLEX_ERR_NO_MEMORY : PARLEX_ERR_INVALID_DATA;
    DWORD result = pElement->LoadAfterHeader(ar, bHeader, dwDepth);
    if (result != 0) {
        delete pElement;
        return result;
    }
    *ppElement = pElement;
    return 0;
}

// Works on a loading archive only, because there is no element yet that could be stored.
DWORD CSdpDataElement::CreateFromArchive(SArchive& ar, CSdpDataElement** ppElement) {
    if (ppElement == nullptr) return ERROR_INVALID_PARAMETER;
    if (ar.IsStoring()) {
        *ppElement = nullptr;
        return ARC_ERR_READ_ONLY;
    }
    return CreateNested(ar, 0, ppElement);
}

// ---- Integers ------------------------------------------------------------------

CSdpDataElementUnsignedInteger::CSdpDataElementUnsignedInteger() : m_cbValue(1), m_abValue{} {}

// The position in the table is the size index: 4 bytes are found at position 2. This needs
// m_cbValue to be 1, 2, 4, 8 or 16, which the setters and LoadValue keep to.
BYTE CSdpDataElementUnsignedInteger::GetSizeIndex() const {
    return static_cast<BYTE>(std::find(kFixedSizes, kFixedSizes + 5, m_cbValue) - kFixedSizes);
}

CSdpDataElement* CSdpDataElementUnsignedInteger::Clone() const { return CloneOf(*this); }
CSdpDataElement* CSdpDataElementSignedInteger::Clone() const { return CloneOf(*this); }

// The value sits at the front of m_abValue, most significant byte first, with zeros behind it.
// 0x1234 with cb 2 is shifted by 8 and then by 0, giving 12 34. Bits above cb bytes are dropped,
// and cb must not exceed 8 or the shift would reach past the 64-bit value.
void CSdpDataElementUnsignedInteger::SetBigEndian(ULONGLONG ullValue, BYTE cb) {
    memset(m_abValue, 0, sizeof(m_abValue));
    m_cbValue = cb;
    for (BYTE i = 0; i < cb; ++i) m_abValue[i] = static_cast<BYTE>(ullValue >> (8 * (cb - 1 - i)));
}

void CSdpDataElementUnsignedInteger::SetByte(BYTE bValue) { SetBigEndian(bValue, 1); }
void CSdpDataElementUnsignedInteger::SetByte2(WORD wValue) { SetBigEndian(wValue, 2); }
void CSdpDataElementUnsignedInteger::SetByte4(DWORD dwValue) { SetBigEndian(dwValue, 4); }
void CSdpDataElementUnsignedInteger::SetByte8(ULONGLONG ullValue) { SetBigEndian(ullValue, 8); }

// The 16 bytes must already be in wire order, since they are copied as they stand.
void CSdpDataElementUnsignedInteger::SetByte16(const BYTE abValue[16]) {
    m_cbValue = 16;
    memcpy(m_abValue, abValue, 16);
}

// A 16-byte value yields its low 64 bits: the loop starts at byte 8 and leaves out the upper half.
// Shorter values are read from byte 0.
ULONGLONG CSdpDataElementUnsignedInteger::GetValue() const {
    ULONGLONG value = 0;
    for (BYTE i = m_cbValue > 8 ? m_cbValue - 8 : 0; i < m_cbValue; ++i) value = (value << 8) | m_abValue[i];
    return value;
}

// SizeIndexAllowed has limited cbValue to at most 16, the size of ab. Reading into ab first keeps
// the old value if the read fails.
DWORD CSdpDataElementUnsignedInteger::LoadValue(SArchive& ar, BYTE, DWORD cbValue, DWORD) {
    BYTE ab[16];
    PARLEX_TRY(parlex::Bytes(ar, ab, cbValue));
    memset(m_abValue, 0, sizeof(m_abValue));
    memcpy(m_abValue, ab, cbValue);
    m_cbValue = static_cast<BYTE>(cbValue);
    return 0;
}

// The archive helper takes a writable buffer because it also serves loading, so a const method has
// to hand it a copy.
DWORD CSdpDataElementUnsignedInteger::StoreValue(SArchive& ar) const {
    BYTE ab[16];
    memcpy(ab, m_abValue, sizeof(ab));
    return parlex::Bytes(ar, ab, m_cbValue);
}

// Sizes other than 1, 2 and 4 become 8, including 16. Narrowing keeps the low bytes, so -2 in one
// byte is stored as 0xFE.
void CSdpDataElementSignedInteger::SetSigned(LONGLONG llValue, BYTE cbSize) {
    if (cbSize != 1 && cbSize != 2 && cbSize != 4) cbSize = 8;
    SetBigEndian(static_cast<ULONGLONG>(llValue), cbSize);
}

// Extends the sign from the stored width. One byte 0xFE has bits = 8 and its top bit set, so all
// bits from 8 upward are set and the result is -2.
LONGLONG CSdpDataElementSignedInteger::GetSignedValue() const {
    ULONGLONG value = GetValue();
    DWORD bits = 8 * std::min<DWORD>(m_cbValue, 8);
    // A full 64-bit value already has its sign in place, and shifting by 64 would be undefined.
    if (bits < 64 && (value >> (bits - 1)) != 0) value |= ~0ULL << bits;
    return static_cast<LONGLONG>(value);
}

// ---- UUIDs and booleans --------------------------------------------------------

BYTE CSdpDataElementUuid::GetSizeIndex() const { return m_uuid.GetSize() == 2 ? 1 : m_uuid.GetSize() == 4 ? 2 : 4; }
CSdpDataElement* CSdpDataElementUuid::Clone() const { return CloneOf(*this); }

DWORD CSdpDataElementUuid::LoadValue(SArchive& ar, BYTE, DWORD cbValue, DWORD) {
    BYTE ab[16];
    PARLEX_TRY(parlex::Bytes(ar, ab, cbValue));
    if (cbValue == 16)
        m_uuid.SetUuid128(ab);
    else if (cbValue == 4)
        m_uuid.SetUuid32((ab[0] << 24) | (ab[1] << 16) | (ab[2] << 8) | ab[3]);
    else
        m_uuid.SetUuid16(static_cast<WORD>((ab[0] << 8) | ab[1]));
    return 0;
}

// The tail expression picks the short form out of the 128-bit one: a 2-byte UUID lies at bytes 2
// and 3, a 4-byte one at bytes 0 to 3.
DWORD CSdpDataElementUuid::StoreValue(SArchive& ar) const {
    BYTE ab[16];
    m_uuid.GetUuid128(ab);
    if (m_uuid.GetSize() == 16) return parlex::Bytes(ar, ab, 16);
    // The short forms are the first 32 bits of the full value.
    return parlex::Bytes(ar, ab + 4 - m_uuid.GetSize(), m_uuid.GetSize());
}

CSdpDataElement* CSdpDataElementBoolean::Clone() const { return CloneOf(*this); }

DWORD CSdpDataElementBoolean::LoadValue(SArchive& ar, BYTE, DWORD, DWORD) { return parlex::Flag(ar, m_fValue); }

DWORD CSdpDataElementBoolean::StoreValue(SArchive& ar) const {
    BOOL f = m_fValue;
    return parlex::Flag(ar, f);
}

// ---- Text and URLs -------------------------------------------------------------

CSdpDataElementText::CSdpDataElementText() : m_bSizeIndex(5) {}

CSdpDataElementText::CSdpDataElementText(LPCWSTR pszText) : m_bSizeIndex(5) { SetText(pszText); }

// m_bSizeIndex is only a lower limit. An element loaded with a wide length field is stored with
// that width again, and longer text moves to a wider one.
BYTE CSdpDataElementText::GetSizeIndex() const { return VariableSizeIndex(GetDataSize(), m_bSizeIndex); }
CSdpDataElement* CSdpDataElementText::Clone() const { return CloneOf(*this); }
CSdpDataElement* CSdpDataElementUrl::Clone() const { return CloneOf(*this); }

// Null clears the text. Longer text is cut at 0xFFFF bytes, the limit above which SetBytes would
// refuse it.
void CSdpDataElementText::SetText(LPCWSTR pszText) {
    std::string text = pszText != nullptr ? parlex::WideToUtf8(pszText, wcslen(pszText)) : std::string();
    SetBytes(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(std::min<size_t>(text.size(), 0xFFFF)));
}

// Refused input leaves the old content in place; null with length 0 clears it. m_wide is decoded
// again on each change so that it matches m_bytes, though it ends at the first NUL while m_bytes
// keeps what follows.
BOOL CSdpDataElementText::SetBytes(const BYTE* pb, DWORD cb) {
    if (cb > 0xFFFF || (pb == nullptr && cb != 0)) return FALSE;
    m_bytes.assign(pb, pb + cb);
    m_wide = parlex::Utf8ToWide(m_bytes.data(), m_bytes.size());
    return TRUE;
}

DWORD CSdpDataElementText::LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD) {
    std::vector<BYTE> bytes(cbValue);
    PARLEX_TRY(parlex::Bytes(ar, bytes.data(), cbValue));
    // Swapped in only after the read succeeded, so a failed load keeps the old text.
    m_bytes.swap(bytes);
    m_wide = parlex::Utf8ToWide(m_bytes.data(), m_bytes.size());
    m_bSizeIndex = bSizeIndex;
    return 0;
}

DWORD CSdpDataElementText::StoreValue(SArchive& ar) const {
    // The cast is for the helper's two-way signature; a storing archive only reads the bytes.
    return parlex::Bytes(ar, const_cast<BYTE*>(m_bytes.data()), GetDataSize());
}

// ---- Sequences and alternatives ------------------------------------------------

CSdpDataElementSequence::CSdpDataElementSequence() : m_bSizeIndex(5) {}

// The element list is not copied by pointer, which would leave two owners; it starts empty and
// CopyFrom fills it with clones. Nested sequences come through here again, so the copy is deep.
CSdpDataElementSequence::CSdpDataElementSequence(const CSdpDataElementSequence& other)
    : CSdpDataElement(other), m_bSizeIndex(other.m_bSizeIndex) {
    CopyFrom(other);
}

CSdpDataElementSequence& CSdpDataElementSequence::operator=(const CSdpDataElementSequence& other) {
    // CopyFrom empties this sequence first, so assigning an object to itself would lose its
    // children.
    if (this != &other) {
        m_bSizeIndex = other.m_bSizeIndex;
        CopyFrom(other);
    }
    return *this;
}

CSdpDataElementSequence::~CSdpDataElementSequence() { RemoveAll(); }

CSdpDataElement* CSdpDataElementSequence::Clone() const { return CloneOf(*this); }

CSdpDataElement* CSdpDataElementAlternative::Clone() const { return CloneOf(*this); }

// The list holds bare pointers, so the elements are deleted before the nodes that lead to them.
void CSdpDataElementSequence::RemoveAll() {
    for (auto* pNode = m_elements.GetHead(); pNode != nullptr; pNode = pNode->next) delete pNode->value;
    m_elements.RemoveAll();
}

DWORD CSdpDataElementSequence::CopyFrom(const CSdpDataElementSequence& other) {
    RemoveAll();
    for (auto* pNode = other.m_elements.GetHead(); pNode != nullptr; pNode = pNode->next)
        PARLEX_TRY(AppendElement(pNode->value));
    return 0;
}

// Counts the children with their own headers: a 2-byte UUID (3) and a 1-byte integer (2) give 5.
// Nested sequences are summed recursively on each call.
DWORD CSdpDataElementSequence::GetDataSize() const {
    DWORD cb = 0;
    for (auto* pNode = m_elements.GetHead(); pNode != nullptr; pNode = pNode->next)
        cb += pNode->value->GetEncodedSize();
    return cb;
}

// Appending can widen the header: 255 value bytes fit size index 5, 256 move it to 6.
BYTE CSdpDataElementSequence::GetSizeIndex() const { return VariableSizeIndex(GetDataSize(), m_bSizeIndex); }

// The caller keeps its list and elements. It must not pass this sequence's own list, which is
// emptied before copying starts.
DWORD CSdpDataElementSequence::SetSequence(SListToPointer<CSdpDataElement>& elements) {
    RemoveAll();
    for (auto* pNode = elements.GetHead(); pNode != nullptr; pNode = pNode->next)
        PARLEX_TRY(AppendElement(pNode->value));
    return 0;
}

// Adds the whole sequence as one nested element; its children are not merged into this one.
DWORD CSdpDataElementSequence::AppendSequence(const CSdpDataElementSequence* pSequence) {
    return AppendElement(pSequence);
}

// Stores a clone, so the caller keeps pElement. The clone is complete before it joins the list, so
// a sequence can even be appended to itself.
DWORD CSdpDataElementSequence::AppendElement(const CSdpDataElement* pElement) {
    if (pElement == nullptr) return ERROR_INVALID_PARAMETER;
    CSdpDataElement* pCopy = pElement->Clone();
    if (pCopy == nullptr) return PARLEX_ERR_NO_MEMORY;
    if (m_elements.AddTail(pCopy) == nullptr) {
        delete pCopy;
        return PARLEX_ERR_NO_MEMORY;
    }
    return 0;
}

// Walks the list from the head and returns null past the end. The sequence still owns the element
// returned.
CSdpDataElement* CSdpDataElementSequence::GetAt(DWORD dwIndex) const {
    auto* pNode = m_elements.GetHead();
    for (DWORD i = 0; pNode != nullptr && i < dwIndex; ++i) pNode = pNode->next;
    return pNode != nullptr ? pNode->value : nullptr;
}

// Reads children until cbValue bytes are used up: with cbValue 5, a 3-byte and a 2-byte element
// end the loop. A length of 0 gives a valid empty sequence. The old children go first, so a failed
// load leaves those read up to then.
DWORD CSdpDataElementSequence::LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD dwDepth) {
    RemoveAll();
    m_bSizeIndex = bSizeIndex;
    DWORD start = ar.GetLength();
    while (ar.GetLength() - start < cbValue) {
        CSdpDataElement* pElement = nullptr;
        PARLEX_TRY(CreateNested(ar, dwDepth + 1, &pElement));
        if (m_elements.AddTail(pElement) == nullptr) {
            delete pElement;
            return PARLEX_ERR_NO_MEMORY;
        }
    }
    // An element that ran past the sequence's end is malformed.
    return ar.GetLength() - start == cbValue ? 0 : PARLEX_ERR_INVALID_DATA;
}

// Each child writes its own header, length and value, so the bytes written add up to what
// GetDataSize announced.
DWORD CSdpDataElementSequence::StoreValue(SArchive& ar) const {
    for (auto* pNode = m_elements.GetHead(); pNode != nullptr; pNode = pNode->next)
        PARLEX_TRY(pNode->value->Serialize(ar));
    return 0;
}
