// Choosing the text, formatting it and writing it where the locale says.
#include "voice/voice.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <vector>

#include "base/sjis_utf8.h"
#include "platform/console.h"

namespace {

Locale current;
std::string programName = "tovix";
// Kept already escaped by shownText, so it can go into a message as it stands; when empty, the
// message has no picture part.
std::string pictureName;
// The problems told for the picture so far (outside the C locale).
std::set<std::string> toldForPicture;
// The open report block's gathered bytes.
bool blockOpen = false;
// Read by both the destructor and the exit flush, which has no argument to carry the choice.
bool blockShownIfEnded = true;
std::string block;

// The first vsnprintf uses up args, so a copy is taken beforehand for a second pass. A length of
// 511 still fits small with its terminator; 512 takes the second pass, into 513 bytes. A
// formatting error gives an empty string.
std::string formatted(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    char small[512];
    int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return "";
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<std::size_t>(length));
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    return std::string(large.data(), static_cast<std::size_t>(length));
}

// UTF-8 into the locale's charset; what it cannot show becomes "?".
std::string inCharset(const std::string& utf8) {
    return current.utf8 ? utf8 : shownInCharset(utf8, current.charset.c_str());
}

// A problem about a.pic becomes "tovix: a.pic: " and the body; other kinds, and all text when not
// localised, stay bare.
std::string decorated(const Text& text, const std::string& body) {
    if (!current.localised || text.kind != TextKind::problem) return body;
    std::string line = programName + ": ";
    if (text.namesPicture && !pictureName.empty()) line += pictureName + ": ";
    return line + body;
}

// Only stream 1 is held back by an open block. Errors go out at once, so they can appear before
// report text gathered earlier.
void writeTo(int stream, const std::string& bytes) {
    if (stream == 1 && blockOpen) block += bytes;
    else if (stream == 1) sayBytes(bytes.data(), bytes.size());
    else sayErrorBytes(bytes.data(), bytes.size());
}

}  // namespace

void setVoice(const Locale& locale, const char* program) {
    current = locale;
    programName = program;
}

const Locale& voice() { return current; }

// Forgetting the told problems lets the next picture report the same one again. The locale must be
// set first, since shownText escapes only when localised.
void setPictureName(const std::string& name) {
    pictureName = shownText(name);
    toldForPicture.clear();
}

namespace {

// The flag and the bytes are cleared before anything is written, so a second close, from the
// destructor or at exit, finds nothing to repeat.
void closeBlock(bool shown) {
    if (!blockOpen) return;
    blockOpen = false;
    std::string bytes;
    bytes.swap(block);
    if (shown && !bytes.empty()) sayBytes(bytes.data(), bytes.size());
}

void closeBlockAtEnd() { closeBlock(blockShownIfEnded); }

}  // namespace

// The block's state is shared by the whole file, so one block can be open at a time: opening
// another empties what was gathered.
ReportBlock::ReportBlock(bool shownIfEnded) {
    blockOpen = true;
    blockShownIfEnded = shownIfEnded;
    block.clear();
    setExitFlush(closeBlockAtEnd);
}

ReportBlock::~ReportBlock() { closeBlock(blockShownIfEnded); }

void ReportBlock::close(bool shown) { closeBlock(shown); }

std::string inLocaleCharset(const std::string& utf8) { return inCharset(utf8); }

std::string shownText(std::string_view text) {
    if (!current.localised) return std::string(text);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F in UTF-8, the C1 controls (0x9B is a CSI of its own).
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[++i]));
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// The result points into kept when localised, so it lasts only while kept lives unchanged.
const char* voice_detail::shown(const char* text, Kept& kept) {
    if (!current.localised || text == nullptr) return text;
    kept.text = shownText(text);
    return kept.text.c_str();
}

std::string pictureText(const char* sjis) { return current.localised ? utf8FromSjis(sjis) : std::string(sjis); }

int streamOf(const Text& text) { return current.localised && text.kind != TextKind::report ? 2 : 1; }

// A text without English falls back to its UTF-8 form.
const char* templateOf(const Text& text) {
    if (!current.localised) return text.sjis;
    return current.language == Language::japanese || text.english[0] == '\0' ? text.utf8 : text.english;
}

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string body = formatted(format, args);
    va_end(args);
    return body;
}

void tellLine(const Text& text, const std::string& body) {
    if (!current.localised) {
        writeTo(1, body);
        return;
    }
    std::string line = inCharset(decorated(text, body));
    // The finished line is the key, so the same problem with different details is still told.
    if (text.kind == TextKind::problem && !toldForPicture.insert(line).second) return;
    writeTo(streamOf(text), line);
}

std::string lineOf(const Text& text) {
    std::string body = templateOf(text);
    return current.localised ? inCharset(decorated(text, body)) : body;
}
