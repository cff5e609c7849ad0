// Every text the program prints, in one place: the Japanese written here in UTF-8
// so that it reads as it is shown and converted at compile time to the Shift-JIS
// bytes that are printed in the C locale, and the English beside it.
#include "base/messages.h"

#include "base/sjis.h"

namespace msg {
namespace {

constexpr TextKind R = TextKind::report;
constexpr TextKind P = TextKind::problem;

// The usage in English, for --help and for every usage when localised.
constexpr const char* kEnglishHelp =
    "Usage: tovix [.FMT] [OPTION]... PICTURE...\n"
    "Convert PIC pictures (Sharp X68000 and others) to TIFF, BMP, raw RGB, Q0, PMT,\n"
    "PMY or DJP files, or show them on an emulated PC-9801 screen.\n"
    "\n"
    "Output format (default .q0):\n"
    "  .tif .bmp .rgb .q0 .pmt .pmy .djp\n"
    "Options:\n"
    "  -o<FILE>      write the output to FILE (the first picture only)\n"
    "  -i            show the headers only\n"
    "  -ipr, -fal    with .rgb and .q0, write an .IPR (or .FAL) info file\n"
    "  -ti, -tm      with .tif, Intel (II) or Motorola (MM) byte order\n"
    "  -a[M:N]       take the pixel aspect as M:N (1:1 without numbers)\n"
    "  -mm           keep the /MM/ header of the comment in PMT and PMY files\n"
    "  -m<N>[:M]     reduce colours by ordered dither: -m3 8, -m4 16, -m8 256 colours;\n"
    "                M: 0 the 8x8 pattern (default), 1 to 4 the 4x4 patterns\n"
    "  -d, -d-       give the output the input's date (default) / do not\n"
    "  -x[N]         widen pictures with wide pixels by (N+1)/N (N 1 to 5, default 3)\n"
    "  -98           show the pictures on the PC-9801 screen (implies -x4)\n"
    "  -k            with -98, wait for a key after each picture (ESC stop, CR next,\n"
    "                space or TAB the other bank, T text on/off)\n"
    "  --keep-going  go on with the other pictures when one cannot be converted\n"
    "  -h, --help    show this help\n"
    "  --version     show the version and the licence\n"
    "\n"
    "Names may hold the wildcards *, ? and [...] (quote them for the shell); a name\n"
    "without extension gets .pic. Outputs are written beside their pictures.\n";

}  // namespace

// One text: its name, where it goes, whether it follows the picture's name, the
// Japanese and the English.
#define TOVIX_TEXT(name, kind, namesPicture, japanese, english)                              \
    namespace {                                                                               \
    constexpr auto name##Sjis = toSjis(japanese);                                             \
    }                                                                                         \
    const Text name{name##Sjis.bytes, reinterpret_cast<const char*>(japanese), english, kind, \
                    namesPicture};

// Command line and batch loop.
TOVIX_TEXT(usage, R, false,
    u8"Tovix v0.82    PIC -> 無圧縮 BMP,TIFF,RGB,Q0 コンバータ\n"
    u8"usage: Tovix [.FMT] [-opts] picfile(s)[.pic]\n"
    u8" .FMT       出力フォーマット指定 .tif .bmp .rgb .q0 .djp .pmt\n"
    u8" -o<FILE>   出力ファイルを FILE にする（１ファイルのみ）\n"
    u8" -i         ヘッダ情報のみ表示\n"
    u8" -ipr       RGB,Q0 出力で一緒に生成する情報ﾌｧｲﾙを.FALでなく .IPRにする\n"
    u8" -ti        .TIF 指定時、インテル(II)なTIFFで出力\n"
    u8" -tm        .TIF 指定時、モトローラ(MM)なTIFFで出力\n"
    u8" -a[M:N]    入力したPICのｱｽﾍﾟｸﾄ比を強制的に M:N とする\n"
    u8" -mm        コメントから MM ヘッダを取り除かないようにする\n"
    u8" -m<N>[:M]  ﾃﾞｨｻﾞで減色. -m3:8色(16色)  -m4:16色  -m8:256色\n"
    u8"            M:ﾃﾞｨｻﾞ･ﾊﾟﾀｰﾝを別のものに変更(0=8x8 他は4x4)\n"
    u8" -d[-]      入力ファイルの日付も複写. -d- で日付の複写を禁止\n"
    u8" -x[N]      X68Kなｱｽﾍﾟｸﾄ比のとき, 横幅を(N+1)/N 倍する. N:2～5 (省略 3)\n"
    u8" -98        PC9801 のVRAMに表示(手抜き:-) 同時に-x4を指定したことになる.\n"
    u8" -k         PC9801表示(-98)のとき、表示ごとにキー入力待ち\n"
    u8"            ESC:中止 CR:次 SPC,TAB:画面表裏切換 T,t:ﾃｷｽﾄ on/off\n"
    u8"\n"
    u8"picfileを入力してpicを .FMT で指定したフォーマットにして出力します\n"
    u8"ファイル名は複数指定できます(-f無指定時）\n"
    u8"デフォルトで .q0(q0出力) -d(日付複写) オプションが設定されています\n"
    u8"\n",
    kEnglishHelp)
TOVIX_TEXT(help, R, false,
    u8"Tovix v0.82    PIC -> 無圧縮 BMP,TIFF,RGB,Q0 コンバータ\n"
    u8"usage: Tovix [.FMT] [-opts] picfile(s)[.pic]\n"
    u8" .FMT       出力フォーマット指定 .tif .bmp .rgb .q0 .djp .pmt .pmy\n"
    u8" -o<FILE>   出力ファイルを FILE にする（１ファイルのみ）\n"
    u8" -i         ヘッダ情報のみ表示\n"
    u8" -ipr       RGB,Q0 出力で一緒に生成する情報ﾌｧｲﾙを.FALでなく .IPRにする\n"
    u8" -ti        .TIF 指定時、インテル(II)なTIFFで出力\n"
    u8" -tm        .TIF 指定時、モトローラ(MM)なTIFFで出力\n"
    u8" -a[M:N]    入力したPICのｱｽﾍﾟｸﾄ比を強制的に M:N とする\n"
    u8" -mm        コメントから MM ヘッダを取り除かないようにする\n"
    u8" -m<N>[:M]  ﾃﾞｨｻﾞで減色. -m3:8色(16色)  -m4:16色  -m8:256色\n"
    u8"            M:ﾃﾞｨｻﾞ･ﾊﾟﾀｰﾝを別のものに変更(0=8x8 他は4x4)\n"
    u8" -d[-]      入力ファイルの日付も複写. -d- で日付の複写を禁止\n"
    u8" -x[N]      X68Kなｱｽﾍﾟｸﾄ比のとき, 横幅を(N+1)/N 倍する. N:1～5 (省略 3)\n"
    u8" -98        PC9801 のVRAMに表示(手抜き:-) 同時に-x4を指定したことになる.\n"
    u8" -k         PC9801表示(-98)のとき、表示ごとにキー入力待ち\n"
    u8"            ESC:中止 CR:次 SPC,TAB:画面表裏切換 T,t:ﾃｷｽﾄ on/off\n"
    u8" --keep-going  変換できない画像があっても残りの画像を変換する\n"
    u8" -h, --help    この説明を表示する\n"
    u8" --version     版と使用許諾を表示する\n"
    u8"\n"
    u8"picfileを入力してpicを .FMT で指定したフォーマットにして出力します\n"
    u8"ファイル名は複数指定できます(-f無指定時）\n"
    u8"デフォルトで .q0(q0出力) -d(日付複写) オプションが設定されています\n"
    u8"\n",
    kEnglishHelp)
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
TOVIX_TEXT(commentLine, R, false, u8"           ｺﾒﾝﾄ:%s\n", "           comment: %s\n")  // comment
TOVIX_TEXT(nameLine, R, false, u8"%s\n", "%s\n")  // the file name in -i mode

// File and memory services.
TOVIX_TEXT(noMemory, P, true, u8"必要なメモリ(%d*%d)を確保できないよお(T^T)\n",  // cannot get count*size bytes
    "cannot get the memory needed (%d*%d bytes)\n")
TOVIX_TEXT(cannotOpen, P, false, u8"%s をオープンできないよお(T^T)\n",  // cannot open the file
    "%s: cannot be opened or made\n")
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
TOVIX_TEXT(depth32, P, true,  // 32-bit colour was never specified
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

#undef TOVIX_TEXT

const Text* const all[] = {
    &usage, &help, &version, &unknownFormat, &aspectTooLarge, &badOption, &aborted, &noMatch, &summary,
    &conversion, &widening, &dither, &badAspect, &sizeLine, &tiffResolution, &bmpResolution, &commentLine,
    &nameLine, &noMemory, &cannotOpen, &writeError, &notPic, &badHeader, &paletteTooWide, &unknownType,
    &mmHeaderTrace, &mmTokenTrace, &mmKeysTrace, &mmNoMemory, &readError, &readPastEnd, &cacheHitTrace,
    &p4Trace, &p8Trace, &p12Trace, &p15Trace, &p16Trace, &p24Trace, &pmacTrace, &p8vaTrace, &depth32,
    &badDepth, &decodeNoMemory, &partialDecode, &firstLength, &lengthTrace, &changePointTrace,
    &chainedPixelTrace, &lineCount, &lineCountTrace, &chainEndTrace, &chainStepTrace, &tiffOddWidth,
    &tiffHeader, &bmpSeekError,
};
const int allCount = sizeof all / sizeof all[0];

}  // namespace msg
