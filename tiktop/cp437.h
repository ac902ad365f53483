// The characters of the DOS code page (CP437) the bulletin draws with: the boards' screens show
// these bytes as blocks, and the lists' own bytes above 127 stand for the same page.
#pragma once

namespace tik::tiktop {

inline constexpr char kFullBlock = '\xDB';
inline constexpr char kLeftHalfBlock = '\xDD';

}  // namespace tik::tiktop
