// Small maps shared by the driver side, the logic and the categorization: verdict and
// answer flags to report and cache codes, the internet-address test and the MD5 fold.
#pragma once

#include <cstdint>

#include "solvik/common/tessel/tessel_string.h"

// Report status of a verdict: flag 8 (terminate) 38, flag 0x20 15, 0 or 2 (allow) 34,
// 4 (deny) 33; any other value is logged and gives 0.
uint32_t GetObjStatus(uint32_t verdictFlags);

// The answers-cache value of the driver's answer flags: the first of 4, 1, 2, 8 that is
// set gives 2, 4, 3, 5; none gives 1.
uint32_t AnswerToVerdict(uint32_t answerFlags);

// The name of a driver action: 16 "Set.Hook", 24 "Driver.Start", any other the empty text.
void GetActionName(uint32_t action, tessel::TesselString& name);

// True when the text holds one of "ftp:", "http:", "https:", "file:", "rtsp:", "www."
// anywhere, ASCII letters compared without case. The text itself never reaches the log.
bool IsInetUrl(const char16_t* text);

// The 16-byte digest as four little-endian words w0..w3 folded to (w1 ^ w3) << 32 | (w0 ^ w2).
void FoldMd5To64(const uint8_t* md5, uint64_t& folded);
