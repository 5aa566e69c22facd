#pragma once

#include <QList>

class CHOIDev;

// The order in which a search reads back the devices it found and restore walks them: by host name, then
// by address. What restore decides between devices (which of two RX reporting the same cell keeps it) then
// follows what the devices are, and is the same on every run, whatever the order they were made in.
bool DevOrderLess(const CHOIDev* pA, const CHOIDev* pB);
QList<CHOIDev*> SortedDevs(QList<CHOIDev*> listDevs);
