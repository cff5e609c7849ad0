// The texts of tovix-encode, in English, each in one place (encode_messages.cpp).
// Messages go to standard error after "tovix-encode: ", with a newline; the help and
// the version go to standard output.
#pragma once

namespace encode_msg {

// The help and the version.
extern const char* const help;
extern const char* const version;

// The command line.
extern const char* const tryHelp;
extern const char* const noInput;
extern const char* const unknownOption;
extern const char* const missingArgument;
extern const char* const badMachine;
extern const char* const badDepth;
extern const char* const badAspect;
extern const char* const badPosition;
extern const char* const outputForOne;

// Reading an input.
extern const char* const cannotRead;
extern const char* const unknownFormat;
extern const char* const truncated;
extern const char* const damaged;
extern const char* const unsupported;
extern const char* const transparent;
extern const char* const tooLarge;
extern const char* const noMemory;
extern const char* const badText;
extern const char* const badUtf8;

// Fitting the colours and writing the PIC file.
extern const char* const depthNotOnMachine;
extern const char* const tooManyColours;
extern const char* const finerThanDepth;
extern const char* const finerThan8Bits;
extern const char* const badSize;
extern const char* const aspectNotOnMachine;
extern const char* const aspectTooLarge;
extern const char* const positionTooLarge;
extern const char* const authorTooLong;
extern const char* const authorBadCharacter;
extern const char* const commentTooLong;
extern const char* const commentBadCharacter;
extern const char* const outputIsInput;
extern const char* const cannotWrite;
extern const char* const writeFailed;

}  // namespace encode_msg

// Formats like printf and writes "tovix-encode: ", the text and a newline to
// standard error.
void tell(const char* format, ...);
