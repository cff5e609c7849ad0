/* pic2ppm: a PIC picture to a binary PPM file, through libtovix.
 *
 *   pic2ppm [-x] picture.pic out.ppm
 *
 * -x widens pictures whose pixels are not square, as `tovix -x` does. Every call's
 * result is checked; on an error the message says which and the output is removed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tovix.h>

int main(int argc, char **argv) {
    int widen = argc == 4 && strcmp(argv[1], "-x") == 0;
    if (argc != 3 + widen) {
        fprintf(stderr, "usage: pic2ppm [-x] picture.pic out.ppm\n");
        return 2;
    }
    const char *input = argv[1 + widen];
    const char *output = argv[2 + widen];

    int error = 0;
    tovix_decoder *decoder = tovix_open_file(input, &error);
    if (decoder == NULL) {
        fprintf(stderr, "pic2ppm: %s: %s\n", input, tovix_strerror(error));
        return 1;
    }
    if (widen && (error = tovix_set_widening(decoder, 3)) != TOVIX_OK) {
        fprintf(stderr, "pic2ppm: %s\n", tovix_strerror(error));
        tovix_close(decoder);
        return 1;
    }
    tovix_info info;
    if ((error = tovix_get_info(decoder, &info)) != TOVIX_OK) {
        fprintf(stderr, "pic2ppm: %s\n", tovix_strerror(error));
        tovix_close(decoder);
        return 1;
    }

    FILE *out = fopen(output, "wb");
    size_t rowBytes = (size_t)info.width * 3;
    uint8_t *row = (uint8_t *)malloc(rowBytes > 0 ? rowBytes : 1);  /* the cast: it builds as C++ too */
    if (out == NULL || row == NULL) {
        fprintf(stderr, "pic2ppm: %s: cannot be written\n", output);
        if (out != NULL) fclose(out);
        free(row);
        tovix_close(decoder);
        return 1;
    }
    fprintf(out, "P6\n%u %u\n255\n", (unsigned)info.width, (unsigned)info.height);
    while ((error = tovix_decode_row(decoder, row, rowBytes)) == TOVIX_OK) {
        if (fwrite(row, 1, rowBytes, out) != rowBytes) break;
    }
    int written = fclose(out) == 0;
    free(row);
    tovix_close(decoder);
    if (error != TOVIX_DONE || !written) {
        fprintf(stderr, "pic2ppm: %s: %s\n", input, error != TOVIX_DONE ? tovix_strerror(error) : "write error");
        remove(output);
        return 1;
    }
    return 0;
}
