// Routines on zero-terminated UTF-16 texts for the path normalisation. The ones that
// allocate use new (std::nothrow) and answer null when no memory is left; none throws.
// Buffers they hand out come in a WideBuffer.
#pragma once

#include <cstdint>

#include "utils/windows/helpers/wide_buffer.h"

namespace solvik::vesk::path_strings {

// Characters before the terminator (0 for null).
uint32_t length(const char16_t* text);
void copy(char16_t* destination, const char16_t* source);
void append(char16_t* destination, const char16_t* source);
// Case-sensitive, code-unit order, at most n characters. Either text null gives a
// positive answer (a null second text orders first, a null first text after).
int compareN(const char16_t* first, const char16_t* second, uint32_t n);
// First occurrence of `part` in `text`, or null.
const char16_t* find(const char16_t* text, const char16_t* part);
// A new buffer with `first` followed by `second` and room for 3 more characters.
// `first` is taken over: it is released whatever the answer. A null `first` (a failed
// allocation before) gives null, so calls can be chained.
WideBuffer concatenate(WideBuffer first, const char16_t* second);
// A new copy; null in, null out.
WideBuffer duplicate(const char16_t* text);
// The first 12 characters (fewer when a text ends sooner) in code-unit order after
// folding A-Z to a-z.
int compareFirst12NoCase(const char16_t* first, const char16_t* second);
// GetLongPathNameW of the text in a new buffer; the input's copy when the call fails.
WideBuffer longPathName(const char16_t* path);
// Starts with "\\" or with "UNC\" (case-sensitive).
bool isUncLike(const char16_t* text);
// The position after a leading \\?\ or \??\ and the backslashes that follow it; the
// text itself when it has no such prefix.
const char16_t* skipNtPrefix(const char16_t* text);
// When *held starts with `prefix`, *held becomes what follows it (the old buffer
// released) and the answer is true.
bool stripPrefix(WideBuffer* held, const char16_t* prefix);
// The text's environment variables expanded (ExpandEnvironmentStringsW) in a new
// buffer; null when the expansion fails or no memory is left.
WideBuffer expandEnvironment(const char16_t* text);

}  // namespace solvik::vesk::path_strings
