#pragma once

#include "hoicomm/commdefs.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>

class CBaseComm;
class CHOIDevMgr;
class CIrCodeDb;
class CIrComm;
struct T_VolParam;

// One TX (encoder) or RX (decoder) device as the console knows it: what discovery, the device itself
// or the project file last said about it, its command channel and infrared link (both made on first
// use), and the connect-and-retry logic every operation goes through. Every operation ends in exactly
// one OnCmdCompleted.
class CHOIDev : public QObject
{
    Q_OBJECT

public:
    enum DevType
    {
        E_DT_UNKNOWN = 0,
        E_DT_TX = 1,
        E_DT_RX = 2,
        E_DT_ALL = 3
    };
    Q_ENUM(DevType)
    enum CommType
    {
        E_CT_TELNET = 0
    };
    Q_ENUM(CommType)
    enum IPMode
    {
        E_IM_AUTOIP = 0,
        E_IM_DHCP = 1,
        E_IM_STATIC = 2
    };
    Q_ENUM(IPMode)
    enum BaudRateType
    {
        BAUD50 = 50,
        BAUD75 = 75,
        BAUD110 = 110,
        BAUD134 = 134,
        BAUD150 = 150,
        BAUD200 = 200,
        BAUD300 = 300,
        BAUD600 = 600,
        BAUD1200 = 1200,
        BAUD1800 = 1800,
        BAUD2400 = 2400,
        BAUD4800 = 4800,
        BAUD9600 = 9600,
        BAUD19200 = 19200,
        BAUD38400 = 38400,
        BAUD57600 = 57600,
        BAUD115200 = 115200,
        BAUD230400 = 230400,
    };
    Q_ENUM(BaudRateType)
    // The value is the character code of the letter the serial command uses.
    enum ParityType
    {
        PAR_NONE = 'n',
        PAR_ODD = 'o',
        PAR_EVEN = 'e'
    };
    Q_ENUM(ParityType)

    static constexpr quint16 kTelnetPort = 24;
    static constexpr quint16 kIrPort = 10000;
    static constexpr int kMaxConnectCount = 3;
    static constexpr int kConnectRetryMs = 3000;

    // Makes the command channel of a device, its child, from the product's parameter prefix and the
    // interface index text.
    using ChannelFactory =
        std::function<CBaseComm*(const QString& strPrefix, const QString& strIfIndex, CHOIDev* pDev)>;

    CHOIDev(CHOIDevMgr* pDevMgr, DevType eType, const QString& strParamPrefix, bool bOldApi,
            CommType eCommType, QObject* pParent = nullptr);
    ~CHOIDev() override;

    // Test seams: the time one connect attempt may take (kConnectRetryMs unless set), and the reply
    // time-out of the channels made from now on (0: the channel's own).
    static void SetConnectRetryIntervalMs(int nMs);
    static void SetChannelReplyTimeoutMs(int nMs);
    // Test seam: the telnet port every connect attempt uses (kTelnetPort unless set), so that a test can play
    // the device on a local port of its own.
    static void SetTelnetPort(quint16 nPort);
    // Test seam: how the channels made from now on are made (a telnet channel unless set; an empty
    // factory restores that).
    static void SetChannelFactory(ChannelFactory factory);
    // Test seam: the connect attempts one operation may make (kMaxConnectCount unless set). With 0 an
    // operation starts only on a channel that is connected already, as if the device could not be reached.
    void SetMaxConnectCount(int nCount) { m_nMaxConnectCount = nCount; }

    // Display names: the alias, else the host name with the product's display name for its id.
    QString GetName() const;
    QString GetDisplayHostName() const;
    // The interface number of a multi-interface encoder (the number after ":" in the host name), at least 1.
    int GetIfIndex() const;
    // The host name id, filled from the MAC address (without colons) when it was never set.
    QString GetHostNameId();
    // The id GetHostNameId returns now, without filling it.
    QString PeekHostNameId() const;

    DevType GetType() const { return m_eType; }
    void SetType(DevType eType) { m_eType = eType; }
    const QString& GetParamPrefix() const { return m_strParamPrefix; }
    bool IsOldApi() const { return m_bOldApi; }
    CommType GetCommType() const { return m_eCommType; }

    const QString& GetAlias() const { return m_strName; }
    void SetAlias(const QString& strName);
    const QString& GetHostName() const { return m_strHostName; }
    // With bUpdateId set and a "-" in the name, the host name id becomes the (at most 12) characters after
    // it.
    void SetHostName(const QString& strHostName, bool bUpdateId);
    void SetHostNameId(const QString& strId);
    const QString& GetIpAddr() const { return m_strIpAddr; }
    void SetIpAddr(const QString& strIpAddr);
    // Discovery heard the device at another address: it is reached there from now on, but the address it
    // had stays its last good one until its identity is verified at the new one.
    void MoveToAddress(const QString& strIpAddr);
    // The identity failed at the address discovery moved the device to: back to the last good one. False
    // when the device was not moved since its identity was last verified.
    bool ReturnToGoodAddress();
    const QString& GetNetmask() const { return m_strNetmask; }
    void SetNetmask(const QString& strNetmask);

    const QString& GetIrDev() const { return m_strIrDev; }
    void SetIrDev(const QString& str) { SetIfDiffers(m_strIrDev, str); }
    const QString& GetScene() const { return m_strScene; }
    void SetScene(const QString& str) { SetIfDiffers(m_strScene, str); }
    const QString& GetEthAddr() const { return m_strEthAddr; }
    void SetEthAddr(const QString& str);
    const QString& GetSerial() const { return m_strSerial; }
    void SetSerial(const QString& str) { SetIfDiffers(m_strSerial, str); }
    const QString& GetStatus() const { return m_strStatus; }
    void SetStatus(const QString& str) { SetIfDiffers(m_strStatus, str); }
    IPMode GetIpMode() const { return m_eIpMode; }
    void SetIpMode(IPMode eMode) { m_eIpMode = eMode; }
    const QString& GetMulticastIp() const { return m_strMulticastIp; }
    void SetMulticastIp(const QString& str) { SetIfDiffers(m_strMulticastIp, str); }
    const QString& GetChSelect() const { return m_strChSelect; }
    void SetChSelect(const QString& str) { SetIfDiffers(m_strChSelect, str); }
    const QString& GetSourceInfo() const { return m_strSourceInfo; }
    void SetSourceInfo(const QString& str) { SetIfDiffers(m_strSourceInfo, str); }
    const QString& GetSinkInfo() const { return m_strSinkInfo; }
    void SetSinkInfo(const QString& str) { SetIfDiffers(m_strSinkInfo, str); }
    const QString& GetVi() const { return m_strVi; }
    void SetVi(const QString& str) { SetIfDiffers(m_strVi, str); }
    const QString& GetAi() const { return m_strAi; }
    void SetAi(const QString& str) { SetIfDiffers(m_strAi, str); }
    const QString& GetVo() const { return m_strVo; }
    void SetVo(const QString& str) { SetIfDiffers(m_strVo, str); }
    const QString& GetFvo() const { return m_strFvo; }
    void SetFvo(const QString& str) { SetIfDiffers(m_strFvo, str); }
    bool IsOnline() const { return m_bOnline; }
    void SetOnline(bool bOnline) { m_bOnline = bOnline; }
    bool IsVerified() const { return m_bVerified; }
    void SetVerified(bool bVerified) { m_bVerified = bVerified; }
    bool IsHdcpApplied() const { return m_bHdcpApplied; }
    void SetHdcpApplied(bool bApplied) { m_bHdcpApplied = bApplied; }
    const QMap<QString, QVariant>& GetParams() const { return m_mapParams; }
    void SetParams(const QMap<QString, QVariant>& mapParams) { m_mapParams = mapParams; }
    void SetParamValue(const QString& strName, const QVariant& value) { m_mapParams[strName] = value; }

    CBaseComm* GetComm() const { return m_pComm; }
    // The manager relays the device's log lines into its own log (one connection of OnProgressLog).
    void SetLogRelayed(bool bRelayed) { m_bLogRelayed = bRelayed; }

    // Begins an operation; false only when no connect attempt is possible.
    bool ConnectToDev();
    // Aborts a connected channel without any signal reaching anyone; queued commands stay.
    bool CloseChannel();
    bool OpenIrLink();

    // Operations. Each only queues commands; the outcome follows in OnCmdCompleted.
    bool SetOsd(bool bOn);
    bool SendSerialMsg(const QString& strMsg, bool bCrLf, int nBaudRate, int nDataBits, ParityType eParity,
                       int nStopBits);
    bool SendCec(bool bOn);
    bool SendIrKey(CIrCodeDb* pDb, const QString& strCtrlId, const QString& strKeyValue);
    bool SetParam(const QString& strName, const QString& strValue, bool bConnect);
    bool SetParam(const QString& strName, int nValue, bool bConnect);
    bool SetOption(const QString& strName, const QString& strValue, bool bConnect);
    bool SendConfig(const QString& strText, bool bConnect);
    bool SendEvent(const QString& strEvent);
    // Makes the device keep its current parameters across reboots.
    bool SaveParams();

    // Audio and video settings, kept in the parameter map under their option keys.
    bool GetVolParam(int nKind, int nIndex, T_VolParam* pOut) const;
    bool SetVolParam(int nKind, int nIndex, const T_VolParam& value, bool bConnect);
    bool SetVideoParam(int nOption, const QVariant& value, bool bConnect);
    bool SetHdcp(bool bEnable, bool bConnect);
    bool SetVideoInput(const QString& strInput, const QString& strPlaceholder, const QString& strProfile,
                       bool bConnect);

signals:
    void OnVertifyDevId(CHOIDev* pDev, bool bSucceed, E_CommResult eResult);
    void OnCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void OnReadParam(CHOIDev* pDev, QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);
    void OnSendData(QByteArray strData, bool bSucceed);
    void OnRecvData(QByteArray strData);
    void OnProgressLog(QString strLog);
    void OnNameChanged(CHOIDev* pDev);
    // The host name, the host name id, the MAC address or the IP address changed: the registry finds
    // devices by them.
    void OnLookupKeysChanged(CHOIDev* pDev);

public slots:
    bool ResetDefault();
    bool ResetEdid();
    bool Reboot();
    bool UpdateFromDev();
    bool ApplyToDev(CHOIDev::IPMode emNewIPMode, QString strNewIPAddr, QString strNewNetmask);

private slots:
    void slotConnectToDev();
    void slotOnDevDisconnect();
    void slotOnDevConnect();
    void slotOnSendQueueReturn(E_CommResult eResult);
    void slotOnIrSendQueueReturn(E_CommResult eResult);
    void slotOnVertifyDevId(bool bSucceed, E_CommResult eResult);
    void slotOnLoginRefused();
    void slotOnCommandUnknown(QByteArray strCmd);
    void slotOnReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);

private:
    static void SetIfDiffers(QString& strField, const QString& strValue);
    template <typename Fn> void ChangeKeys(Fn fnChange);
    // One connect attempt; true when the channel is connected.
    bool OpenChannel();
    void CreateChannel();
    // The first connect attempt of an operation; false when the operation cannot go on.
    bool FirstAttempt();
    // The channel is connected, or a connect attempt could be started.
    bool EnsureConnected();
    void GiveUp();
    bool QueueRaw(const QByteArray& line);
    bool IsLogWanted() const;
    // Makes the line and emits it, only when someone takes it.
    template <typename Fn> void Log(Fn fnText);
    void StoreReadValue(const QByteArray& name, const QByteArray& value);
    void ClearFailedRead(const QByteArray& name);
    static void StorePlainName(QString& strField, const QString& strText);
    void QueueReadBack();
    void QueueReads(int nReadBack);
    void QueueAudioReads();
    void QueueVideoReads();

    CHOIDevMgr* m_pDevMgr = nullptr;
    QString m_strParamPrefix;
    bool m_bOldApi = false;
    DevType m_eType = E_DT_UNKNOWN;
    QString m_strName;
    QString m_strIrDev;
    QString m_strScene;
    CommType m_eCommType = E_CT_TELNET;
    QString m_strEthAddr;
    QString m_strSerial;
    QString m_strHostName;
    QString m_strHostNameId;
    QString m_strStatus;
    IPMode m_eIpMode = E_IM_AUTOIP;
    QString m_strIpAddr;
    // The address the device had before discovery moved it, until its identity is verified at the new
    // one; empty otherwise.
    QString m_strGoodIpAddr;
    QString m_strNetmask;
    QString m_strMulticastIp;
    QString m_strChSelect;
    QString m_strSourceInfo;
    QString m_strSinkInfo;
    QString m_strVi;
    QString m_strAi;
    QString m_strVo;
    QString m_strFvo;
    int m_nMaxConnectCount = kMaxConnectCount;
    int m_nConnectCount = 0;
    // The first connect attempt of the operation waits for its turn (CConnectPacer).
    bool m_bAttemptWaiting = false;
    // The shell did not have a command of the operation in flight: its failure is not retried.
    bool m_bCmdUnknown = false;
    QTimer m_retryTimer;
    CBaseComm* m_pComm = nullptr;
    CIrComm* m_pIrComm = nullptr;
    bool m_bOnline = false;
    bool m_bVerified = false;
    bool m_bHdcpApplied = false;
    bool m_bLogRelayed = false;
    QMap<QString, QVariant> m_mapParams;
    mutable QString m_strDisplayHostName;
    mutable QString m_strDisplayHostNameOf;
};

Q_DECLARE_METATYPE(CHOIDev*)
