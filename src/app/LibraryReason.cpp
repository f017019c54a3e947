/*
 * Turns English message lines of the archive libraries into Japanese by matching them against a
 * table of forms. Each table entry is compiled once into an anchored regular expression, the kinds
 * of its pieces and the Japanese template. A Translator tries the forms in table order, translates
 * nested details and reasons by calling itself on the captured text, and if no form fits reads the
 * line as names before a known reason. Known() reports failure to the caller, while Japanese()
 * wraps an unknown line in a general message that keeps the English.
 */
#include "app/LibraryReason.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace kiri::app {

namespace {

// One form of line: the English as the libraries compose it, with
//   %p  a path, name or other text carried over as it is
//   %n  a number, %x a hexadecimal number
//   %e  a detail (an error number's text, libzip's text): in Japanese when
//       it is of a known form, else carried over
//   %r  a reason of a known form, itself translated
// and the Japanese, whose %1, %2, ... are those pieces in order.
struct Entry {
    // Read up to its terminating zero. The placeholders are numbered from 1 by their position in
    // this text, whatever their letters.
    const char16_t* english;
    // May use the pieces in another order or leave some out. "changed while being read (10 bytes,
    // 20 expected)" captures 10 and 20, and its Japanese names %2 before %1, so 20 comes first;
    // "error: %r" keeps the reason and drops the prefix.
    const char16_t* japanese;
};

// Tried in this order on the whole line; a line of none of them may still
// be "NAME: " before a known reason.
constexpr Entry entries[] = {
    // Prefixes the commands put before a reason.
    {u"error: %r", u"%1"},
    {u"warning: %r", u"警告: %1"},
    {u"archive damaged: %r", u"書庫が壊れています: %1"},
    {u"bad command: %r", u"コマンドが正しくありません: %1"},
    {u"the command failed: %e", u"コマンドを実行できませんでした（%1）"},
    {u"%r; the archive is unchanged", u"%1（書庫は変更していません）"},
    {u"%r; no archive was written", u"%1（書庫は作成していません）"},
    {u"%r; members from offset %n on are read", u"%1（位置 %2 からのファイルを読み込みます）"},
    {u"stopped at offset %n: %r", u"位置 %1 で読み込みを打ち切りました（%2）"},
    {u"offset %n: %r", u"位置 %1: %2"},
    {u"damaged LZH archive: %r", u"LZH書庫が壊れています（%1）"},
    {u"damaged (%r)", u"書庫が壊れています（%1）"},

    // The LZH archive as a whole.
    {u"cannot open: %e", u"ファイルを開けません（%1）"},
    {u"not a regular file", u"通常のファイルではありません"},
    {u"not an LZH archive", u"LZH書庫ではありません"},
    {u"changed while being read (%n bytes, %n expected)",
     u"読み込み中に変更されました（%2バイトのはずが%1バイトでした）"},
    {u"changed while being read", u"読み込み中に変更されました"},
    {u"changed while being listed", u"一覧の作成中に変更されました"},
    {u"changed while being updated", u"更新中に変更されました"},
    {u"no longer the archive that was read", u"読み込んだときの書庫ではなくなっています"},
    {u"ends early at offset %n", u"位置 %1 で途切れています"},
    {u"another change of this archive is in progress", u"この書庫は他の処理が変更中です"},
    {u"cannot open for writing: %e", u"書き込み用に開けません（%1）"},
    {u"cannot append: %e", u"書庫に追加できません（%1）"},
    {u"cannot commit the members added: %e", u"追加したファイルを書庫に確定できません（%1）"},
    {u"cannot make the archive durable: %e", u"書庫をディスクに書き終えられません（%1）"},
    {u"cannot remove the empty archive: %e", u"空になった書庫を削除できません（%1）"},
    {u"cannot write the new archive: %e", u"新しい書庫を書き込めません（%1）"},
    {u"cannot write header level %n", u"ヘッダレベル %1 では書き込めません"},
    {u"cannot write method %p", u"圧縮方法 %1 では書き込めません"},

    // Headers.
    {u"header truncated", u"ヘッダが途中で切れています"},
    {u"header size too small", u"ヘッダのサイズが小さすぎます"},
    {u"header size too large (%n bytes)", u"ヘッダのサイズが大きすぎます（%1バイト）"},
    {u"header too large", u"ヘッダが大きすぎます"},
    {u"bad header checksum", u"ヘッダのチェックサムが正しくありません"},
    {u"bad header CRC", u"ヘッダのCRCが正しくありません"},
    {u"name runs past the end of the header", u"ファイル名がヘッダからはみ出しています"},
    {u"extended header too small (%n bytes)", u"拡張ヘッダが小さすぎます（%1バイト）"},
    {u"extended header runs past the end of the header", u"拡張ヘッダがヘッダからはみ出しています"},
    {u"extended headers too large", u"拡張ヘッダが大きすぎます"},
    {u"extended header too large", u"拡張ヘッダが大きすぎます"},
    {u"extended headers larger than the member's size field",
     u"拡張ヘッダがファイルのサイズ欄より大きくなっています"},
    {u"level-3 word size is not 4", u"レベル3ヘッダのワード長が4ではありません"},
    {u"no member header (method field is not -xxx-)",
     u"ファイルのヘッダではありません（圧縮方法の欄が -xxx- の形ではありません）"},
    {u"unknown header level %n", u"ヘッダレベル %1 には対応していません"},

    // A member's data.
    {u"data run past the end of the file (truncated archive)",
     u"データがファイルの終わりを越えています（書庫が途中で切れています）"},
    {u"stored member's sizes differ (%n and %n bytes)",
     u"無圧縮のファイルのサイズが一致しません（%1バイトと%2バイト）"},
    {u"unknown method %p", u"圧縮方法 %1 には対応していません"},
    {u"data longer than the header says", u"データがヘッダに記録されたサイズより長くなっています"},
    {u"data end after %n of %n bytes", u"データが%2バイト中%1バイトで終わっています"},
    {u"data end after %n bytes", u"データが%1バイトで終わっています"},
    {u"CRC error (stored %x, computed %x)", u"CRCエラーです（記録値 %1、計算値 %2）"},
    {u"CRC error", u"CRCエラーです"},
    {u"out of memory while decoding", u"解凍中にメモリが不足しました"},
    {u"out of memory", u"メモリが不足しています"},
    {u"std::bad_alloc", u"メモリが不足しています"},
    {u"corrupt Huffman table", u"ハフマン表が壊れています"},
    {u"corrupt compressed data (empty block)", u"圧縮データが壊れています（空のブロック）"},
    {u"corrupt compressed data", u"圧縮データが壊れています"},
    {u"compressed data end early (file truncated)",
     u"圧縮データが途中で終わっています（ファイルが途中で切れています）"},
    {u"compressed data end early", u"圧縮データが途中で終わっています"},
    {u"cannot start the decoder for %p", u"%1 の解凍を開始できません"},
    {u"cannot compress with method %p", u"圧縮方法 %1 では圧縮できません"},

    // std::system_error's texts: the call, then the error number's text.
    {u"read: %e", u"読み込みエラーです（%1）"},
    {u"write: %e", u"書き込みエラーです（%1）"},
    {u"fdatasync: %e", u"ディスクへの書き込みを完了できません（%1）"},
    {u"truncate: %e", u"ファイルの長さを変えられません（%1）"},
    {u"rename: %e", u"名前を変更できません（%1）"},
    // std::filesystem::filesystem_error's: the operation, the error, the paths.
    {u"filesystem error: %p: %e [%p] [%p]", u"ファイルを操作できません（%2）: %3 %4"},
    {u"filesystem error: %p: %e [%p]", u"ファイルを操作できません（%2）: %3"},
    {u"filesystem error: %p: %e", u"ファイルを操作できません（%2）"},

    // Files being added.
    {u"cannot read: %e", u"読み込めません（%1）"},
    {u"cannot read the link: %e", u"シンボリックリンクを読めません（%1）"},
    {u"header size changed while writing", u"書き込み中にヘッダのサイズが変わりました"},
    {u"not a regular file, directory or symbolic link",
     u"通常のファイル、ディレクトリ、シンボリックリンクのいずれでもありません"},
    {u"empty member name", u"書庫内のファイル名が空です"},
    {u"name too long for header level 0 (%n bytes; use level 1 or 2)",
     u"ヘッダレベル0にはファイル名が長すぎます（%1バイト。レベル1か2を使ってください）"},
    {u"members of 4 GiB or more need header level 2",
     u"4GB以上のファイルにはヘッダレベル2が必要です"},
    {u"bad method %p", u"圧縮方法 %1 は正しくありません"},
    {u"is a directory (-r2 takes its contents)",
     u"ディレクトリです（中のファイルを圧縮するには -r2 を指定してください）"},
    {u"no such file", u"ファイルがありません"},
    {u"no file matches", u"該当するファイルがありません"},
    {u"no such member", u"書庫の中にありません"},
    {u"d: name the members to delete", u"削除するファイルを指定してください"},
    {u"nothing to add", u"追加するファイルはありません"},

    // Extraction.
    {u"%p: the target is not a directory", u"解凍先 %1 はディレクトリではありません"},
    {u"the target is not a directory", u"解凍先がディレクトリではありません"},
    {u"stopped at %p: the remaining members were left out",
     u"%1 で中止しました（残りのファイルは解凍していません）"},
    {u"extraction failed", u"解凍できませんでした"},
    {u"refused: the path contains \"..\"", u"パスに \"..\" を含むため解凍しません"},
    {u"refused: empty name", u"ファイル名が空のため解凍しません"},
    {u"refused: path component \"%p\" is a symbolic link",
     u"パスの途中の \"%1\" がシンボリックリンクのため解凍しません"},
    {u"refused: the symbolic link points outside the target (%p)",
     u"シンボリックリンクが解凍先の外を指しているため解凍しません（%1）"},
    {u"\"%p\" is in the way and is not a directory",
     u"\"%1\" がディレクトリではないため、その中に解凍できません"},
    {u"cannot create directory %p: %e", u"ディレクトリ %1 を作成できません（%2）"},
    {u"cannot open directory %p: %e", u"ディレクトリ %1 を開けません（%2）"},
    {u"cannot open the target directory %p: %e", u"解凍先のディレクトリ %1 を開けません（%2）"},
    {u"cannot use the target directory %p: %e", u"解凍先のディレクトリ %1 を使えません（%2）"},
    {u"cannot write: %e", u"書き込めません（%1）"},
    {u"no free name for %p", u"%1 の代わりに使える名前がありません"},
    {u"already exists", u"既に存在します"},
    {u"not newer than the existing file", u"既存のファイルより新しくありません"},
    {u"a directory is in the way", u"同じ名前のディレクトリがあります"},
    {u"cannot create file: %e", u"ファイルを作成できません（%1）"},
    {u"cannot create a temporary file for %p", u"%1 の一時ファイルを作成できません"},
    {u"cannot create a temporary file", u"一時ファイルを作成できません"},
    {u"cannot create a temporary link for %p", u"%1 の一時リンクを作成できません"},
    {u"cannot set attributes: %e", u"属性を設定できません（%1）"},
    {u"appeared while extracting; left alone",
     u"解凍中に同じ名前のファイルができたため、そのままにしました"},
    {u"cannot rename into place: %e", u"解凍したファイルを所定の名前にできません（%1）"},
    {u"cannot create symbolic link: %e", u"シンボリックリンクを作成できません（%1）"},
    {u"cannot create link %p: %e", u"リンク %1 を作成できません（%2）"},
    {u"directory (paths are not kept)", u"ディレクトリです（パスを保持しないため作成しません）"},
    {u"%p in the target is not a directory (or a link)",
     u"解凍先の %1 がディレクトリではありません（またはリンクです）"},
    // After every "cannot create ..." and "cannot write ..." above: the
    // name here is any text.
    {u"cannot create %p: %e", u"%1 を作成できません（%2）"},
    {u"cannot write %p: %e", u"%1 に書き込めません（%2）"},

    // The LZH command line.
    {u"unknown command \"%p\" (one of l v e x t a u d)",
     u"コマンド \"%1\" はありません（l v e x t a u d のいずれかです）"},
    {u"unknown command", u"不明なコマンドです"},
    {u"unknown switch -%p", u"スイッチ -%1 は使えません"},
    {u"empty switch \"-\"", u"スイッチ \"-\" に文字がありません"},
    {u"bad switch %p", u"スイッチ %1 は正しくありません"},
    {u"unbalanced quote in the command", u"コマンドの引用符が閉じていません"},
    {u"empty command", u"コマンドが空です"},
    {u"no archive named", u"書庫が指定されていません"},

    // The ZIP archive.
    {u"cannot read the archive: %e", u"書庫を読み込めません（%1）"},
    {u"the archive is truncated", u"書庫が途中で切れています"},
    {u"not a ZIP archive (too short)", u"ZIP書庫ではありません（短すぎます）"},
    {u"not a ZIP archive (no end of central directory)",
     u"ZIP書庫ではありません（セントラルディレクトリの終わりがありません）"},
    {u"the ZIP64 end record lies outside the archive", u"ZIP64終端レコードが書庫の外にあります"},
    {u"the ZIP64 end record is damaged", u"ZIP64終端レコードが壊れています"},
    {u"the central directory lies outside the archive",
     u"セントラルディレクトリが書庫の外にあります"},
    {u"the archive is inconsistent: the local header of %p disagrees with the central "
     u"directory (name)",
     u"書庫の内容が矛盾しています: %1 "
     u"のローカルヘッダとセントラルディレクトリでファイル名が違います"},
    {u"the archive is inconsistent: the local header of %p disagrees with the central "
     u"directory (method)",
     u"書庫の内容が矛盾しています: %1 "
     u"のローカルヘッダとセントラルディレクトリで圧縮方法が違います"},
    {u"the archive is inconsistent: the local header of %p disagrees with the central "
     u"directory (CRC or sizes)",
     u"書庫の内容が矛盾しています: %1 "
     u"のローカルヘッダとセントラルディレクトリでCRCかサイズが違います"},
    {u"the archive is inconsistent about this member",
     u"このファイルについて書庫の内容が矛盾しています"},
    {u"member %p has its header outside the data area", u"%1 のヘッダがデータ領域の外にあります"},
    {u"members %p and %p overlap (refused as a zip bomb)",
     u"%1 と %2 が重なっています（ZIP爆弾とみなして処理しません）"},
    {u"member %p has no local header", u"%1 のローカルヘッダがありません"},
    {u"member %p runs into the central directory (damaged archive or zip bomb)",
     u"%1 がセントラルディレクトリに食い込んでいます（壊れた書庫か、ZIP爆弾です）"},
    {u"the central directory is damaged (entry count)",
     u"セントラルディレクトリが壊れています（エントリ数）"},
    {u"the central directory is damaged (entry %n)",
     u"セントラルディレクトリが壊れています（%1番目のエントリ）"},
    {u"the central directory is damaged (%n of %n entries readable)",
     u"セントラルディレクトリが壊れています（%2個のエントリのうち%1個しか読めません）"},

    // A ZIP member.
    {u"symbolic link text too long", u"シンボリックリンクの内容が長すぎます"},
    {u"symbolic link text holds a zero byte", u"シンボリックリンクの内容に0のバイトがあります"},
    {u"symbolic link to %p points outside the target, refused",
     u"%1 へのシンボリックリンクは解凍先の外を指しているため解凍しません"},
    {u"no usable file name", u"使えるファイル名がありません"},
    {u"path with \"..\" refused", u"パスに \"..\" を含むため解凍しません"},
    {u"cannot read the local header", u"ローカルヘッダを読めません"},
    {u"cannot read the member: %e", u"書庫内のファイルを読めません（%1）"},
    {u"cannot read the member", u"書庫内のファイルを読めません"},
    {u"the local header disagrees with the central directory",
     u"ローカルヘッダとセントラルディレクトリの内容が違います"},
    {u"encrypted, not extracted", u"暗号化されているため解凍しません"},
    {u"compression method %p is not supported by this libzip", u"圧縮方法 %1 には対応していません"},
    {u"bad data: %e", u"データが壊れています（%1）"},
    {u"data run past the declared size (refused as a zip bomb)",
     u"データが記録されたサイズを超えています（ZIP爆弾とみなして解凍しません）"},
    {u"data end before the declared size", u"データが記録されたサイズより先に終わっています"},

    // The ZIP command line, and the module itself.
    {u"give either -l (list) or -x (extract)", u"-l（一覧）か -x（解凍）を指定してください"},
    {u"no archive given", u"書庫が指定されていません"},
    {u"a listing takes the archive alone", u"一覧には書庫だけを指定してください"},
    {u"no target directory given", u"解凍先のディレクトリが指定されていません"},
    {u"no command given", u"コマンドがありません"},
    {u"the ZIP module %p is not installed; %p", u"ZIPモジュール %1 が組み込まれていません（%2）"},
    {u"the ZIP module %p is not installed", u"ZIPモジュール %1 が組み込まれていません"},
    {u"%p has no UnZip entry", u"%1 には UnZip の入口がありません"},

    // Report lines, for a caller that shows one of them.
    {u"extracted %p as %p", u"%1 を %2 として解凍しました"},
    {u"extracted %p", u"%1 を解凍しました"},
    {u"skipped: %p (exists; -o replaces it)", u"%1 は既に存在するため解凍しませんでした"},
    {u"skipped: %p (an earlier member has this name)",
     u"%1 は同じ名前のファイルが先にあるため解凍しませんでした"},
    {u"skipped %p: %r", u"%1 を処理しませんでした（%2）"},
    {u"skipped %p", u"%1 を処理しませんでした"},
    {u"added %p", u"%1 を追加しました"},
    {u"not newer %p", u"%1 は新しくないため追加しませんでした"},
    {u"deleted %p", u"%1 を削除しました"},
    {u"OK %p", u"%1: 正常です"},
    {u"%n extracted, %n skipped", u"%1個のファイルを解凍し、%2個を処理しませんでした"},
    {u"%n of %n members tested OK", u"%2個のファイルのうち%1個が正常です"},
    {u"extracting: %p", u"%1 を解凍しました"},
    {u"creating: %p", u"%1 を作成しました"},
    {u"linking: %p -> %p", u"%1 を作成しました（%2 へのリンク）"},

    // libzip's texts ("Read error: " and the error number's text), and zlib's.
    {u"Read error: %e", u"読み込みエラーです（%1）"},
    {u"Seek error: %e", u"シークエラーです（%1）"},
    {u"Tell error: %e", u"位置を取得できません（%1）"},
    {u"Write error: %e", u"書き込みエラーです（%1）"},
    {u"Can't open file: %e", u"ファイルを開けません（%1）"},
    {u"Zlib error: %e", u"圧縮データの展開エラーです（%1）"},
    {u"Read error", u"読み込みエラーです"},
    {u"Seek error", u"シークエラーです"},
    {u"Write error", u"書き込みエラーです"},
    {u"No such file", u"ファイルがありません"},
    {u"Can't open file", u"ファイルを開けません"},
    {u"Malloc failure", u"メモリが不足しています"},
    {u"Premature end of file", u"ファイルが途中で終わっています"},
    {u"Not a zip archive", u"ZIP書庫ではありません"},
    {u"Internal error", u"内部エラーです"},
    {u"Zip archive inconsistent", u"ZIP書庫の内容が矛盾しています"},
    {u"Compressed data invalid", u"圧縮データが壊れています"},
    {u"Compression method not supported", u"この圧縮方法には対応していません"},
    {u"Encryption method not supported", u"この暗号化方法には対応していません"},
    {u"No password provided", u"パスワードが指定されていません"},
    {u"Wrong password provided", u"パスワードが違います"},
    {u"Operation cancelled", u"処理が取り消されました"},
    {u"Entry has been changed", u"エントリが変更されています"},
    {u"Entry has been deleted", u"エントリが削除されています"},
    {u"Resource still in use", u"リソースがまだ使われています"},
    {u"Multi-disk zip archives not supported", u"分割されたZIP書庫には対応していません"},
    {u"data error", u"データが壊れています"},
    {u"stream error", u"ストリームのエラーです"},
    {u"buffer error", u"バッファのエラーです"},
    {u"insufficient memory", u"メモリが不足しています"},
    {u"incompatible version", u"バージョンが合いません"},

    // The error numbers' texts, as glibc gives them in the C locale.
    {u"Success", u"原因は不明です"},
    {u"Operation not permitted", u"操作が許可されていません"},
    {u"No such file or directory", u"ファイルまたはディレクトリがありません"},
    {u"Interrupted system call", u"処理が中断されました"},
    {u"Input/output error", u"入出力エラーです"},
    {u"No such device or address", u"デバイスがありません"},
    {u"Bad file descriptor", u"ファイル記述子が正しくありません"},
    {u"Resource temporarily unavailable", u"リソースが一時的に使えません"},
    {u"Cannot allocate memory", u"メモリが不足しています"},
    {u"Permission denied", u"アクセスが拒否されました"},
    {u"Bad address", u"アドレスが正しくありません"},
    {u"Device or resource busy", u"デバイスまたはリソースが使用中です"},
    {u"File exists", u"ファイルが既に存在します"},
    {u"Invalid cross-device link", u"別のデバイスへはリンクできません"},
    {u"No such device", u"デバイスがありません"},
    {u"Not a directory", u"ディレクトリではありません"},
    {u"Is a directory", u"ディレクトリです"},
    {u"Invalid argument", u"引数が正しくありません"},
    {u"Too many open files in system", u"システム全体で開いているファイルが多すぎます"},
    {u"Too many open files", u"開いているファイルが多すぎます"},
    {u"Inappropriate ioctl for device", u"このデバイスにはできない操作です"},
    {u"Text file busy", u"実行中のファイルのため変更できません"},
    {u"File too large", u"ファイルが大きすぎます"},
    {u"No space left on device", u"ディスクの空き領域が不足しています"},
    {u"Illegal seek", u"シークできません"},
    {u"Read-only file system", u"読み込み専用のファイルシステムです"},
    {u"Too many links", u"リンクが多すぎます"},
    {u"Broken pipe", u"パイプが切断されました"},
    {u"Numerical result out of range", u"数値が範囲を超えています"},
    {u"Resource deadlock avoided", u"デッドロックになるため中止しました"},
    {u"File name too long", u"ファイル名が長すぎます"},
    {u"No locks available", u"ロックが使えません"},
    {u"Function not implemented", u"この機能はありません"},
    {u"Directory not empty", u"ディレクトリが空ではありません"},
    {u"Too many levels of symbolic links", u"シンボリックリンクの階層が深すぎます"},
    {u"No data available", u"データがありません"},
    {u"Protocol error", u"プロトコルエラーです"},
    {u"Value too large for defined data type", u"値が大きすぎます"},
    {u"Invalid or incomplete multibyte or wide character", u"文字コードが正しくありません"},
    {u"Operation not supported", u"この操作には対応していません"},
    {u"No buffer space available", u"バッファが不足しています"},
    {u"Transport endpoint is not connected", u"接続されていません"},
    {u"Connection timed out", u"接続がタイムアウトしました"},
    {u"Connection reset by peer", u"接続が切断されました"},
    {u"Host is down", u"ホストが停止しています"},
    {u"Stale file handle", u"ファイルハンドルが無効になっています"},
    {u"Structure needs cleaning", u"ファイルシステムの修復が必要です"},
    {u"Remote I/O error", u"リモートの入出力エラーです"},
    {u"Disk quota exceeded", u"ディスクの使用量が制限を超えました"},
    {u"No medium found", u"メディアが入っていません"},
    {u"Wrong medium type", u"メディアの種類が違います"},
    {u"Operation canceled", u"処理が取り消されました"},
    {u"Unknown error %n", u"不明なエラーです（%1）"},
};

// What filled() does with a captured piece: Detail and Reason are looked up again as lines of
// their own, while Text, Number and Hex are carried over as captured.
enum class Piece { Text, Number, Hex, Detail, Reason };

// A table entry made ready for matching. The three fields go together by position: pieces[i]
// describes capture group i + 1, which replaces "%" and the number i + 1 in the Japanese.
struct Form {
    // Must hold exactly one capturing group for each piece; a further group has to be
    // non-capturing, or the pieces after it would take the wrong text.
    QRegularExpression pattern;
    std::vector<Piece> pieces;
    QString japanese;
};

// The English literal as a pattern: each blank stands for one or more, as
// the report lines pad their words.
QString literalPattern(const QString& text) {
    // Split before escaping, because escape() also puts a backslash before blanks and the words
    // could then no longer be joined by a repeatable one. A blank at the end of the literal leaves
    // an empty last word, so "OK " becomes "OK +" and the padding in "OK    a.txt" stays out of
    // the captured name.
    QStringList words = text.split(u' ');
    for (QString& word : words) {
        word = QRegularExpression::escape(word);
    }
    return words.join(QStringLiteral(" +"));
}

// Compiles an entry by collecting literal text until a placeholder comes, then writing out the
// literal followed by a capture group. "offset %n: %r" becomes "offset +(\d+)\: +(.+)" with the
// pieces Number and Reason, so "offset 12: CRC error" yields 12 and "CRC error", and in the end
// "位置 12: CRCエラーです".
Form makeForm(const Entry& entry) {
    const QString english = QString::fromUtf16(entry.english);
    Form form;
    form.japanese = QString::fromUtf16(entry.japanese);
    QString pattern;
    QString literal;
    for (qsizetype i = 0; i < english.size(); ++i) {
        // A "%" that ends the text has no letter after it and counts as literal text, which also
        // keeps the read of the next character below in range.
        if (english[i] != u'%' || i + 1 == english.size()) {
            literal += english[i];
            continue;
        }
        // The literal has to go in before the group to keep the order of the line. For a form that
        // begins with a placeholder it is empty and leaves the pattern empty, which the Text case
        // below relies on to recognise a leading name.
        pattern += literalPattern(literal);
        literal.clear();
        switch (english[++i].unicode()) {
        case u'n':
            // Digits alone: a line with a sign or a thousands separator in this place is not of
            // the form.
            pattern += QStringLiteral("(\\d+)");
            form.pieces.push_back(Piece::Number);
            break;
        case u'x':
            pattern += QStringLiteral("([0-9A-Fa-f]+)");
            form.pieces.push_back(Piece::Hex);
            break;
        case u'e':
            // The same pattern as for %r; the two differ in the kind recorded. An unknown detail
            // stays in English inside the Japanese sentence, whereas an unknown reason makes the
            // whole form fail.
            pattern += QStringLiteral("(.+)");
            form.pieces.push_back(Piece::Detail);
            break;
        case u'r':
            pattern += QStringLiteral("(.+)");
            form.pieces.push_back(Piece::Reason);
            break;
        // Reached by %p, the one other letter in the table. With the leading rule, "x: y has no
        // UnZip entry" does not match "%p has no UnZip entry" as a whole; afterName() splits off
        // "x" and the form then takes "y" alone. Elsewhere in a form a name may contain ": ". The
        // inner groups are non-capturing to keep the numbering.
        default:
            // Leading, it is one name: what comes before a ": " is left to
            // the "NAME: reason" reading.
            pattern +=
                pattern.isEmpty() ? QStringLiteral("((?:(?!: ).)+)") : QStringLiteral("(.+)");
            form.pieces.push_back(Piece::Text);
            break;
        }
    }
    // Whatever follows the last placeholder, or the entire text of a form that has none.
    pattern += literalPattern(literal);
    // Anchored at both ends so that a form fits a whole line or not at all. Otherwise "CRC error"
    // would also accept "CRC error (stored ...)" and lose the two values, and "out of memory"
    // would accept "out of memory while decoding".
    form.pattern.setPattern(QRegularExpression::anchoredPattern(pattern));
    return form;
}

// The compiled table, in the order of the entries, which byForm() depends on. It is built at the
// first call and kept until the program ends, so the patterns are not made again for each line.
// The language makes the initialisation of a local static safe when several threads arrive at
// once.
const std::vector<Form>& forms() {
    static const std::vector<Form> table = [] {
        std::vector<Form> made;
        for (const Entry& entry : entries) {
            made.push_back(makeForm(entry));
        }
        return made;
    }();
    return table;
}

// "%1", "%2", ... of `japanese` replaced by `pieces`, in one pass so that a
// piece holding "%2" is left as it is.
QString filledIn(const QString& japanese, const QStringList& pieces) {
    QString text;
    for (qsizetype i = 0; i < japanese.size(); ++i) {
        // One digit is read, so a form can have at most nine pieces; the table goes up to %4. The
        // length test comes first because the next character is read here. -1 marks a character to
        // be copied as it stands.
        const int index =
            i + 1 < japanese.size() && japanese[i] == u'%' ? japanese[i + 1].digitValue() : -1;
        // A number without a piece is not replaced but stays in the text, "%" included.
        if (index >= 1 && index <= pieces.size()) {
            text += pieces[index - 1];
            ++i;
        } else {
            text += japanese[i];
        }
    }
    return text;
}

// What comes before ": " is paths or members' names, not an English phrase
// of the libraries: a message of no known form whose tail is known ("cannot
// lock: Permission denied") is not half translated.
bool looksLikeNames(const QString& prefix) {
    // Two or more words of lower-case letters with single blanks between them, such as "cannot
    // lock". A part with a dot, slash, digit or capital does not match, and neither does a single
    // word, so "a.lzh" and "readme" both pass as names.
    static const QRegularExpression phrase(QStringLiteral("^[a-z]+( [a-z]+)+$"));
    // Checked part by part, so that one phrase is enough to refuse the prefix: "a.lzh: cannot
    // lock" is refused although "a.lzh" by itself would pass.
    const QStringList parts = prefix.split(QStringLiteral(": "));
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || phrase.match(part).hasMatch();
    });
}

// Translates one line together with the pieces nested in it. known() calls byForm() and
// afterName(), and both come back to known() with a part of the line. That part is shorter each
// time, because the forms with a detail or reason also have literal text and a name is never
// empty, so the recursion ends.
class Translator {
public:
    std::optional<QString> known(const QString& line) {
        // A stored empty result counts as found too: a text that once failed is not tried again.
        if (const auto found = memo_.constFind(line); found != memo_.constEnd()) {
            return *found;
        }
        std::optional<QString> result = byForm(line);
        // The name reading comes second, so that a form containing ": " itself, such as "cannot
        // open: %e", gets the whole line before it is split.
        if (!result) {
            result = afterName(line);
        }
        // Stored after the nested calls have made their own insertions. The result is a local
        // value and no iterator is used past this point, so a rehash during the recursion does no
        // harm.
        memo_.insert(line, result);
        return result;
    }

private:
    std::optional<QString> byForm(const QString& line) {
        // The first form that can be filled wins, so of two forms fitting one line the more exact
        // must stand earlier in the table. "filesystem error: rename: File exists [/a] [/b]" also
        // fits the form with one path, which would take "File exists [/a]" as the detail and leave
        // it in English.
        for (const Form& form : forms()) {
            const QRegularExpressionMatch match = form.pattern.match(line);
            if (!match.hasMatch()) {
                continue;
            }
            // A match whose reason is unknown does not end the search. "skipped a: xyz" fits
            // "skipped %p: %r", but "xyz" is of no known form; the later "skipped %p" then takes
            // "a: xyz" as the name and gives "a: xyz を処理しませんでした".
            if (auto text = filled(form, match)) {
                return text;
            }
        }
        return std::nullopt;
    }

    // The form's Japanese with its pieces, or nothing when a reason in it
    // is of no known form.
    std::optional<QString> filled(const Form& form, const QRegularExpressionMatch& match) {
        QStringList pieces;
        for (std::size_t i = 0; i < form.pieces.size(); ++i) {
            // Group 0 is the whole match, hence the shift by one.
            const QString piece = match.captured(static_cast<int>(i) + 1);
            switch (form.pieces[i]) {
            case Piece::Detail:
                // "cannot open: Permission denied" becomes "ファイルを開けません（アクセスが拒否されました）", while
                // "cannot open: foo" keeps "foo" between the brackets.
                pieces.push_back(known(piece).value_or(piece));
                break;
            case Piece::Reason: {
                const std::optional<QString> reason = known(piece);
                // Gives up the form instead of mixing an English reason into a Japanese sentence;
                // byForm() goes on to the next one.
                if (!reason) {
                    return std::nullopt;
                }
                pieces.push_back(*reason);
                break;
            }
            default:
                pieces.push_back(piece);
                break;
            }
        }
        return filledIn(form.japanese, pieces);
    }

    // "NAME: reason" with the reason of a known form; NAME may hold ": ".
    std::optional<QString> afterName(const QString& line) {
        const QString separator = QStringLiteral(": ");
        // Goes from the first separator to the last, so the longest reason is tried first. In
        // "a.lzh: cannot open: Permission denied" the tail after "a.lzh" is known as a whole, so
        // the phrase in the middle is translated too. A line that begins with ": " has no name and
        // stops the loop at once, as does -1.
        for (qsizetype at = line.indexOf(separator); at > 0; at = line.indexOf(separator, at + 1)) {
            const QString name = line.left(at);
            // Skips this split but not the line; a later separator makes a longer prefix, which is
            // checked anew with the refused part still in it.
            if (!looksLikeNames(name)) {
                continue;
            }
            // The tail may again be a name with a reason. In "a: b: CRC error" the inner call
            // gives "b: CRCエラーです" and "a: " is put back before it.
            if (const auto reason = known(line.mid(at + separator.size()))) {
                return name + separator + *reason;
            }
        }
        return std::nullopt;
    }

    // Keyed by the line or piece as passed to known(). Without it an unknown line with many ": "
    // would cost twice as much for each further separator, as the tail after the last one is
    // reached both from the whole line and from every longer tail.
    QHash<QString, std::optional<QString>> memo_;
};

} // namespace

// Nothing is returned for a blank line as well as for an unknown one, so a caller that treats the
// two differently has to test for blanks itself.
std::optional<QString> LibraryReason::Known(const QString& englishLine) {
    // The forms are anchored, so blanks or a carriage return around the text would keep many of
    // them from matching.
    const QString line = englishLine.trimmed();
    if (line.isEmpty()) {
        return std::nullopt;
    }
    // A new Translator for each call: its memo serves this one line and is dropped afterwards, so
    // calls share no changing state beyond the building of the form table.
    return Translator().known(line);
}

// Gives one output line for each non-blank input line, in the same order, and an empty string when
// there is none. "xyz" and "CRC error" on two lines become the general message with "xyz" as its
// detail, then "CRCエラーです".
QString LibraryReason::Japanese(const QString& englishLine) {
    QStringList lines;
    // Split first because the placeholders do not match across a line break.
    for (const QString& line : englishLine.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        // SkipEmptyParts leaves out lines of no characters; this catches those of blanks or a lone
        // carriage return.
        if (trimmed.isEmpty()) {
            continue;
        }
        // arg() is called once, so a "%1" inside the English line itself is not replaced.
        lines.push_back(Known(trimmed).value_or(
            QStringLiteral("アーカイバが処理できませんでした（詳細: %1）").arg(trimmed)));
    }
    return lines.join(u'\n');
}

// The bytes are read as UTF-8, with invalid sequences shown as replacement characters, as can
// happen with file names in another encoding. The length is passed so that a zero byte does not
// cut the text short.
QString LibraryReason::Japanese(const std::string& englishLine) {
    return Japanese(QString::fromUtf8(englishLine.data(), qsizetype(englishLine.size())));
}

} // namespace kiri::app
