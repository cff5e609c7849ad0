// One picture in this process, the tally, the status and the progress line.
#include "cli/batch.h"

#include "base/messages.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/scratch_files.h"
#include "voice/voice.h"

namespace {

// The columns a UTF-8 text takes on a terminal, a character that is not ASCII
// counted as two (East Asian characters are wide; a narrow one wastes a column).
int columnsOf(const std::string& text) {
    int columns = 0;
    for (unsigned char c : text)
        if (c < 0x80) ++columns;
        else if (c >= 0xC0) columns += 2;
    return columns;
}

// The name cut from the front so that the line fits: "...rest of the name".
std::string fitted(const std::string& head, const std::string& name, int room) {
    if (columnsOf(head) + columnsOf(name) <= room) return name;
    std::size_t at = 0;
    while (at < name.size() && columnsOf(head) + 3 + columnsOf(name.substr(at)) > room) {
        ++at;
        while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
    }
    return "..." + name.substr(at);
}

}  // namespace

int handlePicture(const PictureFile& picture, const RunOptions& options, const PictureHandlers& handlers) {
    if (options.headerOnly) return handlers.showHeader(picture, options);
    std::string output = outputNameFor(picture, options);
    int result = handlers.convert(picture, output.c_str(), options);
    if (result == 0) keepMadeFolders();
    else removeMadeFolders();
    return result;
}

void setStatusForPicture(bool last, const BatchTally& tally) { setStatusOnceCommitted(last && tally.failed == 0 ? 0 : 1); }

int finishRun(const BatchTally& tally, const RunOptions& options) {
    bool summary = options.keepGoing || (voice().localised && tally.items > 1);
    if (summary && !options.headerOnly) tell(msg::summary, tally.converted, tally.failed);
    return tally.failed > 0 ? 1 : 0;
}

Progress::Progress(const RunOptions& options) {
    wanted_ = voice().localised && isTerminal(2) && !options.outputNameGiven && !options.format->onScreen;
}

Progress::~Progress() { clear(); }

void Progress::show(int picture, const std::string& name) {
    if (!wanted_ || total_ < 2) return;
    std::string head = formatText(templateOf(msg::progress), picture, total_, "");
    setStatusLine(sayable(msg::progress, picture, total_, fitted(head, name, terminalColumns() - 1).c_str()));
}

void Progress::clear() {
    if (wanted_) clearStatusLine();
}
