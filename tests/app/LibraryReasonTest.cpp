/*
 * Checks that the English messages of the LZH library and the ZIP module reach the user as
 * Japanese text. One half feeds fixed English lines, system error texts and lines of no known form
 * to LibraryReason and compares what comes back. The other half makes real archives, spoils them
 * or gives bad commands, runs the libraries, and follows their output through RunTally to the line
 * that is shown. The fixed lines pin the exact wording, while the real runs notice when a library
 * writes something the known forms do not cover. Known() answers with an empty optional for a line
 * it cannot translate, whereas Japanese() wraps such a line in a general sentence, so the tests
 * use Known() wherever a missing form must not go unnoticed.
 */
#include "app/LibraryReason.h"

#include "app/ArchiverLibraryImpl.h"
#include "app/ZipModuleBinding.h"
#include "lha/CommandInterpreter.h"
#include "operations/RunTally.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <locale.h>

namespace kiri::app {
namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using test::TempDir;

// One message and its full translation. Many rows nest one reason in another: "/tmp/a.lzh: cannot
// append: /tmp/a.lzh: ends early at offset 50; the archive is unchanged" becomes path, action, the
// inner reason in brackets, then the state of the archive in a second pair of brackets. A new form
// needs a row of its own here, and a form that can carry a system error needs one with such a
// tail.
struct Row {
    // Leading blanks and the padding between columns belong to the form, as in "   creating: " or
    // "skipped   a.txt", so they must be kept when a row is edited.
    const char* english;      // exactly as the library writes it
    // Values may change places with respect to the English: "data end after 100 of 4096 bytes"
    // names 4096 first in Japanese. The prefix "error: " of the ZIP rows vanishes, while "warning:
    // " is kept as a Japanese word.
    const char16_t* japanese; // what the window shows
};

// A row per form the LZH library and the ZIP module write.
const Row rows[] = {
    // The LZH archive as a whole.
    {"/tmp/a.lzh: cannot open: No such file or directory",
     u"/tmp/a.lzh: ファイルを開けません（ファイルまたはディレクトリがありません）"},
    {"/tmp/a.lzh: not a regular file", u"/tmp/a.lzh: 通常のファイルではありません"},
    {"/tmp/a.lzh: not an LZH archive", u"/tmp/a.lzh: LZH書庫ではありません"},
    {"/tmp/a.lzh: damaged LZH archive: offset 0: bad header checksum",
     u"/tmp/a.lzh: LZH書庫が壊れています（位置 0: ヘッダのチェックサムが正しくありません）"},
    {"/tmp/a.lzh: Permission denied", u"/tmp/a.lzh: アクセスが拒否されました"},
    {"/tmp/a.lzh: read: Input/output error", u"/tmp/a.lzh: 読み込みエラーです（入出力エラーです）"},
    {"/tmp/a.lzh: changed while being read", u"/tmp/a.lzh: 読み込み中に変更されました"},
    {"/tmp/a.lzh: changed while being listed", u"/tmp/a.lzh: 一覧の作成中に変更されました"},
    {"/tmp/a.lzh: no longer the archive that was read",
     u"/tmp/a.lzh: 読み込んだときの書庫ではなくなっています"},
    {"/tmp/a.lzh: ends early at offset 4096", u"/tmp/a.lzh: 位置 4096 で途切れています"},
    {"/tmp/a.lzh: another change of this archive is in progress",
     u"/tmp/a.lzh: この書庫は他の処理が変更中です"},
    // Damage, as the commands and the listing's warnings tell it.
    {"archive damaged: offset 0: header truncated; members from offset 117 on are read",
     u"書庫が壊れています: 位置 0: ヘッダが途中で切れています（位置 117 "
     u"からのファイルを読み込みます）"},
    {"archive damaged: offset 40: docs/a.txt: data run past the end of the file (truncated "
     "archive)",
     u"書庫が壊れています: 位置 40: docs/a.txt: "
     u"データがファイルの終わりを越えています（書庫が途中で切れています）"},
    {"warning: offset 96: extended header too small (2 bytes)",
     u"警告: 位置 96: 拡張ヘッダが小さすぎます（2バイト）"},
    {"warning: offset 8: header size too small", u"警告: 位置 8: ヘッダのサイズが小さすぎます"},
    {"offset 3: header size too large (70000 bytes)",
     u"位置 3: ヘッダのサイズが大きすぎます（70000バイト）"},
    {"offset 3: bad header CRC", u"位置 3: ヘッダのCRCが正しくありません"},
    {"offset 3: name runs past the end of the header",
     u"位置 3: ファイル名がヘッダからはみ出しています"},
    {"offset 3: extended header runs past the end of the header",
     u"位置 3: 拡張ヘッダがヘッダからはみ出しています"},
    {"offset 3: extended headers too large", u"位置 3: 拡張ヘッダが大きすぎます"},
    {"offset 3: level-3 word size is not 4", u"位置 3: レベル3ヘッダのワード長が4ではありません"},
    {"offset 3: extended headers larger than the member's size field",
     u"位置 3: 拡張ヘッダがファイルのサイズ欄より大きくなっています"},
    {"offset 3: no member header (method field is not -xxx-)",
     u"位置 3: ファイルのヘッダではありません（圧縮方法の欄が -xxx- の形ではありません）"},
    {"stopped at offset 1234: compressed data end early (file truncated)",
     u"位置 1234 で読み込みを打ち切りました（圧縮データが途中で終わっています（ファイルが途中で"
     u"切れています））"},
    // Changes that did not happen.
    {"/tmp/a.lzh: damaged (offset 22: unknown header level 7); the archive is unchanged",
     u"/tmp/a.lzh: 書庫が壊れています（位置 22: ヘッダレベル 7 "
     u"には対応していません）（書庫は変更していません）"},
    {"/tmp/a.lzh: cannot create /tmp/.a.lzh.kiri-0123456789ab: Permission denied; no archive "
     "was written",
     u"/tmp/a.lzh: /tmp/.a.lzh.kiri-0123456789ab "
     u"を作成できません（アクセスが拒否されました）（書庫は作成していません）"},
    {"/tmp/a.lzh: cannot append: /tmp/a.lzh: ends early at offset 50; the archive is unchanged",
     u"/tmp/a.lzh: 書庫に追加できません（/tmp/a.lzh: 位置 50 "
     u"で途切れています）（書庫は変更していません）"},
    {"/tmp/a.lzh: cannot append: No space left on device; the archive is unchanged",
     u"/tmp/a.lzh: "
     u"書庫に追加できません（ディスクの空き領域が不足しています）（書庫は変更していません）"},
    {"/tmp/a.lzh: cannot write the new archive: Disk quota exceeded; the archive is unchanged",
     u"/tmp/a.lzh: "
     u"新しい書庫を書き込めません（ディスクの使用量が制限を超えました）（書庫は変更していません）"},
    {"/tmp/a.lzh: cannot open for writing: Read-only file system; the archive is unchanged",
     u"/tmp/a.lzh: "
     u"書き込み用に開けません（読み込み専用のファイルシステムです）（書庫は変更していません）"},
    {"/tmp/a.lzh: cannot remove the empty archive: Device or resource busy; the archive is "
     "unchanged",
     u"/tmp/a.lzh: 空になった書庫を削除できません（デバイスまたはリソースが使用中です）"
     u"（書庫は変更していません）"},
    {"/tmp/a.lzh: changed while being updated; the archive is unchanged",
     u"/tmp/a.lzh: 更新中に変更されました（書庫は変更していません）"},
    {"/tmp/a.lzh: src/a.c: write: File too large; the archive is unchanged",
     u"/tmp/a.lzh: src/a.c: "
     u"書き込みエラーです（ファイルが大きすぎます）（書庫は変更していません）"},
    {"/tmp/a.lzh: fdatasync: Input/output error; the archive is unchanged",
     u"/tmp/a.lzh: "
     u"ディスクへの書き込みを完了できません（入出力エラーです）（書庫は変更していません）"},
    {"truncate: Invalid argument", u"ファイルの長さを変えられません（引数が正しくありません）"},
    {"rename: Invalid cross-device link",
     u"名前を変更できません（別のデバイスへはリンクできません）"},
    {"cannot write header level 3", u"ヘッダレベル 3 では書き込めません"},
    {"cannot write method -lh4-", u"圧縮方法 -lh4- では書き込めません"},
    {"cannot compress with method -lh4-", u"圧縮方法 -lh4- では圧縮できません"},
    // A member's data.
    {"a.txt: CRC error (stored 1A2B, computed 3C4D)",
     u"a.txt: CRCエラーです（記録値 1A2B、計算値 3C4D）"},
    {"a.txt: stored member's sizes differ (10 and 12 bytes)",
     u"a.txt: 無圧縮のファイルのサイズが一致しません（10バイトと12バイト）"},
    {"old/b.bin: unknown method -lh2-", u"old/b.bin: 圧縮方法 -lh2- には対応していません"},
    {"a.txt: data longer than the header says",
     u"a.txt: データがヘッダに記録されたサイズより長くなっています"},
    {"a.txt: data end after 100 of 4096 bytes",
     u"a.txt: データが4096バイト中100バイトで終わっています"},
    {"a.txt: data end after 512 bytes", u"a.txt: データが512バイトで終わっています"},
    {"a.txt: out of memory while decoding", u"a.txt: 解凍中にメモリが不足しました"},
    {"out of memory", u"メモリが不足しています"},
    {"a.txt: corrupt Huffman table", u"a.txt: ハフマン表が壊れています"},
    {"a.txt: corrupt compressed data (empty block)",
     u"a.txt: 圧縮データが壊れています（空のブロック）"},
    {"a.txt: corrupt compressed data", u"a.txt: 圧縮データが壊れています"},
    {"a.txt: compressed data end early", u"a.txt: 圧縮データが途中で終わっています"},
    {"a.txt: cannot start the decoder for -pm2-", u"a.txt: -pm2- の解凍を開始できません"},
    // Files being added.
    {"src/main.c: cannot read: Input/output error",
     u"src/main.c: 読み込めません（入出力エラーです）"},
    {"src/main.c: changed while being read (100 bytes, 120 expected)",
     u"src/main.c: 読み込み中に変更されました（120バイトのはずが100バイトでした）"},
    {"src/main.c: header size changed while writing",
     u"src/main.c: 書き込み中にヘッダのサイズが変わりました"},
    {"ln: cannot read the link: Permission denied",
     u"ln: シンボリックリンクを読めません（アクセスが拒否されました）"},
    {"fifo: not a regular file, directory or symbolic link",
     u"fifo: 通常のファイル、ディレクトリ、シンボリックリンクのいずれでもありません"},
    {"../: empty member name", u"../: 書庫内のファイル名が空です"},
    {"long/name.txt: name too long for header level 0 (300 bytes; use level 1 or 2)",
     u"long/name.txt: "
     u"ヘッダレベル0にはファイル名が長すぎます（300バイト。レベル1か2を使ってください）"},
    {"big.iso: members of 4 GiB or more need header level 2",
     u"big.iso: 4GB以上のファイルにはヘッダレベル2が必要です"},
    {"x.c: bad method -lh9-", u"x.c: 圧縮方法 -lh9- は正しくありません"},
    {"x.c: header too large", u"x.c: ヘッダが大きすぎます"},
    {"x.c: extended header too large", u"x.c: 拡張ヘッダが大きすぎます"},
    {"src: is a directory (-r2 takes its contents)",
     u"src: ディレクトリです（中のファイルを圧縮するには -r2 を指定してください）"},
    {"missing.txt: no such file", u"missing.txt: ファイルがありません"},
    {"*.c: no file matches", u"*.c: 該当するファイルがありません"},
    {"readme.txt: no such member", u"readme.txt: 書庫の中にありません"},
    {"d: name the members to delete", u"削除するファイルを指定してください"},
    {"nothing to add", u"追加するファイルはありません"},
    // Extraction.
    {"/tmp/out/: the target is not a directory", u"解凍先 /tmp/out/ はディレクトリではありません"},
    {"cannot create /tmp/out: Permission denied",
     u"/tmp/out を作成できません（アクセスが拒否されました）"},
    {"stopped at docs/b.txt: the remaining members were left out",
     u"docs/b.txt で中止しました（残りのファイルは解凍していません）"},
    {"a.txt: extraction failed", u"a.txt: 解凍できませんでした"},
    {"../evil.txt: refused: the path contains \"..\"",
     u"../evil.txt: パスに \"..\" を含むため解凍しません"},
    {"/: refused: empty name", u"/: ファイル名が空のため解凍しません"},
    {"link/a.txt: refused: path component \"link\" is a symbolic link",
     u"link/a.txt: パスの途中の \"link\" がシンボリックリンクのため解凍しません"},
    {"dir/b.txt: \"dir\" is in the way and is not a directory",
     u"dir/b.txt: \"dir\" がディレクトリではないため、その中に解凍できません"},
    {"dir/b.txt: cannot create directory dir: Permission denied",
     u"dir/b.txt: ディレクトリ dir を作成できません（アクセスが拒否されました）"},
    {"dir/b.txt: cannot open directory dir: Too many open files",
     u"dir/b.txt: ディレクトリ dir を開けません（開いているファイルが多すぎます）"},
    {"a.txt: cannot write: No space left on device",
     u"a.txt: 書き込めません（ディスクの空き領域が不足しています）"},
    {"a.txt: no free name for a.txt", u"a.txt: a.txt の代わりに使える名前がありません"},
    {"a.txt: already exists", u"a.txt: 既に存在します"},
    {"a.txt: not newer than the existing file", u"a.txt: 既存のファイルより新しくありません"},
    {"a.txt: a directory is in the way", u"a.txt: 同じ名前のディレクトリがあります"},
    {"a.txt: cannot create file: Read-only file system",
     u"a.txt: ファイルを作成できません（読み込み専用のファイルシステムです）"},
    {"a.txt: cannot create a temporary file", u"a.txt: 一時ファイルを作成できません"},
    {"a.txt: cannot set attributes: Operation not permitted",
     u"a.txt: 属性を設定できません（操作が許可されていません）"},
    {"a.txt: appeared while extracting; left alone",
     u"a.txt: 解凍中に同じ名前のファイルができたため、そのままにしました"},
    {"a.txt: cannot rename into place: Text file busy",
     u"a.txt: 解凍したファイルを所定の名前にできません（実行中のファイルのため変更できません）"},
    {"ln: refused: the symbolic link points outside the target (../../etc/passwd)",
     u"ln: シンボリックリンクが解凍先の外を指しているため解凍しません（../../etc/passwd）"},
    {"ln: cannot create symbolic link: File exists",
     u"ln: シンボリックリンクを作成できません（ファイルが既に存在します）"},
    {"ln: Is a directory", u"ln: ディレクトリです"},
    {"a.txt: cannot open the target directory /tmp/out: Not a directory",
     u"a.txt: 解凍先のディレクトリ /tmp/out を開けません（ディレクトリではありません）"},
    {"docs/: directory (paths are not kept)",
     u"docs/: ディレクトリです（パスを保持しないため作成しません）"},
    {"filesystem error: cannot get current path: No such file or directory",
     u"ファイルを操作できません（ファイルまたはディレクトリがありません）"},
    {"filesystem error: cannot make absolute path: Permission denied [rel/x]",
     u"ファイルを操作できません（アクセスが拒否されました）: rel/x"},
    {"filesystem error: cannot copy: File exists [a] [b]",
     u"ファイルを操作できません（ファイルが既に存在します）: a b"},
    // The LZH command line.
    {"bad command: unknown switch -z", u"コマンドが正しくありません: スイッチ -z は使えません"},
    {"bad command: empty switch \"-\"",
     u"コマンドが正しくありません: スイッチ \"-\" に文字がありません"},
    {"bad command: bad switch -1", u"コマンドが正しくありません: スイッチ -1 は正しくありません"},
    {"bad command: unbalanced quote in the command",
     u"コマンドが正しくありません: コマンドの引用符が閉じていません"},
    {"bad command: empty command", u"コマンドが正しくありません: コマンドが空です"},
    {"bad command: unknown command \"q\" (one of l v e x t a u d)",
     u"コマンドが正しくありません: コマンド \"q\" はありません（l v e x t a u d のいずれかです）"},
    {"bad command: no archive named", u"コマンドが正しくありません: 書庫が指定されていません"},
    {"unknown command", u"不明なコマンドです"},
    // The ZIP archive.
    {"/tmp/a.zip: cannot read the archive: Input/output error",
     u"/tmp/a.zip: 書庫を読み込めません（入出力エラーです）"},
    {"/tmp/a.zip: the archive is truncated", u"/tmp/a.zip: 書庫が途中で切れています"},
    {"/tmp/a.zip: not a ZIP archive (too short)",
     u"/tmp/a.zip: ZIP書庫ではありません（短すぎます）"},
    {"/tmp/a.zip: not a ZIP archive (no end of central directory)",
     u"/tmp/a.zip: ZIP書庫ではありません（セントラルディレクトリの終わりがありません）"},
    {"/tmp/a.zip: the ZIP64 end record lies outside the archive",
     u"/tmp/a.zip: ZIP64終端レコードが書庫の外にあります"},
    {"/tmp/a.zip: the ZIP64 end record is damaged", u"/tmp/a.zip: ZIP64終端レコードが壊れています"},
    {"/tmp/a.zip: the central directory lies outside the archive",
     u"/tmp/a.zip: セントラルディレクトリが書庫の外にあります"},
    {"/tmp/a.zip: the archive is inconsistent: the local header of a.txt disagrees with the "
     "central directory (name)",
     u"/tmp/a.zip: 書庫の内容が矛盾しています: a.txt "
     u"のローカルヘッダとセントラルディレクトリでファイル名が違います"},
    {"/tmp/a.zip: the archive is inconsistent: the local header of a.txt disagrees with the "
     "central directory (method)",
     u"/tmp/a.zip: 書庫の内容が矛盾しています: a.txt "
     u"のローカルヘッダとセントラルディレクトリで圧縮方法が違います"},
    {"/tmp/a.zip: the archive is inconsistent: the local header of a.txt disagrees with the "
     "central directory (CRC or sizes)",
     u"/tmp/a.zip: 書庫の内容が矛盾しています: a.txt "
     u"のローカルヘッダとセントラルディレクトリでCRCかサイズが違います"},
    {"/tmp/a.zip: member a.txt has its header outside the data area",
     u"/tmp/a.zip: a.txt のヘッダがデータ領域の外にあります"},
    {"/tmp/a.zip: members a.txt and b.txt overlap (refused as a zip bomb)",
     u"/tmp/a.zip: a.txt と b.txt が重なっています（ZIP爆弾とみなして処理しません）"},
    {"/tmp/a.zip: member a.txt has no local header",
     u"/tmp/a.zip: a.txt のローカルヘッダがありません"},
    {"/tmp/a.zip: member a.txt runs into the central directory (damaged archive or zip bomb)",
     u"/tmp/a.zip: a.txt "
     u"がセントラルディレクトリに食い込んでいます（壊れた書庫か、ZIP爆弾です）"},
    {"/tmp/a.zip: the central directory is damaged (entry count)",
     u"/tmp/a.zip: セントラルディレクトリが壊れています（エントリ数）"},
    {"/tmp/a.zip: the central directory is damaged (entry 3)",
     u"/tmp/a.zip: セントラルディレクトリが壊れています（3番目のエントリ）"},
    {"/tmp/a.zip: the central directory is damaged (2 of 5 entries readable)",
     u"/tmp/a.zip: セントラルディレクトリが壊れています（5個のエントリのうち2個しか読めません）"},
    {"/tmp/a.zip: cannot use the target directory /tmp/out: Not a directory",
     u"/tmp/a.zip: 解凍先のディレクトリ /tmp/out を使えません（ディレクトリではありません）"},
    // A ZIP member.
    {"error: a.txt: CRC error", u"a.txt: CRCエラーです"},
    {"error: a.txt: encrypted, not extracted", u"a.txt: 暗号化されているため解凍しません"},
    {"error: a.bin: compression method PPMd is not supported by this libzip",
     u"a.bin: 圧縮方法 PPMd には対応していません"},
    {"error: a.txt: the archive is inconsistent about this member",
     u"a.txt: このファイルについて書庫の内容が矛盾しています"},
    {"error: a.txt: cannot read: Zip archive inconsistent",
     u"a.txt: 読み込めません（ZIP書庫の内容が矛盾しています）"},
    {"error: a.txt: bad data: Zlib error: data error",
     u"a.txt: データが壊れています（圧縮データの展開エラーです（データが壊れています））"},
    {"error: a.txt: bad data: Read error: Input/output error",
     u"a.txt: データが壊れています（読み込みエラーです（入出力エラーです））"},
    {"error: a.txt: bad data: Compressed data invalid",
     u"a.txt: データが壊れています（圧縮データが壊れています）"},
    {"error: a.txt: data run past the declared size (refused as a zip bomb)",
     u"a.txt: データが記録されたサイズを超えています（ZIP爆弾とみなして解凍しません）"},
    {"error: a.txt: data end before the declared size",
     u"a.txt: データが記録されたサイズより先に終わっています"},
    {"error: ln: symbolic link text too long", u"ln: シンボリックリンクの内容が長すぎます"},
    {"error: ln: symbolic link text holds a zero byte",
     u"ln: シンボリックリンクの内容に0のバイトがあります"},
    {"error: ln: symbolic link to ../x points outside the target, refused",
     u"ln: ../x へのシンボリックリンクは解凍先の外を指しているため解凍しません"},
    {"error: /: no usable file name", u"/: 使えるファイル名がありません"},
    {"error: ../x: path with \"..\" refused", u"../x: パスに \"..\" を含むため解凍しません"},
    {"error: a.txt: cannot read the local header", u"a.txt: ローカルヘッダを読めません"},
    {"error: a.txt: cannot read the member", u"a.txt: 書庫内のファイルを読めません"},
    {"error: a.txt: cannot read the member: Not a zip archive",
     u"a.txt: 書庫内のファイルを読めません（ZIP書庫ではありません）"},
    {"error: a.txt: the local header disagrees with the central directory",
     u"a.txt: ローカルヘッダとセントラルディレクトリの内容が違います"},
    {"error: a.txt: cannot rename into place: Permission denied",
     u"a.txt: 解凍したファイルを所定の名前にできません（アクセスが拒否されました）"},
    {"error: d/a.txt: cannot create directory d: No space left on device",
     u"d/a.txt: ディレクトリ d を作成できません（ディスクの空き領域が不足しています）"},
    {"error: d/a.txt: d in the target is not a directory (or a link)",
     u"d/a.txt: 解凍先の d がディレクトリではありません（またはリンクです）"},
    {"error: a.txt: cannot create a.txt: File name too long",
     u"a.txt: a.txt を作成できません（ファイル名が長すぎます）"},
    {"error: a.txt: cannot create a temporary file for a.txt",
     u"a.txt: a.txt の一時ファイルを作成できません"},
    {"error: a.txt: cannot write a.txt: No space left on device",
     u"a.txt: a.txt に書き込めません（ディスクの空き領域が不足しています）"},
    {"error: ln: cannot create link ln: Operation not supported",
     u"ln: リンク ln を作成できません（この操作には対応していません）"},
    {"error: ln: cannot create a temporary link for ln", u"ln: ln の一時リンクを作成できません"},
    {"error: x.txt: no such member", u"x.txt: 書庫の中にありません"},
    // The ZIP command line and the module.
    {"unknown switch -q", u"スイッチ -q は使えません"},
    {"give either -l (list) or -x (extract)", u"-l（一覧）か -x（解凍）を指定してください"},
    {"no archive given", u"書庫が指定されていません"},
    {"a listing takes the archive alone", u"一覧には書庫だけを指定してください"},
    {"no target directory given", u"解凍先のディレクトリが指定されていません"},
    {"no command given", u"コマンドがありません"},
    {"the command failed: std::bad_alloc",
     u"コマンドを実行できませんでした（メモリが不足しています）"},
    {"the ZIP module libkiri-unzip.so is not installed",
     u"ZIPモジュール libkiri-unzip.so が組み込まれていません"},
    {"/opt/lib/libkiri-unzip.so has no UnZip entry",
     u"/opt/lib/libkiri-unzip.so には UnZip の入口がありません"},
    // Report lines.
    {"extracted docs/a.txt", u"docs/a.txt を解凍しました"},
    {"extracted a.txt as /tmp/out/a(1).txt", u"a.txt を /tmp/out/a(1).txt として解凍しました"},
    {"skipped   a.txt: already exists", u"a.txt を処理しませんでした（既に存在します）"},
    {"skipped   /dev/null: not a regular file",
     u"/dev/null を処理しませんでした（通常のファイルではありません）"},
    {"added     a.txt", u"a.txt を追加しました"},
    {"not newer a.txt", u"a.txt は新しくないため追加しませんでした"},
    {"deleted a.txt", u"a.txt を削除しました"},
    {"OK      a.txt", u"a.txt: 正常です"},
    {"3 extracted, 1 skipped", u"3個のファイルを解凍し、1個を処理しませんでした"},
    {"1 of 2 members tested OK", u"2個のファイルのうち1個が正常です"},
    {" extracting: /tmp/out/a.txt", u"/tmp/out/a.txt を解凍しました"},
    {"   creating: /tmp/out/d/", u"/tmp/out/d/ を作成しました"},
    {"    linking: /tmp/out/ln -> a.txt", u"/tmp/out/ln を作成しました（a.txt へのリンク）"},
    {"    skipped: /tmp/out/a.txt (exists; -o replaces it)",
     u"/tmp/out/a.txt は既に存在するため解凍しませんでした"},
    {"    skipped: a.txt (an earlier member has this name)",
     u"a.txt は同じ名前のファイルが先にあるため解凍しませんでした"},
    // What the names carry is left as it is.
    {"dir: 100%2/a.txt: CRC error", u"dir: 100%2/a.txt: CRCエラーです"},
    {"a.txt: cannot open: そのようなファイルやディレクトリはありません",
     u"a.txt: ファイルを開けません（そのようなファイルやディレクトリはありません）"},
    {"a.txt: cannot open: Unknown error 41",
     u"a.txt: ファイルを開けません（不明なエラーです（41））"},
};

// Compares whole strings, not fragments, so a change of a single bracket or particle in a
// translation has to be made in the table as well.
TEST(LibraryReason, TranslatesEveryFormTheLibrariesWrite) {
    for (const Row& row : rows) {
        // Both sides are turned into UTF-8 so that a failure prints readable text, and the English
        // line is added to name the row. EXPECT lets the loop go on, so one run shows all the rows
        // that differ.
        EXPECT_EQ(LibraryReason::Japanese(std::string(row.english)).toStdString(),
                  QString::fromUtf16(row.japanese).toStdString())
            << row.english;
    }
}

// The error numbers' texts are matched as glibc writes them in the C locale.
TEST(LibraryReason, TranslatesTheErrorNumbersFileOperationsMeet) {
    // Number 0 is in the list too, since a message can be built from an error number that was
    // never set. A number added here needs its C locale text among the translations, or the test
    // fails on it.
    const int numbers[] = {
        0,       EPERM,     ENOENT,      EINTR,      EIO,       ENXIO,     EBADF,        EAGAIN,
        ENOMEM,  EACCES,    EFAULT,      EBUSY,      EEXIST,    EXDEV,     ENODEV,       ENOTDIR,
        EISDIR,  EINVAL,    ENFILE,      EMFILE,     ENOTTY,    ETXTBSY,   EFBIG,        ENOSPC,
        ESPIPE,  EROFS,     EMLINK,      EPIPE,      ERANGE,    EDEADLK,   ENAMETOOLONG, ENOLCK,
        ENOSYS,  ENOTEMPTY, ELOOP,       ENODATA,    EPROTO,    EOVERFLOW, EILSEQ,       EOPNOTSUPP,
        ENOBUFS, ENOTCONN,  ETIMEDOUT,   ECONNRESET, EHOSTDOWN, ESTALE,    EUCLEAN,      EREMOTEIO,
        EDQUOT,  ENOMEDIUM, EMEDIUMTYPE, ECANCELED};
    // strerror_l with an explicit C locale makes the text independent of the language the tests
    // run under. With a Japanese locale the system could hand back Japanese text, and the check
    // would then say nothing about the English forms.
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(c, locale_t(nullptr));
    // Even a single Latin letter counts as a failure here. That is stricter than the check on real
    // runs, and possible because "cannot write: " plus an error text carries no file name, switch
    // or method id.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]"));
    for (const int number : numbers) {
        // Copied into a string at once, because a later call of strerror_l may overwrite the text
        // it returned.
        const std::string text = strerror_l(number, c);
        // The error text is tested where the libraries put it, as the tail of a known phrase. For
        // EACCES the line is "cannot write: Permission denied", and it is known only if both parts
        // are.
        const std::optional<QString> known =
            LibraryReason::Known(QString::fromStdString("cannot write: " + text));
        // Has to be fatal, since the next check dereferences the optional.
        ASSERT_TRUE(known.has_value()) << text;
        EXPECT_FALSE(english.match(*known).hasMatch()) << text << " -> " << known->toStdString();
    }
    freelocale(c);
}

// Translation is all or nothing for a line: if one part is unknown, the whole English line is kept
// as the detail of a general Japanese sentence, so nothing the library said is lost. Output of
// several lines is handled line by line. In the last case the first and third lines are
// translated, the empty one between them is dropped, and so is the final newline, which leaves two
// lines joined by one newline.
TEST(LibraryReason, ALineOfNoKnownFormReadsAsJapaneseFirst) {
    // The two mixed cases are each half known. "Resource temporarily unavailable" is the text of
    // EAGAIN, which the error number test requires to be known, so it is "cannot lock" that makes
    // its line unknown. In the other case "archive damaged: offset 5: " is a known start and only
    // the reason after it is not.
    const struct {
        const char* english;
        const char16_t* japanese;
    } cases[] = {
        {"something new went wrong",
         u"アーカイバが処理できませんでした（詳細: something new went wrong）"},
        // A known tail after an unknown English phrase is not half translated.
        {"/tmp/a.lzh: cannot lock: Resource temporarily unavailable",
         u"アーカイバが処理できませんでした（詳細: /tmp/a.lzh: cannot lock: Resource temporarily "
         u"unavailable）"},
        // A known prefix before an unknown reason neither.
        {"archive damaged: offset 5: the moon is full",
         u"アーカイバが処理できませんでした（詳細: archive damaged: offset 5: the moon is full）"},
        {"  ", u""},
        {"a.txt: CRC error\n\nb.txt: no such member\n",
         u"a.txt: CRCエラーです\nb.txt: 書庫の中にありません"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(LibraryReason::Japanese(std::string(one.english)).toStdString(),
                  QString::fromUtf16(one.japanese).toStdString())
            << one.english;
    }
    // Here the same line that Japanese() wraps in the general sentence gives no value at all,
    // which is how a caller can tell a real translation from the fallback.
    EXPECT_FALSE(LibraryReason::Known(QStringLiteral("something new went wrong")));
    // An empty line is no known form either, although Japanese() turns a blank one into an empty
    // string and not into the general sentence.
    EXPECT_FALSE(LibraryReason::Known(QString()));
}

// ---- Real runs through the libraries ----

// The reason line the window picks from a run's output, in Japanese.
QString ShownReason(const std::string& output) {
    // Reason() both chooses the line and translates it, whereas ReasonLine(), used below, gives
    // the chosen line still in English.
    return operations::RunTally::Reason(output);
}

// The shown line is of a known form and says `expected`; with the paths,
// names and method ids it carries taken out no English word is left in it.
void ExpectJapanese(const std::string& output, const QString& expected,
                    std::vector<std::string> carried) {
    // The English line is checked with Known() first. Judged by the Japanese text alone, an
    // unknown message could only be noticed by the English left inside the fallback sentence. A
    // failed ASSERT leaves just this helper, so the calling test goes on with its next case.
    const QString reason = operations::RunTally::ReasonLine(output);
    ASSERT_TRUE(LibraryReason::Known(reason).has_value()) << output;
    QString shown = ShownReason(output);
    // Looks for a fragment, because the full line may also hold temporary paths that change from
    // run to run.
    EXPECT_TRUE(shown.contains(expected)) << shown.toStdString() << " from " << output;
    // Longer pieces must go first, since one may be part of another. With "docs/b.txt" and "docs",
    // removing "docs" first would leave "/b.txt"; the longer piece would then no longer be found,
    // and "txt" would be reported as an English word.
    std::sort(carried.begin(), carried.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& piece : carried) {
        shown.remove(QString::fromStdString(piece));
    }
    // The Japanese wording itself uses these three. They are removed after the carried pieces, so
    // that a path containing one of them is still found whole.
    for (const char* acronym : {"CRC", "LZH", "ZIP"}) {
        shown.remove(QString::fromLatin1(acronym));
    }
    // Two letters in a row make a word. A single letter may stay, which lets the "z" of "-z" pass
    // without being listed as carried.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    const QRegularExpressionMatch left = word.match(shown);
    EXPECT_FALSE(left.hasMatch()) << "\"" << left.captured().toStdString() << "\" left in "
                                  << ShownReason(output).toStdString() << " from " << output;
}

// The same for a run through the door: the reason its records give is the
// one its text gives.
void ExpectJapanese(const ArchiverRun& run, const QString& expected,
                    std::vector<std::string> carried) {
    // Without records Reason(run) would have nothing of its own to be compared with the text. The
    // result must not be 0 either, because each run given to this helper is meant to fail.
    ASSERT_TRUE(run.records) << run.output;
    EXPECT_NE(run.result, 0) << run.output;
    // The run's reason can be reached in two ways, from its records and from its printed text.
    // Both must come to the same Japanese line; the remaining checks then need only the text.
    EXPECT_EQ(operations::RunTally::Reason(run).toStdString(),
              ShownReason(run.output).toStdString())
        << run.output;
    ExpectJapanese(run.output, expected, std::move(carried));
}

void FlipByte(const fs::path& file, std::uintmax_t at) {
    test::Bytes bytes = test::readBytes(file);
    // The position must lie inside the file; for an empty file no position does. On failure the
    // function returns before it touches the file.
    ASSERT_LT(at, bytes.size());
    // Exclusive or with 0xFF inverts all eight bits, so the byte differs whatever it was: 0x41
    // becomes 0xBE.
    bytes[at] ^= 0xFF;
    test::writeFile(file, bytes);
}

// Two sound archives are built first, and each case then spoils a copy, the target directory or
// the command. The originals stay intact, so the cases do not depend on damage done by an earlier
// one.
TEST(LibraryReasonRuns, LzhLibraryFailuresShowInJapanese) {
    // Only LZH commands go through this door, so its search list for the ZIP module is left empty.
    ArchiverLibraryImpl door(ZipModuleBinding::Search{{}, false});
    TempDir dir;
    lha::Session session;
    // Random bytes do not shrink: the member is stored, so a changed byte is
    // a CRC error.
    test::writeFile(dir / "data.bin", test::randomBytes(300, 7));
    // This second archive holds a member below a directory, which the case with a file in the way
    // needs.
    test::makeTree(dir / "tree", {{"docs/b.txt", "beta\n"}});
    const std::string arc = (dir / "stored.lzh").string();
    const std::string treeArc = (dir / "tree.lzh").string();
    // The last argument is the directory that relative names start from, so the member is stored
    // as "data.bin" and not under its temporary path. Status 0 is required here so that later
    // failures come from the damage and not from a bad setup.
    ASSERT_EQ(lha::runCommand(session, "a " + arc + " data.bin", dir.path()).status, 0);
    ASSERT_EQ(lha::runCommand(session, "a -x1 " + treeArc + " docs/b.txt", dir / "tree").status, 0);

    // The slash is added by hand, since the path's string does not end in one.
    const std::string out = (dir / "out").string() + "/";
    const std::string missing = (dir / "missing.lzh").string();
    // The archive's path is part of the message, so it is listed as carried; otherwise the letters
    // in it would count as English words left over.
    ExpectJapanese(door.run(ArchiveKind::Lzh, "l -x " + missing), u"ファイルを開けません"_s,
                   {missing});

    test::writeFile(dir / "notes.lzh", "plain text, no archive at all\n");
    const std::string notes = (dir / "notes.lzh").string();
    ExpectJapanese(door.run(ArchiveKind::Lzh, "l -x " + notes), u"LZH書庫ではありません"_s,
                   {notes});

    const fs::path corrupt = dir / "corrupt.lzh";
    fs::copy_file(arc, corrupt);
    // In a file of N bytes the end mark is at N - 1, so N - 2 is the last byte of the member's
    // data. The header stays whole and the member is still found, and only the checksum of its
    // data fails.
    FlipByte(corrupt, fs::file_size(corrupt) - 2); // the last data byte, before the end mark
    ExpectJapanese(door.run(ArchiveKind::Lzh, "e " + corrupt.string() + " " + out),
                   u"CRCエラーです"_s, {"data.bin"});

    const fs::path cut = dir / "cut.lzh";
    fs::copy_file(arc, cut);
    // Takes away the end mark and the last 99 of the 300 data bytes. The header is complete and
    // still promises 300 bytes while 201 are left, so the message is about a truncated archive and
    // not about a bad header.
    fs::resize_file(cut, fs::file_size(cut) - 100);
    ExpectJapanese(door.run(ArchiveKind::Lzh, "e " + cut.string() + " " + out),
                   u"書庫が途中で切れています"_s, {"data.bin"});

    // A file where the member's directory is to be made.
    test::writeFile(dir / "in-the-way" / "docs", "a file, not a directory\n");
    // The target directory itself exists; it is "docs" inside it that is a plain file, so the
    // directory for docs/b.txt cannot be made. The message names both the member and the path
    // component, hence the two carried pieces.
    ExpectJapanese(
        door.run(ArchiveKind::Lzh, "x " + treeArc + " " + (dir / "in-the-way").string() + "/"),
        u"ディレクトリではない"_s, {"docs/b.txt", "docs"});

    // The archive is sound here, so the refusal can come only from the switch. Nothing is carried
    // except the single letter "z", which the word check allows.
    ExpectJapanese(door.run(ArchiveKind::Lzh, "l -z " + arc), u"スイッチ -z は使えません"_s, {});
}

// A stored ZIP archive of one member whose headers record a wrong CRC.
test::Bytes ZipWithWrongCrc(const std::string& name, const std::string& data) {
    // Builds the archive in file order: local header, name, data, central directory entry, end
    // record. Offsets and sizes are read from the length of `out` as it grows, so the order of the
    // steps is the format itself. For "a.txt" with 17 bytes of data the local part takes 30 + 5 +
    // 17 = 52 bytes, the central entry 46 + 5 = 51 and the end record 22, which makes 125 in all.
    test::Bytes out;
    // ZIP numbers are little-endian: the low byte goes first, and the casts cut off the rest.
    // Through u32, 0x04034b50 becomes the bytes 50 4B 03 04.
    const auto u16 = [&](unsigned v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Appends the bare characters with no length and no terminator; the length of the name stands
    // in the header before it.
    const auto text = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    // The recorded checksum is a fixed value, so the data passed in must not happen to have it.
    // The size is written twice because a stored member is as long packed as unpacked.
    const std::uint32_t wrongCrc = 0x12345678, size = std::uint32_t(data.size());
    // The run of fields that the local header and the central entry have in common. Writing both
    // from one place keeps them in agreement, wrong checksum included. If they differed, the
    // archive could be refused as inconsistent before the data was ever checked.
    const auto common = [&] {
        // In the date 0x21 the day takes the low five bits (1), the month the next four (1) and
        // the years since 1980 the rest (0).
        u16(20), u16(0), u16(0), u16(0), u16(0x21); // version, flags, stored, 1980-01-01
        u32(wrongCrc), u32(size), u32(size), u16(unsigned(name.size())), u16(0);
    };
    u32(0x04034b50);
    common();
    text(name);
    text(data);
    // The offset of the central directory, taken before its first byte is written; the end record
    // needs it.
    const auto central = std::uint32_t(out.size());
    u32(0x02014b50);
    // The central entry has one more version field than the local header, ahead of the common
    // ones.
    u16(20);
    common();
    // The last value points back to the local header, which is at 0 because the only member starts
    // the file.
    u16(0), u16(0), u16(0), u32(0), u32(0); // comment, disk, attributes, local header at 0
    text(name);
    const auto centralSize = std::uint32_t(out.size()) - central;
    // Comes last because it records the size and offset of the central directory. The two ones are
    // the entry counts, for this disk and in total, and the final 0 says that no archive comment
    // follows.
    u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(centralSize), u32(central), u16(0);
    return out;
}

TEST(LibraryReasonRuns, ZipModuleFailuresShowInJapanese) {
    ZipModuleBinding module(ZipModuleBinding::Search{{KIRI_LIB_DIR}, false});
    // A module that cannot be loaded fails the test instead of skipping it, and its own reason is
    // printed with the failure.
    ASSERT_TRUE(module.available()) << module.absentReason() << " (build kiri_unzip_module first)";
    TempDir dir;

    const std::string missing = (dir / "missing.zip").string();
    ExpectJapanese(module.run("-lv " + missing), u"ファイルを開けません"_s, {missing});

    // 200 bytes are more than the 22 of the smallest end record, so the file is not simply too
    // short. The expected fragment is the one that both "not a ZIP archive" forms in the table
    // begin with.
    test::writeFile(dir / "notes.zip", std::string(200, 'x'));
    const std::string notes = (dir / "notes.zip").string();
    ExpectJapanese(module.run("-lv " + notes), u"ZIP書庫ではありません"_s, {notes});

    const std::string crc = (dir / "crc.zip").string();
    test::writeFile(crc, ZipWithWrongCrc("a.txt", "alpha beta gamma\n"));
    const std::string out = (dir / "out").string() + "/";
    // The headers agree with each other, so the fault shows only when the member's data are read
    // and their checksum is computed.
    ExpectJapanese(module.run(" -xv -o -j " + crc + " " + out + " a.txt"), u"CRCエラーです"_s,
                   {"a.txt"});
    // The same archive serves again: it holds only a.txt, so asking for b.txt gives the message
    // about a missing member and not the checksum error.
    ExpectJapanese(module.run(" -xv -o -j " + crc + " " + out + " b.txt"),
                   u"書庫の中にありません"_s, {"b.txt"});
}

} // namespace
} // namespace kiri::app
