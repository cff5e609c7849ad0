// Every text the program prints, in one place: the Japanese written here in UTF-8
// so that it reads as it is shown and converted at compile time to the Shift-JIS
// bytes that are printed in the C locale, and the English beside it.
#include "base/messages.h"

#include "base/sjis.h"

namespace msg {
namespace {

// R and P are short names for the kind column of the table, which TOVIX_TEXT copies unchanged into
// each Text. R marks what the program was asked to show: the usage, the version, the lines on a
// conversion and the decoder's traces. Every R text has namesPicture false, so one that needs a
// file's name, such as conversion or nameLine, takes it through a %s of its own. Both names sit in
// an unnamed namespace, which keeps names this short out of the other sources, while the nested
// encode namespace still finds them.
constexpr TextKind R = TextKind::report;
// P marks errors and warnings, and also tovix-encode's notes on colours it changed. For a P text
// the namesPicture column matters: where it is true, the text holds no %s for the name, as in
// notPic; where it is false, a text that needs a name has the %s itself, as cannotOpen does.
// Setting it to true on a text that begins with "%s: " would ask for the name in two ways. A new
// text about the picture being read follows notPic; one about some other file follows cannotOpen.
constexpr TextKind P = TextKind::problem;

// The usage in English, for --help and for every usage when localised.
constexpr const char* kEnglishHelp =
    "Usage: tovix [.FMT] [OPTION]... PICTURE...\n"
    "Convert PIC pictures (Sharp X68000 and others) to PNG, TIFF, BMP, raw RGB, Q0,\n"
    "PMT, PMY or DJP files, or show them on an emulated PC-9801 screen.\n"
    "\n"
    "Output format (default .q0):\n"
    "  .tif .bmp .png .rgb .q0 .pmt .pmy .djp\n"
    "Options:\n"
    "  -o<FILE>      write the output to FILE (the first picture only)\n"
    "  -i            show the headers only\n"
    "  -ipr, -fal    with .rgb and .q0, write an .IPR (or .FAL) info file\n"
    "  -ti, -tm      with .tif, Intel (II) or Motorola (MM) byte order\n"
    "  -a[M:N]       take the pixel aspect as M:N (1:1 without numbers)\n"
    "  -mm           keep the /MM/ header of the comment in PMT, PMY and PNG files\n"
    "  -m<N>[:M]     reduce colours by ordered dither: -m3 8, -m4 16, -m8 256 colours;\n"
    "                M: 0 the 8x8 pattern (default), 1 to 4 the 4x4 patterns\n"
    "  -d, -d-       give the output the input's date (default) / do not\n"
    "  -x[N]         widen pictures with wide pixels by (N+1)/N (N 1 to 5, default 3)\n"
    "  -98           show the pictures on the PC-9801 screen (implies -x4)\n"
    "  -k            with -98, wait for a key after each picture (ESC stop, CR next,\n"
    "                space or TAB the other bank, T text on/off)\n"
    "  --keep-going  go on with the other pictures when one cannot be converted\n"
    "  --recursive   also the folders below: a folder (one that exists, or a name\n"
    "                ending in /) and every folder in it, links to folders not\n"
    "                followed; a name or pattern (default *.pic) applies in each\n"
    "  --output-dir=DIR\n"
    "                write the outputs into DIR (made when missing), with the\n"
    "                folders below a --recursive folder made in it as well\n"
    "  --no-backup   replace an old output without keeping it as .bak\n"
    "  --jobs[=N]    convert N pictures at once (default: one for each CPU); what\n"
    "                is printed and written is what one at a time gives\n"
    "  -h, --help    show this help\n"
    "  --version     show the version and the licence\n"
    "\n"
    "Names may hold the wildcards *, ? and [...] (quote them for the shell); a name\n"
    "without extension gets .pic. Outputs are written beside their pictures unless\n"
    "--output-dir says where. The exit status is 0 when every picture named was\n"
    "converted (or shown), else 1.\n";

}  // namespace

// One text: its name, where it goes, whether it follows the picture's name, the
// Japanese and the English.
#define TOVIX_TEXT(name, kind, namesPicture, japanese, english)                              \
    namespace {                                                                               \
    constexpr auto name##Sjis = toSjis(japanese);                                             \
    }                                                                                         \
    const Text name{name##Sjis.bytes, reinterpret_cast<const char*>(japanese), english, kind, \
                    namesPicture};

// The lines that the usage and the help share, word for word: the options from
// -o to -d, those of the PC-9801 display, and the closing paragraph.
#define TOVIX_USAGE_OPTIONS \
    u8" -o<FILE>   出力ファイルを FILE にする（１ファイルのみ）\n" \
    u8" -i         ヘッダ情報のみ表示\n" \
    u8" -ipr       RGB,Q0 出力で一緒に生成する情報ﾌｧｲﾙを.FALでなく .IPRにする\n" \
    u8" -ti        .TIF 指定時、インテル(II)なTIFFで出力\n" \
    u8" -tm        .TIF 指定時、モトローラ(MM)なTIFFで出力\n" \
    u8" -a[M:N]    入力したPICのｱｽﾍﾟｸﾄ比を強制的に M:N とする\n" \
    u8" -mm        コメントから MM ヘッダを取り除かないようにする\n" \
    u8" -m<N>[:M]  ﾃﾞｨｻﾞで減色. -m3:8色(16色)  -m4:16色  -m8:256色\n" \
    u8"            M:ﾃﾞｨｻﾞ･ﾊﾟﾀｰﾝを別のものに変更(0=8x8 他は4x4)\n" \
    u8" -d[-]      入力ファイルの日付も複写. -d- で日付の複写を禁止\n"
// Kept apart from the options above because the -x line stands between them in both texts and
// differs: the usage offers N from 2 to 5, the help from 1 to 5. The -x4 that -98 implies follows
// the (N+1)/N rule of that line, so a picture with wide pixels is widened by 5/4, 512 dots
// becoming 640. The pieces are adjacent literals that the compiler joins into one, so each line
// needs its own \n and no comma may stand between them. The last line has no backslash; one there
// would draw the next #define into this macro.
#define TOVIX_USAGE_DISPLAY \
    u8" -98        PC9801 のVRAMに表示(手抜き:-) 同時に-x4を指定したことになる.\n" \
    u8" -k         PC9801表示(-98)のとき、表示ごとにキー入力待ち\n" \
    u8"            ESC:中止 CR:次 SPC,TAB:画面表裏切換 T,t:ﾃｷｽﾄ on/off\n"
// Separate from the display lines because the help puts its long options (--keep-going to
// --version) between the two, while the usage goes straight from one to the other. It opens with
// an empty line, to set the paragraph off from whichever option came last, and closes with one. It
// is the last piece of the Japanese argument in both texts, so the comma that ends the argument is
// written where the macro is used, not here. Only the Japanese is shared this way: in English both
// texts are kEnglishHelp whole.
#define TOVIX_USAGE_CLOSING \
    u8"\n" \
    u8"picfileを入力してpicを .FMT で指定したフォーマットにして出力します\n" \
    u8"ファイル名は複数指定できます(-f無指定時）\n" \
    u8"デフォルトで .q0(q0出力) -d(日付複写) オプションが設定されています\n" \
    u8"\n"

// Command line and batch loop.
TOVIX_TEXT(usage, R, false,
    u8"Tovix v0.82    PIC -> 無圧縮 BMP,TIFF,RGB,Q0 コンバータ\n"
    u8"usage: Tovix [.FMT] [-opts] picfile(s)[.pic]\n"
    u8" .FMT       出力フォーマット指定 .tif .bmp .rgb .q0 .djp .pmt\n"
    TOVIX_USAGE_OPTIONS
    u8" -x[N]      X68Kなｱｽﾍﾟｸﾄ比のとき, 横幅を(N+1)/N 倍する. N:2～5 (省略 3)\n"
    TOVIX_USAGE_DISPLAY
    TOVIX_USAGE_CLOSING,
    kEnglishHelp)
TOVIX_TEXT(help, R, false,
    u8"Tovix v0.82    PIC -> PNG,無圧縮 BMP,TIFF,RGB,Q0 コンバータ\n"
    u8"usage: Tovix [.FMT] [-opts] picfile(s)[.pic]\n"
    u8" .FMT       出力フォーマット指定 .tif .bmp .png .rgb .q0 .djp .pmt .pmy\n"
    TOVIX_USAGE_OPTIONS
    u8" -x[N]      X68Kなｱｽﾍﾟｸﾄ比のとき, 横幅を(N+1)/N 倍する. N:1～5 (省略 3)\n"
    TOVIX_USAGE_DISPLAY
    u8" --keep-going  変換できない画像があっても残りの画像を変換する\n"
    u8" --recursive   フォルダの中のフォルダもたどる(フォルダはあるものか / で終わる名前。\n"
    u8"               フォルダへのリンクはたどらない。名前かパターン(省略 *.pic)は各フォルダで)\n"
    u8" --output-dir=DIR  出力を DIR に書く(なければ作る。--recursive の下のフォルダも作る)\n"
    u8" --no-backup   前の出力を .bak に残さずに置き換える\n"
    u8" --jobs[=N]    N 枚を同時に変換する(省略: CPU の数)。表示と出力は一枚ずつと同じ\n"
    u8" -h, --help    この説明を表示する\n"
    u8" --version     版と使用許諾を表示する\n"
    TOVIX_USAGE_CLOSING,
    kEnglishHelp)
#undef TOVIX_USAGE_OPTIONS
#undef TOVIX_USAGE_DISPLAY
#undef TOVIX_USAGE_CLOSING
TOVIX_TEXT(version, R, false,
    u8"tovix 0.82\n使用許諾: MIT (LICENSE を参照)。無保証です。\n",
    "tovix 0.82\nLicence: MIT (see LICENSE). There is NO WARRANTY.\n")
TOVIX_TEXT(unknownFormat, P, false, u8"知らないフォーマットだ\n",  // no such format
    "unknown output format (see tovix --help)\n")
TOVIX_TEXT(aspectTooLarge, P, false, u8"アスペクト比の値が大きすぎる\n",  // aspect value too large
    "an aspect value is greater than 255\n")
TOVIX_TEXT(badOption, P, false, u8"オプション指定がおかしい[ -%s ]\n",  // bad option
    "bad option -%s (see tovix --help)\n")
TOVIX_TEXT(aborted, P, false, u8"Abort.\n", "interrupted\n")
TOVIX_TEXT(noMatch, P, false, u8"%s に合うファイルがない\n", "%s: no such file\n")
TOVIX_TEXT(noPatternMatch, P, false, u8"%s に合うファイルがない\n", "no file matches %s\n")
TOVIX_TEXT(noSuchFolder, P, false, u8"%s というフォルダがない\n", "%s: no such folder\n")
TOVIX_TEXT(outputNameIsFolder, P, false,  // an -o name that ends in a separator
    u8"-o%s はフォルダの名前だ(フォルダの中へは --output-dir=%s で出力する)\n",
    "-o%s names a folder (to write into a folder, use --output-dir=%s)\n")
TOVIX_TEXT(outputNameAndFolder, P, false, u8"-o と --output-dir は一緒に使えない\n",
    "-o and --output-dir cannot be used together\n")
TOVIX_TEXT(jobsOnScreen, P, false, u8"--jobs は -98 や -k と一緒に使えない(画面に出す画像は一度に一枚)\n",
    "--jobs cannot be used with -98 or -k: the screen shows one picture at a time\n")
TOVIX_TEXT(progress, TextKind::hint, false, u8"%d/%d %s", "%d/%d %s")  // k/N name, in place on a terminal
TOVIX_TEXT(summary, R, false, u8"%d枚を変換、%d枚は失敗\n", "%d converted, %d failed\n")

// Conversion driver and header report.
TOVIX_TEXT(conversion, R, false, u8"[PIC->%-3s] %s -> %s\n", "[PIC->%-3s] %s -> %s\n")  // one conversion
TOVIX_TEXT(widening, R, false,  // X68K aspect: width (N+1)/N, a -> b dots
    u8"           ｱｽﾍﾟｸﾄ比がX68Kな画像なので横幅を %d/%d 倍(横幅:%d->%dﾄﾞｯﾄ)\n",
    "           wide X68000 pixels: width times %d/%d (%d -> %d pixels)\n")
TOVIX_TEXT(dither, R, false, u8"           %dﾋﾞｯﾄ色に減色(ディザ)\n",  // reduced to N-bit colour by dither
    "           reduced to %d-bit colour by dither\n")
TOVIX_TEXT(badAspect, P, true, u8"アスペクト比がおかしい\n",  // aspect ratio is wrong
    "the aspect ratio is wrong; 1:1 is taken\n")
TOVIX_TEXT(sizeLine, R, false,  // size, colour bits, aspect, type, area
    u8"           ｻｲｽﾞ%4d*%-4d %2dﾋﾞｯﾄ色  Aspect=%d:%-2d Type=%02x  (%d,%d)-(%d,%d)\n",
    "           size %4d*%-4d %2d-bit colour  aspect=%d:%-2d type=%02x  (%d,%d)-(%d,%d)\n")
TOVIX_TEXT(tiffResolution, R, false, u8"           TIFF解像度(横,縦)=(%lddpi,%lddpi)\n",  // TIFF resolution
    "           TIFF resolution (x,y)=(%lddpi,%lddpi)\n")
TOVIX_TEXT(bmpResolution, R, false, u8"           BMP 解像度(横,縦)=(%lddpm,%lddpm)\n",  // BMP resolution
    "           BMP resolution (x,y)=(%lddpm,%lddpm)\n")
TOVIX_TEXT(pngResolution, R, false, u8"           PNG 解像度(横,縦)=(%lddpm,%lddpm)\n",  // PNG resolution (pHYs)
    "           PNG resolution (x,y)=(%lddpm,%lddpm)\n")
TOVIX_TEXT(commentLine, R, false, u8"           ｺﾒﾝﾄ:%s\n", "           comment: %s\n")  // comment
TOVIX_TEXT(nameLine, R, false, u8"%s\n", "%s\n")  // the file name in -i mode

// Archives (the picture's name is the member's: ARCHIVE!/PATH).
TOVIX_TEXT(archiveMemberOutside, P, true, u8"書庫の外を指す名前なので変換しない\n",  // a path out of the folder
    "the member's path leaves the archive's folder; it is not converted\n")
TOVIX_TEXT(archiveMemberTooLarge, P, true, u8"書庫の中のファイルが大きすぎる(%lldバイト)\n",  // over the limit
    "too large for a picture in an archive (%lld bytes); it is not read\n")
TOVIX_TEXT(archiveDamaged, P, true, u8"書庫が壊れているか途中で切れている\n",  // damaged or cut short
    "the archive is damaged or cut short; what follows is not read\n")
TOVIX_TEXT(archiveTooManyMembers, P, true, u8"書庫のファイルが%d個を超えるので、その先は読まない\n",
    "the archive holds more than %d members; the rest are not read\n")
TOVIX_TEXT(archivesUnavailable, P, true, u8"書庫を読むには libarchive (libarchive.so.13) が要る\n",
    "an archive: reading it needs libarchive (libarchive.so.13)\n")
TOVIX_TEXT(archiveNoPicture, P, true, u8"書庫の中に変換するPICがない\n", "no PIC picture to convert in the archive\n")

// Disk images (the picture's name is the file's or folder's: IMAGE!/PATH).
TOVIX_TEXT(imageChainLoops, P, true, u8"クラスタのつながりが輪になっているので読まない\n",  // a FAT chain that loops
    "its cluster chain loops; it is not read\n")
TOVIX_TEXT(imageChainLeaves, P, true, u8"クラスタのつながりがディスクの外に出ているので読まない\n",  // past the disk, or broken
    "its cluster chain leaves the disk or is broken; it is not read\n")
TOVIX_TEXT(imageSizePastEnd, P, true, u8"大きさがクラスタの分を超えているので読まない\n",  // size past its clusters
    "its size is past the end of its clusters; it is not read\n")
TOVIX_TEXT(imageCrossLinked, P, true, u8"クラスタがほかのファイルと重なっているので読まない\n",  // cross-linked
    "its clusters belong to another file too; it is not read\n")
TOVIX_TEXT(imageHoldsItself, P, true, u8"フォルダが自分か上のフォルダを含んでいるので読まない\n",  // a folder loop
    "the folder holds itself or a folder above it; it is not read\n")
TOVIX_TEXT(imageTooDeep, P, true, u8"フォルダが%d段より深いので読まない\n",  // over the depth limit
    "the folder is nested deeper than %d folders; it is not read\n")
TOVIX_TEXT(imageTooManyEntries, P, true, u8"ディスクのファイルが%d個を超えるので、その先は読まない\n",
    "the disk holds more than %d files and folders; the rest are not read\n")
TOVIX_TEXT(imageNoFileSystem, P, true, u8"ディスクイメージにHuman68kやMS-DOSのファイルシステムがない\n",
    "the disk image holds no Human68k or MS-DOS file system; it is not read\n")
TOVIX_TEXT(imageTooLarge, P, true, u8"書庫の中のディスクイメージが大きすぎる(%lldバイト)\n",  // over the limit
    "too large for a disk image in an archive (%lld bytes); it is not read\n")
TOVIX_TEXT(imageCut, P, true, u8"ディスクイメージが途中で切れている\n", "the disk image is cut short; it is not read\n")
TOVIX_TEXT(imageNoPicture, P, true, u8"ディスクイメージの中に変換するPICがない\n", "no PIC picture to convert in the disk image\n")

// File and memory services.
TOVIX_TEXT(noMemory, P, true, u8"必要なメモリ(%d*%d)を確保できないよお(T^T)\n",  // cannot get count*size bytes
    "cannot get the memory needed (%d*%d bytes)\n")
TOVIX_TEXT(cannotOpen, P, false, u8"%s をオープンできないよお(T^T)\n",  // cannot open the file
    "%s: cannot be opened or made\n")
TOVIX_TEXT(nameTooLong, P, false, u8"%s: 名前が長すぎる\n",  // the name is too long (localised only)
    "%s: name too long\n")
TOVIX_TEXT(writeError, P, false, u8"ファイル書き込みでエラー\n",  // error writing the file
    "write error\n")

// PIC header and comment.
TOVIX_TEXT(notPic, P, true, u8"ファイルの先頭(ID)が'PIC'でない\n",  // the file does not begin with 'PIC'
    "not a PIC file (it does not begin with \"PIC\")\n")
TOVIX_TEXT(badHeader, P, true, u8"PICヘッダがおかしい\n",  // the PIC header is wrong
    "the PIC header is damaged or cut short\n")
TOVIX_TEXT(paletteTooWide, P, true,  // palette component wider than 8 bits
    u8"このパレットには対応していません(パレット１つのサイズが8ビット以上あります)\n",
    "palette components of more than 8 bits are not supported\n")
TOVIX_TEXT(unknownType, P, true, u8"このプログラムのしらない、PIC-TYPEです\n",  // unknown machine type
    "a machine type this program does not know\n")
TOVIX_TEXT(mmHeaderTrace, R, false, u8"/MM形式ヘッダ\n", "/MM header\n")  // trace: /MM/ header
TOVIX_TEXT(mmTokenTrace, R, false, u8"/%s\n", "/%s\n")                   // trace: one key
TOVIX_TEXT(mmKeysTrace, R, false, u8"  xs=%d xf=%d my=%d mk=%d mhy=%d ms=%d\n",  // trace: key values
    "  xs=%d xf=%d my=%d mk=%d mhy=%d ms=%d\n")
TOVIX_TEXT(mmNoMemory, P, true, u8"メモリが足りないよン\n",  // not enough memory
    "not enough memory for the /MM/ header\n")

// Input buffer and bit reader.
TOVIX_TEXT(readError, P, true, u8"読み込みでエラー発生？\n", "read error\n")  // a read error happened?
TOVIX_TEXT(readPastEnd, P, true, u8"ファイルサイズ以上に読込もうとした...？！\n",  // read beyond the end
    "the file ends before the picture does\n")

// Colour readers.
TOVIX_TEXT(cacheHitTrace, R, false, u8"p[%06lx]\n", "p[%06lx]\n")
TOVIX_TEXT(p4Trace, R, false, u8"p4[%06lx]\n", "p4[%06lx]\n")
TOVIX_TEXT(p8Trace, R, false, u8"p8[%06lx]\n", "p8[%06lx]\n")
TOVIX_TEXT(p12Trace, R, false, u8"P12[%06lx]\n", "P12[%06lx]\n")
TOVIX_TEXT(p15Trace, R, false, u8"P15[%06lx]\n", "P15[%06lx]\n")
TOVIX_TEXT(p16Trace, R, false, u8"P16[%06lx]\n", "P16[%06lx]\n")
TOVIX_TEXT(p24Trace, R, false, u8"P24[%06lx]\n", "P24[%06lx]\n")
TOVIX_TEXT(pmacTrace, R, false, u8"Pmac[%06lx]\n", "Pmac[%06lx]\n")
TOVIX_TEXT(p8vaTrace, R, false, u8"P8va[%06lx]\n", "P8va[%06lx]\n")
TOVIX_TEXT(depth32, P, true,  // 32-bit colour had no layout of its own yet
    u8"このプログラム作成時には、32bit色は仕様が決定していないので存在していません\n",
    "32-bit pictures are not supported\n")
TOVIX_TEXT(badDepth, P, true, u8"4,8,12,15,16,24,32ビット色以外のPICはないはずです\n",  // no such depth
    "a colour depth that PIC pictures do not have (4, 8, 12, 15, 16 or 24 bits)\n")

// Picture reconstruction.
TOVIX_TEXT(decodeNoMemory, P, true, u8"変換に必要なメモリを確保できなかったよお\n",  // no memory to convert
    "not enough memory to decode the picture\n")
TOVIX_TEXT(partialDecode, P, true, u8"メモリが足りないので%d行分だけ変換してみますけど...\n",  // only the top N lines
    "not enough memory: only the top %d lines are converted\n")
TOVIX_TEXT(firstLength, P, true, u8"一番最初の'次の変化点までの長さ'が1でない(%d)\n",  // first length is not 1
    "the first length of the picture data is not 1 (%d)\n")
TOVIX_TEXT(lengthTrace, R, false, u8"len=%ld\n", "len=%ld\n")
TOVIX_TEXT(changePointTrace, R, false, u8"col=%06lx\nlen=%ld\n", "col=%06lx\nlen=%ld\n")
TOVIX_TEXT(chainedPixelTrace, R, false, u8"q[%06lx] (%d,%d)\n", "q[%06lx] (%d,%d)\n")
TOVIX_TEXT(lineCount, R, false, u8"[%d]\r", "[%d]\r")
TOVIX_TEXT(lineCountTrace, R, false, u8"[%d]\n", "[%d]\n")
TOVIX_TEXT(chainEndTrace, R, false, u8"\nchainLine %d\n", "\nchainLine %d\n")
TOVIX_TEXT(chainStepTrace, R, false, u8"-(%d,%d)", "-(%d,%d)")

// Writers.
TOVIX_TEXT(tiffOddWidth, P, true,  // 16-colour TIFF with odd width: width forced even
    u8"16色TIFFで横幅が奇数なので誤変換します(横幅を強制的に偶数化)\n",
    "a 16-colour TIFF needs an even width: one column is added\n")
TOVIX_TEXT(tiffHeader, P, false, u8"PRGERR:TIFF-HEADER\n",  // internal: directory overran its area
    "internal error: the TIFF directory overran its area\n")
TOVIX_TEXT(bmpSeekError, P, false, u8"BMP出力で書込みエラー\n",  // write error in BMP output
    "write error in the BMP output\n")

// tovix-encode.
namespace encode {
namespace {
// The third kind, given a short name only inside encode, where tryHelp uses it; progress, in the
// outer namespace, spells out TextKind::hint. R and P need no second definition here, since a name
// not found in encode is looked up in msg. The kind of its own sets the pointer to --help apart
// from the problem it follows, so the two can be told apart by kind and not by their wording.
constexpr TextKind H = TextKind::hint;
}  // namespace

// The nested namespace lets this block use names again that msg already has: help, version,
// unknownFormat, badDepth, badAspect, aspectTooLarge and noMemory. The macro's Shift-JIS constant
// (helpSjis here) lands in encode as well, so it does not clash with the outer one. Throughout the
// block namesPicture is false, and a text that names a file has a %s for it. Japanese and English
// hold the same conversions in the same order, as one list of arguments must fit both:
// quantisedNote takes %s, %ld, %d, %d in either. A translation that needs another word order must
// keep that sequence.
TOVIX_TEXT(help, R, false,
    u8"使い方: tovix-encode [オプション]... 入力...\n"
    u8"PNG、BMP、TIFF の画像 (入力) を PIC 画像にしてその隣に書きます。x.png は\n"
    u8"x.pic に (X.PNG は X.PIC に) なります。機種で表せない色は表せる最も近い色に\n"
    u8"し、そう伝えます。\n"
    u8"\n"
    u8"  -o, --output=FILE      画像を FILE に書く (入力は一つだけ)\n"
    u8"  -m, --machine=MACHINE  x68k (既定。機種タイプ 0) か generic (機種タイプ 15)\n"
    u8"  -d, --depth=BITS       1 画素のビット数 4, 8, 12, 15, 16, 24。x68k は 4, 8, 15, 16。\n"
    u8"                         既定: 入力の示す深さ (パレットのビット数、PNG の sBIT)、\n"
    u8"                         なければ 16 色 (透明があれば 15 色) 以下は 4、256 色以下\n"
    u8"                         か透明があれば 8、それより多ければ x68k で 15、generic で 24\n"
    u8"  -n, --colours=N        4 か 8 ビットのパレットの色を N 色 (1 から 256) までにする\n"
    u8"      --dither           減色するとき誤差を拡散する (Floyd-Steinberg)\n"
    u8"      --background=#RRGGBB  半透明の画素を重ねる色 (既定: 黒)\n"
    u8"  -e, --exact            色を変えずには表せない画像を断る\n"
    u8"  -q, --quantise         既定どおり、その深さで表せる最も近い色にする\n"
    u8"  -f, --force            ある出力を置き換える (古いものは 名前.bak に残す)\n"
    u8"  -a, --aspect=M:N       画素の縦横比 幅:高さ (既定: 入力のもの)\n"
    u8"  -p, --position=X,Y     画面上の位置 (既定: 入力のもの)\n"
    u8"  -c, --comment=TEXT     コメント (既定: 入力のもの)\n"
    u8"      --author=TEXT      作者 (既定: 入力のもの)\n"
    u8"  -h, --help             この説明を表示して終わる\n"
    u8"  -V, --version          版を表示して終わる\n"
    u8"\n"
    u8"透明な画素はパレットの 0 番 (15、16 ビットでは色 0) になります。テキストは\n"
    u8"UTF-8 で与え、Shift-JIS で書かれます。終了状態は、すべての画像を書けたとき 0、\n"
    u8"書けない画像があったとき 1、コマンド行の誤りで 2 です。\n",
    "Usage: tovix-encode [OPTION]... INPUT...\n"
    "Write each PNG, BMP or TIFF picture INPUT as a PIC picture beside it: x.png\n"
    "becomes x.pic (X.PNG becomes X.PIC). Colours the machine cannot show become\n"
    "the nearest ones it can, with a note.\n"
    "\n"
    "  -o, --output=FILE      write the picture to FILE (one INPUT only)\n"
    "  -m, --machine=MACHINE  x68k (the default; machine type 0) or generic\n"
    "                         (machine type 15)\n"
    "  -d, --depth=BITS       4, 8, 12, 15, 16 or 24 bits a pixel; x68k holds 4, 8,\n"
    "                         15 and 16. The default: the depth the input states\n"
    "                         (its palette's bits, a PNG's sBIT), else 4 for at most\n"
    "                         16 colours (15 beside transparency), 8 for at most 256\n"
    "                         or with transparency, else 15 on x68k and 24 on generic\n"
    "  -n, --colours=N        at most N colours (1 to 256) in a 4- or 8-bit palette\n"
    "      --dither           spread the error where colours are chosen\n"
    "                         (Floyd-Steinberg)\n"
    "      --background=#RRGGBB  what partly transparent pixels are laid over\n"
    "                         (default: black)\n"
    "  -e, --exact            refuse a picture the depth cannot hold as it is\n"
    "  -q, --quantise         the default: take the nearest colours the depth holds\n"
    "  -f, --force            replace an output that exists (keeping it as NAME.bak)\n"
    "  -a, --aspect=M:N       the pixel aspect, width:height (default: the input's)\n"
    "  -p, --position=X,Y     the position on the screen (default: the input's)\n"
    "  -c, --comment=TEXT     the comment (default: the input's)\n"
    "      --author=TEXT      the author (default: the input's)\n"
    "  -h, --help             show this help and end\n"
    "  -V, --version          show the version and end\n"
    "\n"
    "Transparent pixels become palette index 0 (colour 0 at 15 and 16 bits). Texts\n"
    "are UTF-8 and are written in Shift-JIS. The exit status is 0 when every picture\n"
    "was written, 1 when one was not, 2 for a wrong command line.\n")
TOVIX_TEXT(version, R, false,
    u8"tovix-encode (Tovix) %s\n使用許諾: MIT (LICENSE を参照)。無保証です。\n",
    "tovix-encode (Tovix) %s\nLicence: MIT (see LICENSE). There is NO WARRANTY.\n")

TOVIX_TEXT(tryHelp, H, false, u8"詳しくは 'tovix-encode --help' を見てください。\n",
    "Try 'tovix-encode --help' for more information.\n")
TOVIX_TEXT(noInput, P, false, u8"入力の画像がない\n", "no input picture given\n")
TOVIX_TEXT(unknownOption, P, false, u8"知らないオプション '%s'\n", "unknown option '%s'\n")
TOVIX_TEXT(missingArgument, P, false, u8"オプション '%s' には値が要る\n", "the option '%s' needs a value\n")
TOVIX_TEXT(badMachine, P, false, u8"知らない機種 '%s' (x68k か generic)\n", "unknown machine '%s' (x68k or generic)\n")
TOVIX_TEXT(badDepth, P, false, u8"深さ '%s' は 4, 8, 12, 15, 16, 24 のどれでもない\n",
    "the depth '%s' is not 4, 8, 12, 15, 16 or 24\n")
TOVIX_TEXT(badAspect, P, false, u8"縦横比 '%s' が M:N (M と N は 1 から 255) でない\n",
    "the aspect '%s' is not M:N with M and N from 1 to 255\n")
TOVIX_TEXT(badPosition, P, false, u8"位置 '%s' が X,Y (X と Y は 0 から 32767) でない\n",
    "the position '%s' is not X,Y with X and Y from 0 to 32767\n")
TOVIX_TEXT(outputForOne, P, false, u8"--output の入力は一つだけで、%d 個ではない\n",
    "--output takes one input picture, not %d\n")
TOVIX_TEXT(badColours, P, false, u8"色数 '%s' が 1 から 256 でない\n", "the number of colours '%s' is not from 1 to 256\n")
TOVIX_TEXT(badBackground, P, false, u8"背景 '%s' が #RRGGBB でない\n", "the background '%s' is not #RRGGBB\n")
TOVIX_TEXT(coloursBeyondDepth, P, false,
    u8"--colours %d は 1 画素 %d ビットに合わない (パレットは 4 ビットで 16 色、8 ビットで 256 色)\n",
    "--colours %d does not fit %d bits a pixel (a palette holds 16 colours at 4 bits, 256 at 8)\n")

TOVIX_TEXT(cannotRead, P, false, u8"%s: 読めない\n", "%s: cannot read it\n")
TOVIX_TEXT(unknownFormat, P, false, u8"%s: PNG でも BMP でも TIFF でもない\n", "%s: not a PNG, BMP or TIFF picture\n")
TOVIX_TEXT(truncated, P, false, u8"%s: %s ファイルが画素の終わる前に終わっている\n",
    "%s: the %s file ends before its pixels do\n")
TOVIX_TEXT(damaged, P, false, u8"%s: 壊れた %s ファイル (%s)\n", "%s: a damaged %s file (%s)\n")
TOVIX_TEXT(unsupported, P, false, u8"%s: ここでは読まない種類の %s ファイル: %s\n",
    "%s: a %s file of a kind not read here: %s\n")
TOVIX_TEXT(tooLarge, P, false, u8"%s: 一辺が 16383 画素より大きく、PIC 画像にならない\n",
    "%s: larger than 16383 pixels a side, which a PIC picture cannot be\n")
TOVIX_TEXT(noMemory, P, false, u8"%s: メモリが足りない\n", "%s: not enough memory\n")
TOVIX_TEXT(commentNotSjis, P, false, u8"%s: コメントの '%s' (U+%04lX) は Shift-JIS にない\n",
    "%s: the comment holds '%s' (U+%04lX), which Shift-JIS cannot hold\n")
TOVIX_TEXT(authorNotSjis, P, false, u8"%s: 作者の '%s' (U+%04lX) は Shift-JIS にない\n",
    "%s: the author holds '%s' (U+%04lX), which Shift-JIS cannot hold\n")
TOVIX_TEXT(commentNotUtf8, P, false, u8"%s: コメントが UTF-8 でない\n", "%s: the comment is not UTF-8\n")
TOVIX_TEXT(authorNotUtf8, P, false, u8"%s: 作者が UTF-8 でない\n", "%s: the author is not UTF-8\n")
TOVIX_TEXT(chunkDropped, P, false, u8"%s: 壊れた %s チャンクを読み飛ばした\n", "%s: a damaged %s chunk was left out\n")

TOVIX_TEXT(depthNotOnMachine, P, false, u8"%s: %s 機には %d ビットの画像がない (あるのは %s ビット)\n",
    "%s: the %s machine has no %d-bit pictures (it has %s bits)\n")
TOVIX_TEXT(tooManyColours, P, false, u8"%s: %ld 色あり、%d ビットのパレットに入る数 (%ld) より多い (--exact なしなら減色する)\n",
    "%s: %ld colours, more than a %d-bit palette holds (%ld; without --exact a palette is chosen)\n")
TOVIX_TEXT(finerThanDepth, P, false,
    u8"%s: 色 #%02X%02X%02X (%d,%d の画素) は %d ビットの %s 機で表せるより細かい (--exact なしなら最も近い色にする)\n",
    "%s: the colour #%02X%02X%02X at %d,%d is finer than %d bits hold on %s (without --exact it becomes the "
    "nearest)\n")
TOVIX_TEXT(finerThan8Bits, P, false, u8"%s: 成分が 8 ビットより細かい色がある (--exact なしなら丸める)\n",
    "%s: colours of more than 8 bits a component (without --exact they are rounded)\n")
TOVIX_TEXT(partlyTransparent, P, false, u8"%s: %d,%d の画素は半透明で、PIC 画像には入らない (--exact なしなら背景に重ねる)\n",
    "%s: the pixel at %d,%d is partly transparent, which a PIC picture cannot hold (without --exact it is laid "
    "over the background)\n")
TOVIX_TEXT(transparentColour, P, false,
    u8"%s: 色 #%02X%02X%02X (%d,%d の画素) は %d ビットでは透明色 0 になる (--exact なしなら最も近いほかの色にする)\n",
    "%s: the colour #%02X%02X%02X at %d,%d would be the transparent colour 0 at %d bits (without --exact it takes "
    "the nearest other)\n")
// Notes: what the default fitting changed, on standard error.
TOVIX_TEXT(roundedNote, P, false, u8"%s: %d ビットの %s 機で表せない色を、表せる最も近い色にした (--exact なら断る)\n",
    "%s: colours finer than %d bits hold on %s became the nearest it shows (--exact refuses them)\n")
TOVIX_TEXT(quantisedNote, P, false, u8"%s: %ld 色を %d ビットのパレットの %d 色にした\n",
    "%s: %ld colours were reduced to a %d-bit palette of %d\n")
TOVIX_TEXT(compositedNote, P, false, u8"%s: 半透明の画素 %ld 個を #%02X%02X%02X に重ねた\n",
    "%s: partly transparent pixels (%ld) were laid over #%02X%02X%02X\n")
TOVIX_TEXT(movedOffZeroNote, P, false, u8"%s: 透明色 0 になる不透明な画素 %ld 個を、最も近いほかの色にした\n",
    "%s: opaque pixels that would be the transparent colour 0 (%ld) took the nearest other colour\n")
TOVIX_TEXT(badSize, P, false, u8"%s: PIC 画像の一辺は 1 から 16383 画素\n", "%s: a PIC picture has 1 to 16383 pixels a side\n")
TOVIX_TEXT(aspectNotOnMachine, P, false,
    u8"%s: x68k の画像は縦横比 %d:%d を表せない (表せるのは 13:9、32:25、1:1 と、それぞれの高さを 2 倍にしたもの。"
    u8"--machine generic ならどれでも表せる)\n",
    "%s: x68k pictures cannot tell the aspect %d:%d (they tell 13:9, 32:25 and 1:1, and each with twice the "
    "height; --machine generic holds any)\n")
TOVIX_TEXT(aspectTooLarge, P, false, u8"%s: 縦横比 %d:%d はヘッダに入らない (どちらも 1 から 255)\n",
    "%s: the aspect %d:%d does not fit the header (1 to 255 each)\n")
TOVIX_TEXT(positionTooLarge, P, false, u8"%s: 位置 %d,%d は %s 機の画像に入らない (どちらも 0 から %d)\n",
    "%s: the position %d,%d does not fit a %s picture (0 to %d each)\n")
TOVIX_TEXT(authorTooLong, P, false, u8"%s: 作者は Shift-JIS で %zu バイトになり、PIC に入る 18 バイトより長い\n",
    "%s: the author takes %zu bytes in Shift-JIS, more than the 18 a PIC keeps\n")
TOVIX_TEXT(authorBadCharacter, P, false, u8"%s: 作者に '/' は入れられない\n", "%s: the author cannot hold '/'\n")
TOVIX_TEXT(commentTooLong, P, false, u8"%s: コメントが PIC に入る 4094 バイトより長い\n",
    "%s: the comment takes more than the 4094 bytes a PIC keeps\n")
TOVIX_TEXT(commentBadCharacter, P, false, u8"%s: コメントにはバイト 0x1A とゼロのバイトを入れられない\n",
    "%s: the comment cannot hold the byte 0x1A or a zero byte\n")
TOVIX_TEXT(outputIsInput, P, false, u8"%s: 出力 %s は入力そのもの\n", "%s: the output %s is the input itself\n")
TOVIX_TEXT(outputExists, P, false, u8"%s: %s はもうある (--force で置き換え、古いものは %s に残す)\n",
    "%s: %s exists already (--force replaces it, keeping the old one as %s)\n")
TOVIX_TEXT(cannotWrite, P, false, u8"%s に書けない\n", "cannot write %s\n")
TOVIX_TEXT(writeFailed, P, false, u8"出力の書き込みに失敗した\n", "writing the output failed\n")
}  // namespace encode

#undef TOVIX_TEXT

// Pointers to the texts above, for code that goes through them without knowing their names.
// TOVIX_TEXT does not enter a text here: an entry is written by hand, so a new text is reached
// through this array only once its address is added, and a text that is removed or renamed must be
// changed here too or the file no longer compiles. The encode:: prefix is needed because some
// names exist twice: &help and &encode::help are two different entries, and without the prefix the
// second would silently be the first again.
const Text* const all[] = {
    &usage, &help, &version, &unknownFormat, &aspectTooLarge, &badOption, &aborted, &noMatch, &noPatternMatch,
    &noSuchFolder, &outputNameIsFolder, &outputNameAndFolder, &jobsOnScreen, &progress, &summary,
    &conversion, &widening, &dither, &badAspect, &sizeLine, &tiffResolution, &bmpResolution, &pngResolution,
    &commentLine,
    &nameLine, &noMemory, &cannotOpen, &nameTooLong, &writeError, &notPic, &badHeader, &paletteTooWide, &unknownType,
    &mmHeaderTrace, &mmTokenTrace, &mmKeysTrace, &mmNoMemory, &readError, &readPastEnd, &cacheHitTrace,
    &p4Trace, &p8Trace, &p12Trace, &p15Trace, &p16Trace, &p24Trace, &pmacTrace, &p8vaTrace, &depth32,
    &badDepth, &decodeNoMemory, &partialDecode, &firstLength, &lengthTrace, &changePointTrace,
    &chainedPixelTrace, &lineCount, &lineCountTrace, &chainEndTrace, &chainStepTrace, &tiffOddWidth,
    &tiffHeader, &bmpSeekError,
    &encode::help, &encode::version, &encode::tryHelp, &encode::noInput, &encode::unknownOption,
    &encode::missingArgument, &encode::badMachine, &encode::badDepth, &encode::badAspect, &encode::badPosition,
    &encode::outputForOne, &encode::badColours, &encode::badBackground, &encode::coloursBeyondDepth,
    &encode::cannotRead, &encode::unknownFormat, &encode::truncated, &encode::damaged,
    &encode::unsupported, &encode::tooLarge, &encode::noMemory, &encode::commentNotSjis,
    &encode::authorNotSjis, &encode::commentNotUtf8, &encode::authorNotUtf8, &encode::chunkDropped, &encode::depthNotOnMachine,
    &encode::tooManyColours, &encode::finerThanDepth, &encode::finerThan8Bits, &encode::partlyTransparent,
    &encode::transparentColour, &encode::roundedNote, &encode::quantisedNote, &encode::compositedNote,
    &encode::movedOffZeroNote, &encode::badSize,
    &encode::aspectNotOnMachine, &encode::aspectTooLarge, &encode::positionTooLarge, &encode::authorTooLong,
    &encode::authorBadCharacter, &encode::commentTooLong, &encode::commentBadCharacter, &encode::outputIsInput, &encode::outputExists,
    &encode::cannotWrite, &encode::writeFailed,
};
// The number of entries, worked out from the array's size so that it follows when entries are
// added or removed: three pointers of 8 bytes would give 24 / 8 = 3. This works only here, where
// the initialiser gives the array its length; on a plain pointer to the entries the same division
// would yield 1. The array has no closing nullptr, so a loop over it must stop at this count.
const int allCount = sizeof all / sizeof all[0];

}  // namespace msg
