// The program's texts in Japanese, its own language, written in UTF-8 so that they
// read as they are shown; messages.cpp converts each at compile time to the
// Shift-JIS bytes that the C and POSIX locales print. This is the list of the texts:
// each entry names a text, says where it goes (R a report on standard output, P a
// problem on standard error after "tovix: ", H a hint on standard error as it
// stands) and whether, localised, it follows the name of the picture it is about,
// and has its gloss above it: what it says, in quotes where it is a translation,
// and when it is printed. tovix-encode's texts are the TOVIX_ENCODE_TEXT entries
// (msg::encode), which never name a picture. messages_english.h holds the English
// of every entry, under the same name and in the same order; a text that reads the
// same in every language is in messages_common.h instead.
//
// Not a header of its own: messages.h and messages.cpp include it with TOVIX_TEXT
// and TOVIX_ENCODE_TEXT defined as each of them needs.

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
#define TOVIX_USAGE_DISPLAY \
    u8" -98        PC9801 のVRAMに表示(手抜き:-) 同時に-x4を指定したことになる.\n" \
    u8" -k         PC9801表示(-98)のとき、表示ごとにキー入力待ち\n" \
    u8"            ESC:中止 CR:次 SPC,TAB:画面表裏切換 T,t:ﾃｷｽﾄ on/off\n"
#define TOVIX_USAGE_CLOSING \
    u8"\n" \
    u8"picfileを入力してpicを .FMT で指定したフォーマットにして出力します\n" \
    u8"ファイル名は複数指定できます(-f無指定時）\n" \
    u8"デフォルトで .q0(q0出力) -d(日付複写) オプションが設定されています\n" \
    u8"\n"

// --- The command line and the batch loop ---------------------------------------------
// The usage of the C and POSIX locales: for -?, - or no arguments.
TOVIX_TEXT(usage, R, false,
    u8"Tovix v" TOVIX_PROGRAM_VERSION u8"    PIC -> 無圧縮 BMP,TIFF,RGB,Q0 コンバータ\n"
    u8"usage: Tovix [.FMT] [-opts] picfile(s)[.pic]\n"
    u8" .FMT       出力フォーマット指定 .tif .bmp .rgb .q0 .djp .pmt\n"
    TOVIX_USAGE_OPTIONS
    u8" -x[N]      X68Kなｱｽﾍﾟｸﾄ比のとき, 横幅を(N+1)/N 倍する. N:2～5 (省略 3)\n"
    TOVIX_USAGE_DISPLAY
    TOVIX_USAGE_CLOSING)
// The usage with every option: --help and -h, and every usage when localised.
TOVIX_TEXT(help, R, false,
    u8"Tovix v" TOVIX_PROGRAM_VERSION u8"    PIC -> PNG,無圧縮 BMP,TIFF,RGB,Q0 コンバータ\n"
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
    TOVIX_USAGE_CLOSING)
// --version: the version and the licence.
TOVIX_TEXT(version, R, false, u8"tovix " TOVIX_PROGRAM_VERSION u8"\n使用許諾: MIT (LICENSE を参照)。無保証です。\n")
// "A format I do not know": a .FMT the program does not write.
TOVIX_TEXT(unknownFormat, P, false, u8"知らないフォーマットだ\n")
// "The aspect value is too large": -aM:N with a number over 255.
TOVIX_TEXT(aspectTooLarge, P, false, u8"アスペクト比の値が大きすぎる\n")
// "The option is wrong [ -X ]": an option the program does not know.
TOVIX_TEXT(badOption, P, false, u8"オプション指定がおかしい[ -%s ]\n")
// The stop signal (Ctrl-C, a hang-up) in the middle of a run.
TOVIX_TEXT(aborted, P, false, u8"Abort.\n")
// "No file matches NAME": a name without wildcards that names no file (localised only).
TOVIX_TEXT(noMatch, P, false, u8"%s に合うファイルがない\n")
// "No file matches PATTERN": a pattern that matches no file (localised only).
TOVIX_TEXT(noPatternMatch, P, false, u8"%s に合うファイルがない\n")
// "There is no folder NAME": a --recursive folder that is not there (localised only).
TOVIX_TEXT(noSuchFolder, P, false, u8"%s というフォルダがない\n")
// "-oNAME is the name of a folder (into a folder, --output-dir=NAME)": an -o name that ends in a
// separator.
TOVIX_TEXT(outputNameIsFolder, P, false, u8"-o%s はフォルダの名前だ(フォルダの中へは --output-dir=%s で出力する)\n")
// "-o and --output-dir cannot be used together".
TOVIX_TEXT(outputNameAndFolder, P, false, u8"-o と --output-dir は一緒に使えない\n")
// "--jobs cannot be used with -98 or -k (the screen shows one picture at a time)".
TOVIX_TEXT(jobsOnScreen, P, false, u8"--jobs は -98 や -k と一緒に使えない(画面に出す画像は一度に一枚)\n")
// "N converted, M failed": the end of a batch with --keep-going (and of every localised batch).
TOVIX_TEXT(summary, R, false, u8"%d枚を変換、%d枚は失敗\n")

// --- The conversion driver and the header report -------------------------------------
// "Wide X68000 pixels, so the width is times N/M (width: A -> B dots)": a picture widened (-x).
TOVIX_TEXT(widening, R, false, u8"           ｱｽﾍﾟｸﾄ比がX68Kな画像なので横幅を %d/%d 倍(横幅:%d->%dﾄﾞｯﾄ)\n")
// "Reduced to N-bit colour (dither)": -m.
TOVIX_TEXT(dither, R, false, u8"           %dﾋﾞｯﾄ色に減色(ディザ)\n")
// "The aspect ratio is wrong": the picture's aspect cannot be used, and 1:1 is taken.
TOVIX_TEXT(badAspect, P, true, u8"アスペクト比がおかしい\n")
// The header report: size, colour bits, aspect, machine type and the area on the screen.
TOVIX_TEXT(sizeLine, R, false, u8"           ｻｲｽﾞ%4d*%-4d %2dﾋﾞｯﾄ色  Aspect=%d:%-2d Type=%02x  (%d,%d)-(%d,%d)\n")
// "TIFF resolution (x, y)" in dots an inch: the report of a TIFF output.
TOVIX_TEXT(tiffResolution, R, false, u8"           TIFF解像度(横,縦)=(%lddpi,%lddpi)\n")
// "BMP resolution (x, y)" in dots a metre: the report of a BMP output.
TOVIX_TEXT(bmpResolution, R, false, u8"           BMP 解像度(横,縦)=(%lddpm,%lddpm)\n")
// "PNG resolution (x, y)" in dots a metre (pHYs): the report of a PNG output.
TOVIX_TEXT(pngResolution, R, false, u8"           PNG 解像度(横,縦)=(%lddpm,%lddpm)\n")
// "Comment:": the picture's comment in the header report.
TOVIX_TEXT(commentLine, R, false, u8"           ｺﾒﾝﾄ:%s\n")

// --- Archives (the picture's name is the member's: ARCHIVE!/PATH) --------------------
// "A name that points outside the archive, so it is not converted": a member whose output would
// leave the archive's folder.
TOVIX_TEXT(archiveMemberOutside, P, true, u8"書庫の外を指す名前なので変換しない\n")
// "A file in the archive is too large (N bytes)": a member over the size limit.
TOVIX_TEXT(archiveMemberTooLarge, P, true, u8"書庫の中のファイルが大きすぎる(%lldバイト)\n")
// "The archive is damaged or cut short": what follows is not read.
TOVIX_TEXT(archiveDamaged, P, true, u8"書庫が壊れているか途中で切れている\n")
// "The archive holds more than N files, so what follows is not read": over the member limit.
TOVIX_TEXT(archiveTooManyMembers, P, true, u8"書庫のファイルが%d個を超えるので、その先は読まない\n")
// "Reading an archive needs libarchive (libarchive.so.13)": an archive, and no libarchive.
TOVIX_TEXT(archivesUnavailable, P, true, u8"書庫を読むには libarchive (libarchive.so.13) が要る\n")
// "No PIC to convert in the archive": an archive (or a member pattern) without a PIC member.
TOVIX_TEXT(archiveNoPicture, P, true, u8"書庫の中に変換するPICがない\n")
// Disk images (the picture's name is the file's or folder's: IMAGE!/PATH): a file or
// folder passed over, an image that cannot be read.
// "A file's cluster chain loops, so it is not read": a FAT chain that comes back to itself.
TOVIX_TEXT(imageChainLoops, P, true, u8"クラスタのつながりが輪になっているので読まない\n")
// "The cluster chain leaves the disk, so it is not read": a chain past the volume, or into a free cluster.
TOVIX_TEXT(imageChainLeaves, P, true, u8"クラスタのつながりがディスクの外に出ているので読まない\n")
// "The size is past its clusters, so it is not read": a size past what the chain (or the volume) holds.
TOVIX_TEXT(imageSizePastEnd, P, true, u8"大きさがクラスタの分を超えているので読まない\n")
// "The clusters overlap another file's, so it is not read": clusters shared with another file or folder.
TOVIX_TEXT(imageCrossLinked, P, true, u8"クラスタがほかのファイルと重なっているので読まない\n")
// "The folder holds itself or a folder above it, so it is not read": a folder loop.
TOVIX_TEXT(imageHoldsItself, P, true, u8"フォルダが自分か上のフォルダを含んでいるので読まない\n")
// "The folder is deeper than N levels, so it is not read": folders nested past the limit.
TOVIX_TEXT(imageTooDeep, P, true, u8"フォルダが%d段より深いので読まない\n")
// "The disk holds more than N files, so what follows is not read": more entries than the limit.
TOVIX_TEXT(imageTooManyEntries, P, true, u8"ディスクのファイルが%d個を超えるので、その先は読まない\n")
// "The disk image has no Human68k or MS-DOS file system": an image (or partition) without a file system read here.
TOVIX_TEXT(imageNoFileSystem, P, true, u8"ディスクイメージにHuman68kやMS-DOSのファイルシステムがない\n")
// "The disk image in the archive is too large (N bytes)": an image in an archive over its limit.
TOVIX_TEXT(imageTooLarge, P, true, u8"書庫の中のディスクイメージが大きすぎる(%lldバイト)\n")
// "The disk image is cut short": an image whose bytes could not all be read.
TOVIX_TEXT(imageCut, P, true, u8"ディスクイメージが途中で切れている\n")
// "No PIC to convert in the disk image": an image (or a member pattern) without a PIC file.
TOVIX_TEXT(imageNoPicture, P, true, u8"ディスクイメージの中に変換するPICがない\n")

// --- Memory and files ----------------------------------------------------------------
// "Cannot get the memory needed (N*M) (T^T)": a block that the 64 KB rule or the system refused.
TOVIX_TEXT(noMemory, P, true, u8"必要なメモリ(%d*%d)を確保できないよお(T^T)\n")
// "Cannot open NAME (T^T)": a file that cannot be opened or made.
TOVIX_TEXT(cannotOpen, P, false, u8"%s をオープンできないよお(T^T)\n")
// "NAME: the name is too long": an output name the system cannot take (localised only; the C
// locale says cannotOpen).
TOVIX_TEXT(nameTooLong, P, false, u8"%s: 名前が長すぎる\n")
// "Error writing the file".
TOVIX_TEXT(writeError, P, false, u8"ファイル書き込みでエラー\n")

// --- The PIC header and comment ------------------------------------------------------
// "The beginning of the file (its ID) is not 'PIC'".
TOVIX_TEXT(notPic, P, true, u8"ファイルの先頭(ID)が'PIC'でない\n")
// "The PIC header is wrong": damaged, or the file ends inside it.
TOVIX_TEXT(badHeader, P, true, u8"PICヘッダがおかしい\n")
// "This palette is not supported (one palette entry is over 8 bits)".
TOVIX_TEXT(paletteTooWide, P, true, u8"このパレットには対応していません(パレット１つのサイズが8ビット以上あります)\n")
// "A PIC-TYPE this program does not know": an unknown machine type.
TOVIX_TEXT(unknownType, P, true, u8"このプログラムのしらない、PIC-TYPEです\n")
// Trace: the comment holds an /MM/ header.
TOVIX_TEXT(mmHeaderTrace, R, false, u8"/MM形式ヘッダ\n")
// "Not enough memory": no room for the keys of the /MM/ header.
TOVIX_TEXT(mmNoMemory, P, true, u8"メモリが足りないよン\n")

// --- The input and the bit reader ----------------------------------------------------
// "An error while reading?": the input cannot be read.
TOVIX_TEXT(readError, P, true, u8"読み込みでエラー発生？\n")
// "Tried to read beyond the size of the file...?!": the picture data ends before the picture.
TOVIX_TEXT(readPastEnd, P, true, u8"ファイルサイズ以上に読込もうとした...？！\n")

// --- The colour readers --------------------------------------------------------------
// "When this program was written 32-bit colour had no settled layout, so there are none": a 32-bit
// picture.
TOVIX_TEXT(depth32, P, true, u8"このプログラム作成時には、32bit色は仕様が決定していないので存在していません\n")
// "There should be no PIC but of 4, 8, 12, 15, 16, 24 or 32-bit colour": a depth PIC pictures do
// not have.
TOVIX_TEXT(badDepth, P, true, u8"4,8,12,15,16,24,32ビット色以外のPICはないはずです\n")

// --- The picture data ----------------------------------------------------------------
// "Could not get the memory the conversion needs".
TOVIX_TEXT(decodeNoMemory, P, true, u8"変換に必要なメモリを確保できなかったよお\n")
// "Not enough memory, so I will try converting only N lines...": the top N lines are converted.
TOVIX_TEXT(partialDecode, P, true, u8"メモリが足りないので%d行分だけ変換してみますけど...\n")
// "The very first 'length to the next change point' is not 1 (N)": damaged picture data.
TOVIX_TEXT(firstLength, P, true, u8"一番最初の'次の変化点までの長さ'が1でない(%d)\n")

// --- The writers ---------------------------------------------------------------------
// "A 16-colour TIFF of odd width converts wrongly (the width is forced even)": one column is
// added.
TOVIX_TEXT(tiffOddWidth, P, true, u8"16色TIFFで横幅が奇数なので誤変換します(横幅を強制的に偶数化)\n")
// "Program error: TIFF header": the TIFF directory overran its area (a fault of the writer).
TOVIX_TEXT(tiffHeader, P, false, u8"PRGERR:TIFF-HEADER\n")
// "Write error in the BMP output": its header could not be written at its place.
TOVIX_TEXT(bmpSeekError, P, false, u8"BMP出力で書込みエラー\n")

// --- tovix-encode's texts: its help and version --------------------------------------
// --help and -h.
TOVIX_ENCODE_TEXT(help, R,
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
    u8"書けない画像があったとき 1、コマンド行の誤りで 2 です。\n")
// --version, with the version.
TOVIX_ENCODE_TEXT(version, R, u8"tovix-encode (Tovix) " TOVIX_PROGRAM_VERSION u8"\n使用許諾: MIT (LICENSE を参照)。無保証です。\n")

// --- tovix-encode's command line -----------------------------------------------------
// After a wrong command line.
TOVIX_ENCODE_TEXT(tryHelp, H, u8"詳しくは 'tovix-encode --help' を見てください。\n")
// No input named.
TOVIX_ENCODE_TEXT(noInput, P, u8"入力の画像がない\n")
// An option it does not know.
TOVIX_ENCODE_TEXT(unknownOption, P, u8"知らないオプション '%s'\n")
// An option without its value.
TOVIX_ENCODE_TEXT(missingArgument, P, u8"オプション '%s' には値が要る\n")
// A --machine that is neither x68k nor generic.
TOVIX_ENCODE_TEXT(badMachine, P, u8"知らない機種 '%s' (x68k か generic)\n")
// A --depth that is no depth of PIC pictures.
TOVIX_ENCODE_TEXT(badDepth, P, u8"深さ '%s' は 4, 8, 12, 15, 16, 24 のどれでもない\n")
// An --aspect that is not M:N from 1 to 255.
TOVIX_ENCODE_TEXT(badAspect, P, u8"縦横比 '%s' が M:N (M と N は 1 から 255) でない\n")
// A --position that is not X,Y from 0 to 32767.
TOVIX_ENCODE_TEXT(badPosition, P, u8"位置 '%s' が X,Y (X と Y は 0 から 32767) でない\n")
// --output with more than one input.
TOVIX_ENCODE_TEXT(outputForOne, P, u8"--output の入力は一つだけで、%d 個ではない\n")
// A --colours that is not from 1 to 256.
TOVIX_ENCODE_TEXT(badColours, P, u8"色数 '%s' が 1 から 256 でない\n")
// A --background that is not #RRGGBB.
TOVIX_ENCODE_TEXT(badBackground, P, u8"背景 '%s' が #RRGGBB でない\n")
// A --colours larger than the palette of the depth holds.
TOVIX_ENCODE_TEXT(coloursBeyondDepth, P, u8"--colours %d は 1 画素 %d ビットに合わない (パレットは 4 ビットで 16 色、8 ビットで 256 色)\n")

// --- tovix-encode reading an input ---------------------------------------------------
// An input that cannot be read.
TOVIX_ENCODE_TEXT(cannotRead, P, u8"%s: 読めない\n")
// An input that is no PNG, BMP or TIFF picture.
TOVIX_ENCODE_TEXT(unknownFormat, P, u8"%s: PNG でも BMP でも TIFF でもない\n")
// An input that ends before its pixels do.
TOVIX_ENCODE_TEXT(truncated, P, u8"%s: %s ファイルが画素の終わる前に終わっている\n")
// A damaged input, with the reader's reason.
TOVIX_ENCODE_TEXT(damaged, P, u8"%s: 壊れた %s ファイル (%s)\n")
// An input of a kind not read, with the reason.
TOVIX_ENCODE_TEXT(unsupported, P, u8"%s: ここでは読まない種類の %s ファイル: %s\n")
// An input larger than 16383 pixels a side.
TOVIX_ENCODE_TEXT(tooLarge, P, u8"%s: 一辺が 16383 画素より大きく、PIC 画像にならない\n")
// No memory for the input.
TOVIX_ENCODE_TEXT(noMemory, P, u8"%s: メモリが足りない\n")
// A character of the comment that Shift-JIS lacks.
TOVIX_ENCODE_TEXT(commentNotSjis, P, u8"%s: コメントの '%s' (U+%04lX) は Shift-JIS にない\n")
// A character of the author that Shift-JIS lacks.
TOVIX_ENCODE_TEXT(authorNotSjis, P, u8"%s: 作者の '%s' (U+%04lX) は Shift-JIS にない\n")
// A comment that is not UTF-8.
TOVIX_ENCODE_TEXT(commentNotUtf8, P, u8"%s: コメントが UTF-8 でない\n")
// An author that is not UTF-8.
TOVIX_ENCODE_TEXT(authorNotUtf8, P, u8"%s: 作者が UTF-8 でない\n")
// A damaged chunk of the input, left out.
TOVIX_ENCODE_TEXT(chunkDropped, P, u8"%s: 壊れた %s チャンクを読み飛ばした\n")

// --- tovix-encode fitting the colours ------------------------------------------------
// A depth the machine has no pictures of.
TOVIX_ENCODE_TEXT(depthNotOnMachine, P, u8"%s: %s 機には %d ビットの画像がない (あるのは %s ビット)\n")
// --exact: more colours than the palette holds.
TOVIX_ENCODE_TEXT(tooManyColours, P, u8"%s: %ld 色あり、%d ビットのパレットに入る数 (%ld) より多い (--exact なしなら減色する)\n")
// --exact: a colour the depth cannot hold.
TOVIX_ENCODE_TEXT(finerThanDepth, P,
    u8"%s: 色 #%02X%02X%02X (%d,%d の画素) は %d ビットの %s 機で表せるより細かい (--exact なしなら最も近い色にする)\n")
// --exact: colours of more than 8 bits a component.
TOVIX_ENCODE_TEXT(finerThan8Bits, P, u8"%s: 成分が 8 ビットより細かい色がある (--exact なしなら丸める)\n")
// --exact: a partly transparent pixel.
TOVIX_ENCODE_TEXT(partlyTransparent, P, u8"%s: %d,%d の画素は半透明で、PIC 画像には入らない (--exact なしなら背景に重ねる)\n")
// --exact: an opaque colour that would be the transparent colour 0.
TOVIX_ENCODE_TEXT(transparentColour, P,
    u8"%s: 色 #%02X%02X%02X (%d,%d の画素) は %d ビットでは透明色 0 になる (--exact なしなら最も近いほかの色にする)\n")

// --- tovix-encode's notes of what the default fitting changed, on standard error -----
// A note: colours were rounded to those the depth holds.
TOVIX_ENCODE_TEXT(roundedNote, P, u8"%s: %d ビットの %s 機で表せない色を、表せる最も近い色にした (--exact なら断る)\n")
// A note: a palette was chosen.
TOVIX_ENCODE_TEXT(quantisedNote, P, u8"%s: %ld 色を %d ビットのパレットの %d 色にした\n")
// A note: partly transparent pixels were laid over the background.
TOVIX_ENCODE_TEXT(compositedNote, P, u8"%s: 半透明の画素 %ld 個を #%02X%02X%02X に重ねた\n")
// A note: opaque pixels were moved off the transparent colour 0.
TOVIX_ENCODE_TEXT(movedOffZeroNote, P, u8"%s: 透明色 0 になる不透明な画素 %ld 個を、最も近いほかの色にした\n")

// --- tovix-encode's fields of the picture, and its output ----------------------------
// A picture of a size no PIC picture has.
TOVIX_ENCODE_TEXT(badSize, P, u8"%s: PIC 画像の一辺は 1 から 16383 画素\n")
// An aspect x68k pictures cannot tell.
TOVIX_ENCODE_TEXT(aspectNotOnMachine, P,
    u8"%s: x68k の画像は縦横比 %d:%d を表せない (表せるのは 13:9、32:25、1:1 と、それぞれの高さを 2 倍にしたもの。"
    u8"--machine generic ならどれでも表せる)\n")
// An aspect over 255.
TOVIX_ENCODE_TEXT(aspectTooLarge, P, u8"%s: 縦横比 %d:%d はヘッダに入らない (どちらも 1 から 255)\n")
// A position beyond what the machine's pictures hold.
TOVIX_ENCODE_TEXT(positionTooLarge, P, u8"%s: 位置 %d,%d は %s 機の画像に入らない (どちらも 0 から %d)\n")
// An author of more than 18 bytes in Shift-JIS.
TOVIX_ENCODE_TEXT(authorTooLong, P, u8"%s: 作者は Shift-JIS で %zu バイトになり、PIC に入る 18 バイトより長い\n")
// An author with a '/'.
TOVIX_ENCODE_TEXT(authorBadCharacter, P, u8"%s: 作者に '/' は入れられない\n")
// A comment of more than 4094 bytes.
TOVIX_ENCODE_TEXT(commentTooLong, P, u8"%s: コメントが PIC に入る 4094 バイトより長い\n")
// A comment with the byte 0x1A or a zero byte.
TOVIX_ENCODE_TEXT(commentBadCharacter, P, u8"%s: コメントにはバイト 0x1A とゼロのバイトを入れられない\n")
// An output that names its input.
TOVIX_ENCODE_TEXT(outputIsInput, P, u8"%s: 出力 %s は入力そのもの\n")
// An output that exists already, without --force.
TOVIX_ENCODE_TEXT(outputExists, P, u8"%s: %s はもうある (--force で置き換え、古いものは %s に残す)\n")
// An output that cannot be made or put in place.
TOVIX_ENCODE_TEXT(cannotWrite, P, u8"%s に書けない\n")
// A write of the output failed.
TOVIX_ENCODE_TEXT(writeFailed, P, u8"出力の書き込みに失敗した\n")

#undef TOVIX_USAGE_OPTIONS
#undef TOVIX_USAGE_DISPLAY
#undef TOVIX_USAGE_CLOSING
