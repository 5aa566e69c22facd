#pragma once

#include <QByteArray>

class CSimDevice;

// What one command line printed, and whether the device reboots after it.
struct T_ShellResult
{
    QByteArray output; // complete lines, each ending in CR LF (the reboot message ends without one)
    bool bReboot = false;
};

// The device's shell: runs one command line against the device's state and records it in the
// journal. The echo and the prompt are the session's business.
class CSimShell
{
public:
    explicit CSimShell(CSimDevice* pDev) : m_pDev(pDev) {}

    T_ShellResult Run(const QByteArray& line);

private:
    QByteArray Param(const QByteArray& word, const QByteArray& rest);
    QByteArray Identity(const QByteArray& rest);
    QByteArray GetOption(const QByteArray& rest);
    QByteArray SetOption(const QByteArray& word, const QByteArray& rest);
    QByteArray Config(const QByteArray& word, const QByteArray& rest);
    QByteArray Event(const QByteArray& rest);
    QByteArray Osd(const QByteArray& word, const QByteArray& rest);
    QByteArray Cat(const QByteArray& rest);
    QByteArray Serial(const QByteArray& rest);
    // Interface index text: empty means interface 1; otherwise 1 to the device's interface count.
    bool Interface(const QByteArray& text, int* pIf) const;

    CSimDevice* m_pDev;
};
