/*
 * Turns the attributes of one SDP record into values of the service cache. FileServiceAttributes
 * walks the list twice with a Filing that carries the instance key: the first walk finds the name
 * that becomes the key, the second files the description and the protocol lists under it, with a
 * numbered default name when there is none. The protocol walkers look for a protocol UUID followed
 * by its parameter and write the channel or PSM as a number. An RFCOMM channel of a serial or
 * dial-up service also goes on to the device record.
 */
#include "service_attributes.h"

#include "peerstore.h"

namespace {

constexpr WORD kAttributeProtocols = 0x0004;
constexpr WORD kAttributeMoreProtocols = 0x000D;
constexpr WORD kAttributeName = 0x0100;
constexpr WORD kAttributeDescription = 0x0101;
constexpr WORD kUuidRfcomm = 0x0003;
constexpr WORD kUuidL2cap = 0x0100;
constexpr WORD kClassSerialPort = 0x1101;
constexpr WORD kClassDialUp = 0x1103;
constexpr WORD kClassHcrp = 0x1126;
constexpr BYTE kHeaderUuid16 = 0x19;
constexpr BYTE kHeaderUuid32 = 0x1A;
constexpr BYTE kHeaderUint8 = 0x08;
constexpr BYTE kHeaderUint16 = 0x09;
constexpr BYTE kHeaderSequence8 = 0x35;
constexpr BYTE kHeaderSequence16 = 0x36;

// What the helpers share during one call. An empty `instance` means that no name has been filed
// yet; the number and description writes need it set, because the cache refuses an empty instance.
struct Filing {
    AttributeFiling* query;
    const BrowseSetting& setting;
    WCHAR instance[kInstanceNameChars];
};

// The UUID an element names when it is a 16- or 32-bit UUID, else 0.
DWORD UuidOf(const CSdpDataElement* element) {
    BYTE header = element->GetHeader();
    // The header is checked before the cast, as the element may be of another type. 0 then serves
    // as "no UUID" and matches neither protocol.
    if (header != kHeaderUuid16 && header != kHeaderUuid32) return 0;
    const CUuid& uuid = static_cast<const CSdpDataElementUuid*>(element)->GetUuid();
    return header == kHeaderUuid16 ? uuid.GetUuid16() : uuid.GetUuid32();
}

bool IsProtocolUuid(const CSdpDataElement* element) {
    DWORD uuid = UuidOf(element);
    return uuid == kUuidRfcomm || uuid == kUuidL2cap;
}

// The cast is unchecked: callers first compare the header with that of an 8- or 16-bit unsigned
// integer.
ULONGLONG NumberOf(const CSdpDataElement* element) {
    return static_cast<const CSdpDataElementUnsignedInteger*>(element)->GetValue();
}

// Null, another type and an empty sequence all come back as null, so that callers need one test
// before they read elements.
const CSdpDataElementSequence* NonEmptySequence(const CSdpDataElement* element) {
    if (element == nullptr) return nullptr;
    BYTE header = element->GetHeader();
    if (header != kHeaderSequence8 && header != kHeaderSequence16) return nullptr;
    auto* sequence = static_cast<const CSdpDataElementSequence*>(element);
    return sequence->GetCount() > 0 ? sequence : nullptr;
}

// A serial or dial-up channel also goes to the device's record: dial-up
// always, serial only while the record has none.
void UpdateRecordChannel(const Filing& filing, BYTE channel) {
    WORD service_class = filing.query->service_class;
    if (service_class != kClassSerialPort && service_class != kClassDialUp) return;
    DeviceRecord record{};
    wcsncpy(record.Address, filing.query->address, PEERSTORE_ADDRESS_CHARS - 1);
    // Without a record read back there is nothing to update, and none is created from the bare
    // address.
    if (ReadDeviceRecord(&record) != 1) return;
    // The result does not depend on the order of the queries: serial channel 3 and dial-up channel
    // 5 leave 5 either way, as serial fills in only a channel of 0.
    if (service_class == kClassDialUp || record.RfcommChannel == 0) {
        record.RfcommChannel = channel;
        WriteDeviceRecord(&record);
    }
}

void WriteNumber(const Filing& filing, LPCWSTR value_name, DWORD number) {
    WriteCacheDword(filing.query->address, filing.query->class_key, filing.instance, value_name, number);
}

void FileProtocolParameter(const Filing& filing, const CSdpDataElement* parameter) {
    BYTE header = parameter->GetHeader();
    // The parameter's size tells the protocol: an 8-bit number is taken as an RFCOMM channel, a
    // 16-bit one as an L2CAP PSM. Other headers are passed over.
    if (header == kHeaderUint8) {
        auto channel = static_cast<BYTE>(NumberOf(parameter));
        WriteNumber(filing, u"RFCOMM Channel", channel);
        UpdateRecordChannel(filing, channel);
    } else if (header == kHeaderUint16) {
        // For class 0x1126 the PSM of the main protocol list is the command channel; its data
        // channel comes from FileMoreProtocols.
        bool hcrp = filing.query->service_class == kClassHcrp;
        WriteNumber(filing, hcrp ? u"HCRP Command" : u"L2CAP Psm", static_cast<DWORD>(NumberOf(parameter)));
    }
}

// One protocol descriptor: a protocol UUID takes the element after it as
// its parameter; nested sequences are walked the same way.
void WalkProtocolElements(const Filing& filing, const CSdpDataElementSequence& sequence) {
    for (DWORD i = 0; i < sequence.GetCount(); ++i) {
        const CSdpDataElement* element = sequence.GetAt(i);
        if (IsProtocolUuid(element)) {
            // In (UUID 0x0003, 8-bit 5) the 5 is filed as the RFCOMM channel and the extra step of
            // `i` keeps it from being looked at again as an element of its own. The null test is
            // for a UUID that comes last and has no parameter.
            if (const CSdpDataElement* parameter = sequence.GetAt(i + 1)) {
                FileProtocolParameter(filing, parameter);
                ++i;
            }
        } else if (element->GetHeader() == kHeaderSequence8 &&
                   (element->GetSizeIndex() == 5 || element->GetSizeIndex() == 7)) {
            WalkProtocolElements(filing, *static_cast<const CSdpDataElementSequence*>(element));
        }
    }
}

void FileProtocols(const Filing& filing, const CSdpServiceAttribute& attribute) {
    const CSdpDataElementSequence* list = attribute.GetSequence();
    if (list == nullptr) return;
    for (DWORD i = 0; i < list->GetCount(); ++i) {
        // Entries that are not sequences, or are empty, are skipped without ending the walk.
        if (const CSdpDataElementSequence* descriptor = NonEmptySequence(list->GetAt(i))) {
            WalkProtocolElements(filing, *descriptor);
        }
    }
}

// The first additional list: an L2CAP descriptor's 16-bit parameter is the
// printer's data channel.
void FileMoreProtocols(const Filing& filing, const CSdpServiceAttribute& attribute) {
    const CSdpDataElementSequence* lists = attribute.GetSequence();
    const CSdpDataElementSequence* first = lists != nullptr ? NonEmptySequence(lists->GetAt(0)) : nullptr;
    if (first == nullptr) return;
    for (DWORD i = 0; i < first->GetCount(); ++i) {
        const CSdpDataElementSequence* descriptor = NonEmptySequence(first->GetAt(i));
        if (descriptor == nullptr) continue;
        // The bound leaves room for the element after `j`; a descriptor of one element holds no
        // pair and is passed over. In (UUID 0x0100, 16-bit 4099) the pair at `j` = 0 files 4099.
        for (DWORD j = 0; j + 1 < descriptor->GetCount(); ++j) {
            const CSdpDataElement* parameter = descriptor->GetAt(j + 1);
            if (UuidOf(descriptor->GetAt(j)) == kUuidL2cap && parameter->GetHeader() == kHeaderUint16) {
                WriteNumber(filing, u"HCRP Data", static_cast<DWORD>(NumberOf(parameter)));
            }
        }
    }
}

DWORD FileName(Filing& filing, LPCWSTR name) {
    WCHAR key[kInstanceNameChars];
    if (!InstanceKeyName(name, key)) return 0;  // unnamed: the second walk names it
    // The key is the cleaned and cut form of the name, while the value "0100" keeps the text as
    // received, which is what the services page shows.
    DWORD error = WriteCacheString(filing.query->address, filing.query->class_key, key, u"0100", name);
    // The key becomes the instance only after a successful write; otherwise the second walk still
    // sees an empty one and files a default name.
    if (error == 0) wcscpy(filing.instance, key);
    return error;
}

DWORD FileDefaultName(Filing& filing) {
    WCHAR name[kInstanceNameChars];
    // The number is used up here, and the next unnamed record of the same class gets the following
    // one: class key 1101 with 1, then 1101 with 2.
    wsprintfW(name, filing.setting.text(kTextUnnamedService), filing.query->class_key, filing.query->next_unnamed++);
    DWORD error = WriteCacheString(filing.query->address, filing.query->class_key, name, u"0100", name);
    // Set even when the write failed, so that the next attribute does not take another number for
    // the same record.
    wcscpy(filing.instance, name);
    return error;
}

void ShowUnknownAttribute(const BrowseSetting& setting, WORD id) {
    WCHAR text[64];
    wsprintfW(text, u"PEERVIEW: Received unknown attribute %x.", id);
    MessageBoxW(nullptr, text, setting.title, MB_OK | MB_TOPMOST | MB_ICONINFORMATION);
}

}  // namespace

DWORD FileServiceAttributes(const CSdpService& service, AttributeFiling* query, const BrowseSetting& setting) {
    Filing filing{query, setting, {}};
    DWORD error = 0;
    const SListToPointer<CSdpServiceAttribute>& attributes = service.GetAttributeList();
    // Two walks make the order of the attributes irrelevant: a description or protocol list that
    // stands before the name would otherwise have no key to go under.
    for (bool second : {false, true}) {
        for (auto* node = attributes.GetHead(); node != nullptr; node = node->next) {
            const CSdpServiceAttribute* attribute = node->value;
            if (attribute == nullptr) continue;
            // Tested at each attribute of the second walk but true at most once for a record,
            // since FileDefaultName fills the instance. A list without attributes gets no default
            // name.
            if (second && filing.instance[0] == 0) error = FileDefaultName(filing);
            switch (attribute->GetAttributeID()) {
                case kAttributeName:
                    // Runs in both walks; the second writes the same text under the same key
                    // again.
                    error = FileName(filing, attribute->GetTextValue());
                    break;
                case kAttributeDescription:
                    if (second) {
                        error = WriteCacheString(query->address, query->class_key, filing.instance, u"0101",
                                                 attribute->GetTextValue());
                    }
                    break;
                case kAttributeProtocols:
                    if (second) FileProtocols(filing, *attribute);
                    break;
                case kAttributeMoreProtocols:
                    if (second) FileMoreProtocols(filing, *attribute);
                    break;
                default:
                    ShowUnknownAttribute(setting, attribute->GetAttributeID());
                    break;
            }
        }
    }
    return error;
}
