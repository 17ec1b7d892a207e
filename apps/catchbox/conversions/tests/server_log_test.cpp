// The import's log through the program's OBEX report hook, and its sound.
#include <host_testing/shell_driver.h>
#include <obapp_hooks.h>

#include <cstdarg>

#include "contact_import.h"
#include "conversion_test_support.h"

namespace {

// The hook as a program writes it: the report formatted, kept with its kind.
std::vector<std::pair<BYTE, std::u16string>> g_reported;

}  // namespace

extern "C" void App_Report(BYTE kind, const WCHAR* format, ...) {
    WCHAR text[1024];  // wvsprintfW's limit
    va_list args;
    va_start(args, format);
    wvsprintfW(text, format, args);
    va_end(args);
    g_reported.emplace_back(kind, text);
}

namespace conversion_test {
namespace {

class CatchboxImportServerLog : public ConversionTest {};

TEST_F(CatchboxImportServerLog, StepsGoToTheServerReportAsTheyAre) {
    g_reported.clear();
    SetImportFeedback(ReportToServerLog, nullptr);
    WriteDeviceFile(TEXT("\\card.vcf"), "BEGIN:VCARD\r\nN:100%s;%d\r\nEND:VCARD\r\n");
    EXPECT_EQ(ConvertVcfFileToContact(TEXT("\\card.vcf")), 1);
    ASSERT_FALSE(g_reported.empty());
    EXPECT_EQ(g_reported.front(),
              std::make_pair(BYTE{OBAPP_SERVER_REPORT}, std::u16string(u"Made it to ConvertVcfFileToContact()...")));
    for (const auto& [kind, text] : g_reported) EXPECT_EQ(kind, OBAPP_SERVER_REPORT);
    // A text with format characters reaches the hook unchanged.
    ReportToServerLog(u"100% done %s");
    EXPECT_EQ(g_reported.back().second, u"100% done %s");
    EXPECT_EQ(ContactsByPocketOutlook(app_.get()).back().at("LastName"), u"100%s");
}

TEST_F(CatchboxImportServerLog, AReceivedFileAnnouncesItselfWithTheAlarmSound) {
    host_testing::ClearShellHistory();
    WriteDeviceFile(TEXT("\\card.vcf"), "BEGIN:VCARD\r\nN:Doe\r\nEND:VCARD\r\n");
    ConvertVcfFileToContact(TEXT("\\card.vcf"));
    auto sounds = host_testing::ShellHistory().sounds;
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, u"\\windows\\alarm4.wav");
    EXPECT_EQ(sounds[0].flags, static_cast<DWORD>(SND_ASYNC));
    EXPECT_TRUE(sounds[0].snd_play);
}

}  // namespace
}  // namespace conversion_test
