/*
 * bitext: the conversion of the bitext tools as a library. Code pages 932
 * (Japanese) and 949 (Korean) converted to and from UTF-8 as Windows'
 * code-page service converts them, best fits and default characters
 * included, and the tables of records the tools dump and pack: one record,
 * one line, or a whole table, with the report the tools write.
 *
 * C99, and C++ alike. Every function is safe to call from several threads
 * at once; the only state the library keeps is its tables, made once on
 * their first use. No function lets an exception out, and the conversion
 * functions allocate nothing. Layouts are found by their record size (110,
 * 170) and code pages by their number (932, 949), so that a layout or a
 * code page the library gains needs no new function.
 *
 * doc/library.md tells the whole of it.
 */
#ifndef BITEXT_BITEXT_H
#define BITEXT_BITEXT_H

#include <stddef.h>

/* The library's own functions, seen outside it. A program that links
 * bitext.dll on Windows defines BITEXT_SHARED (the CMake package and the
 * pkg-config file do). */
#if defined(_WIN32)
#if defined(BITEXT_BUILDING)
#define BITEXT_API __declspec(dllexport)
#elif defined(BITEXT_SHARED)
#define BITEXT_API __declspec(dllimport)
#else
#define BITEXT_API
#endif
#elif defined(__GNUC__)
#define BITEXT_API __attribute__((visibility("default")))
#else
#define BITEXT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; bitext_version() gives the library's. */
#define BITEXT_VERSION_MAJOR 1
#define BITEXT_VERSION_MINOR 1
#define BITEXT_VERSION_PATCH 0
#define BITEXT_VERSION_STRING "1.1.0"
/* major * 10000 + minor * 100 + patch */
#define BITEXT_VERSION (BITEXT_VERSION_MAJOR * 10000 + BITEXT_VERSION_MINOR * 100 + BITEXT_VERSION_PATCH)

/* The library's version, as BITEXT_VERSION is the header's. */
BITEXT_API int bitext_version(void);
BITEXT_API const char* bitext_version_string(void);

typedef enum bitext_status {
    BITEXT_OK = 0,
    BITEXT_ERROR_ARGUMENT = 1,  /* a null pointer where one is needed, or flags it does not know */
    BITEXT_ERROR_CODE_PAGE = 2, /* no code page of that number */
    BITEXT_ERROR_LAYOUT = 3,    /* no layout of that record size */
    BITEXT_ERROR_ROOM = 4,      /* the output does not fit: the size needed is given */
    BITEXT_ERROR_INEXACT = 5,   /* BITEXT_STRICT, and the text does not convert exactly */
    BITEXT_ERROR_READ = 6,      /* the read function failed */
    BITEXT_ERROR_WRITE = 7,     /* the write function failed */
    BITEXT_ERROR_REFUSED = 8,   /* pack: the input is no text it reads (the report says why) */
    BITEXT_ERROR_MEMORY = 9     /* a table or a buffer could not be had */
} bitext_status;

/* A short English text for a status: "the output does not fit". */
BITEXT_API const char* bitext_status_text(bitext_status status);

/* ---------------------------------------------------------------------
 * Conversion
 *
 * bitext_decode: code page to UTF-8; bitext_encode: UTF-8 to the code
 * page. `in_size` bytes at `in` (NUL bytes among them convert to NUL), into
 * `out`, which has room for `out_capacity` bytes; nothing is written past
 * the result, and no NUL is added. `out` may be null when `out_capacity`
 * is 0, to ask for the size alone.
 */

/* How characters that do not convert exactly are written. */
#define BITEXT_BEST_FIT 0u /* as Windows: the best fit, else the default character */
#define BITEXT_REPLACE 1u  /* each becomes the replacement: U+FFFD decoding, the default character encoding  \
                            */
#define BITEXT_STRICT 2u   /* none is written: BITEXT_ERROR_INEXACT, and the conversion stops there */

/* Why a character does not convert exactly. */
typedef enum bitext_inexact {
    BITEXT_EXACT = 0, /* every character converts back to itself */
    BITEXT_INEXACT_NO_CODE =
        1, /* the character has no code (encoding), or the bytes no character (decoding) */
    BITEXT_INEXACT_BEST_FIT = 2,  /* it converts to another's: a best fit, or a code another character has */
    BITEXT_INEXACT_ILL_FORMED = 3 /* ill-formed UTF-8, or a lead byte without its second byte */
} bitext_inexact;

typedef struct bitext_conversion {
    size_t size;          /* bytes written; with BITEXT_ERROR_ROOM, the bytes needed */
    int exact;            /* the result converts back to exactly the input */
    bitext_inexact why;   /* of the first character that does not, else BITEXT_EXACT */
    size_t first_inexact; /* where that character starts in the input, else in_size */
    size_t inexact_size;  /* its bytes in the input, else 0 */
} bitext_conversion;

/* BITEXT_OK, BITEXT_ERROR_ROOM (result->size then says how much room it
 * needs), BITEXT_ERROR_INEXACT (with BITEXT_STRICT: result->size bytes,
 * the exact text before the first character that is not, are written),
 * or an error of the arguments. `result` may be null. */
BITEXT_API bitext_status bitext_decode(unsigned code_page, const void* in, size_t in_size, void* out,
    size_t out_capacity, unsigned flags, bitext_conversion* result);
BITEXT_API bitext_status bitext_encode(unsigned code_page, const void* in, size_t in_size, void* out,
    size_t out_capacity, unsigned flags, bitext_conversion* result);

/* Whether the library has a code page of that number. */
BITEXT_API int bitext_has_code_page(unsigned code_page);

/* The numbers of every code page the library has, in its registry's
 * order: up to `capacity` of them into `code_pages`; returns how many there
 * are. */
BITEXT_API size_t bitext_code_pages(unsigned* code_pages, size_t capacity);

/* Whether `byte` is a lead byte of the code page: the first of a character
 * of two bytes, which takes the byte after it. 0 for a code page the
 * library does not have. */
BITEXT_API int bitext_is_lead_byte(unsigned code_page, unsigned char byte);

/* ---------------------------------------------------------------------
 * Layouts
 */

typedef enum bitext_field {
    BITEXT_FIELD_NONE = -1,
    BITEXT_FIELD_FLAG = 0,
    BITEXT_FIELD_JA_TEXT = 1,
    BITEXT_FIELD_KO_TEXT = 2,
    BITEXT_FIELD_SHORT_TEXT = 3,
    BITEXT_FIELD_LONG_TEXT = 4
} bitext_field;

#define BITEXT_FIELD_COUNT 5

typedef struct bitext_field_info {
    bitext_field name;
    const char* name_text; /* "ja_text" */
    size_t offset;
    size_t width;
    unsigned code_page; /* of a language text, else 0 */
} bitext_field_info;

typedef struct bitext_layout_info {
    size_t record_size;
    /* in the order of the record, which is the order of a line's columns */
    bitext_field_info fields[BITEXT_FIELD_COUNT];
} bitext_layout_info;

/* The layout of records of `record_size` bytes, or BITEXT_ERROR_LAYOUT. */
BITEXT_API bitext_status bitext_layout(size_t record_size, bitext_layout_info* layout);

/* The record sizes of every layout, in the registry's order: up to
 * `capacity` of them into `sizes`; returns how many there are. */
BITEXT_API size_t bitext_layout_sizes(size_t* sizes, size_t capacity);

/* ---------------------------------------------------------------------
 * The report
 *
 * Each line the tools write to standard error comes as an item, with what
 * it speaks of. The message is the line exactly as the tool writes it
 * ("pack110: line 3: ja_text: ..."), without its line end.
 */

typedef enum bitext_item_kind {
    BITEXT_ITEM_LOSS = 1,   /* a record, or text, that does not come back */
    BITEXT_ITEM_NOTE = 2,   /* a likely mistake of an editor: on one line, or on the whole text */
    BITEXT_ITEM_NOTICE = 3, /* about the input as a whole: why it is refused */
    BITEXT_ITEM_SUMMARY = 4 /* the closing line: "3 of 1204 records do not read back exactly" */
} bitext_item_kind;

typedef enum bitext_cause {
    BITEXT_CAUSE_NONE = 0,
    BITEXT_CAUSE_RECORD_LAYOUT = 1,    /* dump: the input is no table of this layout */
    BITEXT_CAUSE_ENCODING = 2,         /* pack: the text is UTF-16 or UTF-32, not UTF-8 */
    BITEXT_CAUSE_LANGUAGE_COLUMNS = 3, /* pack: a code-page save, or another layout's columns */
    BITEXT_CAUSE_LINE_ENDS = 4         /* pack: line ends other than the dump wrote */
} bitext_cause;

#define BITEXT_NO_RECORD ((size_t)-1)

typedef struct bitext_report_item {
    bitext_item_kind kind;
    size_t line;         /* the line of the text it speaks of, from 1, or 0 */
    size_t record;       /* the record, from 0, or BITEXT_NO_RECORD */
    bitext_field field;  /* the field, or BITEXT_FIELD_NONE */
    bitext_cause cause;  /* what a note stands for, and the cause of a line it stands for */
    const char* message; /* NUL-terminated, valid during the call */
    size_t message_size;
} bitext_report_item;

typedef void (*bitext_report_fn)(void* context, const bitext_report_item* item);

/* ---------------------------------------------------------------------
 * Records and tables
 */

/* Reads up to `capacity` bytes into `buffer`: the count read, 0 at the end
 * of the input, or -1 after a failure. */
typedef long (*bitext_read_fn)(void* context, void* buffer, size_t capacity);
/* Takes all of `size` bytes: 0, or nonzero after a failure. */
typedef int (*bitext_write_fn)(void* context, const void* bytes, size_t size);

/* Read and check everything, write nothing, and report every line: as
 * the tools' --check. */
#define BITEXT_CHECK 1u

typedef struct bitext_run {
    unsigned flags;          /* BITEXT_CHECK, or 0 */
    bitext_report_fn report; /* may be null: the report is then only counted */
    void* report_context;
} bitext_run;

typedef struct bitext_run_result {
    size_t records;          /* read and written */
    size_t records_reported; /* of them, those that do not read back exactly */
    size_t notes;
    int refused;     /* pack: the input is no text it reads */
    int exit_status; /* what the tool would exit with: 0, or 1 (with BITEXT_CHECK, 1 when anything is
                        reported) */
} bitext_run_result;

/* A whole table through the dump (records to text) or the pack (text to
 * records) of the layout of `record_size` bytes, as the tools run, from
 * `read` to `write`, with the tools' report. BITEXT_OK when the run
 * completed, even if it reported losses (result->records_reported), else
 * the error that stopped it. `run` and `result` may be null. */
BITEXT_API bitext_status bitext_dump_stream(size_t record_size, bitext_read_fn read, void* read_context,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result);
BITEXT_API bitext_status bitext_pack_stream(size_t record_size, bitext_read_fn read, void* read_context,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result);

/* The same from `size` bytes in memory. */
BITEXT_API bitext_status bitext_dump_table(size_t record_size, const void* table, size_t size,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result);
BITEXT_API bitext_status bitext_pack_text(size_t record_size, const void* text, size_t size,
    bitext_write_fn write, void* write_context, const bitext_run* run, bitext_run_result* result);

/* One record of `record_size` bytes to its line, as the dump writes it
 * (with its line end), into `line`, which has room for `capacity` bytes:
 * *line_size bytes (the size needed, with BITEXT_ERROR_ROOM). The report
 * of the record, if it does not read back, goes to run->report. */
BITEXT_API bitext_status bitext_dump_record(size_t record_size, const void* record, void* line,
    size_t capacity, size_t* line_size, const bitext_run* run, int* exact);

/* One line of interchange text (its line end may be left out) to its
 * record of `record_size` bytes at `record`, as the pack reads it; *exact
 * tells whether the record holds exactly what the line says. The report
 * of the line goes to run->report. */
BITEXT_API bitext_status bitext_pack_line(
    size_t record_size, const void* line, size_t size, void* record, const bitext_run* run, int* exact);

#ifdef __cplusplus
}
#endif

#endif
