// The categorization of new and changed applications. Here: how it names sub-groups
// after their vendor, and where it finds the Windows folder of its Windows-directory
// mask (path_mask.h).
#pragma once

#include <string>

#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

class CVeskApplicationCategorizer {
 public:
  // Turns a vendor or product name into its sub-group name, in place, so that one
  // vendor's spellings of its legal form meet: drops what follows a '(', collapses
  // blanks and separators, cuts a trailing legal-form word ("Contoso, Inc." becomes
  // "Contoso") and trailing one-letter words. Any UTF-16 is taken (lone surrogates are
  // word characters, a zero unit ends the name); the name only ever gets shorter, so
  // nothing is allocated. Logs the name before and after at level 500. Always 0.
  static tessel::result_t NormalizeName(tessel::TesselString& name);

  // The Windows folder as GetWindowsDirectoryW reports it, asked with room for 260
  // units and again with the room it says it needs (again while it keeps growing, a
  // few times). A failed call gives its Windows error as a failure code (never 0); a
  // folder that still does not fit, or one longer than any Windows path, 0x80000044.
  // On failure `directory` is left as it was.
  static tessel::result_t getWindowsDirectory(std::u16string& directory);
};

}  // namespace solvik::vesk
