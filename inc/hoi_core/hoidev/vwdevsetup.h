#pragma once

// The fine adjustment of one device inside a video wall. A device without a recorded setup behaves as if
// every value were 0.
struct T_VwDevSetup
{
    int hshift = 0; // negative shifts left, positive right
    int vshift = 0; // negative shifts up, positive down
    int hscale = 0;
    int vscale = 0;
    int delay_kick = 0; // tearing delay
};
