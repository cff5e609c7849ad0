// The analog palette of the PC-9801 graphics screen, set at a brightness in percent,
// and the palette block of a resident palette program, kept up to date when present.
//
// The resident program keeps its palette in a DOS memory block whose data starts
// with the text "pal98 grb":
//
//   offset  size  content
//   0       10    "pal98 grb" and its zero byte
//   10      1     brightness in percent last applied (100 = full)
//   11      5     not used here
//   16      48    16 entries of green, red, blue levels 0..15 at full brightness
//
// The block is found by walking the DOS memory-control-block chain. Without it the
// palette goes to the hardware only and a change of brightness does nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc98_machine.h"

// The address of the palette block's data, or nothing when no owned block carries
// the tag.
std::optional<FarAddress> findPaletteBlock();

// Sets the 16 entries of the palette (red, green, blue at 8 bits, only the top four
// used) at the brightness, and stores them and the brightness in the palette block.
void loadPalette(const uint8_t* palette, int percent);

// Applies the palette stored in the block at another brightness.
void setBrightness(int percent);
