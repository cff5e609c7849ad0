// The conversion of one picture: open it, apply the command-line overrides, decide on
// widening and dither, print the report block, open the writer, hand it the picture's
// rows, give the output the input's date, and put it in place.
#include "cli/convert.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/file_dates.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "base/output_files.h"
#include "cli/header_report.h"
#include "cli/program_events.h"
#include "cli/run_rules.h"
#include "lineproc/dither.h"
#include "lineproc/resolution.h"
#include "lineproc/row_source.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/interrupt.h"
#include "voice/voice.h"
#include "writers/writer_records.h"

namespace {

// The open writer's context, held so that leaving the conversion by any road other
// than the close still frees it, as a discard.
struct WriterHold {
    const FormatWriter* writer;
    void operator()(void* context) const { writer->discard(context); }
};
using HeldContext = std::unique_ptr<void, WriterHold>;

// One picture on its way to the writer: its file and rows, and what the run has
// decided for it.
struct Conversion {
    const PictureBytes* input = nullptr;
    RowSource rows;
    uint16_t fileDate = 0, fileTime = 0;      // the input's, when the run copies them
    Resolution resolution;
    uint16_t ditherRequest = 0;
    const uint8_t* ditherPalette = nullptr;  // the dither's palette, which replaces the picture's
};

// The name of a file that the conversion would replace and that is the picture
// being read (through any spelling, link or case of its name), or an empty text:
// the target itself, the info file of RGB and Q0, and the ".bak" name that an old
// target takes where the format keeps a backup. The picture is never given up for its own
// conversion, not even into a backup that the next conversion would replace.
std::string inputWrittenOver(const DosFile& input, const OutputFormat& format, const char* outputName,
                             const RunOptions& options) {
    if (format.onScreen) return "";
    std::vector<std::string> names{outputName};
    if (format.hasInfoFile) {
        names.emplace_back(outputName);
        replaceExtension(names.back(), options.infoIpr ? "IPR" : "FAL");
    }
    if (format.writer->backup == Backup::keep && !options.noBackup) names.push_back(backupNameOf(outputName));
    for (const std::string& name : names)
        if (dosIsSameFile(input, name.c_str())) return name;
    return "";
}

// Opens the input and its rows as the run reads pictures. False when it does not
// open (after its message; a result the run does not survive ends it).
bool openInput(Conversion& c, const PictureBytes& input, const RunOptions& options) {
    c.input = &input;
    RowSourceOptions open;
    open.open = openOptionsForRun(options, false);
    PicResult opened = openRowSource(c.rows, input.source, open);
    if (opened != PicResult::ok) {
        endRunAfter(opened, options);
        return false;
    }
    return true;
}

// What the command line changes and the format asks for: the date to copy, the
// aspect of -a, the widening of -x, the resolution and the dither request.
void applyRunChoices(Conversion& c, const RunOptions& options) {
    PicImage& picture = *c.rows.picture;
    if (options.copyDate) {
        if (c.input->file != nullptr) getFileStamp(*c.input->file, c.fileDate, c.fileTime);
        else if (c.input->stampKnown) {
            c.fileDate = c.input->date;
            c.fileTime = c.input->time;
        }
    }
    // The output aspect is the picture's own, as the open read it: -a changes what
    // the report and PMT say and what the widening sees, not the resolution.
    if (options.forcedAspectM != 0) picture.aspectX = options.forcedAspectM;
    if (options.forcedAspectN != 0) picture.aspectY = options.forcedAspectN;
    // Without memory for the widened rows the picture is converted as it is, the
    // message having said why.
    if (options.widenDivisor != 0) (void)setRowWidening(c.rows, options.widenDivisor);
    c.resolution = aspectToResolution(c.rows.lines.outAspectX, c.rows.lines.outAspectY);
    c.ditherRequest = options.ditherRequest;
    // The screen shows 16 colours: deeper pictures are reduced unless 8 were asked for.
    const uint16_t colours = c.ditherRequest & 0xFF;
    if (options.format->onScreen && picture.depth > 4 && (colours == 8 || colours == 0))
        c.ditherRequest = static_cast<uint16_t>((c.ditherRequest & 0xFF00) | 4);
}

// The conversion line, the report block and the widening line; then the dither,
// whose palette replaces the picture's. False when the dither cannot be had (the
// run ends, or the picture fails alone).
bool reportAndDither(Conversion& c, const char* inputName, const char* outputName, const RunOptions& options) {
    const OutputFormat& format = *options.format;
    const PicImage& picture = *c.rows.picture;
    const LineProcessing& lines = c.rows.lines;
    tell(msg::conversion, format.name, inputName, outputName);
    printPictureReport(picture, format.resolution, c.resolution);
    if (lines.widen > 0) tell(msg::widening, lines.widen + 1, lines.widen, picture.width, lines.outWidth);
    if (c.ditherRequest == 0) return true;
    if (format.tellsDither) tell(msg::dither, c.ditherRequest & 0xFF);
    c.ditherPalette = setupDither(c.rows.lines, c.ditherRequest);
    if (c.ditherPalette == nullptr) {
        endRunAfter(PicResult::noFixedMemory, options);
        return false;
    }
    return true;
}

// Hands every row to the writer: the rows' result, or refused when the writer
// refused one (nothing more is decoded then).
PicResult writeRows(RowSource& rows, const FormatWriter& writer, void* context) {
    PicResult result = PicResult::ok;
    while (const PixelWord* row = nextRow(rows, result)) {
        if (!writer.writeLine(context, row)) return PicResult::refused;
    }
    return result;
}

// Puts the output in place (with the input's date, when the target copies it): 0,
// or 1 when it could not be (a failed write ends the run).
int commitOutput(HeldContext context, const RunOptions& options) {
    switch (options.format->writer->close(context.release())) {
        case OutputResult::done: return 0;
        case OutputResult::refused: return 1;
        case OutputResult::writeFailed: endRunAfter(PicResult::refused, options); return 1;
        case OutputResult::stopped: exitProgram(1);
    }
    return 1;
}

}  // namespace

WriterRecords writerRecordsOf(const RowSource& rows, const uint8_t* ditherPalette, const char* outputName,
                              const RunOptions& options) {
    WriterRecords records;
    OutputTarget& target = records.target;
    target.name = outputName;
    target.tiffMotorola = options.tiffMotorola;
    target.infoIpr = options.infoIpr;
    target.pmy = options.format->alwaysRgb;
    target.waitForKeys = options.waitKeyPerPicture;
    target.copyDate = options.copyDate && !options.format->onScreen;
    target.noBackup = options.noBackup;
    // --jobs keeps the CPUs busy with pictures: each deflates its PNG alone.
    target.pngThreads = options.jobs > 1 ? 1 : 0;

    // The rows and the facts as every writer of the picture is told them.
    RowRecords decided = rowRecordsOf(rows, ditherPalette, options.keepMmHeader);
    records.rows = decided.rows;
    records.facts = decided.facts;
    return records;
}

int convertPicture(const PictureFile& input, const char* outputName, const RunOptions& options) {
    // An interrupt from here until the output is in place fails this picture.
    setInterruptStatus(1);
    setPictureName(input.name);
    DosFilePtr file = openInputFile(input);
    if (!file) return 1;
    return convertOpenedPicture(input, std::move(file), outputName, options);
}

int convertOpenedPicture(const PictureFile& input, DosFilePtr file, const char* outputName, const RunOptions& options) {
    setInterruptStatus(1);
    setPictureName(input.name);
    if (!file) {
        reportText(programEvents(), Event::cannotOpen, input.name.c_str());
        return 1;
    }
    PictureBytes bytes;
    bytes.source = fileSource(*file);
    bytes.file = file.get();
    bytes.codedBytes = dosFileSize(*file);
    return convertPictureBytes(input.name, bytes, outputName, options);
}

int convertPictureBytes(const std::string& name, const PictureBytes& input, const char* outputName,
                        const RunOptions& options) {
    setInterruptStatus(1);
    setPictureName(name);
    Conversion c;
    if (!openInput(c, input, options)) return 1;
    applyRunChoices(c, options);

    // The report block. The C locale writes it before the writer opens, as one
    // write with the stop signals waiting meanwhile, so that an interrupt finds it
    // whole. Elsewhere it waits for the output to be in place (the trace and the
    // screen, which show the picture as it is decoded, keep the C locale's order).
    const bool awaitsOutput = voice().localised && options.traceLevel == 0 && !options.format->onScreen;
    std::optional<StopSignalHold> hold;
    if (!awaitsOutput) hold.emplace();
    ReportBlock block(!awaitsOutput);
    auto failed = [&] {
        block.close(!awaitsOutput);
        return 1;
    };
    if (!reportAndDither(c, name.c_str(), outputName, options)) return failed();
    if (!awaitsOutput) {
        block.close(true);
        hold.reset();
    }
    WriterRecords records = writerRecordsOf(c.rows, c.ditherPalette, outputName, options);
    records.facts.fileDate = c.fileDate;
    records.facts.fileTime = c.fileTime;
    records.facts.codedBytes = input.codedBytes;

    // Writing over the picture while it is read would lose it and spoil the output.
    std::string clash = input.file != nullptr ? inputWrittenOver(*input.file, *options.format, outputName, options) : "";
    if (!clash.empty()) {
        tell(msg::cannotOpen, clash.c_str());
        return failed();
    }

    // An undecodable picture (no memory for its lines) is given up before the writer
    // opens, so that no file is touched for it.
    PicResult prepared = prepareRows(c.rows);
    if (prepared != PicResult::ok) {
        endRunAfter(prepared, options);
        return failed();
    }

    const FormatWriter* writer = options.format->writer;
    HeldContext context(writer->open(records.target, records.rows, records.facts, programEvents()),
                        WriterHold{writer});
    if (context == nullptr) return failed();

    // When not one line could be decoded (the first code-map row could not be had)
    // the output would be an empty picture: it is given up instead, and an existing
    // target stays as it was.
    PicResult decoded = writeRows(c.rows, *writer, context.get());
    if (decoded != PicResult::ok) {
        context.reset();
        endRunAfter(decoded, options);
        return failed();
    }
    int result = commitOutput(std::move(context), options);
    block.close(result == 0 || !awaitsOutput);
    return result;
}
