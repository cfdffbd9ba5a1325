/*
 * bitext._bitext: libbitext (include/bitext/bitext.h) for Python, written
 * against CPython's C API alone.
 *
 * decode and encode are the hot functions: METH_FASTCALL, their arguments
 * unpacked here, a short text converted through buffers on the stack, and
 * a str given to the library as UTF-8 written here, so that nothing is
 * cached in the str object. The table runs (dump, pack, check) gather the
 * output and the report in C memory with the GIL released, and make their
 * Python objects afterwards; bitext/__init__.py wraps them in named tuples.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "bitext/bitext.h"

/* Inputs up to this many bytes convert through buffers on the stack. */
#define SMALL_INPUT 256
/* Bytes of UTF-8 one byte of a code page gives at most (U+FFFD, or a
 * character of the private use area for a single byte): the first guess of
 * a decoding's room, which the library's answer corrects if ever wrong. */
#define UTF8_PER_CODE_PAGE_BYTE 3
/* Inputs of this many bytes or more convert with the GIL released. */
#define UNLOCKED_INPUT 65536

typedef enum errors_mode {
    ERRORS_BEST_FIT,
    ERRORS_REPLACE,
    ERRORS_STRICT,
    ERRORS_HANDLER /* any other name: the error handler registered under it */
} errors_mode;

typedef enum direction { DECODING, ENCODING } direction;

/* Interned names, made once at import. */
static PyObject* name_strict;
static PyObject* name_replace;
static PyObject* name_bestfit;
static PyObject* name_data;
static PyObject* name_text;
static PyObject* name_code_page;
static PyObject* name_errors;
static PyObject* name_tool;
static PyObject* name_layout;
static PyObject* name_check;

/* ---------------------------------------------------------------------
 * Arguments
 */

/* Fills values[k] with the argument named names[k], given by position or
 * by keyword; those not given stay NULL (borrowed references). */
static int unpack_arguments(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
    PyObject* const* names, Py_ssize_t count, Py_ssize_t required, PyObject** values)
{
    for (Py_ssize_t k = 0; k < count; ++k)
        values[k] = NULL;
    if (nargs > count) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zd arguments (%zd given)", function, count, nargs);
        return -1;
    }
    for (Py_ssize_t k = 0; k < nargs; ++k)
        values[k] = args[k];
    const Py_ssize_t keywords = kwnames != NULL ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t j = 0; j < keywords; ++j) {
        PyObject* const keyword = PyTuple_GET_ITEM(kwnames, j);
        Py_ssize_t k = 0;
        while (k < count && keyword != names[k])
            ++k;
        for (Py_ssize_t n = 0; k == count && n < count; ++n) {
            if (PyUnicode_Compare(keyword, names[n]) == 0)
                k = n;
        }
        if (k == count) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function, keyword);
            return -1;
        }
        if (values[k] != NULL) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%U'", function, names[k]);
            return -1;
        }
        values[k] = args[nargs + j];
    }
    for (Py_ssize_t k = 0; k < required; ++k) {
        if (values[k] == NULL) {
            PyErr_Format(
                PyExc_TypeError, "%s() missing required argument '%U' (pos %zd)", function, names[k], k + 1);
            return -1;
        }
    }
    return 0;
}

/* At most this many layouts and code pages are handed back. */
static const size_t registry_most = 64;

/* The numbers of the library's code pages, in the order of its registry,
 * and how many there are. */
static size_t library_code_pages(unsigned (&numbers)[registry_most])
{
    const size_t count = bitext_code_pages(numbers, registry_most);
    return count < registry_most ? count : registry_most;
}

/* The record sizes of the library's layouts, likewise. */
static size_t library_layout_sizes(size_t (&sizes)[registry_most])
{
    const size_t count = bitext_layout_sizes(sizes, registry_most);
    return count < registry_most ? count : registry_most;
}

/* The first `count` of `numbers` as "932, 949", for a message, in `text`
 * of `size` bytes. */
template <typename Number>
static void write_list(const Number* numbers, size_t count, char* text, size_t size)
{
    size_t used = 0;
    text[0] = '\0';
    for (size_t k = 0; k < count; ++k) {
        const int written =
            snprintf(text + used, size - used, "%s%llu", k > 0 ? ", " : "", (unsigned long long)numbers[k]);
        if (written > 0 && (size_t)written < size - used)
            used += (size_t)written;
    }
}

static void raise_no_code_page(PyObject* number)
{
    unsigned numbers[registry_most];
    char known[256];
    write_list(numbers, library_code_pages(numbers), known, sizeof known);
    PyErr_Format(PyExc_ValueError, "no code page %R: the code pages are %s", number, known);
}

/* Whether a number names a code page the library has: 1, with its number
 * in *code_page, or 0 (an int too large for a long names none); -1 with
 * the exception of an object that is no int. */
static int known_code_page(PyObject* number, unsigned* code_page)
{
    const long value = PyLong_AsLong(number);
    if (value == -1 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError))
            return -1;
        PyErr_Clear();
        return 0;
    }
    if (value > 0 && (unsigned long)value <= UINT_MAX && bitext_has_code_page((unsigned)value)) {
        *code_page = (unsigned)value;
        return 1;
    }
    return 0;
}

/* The code page a number names; ValueError for none the library has. */
static int code_page_of(PyObject* number, unsigned* code_page)
{
    if (number == NULL) {
        *code_page = 932; /* the default of decode and encode */
        return 0;
    }
    const int known = known_code_page(number, code_page);
    if (known == 0)
        raise_no_code_page(number);
    return known == 1 ? 0 : -1;
}

static void raise_no_layout(Py_ssize_t size)
{
    size_t sizes[registry_most];
    char known[256];
    write_list(sizes, library_layout_sizes(sizes), known, sizeof known);
    PyErr_Format(PyExc_ValueError, "no layout of %zd bytes: the layouts are of %s bytes", size, known);
}

/* The layout of records of as many bytes as a number says; ValueError for
 * none the library has. */
static int layout_of(PyObject* number, bitext_layout_info* layout)
{
    const Py_ssize_t size = PyNumber_AsSsize_t(number, PyExc_OverflowError);
    if (size == -1 && PyErr_Occurred())
        return -1;
    if (size < 0 || bitext_layout((size_t)size, layout) != BITEXT_OK) {
        raise_no_layout(size);
        return -1;
    }
    return 0;
}

/* The mode an errors argument names; for a name other than strict,
 * replace and bestfit, *handler is the registered error handler (a new
 * reference), and LookupError is raised for a name with none. */
static int errors_mode_of(PyObject* errors, errors_mode fallback, errors_mode* mode, PyObject** handler)
{
    *handler = NULL;
    if (errors == NULL || errors == Py_None) {
        *mode = fallback;
        return 0;
    }
    if (!PyUnicode_Check(errors)) {
        PyErr_Format(PyExc_TypeError, "errors must be a str, not %.100s", Py_TYPE(errors)->tp_name);
        return -1;
    }
    if (errors == name_bestfit || PyUnicode_Compare(errors, name_bestfit) == 0)
        *mode = ERRORS_BEST_FIT;
    else if (errors == name_strict || PyUnicode_Compare(errors, name_strict) == 0)
        *mode = ERRORS_STRICT;
    else if (errors == name_replace || PyUnicode_Compare(errors, name_replace) == 0)
        *mode = ERRORS_REPLACE;
    else {
        const char* const name = PyUnicode_AsUTF8(errors);
        if (name == NULL)
            return -1;
        *handler = PyCodec_LookupError(name);
        if (*handler == NULL)
            return -1;
        *mode = ERRORS_HANDLER;
    }
    return 0;
}

static unsigned flags_of(errors_mode mode)
{
    switch (mode) {
    case ERRORS_BEST_FIT:
        return BITEXT_BEST_FIT;
    case ERRORS_REPLACE:
        return BITEXT_REPLACE;
    case ERRORS_STRICT:
    case ERRORS_HANDLER:
        break;
    }
    return BITEXT_STRICT;
}

/* ---------------------------------------------------------------------
 * Errors of a conversion
 */

static void codec_name(unsigned code_page, char* name, size_t size)
{
    snprintf(name, size, "bitext-%u", code_page);
}

/* Why a character does not convert, as the reason of a UnicodeError: it
 * starts with "no code", "best fit" or "ill-formed". */
static void inexact_reason(direction way, bitext_inexact why, unsigned code_page, char* reason, size_t size)
{
    switch (why) {
    case BITEXT_INEXACT_NO_CODE:
        if (way == DECODING)
            snprintf(reason, size, "no code: the bytes are no character of code page %u", code_page);
        else
            snprintf(reason, size, "no code: the character has no code in code page %u", code_page);
        return;
    case BITEXT_INEXACT_BEST_FIT:
        if (way == DECODING)
            snprintf(reason, size, "best fit: the character of these bytes has another code in code page %u",
                code_page);
        else
            snprintf(reason, size,
                "best fit: the character has no exact code in code page %u, only a best fit", code_page);
        return;
    case BITEXT_INEXACT_ILL_FORMED:
        if (way == DECODING)
            snprintf(
                reason, size, "ill-formed: a lead byte of code page %u without its second byte", code_page);
        else
            snprintf(
                reason, size, "ill-formed: a lone surrogate, which has no code in code page %u", code_page);
        return;
    case BITEXT_EXACT:
        break;
    }
    snprintf(reason, size, "the text does not convert exactly");
}

/* A UnicodeDecodeError for the bytes [start, end) of `source` (bytes). */
static PyObject* decode_error(
    unsigned code_page, PyObject* source, Py_ssize_t start, Py_ssize_t end, bitext_inexact why)
{
    char name[32];
    char reason[128];
    codec_name(code_page, name, sizeof name);
    inexact_reason(DECODING, why, code_page, reason, sizeof reason);
    return PyObject_CallFunction(PyExc_UnicodeDecodeError, "sOnns", name, source, start, end, reason);
}

/* A UnicodeEncodeError for the characters [start, end) of `text`. */
static PyObject* encode_error(
    unsigned code_page, PyObject* text, Py_ssize_t start, Py_ssize_t end, bitext_inexact why)
{
    char name[32];
    char reason[128];
    codec_name(code_page, name, sizeof name);
    inexact_reason(ENCODING, why, code_page, reason, sizeof reason);
    return PyObject_CallFunction(PyExc_UnicodeEncodeError, "sOnns", name, text, start, end, reason);
}

static void raise_error(PyObject* error)
{
    if (error != NULL) {
        PyErr_SetObject((PyObject*)Py_TYPE(error), error);
        Py_DECREF(error);
    }
}

/* The exception for a status other than BITEXT_OK and BITEXT_ERROR_INEXACT. */
static void raise_status(bitext_status status, PyObject* code_page)
{
    if (status == BITEXT_ERROR_CODE_PAGE)
        raise_no_code_page(code_page);
    else if (status == BITEXT_ERROR_MEMORY)
        PyErr_NoMemory();
    else
        PyErr_Format(
            PyExc_RuntimeError, "libbitext: %s (status %d)", bitext_status_text(status), (int)status);
}

/* What an error handler gives for `error`: its replacement (a new
 * reference) and the position to go on from, checked against `length`. */
static PyObject* handler_replacement(
    PyObject* handler, PyObject* error, Py_ssize_t length, int bytes_allowed, Py_ssize_t* next)
{
    PyObject* const answer = PyObject_CallOneArg(handler, error);
    if (answer == NULL)
        return NULL;
    PyObject* replacement = NULL;
    Py_ssize_t position = 0;
    if (!PyTuple_Check(answer) || PyTuple_GET_SIZE(answer) != 2 ||
        !(PyUnicode_Check(PyTuple_GET_ITEM(answer, 0)) ||
            (bytes_allowed && PyBytes_Check(PyTuple_GET_ITEM(answer, 0)))) ||
        !PyLong_Check(PyTuple_GET_ITEM(answer, 1))) {
        PyErr_SetString(PyExc_TypeError,
            bytes_allowed ? "encoding error handler must return (str/bytes, int) tuple"
                          : "decoding error handler must return (str, int) tuple");
        Py_DECREF(answer);
        return NULL;
    }
    position = PyLong_AsSsize_t(PyTuple_GET_ITEM(answer, 1));
    if (position == -1 && PyErr_Occurred()) {
        Py_DECREF(answer);
        return NULL;
    }
    if (position < 0)
        position += length;
    if (position < 0 || position > length) {
        PyErr_Format(PyExc_IndexError, "position %zd from error handler out of bounds", position);
        Py_DECREF(answer);
        return NULL;
    }
    replacement = Py_NewRef(PyTuple_GET_ITEM(answer, 0));
    Py_DECREF(answer);
    *next = position;
    return replacement;
}

/* ---------------------------------------------------------------------
 * Growing buffers, of the raw allocator, so that they may grow with the
 * GIL released
 */

typedef struct byte_buffer {
    char* bytes;
    size_t size;
    size_t capacity;
    int failed; /* an allocation failed */
} byte_buffer;

static int reserve_bytes(byte_buffer* buffer, size_t more)
{
    if (buffer->failed)
        return -1;
    if (buffer->capacity - buffer->size >= more)
        return 0;
    size_t capacity = buffer->capacity > 0 ? buffer->capacity : 256;
    while (capacity - buffer->size < more) {
        if (capacity > ((size_t)PY_SSIZE_T_MAX) / 2) {
            buffer->failed = 1;
            return -1;
        }
        capacity *= 2;
    }
    char* const grown = static_cast<char*>(PyMem_RawRealloc(buffer->bytes, capacity));
    if (grown == NULL) {
        buffer->failed = 1;
        return -1;
    }
    buffer->bytes = grown;
    buffer->capacity = capacity;
    return 0;
}

static int append_bytes(byte_buffer* buffer, const void* bytes, size_t size)
{
    if (size == 0)
        return 0;
    if (reserve_bytes(buffer, size) != 0)
        return -1;
    memcpy(buffer->bytes + buffer->size, bytes, size);
    buffer->size += size;
    return 0;
}

static void free_bytes(byte_buffer* buffer)
{
    PyMem_RawFree(buffer->bytes);
    buffer->bytes = NULL;
    buffer->size = buffer->capacity = 0;
}

/* ---------------------------------------------------------------------
 * Decoding
 */

/* A conversion into a buffer of the raw allocator sized as the library
 * asks; the GIL is released for a long input. The buffer is the caller's
 * to free, also after a failure. */
static bitext_status convert_into_heap(direction way, unsigned code_page, const void* in, size_t size,
    size_t guess, unsigned flags, char** out, bitext_conversion* result)
{
    size_t capacity = guess;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char* const grown = static_cast<char*>(PyMem_RawRealloc(*out, capacity > 0 ? capacity : 1));
        if (grown == NULL)
            return BITEXT_ERROR_MEMORY;
        *out = grown;
        bitext_status status;
        if (size >= UNLOCKED_INPUT) {
            Py_BEGIN_ALLOW_THREADS status = way == DECODING
                ? bitext_decode(code_page, in, size, *out, capacity, flags, result)
                : bitext_encode(code_page, in, size, *out, capacity, flags, result);
            Py_END_ALLOW_THREADS
        } else {
            status = way == DECODING ? bitext_decode(code_page, in, size, *out, capacity, flags, result)
                                     : bitext_encode(code_page, in, size, *out, capacity, flags, result);
        }
        if (status != BITEXT_ERROR_ROOM)
            return status;
        capacity = result->size;
    }
    return BITEXT_ERROR_ROOM;
}

static size_t decoding_guess(size_t size)
{
    return size <= ((size_t)PY_SSIZE_T_MAX) / UTF8_PER_CODE_PAGE_BYTE ? size * UTF8_PER_CODE_PAGE_BYTE : size;
}

/* The bytes of a bytes-like object, or a TypeError naming the function. */
typedef struct byte_input {
    const unsigned char* bytes;
    size_t size;
    PyObject* object;
    Py_buffer view; /* held unless the object is bytes */
    int held;
} byte_input;

static int byte_input_of(PyObject* object, const char* function, const char* argument, byte_input* input)
{
    input->object = object;
    input->held = 0;
    if (PyBytes_CheckExact(object)) {
        input->bytes = (const unsigned char*)PyBytes_AS_STRING(object);
        input->size = (size_t)PyBytes_GET_SIZE(object);
        return 0;
    }
    if (PyUnicode_Check(object) || PyObject_GetBuffer(object, &input->view, PyBUF_SIMPLE) != 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be a bytes-like object, not '%.100s'",
            function, argument, Py_TYPE(object)->tp_name);
        return -1;
    }
    input->held = 1;
    input->bytes = static_cast<const unsigned char*>(input->view.buf);
    input->size = (size_t)input->view.len;
    return 0;
}

static void release_byte_input(byte_input* input)
{
    if (input->held)
        PyBuffer_Release(&input->view);
    input->held = 0;
}

/* The input as a bytes object, for a UnicodeDecodeError (a new reference). */
static PyObject* input_bytes(const byte_input* input)
{
    if (PyBytes_Check(input->object))
        return Py_NewRef(input->object);
    return PyBytes_FromStringAndSize((const char*)input->bytes, (Py_ssize_t)input->size);
}

static PyObject* str_of_utf8(const char* bytes, size_t size)
{
    return PyUnicode_DecodeUTF8(bytes, (Py_ssize_t)size, NULL);
}

/* Appends to `pieces` the decoding of `input` with an error handler: the
 * exact text up to each character that does not convert, and the
 * handler's replacement for it. */
static int decode_pieces(unsigned code_page, const byte_input* input, PyObject* source, PyObject* handler,
    PyObject* code_page_object, PyObject* pieces, char** out)
{
    const Py_ssize_t length = (Py_ssize_t)input->size;
    Py_ssize_t at = 0;
    while (at < length) {
        bitext_conversion result;
        const size_t left = (size_t)(length - at);
        const bitext_status status = convert_into_heap(
            DECODING, code_page, input->bytes + at, left, decoding_guess(left), BITEXT_STRICT, out, &result);
        if (status != BITEXT_OK && status != BITEXT_ERROR_INEXACT) {
            raise_status(status, code_page_object);
            return -1;
        }
        PyObject* const exact = str_of_utf8(*out, result.size);
        const int appended = exact != NULL ? PyList_Append(pieces, exact) : -1;
        Py_XDECREF(exact);
        if (appended != 0)
            return -1;
        if (status == BITEXT_OK)
            return 0;
        const Py_ssize_t start = at + (Py_ssize_t)result.first_inexact;
        PyObject* const error =
            decode_error(code_page, source, start, start + (Py_ssize_t)result.inexact_size, result.why);
        if (error == NULL)
            return -1;
        PyObject* const replacement = handler_replacement(handler, error, length, 0, &at);
        Py_DECREF(error);
        const int replaced = replacement != NULL ? PyList_Append(pieces, replacement) : -1;
        Py_XDECREF(replacement);
        if (replaced != 0)
            return -1;
    }
    return 0;
}

static PyObject* decoded_with_handler(
    unsigned code_page, const byte_input* input, PyObject* handler, PyObject* code_page_object)
{
    PyObject* const source = input_bytes(input);
    PyObject* const pieces = source != NULL ? PyList_New(0) : NULL;
    PyObject* const nothing = pieces != NULL ? PyUnicode_New(0, 0) : NULL;
    char* out = NULL;
    PyObject* text = NULL;
    if (nothing != NULL &&
        decode_pieces(code_page, input, source, handler, code_page_object, pieces, &out) == 0)
        text = PyUnicode_Join(nothing, pieces);
    PyMem_RawFree(out);
    Py_XDECREF(nothing);
    Py_XDECREF(pieces);
    Py_XDECREF(source);
    return text;
}

static PyObject* decoded_text(unsigned code_page, const byte_input* input, errors_mode mode,
    PyObject* handler, PyObject* code_page_object)
{
    if (mode == ERRORS_HANDLER)
        return decoded_with_handler(code_page, input, handler, code_page_object);
    const unsigned flags = flags_of(mode);
    bitext_conversion result;
    bitext_status status = BITEXT_ERROR_ROOM;
    char small[SMALL_INPUT * UTF8_PER_CODE_PAGE_BYTE];
    char* out = NULL;
    const char* text = small;
    if (input->size <= SMALL_INPUT)
        status = bitext_decode(code_page, input->bytes, input->size, small, sizeof small, flags, &result);
    if (status == BITEXT_ERROR_ROOM) {
        status = convert_into_heap(DECODING, code_page, input->bytes, input->size,
            decoding_guess(input->size), flags, &out, &result);
        text = out;
    }
    PyObject* decoded = NULL;
    if (status == BITEXT_OK) {
        decoded = str_of_utf8(text, result.size);
    } else if (status == BITEXT_ERROR_INEXACT) {
        PyObject* const source = input_bytes(input);
        if (source != NULL) {
            const Py_ssize_t start = (Py_ssize_t)result.first_inexact;
            raise_error(
                decode_error(code_page, source, start, start + (Py_ssize_t)result.inexact_size, result.why));
            Py_DECREF(source);
        }
    } else {
        raise_status(status, code_page_object);
    }
    PyMem_RawFree(out);
    return decoded;
}

/* ---------------------------------------------------------------------
 * Encoding
 */

/* A str as UTF-8: its own bytes where it is ASCII, else written into
 * `small` or onto the heap. A lone surrogate is written as its three bytes
 * (as "surrogatepass" writes it), and *surrogates tells there is one. */
typedef struct utf8_text {
    const unsigned char* bytes;
    size_t size;
    unsigned char* owned;
    int surrogates;
} utf8_text;

static size_t utf8_of_code_point(Py_UCS4 code_point, unsigned char* out, int* surrogates)
{
    if (code_point < 0x80) {
        out[0] = (unsigned char)code_point;
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = (unsigned char)(0xC0 | (code_point >> 6));
        out[1] = (unsigned char)(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        if (code_point >= 0xD800 && code_point <= 0xDFFF)
            *surrogates = 1;
        out[0] = (unsigned char)(0xE0 | (code_point >> 12));
        out[1] = (unsigned char)(0x80 | ((code_point >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = (unsigned char)(0xF0 | (code_point >> 18));
    out[1] = (unsigned char)(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (code_point & 0x3F));
    return 4;
}

static size_t utf8_of_ucs1(const Py_UCS1* in, Py_ssize_t length, unsigned char* out)
{
    size_t size = 0;
    for (Py_ssize_t k = 0; k < length; ++k) {
        const Py_UCS1 unit = in[k];
        if (unit < 0x80) {
            out[size++] = unit;
        } else {
            out[size++] = (unsigned char)(0xC0 | (unit >> 6));
            out[size++] = (unsigned char)(0x80 | (unit & 0x3F));
        }
    }
    return size;
}

static size_t utf8_of_ucs2(const Py_UCS2* in, Py_ssize_t length, unsigned char* out, int* surrogates)
{
    size_t size = 0;
    for (Py_ssize_t k = 0; k < length; ++k) {
        const Py_UCS2 unit = in[k];
        if (unit < 0x80)
            out[size++] = (unsigned char)unit;
        else
            size += utf8_of_code_point(unit, out + size, surrogates);
    }
    return size;
}

static size_t utf8_of_ucs4(const Py_UCS4* in, Py_ssize_t length, unsigned char* out, int* surrogates)
{
    size_t size = 0;
    for (Py_ssize_t k = 0; k < length; ++k)
        size += utf8_of_code_point(in[k], out + size, surrogates);
    return size;
}

static int utf8_text_of(PyObject* text, unsigned char* small, size_t small_size, utf8_text* utf8)
{
    utf8->owned = NULL;
    utf8->surrogates = 0;
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(text) != 0)
        return -1;
#endif
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    if (PyUnicode_IS_ASCII(text)) {
        utf8->bytes = static_cast<const unsigned char*>(PyUnicode_DATA(text));
        utf8->size = (size_t)length;
        return 0;
    }
    const int kind = PyUnicode_KIND(text);
    const size_t per_unit = kind == PyUnicode_1BYTE_KIND ? 2 : kind == PyUnicode_2BYTE_KIND ? 3 : 4;
    if ((size_t)length > ((size_t)PY_SSIZE_T_MAX) / per_unit) {
        PyErr_NoMemory();
        return -1;
    }
    unsigned char* out = small;
    if ((size_t)length * per_unit > small_size) {
        out = utf8->owned = static_cast<unsigned char*>(PyMem_Malloc((size_t)length * per_unit));
        if (out == NULL) {
            PyErr_NoMemory();
            return -1;
        }
    }
    const void* const data = PyUnicode_DATA(text);
    if (kind == PyUnicode_1BYTE_KIND)
        utf8->size = utf8_of_ucs1(static_cast<const Py_UCS1*>(data), length, out);
    else if (kind == PyUnicode_2BYTE_KIND)
        utf8->size = utf8_of_ucs2(static_cast<const Py_UCS2*>(data), length, out, &utf8->surrogates);
    else
        utf8->size = utf8_of_ucs4(static_cast<const Py_UCS4*>(data), length, out, &utf8->surrogates);
    utf8->bytes = out;
    return 0;
}

static void release_utf8_text(utf8_text* utf8)
{
    PyMem_Free(utf8->owned);
    utf8->owned = NULL;
}

static int is_continuation_byte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/* Characters of the UTF-8 bytes [from, to). */
static Py_ssize_t characters_in(const unsigned char* bytes, size_t from, size_t to)
{
    Py_ssize_t count = 0;
    for (size_t k = from; k < to; ++k)
        count += !is_continuation_byte(bytes[k]);
    return count;
}

/* The byte where character `target` starts, walking from the byte `at`
 * of character `character` (or from the start, to go back). */
static size_t byte_of_character(const utf8_text* utf8, size_t at, Py_ssize_t character, Py_ssize_t target)
{
    if (target < character) {
        at = 0;
        character = 0;
    }
    while (character < target && at < utf8->size) {
        ++at;
        while (at < utf8->size && is_continuation_byte(utf8->bytes[at]))
            ++at;
        ++character;
    }
    return at;
}

/* Where the next lone surrogate starts at or after `at`, or the end. */
static size_t next_surrogate(const utf8_text* utf8, size_t at)
{
    if (!utf8->surrogates)
        return utf8->size;
    for (; at + 2 < utf8->size; ++at) {
        if (utf8->bytes[at] == 0xED && utf8->bytes[at + 1] >= 0xA0)
            return at;
    }
    return utf8->size;
}

/* The code page's default byte, what BITEXT_REPLACE writes. */
static int default_byte(unsigned code_page, unsigned char* byte)
{
    static const unsigned char no_code[] = {0xEF, 0xBF, 0xBF}; /* U+FFFF, a noncharacter */
    bitext_conversion result;
    return bitext_encode(code_page, no_code, sizeof no_code, byte, 1, BITEXT_REPLACE, &result) == BITEXT_OK &&
            result.size == 1
        ? 0
        : -1;
}

/* Appends the code page's bytes of a handler's replacement: bytes as they
 * are, a str converted exactly, else `error` is raised. */
static int append_replacement(unsigned code_page, PyObject* replacement, PyObject* error, byte_buffer* out)
{
    if (PyBytes_Check(replacement)) {
        if (append_bytes(out, PyBytes_AS_STRING(replacement), (size_t)PyBytes_GET_SIZE(replacement)) != 0) {
            PyErr_NoMemory();
            return -1;
        }
        return 0;
    }
    unsigned char small[SMALL_INPUT];
    utf8_text utf8;
    if (utf8_text_of(replacement, small, sizeof small, &utf8) != 0)
        return -1;
    int appended = -1;
    bitext_conversion result;
    if (utf8.surrogates) {
        PyErr_SetObject((PyObject*)Py_TYPE(error), error);
    } else if (reserve_bytes(out, utf8.size + 1) != 0) {
        PyErr_NoMemory();
    } else {
        const bitext_status status = bitext_encode(code_page, utf8.bytes, utf8.size, out->bytes + out->size,
            out->capacity - out->size, BITEXT_STRICT, &result);
        if (status == BITEXT_OK) {
            out->size += result.size;
            appended = 0;
        } else if (status == BITEXT_ERROR_INEXACT) {
            PyErr_SetObject((PyObject*)Py_TYPE(error), error);
        } else {
            raise_status(status, NULL);
        }
    }
    release_utf8_text(&utf8);
    return appended;
}

/* Converts the run [at, end) of `utf8`, with no lone surrogate in it,
 * onto `out`: BITEXT_OK or BITEXT_ERROR_INEXACT, with *result, or another
 * status after raising its error. */
static bitext_status encode_run(unsigned code_page, const utf8_text* utf8, size_t at, size_t end,
    unsigned flags, byte_buffer* out, bitext_conversion* result, PyObject* code_page_object)
{
    const size_t run = end - at;
    bitext_status status = BITEXT_ERROR_ROOM;
    size_t room = run + 1;
    for (int attempt = 0; attempt < 2 && status == BITEXT_ERROR_ROOM; ++attempt) {
        if (reserve_bytes(out, room) != 0) {
            PyErr_NoMemory();
            return BITEXT_ERROR_MEMORY;
        }
        status = bitext_encode(code_page, utf8->bytes + at, run, out->bytes + out->size,
            out->capacity - out->size, flags, result);
        room = result->size;
    }
    if (status != BITEXT_OK && status != BITEXT_ERROR_INEXACT) {
        raise_status(status, code_page_object);
        return status;
    }
    out->size += result->size;
    return status;
}

/* A character that does not convert, for encoded_by_runs: its bytes in
 * the UTF-8, its index in the str, and why. */
typedef struct inexact_character {
    size_t at;
    size_t size;
    Py_ssize_t index;
    bitext_inexact why;
} inexact_character;

/* What becomes of a character that does not convert: the default byte, or
 * the handler's replacement, or its error raised. Gives -1 after an error,
 * else the index of the character to go on from. */
static Py_ssize_t handle_inexact(unsigned code_page, PyObject* text, const utf8_text* utf8,
    const inexact_character* bad, errors_mode mode, PyObject* handler, unsigned char default_code,
    byte_buffer* out)
{
    const Py_ssize_t characters = characters_in(utf8->bytes, bad->at, bad->at + bad->size);
    if (mode == ERRORS_BEST_FIT || mode == ERRORS_REPLACE) {
        if (append_bytes(out, &default_code, 1) != 0) {
            PyErr_NoMemory();
            return -1;
        }
        return bad->index + characters;
    }
    PyObject* const error = encode_error(code_page, text, bad->index, bad->index + characters, bad->why);
    if (error == NULL)
        return -1;
    if (mode == ERRORS_STRICT) {
        raise_error(error);
        return -1;
    }
    Py_ssize_t next = 0;
    PyObject* const replacement = handler_replacement(handler, error, PyUnicode_GET_LENGTH(text), 1, &next);
    const int appended = replacement != NULL ? append_replacement(code_page, replacement, error, out) : -1;
    Py_XDECREF(replacement);
    Py_DECREF(error);
    return appended == 0 ? next : -1;
}

/* Encodes `utf8` onto `out` run by run between the characters that do
 * not convert, each of those handled as `mode` says. */
static int encode_runs(unsigned code_page, PyObject* text, const utf8_text* utf8, errors_mode mode,
    PyObject* handler, unsigned char default_code, byte_buffer* out, PyObject* code_page_object)
{
    const unsigned flags = flags_of(mode);
    size_t at = 0;
    Py_ssize_t character = 0;
    while (at < utf8->size) {
        const size_t end = next_surrogate(utf8, at);
        /* A lone surrogate at `end`, unless the run before it stops sooner. */
        inexact_character bad = {end, 3, 0, BITEXT_INEXACT_ILL_FORMED};
        if (end > at) {
            bitext_conversion result;
            const bitext_status status =
                encode_run(code_page, utf8, at, end, flags, out, &result, code_page_object);
            if (status != BITEXT_OK && status != BITEXT_ERROR_INEXACT)
                return -1;
            if (status == BITEXT_ERROR_INEXACT)
                bad = {at + result.first_inexact, result.inexact_size, 0, result.why};
            character += characters_in(utf8->bytes, at, bad.at);
            at = bad.at;
            if (at == utf8->size)
                break;
        }
        bad.index = character;
        const Py_ssize_t next = handle_inexact(code_page, text, utf8, &bad, mode, handler, default_code, out);
        if (next < 0)
            return -1;
        at = byte_of_character(utf8, at, character, next);
        character = next;
    }
    return 0;
}

/* The encoding of a text that holds lone surrogates, or with an error
 * handler. A lone surrogate is a character of no code: in 'bestfit' and
 * 'replace', one default byte, as Windows writes for an unpaired UTF-16
 * surrogate. */
static PyObject* encoded_by_runs(unsigned code_page, PyObject* text, const utf8_text* utf8, errors_mode mode,
    PyObject* handler, PyObject* code_page_object)
{
    unsigned char default_code = '?';
    if ((mode == ERRORS_BEST_FIT || mode == ERRORS_REPLACE) && default_byte(code_page, &default_code) != 0) {
        raise_status(BITEXT_ERROR_CODE_PAGE, code_page_object);
        return NULL;
    }
    byte_buffer out = {NULL, 0, 0, 0};
    PyObject* encoded = NULL;
    if (encode_runs(code_page, text, utf8, mode, handler, default_code, &out, code_page_object) == 0)
        encoded = PyBytes_FromStringAndSize(out.bytes, (Py_ssize_t)out.size);
    free_bytes(&out);
    return encoded;
}

/* The bytes of a conversion done into `bytes`, cut to its size. */
static PyObject* encoded_into_bytes(unsigned code_page, const utf8_text* utf8, unsigned flags,
    bitext_status* status, bitext_conversion* result)
{
    /* A first guess: the code pages take at most as many bytes as UTF-8. */
    size_t capacity = utf8->size;
    for (int attempt = 0; attempt < 2; ++attempt) {
        PyObject* bytes = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)capacity);
        if (bytes == NULL)
            return NULL;
        char* const out = PyBytes_AS_STRING(bytes);
        if (utf8->size >= UNLOCKED_INPUT) {
            Py_BEGIN_ALLOW_THREADS* status =
                bitext_encode(code_page, utf8->bytes, utf8->size, out, capacity, flags, result);
            Py_END_ALLOW_THREADS
        } else {
            *status = bitext_encode(code_page, utf8->bytes, utf8->size, out, capacity, flags, result);
        }
        if (*status == BITEXT_OK) {
            if (result->size != capacity && _PyBytes_Resize(&bytes, (Py_ssize_t)result->size) != 0)
                return NULL;
            return bytes;
        }
        Py_DECREF(bytes);
        if (*status != BITEXT_ERROR_ROOM)
            return NULL;
        capacity = result->size;
    }
    return NULL;
}

static PyObject* encoded_text(
    unsigned code_page, PyObject* text, errors_mode mode, PyObject* handler, PyObject* code_page_object)
{
    unsigned char small_in[SMALL_INPUT];
    utf8_text utf8;
    if (utf8_text_of(text, small_in, sizeof small_in, &utf8) != 0)
        return NULL;
    PyObject* encoded = NULL;
    bitext_conversion result;
    bitext_status status = BITEXT_ERROR_ROOM;
    if (utf8.surrogates || mode == ERRORS_HANDLER) {
        encoded = encoded_by_runs(code_page, text, &utf8, mode, handler, code_page_object);
        release_utf8_text(&utf8);
        return encoded;
    }
    const unsigned flags = flags_of(mode);
    char small_out[SMALL_INPUT];
    if (utf8.size <= sizeof small_out) {
        status = bitext_encode(code_page, utf8.bytes, utf8.size, small_out, sizeof small_out, flags, &result);
        if (status == BITEXT_OK)
            encoded = PyBytes_FromStringAndSize(small_out, (Py_ssize_t)result.size);
    }
    if (status == BITEXT_ERROR_ROOM)
        encoded = encoded_into_bytes(code_page, &utf8, flags, &status, &result);
    if (encoded == NULL && !PyErr_Occurred()) {
        if (status == BITEXT_ERROR_INEXACT) {
            const Py_ssize_t start = characters_in(utf8.bytes, 0, result.first_inexact);
            const Py_ssize_t end = start +
                characters_in(utf8.bytes, result.first_inexact, result.first_inexact + result.inexact_size);
            raise_error(encode_error(code_page, text, start, end, result.why));
        } else {
            raise_status(status, code_page_object);
        }
    }
    release_utf8_text(&utf8);
    return encoded;
}

/* ---------------------------------------------------------------------
 * decode, encode, and the codecs' functions
 */

static PyObject* decode_arguments(
    const char* function, PyObject* data, PyObject* code_page_object, PyObject* errors, errors_mode fallback)
{
    unsigned code_page = 0;
    errors_mode mode;
    PyObject* handler;
    byte_input input;
    if (code_page_of(code_page_object, &code_page) != 0 ||
        errors_mode_of(errors, fallback, &mode, &handler) != 0)
        return NULL;
    if (byte_input_of(data, function, "data", &input) != 0) {
        Py_XDECREF(handler);
        return NULL;
    }
    PyObject* const text = decoded_text(code_page, &input, mode, handler, code_page_object);
    release_byte_input(&input);
    Py_XDECREF(handler);
    return text;
}

static PyObject* encode_arguments(
    const char* function, PyObject* text, PyObject* code_page_object, PyObject* errors, errors_mode fallback)
{
    unsigned code_page = 0;
    errors_mode mode;
    PyObject* handler;
    if (!PyUnicode_Check(text)) {
        PyErr_Format(PyExc_TypeError, "%s() argument 'text' must be str, not '%.100s'", function,
            Py_TYPE(text)->tp_name);
        return NULL;
    }
    if (code_page_of(code_page_object, &code_page) != 0 ||
        errors_mode_of(errors, fallback, &mode, &handler) != 0)
        return NULL;
    PyObject* const bytes = encoded_text(code_page, text, mode, handler, code_page_object);
    Py_XDECREF(handler);
    return bytes;
}

PyDoc_STRVAR(decode_doc,
    "decode(data, code_page=932, errors='bestfit')\n--\n\n"
    "The text of `data` (bytes-like) in the code page `code_page` (932 or 949),\n"
    "converted as Windows converts it.\n\n"
    "errors says what becomes of bytes that do not convert exactly, that is whose\n"
    "character does not encode back to the same bytes:\n\n"
    "- 'bestfit': what Windows gives: the character of a code another character\n"
    "  shares, and the code page's default character (U+30FB in 932, '?' in 949)\n"
    "  for bytes with no character;\n"
    "- 'replace': U+FFFD for each;\n"
    "- 'strict': UnicodeDecodeError, whose start and end are the bytes of the\n"
    "  first such character and whose reason starts with 'no code', 'best fit'\n"
    "  or 'ill-formed' (a lead byte without its second byte);\n"
    "- any other name: the error handler registered under it with\n"
    "  codecs.register_error ('ignore', 'backslashreplace', 'surrogateescape', ...),\n"
    "  called for each such character; LookupError for a name with none.\n\n"
    "A NUL byte decodes to U+0000. ValueError for a code page the library lacks.");

static PyObject* bitext_decode_function(
    PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
{
    (void)module;
    PyObject* const names[] = {name_data, name_code_page, name_errors};
    PyObject* values[3];
    if (unpack_arguments("decode", args, nargs, kwnames, names, 3, 1, values) != 0)
        return NULL;
    return decode_arguments("decode", values[0], values[1], values[2], ERRORS_BEST_FIT);
}

PyDoc_STRVAR(encode_doc,
    "encode(text, code_page=932, errors='bestfit')\n--\n\n"
    "The bytes of the str `text` in the code page `code_page` (932 or 949),\n"
    "converted as Windows converts it.\n\n"
    "errors says what becomes of characters that do not convert exactly:\n\n"
    "- 'bestfit': what Windows writes: a best fit ('e' for U+00E9, a backslash\n"
    "  for U+00A5 in 932), else the default character '?' (once for each UTF-16\n"
    "  unit of the character);\n"
    "- 'replace': '?' for each;\n"
    "- 'strict': UnicodeEncodeError, whose start and end are the index of the\n"
    "  first such character and whose reason starts with 'no code', 'best fit'\n"
    "  or 'ill-formed' (a lone surrogate);\n"
    "- any other name: the error handler registered under it with\n"
    "  codecs.register_error ('ignore', 'xmlcharrefreplace', 'backslashreplace', ...),\n"
    "  called for each such character; LookupError for a name with none.\n\n"
    "U+0000 encodes to a NUL byte. ValueError for a code page the library lacks.");

static PyObject* bitext_encode_function(
    PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
{
    (void)module;
    PyObject* const names[] = {name_text, name_code_page, name_errors};
    PyObject* values[3];
    if (unpack_arguments("encode", args, nargs, kwnames, names, 3, 1, values) != 0)
        return NULL;
    return encode_arguments("encode", values[0], values[1], values[2], ERRORS_BEST_FIT);
}

/* (result, consumed), as a codec's function gives it; the tuple takes
 * result over, and Py_BuildValue releases it if the tuple is not made. */
static PyObject* with_consumed(PyObject* result, Py_ssize_t consumed)
{
    return Py_BuildValue("(Nn)", result, consumed);
}

PyDoc_STRVAR(codec_decode_doc,
    "codec_decode(code_page, data, errors='strict')\n--\n\n"
    "The decode function of the codec bitext-<code_page>: (decode(data,\n"
    "code_page, errors), len(data)), with 'strict' when errors is None.");

static PyObject* codec_decode_function(PyObject* module, PyObject* const* args, Py_ssize_t nargs)
{
    (void)module;
    if (nargs < 2 || nargs > 3) {
        PyErr_Format(PyExc_TypeError, "codec_decode() takes 2 or 3 arguments (%zd given)", nargs);
        return NULL;
    }
    PyObject* const text =
        decode_arguments("codec_decode", args[1], args[0], nargs > 2 ? args[2] : NULL, ERRORS_STRICT);
    if (text == NULL)
        return NULL;
    const Py_ssize_t size = PyObject_Length(args[1]);
    if (size < 0) {
        Py_DECREF(text);
        return NULL;
    }
    return with_consumed(text, size);
}

PyDoc_STRVAR(codec_encode_doc,
    "codec_encode(code_page, text, errors='strict')\n--\n\n"
    "The encode function of the codec bitext-<code_page>: (encode(text,\n"
    "code_page, errors), len(text)), with 'strict' when errors is None.");

static PyObject* codec_encode_function(PyObject* module, PyObject* const* args, Py_ssize_t nargs)
{
    (void)module;
    if (nargs < 2 || nargs > 3) {
        PyErr_Format(PyExc_TypeError, "codec_encode() takes 2 or 3 arguments (%zd given)", nargs);
        return NULL;
    }
    PyObject* const bytes =
        encode_arguments("codec_encode", args[1], args[0], nargs > 2 ? args[2] : NULL, ERRORS_STRICT);
    if (bytes == NULL)
        return NULL;
    return with_consumed(bytes, PyUnicode_GET_LENGTH(args[1]));
}

PyDoc_STRVAR(whole_characters_doc,
    "whole_characters(code_page, data)\n--\n\n"
    "The length of the longest start of `data` that ends where a character of\n"
    "the code page ends: all of it, or all but a last lead byte whose second\n"
    "byte has not come yet (for the incremental decoder).");

static PyObject* whole_characters_function(PyObject* module, PyObject* const* args, Py_ssize_t nargs)
{
    (void)module;
    unsigned code_page = 0;
    byte_input input;
    if (nargs != 2) {
        PyErr_Format(PyExc_TypeError, "whole_characters() takes 2 arguments (%zd given)", nargs);
        return NULL;
    }
    if (code_page_of(args[0], &code_page) != 0 ||
        byte_input_of(args[1], "whole_characters", "data", &input) != 0)
        return NULL;
    size_t at = 0;
    while (at < input.size) {
        /* A lead byte takes the byte after it (a NUL after it, which it
         * does not take, is no lead byte either: either way the next
         * character starts after the NUL). */
        at += bitext_is_lead_byte(code_page, input.bytes[at]) ? 2 : 1;
    }
    const size_t whole = at > input.size ? input.size - 1 : input.size;
    release_byte_input(&input);
    return PyLong_FromSize_t(whole);
}

/* ---------------------------------------------------------------------
 * Layouts
 */

static PyObject* layout_tuple(const bitext_layout_info* info)
{
    PyObject* const fields = PyTuple_New(BITEXT_FIELD_COUNT);
    if (fields == NULL)
        return NULL;
    for (Py_ssize_t k = 0; k < BITEXT_FIELD_COUNT; ++k) {
        const bitext_field_info* const field = &info->fields[k];
        PyObject* const item = field->code_page != 0
            ? Py_BuildValue("(snnI)", field->name_text, (Py_ssize_t)field->offset, (Py_ssize_t)field->width,
                  field->code_page)
            : Py_BuildValue(
                  "(snnO)", field->name_text, (Py_ssize_t)field->offset, (Py_ssize_t)field->width, Py_None);
        if (item == NULL) {
            Py_DECREF(fields);
            return NULL;
        }
        PyTuple_SET_ITEM(fields, k, item);
    }
    return Py_BuildValue("(nN)", (Py_ssize_t)info->record_size, fields);
}

PyDoc_STRVAR(layout_doc,
    "layout(record_size)\n--\n\n"
    "The layout of records of `record_size` bytes: (record_size, fields), each\n"
    "field (name, offset, width, code_page or None), in the order of the record.");

static PyObject* layout_function(PyObject* module, PyObject* size_object)
{
    (void)module;
    bitext_layout_info info;
    if (layout_of(size_object, &info) != 0)
        return NULL;
    return layout_tuple(&info);
}

/* A tuple of Python ints from the first `count` of `numbers`. */
template <typename Number>
static PyObject* tuple_of_numbers(const Number* numbers, size_t count)
{
    PyObject* const tuple = PyTuple_New((Py_ssize_t)count);
    for (size_t k = 0; tuple != NULL && k < count; ++k) {
        PyObject* const number = PyLong_FromUnsignedLongLong((unsigned long long)numbers[k]);
        if (number == NULL) {
            Py_DECREF(tuple);
            return NULL;
        }
        PyTuple_SET_ITEM(tuple, (Py_ssize_t)k, number);
    }
    return tuple;
}

PyDoc_STRVAR(layout_sizes_doc,
    "layout_sizes()\n--\n\n"
    "The record sizes of the library's layouts, in the order of its registry.");

static PyObject* layout_sizes_function(PyObject* module, PyObject* unused)
{
    (void)module;
    (void)unused;
    size_t sizes[registry_most];
    return tuple_of_numbers(sizes, library_layout_sizes(sizes));
}

PyDoc_STRVAR(code_page_numbers_doc,
    "code_page_numbers()\n--\n\n"
    "The numbers of the library's code pages, in the order of its registry.");

static PyObject* code_page_numbers_function(PyObject* module, PyObject* unused)
{
    (void)module;
    (void)unused;
    unsigned numbers[registry_most];
    return tuple_of_numbers(numbers, library_code_pages(numbers));
}

PyDoc_STRVAR(has_code_page_doc,
    "has_code_page(code_page)\n--\n\n"
    "Whether the library converts the code page of that number.");

static PyObject* has_code_page_function(PyObject* module, PyObject* number)
{
    (void)module;
    unsigned code_page = 0;
    const int known = known_code_page(number, &code_page);
    if (known < 0)
        return NULL;
    return PyBool_FromLong(known);
}

/* ---------------------------------------------------------------------
 * Table runs
 */

/* A report item kept in C memory, its message in the run's messages. */
typedef struct kept_item {
    bitext_item_kind kind;
    size_t line;
    size_t record;
    bitext_field field;
    bitext_cause cause;
    size_t message_at;
    size_t message_size;
} kept_item;

typedef struct run_capture {
    byte_buffer output;
    byte_buffer items;    /* kept_item, one after another */
    byte_buffer messages; /* the messages' bytes */
} run_capture;

static int capture_write(void* context, const void* bytes, size_t size)
{
    run_capture* const capture = static_cast<run_capture*>(context);
    return append_bytes(&capture->output, bytes, size);
}

static void capture_report(void* context, const bitext_report_item* item)
{
    run_capture* const capture = static_cast<run_capture*>(context);
    const kept_item kept = {item->kind, item->line, item->record, item->field, item->cause,
        capture->messages.size, item->message_size};
    if (append_bytes(&capture->messages, item->message, item->message_size) == 0)
        append_bytes(&capture->items, &kept, sizeof kept);
}

static const char* kind_name(bitext_item_kind kind)
{
    switch (kind) {
    case BITEXT_ITEM_LOSS:
        return "loss";
    case BITEXT_ITEM_NOTE:
        return "note";
    case BITEXT_ITEM_NOTICE:
        return "notice";
    case BITEXT_ITEM_SUMMARY:
        return "summary";
    }
    return "unknown";
}

static const char* cause_name(bitext_cause cause)
{
    switch (cause) {
    case BITEXT_CAUSE_NONE:
        return NULL;
    case BITEXT_CAUSE_RECORD_LAYOUT:
        return "record_layout";
    case BITEXT_CAUSE_ENCODING:
        return "encoding";
    case BITEXT_CAUSE_LANGUAGE_COLUMNS:
        return "language_columns";
    case BITEXT_CAUSE_LINE_ENDS:
        return "line_ends";
    }
    return "unknown";
}

/* The name of a field, as the layouts name it ("ja_text"), or NULL. */
static const char* field_name(size_t record_size, bitext_field field)
{
    bitext_layout_info info;
    if (field == BITEXT_FIELD_NONE || bitext_layout(record_size, &info) != BITEXT_OK)
        return NULL;
    for (size_t k = 0; k < BITEXT_FIELD_COUNT; ++k) {
        if (info.fields[k].name == field)
            return info.fields[k].name_text;
    }
    return NULL;
}

static PyObject* none_or_text(const char* text)
{
    if (text == NULL)
        Py_RETURN_NONE;
    return PyUnicode_FromString(text);
}

static PyObject* none_or_record(size_t record)
{
    if (record == BITEXT_NO_RECORD)
        Py_RETURN_NONE;
    return PyLong_FromSize_t(record);
}

/* The report as a list of (kind, line, record, field, cause, message). */
static PyObject* report_list(const run_capture* capture, size_t record_size)
{
    const size_t count = capture->items.size / sizeof(kept_item);
    PyObject* const list = PyList_New((Py_ssize_t)count);
    for (size_t k = 0; list != NULL && k < count; ++k) {
        kept_item item;
        memcpy(&item, capture->items.bytes + k * sizeof item, sizeof item);
        PyObject* const message = PyUnicode_DecodeUTF8(
            capture->messages.bytes + item.message_at, (Py_ssize_t)item.message_size, "surrogateescape");
        PyObject* const tuple = message == NULL
            ? NULL
            : Py_BuildValue("(snNNNN)", kind_name(item.kind), (Py_ssize_t)item.line,
                  none_or_record(item.record), none_or_text(field_name(record_size, item.field)),
                  none_or_text(cause_name(item.cause)), message);
        if (tuple == NULL) {
            Py_DECREF(list);
            return NULL;
        }
        PyList_SET_ITEM(list, (Py_ssize_t)k, tuple);
    }
    return list;
}

static void free_capture(run_capture* capture)
{
    free_bytes(&capture->output);
    free_bytes(&capture->items);
    free_bytes(&capture->messages);
}

PyDoc_STRVAR(run_table_doc,
    "run_table(tool, layout, data, check)\n--\n\n"
    "A whole table through the dump (tool 'dump': records to text) or the pack\n"
    "(tool 'pack': text to records) of the layout of `layout` bytes, as the tool\n"
    "runs, and as --check when `check` is true: (output, report, records,\n"
    "records_reported, notes, refused, exit_status), the report a list of\n"
    "(kind, line, record, field, cause, message). The GIL is released during\n"
    "the run.");

static PyObject* run_table_function(
    PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
{
    (void)module;
    PyObject* const names[] = {name_tool, name_layout, name_data, name_check};
    PyObject* values[4];
    if (unpack_arguments("run_table", args, nargs, kwnames, names, 4, 4, values) != 0)
        return NULL;
    const char* const tool = PyUnicode_Check(values[0]) ? PyUnicode_AsUTF8(values[0]) : NULL;
    if (tool == NULL || (strcmp(tool, "dump") != 0 && strcmp(tool, "pack") != 0)) {
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "tool must be 'dump' or 'pack', not %R", values[0]);
        return NULL;
    }
    const int pack = strcmp(tool, "pack") == 0;
    bitext_layout_info layout;
    if (layout_of(values[1], &layout) != 0)
        return NULL;
    const size_t size = layout.record_size;
    const int check = PyObject_IsTrue(values[3]);
    if (check < 0)
        return NULL;
    byte_input input;
    if (byte_input_of(values[2], pack ? "pack" : "dump", pack ? "text" : "records", &input) != 0)
        return NULL;
    run_capture capture = {{NULL, 0, 0, 0}, {NULL, 0, 0, 0}, {NULL, 0, 0, 0}};
    const bitext_run run = {check ? BITEXT_CHECK : 0u, capture_report, &capture};
    bitext_run_result result = {0, 0, 0, 0, 0};
    bitext_status status;
    /* Room for about what a dump or a pack writes, so that it seldom grows. */
    reserve_bytes(&capture.output, check ? 0 : input.size + input.size / 2 + 64);
    Py_BEGIN_ALLOW_THREADS status = pack
        ? bitext_pack_text(size, input.bytes, input.size, capture_write, &capture, &run, &result)
        : bitext_dump_table(size, input.bytes, input.size, capture_write, &capture, &run, &result);
    Py_END_ALLOW_THREADS release_byte_input(&input);
    PyObject* answer = NULL;
    if (capture.output.failed || capture.items.failed || capture.messages.failed ||
        status == BITEXT_ERROR_MEMORY) {
        PyErr_NoMemory();
    } else if (status != BITEXT_OK && status != BITEXT_ERROR_REFUSED) {
        raise_status(status, NULL);
    } else {
        PyObject* const output = check
            ? Py_NewRef(Py_None)
            : PyBytes_FromStringAndSize(capture.output.bytes, (Py_ssize_t)capture.output.size);
        PyObject* const report = report_list(&capture, size);
        if (output != NULL && report != NULL)
            answer = Py_BuildValue("(NNnnnOi)", output, report, (Py_ssize_t)result.records,
                (Py_ssize_t)result.records_reported, (Py_ssize_t)result.notes,
                result.refused ? Py_True : Py_False, result.exit_status);
        else {
            Py_XDECREF(output);
            Py_XDECREF(report);
        }
    }
    free_capture(&capture);
    return answer;
}

/* ---------------------------------------------------------------------
 * The module
 */

static PyMethodDef bitext_methods[] = {
    {"decode", (PyCFunction)(void (*)(void))bitext_decode_function, METH_FASTCALL | METH_KEYWORDS,
        decode_doc},
    {"encode", (PyCFunction)(void (*)(void))bitext_encode_function, METH_FASTCALL | METH_KEYWORDS,
        encode_doc},
    {"codec_decode", (PyCFunction)(void (*)(void))codec_decode_function, METH_FASTCALL, codec_decode_doc},
    {"codec_encode", (PyCFunction)(void (*)(void))codec_encode_function, METH_FASTCALL, codec_encode_doc},
    {"whole_characters", (PyCFunction)(void (*)(void))whole_characters_function, METH_FASTCALL,
        whole_characters_doc},
    {"layout", layout_function, METH_O, layout_doc},
    {"layout_sizes", layout_sizes_function, METH_NOARGS, layout_sizes_doc},
    {"code_page_numbers", code_page_numbers_function, METH_NOARGS, code_page_numbers_doc},
    {"has_code_page", has_code_page_function, METH_O, has_code_page_doc},
    {"run_table", (PyCFunction)(void (*)(void))run_table_function, METH_FASTCALL | METH_KEYWORDS,
        run_table_doc},
    {NULL, NULL, 0, NULL},
};

PyDoc_STRVAR(module_doc,
    "The C part of the package bitext: libbitext's conversion, layouts and table\n"
    "runs. Use the package bitext, which wraps this.");

static struct PyModuleDef bitext_module = {
    PyModuleDef_HEAD_INIT,
    "bitext._bitext",
    module_doc,
    -1,
    bitext_methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

static int intern_names(void)
{
    static const struct {
        PyObject** name;
        const char* text;
    } names[] = {
        {&name_strict, "strict"},
        {&name_replace, "replace"},
        {&name_bestfit, "bestfit"},
        {&name_data, "data"},
        {&name_text, "text"},
        {&name_code_page, "code_page"},
        {&name_errors, "errors"},
        {&name_tool, "tool"},
        {&name_layout, "layout"},
        {&name_check, "check"},
    };
    for (size_t k = 0; k < sizeof names / sizeof names[0]; ++k) {
        if (*names[k].name == NULL) {
            *names[k].name = PyUnicode_InternFromString(names[k].text);
            if (*names[k].name == NULL)
                return -1;
        }
    }
    return 0;
}

PyMODINIT_FUNC PyInit__bitext(void)
{
    if (intern_names() != 0)
        return NULL;
    PyObject* const module = PyModule_Create(&bitext_module);
    if (module == NULL)
        return NULL;
    if (PyModule_AddStringConstant(module, "library_version", bitext_version_string()) != 0 ||
        PyModule_AddStringConstant(module, "header_version", BITEXT_VERSION_STRING) != 0) {
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
