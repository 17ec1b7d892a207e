// SDP attributes, services (records and requests) and remote errors.
#include <new>
#include <vector>

#include "archive_io.h"
#include "parlex_sdp.h"

// Keeps SDP attributes as an ID with one owned value element, and gathers them into a service that
// is stored and loaded as a record. CreateForID turns a known ID into its typed class, and the
// typed getters and setters are generated from the same attribute table. A service holds attribute
// 0x0001 apart from its list and writes it first. Set and Add methods clone what they get, while
// Take methods assume ownership. A service is copied by storing it into a buffer and loading that
// into a new object.
PARLEX_DEFINE_NAME(CSdpServiceAttribute)
PARLEX_DEFINE_NAME(CSdpService)
PARLEX_DEFINE_NAME(CSdpErrorFromRemoteDevice)

// ---- Attributes ----------------------------------------------------------------

CSdpServiceAttribute::CSdpServiceAttribute() : m_wId(0), m_pValue(nullptr) {}

CSdpServiceAttribute::CSdpServiceAttribute(WORD wId) : m_wId(wId), m_pValue(nullptr) {}

// m_pValue has to be null before SetValue runs, because TakeValue deletes the value it replaces.
CSdpServiceAttribute::CSdpServiceAttribute(WORD wId, const CSdpDataElement& value) : m_wId(wId), m_pValue(nullptr) {
    SetValue(value);
}

CSdpServiceAttribute::~CSdpServiceAttribute() { delete m_pValue; }

// Cloning comes before the old value is freed, so a failed allocation keeps the old value and the
// attribute's own value may be passed in.
DWORD CSdpServiceAttribute::SetValue(const CSdpDataElement& value) {
    CSdpDataElement* pCopy = value.Clone();
    if (pCopy == nullptr) return PARLEX_ERR_NO_MEMORY;
    TakeValue(pCopy);
    return 0;
}

void CSdpServiceAttribute::TakeValue(CSdpDataElement* pValue) {
    // Without this check, handing back the value already held would delete it and keep a dangling
    // pointer.
    if (pValue == m_pValue) return;
    delete m_pValue;
    m_pValue = pValue;
}

// An alternative is handled as a sequence too, so both types share the cast. The attribute keeps
// ownership of the result.
CSdpDataElementSequence* CSdpServiceAttribute::GetSequence() const {
    if (m_pValue == nullptr) return nullptr;
    BYTE bType = m_pValue->GetType();
    return bType == SDP_TYPE_SEQUENCE || bType == SDP_TYPE_ALTERNATIVE ? static_cast<CSdpDataElementSequence*>(m_pValue)
                                                                       : nullptr;
}

// A missing value or one of another type reads as empty text, so callers need no null check for
// those cases.
LPCWSTR CSdpServiceAttribute::GetTextValue() const {
    if (m_pValue == nullptr) return u"";
    BYTE bType = m_pValue->GetType();
    return bType == SDP_TYPE_TEXT || bType == SDP_TYPE_URL ? static_cast<CSdpDataElementText*>(m_pValue)->GetText()
                                                           : u"";
}

// 0 can mean a real zero, no value, or a value that is not an unsigned integer.
DWORD CSdpServiceAttribute::GetNumberValue() const {
    if (m_pValue == nullptr || m_pValue->GetType() != SDP_TYPE_UINT) return 0;
    return static_cast<CSdpDataElementUnsignedInteger*>(m_pValue)->GetByte4();
}

// Creating the copy by ID gives a known ID its typed class, which the cast in TakeAttribute relies
// on. A copy without its value is discarded and reported as null.
CSdpServiceAttribute* CSdpServiceAttribute::Clone() const {
    CSdpServiceAttribute* pCopy = CreateForID(m_wId);
    if (pCopy != nullptr && m_pValue != nullptr && pCopy->SetValue(*m_pValue) != 0) {
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

DWORD CSdpServiceAttribute::Serialize(SArchive& ar) {
    CSdpDataElementUnsignedInteger id;
    id.SetByte2(m_wId);
    if (ar.IsStoring()) {
        PARLEX_TRY(id.Serialize(ar));
        if (m_pValue != nullptr) return m_pValue->Serialize(ar);
        // A pair needs a second element, so a missing value goes out as nil: one byte, as PairSize
        // counts it. Loaded again, it is a nil element and no longer a null pointer.
        CSdpDataElementNil nil;
        return nil.Serialize(ar);
    }
    PARLEX_TRY(id.Serialize(ar));
    // The integer element accepts other widths as well, but an attribute ID has exactly 16 bits.
    if (id.GetDataSize() != 2) return PARLEX_ERR_INVALID_DATA;
    // A plain attribute takes any ID; a typed one only its own.
    bool fPlain = IsA(u"CSdpServiceAttribute") != FALSE;
    if (!fPlain && id.GetByte2() != m_wId) return PARLEX_ERR_INVALID_DATA;
    CSdpDataElement* pValue = nullptr;
    PARLEX_TRY(CSdpDataElement::CreateFromArchive(ar, &pValue));
    // ID and value change only after both were read, so a failed load leaves the attribute as it
    // was.
    if (fPlain) m_wId = id.GetByte2();
    TakeValue(pValue);
    return 0;
}

// The table expands to one case per typed attribute, so two entries with the same ID would not
// compile. Other IDs get a plain attribute that carries the ID itself.
CSdpServiceAttribute* CSdpServiceAttribute::CreateForID(WORD wId) {
    switch (wId) {
#define PARLEX_SDP_ATTRIBUTE_CASE(Class, Id, Kind, Getter, Setter) \
    case Id:                                                       \
        return new (std::nothrow) Class;
        PARLEX_SDP_ATTRIBUTES(PARLEX_SDP_ATTRIBUTE_CASE)
#undef PARLEX_SDP_ATTRIBUTE_CASE
    }
    return new (std::nothrow) CSdpServiceAttribute(wId);
}

// The class depends on the ID, so the ID is read as a general element first, then the value, and
// only then is the attribute made. The caller owns the result, and on failure *ppAttribute is
// null.
DWORD CSdpServiceAttribute::CreateFromArchive(SArchive& ar, CSdpServiceAttribute** ppAttribute) {
    if (ppAttribute == nullptr) return ERROR_INVALID_PARAMETER;
    *ppAttribute = nullptr;
    CSdpDataElement* pId = nullptr;
    PARLEX_TRY(CSdpDataElement::CreateFromArchive(ar, &pId));
    bool fId = pId->GetType() == SDP_TYPE_UINT && pId->GetDataSize() == 2;
    WORD wId = fId ? static_cast<CSdpDataElementUnsignedInteger*>(pId)->GetByte2() : 0;
    // The ID and its validity were copied out above, so the element is freed on the good and the
    // bad path alike.
    delete pId;
    if (!fId) return PARLEX_ERR_INVALID_DATA;
    CSdpDataElement* pValue = nullptr;
    PARLEX_TRY(CSdpDataElement::CreateFromArchive(ar, &pValue));
    CSdpServiceAttribute* pAttribute = CreateForID(wId);
    if (pAttribute == nullptr) {
        delete pValue;
        return PARLEX_ERR_NO_MEMORY;
    }
    // The value's type is not compared with the typed class here; the getters check it when they
    // read.
    pAttribute->TakeValue(pValue);
    *ppAttribute = pAttribute;
    return 0;
}

// ---- Typed attributes ----------------------------------------------------------

namespace {

// Takes a freshly allocated value straight from new. If that allocation failed, the attribute
// keeps its old value.
DWORD NewValue(CSdpServiceAttribute* pAttribute, CSdpDataElement* pValue) {
    if (pValue == nullptr) return PARLEX_ERR_NO_MEMORY;
    pAttribute->TakeValue(pValue);
    return 0;
}

// A cb of 1 makes a one-byte element; other values of cb make a four-byte one.
CSdpDataElement* NewUnsigned(DWORD dwValue, BYTE cb) {
    auto* p = new (std::nothrow) CSdpDataElementUnsignedInteger;
    if (p != nullptr) {
        if (cb == 1)
            p->SetByte(static_cast<BYTE>(dwValue));
        else
            p->SetByte4(dwValue);
    }
    return p;
}

}  // namespace

// One getter and one setter macro for each Kind in the attribute table.
// PARLEX_SDP_DEFINE_ATTRIBUTE pastes the Kind onto the macro names, so a new Kind needs both.
#define PARLEX_SDP_GET_SEQ(Class, Getter) \
    CSdpDataElementSequence* Class::Getter() const { return GetSequence(); }
#define PARLEX_SDP_SET_SEQ(Class, Setter) \
    DWORD Class::Setter(const CSdpDataElementSequence& value) { return SetValue(value); }
#define PARLEX_SDP_GET_TEXT(Class, Getter) \
    LPCWSTR Class::Getter() const { return GetTextValue(); }
#define PARLEX_SDP_SET_TEXT(Class, Setter) \
    DWORD Class::Setter(LPCWSTR value) { return NewValue(this, new (std::nothrow) CSdpDataElementText(value)); }
// GetTextValue accepts text and URL elements, so only the setter differs.
#define PARLEX_SDP_GET_URL PARLEX_SDP_GET_TEXT
#define PARLEX_SDP_SET_URL(Class, Setter) \
    DWORD Class::Setter(LPCWSTR value) { return NewValue(this, new (std::nothrow) CSdpDataElementUrl(value)); }
#define PARLEX_SDP_GET_UINT32(Class, Getter) \
    DWORD Class::Getter() const { return GetNumberValue(); }
#define PARLEX_SDP_SET_UINT32(Class, Setter) \
    DWORD Class::Setter(DWORD value) { return NewValue(this, NewUnsigned(value, 4)); }
// Keeps the low byte of a wider number: 0x0102 reads as 0x02.
#define PARLEX_SDP_GET_UINT8(Class, Getter) \
    BYTE Class::Getter() const { return static_cast<BYTE>(GetNumberValue()); }
#define PARLEX_SDP_SET_UINT8(Class, Setter) \
    DWORD Class::Setter(BYTE value) { return NewValue(this, NewUnsigned(value, 1)); }
// No value, or one of another type, gives a default CUuid.
#define PARLEX_SDP_GET_UUID(Class, Getter)                                               \
    CUuid Class::Getter() const {                                                        \
        if (m_pValue == nullptr || m_pValue->GetType() != SDP_TYPE_UUID) return CUuid(); \
        return static_cast<CSdpDataElementUuid*>(m_pValue)->GetUuid();                   \
    }
#define PARLEX_SDP_SET_UUID(Class, Setter) \
    DWORD Class::Setter(const CUuid& value) { return NewValue(this, new (std::nothrow) CSdpDataElementUuid(value)); }

#define PARLEX_SDP_DEFINE_ATTRIBUTE(Class, Id, Kind, Getter, Setter) \
    PARLEX_DEFINE_NAME(Class)                                        \
    PARLEX_SDP_GET_##Kind(Class, Getter) PARLEX_SDP_SET_##Kind(Class, Setter)
// CreateForID expands the same table, so a class with a case there gets its name and methods here.
PARLEX_SDP_ATTRIBUTES(PARLEX_SDP_DEFINE_ATTRIBUTE)
#undef PARLEX_SDP_DEFINE_ATTRIBUTE

// ---- Services ------------------------------------------------------------------

CSdpService::CSdpService() : m_dwSearchType(0), m_dwRecordHandle(0), m_wMaxRecords(0), m_pClassIds(nullptr) {}

CSdpService::~CSdpService() { RemoveAllAttributes(); }

// Clears both places that hold attributes. m_pClassIds is set to null because TakeAttribute
// deletes what it finds there. Search settings and the record handle stay.
void CSdpService::RemoveAllAttributes() {
    delete m_pClassIds;
    m_pClassIds = nullptr;
    for (auto* pNode = m_attributes.GetHead(); pNode != nullptr; pNode = pNode->next) delete pNode->value;
    m_attributes.RemoveAll();
}

DWORD CSdpService::SetAttributeIDListForSearch(SListToPointer<CSdpDataElement>& ids) {
    return m_attributeIds.SetSequence(ids);
}

// An empty ID list asks for everything. A 2-byte entry names one ID; a 4-byte entry is an
// inclusive range with its start in the upper half, so 0x01000102 covers 0x0100 to 0x0102. Entries
// of other types or sizes are skipped.
BOOL CSdpService::WantsAttribute(WORD wId) const {
    if (m_attributeIds.GetCount() == 0) return TRUE;
    for (auto* pNode = m_attributeIds.GetSequence().GetHead(); pNode != nullptr; pNode = pNode->next) {
        if (pNode->value->GetType() != SDP_TYPE_UINT) continue;
        auto* pId = static_cast<CSdpDataElementUnsignedInteger*>(pNode->value);
        if (pId->GetDataSize() == 2 && pId->GetByte2() == wId) return TRUE;
        if (pId->GetDataSize() == 4 && (pId->GetByte4() >> 16) <= wId && wId <= (pId->GetByte4() & 0xFFFF)) return TRUE;
    }
    return FALSE;
}

DWORD CSdpService::SetServiceClassIDList(const CSdpServiceClassIDList& classIds) {
    CSdpServiceAttribute* pCopy = classIds.Clone();
    if (pCopy == nullptr) return PARLEX_ERR_NO_MEMORY;
    return TakeAttribute(pCopy);
}

// m_pClassIds survives unless the new list brings its own 0x0001. Null entries are skipped, and of
// two attributes with the same ID the later one wins.
DWORD CSdpService::SetAttributeList(SListToPointer<CSdpServiceAttribute>& attributes) {
    for (auto* pNode = m_attributes.GetHead(); pNode != nullptr; pNode = pNode->next) delete pNode->value;
    m_attributes.RemoveAll();
    for (auto* pNode = attributes.GetHead(); pNode != nullptr; pNode = pNode->next)
        if (pNode->value != nullptr) PARLEX_TRY(AddAttribute(*pNode->value));
    return 0;
}

DWORD CSdpService::AddAttribute(const CSdpServiceAttribute& attribute) {
    CSdpServiceAttribute* pCopy = attribute.Clone();
    if (pCopy == nullptr) return PARLEX_ERR_NO_MEMORY;
    return TakeAttribute(pCopy);
}

// Takes ownership; the class ID list goes apart, an attribute of an ID
// already held replaces the old one in its place.
DWORD CSdpService::TakeAttribute(CSdpServiceAttribute* pAttribute) {
    if (pAttribute->GetAttributeID() == 0x0001) {
        delete m_pClassIds;
        // The cast needs the typed class for 0x0001. The attributes this class passes in come from
        // Clone or CreateFromArchive, and both create them through CreateForID.
        m_pClassIds = static_cast<CSdpServiceClassIDList*>(pAttribute);
        return 0;
    }
    // Replacing in place keeps each ID unique in the list and keeps its position in the stored
    // record.
    for (auto* pNode = m_attributes.GetHead(); pNode != nullptr; pNode = pNode->next) {
        if (pNode->value->GetAttributeID() == pAttribute->GetAttributeID()) {
            delete pNode->value;
            pNode->value = pAttribute;
            return 0;
        }
    }
    if (m_attributes.AddTail(pAttribute) == nullptr) {
        // Ownership has already passed to this method, so callers must not free the attribute
        // after an error.
        delete pAttribute;
        return PARLEX_ERR_NO_MEMORY;
    }
    return 0;
}

// 0x0001 is never in the list, so it is answered from m_pClassIds, which may be null. The service
// keeps ownership of the result.
CSdpServiceAttribute* CSdpService::FindAttribute(WORD wId) const {
    if (wId == 0x0001) return m_pClassIds;
    for (auto* pNode = m_attributes.GetHead(); pNode != nullptr; pNode = pNode->next)
        if (pNode->value->GetAttributeID() == wId) return pNode->value;
    return nullptr;
}

namespace {

// One attribute pair: a uint16 element (3 bytes) and the value.
DWORD PairSize(const CSdpServiceAttribute* pAttribute) {
    return 3 + (pAttribute->GetValue() != nullptr ? pAttribute->GetValue()->GetEncodedSize() : 1);
}

}  // namespace

// The length precedes the pairs, so their sizes are added up first. One attribute with a 4-byte
// integer gives 3 + 5 = 8, which fits a single length byte. Pairs follow in list order, not sorted
// by ID.
DWORD CSdpService::StoreRecord(SArchive& ar) const {
    DWORD cbPairs = m_pClassIds != nullptr ? PairSize(m_pClassIds) : 0;
    for (auto* pNode = m_attributes.GetHead(); pNode != nullptr; pNode = pNode->next) cbPairs += PairSize(pNode->value);
    BYTE bHeader = SDP_TYPE_SEQUENCE << 3;
    DWORD cbLength = 0;
    if (cbPairs <= 0xFF)
        bHeader |= 5, cbLength = 1;
    else if (cbPairs <= 0xFFFF)
        bHeader |= 6, cbLength = 2;
    else
        bHeader |= 7, cbLength = 4;
    PARLEX_TRY(parlex::Byte(ar, bHeader));
    ULONGLONG length = cbPairs;
    PARLEX_TRY(parlex::BigEndian(ar, length, cbLength));
    if (m_pClassIds != nullptr) PARLEX_TRY(m_pClassIds->Serialize(ar));
    for (auto* pNode = m_attributes.GetHead(); pNode != nullptr; pNode = pNode->next)
        PARLEX_TRY(pNode->value->Serialize(ar));
    return 0;
}

DWORD CSdpService::LoadRecord(SArchive& ar) {
    BYTE bHeader = 0;
    PARLEX_TRY(parlex::Byte(ar, bHeader));
    // Size indexes below 5 have no length field, so they cannot introduce a record.
    if ((bHeader >> 3) != SDP_TYPE_SEQUENCE || (bHeader & 7) < 5) return PARLEX_ERR_INVALID_DATA;
    DWORD cbLength = (bHeader & 7) == 5 ? 1 : (bHeader & 7) == 6 ? 2 : 4;
    ULONGLONG length = 0;
    PARLEX_TRY(parlex::BigEndian(ar, length, cbLength));
    PARLEX_TRY(parlex::Available(ar, static_cast<DWORD>(length)));
    // Dropped only once the header and length have passed, so a bad header leaves the current
    // attributes alone. An error further on leaves those loaded up to then.
    RemoveAllAttributes();
    DWORD start = ar.GetLength();
    while (ar.GetLength() - start < length) {
        CSdpServiceAttribute* pAttribute = nullptr;
        PARLEX_TRY(CSdpServiceAttribute::CreateFromArchive(ar, &pAttribute));
        // No cleanup is needed on failure, since TakeAttribute frees what it could not keep.
        PARLEX_TRY(TakeAttribute(pAttribute));
    }
    // The last pair must end exactly at the announced length; one that crosses it makes the record
    // invalid.
    return ar.GetLength() - start == length ? 0 : PARLEX_ERR_INVALID_DATA;
}

// Seven fixed bytes (1 + 4 + 2) come first, then the attribute ID sequence, then the record. Clone
// counts on this layout for its buffer size. Only the low byte of the search type is carried.
DWORD CSdpService::Serialize(SArchive& ar) {
    BYTE bSearchType = static_cast<BYTE>(m_dwSearchType);
    PARLEX_TRY(parlex::Byte(ar, bSearchType));
    PARLEX_TRY(parlex::Dword(ar, m_dwRecordHandle));
    PARLEX_TRY(parlex::Word(ar, m_wMaxRecords));
    if (ar.IsStoring()) {
        PARLEX_TRY(m_attributeIds.Serialize(ar));
        return StoreRecord(ar);
    }
    m_dwSearchType = bSearchType;
    PARLEX_TRY(m_attributeIds.Serialize(ar));
    return LoadRecord(ar);
}

CSdpService* CSdpService::Clone() const {
    // 7 for the fixed fields and 5 for the largest record header, one byte plus four length bytes.
    // This is an upper bound: an empty service reserves 7 + 2 + 5 = 14 bytes and uses 11.
    DWORD cb = 7 + m_attributeIds.GetEncodedSize() + 5;
    if (m_pClassIds != nullptr) cb += PairSize(m_pClassIds);
    for (auto* pNode = m_attributes.GetHead(); pNode != nullptr; pNode = pNode->next) cb += PairSize(pNode->value);
    std::vector<BYTE> bytes(cb);
    SArchive out(bytes.data(), ARC_MODE_STORE, cb);
    // Serialize is not const because it also loads; with a storing archive it leaves the members
    // unchanged.
    if (const_cast<CSdpService*>(this)->Serialize(out) != 0) return nullptr;
    CSdpService* pCopy = new (std::nothrow) CSdpService;
    if (pCopy == nullptr) return nullptr;
    // Limited to the bytes written, so the unused end of the buffer is not offered as input.
    SArchive in(bytes.data(), ARC_MODE_LOAD, out.GetLength());
    if (pCopy->Serialize(in) != 0) {
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

// ---- Remote errors -------------------------------------------------------------

DWORD CSdpErrorFromRemoteDevice::Serialize(SArchive& ar) {
    // BigEndian works on a 64-bit variable, so the code passes through one. Copying it back
    // matters when loading and changes nothing when storing.
    ULONGLONG code = m_wErrorCode;
    PARLEX_TRY(parlex::BigEndian(ar, code, 2));
    m_wErrorCode = static_cast<WORD>(code);
    return 0;
}
