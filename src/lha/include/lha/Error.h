#pragma once

#include "common/ArchiveErrors.h"

namespace kiri::lha {

using kiri::ArchiveError;
using kiri::MemberError;

} // namespace kiri::lha
