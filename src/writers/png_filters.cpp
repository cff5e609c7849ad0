// The PNG row filters and the choice among them.
#include "writers/png_filters.h"

#include <cstdlib>
#include <cstring>

namespace {

// A filtered byte's distance from zero, the byte taken as signed.
inline uint32_t weightOf(uint8_t byte) { return byte < 128 ? byte : 256u - byte; }

uint32_t weightOf(const uint8_t* bytes, uint32_t count) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += weightOf(bytes[i]);
    return sum;
}

void filterSub(const uint8_t* row, uint32_t bpp, uint32_t count, uint8_t* out) {
    const uint32_t lead = bpp < count ? bpp : count;
    std::memcpy(out, row, lead);
    for (uint32_t i = lead; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
}

void filterUp(const uint8_t* row, const uint8_t* above, uint32_t count, uint8_t* out) {
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
}

// Paeth's predictor: of left, above and upper left, the one nearest to
// left + above - upper left, ties going in that order.
inline uint8_t paethOf(int left, int up, int upperLeft) {
    const int pa = std::abs(up - upperLeft);
    const int pb = std::abs(left - upperLeft);
    const int pc = std::abs(left + up - 2 * upperLeft);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(pb <= pc ? up : upperLeft);
}

void filterPaeth(const uint8_t* row, const uint8_t* above, uint32_t bpp, uint32_t count, uint8_t* out) {
    const uint32_t lead = bpp < count ? bpp : count;
    for (uint32_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
    for (uint32_t i = lead; i < count; ++i)
        out[i] = static_cast<uint8_t>(row[i] - paethOf(row[i - bpp], above[i], above[i - bpp]));
}

}  // namespace

void filterPngRow(PngFilterChoice choice, uint32_t bytesPerPixel, const uint8_t* row, const uint8_t* above,
                  uint32_t rowBytes, uint8_t* stored, uint8_t* scratch) {
    uint8_t* samples = stored + 1;
    if (choice == PngFilterChoice::none) {
        stored[0] = kPngFilterNone;
        std::memcpy(samples, row, rowBytes);
        return;
    }
    if (choice == PngFilterChoice::up) {
        stored[0] = kPngFilterUp;
        filterUp(row, above, rowBytes, samples);
        return;
    }
    // The adaptive choice: each filter tried, the lightest kept; ties keep the
    // earlier of None, Sub, Up, Paeth.
    uint8_t* sub = scratch;
    uint8_t* up = scratch + rowBytes;
    uint8_t* paeth = scratch + 2 * rowBytes;
    filterSub(row, bytesPerPixel, rowBytes, sub);
    filterUp(row, above, rowBytes, up);
    filterPaeth(row, above, bytesPerPixel, rowBytes, paeth);
    const uint8_t* best = row;
    uint8_t type = kPngFilterNone;
    uint32_t least = weightOf(row, rowBytes);
    const struct {
        const uint8_t* bytes;
        uint8_t type;
    } trials[] = {{sub, kPngFilterSub}, {up, kPngFilterUp}, {paeth, kPngFilterPaeth}};
    for (const auto& trial : trials) {
        const uint32_t weight = weightOf(trial.bytes, rowBytes);
        if (weight < least) {
            least = weight;
            best = trial.bytes;
            type = trial.type;
        }
    }
    stored[0] = type;
    std::memcpy(samples, best, rowBytes);
}
