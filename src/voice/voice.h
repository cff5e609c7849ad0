// The programs' voice: every text they print goes out through tell(), in the
// language and charset of the locale (base/locale.h). In tovix's C and POSIX locales
// the Japanese Shift-JIS text goes to standard output, byte for byte as it always
// has. In the localised modes the report goes to standard output, and the problems
// (the errors and warnings) to standard error after the program's name ("tovix: ")
// and, for those about a picture, the picture's name; a charset other than UTF-8 gets the text through
// iconv, with "?" for what it cannot show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/locale.h"
#include "base/messages.h"

// Sets the locale and the name problems start with, once, at the start of the run.
void setVoice(const Locale& locale, const char* program = "tovix");
const Locale& voice();

// The form of the text the locale speaks, as a printf format.
const char* templateOf(const Text& text);
// printf into a string.
std::string formatText(const char* format, ...);
// Writes a text already formatted from its template, where the locale says.
void tellLine(const Text& text, const std::string& body);

// A text of a picture or a name as the voice prints it. In the localised modes each
// control character (C0 but TAB, LF and CR; DEL; U+0080 to U+009F) is written as an
// escape, "\x1b" or "\u009b", so that no comment, author or name can steer the
// terminal (a title, a cleared screen, an answer typed into the shell); the C and
// POSIX locales keep the bytes as they are, as the PC-9801's console took them.
std::string shownText(std::string_view text);

namespace voice_detail {
// The text arguments of a message, each shown as shownText says, kept while the
// message is formatted; other arguments pass as they are.
struct Kept {
    std::string text;
};
template <class T>
T shown(T value, Kept&) {
    return value;
}
const char* shown(const char* text, Kept& kept);
inline const char* shown(char* text, Kept& kept) { return shown(static_cast<const char*>(text), kept); }
template <class... Args, std::size_t... I>
std::string formatShown(const Text& text, Kept* kept, std::index_sequence<I...>, Args... args) {
    return formatText(templateOf(text), shown(args, kept[I])...);
}
// The text from its template with its arguments shown.
template <class... Args>
std::string formatted(const Text& text, Args... args) {
    Kept kept[sizeof...(Args) + 1];
    return formatShown(text, kept, std::index_sequence_for<Args...>{}, args...);
}
}  // namespace voice_detail

// Prints the text with its printf arguments.
template <class... Args>
void tell(const Text& text, Args... args) {
    tellLine(text, voice_detail::formatted(text, args...));
}

// The picture the next messages are about, for the localised forms that name it
// ("" for none). Outside the C locale a problem is told once for a picture: the
// same line again (the second read past the end of a file) is not repeated.
void setPictureName(const std::string& name);

// A picture's report block, written in one write so that runs side by side (xargs
// -P, --jobs) never mix two pictures' lines: while a block is open the lines bound
// for standard output are gathered (in the C locale every line, problems too, in
// their order; elsewhere the report lines, the problems going to standard error at
// once), and closing it writes them, or drops them when they are not to be shown.
// When the program ends while a block is open, the block is written if it was
// opened shownIfEnded (what is reported so far, as the C locale has it), else
// dropped (a report that waits for its output to be in place). Not nested.
class ReportBlock {
public:
    explicit ReportBlock(bool shownIfEnded = true);
    ~ReportBlock();  // as an end of the program would close it
    void close(bool shown);
    ReportBlock(const ReportBlock&) = delete;
    ReportBlock& operator=(const ReportBlock&) = delete;
};

// The text with its arguments as tell() would print it, in the locale's charset,
// for a caller that writes it itself (the progress line).
std::string inLocaleCharset(const std::string& utf8);
template <class... Args>
std::string sayable(const Text& text, Args... args) {
    return inLocaleCharset(voice_detail::formatted(text, args...));
}

// A text of a picture (its comment, a key of its /MM/ header), Shift-JIS in the
// file, as the locale shows it: as it is in the C locale, else in UTF-8.
std::string pictureText(const char* sjis);

// The whole line a text makes without arguments, as tell() would print it, and the
// file it goes to (1 or 2): for the interrupt message, which a signal handler
// writes as it stands.
std::string lineOf(const Text& text);
int streamOf(const Text& text);
