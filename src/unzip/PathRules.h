#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiri::unzip {

// Where a member may be written below the target directory. Leading "/" and
// a drive prefix ("C:") are dropped, "." and empty components ignored, and a
// ".." component refuses the member (MemberError): extraction never writes
// outside its target.
std::vector<std::string> safeComponents(std::string_view memberPath);

// The file name alone, for extraction without directories; refuses a
// member whose last component is empty, "." or "..".
std::string safeFileName(std::string_view memberPath);

// Whether a symbolic link in `linkDirectory` (components below the target)
// with the text `linkTarget` points inside the target, whatever the other
// links below the target are: relative, with ".." only at its front and no
// more of them than the link's depth.
bool linkStaysInside(const std::vector<std::string>& linkDirectory, std::string_view linkTarget);

} // namespace kiri::unzip
