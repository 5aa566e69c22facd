#pragma once

#include <QByteArray>
#include <QString>

class QVariant;
struct T_VolParam;

// The device command set: every line the console types into a device's shell, built from the product's
// parameter prefix and the device's interface index text (empty for the older API), and the echoes the
// reply parser recognises them by. Lines come without their line end, in the encoding the device reads
// them in.
//
// Command lines reach the shell unquoted. Their variable parts (names, values, events) may hold only
// characters to which no shell gives a meaning, so that nothing a file or a device reported can become a
// command, a redirection or an expansion: a builder given anything else refuses (an empty line, with a
// warning). Values with such characters are percent-encoded first (EncodeValue).
class CDevCommands
{
public:
    CDevCommands(const QString& strPrefix, const QString& strIfIndex);

    const QString& Prefix() const { return m_strPrefix; }
    const QString& IfIndex() const { return m_strIfIndex; }

    // Parameter read modes: the parameter's raw stored value ("r") or its value ("g").
    static constexpr int kReadRaw = 0;
    static constexpr int kReadValue = 1;
    static bool IsReadMode(int nMode);
    QByteArray ReadParam(const QString& strName, int nMode) const;
    QByteArray WriteParam(const QString& strName, const QString& strValue) const;
    QByteArray SaveParam() const;
    QByteArray SendEvent(const QString& strEvent) const;
    QByteArray SetOsd(bool bOn) const;
    QByteArray GetOption(const QString& strName) const;
    QByteArray SetOption(const QString& strName, const QString& strValue) const;
    QByteArray ReadConfig(const QString& strName) const;
    QByteArray WriteConfig(const QString& strText) const;
    QByteArray SetVideoInput(const QString& strText) const;
    // The identity challenge; the device answers it with TransformDevId(nChallenge).
    QByteArray GetId(quint32 nChallenge) const;

    // Lines that take neither prefix nor interface index.
    static constexpr const char* kMonitorInfoLine = "cat /sys/devices/platform/display/monitor_info";
    static constexpr const char* kRebootLine = "reboot";
    static constexpr const char* kResetToDefaultLine = "reset_to_default.sh";
    static constexpr const char* kResetEdidLine =
        "cat /sys/devices/platform/display/default_edid_hdmi > /sys/devices/platform/videoip/eeprom_content";
    static QByteArray Cec(bool bOn);
    // A message out of the serial port; nParity is the character code of the line setting's parity letter
    // ('n', 'o' or 'e'; anything else is refused).
    static QByteArray SerialMessage(const QString& strMsg, bool bCrLf, int nBaudRate, int nDataBits,
                                    int nParity, int nStopBits);

    // What a parameter read, an option read, a configuration read and the identity challenge echo; the
    // first three follow the shell's prompt. Reads of both modes echo alike but for the mode letter.
    QByteArray ParamEcho(int nMode) const;
    QByteArray GetEcho() const;
    QByteArray ConfigEcho() const;
    QByteArray GetIdEcho() const;

    // Parameter values: every byte outside the unreserved URL characters encoded, and decoded back.
    static QString EncodeValue(const QString& strValue);
    static QString DecodeValue(const QByteArray& value);
    // The value of a flag parameter or setting.
    static QString FlagValue(bool bOn);
    // Text that may stand unencoded in a command line.
    static bool IsInertShellText(const QString& strText);
    // The serial message goes into a double-quoted shell word; escapes what would end or expand it.
    static QString EscapeForDoubleQuotes(const QString& strMsg);

    // Configuration texts (the argument of WriteConfig): a volume setting under its option key, with the
    // fields its mask selects, and a video setting of an option id; empty when there is nothing to write.
    static QString VolumeConfig(const QString& strKey, const T_VolParam& value);
    static QString VideoConfig(int nOption, const QVariant& value);
    // The vi option value: a selection "input:placeholder:profile", and what a device is told to select
    // (the older API takes the selection alone). A decoder's source number nNumber shows the TX of host
    // name id strTxId at its interface nTxIfIndex.
    static QString VideoInputSelection(const QString& strInput, const QString& strPlaceholder,
                                       const QString& strProfile);
    static QString VideoInputValue(bool bOldApi, int nIfIndex, const QString& strId,
                                   const QString& strSelection);
    static QString VideoSource(bool bOldApi, int nNumber, const QString& strTxId, int nTxIfIndex);

    // Events (the argument of SendEvent).
    static constexpr const char* kStopLinkEvent = "e_stop_link";
    static constexpr const char* kReconnectEvent = "e_reconnect";
    static constexpr const char* kChangeHostNameEvent = "e_chg_hostname";
    static QString CecEvent(bool bOn);
    static QString VwMonInfoEvent(int nVw, int nOw, int nVh, int nOh);
    static QString VwEnableEvent(int nLastRow, int nLastCol, int nRow, int nCol);
    static QString VwPosLayoutEvent(int nLastRow, int nLastCol);
    static QString VwRefreshPosEvent(int nRow, int nCol);
    static QString VwRefreshPosForceEvent(int nRow, int nLastCol);
    // The shifts carry the distance; the direction is in the name.
    static QString VwVShiftEvent(int nShift);
    static QString VwHShiftEvent(int nShift);
    static QString VwHScaleEvent(int nScale);
    static QString VwVScaleEvent(int nScale);
    static QString VwDelayKickEvent(int nDelay);

private:
    static const char* ModeLetter(int nMode);

    QString m_strPrefix;
    QString m_strIfIndex;
};
