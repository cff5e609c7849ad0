// The test pattern the golden list and the output tests encode: a picture of any
// kind and size whose pixels meet the decoder's runs, chains and colour cache and
// whose palette meets the dither and the colour tables.
#pragma once

#include <cstdint>

#include "support/pic_encoder.h"

// The left third a gradient of red across and green down, the middle flat blocks,
// the right third diagonal stripes that the encoder writes as chains, the intensity
// bit set on every other pixel; index pictures take the same layout in palette
// indices, with a palette of 2^depth entries at the file's precision where the
// machine carries one (machine 0 and 15). The same bytes every run: the golden list
// depends on them.
PicPicture patternPicture(const PicKind& kind, uint16_t width, uint16_t height);

// The kinds of picture by machine and depth that the golden list and the output
// tests go through. Their names are those of the golden list's pictures
// (tools/make_golden_pictures.cpp): a name changed here changes the list.
namespace pickind {

inline constexpr PicKind x68k4 = {"x68k4", 0x0000, 4, 8};
inline constexpr PicKind x68k8 = {"x68k8", 0x0000, 8, 8};
inline constexpr PicKind x68k12 = {"x68k12", 0x0000, 12, 8};
inline constexpr PicKind x68k15 = {"x68k15", 0x0000, 15, 8};
inline constexpr PicKind x68k16 = {"x68k16", 0x0000, 16, 8};
inline constexpr PicKind x68k24 = {"x68k24", 0x0000, 24, 8};
inline constexpr PicKind m1_16 = {"m1_16", 0x0001, 16, 8};
inline constexpr PicKind m1_8 = {"m1_8", 0x0001, 8, 8};
inline constexpr PicKind m1_pairs = {"m1_pairs", 0x0021, 8, 8};
inline constexpr PicKind m1_mode1_15 = {"m1_mode1_15", 0x0011, 15, 8};
inline constexpr PicKind m2_4 = {"m2_4", 0x0002, 4, 8};
inline constexpr PicKind m2_12 = {"m2_12", 0x0002, 12, 8};
inline constexpr PicKind m2_15 = {"m2_15", 0x0002, 15, 8};
inline constexpr PicKind m2_16 = {"m2_16", 0x0002, 16, 8};
inline constexpr PicKind m2_24 = {"m2_24", 0x0002, 24, 8};
inline constexpr PicKind m3_12 = {"m3_12", 0x0003, 12, 8};
inline constexpr PicKind m3_15 = {"m3_15", 0x0003, 15, 8};
inline constexpr PicKind m3_16 = {"m3_16", 0x0003, 16, 8};
inline constexpr PicKind m3_24 = {"m3_24", 0x0003, 24, 8};
inline constexpr PicKind m15_4 = {"m15_4", 0x000F, 4, 3};
inline constexpr PicKind m15_8 = {"m15_8", 0x000F, 8, 6};
inline constexpr PicKind m15_8_full = {"m15_8_full", 0x000F, 8, 8};
inline constexpr PicKind m15_12 = {"m15_12", 0x000F, 12, 8};
inline constexpr PicKind m15_15 = {"m15_15", 0x000F, 15, 8};
inline constexpr PicKind m15_16 = {"m15_16", 0x000F, 16, 8};
inline constexpr PicKind m15_24 = {"m15_24", 0x000F, 24, 8};
inline constexpr PicKind m15_pal9 = {"m15_pal9", 0x000F, 8, 9};
inline constexpr PicKind m7_16 = {"m7_16", 0x0007, 16, 8};
inline constexpr PicKind depth7 = {"depth7", 0x0000, 7, 8};
inline constexpr PicKind depth32 = {"depth32", 0x0000, 32, 8};

}  // namespace pickind
