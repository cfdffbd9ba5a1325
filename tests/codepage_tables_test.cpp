// Walks the whole table of every code page of the registry through the
// public conversion functions and compares every answer with Microsoft's
// best-fit tables, which are read here independently of
// tools/gen_codepage_tables.py.
//
// The vendor files are looked for in $BITEXT_TABLE_SOURCES, else in the
// folder the build was configured with (-DBITEXT_TABLE_SOURCES=DIR; none by
// default). Without them the tests are skipped, unless
// BITEXT_REQUIRE_TABLE_SOURCES=1, which makes their absence a failure.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codepage/code_page_table.h"
#include "codepage/code_pages.h"
#include "codepage/codepage.h"

#ifndef BITEXT_TABLE_SOURCES_DEFAULT
#define BITEXT_TABLE_SOURCES_DEFAULT ""
#endif

namespace bitext {
namespace {

// Minus one can't collide with a real entry, since the parser accepts values from 0 to 0xFFFF
// only. Zero couldn't serve here: NUL maps to 0 and has to stay distinct from a key with no entry.
constexpr int unmapped = -1;

// What one best-fit file says. Absent entries hold `unmapped`.
struct VendorTable {
    unsigned code_page = 0;
    unsigned byte_default = 0;
    unsigned unicode_default = 0;
    std::vector<std::pair<unsigned, unsigned>> lead_ranges;
    std::vector<int> singles = std::vector<int>(0x100, unmapped);  // byte -> unit
    std::vector<int> pairs = std::vector<int>(0x10000, unmapped);  // lead << 8 | trail -> unit
    std::vector<int> wide = std::vector<int>(0x10000, unmapped);   // unit -> bytes as one number

    // Answers from the ranges read so far. While parse_vendor_table is still running, a lead byte
    // whose range line has not come yet counts as no lead byte, and that is how a DBCSTABLE ahead
    // of its range gets refused.
    bool is_lead(unsigned byte) const
    {
        for (const auto& [first, last] : lead_ranges)
            if (byte >= first && byte <= last)
                return true;
        return false;
    }
};

// Takes decimal, or hexadecimal behind 0x, and wants the whole token used up: "0x1F" gives 31,
// while "12z" fails at the z. In that failing case value may already hold the 12, so callers must
// look at it only after a true result.
bool parse_number(std::string_view token, unsigned& value)
{
    int base = 10;
    // std::from_chars knows no 0x prefix; in base 16 it would read the 0 and stop at the x. The
    // prefix is therefore cut off first. A bare "0x" is too short for this branch, is read as
    // decimal and fails at the x.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
        base = 16;
    }
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value, base);
    return error == std::errc{} && stop == end;
}

// The tokens are views into the caller's text, not copies, so they last only as long as that text
// does. Runs of blanks and tabs yield no empty tokens, and a blank line yields an empty vector.
std::vector<std::string_view> split_tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Reads a best-fit file. Each table section takes as many data lines as its
// header declares; the lead-byte range lines of DBCSRANGE come one before
// each group of DBCSTABLE sections, so a data line after a full DBCSTABLE is
// a range line while ranges are still owed. Returns false with a message
// for anything the file does not hold together on.
bool parse_vendor_table(const std::string& text, VendorTable& table, std::string& error)
{
    // These variables carry the parser's state from line to line. A table header sets remaining,
    // and each table entry counts it down; ranges_owed outlives the DBCSTABLE headers in between,
    // because the range lines are spread among those sections; lead holds for the entries of the
    // current DBCSTABLE.
    std::string section;
    unsigned remaining = 0;
    unsigned ranges_owed = 0;
    unsigned lead = 0;
    bool ended = false;
    int line_number = 0;
    std::size_t position = 0;
    const auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(line_number) + ": " + message;
        return false;
    };
    while (position < text.size()) {
        // Lines end at '\n' only; the comments hold raw bytes such as 0x85.
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + position, end - position);
        position = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t semicolon = line.find(';');
        const std::string_view comment =
            semicolon == std::string_view::npos ? std::string_view{} : line.substr(semicolon + 1);
        const std::vector<std::string_view> tokens = split_tokens(line.substr(0, semicolon));
        if (tokens.empty())
            continue;
        if (ended)
            return fail("text after ENDCODEPAGE");

        std::vector<unsigned> numbers;
        // An upper-case first letter marks a section header, whose other tokens are numbers; on a
        // data line the numbers start with the very first token. The tokens[0][0] access relies on
        // the empty-line check above.
        const bool keyword = tokens[0][0] >= 'A' && tokens[0][0] <= 'Z';
        for (std::size_t i = keyword ? 1 : 0; i < tokens.size(); ++i) {
            unsigned value = 0;
            if (!parse_number(tokens[i], value))
                return fail("not a number: " + std::string(tokens[i]));
            numbers.push_back(value);
        }

        if (keyword) {
            if (remaining != 0)
                return fail(section + " ended " + std::to_string(remaining) + " entries early");
            section = std::string(tokens[0]);
            const std::size_t wanted = section == "CPINFO" ? 3 : section == "ENDCODEPAGE" ? 0 : 1;
            if (numbers.size() != wanted)
                return fail(section + " header with the wrong number of values");
            if (section == "CODEPAGE") {
                table.code_page = numbers[0];
            } else if (section == "CPINFO") {
                table.byte_default = numbers[1];
                table.unicode_default = numbers[2];
            } else if (section == "MBTABLE" || section == "WCTABLE") {
                remaining = numbers[0];
            } else if (section == "DBCSRANGE") {
                ranges_owed = numbers[0];
            } else if (section == "DBCSTABLE") {
                remaining = numbers[0];
                // The header's own number is the entry count; the lead byte stands only in its
                // comment, as in "LeadByte = 0x81". If the word is missing, at is npos, the search
                // for the equals sign from there also yields npos, and the line fails.
                const std::size_t at = comment.find("LeadByte");
                const std::size_t equals = comment.find('=', at);
                if (at == std::string_view::npos || equals == std::string_view::npos)
                    return fail("DBCSTABLE without its lead byte");
                const std::vector<std::string_view> rest = split_tokens(comment.substr(equals + 1));
                if (rest.empty() || !parse_number(rest[0], lead) || !table.is_lead(lead))
                    return fail("DBCSTABLE lead byte missing or outside DBCSRANGE");
            } else if (section == "ENDCODEPAGE") {
                ended = true;
            } else {
                return fail("unknown section " + section);
            }
            continue;
        }

        if (numbers.size() != 2)
            return fail("data line without exactly two values");
        const unsigned key = numbers[0];
        const unsigned value = numbers[1];
        // With the current table full, a data line can only be a range line. Take DBCSRANGE 2: the
        // first range line follows it directly, then come the DBCSTABLE sections of that range,
        // and the second range line arrives while section is still DBCSTABLE, with remaining at 0
        // and ranges_owed at 1.
        if (remaining == 0) {
            if (ranges_owed == 0 || (section != "DBCSRANGE" && section != "DBCSTABLE"))
                return fail("more entries than " + section + " declares");
            if (key > value || value > 0xFF)
                return fail("bad lead byte range");
            table.lead_ranges.emplace_back(key, value);
            --ranges_owed;
            continue;
        }
        --remaining;
        std::vector<int>* map = nullptr;
        // The key is the index itself except in a DBCSTABLE, where lead 0x81 and key 0x40 make
        // 0x8140. The key limits in the branches below, and a lead byte of at most 0xFF, keep
        // every index inside its vector.
        unsigned index = key;
        if (section == "MBTABLE" && key <= 0xFF) {
            map = &table.singles;
        } else if (section == "DBCSTABLE" && key >= 0x01 && key <= 0xFF) {
            map = &table.pairs;
            index = lead << 8 | key;
        } else if (section == "WCTABLE" && key <= 0xFFFF) {
            map = &table.wide;
        } else {
            return fail("key out of range in " + section);
        }
        if (value > 0xFFFF)
            return fail("value out of range in " + section);
        // A silent overwrite would let the later of two contradicting lines win, so a repeated key
        // ends the parse, even when both lines agree.
        if ((*map)[index] != unmapped)
            return fail("second entry for one key in " + section);
        (*map)[index] = static_cast<int>(value);
    }
    if (!ended)
        return fail("no ENDCODEPAGE");
    if (ranges_owed != 0)
        return fail("fewer lead byte ranges than DBCSRANGE declares");
    return true;
}

std::string hex(unsigned value, int digits)
{
    char text[16];
    (void)std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

std::string hex_bytes(const std::string& bytes)
{
    std::string text;
    for (const char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += hex(static_cast<unsigned char>(byte), 2);
    }
    return text.empty() ? "(none)" : text;
}

std::string hex_units(const std::u16string& units)
{
    std::string text;
    for (const char16_t unit : units) {
        if (!text.empty())
            text += ' ';
        text += "U+" + hex(unit, 4);
    }
    return text.empty() ? "(none)" : text;
}

// The bytes of a WCTABLE value: one byte up to 0xFF, else lead and trail.
std::string bytes_of(unsigned code)
{
    // Code 0 becomes a string of one NUL byte, not an empty string, so U+0000 is compared like any
    // other unit. 0x8CA9 becomes the two bytes 8C A9.
    if (code <= 0xFF)
        return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::u16string decode(unsigned code_page, const std::string& bytes)
{
    // Eight units are ample for the one or two bytes passed in. A failed call gives 0 and so an
    // empty string, which can't equal the one-unit string that the walks expect; a failure thus
    // shows up as "(none)" in the report.
    char16_t output[8] = {};
    const int written =
        multi_byte_to_wide_char(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), output, 8);
    return std::u16string(output, written > 0 ? static_cast<std::size_t>(written) : 0);
}

std::string encode(unsigned code_page, char16_t unit)
{
    char output[8] = {};
    const int written = wide_char_to_multi_byte(code_page, 0, &unit, 1, output, 8);
    return std::string(output, written > 0 ? static_cast<std::size_t>(written) : 0);
}

// Collects the mismatches of one walk, and ends it after the first few so
// that a broken table does not bury the report.
class Mismatches {
public:
    Mismatches(unsigned code_page, std::string walk)
        : code_page_(code_page)
        , walk_(std::move(walk))
    {
    }

    // Returns false when the walk should stop.
    bool add(const std::string& message)
    {
        // ADD_FAILURE records the failure and lets the test go on. Messages 1 to 19 return true;
        // the twentieth also notes the stop and returns false, on which the walk returns from the
        // test.
        ADD_FAILURE() << "code page " << code_page_ << ", " << walk_ << ": " << message;
        if (++count_ < limit)
            return true;
        ADD_FAILURE() << "code page " << code_page_ << ", " << walk_ << ": stopped after " << limit
                      << " mismatches";
        return false;
    }

private:
    static constexpr int limit = 20;
    unsigned code_page_;
    std::string walk_;
    int count_ = 0;
};

// A code page of the registry, whose vendor file is bestfitN.txt. The
// members are read through GetParam(), which cppcheck does not follow.
struct CodePageCase {
    // cppcheck-suppress unusedStructMember
    const CodePage* entry;
    unsigned code_page;
};

void PrintTo(const CodePageCase& code_page_case, std::ostream* out)
{
    *out << "code page " << code_page_case.code_page;
}

std::string vendor_file_name(unsigned code_page)
{
    return "bestfit" + std::to_string(code_page) + ".txt";
}

std::vector<CodePageCase> registry_cases()
{
    std::vector<CodePageCase> cases;
    for (const CodePage& entry : code_pages)
        cases.push_back({&entry, entry.number});
    return cases;
}

std::string source_folder()
{
    // A variable that is set but empty counts as not set, so the configured folder takes over. The
    // result may still be empty, which SetUp reads as no folder given.
    const char* folder = std::getenv("BITEXT_TABLE_SOURCES");
    return folder != nullptr && *folder != '\0' ? folder : BITEXT_TABLE_SOURCES_DEFAULT;
}

bool sources_required()
{
    const char* required = std::getenv("BITEXT_REQUIRE_TABLE_SOURCES");
    return required != nullptr && std::string_view(required) == "1";
}

class VendorTableWalk : public ::testing::TestWithParam<CodePageCase> {
protected:
    void SetUp() override
    {
        const std::string folder = source_folder();
        if (folder.empty()) {
            if (sources_required())
                FAIL() << "no folder given for " << vendor_file_name(GetParam().code_page)
                       << ", and BITEXT_REQUIRE_TABLE_SOURCES=1";
            GTEST_SKIP() << vendor_file_name(GetParam().code_page)
                         << " not given: configure with "
                            "-DBITEXT_TABLE_SOURCES=DIR or set BITEXT_TABLE_SOURCES to a folder with the "
                            "vendor best-fit tables. "
                            "Microsoft publishes them among its best-fit mapping files for Windows code "
                            "pages, in unicode.org's public mapping directory "
                            "(Public/MAPPINGS/VENDORS/MICSFT/WindowsBestFit/).";
        }
        const std::string path = folder + "/" + vendor_file_name(GetParam().code_page);
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            if (sources_required())
                FAIL() << "cannot read " << path << " and BITEXT_REQUIRE_TABLE_SOURCES=1";
            GTEST_SKIP() << "cannot read " << path
                         << "; set BITEXT_TABLE_SOURCES to the folder with the vendor best-fit tables";
        }
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::string error;
        ASSERT_TRUE(parse_vendor_table(text, vendor_, error)) << path << ": " << error;
        ASSERT_EQ(vendor_.code_page, GetParam().code_page) << path;
    }

    unsigned code_page() const { return GetParam().code_page; }
    const CodePageTable& table() const { return *GetParam().entry->table; }

    VendorTable vendor_;
};

// This test reads the table structure directly, unlike the walks below, which go through the
// conversion functions. Any nonzero lead_span entry counts as a lead byte here.
TEST_P(VendorTableWalk, DefaultsAndLeadBytesAreTheVendors)
{
    EXPECT_EQ(table().code_page, code_page());
    EXPECT_EQ(static_cast<unsigned>(table().unicode_default), vendor_.unicode_default);
    EXPECT_EQ(static_cast<unsigned>(table().byte_default), vendor_.byte_default);
    Mismatches mismatches(code_page(), "lead bytes");
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        const bool lead = table().lead_span[byte] != 0;
        if (lead != vendor_.is_lead(byte) &&
            !mismatches.add(
                "byte " + hex(byte, 2) + (lead ? " is" : " is not") + " a lead byte in the table"))
            return;
    }
}

TEST_P(VendorTableWalk, EverySingleByteDecodesToTheVendorsCharacter)
{
    Mismatches mismatches(code_page(), "single bytes");
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        if (vendor_.is_lead(byte))
            continue;
        const int mapped = vendor_.singles[byte];
        const std::u16string expected(1,
            static_cast<char16_t>(
                mapped == unmapped ? vendor_.unicode_default : static_cast<unsigned>(mapped)));
        const std::string input(1, static_cast<char>(byte));
        const std::u16string actual = decode(code_page(), input);
        if (actual != expected &&
            !mismatches.add("bytes " + hex_bytes(input) + ": expected " + hex_units(expected) + ", got " +
                hex_units(actual)))
            return;
    }
}

TEST_P(VendorTableWalk, EveryPairDecodesToTheVendorsCharacterOrTheDefault)
{
    Mismatches mismatches(code_page(), "byte pairs");
    for (const auto& [first, last] : vendor_.lead_ranges) {
        for (unsigned lead = first; lead <= last; ++lead) {
            // Trail 0x00 is left out: a lead byte before a NUL isn't a pair but gives two units,
            // the default and the NUL, and the expected string here has just one.
            for (unsigned trail = 0x01; trail <= 0xFF; ++trail) {
                const int mapped = vendor_.pairs[lead << 8 | trail];
                const std::u16string expected(1,
                    static_cast<char16_t>(
                        mapped == unmapped ? vendor_.unicode_default : static_cast<unsigned>(mapped)));
                const std::string input{static_cast<char>(lead), static_cast<char>(trail)};
                const std::u16string actual = decode(code_page(), input);
                if (actual != expected &&
                    !mismatches.add("bytes " + hex_bytes(input) + (mapped == unmapped ? " (undefined)" : "") +
                        ": expected " + hex_units(expected) + ", got " + hex_units(actual)))
                    return;
            }
        }
    }
}

TEST_P(VendorTableWalk, EveryUnitEncodesToTheVendorsBytesOrTheDefaultByte)
{
    Mismatches mismatches(code_page(), "UTF-16 units");
    // The counter must be wider than 16 bits; a char16_t would wrap from 0xFFFF to 0 and the loop
    // wouldn't end. Surrogates are passed as single units like the rest.
    for (unsigned unit = 0x0000; unit <= 0xFFFF; ++unit) {
        const int mapped = vendor_.wide[unit];
        const std::string expected =
            mapped == unmapped ? bytes_of(vendor_.byte_default) : bytes_of(static_cast<unsigned>(mapped));
        const std::string actual = encode(code_page(), static_cast<char16_t>(unit));
        if (actual != expected &&
            !mismatches.add("unit U+" + hex(unit, 4) + (mapped == unmapped ? " (unmapped)" : "") +
                ": expected bytes " + hex_bytes(expected) + ", got " + hex_bytes(actual)))
            return;
    }
}

std::string case_name(const ::testing::TestParamInfo<CodePageCase>& case_info)
{
    return "cp" + std::to_string(case_info.param.code_page);
}

INSTANTIATE_TEST_SUITE_P(CodePages, VendorTableWalk, ::testing::ValuesIn(registry_cases()), case_name);

}  // namespace
}  // namespace bitext
