// vObject: vCard 2.1 and vCalendar 1.0 objects in memory, the writer and the
// parser. Plain functions on caller-owned nodes; all text is UTF-16.
//
// A node (VObject) is an object (VCARD, VCALENDAR, VEVENT, VTODO), a
// property, a parameter or a field of a structured property: each has a
// name, an optional value and its own properties. Node names are interned
// in a library-wide case-insensitive string table (lookupStr / unUseStr).
//
// Ownership: the caller owns every node it creates and every top-level list
// (cleanVObject / cleanVObjects free a tree). Strings from dupStr and
// dupStrAscii are freed with deleteStr. Buffers from writeMemVObject(s)
// without a caller buffer are freed with free().
//
// Not thread-safe: the string table, lastPropFields and the error handler
// are library-wide; callers use the library from one thread at a time.
#pragma once

#include <windows.h>

#define VOBJECT_API extern "C" __declspec(dllexport)

// Value types; the numbers are part of the interface (2 is not used).
#define VOBJ_NO_VALUE 0
#define VOBJ_STRINGZ 1
#define VOBJ_INTEGER 3
#define VOBJ_LONG 4
#define VOBJ_ANY 5      // raw bytes; their count is the node's DATASIZE property
#define VOBJ_VOBJECT 6  // a nested tree, owned by the node

typedef struct VObject VObject;

// Walks a ring of nodes: the properties of an object (initPropIterator) or a
// list of objects (initVObjectIterator), in the order they were added.
typedef struct VObjectIterator {
    VObject* start;
    VObject* next;  // the node returned last; null before the first step
} VObjectIterator;

// Receives one NUL-terminated error text from the parser.
typedef void (*MimeErrorHandler)(const WCHAR* message);

// Property and object names of vCard 2.1 / vCalendar 1.0 (vcc names).
#define VCCardProp TEXT("VCARD")
#define VCCalProp TEXT("VCALENDAR")
#define VCEventProp TEXT("VEVENT")
#define VCTodoProp TEXT("VTODO")
#define VCVersionProp TEXT("VERSION")
#define VCNameProp TEXT("N")
#define VCFullNameProp TEXT("FN")
#define VCFamilyNameProp TEXT("F")
#define VCGivenNameProp TEXT("G")
#define VCAdditionalNamesProp TEXT("ADDN")
#define VCNamePrefixesProp TEXT("NPRE")
#define VCNameSuffixesProp TEXT("NSUF")
#define VCAdrProp TEXT("ADR")
#define VCPostalBoxProp TEXT("BOX")
#define VCExtAddressProp TEXT("EXT ADD")
#define VCStreetAddressProp TEXT("STREET")
#define VCCityProp TEXT("L")
#define VCRegionProp TEXT("R")
#define VCPostalCodeProp TEXT("PC")
#define VCCountryNameProp TEXT("C")
#define VCOrgProp TEXT("ORG")
#define VCOrgNameProp TEXT("ORGNAME")
#define VCOrgUnitProp TEXT("OUN")
#define VCTelephoneProp TEXT("TEL")
#define VCEmailAddressProp TEXT("EMAIL")
#define VCTitleProp TEXT("TITLE")
#define VCURLProp TEXT("URL")
#define VCNoteProp TEXT("NOTE")
#define VCAgentProp TEXT("AGENT")
#define VCBirthDateProp TEXT("BDAY")
#define VCPhotoProp TEXT("PHOTO")
#define VCEncodingProp TEXT("ENCODING")
#define VCCharSetProp TEXT("CHARSET")
#define VCQuotedPrintableProp TEXT("QUOTED-PRINTABLE")
#define VCBase64Prop TEXT("BASE64")
#define VCGroupingProp TEXT("Grouping")
#define VCDataSizeProp TEXT("DATASIZE")
#define VCPreferredProp TEXT("PREF")
#define VCHomeProp TEXT("HOME")
#define VCWorkProp TEXT("WORK")

// ---- Nodes and values ---------------------------------------------------------
VOBJECT_API VObject* newVObject(const WCHAR* name);
VOBJECT_API VObject* newVObject_(const WCHAR* interned_name);
VOBJECT_API void deleteVObject(VObject* node);
VOBJECT_API const WCHAR* vObjectName(VObject* node);
VOBJECT_API void setVObjectName(VObject* node, const WCHAR* name);
VOBJECT_API UINT vObjectValueType(VObject* node);
VOBJECT_API const WCHAR* vObjectStringZValue(VObject* node);
VOBJECT_API UINT vObjectIntegerValue(VObject* node);
VOBJECT_API ULONG vObjectLongValue(VObject* node);
VOBJECT_API void* vObjectAnyValue(VObject* node);
VOBJECT_API VObject* vObjectVObjectValue(VObject* node);
VOBJECT_API void setVObjectStringZValue(VObject* node, const WCHAR* value);
VOBJECT_API void setVObjectStringZValue_(VObject* node, WCHAR* value);  // takes ownership
VOBJECT_API void setVObjectIntegerValue(VObject* node, UINT value);
VOBJECT_API void setVObjectLongValue(VObject* node, ULONG value);
VOBJECT_API void setVObjectAnyValue(VObject* node, void* value);           // takes ownership (free())
VOBJECT_API void setVObjectVObjectValue(VObject* node, VObject* value);    // takes ownership
VOBJECT_API void setValueWithSize_(VObject* node, void* data, UINT size);  // takes ownership
VOBJECT_API void setValueWithSize(VObject* node, const void* data, UINT size);

// ---- Properties, groups and lists --------------------------------------------
VOBJECT_API VObject* addVObjectProp(VObject* object, VObject* property);
VOBJECT_API VObject* addProp(VObject* object, const WCHAR* name);
VOBJECT_API VObject* addProp_(VObject* object, const WCHAR* interned_name);
VOBJECT_API VObject* addPropValue(VObject* object, const WCHAR* name, const WCHAR* value);
VOBJECT_API VObject* addPropSizedValue_(VObject* object, const WCHAR* name, void* data, UINT size);
VOBJECT_API VObject* addPropSizedValue(VObject* object, const WCHAR* name, const void* data, UINT size);
VOBJECT_API VObject* addGroup(VObject* object, const WCHAR* dotted_name);
VOBJECT_API VObject* isAPropertyOf(VObject* object, const WCHAR* name);
VOBJECT_API void addList(VObject** list, VObject* node);
VOBJECT_API VObject* nextVObjectInList(VObject* node);
VOBJECT_API void initPropIterator(VObjectIterator* it, VObject* object);
VOBJECT_API void initVObjectIterator(VObjectIterator* it, VObject* object);
VOBJECT_API int moreIteration(VObjectIterator* it);
VOBJECT_API VObject* nextVObject(VObjectIterator* it);
VOBJECT_API void cleanVObject(VObject* node);
VOBJECT_API void cleanVObjects(VObject* list);

// ---- Strings and the string table ---------------------------------------------
VOBJECT_API WCHAR* dupStr(const WCHAR* s, UINT count);      // count 0: up to the NUL
VOBJECT_API WCHAR* dupStrAscii(const char* s, UINT count);  // bytes as code page 1252
VOBJECT_API void deleteStr(const WCHAR* s);
VOBJECT_API const WCHAR* lookupStr(const WCHAR* s);
VOBJECT_API void unUseStr(const WCHAR* s);
VOBJECT_API void cleanStrTbl(void);
VOBJECT_API const WCHAR* lookupProp_(const WCHAR* name);
VOBJECT_API const WCHAR* lookupProp(const WCHAR* name);

// ---- Writer and debug printer --------------------------------------------------
VOBJECT_API void writeVObjectToFile(const WCHAR* path, VObject* object);
VOBJECT_API void writeVObjectsToFile(const WCHAR* path, VObject* list);
// buffer null: the text goes into a new buffer (free() it); otherwise *length
// is the buffer's capacity. *length receives the bytes written; a NUL follows
// them. Null when the output did not fit.
VOBJECT_API char* writeMemVObject(char* buffer, int* length, VObject* object);
VOBJECT_API char* writeMemVObjects(char* buffer, int* length, VObject* list);
VOBJECT_API void printVObjectToFile(const WCHAR* path, VObject* object);
VOBJECT_API void printVObjectsToFile(const WCHAR* path, VObject* list);

// ---- Parser ----------------------------------------------------------------------
VOBJECT_API VObject* Parse_MIME(const char* input, ULONG length);
VOBJECT_API VObject* Parse_MIME_FromFileName(const WCHAR* path);
VOBJECT_API void registerMimeErrorHandler(MimeErrorHandler handler);
