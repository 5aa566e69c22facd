#pragma once

#include <QString>

// Guards against sending discovery traffic or binding device addresses in the machine's own network:
// the simulator and its probe run only inside the private network namespace that scripts/sandbox makes.
// The sandbox exports HOI_SANDBOX_NETNS, the identity of its namespace; it has to match ours.
class CSimNetNs
{
public:
    static bool InsideSandbox(QString* pWhy);
    static QString Current();
};
