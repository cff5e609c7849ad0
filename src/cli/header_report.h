// The report block printed for every picture, the aspect-to-resolution rule and the
// header-only mode (-i).
#pragma once

#include <cstdint>
#include <string>

#include "base/byte_source.h"
#include "cli/formats.h"
#include "cli/pictures.h"
#include "cli/run_options.h"
#include "lineproc/resolution.h"
#include "pic/pic_image.h"

// Resolution numbers (dots per inch) of a pixel aspect width:height (resolutionOf);
// prints the aspect warning for a zero value and gives 100, 100 then.
Resolution aspectToResolution(int16_t aspectX, int16_t aspectY);

// The size line, the resolution line of the kind (bmp and png: values times 40, the
// pixels per metre of their headers) and the comment line.
void printPictureReport(const PicImage& picture, ResolutionKind kind, Resolution resolution);

// -i: 0 when the header was shown, 1 when the picture did not open. The trace of the
// options applies to the header's reading.
int showHeader(const PictureFile& picture, const RunOptions& options);
// The same for a picture read from the bytes (an archive's member), shown by the name.
int showHeaderOf(const std::string& name, ByteSource source, const RunOptions& options);
