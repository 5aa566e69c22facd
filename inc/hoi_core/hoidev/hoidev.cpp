#include "hoidev.h"

#include "hoicomm/basecomm.h"
#include "hoicomm/devcommands.h"
#include "hoicomm/devparams.h"
#include "hoidev/connectpacer.h"
#include "hoidev/devfactory.h"
#include "hoidev/hoienumtext.h"
#include "hoiirctrl/ircomm.h"
#include "hoiirctrl/irframe.h"
#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"
#include "hoiprod/prodcatalogue.h"
#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <utility>

namespace {
const int kHostNameIdMaxLen = 12;

// Addresses are typed into the device's shell as they are, so only plain dotted IPv4 text may pass.
bool IsDottedIpv4(const QString& strText)
{
    static const QRegularExpression re("^\\d{1,3}(\\.\\d{1,3}){3}$");
    QHostAddress address;
    return re.match(strText).hasMatch() && address.setAddress(strText) &&
           address.protocol() == QAbstractSocket::IPv4Protocol;
}
} // namespace

CHOIDev::CHOIDev(const CDevFactory& factory, DevType eType, const QString& strParamPrefix, bool bOldApi,
                 QObject* pParent)
    : QObject(pParent), m_factory(factory), m_catalogue(factory.Catalogue()),
      m_strParamPrefix(strParamPrefix), m_bOldApi(bOldApi), m_eType(eType)
{
    connect(&m_retryTimer, &QTimer::timeout, this, &CHOIDev::slotConnectToDev);
}

CHOIDev::~CHOIDev()
{
    // CloseChannel blocks the channel's signals while it resets it, so closing here cannot start a
    // retry on a device that is being destroyed.
    CloseChannel();
    if (m_pIrComm)
        m_pIrComm->Close();
}

// The fields with rules of their own keep their old values until their setters have taken the new ones.
void CHOIDev::Restore(const T_Record& record)
{
    T_Record plain = record;
    for (QString T_Record::*pField : {&T_Record::strName, &T_Record::strEthAddr, &T_Record::strHostName,
                                      &T_Record::strHostNameId, &T_Record::strIpAddr, &T_Record::strNetmask})
        plain.*pField = m_record.*pField;
    m_record = plain;
    SetAlias(record.strName);
    SetEthAddr(record.strEthAddr);
    SetHostName(record.strHostName, true);
    SetIpAddr(record.strIpAddr);
    SetNetmask(record.strNetmask);
}

void CHOIDev::SetIfDiffers(QString& strField, const QString& strValue)
{
    if (strField != strValue)
        strField = strValue;
}

QString CHOIDev::GetName() const
{
    if (m_record.strName.isEmpty() || m_record.strName == m_record.strHostName)
        return GetDisplayHostName();
    return m_record.strName;
}

QString CHOIDev::GetDisplayHostName() const
{
    // Every log line names the device; the catalogue look-up is redone only when the host name changed.
    if (m_strDisplayHostNameOf != m_record.strHostName || m_strDisplayHostName.isEmpty()) {
        m_strDisplayHostNameOf = m_record.strHostName;
        m_strDisplayHostName = m_catalogue.DisplayHostName(m_record.strHostName);
    }
    return m_strDisplayHostName;
}

int CHOIDev::GetIfIndex() const
{
    const int nColon = m_record.strHostName.indexOf(':');
    if (nColon <= 0)
        return 1;
    return qMax(1, m_record.strHostName.mid(nColon + 1).toInt());
}

// Other devices' shells are told the id as it is (video input selections name their sources by it), so
// wherever it came from (a device report, the project file, the MAC address) only plain text counts; a
// device with anything else has no id.
QString CHOIDev::GetHostNameId()
{
    if (m_record.strHostNameId.isEmpty())
        m_record.strHostNameId = QString(m_record.strEthAddr).remove(':');
    return PeekHostNameId();
}

QString CHOIDev::PeekHostNameId() const
{
    const QString strId =
        m_record.strHostNameId.isEmpty() ? QString(m_record.strEthAddr).remove(':') : m_record.strHostNameId;
    return IsPlainName(strId) ? strId : QString();
}

void CHOIDev::SetAlias(const QString& strName)
{
    if (m_record.strName == strName)
        return;
    m_record.strName = strName;
    emit OnNameChanged(this);
}

// Runs a change of fields and tells the registry when a field it finds devices by has changed.
template <typename Fn> void CHOIDev::ChangeKeys(Fn fnChange)
{
    const QString strHost = m_record.strHostName;
    const QString strId = m_record.strHostNameId;
    const QString strEth = m_record.strEthAddr;
    const QString strIp = m_record.strIpAddr;
    fnChange();
    if (strHost != m_record.strHostName || strId != m_record.strHostNameId || strEth != m_record.strEthAddr ||
        strIp != m_record.strIpAddr)
        emit OnLookupKeysChanged(this);
}

void CHOIDev::SetHostName(const QString& strHostName, bool bUpdateId)
{
    ChangeKeys([&] {
        SetIfDiffers(m_record.strHostName, strHostName);
        const int nDash = strHostName.indexOf('-');
        // Every discovery answer sets the host name again: the id is copied only when it changed.
        if (bUpdateId && nDash >= 0 &&
            strHostName.midRef(nDash + 1, kHostNameIdMaxLen) != m_record.strHostNameId)
            m_record.strHostNameId = strHostName.mid(nDash + 1, kHostNameIdMaxLen);
    });
}

void CHOIDev::SetHostNameId(const QString& strId)
{
    ChangeKeys([&] { SetIfDiffers(m_record.strHostNameId, strId); });
}

void CHOIDev::SetEthAddr(const QString& str)
{
    ChangeKeys([&] { SetIfDiffers(m_record.strEthAddr, str); });
}

// A connection is to the address it was made to: the channel logs in only where the device is now. An
// operation in flight notices the lost connection and goes on at the new address.
void CHOIDev::SetIpAddr(const QString& strIpAddr)
{
    if (strIpAddr == m_record.strIpAddr || QHostAddress(strIpAddr).isNull())
        return;
    ChangeKeys([&] { m_record.strIpAddr = strIpAddr; });
    if (m_pComm)
        m_pComm->AbortConnect();
}

// Anything on the network can answer under the device's host name: what was verified at one address
// says nothing about a device at another.
void CHOIDev::MoveToAddress(const QString& strIpAddr)
{
    const QString strOld = m_record.strIpAddr;
    SetIpAddr(strIpAddr);
    if (m_record.strIpAddr == strOld)
        return;
    m_bVerified = false;
    if (m_strGoodIpAddr.isEmpty())
        m_strGoodIpAddr = strOld;
    else if (m_strGoodIpAddr == m_record.strIpAddr)
        m_strGoodIpAddr.clear();
}

bool CHOIDev::ReturnToGoodAddress()
{
    if (m_strGoodIpAddr.isEmpty())
        return false;
    SetIpAddr(std::exchange(m_strGoodIpAddr, QString()));
    return true;
}

void CHOIDev::SetNetmask(const QString& strNetmask)
{
    if (strNetmask != m_record.strNetmask && !QHostAddress(strNetmask).isNull())
        m_record.strNetmask = strNetmask;
}

const T_ProdIdInfo* CHOIDev::Product() const
{
    return m_catalogue.FindByHostName(m_record.strHostName);
}

// Only an entry of the device's own type: a host name can name a product of the other side.
bool CHOIDev::HasVideoWall() const
{
    const T_ProdIdInfo* pInfo = Product();
    return pInfo && CDevFactory::TypeOf(*pInfo) == m_eType &&
           m_catalogue.Has(pInfo, CProdCatalogue::E_CAP_VIDEO_WALL);
}

bool CHOIDev::HasVideoSetting() const
{
    return m_catalogue.Has(Product(), CProdCatalogue::E_CAP_VIDEO_SETTING);
}

// Log lines are made only when they go somewhere: to a listener of the device's own, or through the
// manager's relay to a listener of the manager's log. A read-back logs a line for each of its values.
bool CHOIDev::IsLogWanted() const
{
    const int nRelays = m_bLogRelayed ? 1 : 0;
    return receivers(SIGNAL(OnProgressLog(QString))) > nRelays || (nRelays > 0 && m_factory.IsLogWanted());
}

template <typename Fn> void CHOIDev::Log(Fn fnText)
{
    // The callable runs only when the line is wanted, so it must do nothing but build text.
    if (IsLogWanted())
        emit OnProgressLog(fnText());
}

// ---- connect and retry -------------------------------------------------------------------------

bool CHOIDev::ConnectToDev()
{
    if (m_bAttemptWaiting || (m_pComm && m_pComm->IsConnecting()))
        return true;
    m_nConnectCount = 0;
    m_eFailCause = m_pComm && m_pComm->IsConnected() ? E_FC_NONE : E_FC_NOT_CONNECTED;
    m_retryTimer.stop();
    // An attempt that leaves retries succeeds whenever it runs, so it may wait for its turn. The channel
    // is there at once: the operation queues its commands on it meanwhile.
    if (m_nMaxConnectCount > 1 && m_record.eCommType == E_CT_TELNET && !(m_pComm && m_pComm->IsConnected())) {
        if (!m_pComm)
            CreateChannel();
        m_bAttemptWaiting = true;
        CConnectPacer::Instance().Run(this, [this] {
            m_bAttemptWaiting = false;
            FirstAttempt();
        });
        return true;
    }
    return FirstAttempt();
}

bool CHOIDev::FirstAttempt()
{
    if (OpenChannel())
        return true;
    if (m_nConnectCount < m_nMaxConnectCount) {
        m_retryTimer.start(m_factory.Options().nConnectRetryMs);
        return true;
    }
    return false;
}

void CHOIDev::CreateChannel()
{
    const QString strIfIndex = m_bOldApi ? QString() : QString::number(GetIfIndex());
    m_pComm = m_factory.MakeChannel(m_strParamPrefix, strIfIndex, this);
    connect(m_pComm, &CBaseComm::OnSendQueueReturn, this, &CHOIDev::slotOnSendQueueReturn);
    connect(m_pComm, &CBaseComm::OnVertifyDevId, this, &CHOIDev::slotOnVertifyDevId);
    connect(m_pComm, &CBaseComm::OnLoginRefused, this, &CHOIDev::slotOnLoginRefused);
    connect(m_pComm, &CBaseComm::OnCommandUnknown, this, &CHOIDev::slotOnCommandUnknown);
    connect(m_pComm, &CBaseComm::OnReadParam, this, &CHOIDev::slotOnReadParam);
    connect(m_pComm, &CBaseComm::OnReadOption, this, &CHOIDev::slotOnReadParam);
    connect(m_pComm, &CBaseComm::OnReadConfig, this, &CHOIDev::slotOnReadParam);
    connect(m_pComm, &CBaseComm::OnSendData, this, &CHOIDev::OnSendData);
    connect(m_pComm, &CBaseComm::OnRecvData, this, &CHOIDev::OnRecvData);
    connect(m_pComm, &CBaseComm::OnDisconnected, this, &CHOIDev::slotOnDevDisconnect);
    connect(m_pComm, &CBaseComm::OnConnected, this, &CHOIDev::slotOnDevConnect);
}

bool CHOIDev::OpenChannel()
{
    if (!m_pComm) {
        if (m_record.eCommType != E_CT_TELNET)
            return false;
        CreateChannel();
    }
    if (m_pComm->IsConnecting())
        return false;
    if (m_pComm->IsConnected())
        return true;
    m_pComm->SetAddress(m_record.strIpAddr, m_factory.Options().nTelnetPort);
    ++m_nConnectCount;
    m_pComm->Connect();
    Log([&] {
        return QString("[%1]Device('%2') connecting...").arg(QString::number(m_nConnectCount), GetName());
    });
    return m_pComm->IsConnected();
}

// On a connected channel this leaves the attempt count and the retry timer as they are, where
// ConnectToDev would reset both.
bool CHOIDev::EnsureConnected()
{
    return (m_pComm && m_pComm->IsConnected()) || ConnectToDev();
}

bool CHOIDev::CloseChannel()
{
    if (m_pComm && m_pComm->IsConnected()) {
        // Without the blocker the channel's signals could reach slotOnSendQueueReturn, and a
        // deliberate close would be taken for a failure and retried.
        const QSignalBlocker blocker(m_pComm);
        m_pComm->Reset();
    }
    return true;
}

void CHOIDev::slotOnDevConnect()
{
    m_retryTimer.stop();
    if (m_eFailCause == E_FC_NOT_CONNECTED)
        m_eFailCause = E_FC_NONE;
    Log([&] { return QString("Device('%1') connected.").arg(GetName()); });
}

// A lost connection is only logged here; slotOnSendQueueReturn decides whether to try again.
void CHOIDev::slotOnDevDisconnect()
{
    Log([&] { return QString("Device('%1') disconnected.").arg(GetName()); });
}

void CHOIDev::slotConnectToDev()
{
    // The slot is also called directly by slotOnSendQueueReturn, which has logged the time-out
    // itself; the sender tells the two apart.
    if (sender() == &m_retryTimer)
        Log([&] { return QString("Device('%1') operation time out.").arg(GetName()); });
    // An attempt that is still hanging has to be aborted first, because OpenChannel starts nothing
    // while the channel is connecting.
    if (m_pComm)
        m_pComm->AbortConnect();
    if (m_nConnectCount >= m_nMaxConnectCount) {
        m_retryTimer.stop();
        // The commands of the failed operation are dropped before the report, so that an operation
        // started by a listener does not send them.
        if (m_pComm)
            m_pComm->ClearSendQueue();
        emit OnCmdCompleted(this, E_CO_COMMAND, E_CR_CONNECT_TIMEOUT);
        return;
    }
    // When the connect is still pending the timer stays on and fires again for the next attempt.
    if (OpenChannel())
        m_retryTimer.stop();
}

void CHOIDev::slotOnSendQueueReturn(E_CommResult eResult)
{
    // The same commands would fail again after a reconnect.
    if (eResult != E_CR_SUCCEED && m_nConnectCount < m_nMaxConnectCount && !m_bCmdUnknown) {
        Log([&] { return QString("Device('%1') operation time out.").arg(GetName()); });
        m_retryTimer.start(m_factory.Options().nConnectRetryMs);
        slotConnectToDev();
        return;
    }
    // A retry timer left running by an earlier failed attempt would otherwise report the operation a
    // second time when it fires.
    m_retryTimer.stop();
    if (eResult != E_CR_SUCCEED)
        GiveUp();
    m_bCmdUnknown = false;
    emit OnCmdCompleted(this, E_CO_COMMAND, eResult);
}

// The operation has failed for good. Its commands must not be sent by the next operation (one of them
// may be a reboot), and a connection whose login was refused would hold that operation for ever: only a
// shell that ran the whole queue, unknown commands and all, is kept.
void CHOIDev::GiveUp()
{
    // The channel exists here, because the one caller is a slot run by the channel's own signal.
    m_pComm->ClearSendQueue();
    if (!m_bCmdUnknown)
        CloseChannel();
}

void CHOIDev::slotOnVertifyDevId(bool bSucceed, E_CommResult eResult)
{
    m_bVerified = bSucceed;
    if (bSucceed) {
        m_strGoodIpAddr.clear();
    } else {
        qCDebug(lcHoiDev) << "CHOIDev::slotOnVertifyDevId"
                          << "failed, stop retry timer.";
        m_retryTimer.stop();
        m_nConnectCount = m_nMaxConnectCount;
    }
    emit OnVertifyDevId(this, bSucceed, eResult);
}

void CHOIDev::slotOnLoginRefused()
{
    Log([&] { return QString("Device('%1') refuses the login.").arg(GetName()); });
    m_eFailCause = E_FC_LOGIN_REFUSED;
}

// The operation ends with this try, once the rest of its commands have run.
void CHOIDev::slotOnCommandUnknown(QByteArray strCmd)
{
    Log([&] {
        return QString("Device('%1') does not know the command '%2'.")
            .arg(GetName(), QString::fromUtf8(strCmd));
    });
    m_bCmdUnknown = true;
    m_eFailCause = E_FC_UNKNOWN_COMMAND;
}

// ---- values read from the device -----------------------------------------------------------------

void CHOIDev::slotOnReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult)
{
    Log([&] {
        return QString("'%1' read param name='%2', value='%3'")
            .arg(GetDisplayHostName(), QString::fromUtf8(strParamName), QString::fromUtf8(strParamValue));
    });
    // The value may be a host name, an id, a MAC or an IP address, so storing it has to go through
    // ChangeKeys. A failed read clears none of these and needs no such check.
    if (eResult == E_CR_SUCCEED)
        ChangeKeys([&] { StoreReadValue(strParamName, strParamValue); });
    else
        ClearFailedRead(strParamName);
    // Sent after the fields are updated, so a listener can use the getters; failed reads are
    // passed on too.
    emit OnReadParam(this, strParamName, strParamValue, eResult);
}

void CHOIDev::StoreReadValue(const QByteArray& name, const QByteArray& value)
{
    struct T_TextField
    {
        E_DevParam eParam;
        QString T_Record::*pField;
    };
    static const T_TextField kTextFields[] = {{E_DP_SINK_INFO, &T_Record::strSinkInfo},
                                              {E_DP_IPADDR, &T_Record::strIpAddr},
                                              {E_DP_NETMASK, &T_Record::strNetmask},
                                              {E_DP_HOSTNAME, &T_Record::strHostName},
                                              {E_DP_CH_SELECT, &T_Record::strChSelect},
                                              {E_DP_MULTICAST_IP, &T_Record::strMulticastIp},
                                              {E_DP_VI, &T_Record::strVi},
                                              {E_DP_AI, &T_Record::strAi},
                                              {E_DP_VO, &T_Record::strVo},
                                              {E_DP_FVO, &T_Record::strFvo}};

    const E_DevParam eParam = DevParamOf(name);
    for (const T_TextField& field : kTextFields) {
        if (eParam == field.eParam) {
            m_record.*field.pField = QString::fromUtf8(value);
            return;
        }
    }
    if (eParam == E_DP_NAME)
        SetAlias(CDevCommands::DecodeValue(value));
    else if (eParam == E_DP_SCENE)
        m_record.strScene = CDevCommands::DecodeValue(value);
    else if (eParam == E_DP_IP_MODE)
        m_record.eIpMode = IpModeFromText(value);
    else if (eParam == E_DP_ETHADDR || eParam == E_DP_HOSTNAME_ID)
        StorePlainName(eParam == E_DP_ETHADDR ? m_record.strEthAddr : m_record.strHostNameId,
                       QString::fromUtf8(value));
    else {
        const QVariant v = T_ProdIdInfo::OptionText2Value(name, value.trimmed());
        if (!v.isNull())
            m_record.mapParams[QString::fromUtf8(name)] = v;
    }
}

// Both end up in other devices' shells (video input selections name their sources by host name id), so
// a device that reports anything but plain text keeps the value it had.
void CHOIDev::StorePlainName(QString& strField, const QString& strText)
{
    if (IsPlainName(strText))
        strField = strText;
}

void CHOIDev::ClearFailedRead(const QByteArray& name)
{
    const E_DevParam eParam = DevParamOf(name);
    if (eParam == E_DP_SCENE)
        m_record.strScene.clear();
    else if (eParam == E_DP_NAME)
        SetAlias(QString());
    else if (eParam == E_DP_SINK_INFO)
        m_record.strSinkInfo.clear();
}

// ---- operations --------------------------------------------------------------------------------

bool CHOIDev::UpdateFromDev()
{
    if (!ConnectToDev())
        return false;
    m_record.strVi.clear();
    m_record.strChSelect.clear();
    QueueReadBack();
    QueueAudioReads();
    QueueVideoReads();
    m_record.strSinkInfo.clear();
    m_pComm->ReadMonitorInfo();
    return true;
}

void CHOIDev::QueueReadBack()
{
    m_pComm->ReadParam(DevParamName(E_DP_NAME), CBaseComm::kReadValue);
    m_pComm->VerifyDevId(m_eType == E_DT_TX);
    m_pComm->ReadParam(DevParamName(E_DP_ETHADDR), CBaseComm::kReadRaw);
    const bool bTxVideo = m_eType != E_DT_RX && HasVideoSetting();
    QueueReads(SceneReadBack() | (bTxVideo ? E_RB_TX_VIDEO : 0));
}

bool CHOIDev::ReadSceneParams()
{
    if (!ConnectToDev())
        return false;
    m_record.strVi.clear();
    m_record.strChSelect.clear();
    QueueReads(SceneReadBack());
    return true;
}

// The parts of the read-back that the scene parameters are in: an RX's source selection among them.
int CHOIDev::SceneReadBack() const
{
    const bool bVideoWall = HasVideoWall();
    if (m_eType == E_DT_RX)
        return E_RB_COMMON | E_RB_RX | (bVideoWall ? E_RB_RX_WALL : 0);
    return E_RB_COMMON | (bVideoWall ? E_RB_TX_WALL : 0);
}

// The parts of a read-back follow one another in the order of the parameter table.
void CHOIDev::QueueReads(int nReadBack)
{
    for (const T_DevParamInfo& info : DevParamsRead(nReadBack)) {
        if (info.bOption)
            m_pComm->GetOption(info.szName);
        else
            m_pComm->ReadParam(info.szName, CBaseComm::kReadValue);
    }
}

void CHOIDev::QueueAudioReads()
{
    const T_ProdIdInfo* pInfo = Product();
    if (!pInfo)
        return;
    for (int nKind = T_ProdIdInfo::FirstVolType(); nKind != 0; nKind = T_ProdIdInfo::NextVolType(nKind)) {
        const int nCount = pInfo->nPortCount[nKind];
        if (nKind == T_ProdIdInfo::E_VOL_MIC && nCount >= 1)
            m_pComm->ReadConfig(T_ProdIdInfo::VolOptionKey(nKind, -1));
        for (int i = 0; i < nCount; ++i)
            m_pComm->ReadConfig(T_ProdIdInfo::VolOptionKey(nKind, i));
    }
}

void CHOIDev::QueueVideoReads()
{
    if (!HasVideoSetting())
        return;
    for (int nId = 1; nId != 0; nId = T_ProdIdInfo::NextOptionId(nId)) {
        const QString strKey = T_ProdIdInfo::OptionKey(nId);
        if (T_ProdIdInfo::IsReadableOption(nId) && !strKey.isEmpty())
            m_pComm->ReadConfig(strKey);
    }
}

bool CHOIDev::ApplyToDev(CHOIDev::IPMode emNewIPMode, QString strNewIPAddr, QString strNewNetmask)
{
    const QString strMode = IpModeText(emNewIPMode);
    if (strMode.isEmpty() || !IsDottedIpv4(strNewIPAddr) ||
        (!strNewNetmask.isEmpty() && !IsDottedIpv4(strNewNetmask)))
        return false;
    if (!ConnectToDev())
        return false;
    SetParam(DevParamName(E_DP_NAME), m_record.strName, false);
    m_pComm->WriteParam(DevParamName(E_DP_IP_MODE), strMode);
    m_pComm->WriteParam(DevParamName(E_DP_IPADDR), strNewIPAddr);
    m_pComm->WriteParam(DevParamName(E_DP_NETMASK), strNewNetmask);
    m_pComm->SaveParam();
    m_record.eIpMode = emNewIPMode;
    m_record.strIpAddr = strNewIPAddr;
    m_record.strNetmask = strNewNetmask;
    return true;
}

bool CHOIDev::QueueRaw(const QByteArray& line)
{
    return m_pComm && m_pComm->PushSendData(line.constData(), true);
}

bool CHOIDev::ResetDefault()
{
    if (!EnsureConnected())
        return false;
    // Both lines are queued before the results are combined, so a refused first line does not skip
    // the reboot. The reset goes first because the reboot ends the shell session.
    const bool bReset = QueueRaw(CDevCommands::kResetToDefaultLine);
    const bool bReboot = QueueRaw(CDevCommands::kRebootLine);
    return bReset && bReboot;
}

bool CHOIDev::ResetEdid()
{
    return EnsureConnected() && QueueRaw(CDevCommands::kResetEdidLine);
}

bool CHOIDev::Reboot()
{
    return EnsureConnected() && QueueRaw(CDevCommands::kRebootLine);
}

bool CHOIDev::SetOsd(bool bOn)
{
    return ConnectToDev() && m_pComm->SetOsd(bOn);
}

bool CHOIDev::SendSerialMsg(const QString& strMsg, bool bCrLf, int nBaudRate, int nDataBits,
                            ParityType eParity, int nStopBits)
{
    // Built before connecting: an empty line means the message cannot be sent, and then no connect
    // is started.
    const QByteArray line =
        CDevCommands::SerialMessage(strMsg, bCrLf, nBaudRate, nDataBits, eParity, nStopBits);
    return !line.isEmpty() && ConnectToDev() && QueueRaw(line);
}

bool CHOIDev::SendCec(bool bOn)
{
    return ConnectToDev() && QueueRaw(CDevCommands::Cec(bOn));
}

bool CHOIDev::OpenIrLink()
{
    if (!m_pIrComm) {
        m_pIrComm = new CIrComm(m_record.strIpAddr, m_factory.Options().nIrPort, this);
        connect(m_pIrComm, &CIrComm::OnSendQueueReturn, this, &CHOIDev::slotOnIrSendQueueReturn);
    }
    if (m_pIrComm->IsConnecting())
        return false;
    if (m_pIrComm->IsConnected())
        return true;
    m_pIrComm->SetHost(m_record.strIpAddr);
    m_pIrComm->Connect();
    Log([&] { return QString("Device('%2') ir comm connecting...").arg(GetDisplayHostName()); });
    return m_pIrComm->IsConnected();
}

bool CHOIDev::SendIrKey(CIrCodeDb* pDb, const QString& strCtrlId, const QString& strKeyValue)
{
    QByteArray frame;
    if (!pDb || !BuildIrFrame(*pDb, strCtrlId, strKeyValue, frame))
        return false;
    // A link that could not even start to connect (no valid address) would never report the key.
    if (!OpenIrLink() && !m_pIrComm->IsConnecting())
        return false;
    // The frame is queued even while the link is connecting; the outcome comes through
    // slotOnIrSendQueueReturn.
    return m_pIrComm->PushFrame(frame);
}

void CHOIDev::slotOnIrSendQueueReturn(E_CommResult eResult)
{
    // The link is closed after each queue, successful or not, so the next key opens it afresh.
    m_pIrComm->Close();
    if (eResult != E_CR_SUCCEED)
        Log([&] { return QString("Device('%1') fails to send ir code.").arg(GetName()); });
    else
        Log([&] { return QString("Device('%1') succeed to send ir code.").arg(GetName()); });
    emit OnCmdCompleted(this, E_CO_IR, eResult);
}

bool CHOIDev::SetParam(const QString& strName, const QString& strValue, bool bConnect)
{
    // Encoded so that no value can act on the device's shell; the reading side decodes it back.
    const QString strEncoded = CDevCommands::EncodeValue(strValue);
    if (bConnect && !ConnectToDev())
        return false;
    // With bConnect false this relies on a channel made earlier and returns false when there is
    // none. It also leaves the attempt count alone, which lets several writes share one operation.
    return m_pComm && m_pComm->WriteParam(strName, strEncoded);
}

bool CHOIDev::SetParam(const QString& strName, int nValue, bool bConnect)
{
    if (bConnect && !ConnectToDev())
        return false;
    // A number prints as digits with at most a minus sign, so it needs no encoding.
    return m_pComm && m_pComm->WriteParam(strName, QString::number(nValue));
}

// The value is not encoded here, so the caller hands over finished text, as SetVideoInput does
// after checking its parts.
bool CHOIDev::SetOption(const QString& strName, const QString& strValue, bool bConnect)
{
    if (bConnect && !ConnectToDev())
        return false;
    return m_pComm && m_pComm->SetOption(strName, strValue);
}

bool CHOIDev::SendConfig(const QString& strText, bool bConnect)
{
    if (bConnect && !ConnectToDev())
        return false;
    return m_pComm && m_pComm->WriteConfig(strText);
}

bool CHOIDev::SendEvent(const QString& strEvent)
{
    return m_pComm && m_pComm->SendEvent(strEvent);
}

bool CHOIDev::SaveParams()
{
    return m_pComm && m_pComm->SaveParam();
}

// ---- audio and video settings --------------------------------------------------------------------

bool CHOIDev::GetVolParam(int nKind, int nIndex, T_VolParam* pOut) const
{
    pOut->nMask = 0;
    const QString strKey = T_ProdIdInfo::VolOptionKey(nKind, nIndex);
    if (strKey.isEmpty())
        return false;
    const QVariant v = m_record.mapParams.value(strKey);
    if (v.userType() != qMetaTypeId<T_VolParam>())
        return false;
    *pOut = v.value<T_VolParam>();
    return true;
}

bool CHOIDev::SetVolParam(int nKind, int nIndex, const T_VolParam& value, bool bConnect)
{
    const QString strKey = T_ProdIdInfo::VolOptionKey(nKind, nIndex);
    if (strKey.isEmpty())
        return false;
    const QString strText = CDevCommands::VolumeConfig(strKey, value);
    if (strText.isEmpty())
        return false;
    T_VolParam stored;
    GetVolParam(nKind, nIndex, &stored);
    if (value.nMask & T_VolParam::E_VM_GAIN)
        stored.nGain = value.nGain;
    if (value.nMask & T_VolParam::E_VM_PHANTOM_POWER)
        stored.bPhantomPower = value.bPhantomPower;
    if (value.nMask & T_VolParam::E_VM_LEVEL)
        stored.nLevel = value.nLevel;
    if (value.nMask & T_VolParam::E_VM_MUTE)
        stored.bMute = value.bMute;
    stored.nMask |= value.nMask & (T_VolParam::E_VM_GAIN | T_VolParam::E_VM_PHANTOM_POWER |
                                   T_VolParam::E_VM_LEVEL | T_VolParam::E_VM_MUTE);
    m_record.mapParams[strKey] = QVariant::fromValue(stored);
    return SendConfig(strText, bConnect);
}

bool CHOIDev::SetVideoParam(int nOption, const QVariant& value, bool bConnect)
{
    const QString strText = CDevCommands::VideoConfig(nOption, value);
    if (strText.isEmpty())
        return false;
    m_record.mapParams[T_ProdIdInfo::OptionKey(nOption)] = value;
    return SendConfig(strText, bConnect);
}

bool CHOIDev::SetHdcp(bool bEnable, bool bConnect)
{
    if (!SetVideoParam(T_ProdIdInfo::E_OPT_HDCP_ENABLE, bEnable, bConnect))
        return false;
    // Set once the command is queued; it does not wait for the device's answer.
    m_bHdcpApplied = true;
    return true;
}

bool CHOIDev::SetVideoInput(const QString& strInput, const QString& strPlaceholder, const QString& strProfile,
                            bool bConnect)
{
    // The selection is typed into the device's shell as it is.
    const T_ProdIdInfo* pInfo = Product();
    const bool bOldApi = (pInfo ? pInfo : m_catalogue.DefaultProduct())->old_api;
    const QString strId = bOldApi ? QString() : GetHostNameId();
    if (!IsPlainName(strInput) || !IsPlainName(strPlaceholder) || !IsPlainName(strProfile) ||
        (!bOldApi && strId.isEmpty()))
        return false;
    if (bConnect && !ConnectToDev())
        return false;
    if (!m_pComm)
        return false;
    m_record.strVi = CDevCommands::VideoInputSelection(strInput, strPlaceholder, strProfile);
    return m_pComm->SetOption(DevParamName(E_DP_VI),
                              CDevCommands::VideoInputValue(bOldApi, GetIfIndex(), strId, m_record.strVi));
}
