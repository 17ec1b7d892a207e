// Pairguide's configuration: the command line (device type and file), the
// lines of the configuration file, and the page table built from them for
// the device the user chose. The file is written outside the system, so
// every value is bounded and every over-long one refused or cut.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace pairguide {

// ---- Device types --------------------------------------------------------------
enum DeviceType : int { kPhone = 0, kHeadset = 1, kPrinter = 2, kSerialDevice = 3 };
inline constexpr int kDeviceTypeCount = 4;

// ---- Command line ----------------------------------------------------------------
inline constexpr size_t kConfigPathChars = 20;  // at most 19 characters and the terminator
inline constexpr WCHAR kDefaultConfigPath[] = u"\\windows\\PWG.txt";

struct CommandLine {
    int deviceType = kPhone;
    // Empty when the given path does not fit: such a file is never opened.
    WCHAR configPath[kConfigPathChars] = {};
    std::u16string givenPath;  // the path as given, for the user's message
};
// "<type><any><path>"; shorter than 3 characters: phone and the default file.
CommandLine ParseCommandLine(LPCWSTR line);

// ---- Configuration lines --------------------------------------------------------
inline constexpr size_t kLineBytes = 4095;  // one piece of a line read at once

// The kept lines of a file's bytes, in file order: lines end at carriage
// returns (or every 4095 bytes), line feeds are dropped, spaces at both ends
// trimmed, empty lines and "//" comments skipped; bytes are code page 1252.
std::vector<std::u16string> ReadConfigLines(const BYTE* data, size_t size);

// ---- Page names and the page table -------------------------------------------------
inline constexpr size_t kPageNameChars = 30;  // at most 29 characters and the terminator
inline constexpr size_t kDeviceNameChars = 80;
inline constexpr size_t kPageTitleChars = 152;
inline constexpr int kPageEntries = 20;  // the device choice, up to 18 chain pages, the failure page

inline constexpr WCHAR kPageIntro[] = u"PAGE_INTRO";
inline constexpr WCHAR kPagePick[] = u"PAGE_PICK";
inline constexpr WCHAR kPageFinish[] = u"PAGE_FINISH";
inline constexpr WCHAR kPageFailure[] = u"PAGE_FAILURE";
inline constexpr WCHAR kPageNone[] = u"PAGE_NONE";
inline constexpr WCHAR kActionSearch[] = u"PAGE_SEARCH";
inline constexpr WCHAR kActionBond[] = u"PAGE_BOND";

struct PageEntry {
    WCHAR name[kPageNameChars];
    WCHAR next[kPageNameChars];
    WCHAR back[kPageNameChars];
    WCHAR action[kPageNameChars];
};
static_assert(sizeof(PageEntry) == 240, "PageEntry: four fields of 30 wide characters");

struct PageTable {
    PageEntry entries[kPageEntries];
    int count;
};

// Why a page table could not be built: the user's message names `subject`.
enum class ConfigError {
    kNone,
    kMissingSection,  // "Unable to find section: %s. ..."
    kNoStartEnd,      // "Unable to find Start and End for selected device: %s. ..."
    kNoNext,          // "Unable to find Next entry for screen: %s. ..."
    kNoBack,          // "Unable to find Back entry for screen: %s. ..."
    kChainTooLong,    // more chain pages than the table holds
    kNameTooLong,     // a page name of more than 29 characters
};
struct ConfigProblem {
    ConfigError error = ConfigError::kNone;
    std::u16string subject;
};
// The message shown for a problem (captioned "Pairwell!").
std::u16string DescribeProblem(const ConfigProblem& problem);

// The device names of the "[Devices]" section, each at most 79 characters.
std::vector<std::u16string> DeviceNames(const std::vector<std::u16string>& lines);

// Builds the table for the device shown as `device`.
ConfigProblem BuildPageTable(const std::vector<std::u16string>& lines, const std::u16string& device, PageTable* table);

// A page's first "Title" and "HTML" values (each absent when the page has none).
struct PageText {
    std::optional<std::u16string> title;  // at most 151 characters
    std::optional<std::u16string> html;
};
PageText FindPageText(const std::vector<std::u16string>& lines, LPCWSTR page);

// ---- Lookups over the table ------------------------------------------------------
bool IsBuiltInPage(LPCWSTR page);
// Next target, back target and action of the current page.
std::u16string NextTarget(const PageTable& table, LPCWSTR page);
std::u16string BackTarget(const PageTable& table, LPCWSTR page);
std::u16string ActionOf(const PageTable& table, LPCWSTR page);
// Writes `page` into the Back field of the failure page's entry.
void SetFailureBack(PageTable& table, LPCWSTR page);

}  // namespace pairguide
