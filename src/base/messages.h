// The program's texts. Each is written once in Japanese, the program's own
// language, and once in English: the Japanese as Shift-JIS bytes for the C and
// POSIX locales (exactly as the program has always printed them) and as the same
// characters in UTF-8, the English for every other language. All forms of a text
// take the same printf arguments in the same order. The texts are in messages.cpp,
// each with its English beside it.
#pragma once

// Where a text goes in the localised modes: the report on standard output, a
// problem (an error or a warning) on standard error after "tovix: ", a hint on
// standard error as it stands (the "Try --help" line after a problem).
enum class TextKind { report, problem, hint };

struct Text {
    const char* sjis;         // Japanese in Shift-JIS: what the C and POSIX locales print
    const char* utf8;         // the same Japanese in UTF-8
    const char* english;      // in English
    TextKind kind;
    bool namesPicture;        // localised, it follows the name of the picture it is about
    constexpr operator const char*() const { return sjis; }
};

namespace msg {

extern const Text usage;          // the usage text as the program has it (C and POSIX: -?, -, no arguments)
extern const Text help;           // the usage with every option (--help, -h, and every usage when localised)
extern const Text version;        // --version
extern const Text unknownFormat;
extern const Text aspectTooLarge;
extern const Text badOption;
extern const Text aborted;
extern const Text noMatch;        // localised only: a name without wildcards that matches no file
extern const Text noPatternMatch; // localised only: a pattern that matches no file
extern const Text noSuchFolder;   // localised only: a --recursive folder that is not there
extern const Text outputNameIsFolder;   // -o with a name ending in a separator
extern const Text outputNameAndFolder;  // -o with --output-dir
extern const Text jobsOnScreen;   // --jobs with -98 or -k
extern const Text progress;       // the progress line of a batch on a terminal: k/N name
extern const Text summary;        // --keep-going (and localised batches): pictures converted and failed
extern const Text conversion;
extern const Text widening;
extern const Text dither;
extern const Text badAspect;
extern const Text sizeLine;
extern const Text tiffResolution;
extern const Text bmpResolution;
extern const Text pngResolution;
extern const Text commentLine;
extern const Text nameLine;
extern const Text noMemory;
extern const Text archiveMemberOutside;   // a member whose output would leave the archive's folder
extern const Text archiveMemberTooLarge;  // a member over the size limit
extern const Text archiveDamaged;         // a cut or corrupt archive
extern const Text archiveTooManyMembers;  // over the member limit
extern const Text archivesUnavailable;    // an archive, and no libarchive
extern const Text archiveNoPicture;       // an archive (or member pattern) without a PIC member
// Disk images: a file or folder passed over, an image that cannot be read.
extern const Text imageChainLoops;      // a FAT chain that comes back to itself
extern const Text imageChainLeaves;     // a chain past the volume, or into a free cluster
extern const Text imageSizePastEnd;     // a size past what the chain (or volume) holds
extern const Text imageCrossLinked;     // clusters shared with another file or folder
extern const Text imageHoldsItself;     // a folder that holds itself or one above it
extern const Text imageTooDeep;         // folders nested past the limit
extern const Text imageTooManyEntries;  // more entries than the limit
extern const Text imageNoFileSystem;    // an image (or partition) without a file system read here
extern const Text imageTooLarge;        // an image in an archive over its limit
extern const Text imageCut;             // an image whose bytes could not all be read
extern const Text imageNoPicture;       // an image (or member pattern) without a PIC file
extern const Text cannotOpen;
extern const Text nameTooLong;    // localised only: an output name the system cannot take (C: cannotOpen)
extern const Text writeError;
extern const Text notPic;
extern const Text badHeader;
extern const Text paletteTooWide;
extern const Text unknownType;
extern const Text mmHeaderTrace;
extern const Text mmTokenTrace;
extern const Text mmKeysTrace;
extern const Text mmNoMemory;
extern const Text readError;
extern const Text readPastEnd;
extern const Text cacheHitTrace;
extern const Text p4Trace;
extern const Text p8Trace;
extern const Text p12Trace;
extern const Text p15Trace;
extern const Text p16Trace;
extern const Text p24Trace;
extern const Text pmacTrace;
extern const Text p8vaTrace;
extern const Text depth32;
extern const Text badDepth;
extern const Text decodeNoMemory;
extern const Text partialDecode;
extern const Text firstLength;
extern const Text lengthTrace;
extern const Text changePointTrace;
extern const Text chainedPixelTrace;
extern const Text lineCount;
extern const Text lineCountTrace;
extern const Text chainEndTrace;
extern const Text chainStepTrace;
extern const Text tiffOddWidth;
extern const Text tiffHeader;
extern const Text bmpSeekError;

// tovix-encode's texts. It has no texts from before: the C and POSIX locales, whose
// charset is ASCII, get the English, a Shift-JIS locale the Japanese.
namespace encode {
// The help and the version.
extern const Text help;
extern const Text version;
// The command line.
extern const Text tryHelp;
extern const Text noInput;
extern const Text unknownOption;
extern const Text missingArgument;
extern const Text badMachine;
extern const Text badDepth;
extern const Text badAspect;
extern const Text badPosition;
extern const Text outputForOne;
extern const Text badColours;
extern const Text badBackground;
extern const Text coloursBeyondDepth;
// Reading an input.
extern const Text cannotRead;
extern const Text unknownFormat;
extern const Text truncated;
extern const Text damaged;
extern const Text unsupported;
extern const Text tooLarge;
extern const Text noMemory;
extern const Text commentNotSjis;
extern const Text authorNotSjis;
extern const Text commentNotUtf8;
extern const Text authorNotUtf8;
extern const Text chunkDropped;
// Fitting the colours and writing the PIC file.
extern const Text depthNotOnMachine;
extern const Text tooManyColours;
extern const Text finerThanDepth;
extern const Text finerThan8Bits;
extern const Text partlyTransparent;
extern const Text transparentColour;
// The notes of what the fitting changed.
extern const Text roundedNote;
extern const Text quantisedNote;
extern const Text compositedNote;
extern const Text movedOffZeroNote;
extern const Text badSize;
extern const Text aspectNotOnMachine;
extern const Text aspectTooLarge;
extern const Text positionTooLarge;
extern const Text authorTooLong;
extern const Text authorBadCharacter;
extern const Text commentTooLong;
extern const Text commentBadCharacter;
extern const Text outputIsInput;
extern const Text outputExists;
extern const Text cannotWrite;
extern const Text writeFailed;
}  // namespace encode

// Every text, for the tests that go through them all.
extern const Text* const all[];
extern const int allCount;

}  // namespace msg
