// Every text the program prints, in one place: written here in UTF-8 so that it reads
// as it is shown, converted at compile time to the Shift-JIS bytes that are printed.
#include "base/messages.h"

#include "base/sjis.h"

namespace msg {
namespace {

// Command line and batch loop.
constexpr auto usageText = toSjis(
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
    u8"\n");
constexpr auto unknownFormatText = toSjis(u8"知らないフォーマットだ\n");      // no such format
constexpr auto aspectTooLargeText = toSjis(u8"アスペクト比の値が大きすぎる\n");  // aspect value too large
constexpr auto badOptionText = toSjis(u8"オプション指定がおかしい[ -%s ]\n");  // bad option
constexpr auto abortedText = toSjis(u8"Abort.\n");                              // interrupted

// Conversion driver and header report.
constexpr auto conversionText = toSjis(u8"[PIC->%-3s] %s -> %s\n");  // one conversion
constexpr auto wideningText = toSjis(                                   // X68K aspect: width (N+1)/N, a -> b dots
    u8"           ｱｽﾍﾟｸﾄ比がX68Kな画像なので横幅を %d/%d 倍(横幅:%d->%dﾄﾞｯﾄ)\n");
constexpr auto ditherText = toSjis(u8"           %dﾋﾞｯﾄ色に減色(ディザ)\n");   // reduced to N-bit colour by dither
constexpr auto badFormatNumberText = toSjis(u8"PRGERR:出力ﾌｫｰﾏｯﾄ番号がおかしい\n");  // internal: bad format number
constexpr auto badAspectText = toSjis(u8"アスペクト比がおかしい\n");  // aspect ratio is wrong
constexpr auto sizeLineText = toSjis(                                   // size, colour bits, aspect, type, area
    u8"           ｻｲｽﾞ%4d*%-4d %2dﾋﾞｯﾄ色  Aspect=%d:%-2d Type=%02x  (%d,%d)-(%d,%d)\n");
constexpr auto tiffResolutionText = toSjis(u8"           TIFF解像度(横,縦)=(%lddpi,%lddpi)\n");  // TIFF resolution
constexpr auto bmpResolutionText = toSjis(u8"           BMP 解像度(横,縦)=(%lddpm,%lddpm)\n");  // BMP resolution
constexpr auto commentLineText = toSjis(u8"           ｺﾒﾝﾄ:%s\n");  // comment
constexpr auto nameLineText = toSjis(u8"%s\n");                    // the file name in -i mode

// File and memory services.
constexpr auto noMemoryText = toSjis(u8"必要なメモリ(%d*%d)を確保できないよお(T^T)\n");  // cannot get count*size bytes
constexpr auto cannotOpenText = toSjis(u8"%s をオープンできないよお(T^T)\n");             // cannot open the file
constexpr auto writeErrorText = toSjis(u8"ファイル書き込みでエラー\n");                    // error writing the file

// PIC header and comment.
constexpr auto notPicText = toSjis(u8"ファイルの先頭(ID)が'PIC'でない\n");  // the file does not begin with 'PIC'
constexpr auto badHeaderText = toSjis(u8"PICヘッダがおかしい\n");           // the PIC header is wrong
constexpr auto paletteTooWideText = toSjis(                                  // palette component wider than 8 bits
    u8"このパレットには対応していません(パレット１つのサイズが8ビット以上あります)\n");
constexpr auto unknownTypeText = toSjis(u8"このプログラムのしらない、PIC-TYPEです\n");  // unknown machine type
constexpr auto mmHeaderTraceText = toSjis(u8"/MM形式ヘッダ\n");                         // trace: /MM/ header
constexpr auto mmTokenTraceText = toSjis(u8"/%s\n");                                    // trace: one key
constexpr auto mmKeysTraceText = toSjis(u8"  xs=%d xf=%d my=%d mk=%d mhy=%d ms=%d\n");  // trace: key values
constexpr auto mmNoMemoryText = toSjis(u8"メモリが足りないよン\n");                     // not enough memory

// Input buffer and bit reader.
constexpr auto readErrorText = toSjis(u8"読み込みでエラー発生？\n");                     // a read error happened?
constexpr auto readPastEndText = toSjis(u8"ファイルサイズ以上に読込もうとした...？！\n");  // read beyond the end

// Colour readers.
constexpr auto cacheHitTraceText = toSjis(u8"p[%06lx]\n");
constexpr auto p4TraceText = toSjis(u8"p4[%06lx]\n");
constexpr auto p8TraceText = toSjis(u8"p8[%06lx]\n");
constexpr auto p12TraceText = toSjis(u8"P12[%06lx]\n");
constexpr auto p15TraceText = toSjis(u8"P15[%06lx]\n");
constexpr auto p16TraceText = toSjis(u8"P16[%06lx]\n");
constexpr auto p24TraceText = toSjis(u8"P24[%06lx]\n");
constexpr auto pmacTraceText = toSjis(u8"Pmac[%06lx]\n");
constexpr auto p8vaTraceText = toSjis(u8"P8va[%06lx]\n");
constexpr auto depth32Text = toSjis(  // 32-bit colour was never specified
    u8"このプログラム作成時には、32bit色は仕様が決定していないので存在していません\n");
constexpr auto badDepthText = toSjis(u8"4,8,12,15,16,24,32ビット色以外のPICはないはずです\n");  // no such depth

// Picture reconstruction.
constexpr auto decodeNoMemoryText = toSjis(u8"変換に必要なメモリを確保できなかったよお\n");  // no memory to convert
constexpr auto partialDecodeText = toSjis(                                                  // only the top N lines
    u8"メモリが足りないので%d行分だけ変換してみますけど...\n");
constexpr auto firstLengthText = toSjis(u8"一番最初の'次の変化点までの長さ'が1でない(%d)\n");  // first length is not 1
constexpr auto lengthTraceText = toSjis(u8"len=%ld\n");
constexpr auto changePointTraceText = toSjis(u8"col=%06lx\nlen=%ld\n");
constexpr auto chainedPixelTraceText = toSjis(u8"q[%06lx] (%d,%d)\n");
constexpr auto lineCountText = toSjis(u8"[%d]\r");
constexpr auto lineCountTraceText = toSjis(u8"[%d]\n");
constexpr auto chainEndTraceText = toSjis(u8"\nchainLine %d\n");
constexpr auto chainStepTraceText = toSjis(u8"-(%d,%d)");

// Writers.
constexpr auto tiffOddWidthText = toSjis(  // 16-colour TIFF with odd width: width forced even
    u8"16色TIFFで横幅が奇数なので誤変換します(横幅を強制的に偶数化)\n");
constexpr auto tiffHeaderText = toSjis(u8"PRGERR:TIFF-HEADER\n");  // internal: directory overran its area
constexpr auto bmpSeekErrorText = toSjis(u8"BMP出力で書込みエラー\n");  // write error in BMP output

}  // namespace

const char* const usage = usageText.bytes;
const char* const unknownFormat = unknownFormatText.bytes;
const char* const aspectTooLarge = aspectTooLargeText.bytes;
const char* const badOption = badOptionText.bytes;
const char* const aborted = abortedText.bytes;
const char* const conversion = conversionText.bytes;
const char* const widening = wideningText.bytes;
const char* const dither = ditherText.bytes;
const char* const badFormatNumber = badFormatNumberText.bytes;
const char* const badAspect = badAspectText.bytes;
const char* const sizeLine = sizeLineText.bytes;
const char* const tiffResolution = tiffResolutionText.bytes;
const char* const bmpResolution = bmpResolutionText.bytes;
const char* const commentLine = commentLineText.bytes;
const char* const nameLine = nameLineText.bytes;
const char* const noMemory = noMemoryText.bytes;
const char* const cannotOpen = cannotOpenText.bytes;
const char* const writeError = writeErrorText.bytes;
const char* const notPic = notPicText.bytes;
const char* const badHeader = badHeaderText.bytes;
const char* const paletteTooWide = paletteTooWideText.bytes;
const char* const unknownType = unknownTypeText.bytes;
const char* const mmHeaderTrace = mmHeaderTraceText.bytes;
const char* const mmTokenTrace = mmTokenTraceText.bytes;
const char* const mmKeysTrace = mmKeysTraceText.bytes;
const char* const mmNoMemory = mmNoMemoryText.bytes;
const char* const readError = readErrorText.bytes;
const char* const readPastEnd = readPastEndText.bytes;
const char* const cacheHitTrace = cacheHitTraceText.bytes;
const char* const p4Trace = p4TraceText.bytes;
const char* const p8Trace = p8TraceText.bytes;
const char* const p12Trace = p12TraceText.bytes;
const char* const p15Trace = p15TraceText.bytes;
const char* const p16Trace = p16TraceText.bytes;
const char* const p24Trace = p24TraceText.bytes;
const char* const pmacTrace = pmacTraceText.bytes;
const char* const p8vaTrace = p8vaTraceText.bytes;
const char* const depth32 = depth32Text.bytes;
const char* const badDepth = badDepthText.bytes;
const char* const decodeNoMemory = decodeNoMemoryText.bytes;
const char* const partialDecode = partialDecodeText.bytes;
const char* const firstLength = firstLengthText.bytes;
const char* const lengthTrace = lengthTraceText.bytes;
const char* const changePointTrace = changePointTraceText.bytes;
const char* const chainedPixelTrace = chainedPixelTraceText.bytes;
const char* const lineCount = lineCountText.bytes;
const char* const lineCountTrace = lineCountTraceText.bytes;
const char* const chainEndTrace = chainEndTraceText.bytes;
const char* const chainStepTrace = chainStepTraceText.bytes;
const char* const tiffOddWidth = tiffOddWidthText.bytes;
const char* const tiffHeader = tiffHeaderText.bytes;
const char* const bmpSeekError = bmpSeekErrorText.bytes;

}  // namespace msg
