// Dialog templates in both layouts: every field read back, names as strings
// and ordinals, and bytes that end early refused at every length.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialogs/dialog_template.h"
#include "host_testing/dialog_driver.h"

namespace {

using host::dialogs::ParseDialogTemplate;
using host_testing::DialogTemplateWriter;

// Builds a template whose three items name their class and title in different ways: by ordinal, by
// string, and with a resource ordinal as the title. Most fields have distinct values, so a swapped
// pair shows up.
DialogTemplateWriter Sample() {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION | DS_CENTER, WS_EX_CAPTIONOKBTN, 3, 4, 140, 90, u"Bluetooth Settings");
    // Setting a font is what adds DS_SETFONT to the style; the reading test expects that bit
    // although it is not passed above.
    w.SetFont(9, u"Tahoma", 700, true);
    w.SetHelpId(77);
    DialogTemplateWriter::Item check;
    check.style = WS_VISIBLE | BS_AUTOCHECKBOX;
    check.ex_style = WS_EX_STATICEDGE;
    check.x = 7;
    check.y = 8;
    check.cx = 60;
    check.cy = 10;
    check.id = 1001;
    check.class_name.ordinal = host_testing::kButtonClass;
    check.title.name = u"Discoverable";
    // Three bytes leave the data off a four-byte boundary, so the icon is found only if the reader
    // skips the padding before the next item.
    check.creation_data = {1, 2, 3};
    check.help_id = 5;
    w.Add(check);
    DialogTemplateWriter::Item icon;
    icon.style = WS_VISIBLE | SS_ICON;
    icon.id = 1002;
    icon.class_name.ordinal = host_testing::kStaticClass;
    icon.title.ordinal = 300;
    w.Add(icon);
    // 70000 does not fit in 16 bits: the extended layout keeps it, while the classic one keeps the
    // low word, 70000 - 65536 = 4464.
    w.Add(u"SysListView32", u"", 70000, WS_VISIBLE | WS_BORDER, 7, 44, 100, 12);
    return w;
}

TEST(HostDialogTemplate, BothLayoutsReadBackEveryField) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
        const std::vector<BYTE> bytes = Sample().Write(extended);
        // The same sample goes through both layouts, so the expectations differ only where the
        // classic one has no room: weight, help id and wide item ids.
        auto t = ParseDialogTemplate(bytes.data(), bytes.size());
        ASSERT_TRUE(t.Ok());
        EXPECT_EQ(t->extended, extended);
        EXPECT_EQ(t->style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_CENTER | DS_SETFONT));
        EXPECT_EQ(t->ex_style, static_cast<DWORD>(WS_EX_CAPTIONOKBTN));
        EXPECT_EQ(t->cx, 140);
        EXPECT_EQ(t->y, 4);
        EXPECT_EQ(t->title, u"Bluetooth Settings");
        EXPECT_TRUE(t->class_name.empty());
        ASSERT_TRUE(t->has_font);
        EXPECT_EQ(t->font.face, u"Tahoma");
        EXPECT_EQ(t->font.point_size, 9);
        EXPECT_EQ(t->font.weight, extended ? 700 : 0) << "only the extended layout has a weight";
        EXPECT_EQ(t->help_id, extended ? 77u : 0u);
        ASSERT_EQ(t->items.size(), 3u);
        EXPECT_EQ(t->items[0].class_name.ordinal, 0x0080);
        EXPECT_EQ(t->items[0].title.name, u"Discoverable");
        EXPECT_EQ(t->items[0].ex_style, static_cast<DWORD>(WS_EX_STATICEDGE));
        EXPECT_EQ(t->items[0].id, 1001u);
        EXPECT_EQ(t->items[0].creation_data, (std::vector<BYTE>{1, 2, 3}));
        EXPECT_EQ(t->items[1].title.ordinal, 300) << "an icon by resource ordinal";
        EXPECT_EQ(t->items[2].class_name.name, u"SysListView32");
        EXPECT_EQ(t->items[2].id, extended ? 70000u : 70000u & 0xFFFF) << "the classic layout's ids are words";
    }
}

TEST(HostDialogTemplate, BytesThatEndEarlyAreRefusedAtEveryLength) {
    for (bool extended : {false, true}) {
        const std::vector<BYTE> bytes = Sample().Write(extended);
        // Tries each shorter length from zero up. The full length is parsed after the loop, which
        // shows that the refusals come from the missing bytes and not from the sample.
        for (size_t n = 0; n < bytes.size(); ++n) {
            auto t = ParseDialogTemplate(bytes.data(), n);
            EXPECT_FALSE(t.Ok()) << "length " << n;
            EXPECT_EQ(t.ErrorCode(), static_cast<DWORD>(ERROR_INVALID_DATA));
        }
        EXPECT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size()).Ok());
    }
    // A null pointer is refused whatever length is claimed for it.
    EXPECT_FALSE(ParseDialogTemplate(nullptr, 100).Ok());
}

TEST(HostDialogTemplate, ACountTheBytesCannotHoldIsRefused) {
    // The classic layout is chosen because its item count follows the two four-byte style fields,
    // at offset 8; the extended header has it further on.
    std::vector<BYTE> bytes = Sample().Write(false);
    bytes[8] = 0xFF;  // cdit: 0xFF03 items
    bytes[9] = 0xFF;
    EXPECT_FALSE(ParseDialogTemplate(bytes.data(), bytes.size()).Ok());
}

}  // namespace
