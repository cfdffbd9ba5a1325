// The framing that the benchmark's peers share: a record stream turned into
// interchange text and back, field by field, as a user writes it around a
// conversion library of their choice. Each peer (peer_iconv.cpp,
// peer_icu.cpp, peer_copy.cpp) supplies a converter with two members,
//
//   std::size_t decode(unsigned code_page, const char* text, std::size_t length, char* out, std::size_t
//   room); std::size_t encode(unsigned code_page, const char* utf8, std::size_t length, char* field,
//   std::size_t room);
//
// decode writes the UTF-8 form of a code-page text, encode the code-page
// form of a UTF-8 text, each returning the bytes written, never more than
// `room`. The converters are opened once, before the first record. The peer
// on the Rust crate encoding_rs (peer_encoding_rs/src/main.rs) has this
// framing written again in Rust.
//
// The framing does the main path only: the byte-order mark, then one line
// per whole record, `|flag|first|second|short|long|` and CR LF, every LF of
// a value written as CR LF (dump); and back, a record split at its separators,
// the language columns converted into their fields with room for the
// field's width less its final NUL, the raw columns copied up to their
// width, each CR LF read as LF (pack). A record whose line is not of that
// shape is taken as far as it goes; nothing is reported. Input and output
// go through buffers of their own, read and written in large blocks. The
// layouts are the project's own (the constant tables of
// layouts/record_layout.h, which need nothing linked); the rest is the
// peer's.
#ifndef BITEXT_BENCH_PEER_FRAMING_H
#define BITEXT_BENCH_PEER_FRAMING_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "layouts/record_layout.h"

namespace peer {

using Layout = bitext::RecordLayout;
using Field = bitext::FieldSpec;
using bitext::FieldKind;

inline constexpr std::size_t block_size = std::size_t{1} << 16;
// The most one record's line can take: every byte of a text may become
// three bytes of UTF-8, every LF two bytes.
inline constexpr std::size_t max_line_size =
    std::size_t{2} * (std::size_t{12} * bitext::max_record_size + 16);

class Output {
public:
    // Room for at least `size` bytes at position().
    char* reserve(std::size_t size)
    {
        if (used_ + size > sizeof buffer_)
            flush();
        return buffer_ + used_;
    }
    void advance(std::size_t size) { used_ += size; }
    void put(char byte) { buffer_[used_++] = byte; }
    void put(const char* bytes, std::size_t size)
    {
        std::memcpy(buffer_ + used_, bytes, size);
        used_ += size;
    }
    char* position() { return buffer_ + used_; }
    void flush()
    {
        if (used_ > 0)
            (void)std::fwrite(buffer_, 1, used_, stdout);
        used_ = 0;
    }

private:
    char buffer_[block_size + max_line_size] = {};
    std::size_t used_ = 0;
};

// The `size` bytes just written at `start` with each LF as CR LF; returns
// the new size. The bytes after start + size are free.
inline std::size_t with_crlf(char* start, std::size_t size)
{
    if (size == 0 || std::memchr(start, '\n', size) == nullptr)
        return size;
    std::size_t feeds = 0;
    for (std::size_t i = 0; i < size; ++i)
        feeds += start[i] == '\n' ? 1U : 0U;
    std::size_t to = size + feeds;
    for (std::size_t from = size; from-- > 0;) {
        start[--to] = start[from];
        if (start[from] == '\n')
            start[--to] = '\r';
    }
    return size + feeds;
}

// The text of the field at `offset`: up to its first NUL, or to the end of
// the record.
inline std::size_t text_length(const char* record, std::size_t offset, std::size_t record_size)
{
    const void* nul = std::memchr(record + offset, 0, record_size - offset);
    return nul == nullptr ? record_size - offset
                          : static_cast<std::size_t>(static_cast<const char*>(nul) - (record + offset));
}

template <class Converter>
void dump_line(const Layout& layout, const char* record, Converter& converter, Output& output)
{
    char* line = output.reserve(max_line_size);
    std::size_t size = 0;
    line[size++] = '|';
    line[size++] = record[0] != 0 ? '1' : '0';
    line[size++] = '|';
    for (std::size_t f = 1; f < 5; ++f) {
        const Field& field = layout.fields[f];
        const std::size_t length = text_length(record, field.offset, layout.record_size);
        std::size_t written = 0;
        if (field.kind == FieldKind::code_page_text) {
            written = converter.decode(
                field.code_page, record + field.offset, length, line + size, max_line_size / 2 - size);
        } else {
            std::memcpy(line + size, record + field.offset, length);
            written = length;
        }
        size += with_crlf(line + size, written);
        line[size++] = '|';
    }
    line[size++] = '\r';
    line[size++] = '\n';
    output.advance(size);
}

template <class Converter>
void dump(const Layout& layout, Converter& converter)
{
    static char input[block_size / bitext::max_record_size * bitext::max_record_size * 2];
    static Output output;
    output.put("\xEF\xBB\xBF", 3);
    const std::size_t block = sizeof input / layout.record_size * layout.record_size;
    std::size_t read = 0;
    while ((read = std::fread(input, 1, block, stdin)) > 0) {
        for (std::size_t at = 0; at + layout.record_size <= read; at += layout.record_size)
            dump_line(layout, input + at, converter, output);
        if (read < block)
            break;
    }
    output.flush();
    (void)std::fflush(stdout);
}

// Copies `size` bytes from `from` to `to`, each CR LF as LF, at most
// `room` bytes; returns the bytes written.
inline std::size_t copy_as_read(char* to, const char* from, std::size_t size, std::size_t room)
{
    if (std::memchr(from, '\r', size) == nullptr) {
        const std::size_t copied = size < room ? size : room;
        std::memcpy(to, from, copied);
        return copied;
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < size && written < room; ++i) {
        if (from[i] != '\r' || i + 1 == size || from[i + 1] != '\n')
            to[written++] = from[i];
    }
    return written;
}

// The five columns of one record: column i runs from starts[i] to ends[i].
template <class Converter>
void pack_record(const Layout& layout, const char* const* starts, const char* const* ends,
    Converter& converter, Output& output)
{
    char* record = output.reserve(layout.record_size);
    std::memset(record, 0, layout.record_size);
    for (std::size_t f = 0; f < 5; ++f) {
        const Field& field = layout.fields[f];
        const char* column = starts[f];
        const std::size_t length = static_cast<std::size_t>(ends[f] - column);
        char* target = record + field.offset;
        if (field.kind == FieldKind::flag_byte) {
            if (length > 0)
                target[0] = static_cast<char>(column[0] - '0');
        } else if (field.kind == FieldKind::code_page_text) {
            if (std::memchr(column, '\r', length) == nullptr) {
                (void)converter.encode(field.code_page, column, length, target, field.width - 1);
            } else {
                char text[block_size];
                const std::size_t size = copy_as_read(text, column, length, sizeof text);
                (void)converter.encode(field.code_page, text, size, target, field.width - 1);
            }
        } else {
            (void)copy_as_read(target, column, length, field.width);
        }
    }
    output.advance(layout.record_size);
}

// A record is an opening separator and five columns, each closed by a
// separator; whatever stands between one record's last separator and the
// next one's opening separator (line ends, the byte-order mark) is passed
// over, and a value may span lines.
template <class Converter>
void pack(const Layout& layout, Converter& converter)
{
    static char input[4 * block_size];
    static Output output;
    std::size_t kept = 0;
    bool ended = false;
    while (!ended) {
        const std::size_t read = std::fread(input + kept, 1, sizeof input - kept, stdin);
        ended = read < sizeof input - kept;
        const std::size_t filled = kept + read;
        const char* const end = input + filled;
        const char* at = input;
        for (;;) {
            const char* open =
                static_cast<const char*>(std::memchr(at, '|', static_cast<std::size_t>(end - at)));
            if (open == nullptr) {
                at = end;
                break;
            }
            const char* starts[5];
            const char* ends[5];
            const char* column = open + 1;
            std::size_t closed = 0;
            for (; closed < 5; ++closed) {
                const char* separator = static_cast<const char*>(
                    std::memchr(column, '|', static_cast<std::size_t>(end - column)));
                if (separator == nullptr)
                    break;
                starts[closed] = column;
                ends[closed] = separator;
                column = separator + 1;
            }
            if (closed < 5 && !ended && !(open == input && filled == sizeof input)) {
                at = open;  // the record goes on in the next block
                break;
            }
            for (std::size_t f = closed; f < 5; ++f) {
                starts[f] = f == closed ? column : end;
                ends[f] = end;
            }
            pack_record(layout, starts, ends, converter, output);
            at = closed < 5 ? end : column;
        }
        kept = static_cast<std::size_t>(end - at);
        std::memmove(input, at, kept);
    }
    output.flush();
    (void)std::fflush(stdout);
}

// The peer's main: `dump|pack SIZE`, SIZE that of a layout.
template <class Converter>
int run(int argc, char** argv, const char* name, Converter& converter)
{
    const Layout* const layout_named =
        argc == 3 ? bitext::layout_of_size(std::strtoul(argv[2], nullptr, 10)) : nullptr;
    if (layout_named == nullptr || (std::strcmp(argv[1], "dump") != 0 && std::strcmp(argv[1], "pack") != 0)) {
        (void)std::fprintf(stderr, "usage: %s dump|pack SIZE (a layout's record size)\n", name);
        return 2;
    }
    const Layout& layout = *layout_named;
    if (std::strcmp(argv[1], "dump") == 0)
        dump(layout, converter);
    else
        pack(layout, converter);
    return 0;
}

}  // namespace peer

#endif
