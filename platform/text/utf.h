// UTF-8 and UTF-16 for the stand-ins and the host's tools: one strict codec, so that the
// trace formatter, the root's formatted print, the descriptor walker and the JSON
// settings read and write text by the same rules. The system converts with its own
// routines (oru::text); the platform library sits below the system and cannot use them.
//
// Strict means: no overlong form, no code point past U+10FFFF, no cut sequence and no
// stray continuation byte is ever read or written. The one choice left to the caller is
// what a lone surrogate (half of a pair without its partner) becomes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platformsim {

enum class LoneSurrogate {
  // The conversion fails: JSON text cannot carry a lone surrogate.
  kRefuse,
  // It stands for itself as the 3-byte form of its own value, as the system's own
  // conversion writes it, so that a trace line shows every unit it was given.
  kAsItself,
};

// Appends the UTF-8 form of `codePoint` (at most U+10FFFF; a surrogate value is written
// as its 3-byte form).
void appendUtf8(std::string& out, char32_t codePoint);

// Appends the UTF-8 form of `units`; a high surrogate followed by a low one is one code
// point. False at a lone surrogate when it is refused; `out` then holds what came
// before it.
bool appendUtf8(std::string& out, std::u16string_view units, LoneSurrogate lone);

// Reads the sequence at the front of `bytes` (not empty) into `codePoint` and returns
// its length in bytes; 0 when the front byte begins no well-formed sequence (a stray
// continuation byte, an overlong form, a sequence cut short, a code point past U+10FFFF,
// or a surrogate's 3-byte form unless it may stand for itself).
std::size_t decodeUtf8(std::string_view bytes, char32_t& codePoint, LoneSurrogate lone);

// Appends `codePoint` as one unit, or as a pair past U+FFFF.
void appendUtf16(std::u16string& out, char32_t codePoint);

// Appends the UTF-16 form of `bytes`. False at the first ill-formed sequence; `out`
// then holds what came before it.
bool appendUtf16(std::u16string& out, std::string_view bytes, LoneSurrogate lone);

}  // namespace platformsim
