#pragma once

#include "common/ArchiveErrors.h"

namespace kiri::unzip {

using kiri::ArchiveError;
using kiri::MemberError;

} // namespace kiri::unzip
