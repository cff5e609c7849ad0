/* The C library's own time for a whole picture into one buffer: the file read into
 * memory once, then each round opens a decoder over it, allocates the pixels,
 * decodes every row with tovix_decode_all and frees it all, which is what the
 * Python package's to_numpy() does (bench/to_numpy_bench.py sets the two side by
 * side). Prints the best and the median round in milliseconds.
 *
 * Usage: tovix_decode_all_bench PICTURE [ROUNDS] */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "tovix.h"

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int compare(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: tovix_decode_all_bench PICTURE [ROUNDS]\n");
        return 2;
    }
    int rounds = argc > 2 ? atoi(argv[2]) : 20;
    if (rounds < 1) rounds = 1;
    FILE *file = fopen(argv[1], "rb");
    if (file == NULL || fseek(file, 0, SEEK_END) != 0) {
        perror(argv[1]);
        return 1;
    }
    long size = ftell(file);
    rewind(file);
    unsigned char *data = malloc(size > 0 ? (size_t)size : 1);
    if (data == NULL || fread(data, 1, (size_t)size, file) != (size_t)size) {
        fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    fclose(file);
    double *times = malloc(sizeof *times * (size_t)rounds);
    if (times == NULL) return 1;
    for (int round = 0; round < rounds; ++round) {
        double start = now_ms();
        int error = 0;
        tovix_decoder *decoder = tovix_open_memory(data, (size_t)size, &error);
        if (decoder == NULL) {
            fprintf(stderr, "%s: %s\n", argv[1], tovix_strerror(error));
            return 1;
        }
        tovix_info info;
        tovix_get_info(decoder, &info);
        size_t bytes = (size_t)info.width * info.height * 3;
        unsigned char *pixels = malloc(bytes);
        if (pixels == NULL) return 1;
        int result = tovix_decode_all(decoder, pixels, (size_t)info.width * 3, bytes);
        tovix_close(decoder);
        free(pixels);
        times[round] = now_ms() - start;
        if (result != TOVIX_DONE) {
            fprintf(stderr, "%s: %s\n", argv[1], tovix_strerror(result));
            return 1;
        }
    }
    qsort(times, (size_t)rounds, sizeof *times, compare);
    printf("%.3f %.3f\n", times[0], times[rounds / 2]);
    free(times);
    free(data);
    return 0;
}
