#pragma once

// KIRI_VERSION is the project VERSION of the top CMakeLists.txt, which the
// build passes to every target that shows it; this is the one place the
// application reads it.
#ifndef KIRI_VERSION
#error "KIRI_VERSION is defined by the build"
#endif

namespace kiri::app {

// The program's version, "2.41".
inline constexpr char Version[] = KIRI_VERSION;

} // namespace kiri::app
