#pragma once

#include "hoicomm/commdefs.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class CBaseComm;
class CDevFactory;
class CIrCodeDb;
class CIrComm;
class CProdCatalogue;
struct T_ProdIdInfo;
struct T_VolParam;

// One TX (encoder) or RX (decoder) device as the console knows it: its record (what discovery, the
// device itself or the project file last said about it), its command channel and infrared link (both
// made on first use), and the connect-and-retry logic every operation goes through. Every operation ends
// in exactly one OnCmdCompleted. Devices are made by the manager's CDevFactory only.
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

    static constexpr int kMaxConnectCount = 3;

    // What the project file keeps of a device, and what discovery and the device's own parameters
    // refresh. The live state (online, verified, the channels and their retries) is not part of it.
    struct T_Record
    {
        // The alias.
        QString strName;
        QString strIrDev;
        QString strScene;
        CommType eCommType = E_CT_TELNET;
        QString strEthAddr;
        QString strSerial;
        QString strHostName;
        QString strHostNameId;
        IPMode eIpMode = E_IM_AUTOIP;
        QString strIpAddr;
        QString strNetmask;
        QString strMulticastIp;
        QString strChSelect;
        QString strSourceInfo;
        QString strSinkInfo;
        QString strVi;
        QString strAi;
        QString strVo;
        QString strFvo;
        QMap<QString, QVariant> mapParams;
    };

    ~CHOIDev() override;

    const T_Record& Record() const { return m_record; }
    // Takes a record read from a project file. The alias, the addresses and the host name go through
    // their setters' rules; the host name id follows from the host name, as discovery makes it.
    void Restore(const T_Record& record);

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
    CommType GetCommType() const { return m_record.eCommType; }

    const QString& GetAlias() const { return m_record.strName; }
    void SetAlias(const QString& strName);
    const QString& GetHostName() const { return m_record.strHostName; }
    // With bUpdateId set and a "-" in the name, the host name id becomes the (at most 12) characters after
    // it.
    void SetHostName(const QString& strHostName, bool bUpdateId);
    void SetHostNameId(const QString& strId);
    const QString& GetIpAddr() const { return m_record.strIpAddr; }
    void SetIpAddr(const QString& strIpAddr);
    // Discovery heard the device at another address: it is reached there from now on, but the address it
    // had stays its last good one until its identity is verified at the new one.
    void MoveToAddress(const QString& strIpAddr);
    // The identity failed at the address discovery moved the device to: back to the last good one. False
    // when the device was not moved since its identity was last verified.
    bool ReturnToGoodAddress();
    const QString& GetNetmask() const { return m_record.strNetmask; }
    void SetNetmask(const QString& strNetmask);

    const QString& GetIrDev() const { return m_record.strIrDev; }
    void SetIrDev(const QString& str) { SetIfDiffers(m_record.strIrDev, str); }
    const QString& GetScene() const { return m_record.strScene; }
    void SetScene(const QString& str) { SetIfDiffers(m_record.strScene, str); }
    const QString& GetEthAddr() const { return m_record.strEthAddr; }
    void SetEthAddr(const QString& str);
    const QString& GetSerial() const { return m_record.strSerial; }
    void SetSerial(const QString& str) { SetIfDiffers(m_record.strSerial, str); }
    const QString& GetStatus() const { return m_strStatus; }
    void SetStatus(const QString& str) { SetIfDiffers(m_strStatus, str); }
    IPMode GetIpMode() const { return m_record.eIpMode; }
    void SetIpMode(IPMode eMode) { m_record.eIpMode = eMode; }
    const QString& GetMulticastIp() const { return m_record.strMulticastIp; }
    void SetMulticastIp(const QString& str) { SetIfDiffers(m_record.strMulticastIp, str); }
    const QString& GetChSelect() const { return m_record.strChSelect; }
    void SetChSelect(const QString& str) { SetIfDiffers(m_record.strChSelect, str); }
    const QString& GetSourceInfo() const { return m_record.strSourceInfo; }
    void SetSourceInfo(const QString& str) { SetIfDiffers(m_record.strSourceInfo, str); }
    const QString& GetSinkInfo() const { return m_record.strSinkInfo; }
    void SetSinkInfo(const QString& str) { SetIfDiffers(m_record.strSinkInfo, str); }
    const QString& GetVi() const { return m_record.strVi; }
    void SetVi(const QString& str) { SetIfDiffers(m_record.strVi, str); }
    const QString& GetAi() const { return m_record.strAi; }
    void SetAi(const QString& str) { SetIfDiffers(m_record.strAi, str); }
    const QString& GetVo() const { return m_record.strVo; }
    void SetVo(const QString& str) { SetIfDiffers(m_record.strVo, str); }
    const QString& GetFvo() const { return m_record.strFvo; }
    void SetFvo(const QString& str) { SetIfDiffers(m_record.strFvo, str); }
    bool IsOnline() const { return m_bOnline; }
    void SetOnline(bool bOnline) { m_bOnline = bOnline; }
    bool IsVerified() const { return m_bVerified; }
    void SetVerified(bool bVerified) { m_bVerified = bVerified; }
    bool IsHdcpApplied() const { return m_bHdcpApplied; }
    void SetHdcpApplied(bool bApplied) { m_bHdcpApplied = bApplied; }
    const QMap<QString, QVariant>& GetParams() const { return m_record.mapParams; }
    void SetParams(const QMap<QString, QVariant>& mapParams) { m_record.mapParams = mapParams; }
    void SetParamValue(const QString& strName, const QVariant& value) { m_record.mapParams[strName] = value; }

    CBaseComm* GetComm() const { return m_pComm; }
    // The manager relays the device's log lines into its own log (one connection of OnProgressLog).
    void SetLogRelayed(bool bRelayed) { m_bLogRelayed = bRelayed; }

    // What, beyond its result, made the device's last operation fail: no connection was ever made, the
    // login was refused or the shell did not know a command.
    enum E_FailCause
    {
        E_FC_NONE,
        E_FC_NOT_CONNECTED,
        E_FC_LOGIN_REFUSED,
        E_FC_UNKNOWN_COMMAND,
    };
    E_FailCause GetFailCause() const { return m_eFailCause; }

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
    // Reads back only what a scene leaves on the device (its scene, cell, source and video wall
    // parameters), with the read-back's own commands; nothing is written.
    bool ReadSceneParams();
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
    friend class CDevFactory;
    CHOIDev(const CDevFactory& factory, DevType eType, const QString& strParamPrefix, bool bOldApi,
            QObject* pParent);

    static void SetIfDiffers(QString& strField, const QString& strValue);
    // The catalogue entry of the host name, or null.
    const T_ProdIdInfo* Product() const;
    bool HasVideoWall() const;
    bool HasVideoSetting() const;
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
    int SceneReadBack() const;
    void QueueReads(int nReadBack);
    void QueueAudioReads();
    void QueueVideoReads();

    const CDevFactory& m_factory;
    const CProdCatalogue& m_catalogue;
    QString m_strParamPrefix;
    bool m_bOldApi = false;
    DevType m_eType = E_DT_UNKNOWN;
    T_Record m_record;
    QString m_strStatus;
    // The address the device had before discovery moved it, until its identity is verified at the new
    // one; empty otherwise.
    QString m_strGoodIpAddr;
    int m_nMaxConnectCount = kMaxConnectCount;
    int m_nConnectCount = 0;
    // The first connect attempt of the operation waits for its turn (CConnectPacer).
    bool m_bAttemptWaiting = false;
    // The shell did not have a command of the operation in flight: its failure is not retried.
    bool m_bCmdUnknown = false;
    E_FailCause m_eFailCause = E_FC_NONE;
    QTimer m_retryTimer;
    CBaseComm* m_pComm = nullptr;
    CIrComm* m_pIrComm = nullptr;
    bool m_bOnline = false;
    bool m_bVerified = false;
    bool m_bHdcpApplied = false;
    bool m_bLogRelayed = false;
    mutable QString m_strDisplayHostName;
    mutable QString m_strDisplayHostNameOf;
};

Q_DECLARE_METATYPE(CHOIDev*)
