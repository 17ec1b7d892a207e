// Writes vObject trees as vCard 2.1 / vCalendar 1.0 text.
#include <cstdlib>
#include <string>
#include <vector>

#include "charset.h"
#include "line_builder.h"
#include "output_sink.h"
#include "vobject_node.h"

using namespace vobject;

namespace {

constexpr size_t kMaxGroupedName = 255;  // units of a.b.NAME; longer names are cut
constexpr int kBase64GroupsPerLine = 16;
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsObjectName(const WCHAR* name) {
    const PropNameRow* row = FindPropRow(name);
    return row && (row->flags & kPropObject);
}

bool IsField(PropFieldList fields, const WCHAR* name) {
    for (; fields && *fields; ++fields)
        if (SameName(*fields, name)) return true;
    return false;
}

bool IsParameter(VObject* node, PropFieldList fields) {
    const PropNameRow* row = FindPropRow(node->name);
    return !SameName(node->name, VCGroupingProp) && !IsField(fields, node->name) &&
           !(row && (row->flags & kPropHidden));
}

// A parameter named or valued as the word, as the parser takes it.
bool NamesWord(VObject* param, const WCHAR* word) {
    return SameName(param->name, word) || (param->valType == VOBJ_STRINGZ && SameName(param->val.str, word));
}

bool IsQuotedPrintableParam(VObject* param) {
    return NamesWord(param, VCQuotedPrintableProp) || NamesWord(param, TEXT("QP")) ||
           SameName(param->name, TEXT("ENCODING=QUOTED-PRINTABLE"));
}

// An encoding parameter other than quoted-printable or BASE64 (ENCODING=8BIT,
// a bare 7BIT or 8BIT): when the writer escapes the value, that parameter no
// longer says how the value is written, and readers that take the first
// ENCODING they see would read the escapes as text.
bool NamesOtherTransferEncoding(VObject* param) {
    if (NamesWord(param, VCBase64Prop) || IsQuotedPrintableParam(param)) return false;
    return SameName(param->name, VCEncodingProp) || SameName(param->name, TEXT("7BIT")) ||
           SameName(param->name, TEXT("8BIT"));
}

// Values are written in UTF-8 under CHARSET=UTF-8 or a bare UTF-8 parameter.
bool IsUtf8Param(VObject* param) { return NamesWord(param, TEXT("UTF-8")); }

std::string Decimal(ULONG value) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    std::string out;
    while (n) out += digits[--n];
    return out;
}

// Names and parameter values are never decoded by readers and vCard 2.1
// has no quoting for them, so a byte that would end the word or change how
// the line reads (a line break, a blank, ";", ":", "=", a quote) is left
// out: the property's value then always reads back as written.
bool EndsWord(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == ';' || c == ':' || c == '=' || c == '"';
}

std::string Word(std::string bytes) {
    std::erase_if(bytes, EndsWord);
    return bytes;
}

std::string WordText(const WCHAR* s) { return Word(EncodeText(s, false)); }

// A parameter without a value may keep one "=" in its name (a one-name
// ENCODING=QUOTED-PRINTABLE): it reads back as a name and its value.
std::string ParameterName(VObject* param) {
    const std::string name = EncodeText(param->name, false);
    const size_t equals = name.find('=');
    if (param->valType != VOBJ_NO_VALUE || equals == std::string::npos) return Word(name);
    const std::string left = Word(name.substr(0, equals));
    const std::string right = Word(name.substr(equals + 1));
    return left.empty() || right.empty() ? left + right : left + "=" + right;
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

// Values that take lines of their own: BASE64 data and nested objects.
void WriteBlockValue(OutputSink& out, VObject* node) {
    out.PutLineEnd();
    if (node->valType == VOBJ_VOBJECT) {
        WriteObject(out, node->val.vobj);
        return;
    }
    VObject* size = isAPropertyOf(node, VCDataSizeProp);
    PutBase64(out, static_cast<const BYTE*>(node->val.any), size ? size->val.lng : 0);
}

// a.b.NAME from the chain of Grouping properties, outermost group first.
std::string GroupedName(VObject* property) {
    if (!isAPropertyOf(property, VCGroupingProp) && wcslen(property->name) <= kMaxGroupedName)
        return WordText(property->name);
    std::vector<const WCHAR*> parts{property->name};
    for (VObject* g = isAPropertyOf(property, VCGroupingProp); g; g = isAPropertyOf(g, VCGroupingProp))
        parts.push_back(g->valType == VOBJ_STRINGZ ? g->val.str : nullptr);
    std::string out;
    size_t written = 0;
    char byte;
    for (size_t i = parts.size(); i-- > 0 && written < kMaxGroupedName;) {
        for (const WCHAR* s = parts[i]; s && *s && written < kMaxGroupedName; ++s, ++written)
            if (CodePageByte(*s, &byte) && !EndsWord(byte)) out += byte;
        if (i > 0 && written < kMaxGroupedName) {
            out += '.';
            ++written;
        }
    }
    return out;
}

// How a property's values are written.
struct ValueForm {
    PropFieldList fields;
    bool utf8;
    bool quoted_printable;
    bool add_encoding;  // the values need quoted-printable and the property does not say so
    bool add_charset;   // the values need UTF-8 and the property does not say so
};

bool IsBlockValue(VObject* node) { return node->valType == VOBJ_ANY || node->valType == VOBJ_VOBJECT; }

// Values on the property's own line go into the line; BASE64 data and
// nested objects go straight to out after the line so far (a trial line
// without out only measures and leaves them out).
enum class Role { kValue, kField, kFieldsBeyond, kParameter };

void PutValue(LineBuilder& line, VObject* node, bool utf8, Role role, OutputSink* out) {
    switch (node->valType) {
        case VOBJ_STRINGZ:
            if (role == Role::kParameter)
                line.Raw(WordText(node->val.str));
            else if (role == Role::kField)
                line.Field(EncodeText(node->val.str, utf8));
            else if (role == Role::kFieldsBeyond)
                line.FieldsAsKept(EncodeText(node->val.str, utf8));
            else
                line.Value(EncodeText(node->val.str, utf8));
            break;
        case VOBJ_INTEGER:
            line.Raw(Decimal(node->val.integer));
            break;
        case VOBJ_LONG:
            line.Raw(Decimal(node->val.lng));
            break;
        case VOBJ_ANY:
        case VOBJ_VOBJECT:
            if (!out) break;
            out->PutBytes(line.text());
            line.StartOver();
            WriteBlockValue(*out, node);
            break;
        default:
            break;
    }
}

void BuildLine(LineBuilder& line, VObject* property, const ValueForm& form, OutputSink* out) {
    line.Raw(GroupedName(property));
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* param = nextVObject(&it);
        if (!IsParameter(param, form.fields)) continue;
        if (form.add_encoding && NamesOtherTransferEncoding(param)) continue;    // quoted-printable replaces it
        if (form.add_charset && SameName(param->name, VCCharSetProp)) continue;  // UTF-8 replaces it
        line.Raw(";");
        line.Raw(ParameterName(param));
        if (param->valType != VOBJ_NO_VALUE) {
            line.Raw("=");
            PutValue(line, param, false, Role::kParameter, out);
        }
    }
    if (form.add_charset) line.Raw(";CHARSET=UTF-8");
    if (form.add_encoding) line.Raw(";ENCODING=QUOTED-PRINTABLE");

    // Without fields or a value the line still has its ":" (an empty value):
    // readers skip a property line that has none.
    line.Raw(":");
    Role value_role = Role::kValue;
    if (const PropFieldList fields = form.fields) {
        value_role = Role::kFieldsBeyond;
        // A text value beside the fields is what stood after the last field:
        // it follows all of them, as readers take it back.
        const bool after_fields = property->valType != VOBJ_NO_VALUE && !IsBlockValue(property);
        int last = -1;
        for (int i = 0; fields[i]; ++i)
            if (after_fields || isAPropertyOf(property, fields[i])) last = i;
        for (int i = 0; i <= last; ++i) {
            if (i > 0) line.Separator();
            if (VObject* field = isAPropertyOf(property, fields[i]))
                PutValue(line, field, form.utf8, Role::kField, out);
        }
        if (after_fields) line.Separator();
    }
    PutValue(line, property, form.utf8, value_role, out);
}

bool IsPlainValue(VObject* node) { return node->valType != VOBJ_STRINGZ || IsPlainText(node->val.str); }

// A text with a character that code page 1252 lacks.
bool BeyondCodePage(VObject* node) {
    if (node->valType != VOBJ_STRINGZ) return false;
    char byte;
    for (const WCHAR* s = node->val.str; s && *s; ++s)
        if (*s >= 0x80 && !CodePageByte(*s, &byte)) return true;
    return false;
}

// What the parameters ask for and what the values need, in one pass.
struct PropertyTraits {
    bool utf8 = false;
    bool quoted_printable = false;  // asked for by a parameter
    bool all_plain = true;          // every string value reads back plain
    bool block = false;             // BASE64 data or a nested object somewhere
    bool beyond_code_page = false;  // a string value needs UTF-8
};

PropertyTraits Inspect(VObject* property, PropFieldList fields) {
    PropertyTraits traits;
    traits.all_plain = IsPlainValue(property);
    traits.block = IsBlockValue(property);
    traits.beyond_code_page = BeyondCodePage(property);
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* p = nextVObject(&it);
        traits.block |= IsBlockValue(p);
        if (IsField(fields, p->name)) {
            traits.all_plain &= IsPlainValue(p);
            traits.beyond_code_page |= BeyondCodePage(p);
        } else if (IsParameter(p, fields)) {
            // One parameter names one encoding, as the parser reads it:
            // BASE64 first, then quoted-printable, then UTF-8.
            if (NamesWord(p, VCBase64Prop)) continue;
            if (IsQuotedPrintableParam(p))
                traits.quoted_printable = true;
            else
                traits.utf8 |= IsUtf8Param(p);
        }
    }
    return traits;
}

// Quoted-printable when the property asks for it or a value cannot be read
// back plain; also when plain text cannot be folded (no blanks) and
// quoted-printable gives shorter lines. A plain trial line that fits and
// holds the whole property is kept in *plain_line.
ValueForm ChooseForm(VObject* property, PropFieldList fields, LineBuilder* plain_line, bool* line_done) {
    const PropertyTraits traits = Inspect(property, fields);
    // Characters that code page 1252 lacks travel as UTF-8, under the one
    // CHARSET that says so.
    const bool add_charset = traits.beyond_code_page && !traits.utf8;
    ValueForm form{fields, traits.utf8 || add_charset, traits.quoted_printable, false, add_charset};
    *line_done = false;
    if (form.quoted_printable) return form;
    if (!traits.all_plain) {
        form.quoted_printable = form.add_encoding = true;
        return form;
    }
    BuildLine(*plain_line, property, form, nullptr);
    if (plain_line->LongestLine() <= LineBuilder::kMaxLineLength) {
        *line_done = !traits.block;
        return form;
    }
    ValueForm encoded = form;
    encoded.quoted_printable = encoded.add_encoding = true;
    LineBuilder trial(true);
    BuildLine(trial, property, encoded, nullptr);
    return trial.LongestLine() < plain_line->LongestLine() ? encoded : form;
}

void WriteProperty(OutputSink& out, VObject* property) {
    const PropNameRow* row = FindPropRow(property->name);
    if (row && (row->flags & kPropObject)) {
        WriteObject(out, property);
        return;
    }
    LineBuilder plain(false);
    bool line_done;
    const ValueForm form = ChooseForm(property, row ? row->fields : nullptr, &plain, &line_done);
    if (line_done) {
        out.PutBytes(plain.text());
    } else {
        LineBuilder line(form.quoted_printable);
        BuildLine(line, property, form, &out);
        out.PutBytes(line.text());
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
