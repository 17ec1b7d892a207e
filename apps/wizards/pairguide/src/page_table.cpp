/*
 * Turns the configuration's kept lines into the page sequence for one device and answers
 * navigation questions from it. BuildPageTable finds the device under [Devices], then follows Next
 * names from its Start page to its End page, framing that chain with the pick page in front and
 * the failure page behind. NextTarget, BackTarget and ActionOf then look pages up by name, with
 * fixed answers for some built-in pages. Titles and bodies are not stored in the table;
 * FindPageText reads them from the lines on request.
 */
#include <cstring>

#include "wizard_config.h"

namespace pairguide {
namespace {

using Lines = std::vector<std::u16string>;
constexpr size_t kNotFound = static_cast<size_t>(-1);

// Tests a case-sensitive prefix, not a whole key: "Device" also accepts "Device1=Alpha".
bool HasKey(const std::u16string& line, std::u16string_view key) { return line.rfind(key, 0) == 0; }

// What follows the first "=", without the spaces right after it; empty
// when the line has no "=".
std::u16string ValueOf(const std::u16string& line) {
    // Later equals signs stay in the value: "HTML=<a b=c>" gives "<a b=c>".
    size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) return {};
    size_t start = line.find_first_not_of(u' ', equals + 1);
    return start == std::u16string::npos ? std::u16string() : line.substr(start);
}

bool StartsSection(const std::u16string& line) { return !line.empty() && line[0] == u'['; }

std::u16string Header(std::u16string_view name) { return u"[" + std::u16string(name) + u"]"; }

// The first line at or after `from` that is the whole header of `name`.
size_t FindSection(const Lines& lines, std::u16string_view name, size_t from) {
    const std::u16string header = Header(name);
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == header) return i;
    return kNotFound;
}

std::u16string Cut(const std::u16string& text, size_t chars) { return text.substr(0, chars); }

// Copies a page name into a field; false when it does not fit.
bool SetField(WCHAR (&field)[kPageNameChars], const std::u16string& value) {
    // The field needs room for the terminator, so a name of exactly kPageNameChars characters is
    // refused. Cutting it could make it match a different page.
    if (value.size() >= kPageNameChars) return false;
    std::memcpy(field, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
    return true;
}

// When a name occurs twice, the first entry wins.
const PageEntry* FindEntry(const PageTable& table, LPCWSTR page) {
    for (int i = 0; i < table.count && i < kPageEntries; ++i)
        if (wcscmp(table.entries[i].name, page) == 0) return &table.entries[i];
    return nullptr;
}

ConfigProblem Problem(ConfigError error, std::u16string subject) { return {error, std::move(subject)}; }

// Fills entry `k` from its section, searched for from `*position`; moves
// `*position` past the section's Back line.
ConfigProblem ReadChainEntry(const Lines& lines, PageEntry& entry, size_t* position) {
    const std::u16string name = entry.name;
    // The search runs forward only, so page sections must stand in the file in chain order. A Next
    // that points back to a section already passed ends as a missing section, unless the same
    // header occurs again further down.
    size_t header = FindSection(lines, name, *position);
    if (header == kNotFound) return Problem(ConfigError::kMissingSection, Header(name));
    // Next and Back must be the first and second kept lines after the header, and Action, if
    // present, the third. Blank lines and lines starting with two slashes were dropped on reading
    // and do not count.
    if (header + 1 >= lines.size() || !HasKey(lines[header + 1], u"Next"))
        return Problem(ConfigError::kNoNext, Header(name));
    if (header + 2 >= lines.size() || !HasKey(lines[header + 2], u"Back"))
        return Problem(ConfigError::kNoBack, Header(name));
    std::u16string next = ValueOf(lines[header + 1]), back = ValueOf(lines[header + 2]);
    if (!SetField(entry.next, next)) return Problem(ConfigError::kNameTooLong, Cut(next, 60));
    if (!SetField(entry.back, back)) return Problem(ConfigError::kNameTooLong, Cut(back, 60));
    if (header + 3 < lines.size() && HasKey(lines[header + 3], u"Action")) {
        std::u16string action = ValueOf(lines[header + 3]);
        if (!SetField(entry.action, action)) return Problem(ConfigError::kNameTooLong, Cut(action, 60));
    }
    *position = header + 3;
    return {};
}

}  // namespace

std::u16string DescribeProblem(const ConfigProblem& problem) {
    static const struct {
        ConfigError error;
        const WCHAR* format;
    } kMessages[] = {
        {ConfigError::kMissingSection, u"Unable to find section: %s. The configuration file may be corrupt."},
        {ConfigError::kNoStartEnd,
         u"Unable to find Start and End for selected device: %s. The configuration file may be corrupt."},
        {ConfigError::kNoNext, u"Unable to find Next entry for screen: %s. The configuration file may be corrupt."},
        {ConfigError::kNoBack, u"Unable to find Back entry for screen: %s. The configuration file may be corrupt."},
        {ConfigError::kChainTooLong, u"Too many pages before screen: %s. The configuration file may be corrupt."},
        {ConfigError::kNameTooLong, u"Page name too long: %s. The configuration file may be corrupt."},
    };
    for (const auto& message : kMessages) {
        if (message.error != problem.error) continue;
        WCHAR text[512];
        // With the subject cut to 200 characters, the longest message stays well within the
        // 512-character buffer.
        std::u16string subject = Cut(problem.subject, 200);
        swprintf(text, 512, message.format, subject.c_str());
        return text;
    }
    return {};
}

std::vector<std::u16string> DeviceNames(const Lines& lines) {
    std::vector<std::u16string> names;
    size_t devices = FindSection(lines, u"Devices", 0);
    if (devices == kNotFound) return names;
    // Names are cut to the same length as in BuildPageTable. If the two cuts differed, a long name
    // picked from the list would no longer match its line.
    for (size_t i = devices + 1; i < lines.size() && !StartsSection(lines[i]); ++i)
        if (HasKey(lines[i], u"Device")) names.push_back(Cut(ValueOf(lines[i]), kDeviceNameChars - 1));
    return names;
}

ConfigProblem BuildPageTable(const Lines& lines, const std::u16string& device, PageTable* table) {
    // Clearing with memset needs PageTable to stay plain data. The count remains 0 until the last
    // step, so after a failure the lookups find no entry in the half-filled table.
    std::memset(table, 0, sizeof(*table));
    size_t devices = FindSection(lines, u"Devices", 0);
    if (devices == kNotFound) return Problem(ConfigError::kMissingSection, u"[Devices]");
    size_t deviceLine = kNotFound;
    for (size_t i = devices + 1; i < lines.size() && !StartsSection(lines[i]); ++i) {
        if (HasKey(lines[i], u"Device") && Cut(ValueOf(lines[i]), kDeviceNameChars - 1) == device) {
            deviceLine = i;
            break;
        }
    }
    if (deviceLine == kNotFound) return Problem(ConfigError::kNoStartEnd, device);
    // Start and End follow the device line; this search runs over section headers.
    std::optional<std::u16string> start, end;
    size_t position = deviceLine + 1;
    // If a key repeats before both are found, its last value counts.
    for (; position < lines.size() && !(start && end); ++position) {
        if (HasKey(lines[position], u"Start"))
            start = ValueOf(lines[position]);
        else if (HasKey(lines[position], u"End"))
            end = ValueOf(lines[position]);
    }
    if (!(start && end)) return Problem(ConfigError::kNoStartEnd, device);
    --position;  // the line on which the search ended

    PageEntry& pick = table->entries[0];
    SetField(pick.name, kPagePick);
    SetField(pick.back, kPageIntro);
    if (!SetField(pick.next, *start)) return Problem(ConfigError::kNameTooLong, Cut(*start, 60));
    if (end->size() >= kPageNameChars) return Problem(ConfigError::kNameTooLong, Cut(*end, 60));

    int k = 1;
    for (;; ++k) {
        // Chain pages may fill entries 1 to kPageEntries - 2; the last slot is kept for the
        // failure page.
        if (k > kPageEntries - 2) return Problem(ConfigError::kChainTooLong, Header(table->entries[k - 1].next));
        PageEntry& entry = table->entries[k];
        std::memcpy(entry.name, table->entries[k - 1].next, sizeof(entry.name));
        ConfigProblem problem = ReadChainEntry(lines, entry, &position);
        if (problem.error != ConfigError::kNone) return problem;
        // The End page is read like the others before the loop stops, so its own Next and Back are
        // kept. When Start and End are the same page, k stays 1, the failure page goes to entry 2
        // and count becomes 3.
        if (*end == entry.name) break;
    }
    PageEntry& failure = table->entries[k + 1];
    SetField(failure.name, kPageFailure);
    SetField(failure.next, kPageNone);
    // Only a default; SetFailureBack replaces it when a search or bond fails. The length of End
    // was checked above, so the result is not tested.
    SetField(failure.back, *end);
    table->count = k + 2;
    return {};
}

// The first Title and the first HTML line of the section win, in either order. A key with an empty
// value still counts as given, while a missing key leaves its member unset, which tells the caller
// to keep what it has.
PageText FindPageText(const Lines& lines, LPCWSTR page) {
    PageText text;
    size_t header = FindSection(lines, page, 0);
    if (header == kNotFound) return text;
    for (size_t i = header + 1; i < lines.size() && !StartsSection(lines[i]); ++i) {
        if (!text.title && HasKey(lines[i], u"Title"))
            text.title = Cut(ValueOf(lines[i]), kPageTitleChars - 1);
        else if (!text.html && HasKey(lines[i], u"HTML"))
            text.html = ValueOf(lines[i]);
    }
    return text;
}

bool IsBuiltInPage(LPCWSTR page) {
    for (LPCWSTR name : {kPageIntro, kPagePick, kPageFinish, kPageFailure})
        if (wcscmp(page, name) == 0) return true;
    return false;
}

// The intro and finish pages have no entry in the table, so they are answered here. The pick page
// does have one, and its target is known only after the table has been built.
std::u16string NextTarget(const PageTable& table, LPCWSTR page) {
    if (wcscmp(page, kPageIntro) == 0) return kPagePick;
    if (wcscmp(page, kPageFinish) == 0) return kPageNone;
    const PageEntry* entry = FindEntry(table, page);
    return entry != nullptr ? entry->next : kPageNone;
}

std::u16string BackTarget(const PageTable& table, LPCWSTR page) {
    if (wcscmp(page, kPageFinish) == 0 || wcscmp(page, kPageIntro) == 0) return kPageNone;
    if (wcscmp(page, kPagePick) == 0) return kPageIntro;
    const PageEntry* entry = FindEntry(table, page);
    return entry != nullptr ? entry->back : kPageNone;
}

// Built-in pages report no action, even those that have a table entry.
std::u16string ActionOf(const PageTable& table, LPCWSTR page) {
    if (IsBuiltInPage(page)) return {};
    const PageEntry* entry = FindEntry(table, page);
    return entry != nullptr ? entry->action : u"";
}

// Must run before Wizard::GoTo enters the failure page, because GoTo copies the Back target out of
// the table at that moment.
void SetFailureBack(PageTable& table, LPCWSTR page) {
    for (int i = 0; i < table.count && i < kPageEntries; ++i)
        if (wcscmp(table.entries[i].name, kPageFailure) == 0) {
            wcsncpy_s(table.entries[i].back, kPageNameChars, page, _TRUNCATE);
            return;
        }
}

}  // namespace pairguide
