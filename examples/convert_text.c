/*
 * A first look at libbitext (bitext/bitext.h).
 *
 *   convert_text                  a text to code page 932 and back, and one
 *                                 line to its 110-byte record and back
 *   convert_text dump SIZE FILE   the table FILE of SIZE-byte records as
 *                                 interchange text, on standard output
 *   convert_text pack SIZE FILE   the interchange text FILE as records, on
 *                                 standard output
 *
 * The report comes as items on standard error, each with what it speaks of.
 * `dump 110 examples/sample110.bin` writes examples/sample110.txt, as
 * dump110 does.
 *
 * Build: cc convert_text.c $(pkg-config --cflags --libs bitext), or with
 * CMake, find_package(bitext CONFIG) (CMakeLists.txt beside this file).
 */
#include <bitext/bitext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

/* Each report item, to the stream `context`: its kind, the line, record
 * and field it is about, and the line the tool would write. */
static void print_item(void* context, const bitext_report_item* item)
{
    static const char* const kinds[] = {"?", "loss", "note", "notice", "summary"};
    static const char* const fields[] = {"flag", "ja_text", "ko_text", "short_text", "long_text"};
    FILE* out = (FILE*)context;
    fprintf(out, "  [%s", kinds[item->kind >= 1 && item->kind <= 4 ? item->kind : 0]);
    if (item->line > 0)
        fprintf(out, " line %lu", (unsigned long)item->line);
    if (item->record != BITEXT_NO_RECORD)
        fprintf(out, " record %lu", (unsigned long)item->record);
    if (item->field >= BITEXT_FIELD_FLAG && item->field <= BITEXT_FIELD_LONG_TEXT)
        fprintf(out, " %s", fields[item->field]);
    fprintf(out, "] %.*s\n", (int)item->message_size, item->message);
}

static void print_bytes(const char* what, const unsigned char* bytes, size_t size)
{
    size_t i;
    printf("%s:", what);
    for (i = 0; i < size; i++)
        printf(" %02X", bytes[i]);
    printf("\n");
}

static const char* const whys[] = {"exact", "no code", "best fit", "ill-formed"};

static int fail(const char* what, bitext_status status)
{
    fprintf(stderr, "convert_text: %s: %s\n", what, bitext_status_text(status));
    return 1;
}

/* A text to code page 932 and back, then one line to its record and back. */
static int tour(void)
{
    const char text[] = "\xe8\xa6\x8b\xe6\x9c\xac caf\xc3\xa9"; /* 見本 café */
    unsigned char encoded[64];
    char decoded[64];
    unsigned char record[110];
    char line[256];
    size_t line_size;
    bitext_conversion result;
    bitext_run run;
    bitext_status status;
    int exact;

    run.flags = 0;
    run.report = print_item;
    run.report_context = stdout;
    printf("libbitext %s, header %s\n", bitext_version_string(), BITEXT_VERSION_STRING);

    /* The size alone first: no output buffer. */
    bitext_encode(932, text, strlen(text), NULL, 0, BITEXT_BEST_FIT, &result);
    printf("\"%s\" in code page 932 takes %lu bytes\n", text, (unsigned long)result.size);
    status = bitext_encode(932, text, strlen(text), encoded, sizeof encoded, BITEXT_BEST_FIT, &result);
    if (status != BITEXT_OK)
        return fail("encode", status);
    print_bytes("encoded", encoded, result.size);
    if (!result.exact)
        printf("not exact: the character at byte %lu (%lu bytes) is a %s\n",
            (unsigned long)result.first_inexact, (unsigned long)result.inexact_size, whys[result.why]);
    status = bitext_decode(932, encoded, result.size, decoded, sizeof decoded - 1, BITEXT_BEST_FIT, &result);
    if (status != BITEXT_OK)
        return fail("decode", status);
    decoded[result.size] = '\0';
    printf("decoded back: \"%s\"\n", decoded);
    /* A strict conversion stops before that character, with the exact text before it. */
    status = bitext_encode(932, text, strlen(text), encoded, sizeof encoded, BITEXT_STRICT, &result);
    printf("strict: %s, %lu bytes written\n", bitext_status_text(status), (unsigned long)result.size);

    /* One line of interchange text, whose U+301C has no code in 932. */
    {
        const char text_line[] =
            "|1|\xe3\x80\x9c\xe8\xa6\x8b\xe6\x9c\xac|\xea\xb2\xac\xeb\xb3\xb8|A01|Z99-abc|";
        printf("packing %s\n", text_line);
        status = bitext_pack_line(110, text_line, strlen(text_line), record, &run, &exact);
        if (status != BITEXT_OK)
            return fail("pack", status);
        printf("the record holds %s what the line says\n", exact ? "exactly" : "not exactly");
    }
    status = bitext_dump_record(110, record, line, sizeof line, &line_size, &run, &exact);
    if (status != BITEXT_OK)
        return fail("dump", status);
    printf("dumped back: %.*s", (int)line_size, line);
    return 0;
}

static int write_out(void* context, const void* bytes, size_t size)
{
    return fwrite(bytes, 1, size, (FILE*)context) == size ? 0 : 1;
}

/* The whole of a file in memory; NULL if it cannot be read. */
static unsigned char* read_file(const char* name, size_t* size)
{
    FILE* file = fopen(name, "rb");
    unsigned char* bytes = NULL;
    size_t capacity = 0;
    *size = 0;
    if (file == NULL)
        return NULL;
    for (;;) {
        if (*size == capacity) {
            unsigned char* more = realloc(bytes, capacity = capacity * 2 + 65536);
            if (more == NULL)
                break;
            bytes = more;
        }
        *size += fread(bytes + *size, 1, capacity - *size, file);
        if (*size < capacity) {
            if (ferror(file))
                break;
            fclose(file);
            return bytes;
        }
    }
    fclose(file);
    free(bytes);
    return NULL;
}

/* A whole table through the dump or the pack, as the tools run. */
static int run_table(const char* role, const char* size_text, const char* name)
{
    size_t record_size = (size_t)strtoul(size_text, NULL, 10);
    bitext_run run;
    bitext_run_result result;
    bitext_status status;
    size_t size;
    unsigned char* input = read_file(name, &size);
    if (input == NULL) {
        fprintf(stderr, "convert_text: %s cannot be read\n", name);
        return 1;
    }
    run.flags = 0;
    run.report = print_item;
    run.report_context = stderr;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (strcmp(role, "dump") == 0)
        status = bitext_dump_table(record_size, input, size, write_out, stdout, &run, &result);
    else
        status = bitext_pack_text(record_size, input, size, write_out, stdout, &run, &result);
    free(input);
    if (status != BITEXT_OK)
        return fail(role, status);
    fprintf(stderr, "convert_text: %lu records, %lu of them reported, %lu notes\n",
        (unsigned long)result.records, (unsigned long)result.records_reported, (unsigned long)result.notes);
    return fflush(stdout) == 0 ? result.exit_status : 1;
}

int main(int argc, char** argv)
{
    if (argc == 1)
        return tour();
    if (argc == 4 && (strcmp(argv[1], "dump") == 0 || strcmp(argv[1], "pack") == 0))
        return run_table(argv[1], argv[2], argv[3]);
    fprintf(stderr, "usage: convert_text [dump|pack RECORD-SIZE FILE]\n");
    return 2;
}
