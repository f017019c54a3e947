/*
 * Turns the stored MenuType text into the kind of window to start, with a message when the text is
 * neither 0 nor 1; FromProfile looks up the key and leaves the decision to FromValue.
 */
#include "startup/MainWindowChoice.h"

#include "app/ProfileFile.h"

namespace kiri::app {

MainWindowChoice MainWindowChoice::FromValue(const QString* value) {
    MainWindowChoice choice;
    if (!value) {
        return choice;
    }
    // Trimmed only for the comparison: " 0 " picks the menu window, while the message quotes the
    // value untrimmed.
    const QString text = value->trimmed();
    if (text == u"0") {
        choice.kind = MainWindowKind::PullDownMenu;
    } else if (text != u"1") {
        choice.problem =
            QStringLiteral("設定ファイルの [Flags] MenuType=\"%1\" は 0 (メニュー) でも 1 "
                           "(ボタン) でもありません。\nボタンのウィンドウで起動し、終了時に "
                           "MenuType=1 を保存します。")
                .arg(*value);
    }
    return choice;
}

MainWindowChoice MainWindowChoice::FromProfile(const ProfileFile& file) {
    const QString section = QStringLiteral("Flags");
    const QString key = QStringLiteral("MenuType");
    // A missing key is passed on as null, because a key with an empty value must still get the
    // message.
    if (!file.HasKey(section, key)) {
        return FromValue(nullptr);
    }
    const QString value = file.GetString(section, key);
    return FromValue(&value);
}

} // namespace kiri::app
