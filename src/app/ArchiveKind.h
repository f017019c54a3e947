#pragma once

namespace kiri::app {

// Which archiver library an archive goes to.
enum class ArchiveKind { Lzh, Zip };

} // namespace kiri::app
