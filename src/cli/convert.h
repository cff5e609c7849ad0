// The conversion driver: one PIC file into one output of the chosen format.
#pragma once

#include <string>

#include "base/byte_source.h"
#include "cli/pictures.h"
#include "cli/run_options.h"
#include "lineproc/row_source.h"
#include "platform/dos_file.h"
#include "writers/format_writer.h"

// The records a conversion opens its writer with.
struct WriterRecords {
    OutputTarget target;
    RowFormat rows;
    PictureFacts facts;
};

// The records for a picture whose rows are open and decided as the run decides them
// (the aspect of -a, the widening of -x, and the dither set up, whose palette is
// given here, or nothing when the rows are not dithered), with the output's name
// and the run's choices for its format. What comes of the input file is the
// caller's to add: the date to copy and the coded size.
WriterRecords writerRecordsOf(const RowSource& rows, const uint8_t* ditherPalette, const char* outputName,
                              const RunOptions& options);

// 0 when the picture was run through the writer and its output is in place, 1 when
// the picture or the writer did not open, no line of it could be decoded, or the
// output could not be put in place. A failure the program does not survive (a
// second read past the end of a file, a failed write, a depth without a colour
// reader, ESC in the display's key loop) ends it with status 1.
// The report block goes out before the writer opens in the C locale, as it always
// has; elsewhere it goes out once the output is in place, and not at all for a
// picture whose output is not (the problems, on standard error, say why).
int convertPicture(const PictureFile& input, const char* outputName, const RunOptions& options);
// The same with the picture's file opened already, at its start (by whoever looked
// at its first bytes); for none, the message that it cannot be opened.
int convertOpenedPicture(const PictureFile& input, DosFilePtr file, const char* outputName, const RunOptions& options);

// A picture's bytes wherever they come from (a file, an archive's member) and the
// facts of the file they are: its stream, when it is one of its own (its date is
// then the stream's, and the output must not be it), or its date; its size.
struct PictureBytes {
    ByteSource source;
    const DosFile* file = nullptr;
    bool stampKnown = false;
    uint16_t date = 0, time = 0;  // DOS date and time, when stampKnown
    long codedBytes = 0;
};

// The same conversion of a picture read from the bytes, shown by the name.
int convertPictureBytes(const std::string& name, const PictureBytes& input, const char* outputName,
                        const RunOptions& options);
