// tovix-encode: PNG, BMP and TIFF pictures to PIC.
#include "base/locale.h"
#include "encode_cli/encode_file.h"
#include "encode_cli/encode_options.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/interrupt.h"
#include "voice/voice.h"

namespace {

// The locale as tovix-encode speaks in it. It has no DOS program's texts to keep: the
// C and POSIX locales, whose charset is ASCII, get the English, a Shift-JIS locale
// the Japanese in Shift-JIS; every other locale speaks as it does for tovix.
Locale spoken(Locale locale) {
    if (locale.localised) return locale;
    locale.localised = true;
    if (locale.charset.empty()) {
        locale.language = Language::english;
        locale.charset = "ANSI_X3.4-1968";
    } else {
        locale.language = Language::japanese;
    }
    return locale;
}

}  // namespace

int main(int argc, char** argv) {
    setVoice(spoken(localeFromEnvironment()), "tovix-encode");
    // Its names are Linux paths as the shell gives them: x.pic is never X.PIC.
    setNameStyle(NameStyle::host);
    // A stop signal removes the temporary file of the picture being written and ends
    // the run quietly with status 1, as Unix tools stop.
    installInterruptHandler("");
    EncodeOptions options;
    switch (parseEncodeOptions(argc, argv, options)) {
        case ParseOutcome::help: tell(msg::encode::help); return 0;
        case ParseOutcome::version: tell(msg::encode::version); return 0;
        case ParseOutcome::wrong: return 2;
        case ParseOutcome::run: break;
    }
    int status = 0;
    for (const std::string& input : options.inputs) {
        std::string output = options.output.empty() ? outputNameFor(input) : options.output;
        if (encodeFile(input, output, options) != 0) status = 1;
    }
    // Through exitProgram, which removes any temporary file still registered.
    exitProgram(status);
}
