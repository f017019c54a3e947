#pragma once

namespace kiri::widgets {

// Makes the compiled-in pictures and help pages available and installs the
// font substitutions for the face names of the settings and templates
// ("Terminal", "FixedSys", "System" become a Japanese monospace face), and
// Qt's dialogs speak Japanese (JapaneseTranslator). Safe
// to call more than once; every window calls it before it draws.
void PrepareResources();

} // namespace kiri::widgets
