#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// Settings of one audio channel. nMask says which fields are meant.
struct T_VolParam
{
    enum Mask {
        E_VM_GAIN = 1,
        E_VM_PHANTOM_POWER = 2,
        E_VM_LEVEL = 4,
        E_VM_MUTE = 8,
    };

    int nMask = 0;
    int nGain = 0;
    int nLevel = 0;
    bool bPhantomPower = false;
    bool bMute = false;

    // Text form: gain, phantom power, level, mute separated by single spaces; "-" for a field the
    // mask leaves out. FromText adds to the mask and leaves the record alone on malformed text.
    void FromText(const QByteArray& text);
    QString ToText() const;
};

Q_DECLARE_METATYPE(T_VolParam)
