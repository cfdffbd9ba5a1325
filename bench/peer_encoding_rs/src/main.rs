// A peer on the Rust crate encoding_rs: dump and pack with its SHIFT_JIS for
// code page 932 (the WHATWG Shift_JIS, close to Windows' 932) and its EUC_KR
// for code page 949 (the WHATWG EUC-KR, which is Windows' 949), around the
// framing of the C++ peers (bench/peer_framing.h) written again in Rust.
//
//   peer_encoding_rs dump|pack SIZE LAYOUTS < input > output
//
// LAYOUTS is a file that holds what the build's layout_table prints (its
// JSON); SIZE names one of its layouts. The framing does the main path
// only: the byte-order mark, then one line per whole record,
// `|flag|first|second|short|long|` and CR LF, every LF of a value written as
// CR LF (dump); and back, a record split at its separators, the language
// columns encoded into their fields with room for the field's width less
// its final NUL, the raw columns copied up to their width, each CR LF read
// as LF (pack). Input and output go through buffers of their own, read and
// written in large blocks, and bytes are searched with the C library's
// memchr, as the C++ peers search them.
//
// A byte sequence the decoder rejects gives U+FFFD (encoding_rs's
// replacement); a character the encoder cannot map, and a byte that is not
// UTF-8, give '?'. A text that does not fit its field stops after the last
// character that fits, where the encoder finds its output full.
use std::io::{self, Read, Write};
use std::os::raw::{c_int, c_void};
use std::process::exit;

use encoding_rs::{Encoder, EncoderResult, Encoding, EUC_KR, SHIFT_JIS};

const BLOCK_SIZE: usize = 1 << 16;

// What a field holds, and for a language text its encoding.
#[derive(Clone, Copy)]
enum Kind {
    Flag,
    Text(&'static Encoding),
    Raw,
}

struct Field {
    offset: usize,
    width: usize,
    kind: Kind,
}

struct Layout {
    record_size: usize,
    fields: Vec<Field>,
}

impl Layout {
    // The most one record's line can take: every byte of a text may become
    // three bytes of UTF-8, every LF two bytes.
    fn max_line_size(&self) -> usize {
        2 * (12 * self.record_size + 16)
    }
}

fn fail(what: &str, reason: &dyn std::fmt::Display) -> ! {
    eprintln!("peer_encoding_rs: {}: {}", what, reason);
    exit(1);
}

fn usage() -> ! {
    eprintln!(
        "usage: peer_encoding_rs dump|pack SIZE LAYOUTS (a layout's record size; layout_table's output)"
    );
    exit(2);
}

extern "C" {
    fn memchr(bytes: *const c_void, byte: c_int, size: usize) -> *mut c_void;
}

// The place of the first `byte` in `bytes`.
fn find(bytes: &[u8], byte: u8) -> Option<usize> {
    // SAFETY: memchr reads at most bytes.len() bytes from the slice's start.
    let found = unsafe { memchr(bytes.as_ptr().cast(), c_int::from(byte), bytes.len()) };
    if found.is_null() {
        None
    } else {
        Some(found as usize - bytes.as_ptr() as usize)
    }
}

// The value that follows "key": in `text`, without its quotes, and the text
// after it.
fn value_after<'a>(text: &'a str, key: &str) -> Option<(&'a str, &'a str)> {
    let pattern = format!("\"{}\":", key);
    let rest = text[text.find(&pattern)? + pattern.len()..].trim_start();
    if let Some(quoted) = rest.strip_prefix('"') {
        let end = quoted.find('"')?;
        return Some((&quoted[..end], &quoted[end + 1..]));
    }
    let end = rest.find([',', '}', ']', ' ', '\n']).unwrap_or(rest.len());
    Some((&rest[..end], &rest[end..]))
}

fn field_kind(kind: &str, code_page: &str) -> Option<Kind> {
    match (kind, code_page) {
        ("flag_byte", _) => Some(Kind::Flag),
        ("raw_text", _) => Some(Kind::Raw),
        ("code_page_text", "932") => Some(Kind::Text(SHIFT_JIS)),
        ("code_page_text", "949") => Some(Kind::Text(EUC_KR)),
        _ => None,
    }
}

// The layouts that layout_table prints: each with its record size and its
// five fields in order, each with its offset, width, kind and code page.
// This reads that program's output, with its keys in the order it writes
// them, not JSON in general.
fn read_layouts(text: &str) -> Option<Vec<Layout>> {
    let mut layouts = Vec::new();
    let mut rest = text;
    while let Some((record_size, after)) = value_after(rest, "record_size") {
        let mut fields = Vec::new();
        rest = after;
        for _ in 0..5 {
            let (offset, after) = value_after(rest, "offset")?;
            let (width, after) = value_after(after, "width")?;
            let (kind, after) = value_after(after, "kind")?;
            let (code_page, after) = value_after(after, "code_page")?;
            fields.push(Field {
                offset: offset.parse().ok()?,
                width: width.parse().ok()?,
                kind: field_kind(kind, code_page)?,
            });
            rest = after;
        }
        layouts.push(Layout {
            record_size: record_size.parse().ok()?,
            fields,
        });
    }
    Some(layouts)
}

// Reads until `buffer` is full or the input ends; returns the bytes read.
fn read_full(input: &mut impl Read, buffer: &mut [u8]) -> usize {
    let mut filled = 0;
    while filled < buffer.len() {
        match input.read(&mut buffer[filled..]) {
            Ok(0) => break,
            Ok(read) => filled += read,
            Err(error) if error.kind() == io::ErrorKind::Interrupted => continue,
            Err(error) => fail("read error", &error),
        }
    }
    filled
}

struct Output {
    buffer: Vec<u8>,
    used: usize,
}

impl Output {
    fn new(line_size: usize) -> Output {
        Output {
            buffer: vec![0; BLOCK_SIZE + line_size],
            used: 0,
        }
    }

    // Room for at least `size` bytes after what is written.
    fn reserve(&mut self, size: usize) -> &mut [u8] {
        if self.used + size > self.buffer.len() {
            self.flush();
        }
        &mut self.buffer[self.used..]
    }

    fn advance(&mut self, size: usize) {
        self.used += size;
    }

    fn put(&mut self, bytes: &[u8]) {
        self.reserve(bytes.len())[..bytes.len()].copy_from_slice(bytes);
        self.advance(bytes.len());
    }

    fn flush(&mut self) {
        if self.used > 0 {
            if let Err(error) = io::stdout().lock().write_all(&self.buffer[..self.used]) {
                fail("write error", &error);
            }
        }
        self.used = 0;
    }
}

// The `size` bytes at the start of `bytes` with each LF as CR LF; returns
// the new size. The bytes after them are free.
fn with_crlf(bytes: &mut [u8], size: usize) -> usize {
    if size == 0 || find(&bytes[..size], b'\n').is_none() {
        return size;
    }
    let feeds = bytes[..size].iter().filter(|&&byte| byte == b'\n').count();
    let mut to = size + feeds;
    for from in (0..size).rev() {
        to -= 1;
        bytes[to] = bytes[from];
        if bytes[from] == b'\n' {
            to -= 1;
            bytes[to] = b'\r';
        }
    }
    size + feeds
}

// The text of the field at `offset`: up to its first NUL, or to the end of
// the record.
fn field_text(record: &[u8], offset: usize) -> &[u8] {
    let rest = &record[offset..];
    match find(rest, 0) {
        Some(length) => &rest[..length],
        None => rest,
    }
}

// The UTF-8 form of a code-page text, written into `out`; returns the bytes
// written.
fn decode(encoding: &'static Encoding, text: &[u8], out: &mut [u8]) -> usize {
    let mut decoder = encoding.new_decoder_without_bom_handling();
    let (_, _, written, _) = decoder.decode_to_utf8(text, out, true);
    written
}

fn dump_line(layout: &Layout, record: &[u8], output: &mut Output) {
    let line_size = layout.max_line_size();
    let line = output.reserve(line_size);
    line[0] = b'|';
    line[1] = if record[0] != 0 { b'1' } else { b'0' };
    line[2] = b'|';
    let mut size = 3;
    for field in &layout.fields[1..] {
        let text = field_text(record, field.offset);
        let written = match field.kind {
            Kind::Text(encoding) => decode(encoding, text, &mut line[size..line_size / 2]),
            _ => {
                line[size..size + text.len()].copy_from_slice(text);
                text.len()
            }
        };
        size += with_crlf(&mut line[size..], written);
        line[size] = b'|';
        size += 1;
    }
    line[size] = b'\r';
    line[size + 1] = b'\n';
    output.advance(size + 2);
}

fn dump(layout: &Layout, input: &mut impl Read, output: &mut Output) {
    let block = 2 * BLOCK_SIZE / layout.record_size * layout.record_size;
    let mut buffer = vec![0; block];
    output.put(b"\xEF\xBB\xBF");
    loop {
        let read = read_full(input, &mut buffer);
        for record in buffer[..read].chunks_exact(layout.record_size) {
            dump_line(layout, record, output);
        }
        if read < block {
            break;
        }
    }
    output.flush();
}

// Copies `from` into `to`, each CR LF as LF, as far as `to` has room;
// returns the bytes written.
fn copy_as_read(to: &mut [u8], from: &[u8]) -> usize {
    if find(from, b'\r').is_none() {
        let copied = from.len().min(to.len());
        to[..copied].copy_from_slice(&from[..copied]);
        return copied;
    }
    let mut written = 0;
    for i in 0..from.len() {
        if written == to.len() {
            break;
        }
        if from[i] != b'\r' || i + 1 == from.len() || from[i + 1] != b'\n' {
            to[written] = from[i];
            written += 1;
        }
    }
    written
}

// Encodes `text` into `field`, each character the encoder cannot map as
// '?'; returns the bytes written and whether the field is full.
fn encode_str(encoder: &mut Encoder, mut text: &str, field: &mut [u8], last: bool) -> (usize, bool) {
    let mut written = 0;
    loop {
        let (result, read, wrote) =
            encoder.encode_from_utf8_without_replacement(text, &mut field[written..], last);
        written += wrote;
        text = &text[read..];
        match result {
            EncoderResult::InputEmpty => return (written, false),
            EncoderResult::OutputFull => return (written, true),
            EncoderResult::Unmappable(_) => {
                if written == field.len() {
                    return (written, true);
                }
                field[written] = b'?';
                written += 1;
            }
        }
    }
}

// The code-page form of a UTF-8 text, written into `field` as far as it has
// room; returns the bytes written. Each byte that is not UTF-8 gives '?'.
// The encoder may leave bytes of its own after those it writes (it copies
// ASCII in strides): the caller clears them.
fn encode(encoding: &'static Encoding, utf8: &[u8], field: &mut [u8]) -> usize {
    let mut encoder = encoding.new_encoder();
    let mut rest = utf8;
    let mut written = 0;
    loop {
        let (valid, invalid) = match std::str::from_utf8(rest) {
            Ok(text) => (text, 0),
            Err(error) => {
                let valid = std::str::from_utf8(&rest[..error.valid_up_to()]).unwrap_or("");
                (valid, error.error_len().unwrap_or(rest.len() - valid.len()))
            }
        };
        let (wrote, full) = encode_str(&mut encoder, valid, &mut field[written..], invalid == 0);
        written += wrote;
        if full || invalid == 0 || written == field.len() {
            return written;
        }
        field[written] = b'?';
        written += 1;
        rest = &rest[valid.len() + invalid..];
    }
}

// The five columns of one record: column i runs from columns[i].0 to
// columns[i].1 in `input`.
fn pack_record(
    layout: &Layout,
    input: &[u8],
    columns: &[(usize, usize); 5],
    scratch: &mut [u8],
    output: &mut Output,
) {
    let record = &mut output.reserve(layout.record_size)[..layout.record_size];
    record.fill(0);
    for (field, &(start, end)) in layout.fields.iter().zip(columns) {
        let column = &input[start..end];
        let target = &mut record[field.offset..field.offset + field.width];
        match field.kind {
            Kind::Flag => {
                if let Some(&first) = column.first() {
                    target[0] = first.wrapping_sub(b'0');
                }
            }
            Kind::Text(encoding) => {
                let room = field.width - 1;
                let written = if find(column, b'\r').is_none() {
                    encode(encoding, column, &mut target[..room])
                } else {
                    let size = copy_as_read(scratch, column);
                    encode(encoding, &scratch[..size], &mut target[..room])
                };
                target[written..].fill(0);
            }
            Kind::Raw => {
                copy_as_read(target, column);
            }
        }
    }
    output.advance(layout.record_size);
}

// A record is an opening separator and five columns, each closed by a
// separator; whatever stands between one record's last separator and the
// next one's opening separator (line ends, the byte-order mark) is passed
// over, and a value may span lines.
fn pack(layout: &Layout, input: &mut impl Read, output: &mut Output) {
    let mut buffer = vec![0; 4 * BLOCK_SIZE];
    let mut scratch = vec![0; BLOCK_SIZE];
    let mut kept = 0;
    let mut ended = false;
    while !ended {
        let read = read_full(input, &mut buffer[kept..]);
        ended = read < buffer.len() - kept;
        let filled = kept + read;
        let mut at = 0;
        loop {
            let open = match find(&buffer[at..filled], b'|') {
                Some(place) => at + place,
                None => {
                    at = filled;
                    break;
                }
            };
            let mut columns = [(0, 0); 5];
            let mut column = open + 1;
            let mut closed = 0;
            while closed < 5 {
                match find(&buffer[column..filled], b'|') {
                    Some(place) => {
                        columns[closed] = (column, column + place);
                        column += place + 1;
                        closed += 1;
                    }
                    None => break,
                }
            }
            if closed < 5 && !ended && !(open == 0 && filled == buffer.len()) {
                at = open; // the record goes on in the next block
                break;
            }
            for (f, place) in columns.iter_mut().enumerate().skip(closed) {
                *place = if f == closed {
                    (column, filled)
                } else {
                    (filled, filled)
                };
            }
            pack_record(layout, &buffer, &columns, &mut scratch, output);
            at = if closed < 5 { filled } else { column };
        }
        buffer.copy_within(at..filled, 0);
        kept = filled - at;
    }
    output.flush();
}

fn main() {
    let arguments: Vec<String> = std::env::args().collect();
    if arguments.len() != 4 || (arguments[1] != "dump" && arguments[1] != "pack") {
        usage();
    }
    let text = std::fs::read_to_string(&arguments[3]).unwrap_or_else(|error| fail(&arguments[3], &error));
    let layouts = read_layouts(&text).unwrap_or_else(|| fail(&arguments[3], &"not what layout_table prints"));
    let size: usize = arguments[2].parse().unwrap_or(0);
    let layout = layouts
        .iter()
        .find(|layout| layout.record_size == size)
        .unwrap_or_else(|| usage());
    let mut output = Output::new(layout.max_line_size());
    let mut input = io::stdin().lock();
    if arguments[1] == "dump" {
        dump(layout, &mut input, &mut output);
    } else {
        pack(layout, &mut input, &mut output);
    }
}
