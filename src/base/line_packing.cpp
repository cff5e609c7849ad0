// The vector form of the three-byte packings: four pixel words at a time, one byte
// shuffle drops their index bytes (and reverses red and blue for the swapped order).
#include "base/line_packing.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The C library's answer needs GCC: its header uses C's _Bool, which clang's C++
// does not take.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define TOVIX_LIBC_CPU_FEATURES 1
#include <sys/platform/x86.h>
#else
#include <cpuid.h>
#endif
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace packing {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Each group of four pixels stores sixteen bytes, of which the last four are the
// start of the next group's place and are written again by it. The loop stops while
// a group's sixteen bytes still end within the line: with six pixels left at its
// start (eighteen bytes of room).
template <bool Swapped>
__attribute__((target("ssse3"))) int32_t packTriplesSsse3(uint8_t* out, const PixelWord* line, int32_t width) {
    const __m128i order = Swapped ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                                  : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 6 <= width; i += 4, out += 12) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pixels, order));
    }
    return i;
}

// Asked the first time a line is packed, not when the program starts: the compiler's
// own test (__builtin_cpu_supports) links a constructor that asks the processor about
// all its features in every run, which in a virtual machine is a good part of a
// small conversion's time. The C library has asked already, and tells what it found;
// without its answer one question to the processor does.
bool processorHasShuffles() {
#if defined(TOVIX_LIBC_CPU_FEATURES)
    return CPU_FEATURE_ACTIVE(SSSE3);
#else
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
#endif
}

}  // namespace

int32_t packTriplesWide(uint8_t* out, const PixelWord* line, int32_t width, bool swapped) {
    static const bool hasShuffles = processorHasShuffles();
    if (!hasShuffles) return 0;
    return swapped ? packTriplesSsse3<true>(out, line, width) : packTriplesSsse3<false>(out, line, width);
}

#elif defined(__wasm_simd128__)

namespace {

// WebAssembly's 128-bit vectors (the web page's build), the same shuffle as SSSE3's
// above: every browser that runs the build has them.
template <bool Swapped>
int32_t packTriplesSimd128(uint8_t* out, const PixelWord* line, int32_t width) {
    const v128_t order = Swapped ? wasm_i8x16_make(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                                 : wasm_i8x16_make(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 6 <= width; i += 4, out += 12)
        wasm_v128_store(out, wasm_i8x16_swizzle(wasm_v128_load(line + i), order));
    return i;
}

}  // namespace

int32_t packTriplesWide(uint8_t* out, const PixelWord* line, int32_t width, bool swapped) {
    return swapped ? packTriplesSimd128<true>(out, line, width) : packTriplesSimd128<false>(out, line, width);
}

#else

int32_t packTriplesWide(uint8_t*, const PixelWord*, int32_t, bool) { return 0; }

#endif

}  // namespace packing
