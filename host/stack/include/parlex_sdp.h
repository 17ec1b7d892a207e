// SDP service records, requests and errors as message objects.
//
// Data elements serialise in the standard SDP data element encoding of the
// Bluetooth Core specification (a header byte of type and size index, an
// optional big-endian length, a big-endian value), so that any SDP decoder
// reads them. A service serialises as a small request head followed by two
// standard elements:
//   search type u8, record handle u32 LE, maximum record count u16 LE,
//   the attribute ID list (a sequence of uint16 IDs and uint32 ranges),
//   the record (a sequence of attribute ID / value pairs; the service class
//   ID list first when there is one, then the attribute list in its order).
// Lists of element and attribute pointers pass as SListToPointer; setters
// copy what they are given, and objects own what they hold.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "parlex_address.h"
#include "parlex_object.h"
#include "slist.h"

class SArchive;

// Data element types (the header's upper five bits).
enum {
    SDP_TYPE_NIL = 0,
    SDP_TYPE_UINT = 1,
    SDP_TYPE_INT = 2,
    SDP_TYPE_UUID = 3,
    SDP_TYPE_TEXT = 4,
    SDP_TYPE_BOOLEAN = 5,
    SDP_TYPE_SEQUENCE = 6,
    SDP_TYPE_ALTERNATIVE = 7,
    SDP_TYPE_URL = 8,
};

// Search types of a request.
#define SDP_SEARCH_SERVICE 1             // records whose UUIDs hold the class ID list; handles only
#define SDP_SEARCH_ATTRIBUTES 2          // the listed attributes of the record handle
#define SDP_SEARCH_SERVICE_ATTRIBUTES 3  // both in one

// SDP ErrorResponse codes.
#define SDP_ERROR_INVALID_VERSION 0x0001
#define SDP_ERROR_INVALID_RECORD_HANDLE 0x0002
#define SDP_ERROR_INVALID_SYNTAX 0x0003
#define SDP_ERROR_INVALID_PDU_SIZE 0x0004
#define SDP_ERROR_INVALID_CONTINUATION 0x0005
#define SDP_ERROR_INSUFFICIENT_RESOURCES 0x0006

// Elements nest at most this deep when read from bytes.
#define SDP_MAX_NESTING 32

class CSdpDataElementSequence;

class __declspec(dllexport) CSdpDataElement : public SObject {
public:
    CSdpDataElement();  // the nil element
    PARLEX_DECLARE_NAME();

    // Reads or writes the element by the archive's mode: header, length and
    // value. A header of another type is PARLEX_ERR_INVALID_DATA.
    virtual DWORD Serialize(SArchive& ar);
    virtual BYTE GetType() const;            // SDP_TYPE_*
    virtual DWORD GetDataSize() const;       // bytes of the value
    virtual CSdpDataElement* Clone() const;  // null on no memory
    // The header's size index: 0-4 for 1, 2, 4, 8 and 16 value bytes; 5, 6
    // and 7 for a value whose length follows in 1, 2 or 4 bytes.
    virtual BYTE GetSizeIndex() const;

    BYTE GetHeader() const { return static_cast<BYTE>((GetType() << 3) | GetSizeIndex()); }
    DWORD GetEncodedSize() const;  // header, length bytes and value

    // Reads one element of any type into a new object of its class.
    static DWORD CreateFromArchive(SArchive& ar, CSdpDataElement** ppElement);
    // A new empty element of the class for the type; null for an unknown type.
    static CSdpDataElement* CreateForType(BYTE bType);

protected:
    // The value's bytes (after header and length); cbValue is what the
    // header announced, already checked against the archive.
    virtual DWORD LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD dwDepth);
    virtual DWORD StoreValue(SArchive& ar) const;
    // Reads the rest of an element whose header byte has been read.
    DWORD LoadAfterHeader(SArchive& ar, BYTE bHeader, DWORD dwDepth);
    static DWORD CreateNested(SArchive& ar, DWORD dwDepth, CSdpDataElement** ppElement);

    friend class CSdpDataElementSequence;
};

class __declspec(dllexport) CSdpDataElementNil : public CSdpDataElement {
public:
    CSdpDataElementNil() = default;
    PARLEX_DECLARE_NAME();
    CSdpDataElement* Clone() const override;
};

// Unsigned and signed integers of 1, 2, 4, 8 or 16 bytes.
class __declspec(dllexport) CSdpDataElementUnsignedInteger : public CSdpDataElement {
public:
    CSdpDataElementUnsignedInteger();  // one byte, 0
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_UINT; }
    DWORD GetDataSize() const override { return m_cbValue; }
    BYTE GetSizeIndex() const override;
    CSdpDataElement* Clone() const override;

    void SetByte(BYTE bValue);
    void SetByte2(WORD wValue);
    void SetByte4(DWORD dwValue);
    void SetByte8(ULONGLONG ullValue);
    void SetByte16(const BYTE abValue[16]);  // most significant byte first
    BYTE GetByte() const { return static_cast<BYTE>(GetValue()); }
    WORD GetByte2() const { return static_cast<WORD>(GetValue()); }
    DWORD GetByte4() const { return static_cast<DWORD>(GetValue()); }
    ULONGLONG GetValue() const;                         // the low 64 bits
    const BYTE* GetBytes() const { return m_abValue; }  // GetDataSize() bytes, most significant first

protected:
    DWORD LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD dwDepth) override;
    DWORD StoreValue(SArchive& ar) const override;
    void SetBigEndian(ULONGLONG ullValue, BYTE cb);

    BYTE m_cbValue;
    BYTE m_abValue[16];
};

class __declspec(dllexport) CSdpDataElementSignedInteger : public CSdpDataElementUnsignedInteger {
public:
    CSdpDataElementSignedInteger() = default;
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_INT; }
    CSdpDataElement* Clone() const override;
    void SetSigned(LONGLONG llValue, BYTE cbSize);  // cbSize 1, 2, 4 or 8
    LONGLONG GetSignedValue() const;                // sign-extended from the element's size (up to 8 bytes)
};

class __declspec(dllexport) CSdpDataElementUuid : public CSdpDataElement {
public:
    CSdpDataElementUuid() = default;
    explicit CSdpDataElementUuid(const CUuid& uuid) : m_uuid(uuid) {}
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_UUID; }
    DWORD GetDataSize() const override { return m_uuid.GetSize(); }
    BYTE GetSizeIndex() const override;
    CSdpDataElement* Clone() const override;
    const CUuid& GetUuid() const { return m_uuid; }
    void SetUuid(const CUuid& uuid) { m_uuid = uuid; }

protected:
    DWORD LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD dwDepth) override;
    DWORD StoreValue(SArchive& ar) const override;

private:
    CUuid m_uuid;
};

class __declspec(dllexport) CSdpDataElementBoolean : public CSdpDataElement {
public:
    explicit CSdpDataElementBoolean(BOOL fValue = FALSE) : m_fValue(fValue ? TRUE : FALSE) {}
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_BOOLEAN; }
    DWORD GetDataSize() const override { return 1; }
    BYTE GetSizeIndex() const override { return 0; }
    CSdpDataElement* Clone() const override;
    BOOL GetValue() const { return m_fValue; }
    void SetValue(BOOL fValue) { m_fValue = fValue ? TRUE : FALSE; }

protected:
    DWORD LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD dwDepth) override;
    DWORD StoreValue(SArchive& ar) const override;

private:
    BOOL m_fValue;
};

// Text: bytes on the wire (UTF-8), wide text to callers.
class __declspec(dllexport) CSdpDataElementText : public CSdpDataElement {
public:
    CSdpDataElementText();
    explicit CSdpDataElementText(LPCWSTR pszText);
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_TEXT; }
    DWORD GetDataSize() const override { return static_cast<DWORD>(m_bytes.size()); }
    BYTE GetSizeIndex() const override;
    CSdpDataElement* Clone() const override;

    void SetText(LPCWSTR pszText);                      // stored as UTF-8
    BOOL SetBytes(const BYTE* pb, DWORD cb);            // raw bytes (at most 65535)
    LPCWSTR GetText() const { return m_wide.c_str(); }  // decoded; never null
    const BYTE* GetBytes() const { return m_bytes.data(); }

protected:
    DWORD LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD dwDepth) override;
    DWORD StoreValue(SArchive& ar) const override;

private:
    std::vector<BYTE> m_bytes;
    std::u16string m_wide;
    BYTE m_bSizeIndex;  // as read; 5 for new text unless longer text needs more
};

class __declspec(dllexport) CSdpDataElementUrl : public CSdpDataElementText {
public:
    CSdpDataElementUrl() = default;
    explicit CSdpDataElementUrl(LPCWSTR pszUrl) : CSdpDataElementText(pszUrl) {}
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_URL; }
    CSdpDataElement* Clone() const override;
};

// A sequence owns its elements.
class __declspec(dllexport) CSdpDataElementSequence : public CSdpDataElement {
public:
    CSdpDataElementSequence();
    CSdpDataElementSequence(const CSdpDataElementSequence& other);
    CSdpDataElementSequence& operator=(const CSdpDataElementSequence& other);
    ~CSdpDataElementSequence() override;
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_SEQUENCE; }
    DWORD GetDataSize() const override;
    BYTE GetSizeIndex() const override;
    CSdpDataElement* Clone() const override;

    // Replaces the elements with copies of the listed ones; 0 or PARLEX_ERR_NO_MEMORY.
    DWORD SetSequence(SListToPointer<CSdpDataElement>& elements);
    // Appends a copy of a sequence as one nested element.
    DWORD AppendSequence(const CSdpDataElementSequence* pSequence);
    // Appends a copy of any element.
    DWORD AppendElement(const CSdpDataElement* pElement);
    // The elements, walked from head through next; the sequence owns them.
    SListToPointer<CSdpDataElement>& GetSequence() { return m_elements; }
    const SListToPointer<CSdpDataElement>& GetSequence() const { return m_elements; }
    DWORD GetCount() const { return m_elements.GetCount(); }
    CSdpDataElement* GetAt(DWORD dwIndex) const;  // null beyond the end
    void RemoveAll();

protected:
    DWORD LoadValue(SArchive& ar, BYTE bSizeIndex, DWORD cbValue, DWORD dwDepth) override;
    DWORD StoreValue(SArchive& ar) const override;
    DWORD CopyFrom(const CSdpDataElementSequence& other);

private:
    SListToPointer<CSdpDataElement> m_elements;
    BYTE m_bSizeIndex;
};

class __declspec(dllexport) CSdpDataElementAlternative : public CSdpDataElementSequence {
public:
    CSdpDataElementAlternative() = default;
    PARLEX_DECLARE_NAME();
    BYTE GetType() const override { return SDP_TYPE_ALTERNATIVE; }
    CSdpDataElement* Clone() const override;
};

// An attribute: its ID and its value element (owned).
class __declspec(dllexport) CSdpServiceAttribute : public SObject {
public:
    CSdpServiceAttribute();
    explicit CSdpServiceAttribute(WORD wId);
    CSdpServiceAttribute(WORD wId, const CSdpDataElement& value);
    CSdpServiceAttribute(const CSdpServiceAttribute&) = delete;
    CSdpServiceAttribute& operator=(const CSdpServiceAttribute&) = delete;
    ~CSdpServiceAttribute() override;
    PARLEX_DECLARE_NAME();

    // Reads or writes the standard pair: the ID as a uint16 element, then
    // the value element. Reading needs the ID to be this attribute's.
    virtual DWORD Serialize(SArchive& ar);
    // A copy of the class for its ID; null on no memory.
    virtual CSdpServiceAttribute* Clone() const;

    WORD GetAttributeID() const { return m_wId; }
    CSdpDataElement* GetValue() const { return m_pValue; }
    DWORD SetValue(const CSdpDataElement& value);  // a copy; 0 or PARLEX_ERR_NO_MEMORY
    void TakeValue(CSdpDataElement* pValue);       // takes ownership
    // The value when it is a sequence (or alternative), else null.
    CSdpDataElementSequence* GetSequence() const;
    // The value's text when it is text or a URL, else "".
    LPCWSTR GetTextValue() const;
    // The value as an unsigned number when it is one, else 0.
    DWORD GetNumberValue() const;

    // A new attribute of the class for the ID (CSdpServiceAttribute for IDs
    // without a class), without a value; null on no memory.
    static CSdpServiceAttribute* CreateForID(WORD wId);
    // Reads one ID / value pair into a new attribute of its class.
    static DWORD CreateFromArchive(SArchive& ar, CSdpServiceAttribute** ppAttribute);

protected:
    WORD m_wId;
    CSdpDataElement* m_pValue;
};

// Attribute classes: class, attribute ID, value kind, getter, setter.
// Kinds: SEQ (a sequence), TEXT, URL, UINT32, UINT8, UUID.
// clang-format off
#define PARLEX_SDP_ATTRIBUTES(X) \
    X(CSdpServiceRecordHandle, 0x0000, UINT32, GetRecordHandle, SetRecordHandle) \
    X(CSdpServiceClassIDList, 0x0001, SEQ, GetServiceClassIDList, SetServiceClassIDList) \
    X(CSdpServiceRecordState, 0x0002, UINT32, GetRecordState, SetRecordState) \
    X(CSdpServiceID, 0x0003, UUID, GetServiceID, SetServiceID) \
    X(CSdpProtocolDescriptorList, 0x0004, SEQ, GetSdpProtocolDescriptorList, SetSdpProtocolDescriptorList) \
    X(CSdpBrowseGroupList, 0x0005, SEQ, GetBrowseGroupList, SetBrowseGroupList) \
    X(CSdpLanguageBaseAttributeIDList, 0x0006, SEQ, GetLanguageBaseAttributeIDList, SetLanguageBaseAttributeIDList) \
    X(CSdpServiceInfoTimeToLive, 0x0007, UINT32, GetTimeToLive, SetTimeToLive) \
    X(CSdpServiceAvailability, 0x0008, UINT8, GetAvailability, SetAvailability) \
    X(CSdpBTProfileDescriptorList, 0x0009, SEQ, GetProfileDescriptorList, SetProfileDescriptorList) \
    X(CSdpDocumentationURL, 0x000A, URL, GetDocumentationURL, SetDocumentationURL) \
    X(CSdpClientExecutableURL, 0x000B, URL, GetClientExecutableURL, SetClientExecutableURL) \
    X(CSdpIconURL, 0x000C, URL, GetIconURL, SetIconURL) \
    X(CSdpAdditionalProtocolDescriptorLists, 0x000D, SEQ, GetSdpProtocolDescriptorLists,                                   SetSdpProtocolDescriptorLists) \
    X(CSdpServiceName, 0x0100, TEXT, GetServiceName, SetServiceName) \
    X(CSdpServiceDescription, 0x0101, TEXT, GetServiceDescription, SetServiceDescription) \
    X(CSdpProviderName, 0x0102, TEXT, GetProviderName, SetProviderName) \
    X(CSdpOPSupportedFormatsList, 0x0303, SEQ, GetSupportedFormatsList, SetSupportedFormatsList)
// clang-format on

#define PARLEX_SDP_VALUE_SEQ const CSdpDataElementSequence&
#define PARLEX_SDP_VALUE_TEXT LPCWSTR
#define PARLEX_SDP_VALUE_URL LPCWSTR
#define PARLEX_SDP_VALUE_UINT32 DWORD
#define PARLEX_SDP_VALUE_UINT8 BYTE
#define PARLEX_SDP_VALUE_UUID const CUuid&
#define PARLEX_SDP_RESULT_SEQ CSdpDataElementSequence*
#define PARLEX_SDP_RESULT_TEXT LPCWSTR
#define PARLEX_SDP_RESULT_URL LPCWSTR
#define PARLEX_SDP_RESULT_UINT32 DWORD
#define PARLEX_SDP_RESULT_UINT8 BYTE
#define PARLEX_SDP_RESULT_UUID CUuid

#define PARLEX_SDP_DECLARE_ATTRIBUTE(Class, Id, Kind, Getter, Setter)                               \
    class __declspec(dllexport) Class : public CSdpServiceAttribute {                               \
    public:                                                                                         \
        Class() : CSdpServiceAttribute(Id) {}                                                       \
        explicit Class(PARLEX_SDP_VALUE_##Kind value) : CSdpServiceAttribute(Id) { Setter(value); } \
        PARLEX_DECLARE_NAME();                                                                      \
        PARLEX_SDP_RESULT_##Kind Getter() const;                                                    \
        DWORD Setter(PARLEX_SDP_VALUE_##Kind value);                                                \
    };
PARLEX_SDP_ATTRIBUTES(PARLEX_SDP_DECLARE_ATTRIBUTE)
#undef PARLEX_SDP_DECLARE_ATTRIBUTE

class __declspec(dllexport) CSdpService : public SObject {
public:
    CSdpService();
    CSdpService(const CSdpService&) = delete;
    CSdpService& operator=(const CSdpService&) = delete;
    ~CSdpService() override;
    PARLEX_DECLARE_NAME();

    virtual DWORD Serialize(SArchive& ar);
    virtual CSdpService* Clone() const;  // null on no memory

    // The request.
    DWORD GetSearchType() const { return m_dwSearchType; }
    void SetSearchType(DWORD dwSearchType) { m_dwSearchType = dwSearchType; }
    WORD GetMaxRecordCount() const { return m_wMaxRecords; }
    void SetMaxRecordCount(WORD wMaxRecords) { m_wMaxRecords = wMaxRecords; }
    DWORD GetRecordHandle() const { return m_dwRecordHandle; }
    void SetRecordHandle(DWORD dwRecordHandle) { m_dwRecordHandle = dwRecordHandle; }
    // Attribute IDs (uint16 elements) and ID ranges (uint32: first ID in the
    // upper 16 bits, last in the lower) to ask for; copies the elements.
    DWORD SetAttributeIDListForSearch(SListToPointer<CSdpDataElement>& ids);
    SListToPointer<CSdpDataElement>& GetAttributeIDListForSearch() { return m_attributeIds.GetSequence(); }
    // Whether the ID list asks for an attribute (an empty list asks for all).
    BOOL WantsAttribute(WORD wId) const;

    // The record. The service class ID list (attribute 0x0001) is held apart
    // from the attribute list; it is also the pattern of a service search.
    DWORD SetServiceClassIDList(const CSdpServiceClassIDList& classIds);  // a copy
    CSdpServiceClassIDList* GetServiceClassIDList() const { return m_pClassIds; }
    // Replaces the attribute list with copies of the listed attributes, in
    // their order (an attribute 0x0001 becomes the service class ID list).
    DWORD SetAttributeList(SListToPointer<CSdpServiceAttribute>& attributes);
    // Appends a copy, replacing an attribute of the same ID.
    DWORD AddAttribute(const CSdpServiceAttribute& attribute);
    SListToPointer<CSdpServiceAttribute>& GetAttributeList() { return m_attributes; }
    const SListToPointer<CSdpServiceAttribute>& GetAttributeList() const { return m_attributes; }
    CSdpServiceAttribute* FindAttribute(WORD wId) const;  // includes 0x0001
    void RemoveAllAttributes();                           // the class ID list too

private:
    DWORD LoadRecord(SArchive& ar);
    DWORD StoreRecord(SArchive& ar) const;
    DWORD TakeAttribute(CSdpServiceAttribute* pAttribute);

    DWORD m_dwSearchType;
    DWORD m_dwRecordHandle;
    WORD m_wMaxRecords;
    CSdpDataElementSequence m_attributeIds;
    CSdpServiceClassIDList* m_pClassIds;
    SListToPointer<CSdpServiceAttribute> m_attributes;
};

// The error a remote SDP server answered with; serialises as its 16-bit
// ErrorCode, big-endian as in the SDP ErrorResponse PDU.
class __declspec(dllexport) CSdpErrorFromRemoteDevice : public SObject {
public:
    CSdpErrorFromRemoteDevice() : m_wErrorCode(0) {}
    explicit CSdpErrorFromRemoteDevice(WORD wErrorCode) : m_wErrorCode(wErrorCode) {}
    PARLEX_DECLARE_NAME();
    virtual DWORD Serialize(SArchive& ar);
    WORD GetErrorCode() const { return m_wErrorCode; }
    void SetErrorCode(WORD wErrorCode) { m_wErrorCode = wErrorCode; }

private:
    WORD m_wErrorCode;
};
