/*
 * Builds pseudo-random table entries for benchmarks, in either a realistic style or a menu-label
 * style. The caller owns the Random state and passes it by reference through the whole call chain.
 * Each choice, down to a single digit, advances that state, so the order of the draws is part of
 * the result: adding, removing or moving one changes what follows from the same seed. Realistic
 * texts are assembled character by character up to a drawn length, while labels are put together
 * from whole pieces under a byte budget. The only other state is a table of Korean syllables,
 * decoded on first use, which ends the process if the conversion fails.
 */
#include "bench/bench_texts.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "codepage/codepage.h"
#include "codepage/utf8.h"

namespace bitext::bench {

std::uint64_t next_random(Random& random)
{
    // Unsigned addition wraps at 2^64, and the step is odd, so the state passes through all 2^64
    // values before it repeats. Any seed will do, zero included.
    random.state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = random.state;
    // Xor with a right shift and multiplication by an odd number can both be undone, so two
    // different states cannot give the same result.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Takes exactly one step of the generator whatever the bound, even for a bound of 1. With high
// bits 0x80000000 and bound 10 the product shifted down is 5. The product of two 32-bit values
// fits in 64 bits, so it cannot overflow.
unsigned random_below(Random& random, unsigned bound)
{
    // The high 32 bits scaled to the bound: no modulo bias worth the name,
    // and the same result everywhere.
    return static_cast<unsigned>(((next_random(random) >> 32) * bound) >> 32);
}

namespace {

// Common kanji of JIS X 0208, all in code page 932.
constexpr char16_t common_kanji[] = u"日本人年大十二一三四五六七八九百千万円中上下左右出入山川田口目耳手足"
                                    u"水火木金土月曜週時分半午前後今毎朝昼夜東西南北京都府県市町村区丁番地"
                                    u"会社員店長部課係所場工業商品物産事務理科学校生先名字文書読話語聞見言"
                                    u"行来帰食飲休売買高安新古多少早明暗白黒赤青色花草林森石竹海池島野原空"
                                    u"天気雨雪風電車駅道路橋線号便船港国内外和洋服紙計画図表数量価格税込送"
                                    u"料金額支払受注発在庫倉管理番登録変更削除確認完了予定実績合";

// The ends of these ranges are inclusive: 83 hiragana, 86 katakana and 63 half-width forms. A new
// end must stay within what code page 932 can encode, or the benchmark corpus cannot be built.
constexpr char32_t hiragana_first = 0x3041;        // ぁ
constexpr char32_t hiragana_last = 0x3093;         // ん
constexpr char32_t katakana_first = 0x30A1;        // ァ
constexpr char32_t katakana_last = 0x30F6;         // ヶ
constexpr char32_t prolonged_sound_mark = 0x30FC;  // ー
constexpr char32_t half_width_first = 0xFF61;      // ｡
constexpr char32_t half_width_last = 0xFF9F;       // ﾟ
constexpr char32_t hangul_first = 0xAC00;          // 가
// The syllables are contiguous, so the last one is 0xAC00 + 11171 = 0xD7A3.
constexpr unsigned hangul_count = 11172;

constexpr char ascii_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char ascii_digits[] = "0123456789";
// '|' must stay out of this set, since the header promises that no value holds one.
constexpr char ascii_marks[] = " -./()&#+";

void append_utf8(std::string& text, char32_t code_point)
{
    // Four bytes is the longest UTF-8 sequence; the returned count says how many of them to
    // append.
    unsigned char bytes[4];
    const int count = encode_utf8_character(code_point, bytes);
    for (int k = 0; k < count; ++k)
        text += static_cast<char>(bytes[k]);
}

char32_t in_range(Random& random, char32_t first, char32_t last)
{
    // The 1 makes the last character reachable: 0x3041 to 0x3093 gives a bound of 83 and offsets 0
    // to 82.
    return first + random_below(random, static_cast<unsigned>(last - first + 1));
}

// Draws from a string literal, whose array size counts the closing NUL. The bound is therefore
// size - 1: ascii_digits has 11 elements and the index runs from 0 to 9.
template <std::size_t size>
char pick(Random& random, const char (&characters)[size])
{
    return characters[random_below(random, size - 1)];
}

// One character of a Japanese run of the given kind.
enum class JapaneseKind { kanji, hiragana, katakana, half_width, ascii };

char32_t japanese_character(Random& random, JapaneseKind kind)
{
    switch (kind) {
    case JapaneseKind::kanji:
        // std::size counts the closing NUL here too, and subtracting 1 keeps it from being drawn
        // as a character.
        return common_kanji[random_below(random, std::size(common_kanji) - 1)];
    case JapaneseKind::hiragana:
        return in_range(random, hiragana_first, hiragana_last);
    case JapaneseKind::katakana:
        // The prolonged sound mark lies outside the katakana range above, so it gets its own draw,
        // one time in twelve.
        return random_below(random, 12) == 0 ? prolonged_sound_mark
                                             : in_range(random, katakana_first, katakana_last);
    case JapaneseKind::half_width:
        return in_range(random, half_width_first, half_width_last);
    case JapaneseKind::ascii:
        break;
    }
    // Half of the ASCII characters are letters, four in ten digits and one in ten a mark. The
    // marks include the space, so a Japanese text may begin or end with one.
    const unsigned choice = random_below(random, 10);
    if (choice < 5)
        return static_cast<unsigned char>(pick(random, ascii_letters));
    if (choice < 9)
        return static_cast<unsigned char>(pick(random, ascii_digits));
    return static_cast<unsigned char>(pick(random, ascii_marks));
}

// Kanji and hiragana dominate, as in names, addresses and descriptions.
JapaneseKind japanese_kind(Random& random)
{
    // The limits are cumulative: 40, 25, 15, 10 and 10 percent. These are shares of runs, not of
    // characters, and kanji runs are shorter than the others.
    const unsigned choice = random_below(random, 100);
    if (choice < 40)
        return JapaneseKind::kanji;
    if (choice < 65)
        return JapaneseKind::hiragana;
    if (choice < 80)
        return JapaneseKind::katakana;
    if (choice < 90)
        return JapaneseKind::half_width;
    return JapaneseKind::ascii;
}

// The 2350 syllables of KS X 1001, in the order of their 949 codes, read
// through the conversion layer once.
using KsSyllables = std::array<char16_t, std::size_t{25} * 94>;

KsSyllables read_ks_syllables()
{
    KsSyllables syllables{};
    std::size_t next = 0;
    // 25 lead bytes times 94 trail bytes give 2350 codes, which fill the array exactly. Changing
    // either range means changing the size of KsSyllables with it.
    for (unsigned lead = 0xB0; lead <= 0xC8; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            // The closing zero is needed because the conversion is called with length -1 and reads
            // up to the NUL.
            const char code[] = {static_cast<char>(lead), static_cast<char>(trail), 0};
            char16_t unit[2] = {};
            // Success is exactly 2 units, the syllable and its NUL. Any other result stops the
            // program instead of leaving a zero in the table.
            if (multi_byte_to_wide_char(code_page_korean, 0, code, -1, unit, 2) != 2) {
                (void)std::fprintf(
                    stderr, "bench_texts: code page 949: cannot decode %02X%02X\n", lead, trail);
                std::exit(1);
            }
            syllables[next++] = unit[0];
        }
    }
    return syllables;
}

const KsSyllables& ks_syllables()
{
    // A local static is initialized once, on the first call, even with several threads. A run that
    // makes no realistic Korean text does not pay for the decoding.
    static const KsSyllables syllables = read_ks_syllables();
    return syllables;
}

char32_t korean_syllable(Random& random)
{
    // The other 20 percent are drawn from all 11172 syllables, of which 2350 are in the table as
    // well, so about 84 percent of the syllables end up in KS X 1001.
    if (random_below(random, 100) < 80)
        return ks_syllables()[random_below(random, static_cast<unsigned>(ks_syllables().size()))];
    return hangul_first + random_below(random, hangul_count);
}

constexpr const char* upper_words[] = {"ITEM", "LOT", "SKU", "REF", "ORD", "PART", "BOX"};
constexpr const char* lower_words[] = {
    "item", "order", "region", "capital", "stock", "part", "batch", "store", "code", "note"};

template <typename Word, std::size_t size>
Word pick_word(Random& random, const Word (&words)[size])
{
    // Here the whole size is the bound, unlike in pick: an array of words has no closing element
    // to leave out.
    return words[random_below(random, size)];
}

void append_digits(std::string& text, Random& random, unsigned count)
{
    // Digits are drawn one at a time, so leading zeros are kept and the width is exactly count.
    for (unsigned i = 0; i < count; ++i)
        text += pick(random, ascii_digits);
}

void append_lower(std::string& text, Random& random, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        text += static_cast<char>('a' + random_below(random, 26));
}

char upper_letter(Random& random)
{
    return static_cast<char>('A' + random_below(random, 26));
}

// "A01", "JP13", "K-07", now and then five characters or nothing.
std::string short_code(Random& random)
{
    std::string code;
    // The shares are 5 percent empty, 45 for "A01", 25 for "JP13", 15 for "K-07" and 10 for a
    // letter with four digits.
    const unsigned choice = random_below(random, 100);
    if (choice < 5)
        return code;
    if (choice < 50) {
        code += upper_letter(random);
        append_digits(code, random, 2);
    } else if (choice < 75) {
        // The two letters are drawn in separate statements. Joined in one expression with +, the
        // order of the two calls would be up to the compiler, and the same seed could give
        // different codes.
        code += upper_letter(random);
        code += upper_letter(random);
        append_digits(code, random, 2);
    } else if (choice < 90) {
        code += upper_letter(random);
        code += '-';
        append_digits(code, random, 2);
    } else {
        code += upper_letter(random);
        append_digits(code, random, 4);
    }
    return code;
}

// A value that fills any long_text field to its last byte.
std::string full_identifier(Random& random)
{
    std::string value;
    // Each round adds 9 to 12 bytes, a word of 4 to 7 letters and five more characters, so six or
    // seven rounds reach 62.
    while (value.size() < max_raw_width) {
        value += pick_word(random, lower_words);
        value += '-';
        append_digits(value, random, 3);
        value += '/';
    }
    // The cut may fall inside a word or number, but not inside a character, since everything
    // appended is ASCII.
    value.resize(max_raw_width);
    return value;
}

// "Z99-abc", "ITEM-000123", "region/store-07", now and then empty, full or
// on two lines.
std::string identifier(Random& random)
{
    std::string value;
    // The shares are 5 percent empty, 30 for "Z99-abc", 35 for "ITEM-000123", 20 for
    // "region/store-07", 9 for a full value and 1 for two lines.
    const unsigned choice = random_below(random, 100);
    if (choice < 5)
        return value;
    if (choice < 35) {
        value += upper_letter(random);
        append_digits(value, random, 2);
        value += '-';
        append_lower(value, random, 3);
    } else if (choice < 70) {
        value += pick_word(random, upper_words);
        value += '-';
        append_digits(value, random, 6);
    } else if (choice < 90) {
        value += pick_word(random, lower_words);
        value += '/';
        value += pick_word(random, lower_words);
        value += '-';
        append_digits(value, random, 2);
    } else if (choice < 99) {
        value = full_identifier(random);
    } else {
        value += pick_word(random, lower_words);
        // A bare line feed, without a CR, as the header promises that no value holds a CR.
        value += '\n';
        value += pick_word(random, lower_words);
    }
    return value;
}

// The label corpus.

constexpr const char* menu_words[] = {"File", "Edit", "View", "Tools", "Help", "Open", "Save", "Close",
    "Copy", "Paste", "Cut", "Undo", "Redo", "Find", "Print", "Options", "Window", "New", "Exit", "Delete",
    "Select", "All", "Format", "Insert", "Export", "Import", "Settings", "About", "Next", "Back", "OK",
    "Cancel", "Apply", "Page", "Zoom", "Name", "Size", "Date"};
constexpr const char* identifier_words[] = {"FILE", "EDIT", "VIEW", "MENU", "OPEN", "SAVE", "CLOSE", "BTN",
    "LABEL", "TITLE", "NAME", "ITEM", "LIST", "HELP", "TOOL", "TAB"};
constexpr const char* lower_identifier_words[] = {"menu", "file", "open", "save", "edit", "view", "title",
    "label", "button", "dialog", "item", "help", "tab", "name"};

// Loanwords and verbs as Japanese menus write them, in katakana and
// hiragana.
constexpr const char16_t* kana_words[] = {u"ファイル", u"ヘルプ", u"ツール", u"オプション", u"ウィンドウ",
    u"メニュー", u"ボタン", u"データ", u"リスト", u"コピー", u"フォント", u"ページ", u"サイズ", u"テキスト",
    u"ひらく", u"とじる", u"つぎへ", u"もどる", u"すべて", u"えらぶ"};
constexpr const char16_t* hangul_words[] = {u"파일", u"편집", u"보기", u"도구", u"도움말", u"열기", u"저장",
    u"닫기", u"확인", u"취소", u"설정", u"메뉴", u"창", u"찾기", u"인쇄", u"복사", u"붙여넣기", u"다음",
    u"이전", u"모두"};

// A label and its length in its code page, where ASCII takes one byte and
// each kana or Hangul character two.
struct Label {
    std::string text;
    // Kept apart from text.size() because text is UTF-8, where kana and Hangul take three bytes:
    // "メニュー 3" is 14 bytes there but counts as 10 here. The two append functions below must change
    // both fields together.
    unsigned code_page_bytes = 0;
};

// The most code-page bytes a label is given: well inside the 30 that the
// smallest language field holds.
constexpr unsigned label_budget = 24;

// Adds the whole piece or nothing. The callers ignore the result, so a piece that does not fit is
// just left out and a shorter one may still follow: at 20 bytes " Settings" is refused, but "..."
// then brings the label to 23. The piece must be ASCII for its size to equal its code-page bytes.
bool append_ascii(Label& label, const std::string& piece)
{
    if (label.code_page_bytes + piece.size() > label_budget)
        return false;
    label.text += piece;
    label.code_page_bytes += static_cast<unsigned>(piece.size());
    return true;
}

bool append_wide_word(Label& label, const char16_t* word)
{
    // Counts UTF-16 units, which equal characters here because kana and Hangul need no surrogate
    // pairs. For the same reason each unit can be passed to append_utf8 as a code point.
    unsigned characters = 0;
    while (word[characters] != 0)
        ++characters;
    if (label.code_page_bytes + 2 * characters > label_budget)
        return false;
    for (unsigned i = 0; i < characters; ++i)
        append_utf8(label.text, word[i]);
    label.code_page_bytes += 2 * characters;
    return true;
}

std::string digits(Random& random, unsigned count)
{
    std::string text;
    append_digits(text, random, count);
    return text;
}

// " (&F)": the accelerator mark of a menu entry.
std::string accelerator(Random& random)
{
    std::string mark = "(&";
    mark += upper_letter(random);
    mark += ')';
    return mark;
}

// "Save As...", "Open (&O)", "Page 12".
void menu_label(Label& label, Random& random)
{
    (void)append_ascii(label, pick_word(random, menu_words));
    // Up to two more words. Three times "Settings" would need 8 + 9 + 9 = 26 bytes, so the third
    // is dropped and the label stays at 17.
    const unsigned words = random_below(random, 3);
    for (unsigned i = 0; i < words; ++i)
        (void)append_ascii(label, std::string(" ") + pick_word(random, menu_words));
    // Half of the labels get no ending. An ending is drawn before append_ascii tests its length,
    // so the generator advances equally whether or not it fits.
    const unsigned ending = random_below(random, 10);
    if (ending < 2)
        (void)append_ascii(label, "...");
    else if (ending < 4)
        (void)append_ascii(label, " " + accelerator(random));
    else if (ending < 5)
        (void)append_ascii(label, " " + digits(random, 1 + random_below(random, 3)));
}

// "ID_FILE_OPEN", "IDS_MENU_SAVE_02".
void upper_identifier(Label& label, Random& random)
{
    (void)append_ascii(label, random_below(random, 2) == 0 ? "ID" : "IDS");
    // The longest result just fits the budget: "IDS", three words of five letters with their
    // underscores, and "_02" make 3 + 18 + 3 = 24 bytes. A longer word in the list would cause
    // pieces to be dropped.
    const unsigned words = 1 + random_below(random, 3);
    for (unsigned i = 0; i < words; ++i)
        (void)append_ascii(label, std::string("_") + pick_word(random, identifier_words));
    if (random_below(random, 3) == 0)
        (void)append_ascii(label, "_" + digits(random, 2));
}

// "menu.file.open", "btnSave", "label_name_3".
void lower_identifier(Label& label, Random& random)
{
    // Style 0 joins with dots, 1 with underscores, and 2 is camel case, which returns early and
    // does not use joint.
    const unsigned style = random_below(random, 3);
    const char joint = style == 0 ? '.' : '_';
    if (style == 2) {  // camel case
        (void)append_ascii(label, pick_word(random, lower_identifier_words));
        (void)append_ascii(label, pick_word(random, menu_words));
        return;
    }
    (void)append_ascii(label, pick_word(random, lower_identifier_words));
    const unsigned words = 1 + random_below(random, 3);
    // The word must become a std::string before the joint is added, because a char plus a const
    // char* would move the pointer instead of joining text. Four words of six letters need 27
    // bytes, so the last is then left out.
    for (unsigned i = 0; i < words; ++i)
        (void)append_ascii(label, joint + std::string(pick_word(random, lower_identifier_words)));
    if (random_below(random, 4) == 0)
        (void)append_ascii(label, joint + digits(random, 1));
}

// "ファイル(&F)", "Open ファイル", "メニュー 3": a word of the language
// among ASCII.
template <std::size_t size>
void word_label(Label& label, Random& random, const char16_t* const (&words)[size])
{
    // Style 0 puts an accelerator after the word, 1 an ASCII word before it, 2 a number after it,
    // and 3 a second word half of the time. The longest case, two words of five kana, takes 20
    // bytes, so the budget drops nothing here.
    const unsigned style = random_below(random, 4);
    if (style == 1)
        (void)append_ascii(label, std::string(pick_word(random, menu_words)) + " ");
    (void)append_wide_word(label, pick_word(random, words));
    if (style == 0)
        (void)append_ascii(label, accelerator(random));
    else if (style == 2)
        (void)append_ascii(label, " " + digits(random, 1 + random_below(random, 2)));
    else if (style == 3 && random_below(random, 2) == 0)
        (void)append_wide_word(label, pick_word(random, words));
}

template <std::size_t size>
std::string label_text(Random& random, const char16_t* const (&words)[size])
{
    Label label;
    // 30 percent menu labels, 20 upper-case and 25 lower-case identifiers, and 25 with a word of
    // the language. The first piece of each kind fits an empty label, so the text is not empty.
    const unsigned choice = random_below(random, 100);
    if (choice < 30)
        menu_label(label, random);
    else if (choice < 50)
        upper_identifier(label, random);
    else if (choice < 75)
        lower_identifier(label, random);
    else
        word_label(label, random, words);
    return label.text;
}

// "M012", "F7", "K3", now and then nothing.
std::string menu_code(Random& random)
{
    // 10 percent are empty, 50 are "M" with three digits, 20 are F1 to F12 and 20 are a letter
    // with a digit. The last kind can also yield "F7", so codes may repeat.
    const unsigned choice = random_below(random, 100);
    if (choice < 10)
        return {};
    if (choice < 60)
        return "M" + digits(random, 3);
    if (choice < 80)
        return "F" + std::to_string(1 + random_below(random, 12));
    std::string code(1, upper_letter(random));
    return code + digits(random, 1);
}

// "menu.file.open", "IDS_MENU_SAVE", now and then nothing.
std::string resource_identifier(Random& random)
{
    Label label;
    // 10 percent are empty, and the two identifier styles share the rest equally, each within the
    // label budget.
    const unsigned choice = random_below(random, 100);
    if (choice < 10)
        return {};
    if (choice < 55)
        lower_identifier(label, random);
    else
        upper_identifier(label, random);
    return label.text;
}

}  // namespace

std::string japanese_label(Random& random)
{
    return label_text(random, kana_words);
}

std::string korean_label(Random& random)
{
    return label_text(random, hangul_words);
}

BenchEntry next_label_entry(Random& random)
{
    // The fields are filled in a fixed order, and each draw moves the generator on, so reordering
    // these lines changes the table. The two texts are drawn independently and are not
    // translations of each other.
    BenchEntry entry;
    entry.flag = random_below(random, 10) < 8 ? 1 : 0;
    entry.ja_text = japanese_label(random);
    entry.ko_text = korean_label(random);
    entry.short_text = menu_code(random);
    entry.long_text = resource_identifier(random);
    return entry;
}

BenchEntry next_corpus_entry(Random& random, BenchCorpus corpus)
{
    return corpus == BenchCorpus::labels ? next_label_entry(random) : next_entry(random);
}

std::string japanese_text(Random& random)
{
    // At most 15 characters, and code page 932 takes at most two bytes for each, so a text needs
    // no more than the 30 bytes that a 31-byte field leaves beside its NUL.
    const unsigned length = 1 + random_below(random, max_text_characters);
    std::string text;
    unsigned characters = 0;
    while (characters < length) {
        const JapaneseKind kind = japanese_kind(random);
        const unsigned longest = kind == JapaneseKind::kanji ? 3 : 5;
        unsigned run = 1 + random_below(random, longest);
        // Cuts the last run to what is left, so characters ends exactly at length and the unsigned
        // subtraction cannot wrap. For length 7, runs of 3 and 3 leave room for 1, even if 5 was
        // drawn.
        if (run > length - characters)
            run = length - characters;
        for (unsigned i = 0; i < run; ++i)
            append_utf8(text, japanese_character(random, kind));
        characters += run;
    }
    return text;
}

std::string korean_text(Random& random)
{
    const unsigned length = 1 + random_below(random, max_text_characters);
    std::string text;
    unsigned characters = 0;
    while (characters < length) {
        // A space goes between words only when a syllable can follow it.
        if (characters > 0) {
            // A space and one syllable need two places. With length 5 and a first word of 4 the
            // loop stops at 4 characters, so a text may be one shorter than drawn but does not end
            // in a space.
            if (characters + 2 > length)
                break;
            text += ' ';
            ++characters;
        }
        unsigned word = 1 + random_below(random, 5);
        // At least one place is left after the space, so the cut word still has a syllable and the
        // loop moves on.
        if (word > length - characters)
            word = length - characters;
        for (unsigned i = 0; i < word; ++i)
            append_utf8(text, korean_syllable(random));
        characters += word;
    }
    return text;
}

BenchEntry next_entry(Random& random)
{
    BenchEntry entry;
    // The flag is set in about 70 percent of these entries, against 80 in the label table. As
    // there, the order of the lines below decides which draws each field gets.
    entry.flag = random_below(random, 10) < 7 ? 1 : 0;
    entry.ja_text = japanese_text(random);
    entry.ko_text = korean_text(random);
    entry.short_text = short_code(random);
    entry.long_text = identifier(random);
    return entry;
}

}  // namespace bitext::bench
