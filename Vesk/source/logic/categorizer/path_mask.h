// Paths against folder masks, as the categorization tests whether an image lies inside
// the Windows folder: the mask is that folder joined with "*" (appendPathComponent) and
// lower-cased with toLowerPath, and every path in the folder or below it matches.
#pragma once

#include <string>
#include <string_view>

namespace solvik::vesk {

// Appends '\' unless the path already ends in '\' or '/', then the component.
void appendPathComponent(std::u16string& path, std::u16string_view component);

// Both texts split at their last '\' or '/' into a folder (with the separator) and a
// name. An absolute mask ("\\..." or "X:\..." / "X:/...") matches when the path begins
// with the mask's folder, compared without regard to case up to its first '*' or '?';
// a relative mask's folder must occur in the path's folder, at its start or right after
// a separator. A mask whose folder is longer than the path's never matches. Then the
// mask's name: empty, "*" and "*.*" take every name, any other is a wildcard match
// (matchWildcard). An empty path or an empty mask (the Windows folder could not be had)
// matches nothing.
bool matchPathMask(std::u16string_view mask, std::u16string_view path);

}  // namespace solvik::vesk
