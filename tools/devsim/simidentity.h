#pragma once

// The identity challenge as the firmware answers it: (challenge * multiplier) XOR mask.
// These are the simulator's own copies of the two firmware constants; an installation file can
// override them (see README.md, "identity").
constexpr qint64 kSimIdMultiplier = 7;
constexpr qint64 kSimIdMask = 0x5A3C;
