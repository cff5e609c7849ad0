/* libtovix: reading PIC pictures (the picture format of the Sharp X68000 and of a
 * few other Japanese computers of its time) row by row.
 *
 *   int error = 0;
 *   tovix_decoder *decoder = tovix_open_file("picture.pic", &error);
 *   if (decoder == NULL) { puts(tovix_strerror(error)); return 1; }
 *   tovix_info info;
 *   tovix_get_info(decoder, &info);
 *   uint8_t *row = malloc((size_t)info.width * 3);
 *   while ((error = tovix_decode_row(decoder, row, (size_t)info.width * 3)) == TOVIX_OK) {
 *       ... info.width pixels of red, green, blue ...
 *   }
 *   tovix_close(decoder);
 *   free(row);
 *   return error == TOVIX_DONE ? 0 : 1;
 *
 * A decoder holds a 4-bit map of the picture's chain codes and two lines, whatever
 * the picture's size, and nothing of the picture besides. tovix_write_png makes the
 * converter's PNG file of a picture, handed to a write function of the host's.
 * Decoders share nothing:
 * two may run at once in two threads; one decoder is used by one thread at a time.
 * No function prints or ends the process; every failure is a result. doc/libtovix.md
 * has the whole story. */
#ifndef TOVIX_H
#define TOVIX_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TOVIX_API __attribute__((visibility("default")))
#else
#define TOVIX_API
#endif

/* The library's version, defined here alone: tovix_version() gives it as text,
 * and the build takes it for the shared library's name and tovix.pc. */
#define TOVIX_VERSION_MAJOR 1
#define TOVIX_VERSION_MINOR 3
#define TOVIX_VERSION_PATCH 0

/* Results. Errors are negative. */
#define TOVIX_OK 0                  /* a row was delivered, or the call did what it says */
#define TOVIX_DONE 1                /* every row has been delivered */
#define TOVIX_NEED_MORE 2           /* the reader has no bytes yet (TOVIX_READ_WAIT): call again
                                       once it has more */
#define TOVIX_ERROR_OPEN (-1)       /* the file cannot be opened */
#define TOVIX_ERROR_NOT_PIC (-2)    /* the data does not begin with "PIC" */
#define TOVIX_ERROR_HEADER (-3)     /* a damaged header, or the data ends inside it */
#define TOVIX_ERROR_UNSUPPORTED (-4) /* a depth or palette this decoder cannot read */
#define TOVIX_ERROR_NO_MEMORY (-5)  /* memory cannot be had (pictures are at most 16383 x 16383) */
#define TOVIX_ERROR_TRUNCATED (-6)  /* the picture data ends too early to go on */
#define TOVIX_ERROR_ARGUMENT (-7)   /* a null pointer, or a buffer too small for a row */
#define TOVIX_ERROR_STATE (-8)      /* not possible now: rows have been decoded, or some remain */
#define TOVIX_ERROR_LIMIT (-9)      /* larger than the options' max_pixels or max_memory */
#define TOVIX_ERROR_READ (-10)      /* the reader or the file failed (an I/O error, a directory) */
#define TOVIX_ERROR_WRITE (-11)     /* the write function failed: the output is not whole */

/* What a reader gives: the number of bytes it put into the buffer (at most size),
 * 0 at the end of the data, TOVIX_READ_FAILED when it cannot read, or
 * TOVIX_READ_WAIT when its bytes have not come yet but will (a host that is handed
 * the file piece by piece): the call that read then gives TOVIX_NEED_MORE and can
 * be made again once the reader has more. The decoder asks for blocks of about 24 KB
 * and never seeks. */
typedef ptrdiff_t (*tovix_read_fn)(void *user, void *buffer, size_t size);
#define TOVIX_READ_FAILED (-1)
#define TOVIX_READ_WAIT (-2)

/* What a writer takes: the next size bytes of the output (size is never 0). It gives
 * 0 once it has taken them all, anything else when it cannot (a full disk): the
 * output stops there, not whole. */
typedef int (*tovix_write_fn)(void *user, const void *data, size_t size);

/* What a host may ask of a decoder when it opens one; NULL, or a record set to
 * zeros, asks for nothing. struct_size is sizeof(tovix_options) as the caller knows
 * it, so that later versions can add fields. */
typedef struct tovix_options {
    size_t struct_size;
    uint64_t max_pixels;      /* rows x width the decoder may deliver; 0: no limit */
    uint64_t max_memory;      /* bytes the decoder may hold; 0: no limit */
    void *(*alloc)(void *user, size_t size);   /* every block of the decoder; both or */
    void (*release)(void *user, void *block);  /* neither (the C allocator) */
    void *alloc_user;         /* handed to alloc and release */
    int png_threads;          /* threads tovix_write_png deflates with: 0 the library's choice (up to
                                 3 beside the caller's, as CPUs and the picture's strips allow), 1 the
                                 caller's thread alone, N at most N; the bytes are the same */
} tovix_options;

typedef struct tovix_decoder tovix_decoder;

typedef struct tovix_info {
    uint32_t width;           /* pixels of a row that tovix_decode_row delivers */
    uint32_t height;          /* rows it delivers */
    uint32_t stored_width;    /* the picture's size as its header gives it */
    uint32_t stored_height;
    int depth;                /* bits per pixel: 4, 8, 12, 15, 16 or 24 */
    int machine;              /* type word bits 0-3: 0 X68000, 1 to 3, 15 generic */
    int mode;                 /* type word bits 4-7 */
    unsigned type_word;       /* the raw type word */
    int aspect_x, aspect_y;   /* pixel width : height; 0:0 for a machine type not known */
    int position_x, position_y; /* where the picture stood on its screen */
    int has_palette;          /* 1: palette picture with its palette (tovix_get_palette) */
    int palette_size;         /* entries of the palette: 16 or 256, 0 without one */
    int ran_past_end;         /* 1 once the data ran past the end of the file and rows were
                                 made up from zeros (the picture is damaged) */
    const char *comment;      /* the comment proper, in UTF-8; "" when there is none */
    const char *author;       /* the author of a /MM/ comment, in UTF-8; "" when none */
} tovix_info;

/* Open a picture from a file or from memory and read its header. NULL on failure,
 * with the error code in *error (error may be NULL). The memory must stay as it is
 * until tovix_close. */
TOVIX_API tovix_decoder *tovix_open_file(const char *path, int *error);
TOVIX_API tovix_decoder *tovix_open_memory(const void *data, size_t size, int *error);

/* The same with options: limits checked before anything of the picture's size is
 * allocated (TOVIX_ERROR_LIMIT) and the allocator of every block. */
TOVIX_API tovix_decoder *tovix_open_file_with(const char *path, const tovix_options *options, int *error);
TOVIX_API tovix_decoder *tovix_open_memory_with(const void *data, size_t size, const tovix_options *options,
                                                int *error);

/* The same from the host's read function (a device, a file object, an archive
 * member, a buffer that grows). A reader that gives TOVIX_READ_WAIT while the header
 * has not come whole makes the open fail with TOVIX_NEED_MORE: open again, reading
 * from the start of the data, once more has come. */
TOVIX_API tovix_decoder *tovix_open_reader(tovix_read_fn read, void *user, const tovix_options *options,
                                           int *error);

/* The same from a stream the caller opened (a file, a pipe, a socket), read from
 * where it stands. The stream stays the caller's: it must stay open until
 * tovix_close, which leaves it open. The decoder reads it in blocks and so may read
 * beyond the picture's end; a read waits as the stream's reads wait, so a decoder on
 * a pipe takes the picture as its bytes come and needs no end of the data before
 * its last row. */
TOVIX_API tovix_decoder *tovix_open_stream(FILE *stream, int *error);

/* The picture's header fields. The texts belong to the decoder and live until
 * tovix_close. TOVIX_OK, or TOVIX_ERROR_ARGUMENT. */
TOVIX_API int tovix_get_info(const tovix_decoder *decoder, tovix_info *info);

/* Widen pictures whose pixels are not square, as `tovix -x` does: X68000 pictures
 * (13:9) by (divisor + 1) / divisor (divisor 1 to 5; 3 is the converter's default,
 * 512 pixels becoming 683), pictures with pixels twice as wide to twice the width,
 * and pictures with pixels twice as tall by handing every row twice. 0 turns it off.
 * Only before the first row: TOVIX_ERROR_STATE after. tovix_get_info then gives
 * the widened size; TOVIX_ERROR_LIMIT when that passes the options' limits (the
 * rows stay as they were). */
TOVIX_API int tovix_set_widening(tovix_decoder *decoder, int divisor);

/* The next row, top first, as width x 3 bytes of red, green, blue, with exactly
 * the values the converter writes to a Q0 file. TOVIX_OK for a row, TOVIX_DONE once
 * every row has been delivered (a call with size 0 after the last row says so too),
 * a negative code on an error; after a decoding error every further call gives it
 * again. TOVIX_ERROR_ARGUMENT and TOVIX_ERROR_STATE leave the decoder as it was, and
 * TOVIX_NEED_MORE takes nothing: the next call asks for the same row. */
TOVIX_API int tovix_decode_row(tovix_decoder *decoder, uint8_t *rgb, size_t size);

/* The same row as palette indices, width bytes (palette pictures; other pictures
 * give 0 for every pixel). Either function takes the next row. */
TOVIX_API int tovix_decode_row_indices(tovix_decoder *decoder, uint8_t *indices, size_t size);

/* Every remaining row into one buffer, as tovix_decode_row gives them: the first at
 * pixels, each next one stride bytes further (stride at least width x 3); size is
 * the buffer's, which must hold them all. TOVIX_DONE once they are all in, or what
 * ended them (the rows before it are in place). With a reader that waits,
 * TOVIX_NEED_MORE with the rows so far in place: call again with the same
 * arguments once it has more, and the rest follow. */
TOVIX_API int tovix_decode_all(tovix_decoder *decoder, void *pixels, size_t stride, size_t size);

/* How the picture ended, once every row has been taken: TOVIX_OK when it was whole,
 * TOVIX_ERROR_TRUNCATED when rows were made up past the end of its data (see
 * ran_past_end), the error that ended the rows when one did, TOVIX_ERROR_STATE while
 * rows remain. */
TOVIX_API int tovix_finish(tovix_decoder *decoder);

/* The picture as the PNG file that `tovix .png -d- picture.pic` writes, byte for
 * byte (and with the widening set, as `-x` gives it), handed to write in pieces in
 * their order. It takes every row: call it before the first (TOVIX_ERROR_STATE
 * after). The converter chooses how RGB rows are compressed from coded_size, the
 * size of the PIC file in bytes; 0 takes that of the file or memory the decoder
 * reads (a reader's decoder knows none, and compresses as for a small file: the
 * pixels are the same, the bytes may not be). TOVIX_OK once the whole file has
 * gone to write. Otherwise what has gone is no PNG (and how much of it has gone
 * depends on how far the deflating threads had come): TOVIX_ERROR_WRITE when write
 * failed, or the error that ended the rows, each kept as a decoding error is. Data
 * that ends a little early is written as the converter writes it, with the rows
 * made up (ran_past_end and tovix_finish say so). With a reader that waits,
 * TOVIX_NEED_MORE: call again with the same arguments once it has more. The
 * writer's own memory (libpng's, a few rows, the strips of rows being deflated, about
 * 160 KB each, and a deflate state for each thread, at most 256 KB) comes from the C
 * allocator; its threads (see png_threads) end before the call that ends the file
 * returns. */
TOVIX_API int tovix_write_png(tovix_decoder *decoder, uint64_t coded_size, tovix_write_fn write, void *user);

/* The resolution (dots per inch, horizontal and vertical) that the converter's
 * TIFF, BMP and PNG files give a pixel aspect width:height: 100:100 for square
 * pixels and for an aspect with a 0; a pixel wider than tall gets the smaller
 * horizontal number, small pairs scaled up to useful numbers (13:9 gives 90:130).
 * TOVIX_OK, or TOVIX_ERROR_ARGUMENT for a null pointer. */
TOVIX_API int tovix_resolution(int aspect_x, int aspect_y, int *horizontal, int *vertical);

/* The same for the rows as the decoder delivers them, as the converter's files give
 * it: the resolution of the picture's aspect, or 100:100 once tovix_set_widening
 * has widened the rows (rows handed twice for tall pixels keep the picture's, as
 * the converter's files do). TOVIX_OK, or TOVIX_ERROR_ARGUMENT for a null
 * pointer. */
TOVIX_API int tovix_get_resolution(const tovix_decoder *decoder, int *horizontal, int *vertical);

/* The palette of a palette picture, palette_size entries of red, green, blue into
 * rgb (size at least 3 x palette_size). The number of entries, 0 for a picture
 * without a palette, or TOVIX_ERROR_ARGUMENT. */
TOVIX_API int tovix_get_palette(const tovix_decoder *decoder, uint8_t *rgb, size_t size);

/* Frees the decoder and everything it holds; NULL does nothing. */
TOVIX_API void tovix_close(tovix_decoder *decoder);

/* A short English text for a result code. */
TOVIX_API const char *tovix_strerror(int error);

/* The library's version as text: major, minor and patch numbers joined by dots. */
TOVIX_API const char *tovix_version(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVIX_H */
