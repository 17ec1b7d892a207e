// Debug dump of vObject trees as indented text.
#include <string>
#include <vector>

#include "vobject_node.h"

using namespace vobject;

namespace {

constexpr size_t kIndent = 4;

std::u16string Decimal(long long value) {
    // The longest value, -9223372036854775808, takes 20 units and the NUL, so 24 are enough.
    WCHAR text[24];
    wsprintfW(text, TEXT("%I64d"), value);
    return text;
}

void AppendValue(std::u16string& line, VObject* node, size_t level) {
    switch (node->valType) {
        case VOBJ_STRINGZ:
            line += u'"';
            // A null string prints as an empty pair of quotes.
            for (const WCHAR* s = node->val.str; s && *s; ++s) {
                line += *s;
                // Continuation lines of a value stand two levels deeper than their node: at level
                // 1 they start with 12 spaces.
                if (*s == u'\n') line.append((level + 2) * kIndent, u' ');
            }
            line += u'"';
            break;
        case VOBJ_INTEGER:
            // The cast shows the stored unsigned value as signed, so 0xFFFFFFFF prints as -1.
            line += Decimal(static_cast<int>(node->val.integer));
            break;
        case VOBJ_LONG:
            line += Decimal(static_cast<LONG>(node->val.lng));
            break;
        case VOBJ_ANY:
            line += u"[raw data]";
            break;
        case VOBJ_VOBJECT:
            // The line ends here because the nested object starts on its own line; PrintTree adds
            // no second line end for this type.
            line += u"[vobject]\n";
            break;
        default:
            line += u"[unknown]";
            break;
    }
}

// Walks with an explicit stack: a tree from a peer may nest deeply.
void PrintTree(FILE* file, VObject* root) {
    struct Step {
        VObject* node;
        size_t level;
        bool line_end;  // the line end after a nested object
    };
    std::vector<Step> steps{{root, 0, false}};
    std::vector<VObject*> props;
    std::u16string line;
    while (!steps.empty()) {
        // A copy, because pop_back ends the element and later pushes may move the storage.
        const Step step = steps.back();
        steps.pop_back();
        if (step.line_end) {
            fputws(TEXT("\n"), file);
            continue;
        }
        VObject* node = step.node;
        if (!node) {
            fputws(TEXT("[NULL]\n"), file);
            continue;
        }
        line.assign(step.level * kIndent, u' ');
        if (node->name) line += node->name;
        if (node->valType != VOBJ_NO_VALUE) {
            line += u'=';
            AppendValue(line, node, step.level);
        }
        const bool nested = node->valType == VOBJ_VOBJECT;
        if (!nested) line += u'\n';
        fputws(line.c_str(), file);

        props.clear();
        VObjectIterator it;
        initPropIterator(&it, node);
        while (moreIteration(&it)) props.push_back(nextVObject(&it));
        // Pushed last to first, so that the property added first is popped and printed first.
        for (size_t i = props.size(); i-- > 0;) steps.push_back({props[i], step.level + 1, false});
        if (nested) {
            // Pushed in reverse of printing: the nested object comes out first with its whole
            // subtree, then the line end, then the node's own properties.
            steps.push_back({nullptr, 0, true});
            steps.push_back({node->val.vobj, step.level + 1, false});
        }
    }
}

void PrintToFile(const WCHAR* path, VObject* list, bool whole_list) {
    FILE* file = path ? _wfopen(path, TEXT("w")) : nullptr;
    if (!file) return;
    // The body runs once even for a null list, which leaves [NULL] in the file.
    do {
        PrintTree(file, list);
        list = list ? list->next : nullptr;
    } while (whole_list && list);
    fclose(file);
}

}  // namespace

VOBJECT_API void printVObjectToFile(const WCHAR* path, VObject* object) { PrintToFile(path, object, false); }
VOBJECT_API void printVObjectsToFile(const WCHAR* path, VObject* list) { PrintToFile(path, list, true); }
