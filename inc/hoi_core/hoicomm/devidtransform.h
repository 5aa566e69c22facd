#pragma once

// The identity challenge: the device firmware answers a challenge number with
// (challenge * kDevIdMultiplier) XOR kDevIdMask. Both constants are fixed by the firmware;
// they live here and nowhere else in the console.
constexpr int kDevIdMultiplier = 7;
constexpr int kDevIdMask = 0x5A3C;

constexpr long long TransformDevId(long long nChallenge)
{
    return (nChallenge * kDevIdMultiplier) ^ kDevIdMask;
}
