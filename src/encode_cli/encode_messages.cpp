// Every text tovix-encode prints, in English. They are kept apart from the
// converter's Shift-JIS texts (base/messages.cpp), in one unit, so that they can join
// the shared messages in one step.
#include "encode_cli/encode_messages.h"

#include <cstdarg>
#include <cstdio>

namespace encode_msg {

// Holds printf format strings as constant pointers and, in tell, the routine that fills one in and
// sends it to standard error. A caller passes one of the strings with its values, and tell adds
// the program's name in front and the newline after. The help and version texts carry their own
// final newline, while the others leave it to tell. Nothing here ties a format to its arguments,
// so changing a conversion, or the order of two, means changing the calls that use it.
const char* const help =
    "Usage: tovix-encode [OPTION]... INPUT...\n"
    "Write each PNG, BMP or TIFF picture INPUT as a PIC picture beside it: x.png\n"
    "becomes x.pic (X.PNG becomes X.PIC).\n"
    "\n"
    "  -o, --output=FILE      write the picture to FILE (one INPUT only)\n"
    "  -m, --machine=MACHINE  x68k (the default; machine type 0) or generic\n"
    "                         (machine type 15)\n"
    "  -d, --depth=BITS       4, 8, 12, 15, 16 or 24 bits a pixel; x68k holds 4, 8,\n"
    "                         15 and 16. The default: 4 with a palette for at most 16\n"
    "                         colours, 8 for at most 256, else 15 on x68k and 24 on\n"
    "                         generic\n"
    "  -q, --quantise         take the nearest colours the depth holds (the low bits\n"
    "                         dropped) instead of refusing finer ones\n"
    "  -a, --aspect=M:N       the pixel aspect, width:height (default: the input's)\n"
    "  -p, --position=X,Y     the position on the screen (default: the input's)\n"
    "  -c, --comment=TEXT     the comment (default: the input's)\n"
    "      --author=TEXT      the author (default: the input's)\n"
    "  -h, --help             show this help and end\n"
    "  -V, --version          show the version and end\n"
    "\n"
    "Texts are UTF-8 and are written in Shift-JIS. The exit status is 0 when every\n"
    "picture was written, 1 when one was not, 2 for a wrong command line.\n";
const char* const version = "tovix-encode (Tovix) %s\n";

const char* const tryHelp = "Try 'tovix-encode --help' for more information.";
const char* const noInput = "no input picture given";
const char* const unknownOption = "unknown option '%s'";
const char* const missingArgument = "the option '%s' needs a value";
const char* const badMachine = "unknown machine '%s' (x68k or generic)";
// The depths listed repeat the ones the option parser compares against, so a depth added there has
// to be added here and in the help.
const char* const badDepth = "the depth '%s' is not 4, 8, 12, 15, 16 or 24";
const char* const badAspect = "the aspect '%s' is not M:N with M and N from 1 to 255";
const char* const badPosition = "the position '%s' is not X,Y with X and Y from 0 to 32767";
// The count is printed with %d, so a caller holding a container's size must convert it to int
// first.
const char* const outputForOne = "--output takes one input picture, not %d";

const char* const cannotRead = "%s: cannot read it";
const char* const unknownFormat = "%s: not a PNG, BMP or TIFF picture";
const char* const truncated = "%s: the %s file ends before its pixels do";
const char* const damaged = "%s: a damaged %s file (%s)";
const char* const unsupported = "%s: a %s file of a kind not read here: %s";
const char* const transparent = "%s: has transparent pixels, which a PIC picture cannot hold";
const char* const tooLarge = "%s: larger than 16383 pixels a side, which a PIC picture cannot be";
const char* const noMemory = "%s: not enough memory";
// Takes three strings and then an unsigned long for the code point. The 04 is a minimum width:
// 0xE9 prints as U+00E9, while 0x1F600 prints all five digits.
const char* const badText = "%s: the %s holds '%s' (U+%04lX), which Shift-JIS cannot hold";
const char* const badUtf8 = "%s: the %s is not UTF-8";

const char* const depthNotOnMachine = "%s: the %s machine has no %d-bit pictures (it has %s)";
// Both counts are long, like the colours and limit that fitPalette sets. For 300 colours at depth
// 4 this reads "300 colours, more than a 4-bit palette holds (16)".
const char* const tooManyColours = "%s: %ld colours, more than a %d-bit palette holds (%ld)";
// The three %02X take red, green and blue, so 9, 0, 0 prints as #090000. At 15 bits that colour is
// refused because its red has low bits set (9 & 7 is 1).
const char* const finerThanDepth =
    "%s: the colour #%02X%02X%02X at %d,%d is finer than %d bits hold on %s (--quantise drops the low bits)";
const char* const finerThan8Bits = "%s: colours of more than 8 bits a component (--quantise drops the low bits)";
const char* const badSize = "%s: a PIC picture has 1 to 16383 pixels a side";
const char* const aspectNotOnMachine =
    "%s: x68k pictures cannot tell the aspect %d:%d (they tell 13:9, 32:25 and 1:1, and each with twice the "
    "height; --machine generic holds any)";
const char* const aspectTooLarge = "%s: the aspect %d:%d does not fit the header (1 to 255 each)";
const char* const positionTooLarge = "%s: the position %d,%d does not fit (%s)";
// %zu needs a std::size_t; an int passed here would be undefined behaviour.
const char* const authorTooLong = "%s: the author takes %zu bytes in Shift-JIS, more than the 18 a PIC keeps";
const char* const authorBadCharacter = "%s: the author cannot hold '/'";
const char* const commentTooLong = "%s: the comment takes more than the 4094 bytes a PIC keeps";
const char* const commentBadCharacter = "%s: the comment cannot hold the byte 0x1A or a zero byte";
const char* const outputIsInput = "%s: the output %s is the input itself";
const char* const cannotWrite = "cannot write %s";
const char* const writeFailed = "writing the output failed";

}  // namespace encode_msg

// The format must be one of the program's own texts: a file name or other outside text goes in as
// an argument for %s, because a percent sign in it would otherwise be read as a conversion.
void tell(const char* format, ...) {
    std::fputs("tovix-encode: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    // Each va_start needs its va_end in the same function, and args may not be read again once
    // vfprintf has used it.
    va_end(args);
    std::fputc('\n', stderr);
}
