// Writes vObject trees as vCard 2.1 / vCalendar 1.0 text.
#include <cstdlib>
#include <vector>

#include "output_sink.h"
#include "vobject_node.h"

using namespace vobject;

namespace {

constexpr size_t kMaxGroupedName = 255;  // units of a.b.NAME; longer names are cut
constexpr int kBase64GroupsPerLine = 16;
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsObjectName(const WCHAR* name) {
    const PropNameRow* row = FindPropRow(name);
    return row && (row->flags & kPropObject);
}

// Quoted-printable is flagged as ENCODING=QUOTED-PRINTABLE, as a bare
// QUOTED-PRINTABLE (or QP) parameter, or as one parameter named
// "ENCODING=QUOTED-PRINTABLE".
bool HasQuotedPrintableParam(VObject* property) {
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* p = nextVObject(&it);
        if (SameName(p->name, VCQuotedPrintableProp) || SameName(p->name, TEXT("QP")) ||
            SameName(p->name, TEXT("ENCODING=QUOTED-PRINTABLE")))
            return true;
        if (SameName(p->name, VCEncodingProp) && p->valType == VOBJ_STRINGZ &&
            SameName(p->val.str, VCQuotedPrintableProp))
            return true;
    }
    return false;
}

void PutEscape(OutputSink& out, unsigned byte) {
    out.PutUnit(u'=');
    out.PutUnit(static_cast<WCHAR>(kHexDigits[(byte >> 4) & 0xF]));
    out.PutUnit(static_cast<WCHAR>(kHexDigits[byte & 0xF]));
}

// Every string value: printable ASCII as is, a line break as an escaped LF
// with a soft break, every other unit as "=" and two hex digits (in a
// quoted-printable value also "=" and a final blank). Units above
// 0xFF are escaped by their code page byte, or dropped when there is none.
void PutEncodedString(OutputSink& out, const WCHAR* s, bool escape_equals) {
    if (!s) return;
    for (; *s; ++s) {
        const WCHAR u = *s;
        if (u == u'\n') {
            out.PutAscii("=0A");
            if (s[1]) {
                out.PutUnit(u'=');
                out.PutLineEnd();
            }
        } else if (escape_equals && u == u' ' && !s[1]) {
            // Decoders drop white space at the end of a quoted-printable line.
            PutEscape(out, u);
        } else if (u >= 0x20 && u <= 0x7E && !(u == u'=' && escape_equals)) {
            out.PutUnit(u);
        } else if (u <= 0xFF) {
            PutEscape(out, u);
        } else {
            const WCHAR text[2] = {u, 0};
            char bytes[4];
            if (wcstombs(bytes, text, sizeof bytes) == 1) PutEscape(out, static_cast<unsigned char>(bytes[0]));
        }
    }
}

void PutDecimal(OutputSink& out, ULONG value) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) out.PutUnit(static_cast<WCHAR>(digits[--n]));
}

void PutBase64(OutputSink& out, const BYTE* data, ULONG size) {
    if (!data || size < 1) {
        out.PutLineEnd();
        return;
    }
    int groups = 0;
    for (ULONG i = 0; i < size; i += 3) {
        if (groups == 0) out.PutAscii("    ");
        const ULONG left = size - i;
        const unsigned bits = (data[i] << 16) | (left > 1 ? data[i + 1] << 8 : 0) | (left > 2 ? data[i + 2] : 0);
        out.PutUnit(static_cast<WCHAR>(kBase64Alphabet[(bits >> 18) & 63]));
        out.PutUnit(static_cast<WCHAR>(kBase64Alphabet[(bits >> 12) & 63]));
        out.PutUnit(left > 1 ? static_cast<WCHAR>(kBase64Alphabet[(bits >> 6) & 63]) : u'=');
        out.PutUnit(left > 2 ? static_cast<WCHAR>(kBase64Alphabet[bits & 63]) : u'=');
        if (++groups == kBase64GroupsPerLine || left <= 3) {
            out.PutLineEnd();
            groups = 0;
        }
    }
    out.PutLineEnd();  // the empty line that closes the data
}

void WriteObject(OutputSink& out, VObject* object);

void WriteValue(OutputSink& out, VObject* node, bool escape_equals) {
    switch (node->valType) {
        case VOBJ_STRINGZ:
            PutEncodedString(out, node->val.str, escape_equals);
            break;
        case VOBJ_INTEGER:
            PutDecimal(out, node->val.integer);
            break;
        case VOBJ_LONG:
            PutDecimal(out, node->val.lng);
            break;
        case VOBJ_ANY: {
            VObject* size = isAPropertyOf(node, VCDataSizeProp);
            out.PutLineEnd();
            PutBase64(out, static_cast<const BYTE*>(node->val.any), size ? size->val.lng : 0);
            break;
        }
        case VOBJ_VOBJECT:
            out.PutLineEnd();
            WriteObject(out, node->val.vobj);
            break;
        default:
            break;
    }
}

// a.b.NAME from the chain of Grouping properties, outermost group first.
void WriteGroupedName(OutputSink& out, VObject* property) {
    std::vector<const WCHAR*> parts{property->name};
    for (VObject* g = isAPropertyOf(property, VCGroupingProp); g; g = isAPropertyOf(g, VCGroupingProp))
        parts.push_back(g->valType == VOBJ_STRINGZ ? g->val.str : nullptr);
    size_t written = 0;
    for (size_t i = parts.size(); i-- > 0 && written < kMaxGroupedName;) {
        for (const WCHAR* s = parts[i]; s && *s && written < kMaxGroupedName; ++s, ++written) out.PutUnit(*s);
        if (i > 0 && written < kMaxGroupedName) {
            out.PutUnit(u'.');
            ++written;
        }
    }
}

bool IsField(PropFieldList fields, const WCHAR* name) {
    for (; fields && *fields; ++fields)
        if (SameName(*fields, name)) return true;
    return false;
}

void WriteProperty(OutputSink& out, VObject* property) {
    const PropNameRow* row = FindPropRow(property->name);
    if (row && (row->flags & kPropObject)) {
        WriteObject(out, property);
        return;
    }
    const PropFieldList fields = row ? row->fields : nullptr;
    const bool escape_equals = HasQuotedPrintableParam(property);
    WriteGroupedName(out, property);

    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* param = nextVObject(&it);
        const PropNameRow* param_row = FindPropRow(param->name);
        if (SameName(param->name, VCGroupingProp) || IsField(fields, param->name) ||
            (param_row && (param_row->flags & kPropHidden)))
            continue;
        out.PutUnit(u';');
        out.PutText(param->name);
        if (param->valType != VOBJ_NO_VALUE) {
            out.PutUnit(u'=');
            WriteValue(out, param, false);
        }
    }

    if (fields) {
        out.PutUnit(u':');
        int last = -1;
        for (int i = 0; fields[i]; ++i)
            if (isAPropertyOf(property, fields[i])) last = i;
        for (int i = 0; i <= last; ++i) {
            if (i > 0) out.PutUnit(u';');
            if (VObject* field = isAPropertyOf(property, fields[i])) WriteValue(out, field, escape_equals);
        }
    }
    if (property->valType != VOBJ_NO_VALUE) {
        out.PutUnit(u':');
        WriteValue(out, property, escape_equals);
    }
    out.PutLineEnd();
}

void WriteObject(OutputSink& out, VObject* object) {
    if (!object || !IsObjectName(object->name)) return;
    out.PutAscii("BEGIN:");
    out.PutText(object->name);
    out.PutLineEnd();
    VObjectIterator it;
    initPropIterator(&it, object);
    while (moreIteration(&it)) WriteProperty(out, nextVObject(&it));
    out.PutAscii("END:");
    out.PutText(object->name);
    out.PutLineEnd();
}

void WriteList(OutputSink& out, VObject* list, bool whole_list) {
    for (; list; list = whole_list ? list->next : nullptr) WriteObject(out, list);
}

void WriteToFile(const WCHAR* path, VObject* list, bool whole_list) {
    FILE* file = path ? _wfopen(path, TEXT("w")) : nullptr;
    if (!file) return;
    _setmode(_fileno(file), _O_BINARY);  // bytes pass unchanged
    {
        OutputSink out(file);
        WriteList(out, list, whole_list);
    }
    fclose(file);
}

char* WriteToMemory(char* buffer, int* length, VObject* list, bool whole_list) {
    OutputSink out(buffer, buffer && length ? *length : 0);
    WriteList(out, list, whole_list);
    return out.Finish(length);
}

}  // namespace

VOBJECT_API void writeVObjectToFile(const WCHAR* path, VObject* object) { WriteToFile(path, object, false); }
VOBJECT_API void writeVObjectsToFile(const WCHAR* path, VObject* list) { WriteToFile(path, list, true); }

VOBJECT_API char* writeMemVObject(char* buffer, int* length, VObject* object) {
    return WriteToMemory(buffer, length, object, false);
}

VOBJECT_API char* writeMemVObjects(char* buffer, int* length, VObject* list) {
    return WriteToMemory(buffer, length, list, true);
}
