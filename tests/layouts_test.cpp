/*
 * Checks the layout tables and the way a field's text is found in a record. Damaged copies of
 * Layout110 and Layout170 must fail the layout checks. The other tests place bytes at a field's
 * offset and look at what field_text returns: text that starts at the offset and ends at the first
 * NUL or, without one, runs on to the end of the record or of a shorter buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "layouts/record_layout.h"
#include "test_support.h"

namespace bitext {
namespace {

using testing::bytes;

std::string text_of(const RecordLayout& layout, const std::string& record, FieldName name)
{
    const ByteView view = field_text(layout,
        {reinterpret_cast<const unsigned char*>(record.data()), record.size()}, field_named(layout, name));
    return {reinterpret_cast<const char*>(view.data()), view.size()};
}

TEST(Layouts, TilingCheckRejectsGapsAndOverlaps)
{
    RecordLayout gap = Layout110;
    // The width stays the same, so one byte before the field belongs to no field and its last byte
    // overlaps the next one.
    gap.fields[2].offset += 1;
    RecordLayout short_record = Layout110;
    // long_text covers bytes 68 to 109, so it now ends one byte past the record.
    short_record.record_size = 109;
    RecordLayout swapped = Layout110;
    // The same bytes are still covered; the check fails because fields must be listed in offset
    // order.
    std::swap(swapped.fields[3], swapped.fields[4]);
    EXPECT_FALSE(fields_tile_record(gap));
    EXPECT_FALSE(fields_tile_record(short_record));
    EXPECT_FALSE(fields_tile_record(swapped));
    RecordLayout wrong_code_page = Layout170;
    // Field 1 of Layout170 is the Korean text.
    wrong_code_page.fields[1].code_page = code_page_japanese;
    EXPECT_FALSE(fields_are_well_formed(wrong_code_page));
}

TEST(Layouts, FieldTextStopsAtTheFirstNulOrRunsOnToTheRecordEnd)
{
    struct Case {
        const char* what;
        const RecordLayout* layout;
        FieldName name;
        std::string fill;  // written from the field's offset onwards
        std::string expected;
    };
    const std::string full_long_110(42, 'L');
    const std::string full_long_170(62, 'L');
    const Case cases[] = {
        {"empty field", &Layout110, FieldName::ja_text, "", ""},
        {"text then NUL", &Layout110, FieldName::short_text, bytes({'A', '0', '1', 0, 'x'}), "A01"},
        {"bytes after the NUL are ignored", &Layout110, FieldName::ko_text, bytes({'k', 0, 'z', 'z'}), "k"},
        {"short_text without NUL runs into long_text", &Layout110, FieldName::short_text,
            "ABCDE" + std::string("tail") + bytes({0}), "ABCDEtail"},
        {"long_text without NUL ends at the record end (110)", &Layout110, FieldName::long_text,
            full_long_110, full_long_110},
        {"long_text without NUL ends at the record end (170)", &Layout170, FieldName::long_text,
            full_long_170, full_long_170},
        {"no NUL after the flag: bytes 1 to 109", &Layout110, FieldName::ja_text, std::string(109, '\x81'),
            std::string(109, '\x81')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string record = testing::empty_record(*c.layout, 1);
        const FieldSpec& field = field_named(*c.layout, c.name);
        record.replace(field.offset, c.fill.size(), c.fill);
        // replace() would lengthen the record if the fill ran past its end; the longest fills just
        // fit, as 68 + 42 = 110 and 108 + 62 = 170.
        ASSERT_EQ(record.size(), c.layout->record_size);
        EXPECT_BYTES(c.expected, text_of(*c.layout, record, c.name));
    }
}

TEST(Layouts, FieldTextIsAViewIntoTheRecord)
{
    std::string record = testing::empty_record(Layout170);
    testing::set_field(record, Layout170, FieldName::ja_text, "abc");
    const ByteView record_view{reinterpret_cast<const unsigned char*>(record.data()), record.size()};
    const ByteView text = field_text(Layout170, record_view, field_named(Layout170, FieldName::ja_text));
    // Equal addresses show that nothing was copied, so the record must outlive the view. ja_text
    // starts at 52, after the flag and 51 bytes of Korean text.
    EXPECT_EQ(text.data(), record_view.data() + 52);
    EXPECT_EQ(text.size(), 3u);
}

TEST(Layouts, FieldTextNeverReadsPastAShortBuffer)
{
    // Only 70 bytes exist: long_text's text may not reach past them.
    const std::string partial(70, 'x');
    const ByteView view{reinterpret_cast<const unsigned char*>(partial.data()), partial.size()};
    // long_text starts at 68 in Layout110, which leaves 70 - 68 = 2 bytes. In Layout170 it starts
    // at 108, beyond the buffer, where an unsigned 70 - 108 would wrap to a huge length.
    EXPECT_EQ(field_text(Layout110, view, field_named(Layout110, FieldName::long_text)).size(), 2u);
    EXPECT_TRUE(field_text(Layout170, view, field_named(Layout170, FieldName::long_text)).empty());
}

}  // namespace
}  // namespace bitext
