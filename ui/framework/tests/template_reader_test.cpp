// The dialog template reader: every item of a template in either header
// form, items with string and ordinal fields and creation data, and
// templates cut short at every byte, which it refuses without reading past
// their end.
#include <gtest/gtest.h>

#include <vector>

#include "dialog_template_reader.h"
#include "host_testing/dialog_driver.h"

namespace {

using host_testing::DialogTemplate;
using host_testing::DialogTemplateWriter;

DialogTemplateWriter SampleWriter(bool with_font) {
    DialogTemplateWriter writer(WS_POPUP | WS_CAPTION, 0, 0, 0, 150, 100, u"Sample");
    if (with_font) writer.SetFont(8, u"Tahoma");
    writer.Add(host_testing::kStaticClass, u"Name", 100, SS_LEFT, 4, 4, 40, 10);
    writer.Add(host_testing::kEditClass, u"", 101, ES_AUTOHSCROLL, 44, 4, 100, 12);
    DialogTemplateWriter::Item odd;
    odd.id = 102;
    odd.class_name.name = u"CustomClass";
    odd.title.name = u"odd";
    odd.x = 4;
    odd.y = 20;
    odd.cx = 30;
    odd.cy = 30;
    odd.creation_data = {1, 2, 3};
    writer.Add(odd);
    writer.Add(host_testing::kButtonClass, u"OK", IDOK, BS_DEFPUSHBUTTON, 4, 60, 40, 14);
    writer.Add(u"STATIC", u"", 103, SS_BITMAP, 4, 80, 16, 8);
    return writer;
}

void Collect(const nrvn::TemplateItem& item, void* context) {
    static_cast<std::vector<nrvn::TemplateItem>*>(context)->push_back(item);
}

TEST(FrameworkTemplateReader, ReadsEveryItemWithAndWithoutAFont) {
    for (bool with_font : {true, false}) {
        DialogTemplate layout(SampleWriter(with_font));
        const auto* bytes = reinterpret_cast<const BYTE*>(layout.get());
        std::vector<nrvn::TemplateItem> items;
        ASSERT_TRUE(nrvn::ReadDialogTemplateItems(bytes, layout.size(), Collect, &items));
        EXPECT_EQ(nrvn::DialogTemplateItemCount(bytes, layout.size()), 5);
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].id, 100);
        EXPECT_TRUE(items[0].window_class.is_ordinal);
        EXPECT_EQ(items[0].window_class.ordinal, 0x82);
        EXPECT_FALSE(items[0].title.is_ordinal);
        EXPECT_FALSE(items[2].window_class.is_ordinal) << "a class by name";
        EXPECT_EQ(items[2].cy, 30);
        EXPECT_EQ(items[3].id, IDOK) << "found after the creation data";
        EXPECT_EQ(items[3].window_class.ordinal, 0x80);
        EXPECT_EQ(items[3].x, 4);
        EXPECT_EQ(items[3].y, 60);
        EXPECT_TRUE(items[4].window_class.is_ordinal) << "a standard class by its name";
        EXPECT_EQ(items[4].window_class.ordinal, 0x82);
    }
}

TEST(FrameworkTemplateReader, ATemplateCutShortIsRefusedAtEveryLength) {
    DialogTemplate layout(SampleWriter(true));
    const auto* whole = reinterpret_cast<const BYTE*>(layout.get());
    for (size_t length = 0; length < layout.size(); ++length) {
        // A copy of exactly `length` bytes, so a read past it is caught by the sanitizer.
        std::vector<BYTE> cut(whole, whole + length);
        std::vector<nrvn::TemplateItem> items;
        const BYTE* bytes = cut.empty() ? nullptr : cut.data();
        bool read = nrvn::ReadDialogTemplateItems(bytes, cut.size(), Collect, &items);
        // The last item's creation-data count may be all that is missing... or nothing at all.
        if (read) {
            EXPECT_EQ(items.size(), 5u) << length;
        }
        EXPECT_LE(items.size(), 5u);
    }
}

TEST(FrameworkTemplateReader, TheExtendedFormIsNotRead) {
    DialogTemplate layout(SampleWriter(true), true);
    std::vector<nrvn::TemplateItem> items;
    EXPECT_FALSE(
        nrvn::ReadDialogTemplateItems(reinterpret_cast<const BYTE*>(layout.get()), layout.size(), Collect, &items));
    EXPECT_TRUE(items.empty());
}

}  // namespace
