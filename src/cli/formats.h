// The output formats as a table: one row per format, in the order of the numbers
// the DOS program gave them (TIF 1 to DJP 7, the display 8), then PNG, which it did
// not have. A row says everything
// the command line and the conversion need to know of its format, so that no code
// asks which format it is.
#pragma once

#include "writers/format_writer.h"

// Which resolution line the report block prints for a conversion.
enum class ResolutionKind { Tiff, Bmp, Png, None };

struct OutputFormat {
    const char* name;            // the selector (".tif", any case), the extension of derived
                                 // names and the tag of the conversion line; "" for the display
    const FormatWriter* writer;  // open, writeLine, close; whether an old target is kept
                                 // as its ".bak" namesake
    ResolutionKind resolution;   // the resolution line of its report
    bool tellsDither;            // the report says when the picture is dithered (RGB and Q0
                                 // write the colours as decoded, so they do not)
    bool hasInfoFile;            // an info file (.FAL, or .IPR) goes beside the output
    bool onScreen;               // the PC-9801 display: reduced to 16 colours, no file
    bool alwaysRgb;              // PMY: palette pictures too in red, green, blue
};

// The format of a selector's name ("bmp", any case), or nothing; the display has no
// name and is chosen by -98 alone.
const OutputFormat* formatNamed(const char* name);

// The default output (Q0) and the display.
const OutputFormat& defaultFormat();
const OutputFormat& screenFormat();
