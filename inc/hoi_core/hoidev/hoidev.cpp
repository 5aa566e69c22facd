#include "hoidev.h"

#include "hoicomm/telnetcomm.h"
#include "hoidev/hoidevmgr.h"
#include "hoiirctrl/ircomm.h"
#include "hoiirctrl/irframe.h"
#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"
#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QUrl>

namespace {
const int kHostNameIdMaxLen = 12;
int g_nConnectRetryMs = CHOIDev::kConnectRetryMs;
int g_nChannelReplyTimeoutMs = 0;
quint16 g_nTelnetPort = CHOIDev::kTelnetPort;

const char* const kEdidResetCmd =
    "cat /sys/devices/platform/display/default_edid_hdmi > /sys/devices/platform/videoip/eeprom_content";

// Parameters of every read-back, read after name, the identity challenge and ethaddr.
const char* const kCommonParams[] = {"ip_mode", "netmask",     "multicast_ip", "ch_select",
                                     "scene",   "s_row_count", "s_col_count"};
const char* const kRxWallParams[] = {"s_vw_name",  "vw_h_shift", "vw_v_shift",
                                     "vw_h_scale", "vw_v_scale", "vw_delay_kick"};
const char* const kTxWallParams[] = {"en_video_wall", "s_vw_name",      "s_vw_mode",      "s_vw_pos_row",
                                     "s_vw_pos_col",  "s_vw_row_count", "s_vw_col_count", "s_vw_row",
                                     "vw_moninfo_ha", "vw_moninfo_ht",  "vw_moninfo_va",  "vw_moninfo_vt",
                                     "vw_v_shift"};

QString IpModeText(CHOIDev::IPMode eMode)
{
    switch (eMode) {
    case CHOIDev::E_IM_AUTOIP:
        return "autoip";
    case CHOIDev::E_IM_DHCP:
        return "dhcp";
    case CHOIDev::E_IM_STATIC:
        return "static";
    }
    return QString();
}

CHOIDev::IPMode IpModeFromText(const QByteArray& text)
{
    if (text == "dhcp")
        return CHOIDev::E_IM_DHCP;
    if (text == "static")
        return CHOIDev::E_IM_STATIC;
    return CHOIDev::E_IM_AUTOIP;
}

// Addresses are typed into the device's shell as they are, so only plain dotted IPv4 text may pass.
bool IsDottedIpv4(const QString& strText)
{
    static const QRegularExpression re("^\\d{1,3}(\\.\\d{1,3}){3}$");
    QHostAddress address;
    return re.match(strText).hasMatch() && address.setAddress(strText) &&
           address.protocol() == QAbstractSocket::IPv4Protocol;
}

// A serial message goes into a double-quoted shell word; these characters would end or expand it.
QString EscapeForDoubleQuotes(const QString& strMsg)
{
    QString strOut;
    strOut.reserve(strMsg.size());
    for (const QChar ch : strMsg) {
        if (ch == '"' || ch == '\\' || ch == '$' || ch == '`')
            strOut += '\\';
        strOut += ch;
    }
    return strOut;
}

QString FlagText(bool bOn)
{
    return bOn ? "y" : "n";
}
} // namespace

CHOIDev::CHOIDev(CHOIDevMgr* pDevMgr, DevType eType, const QString& strParamPrefix, bool bOldApi,
                 CommType eCommType, QObject* pParent)
    : QObject(pParent), m_pDevMgr(pDevMgr), m_strParamPrefix(strParamPrefix), m_bOldApi(bOldApi),
      m_eType(eType), m_eCommType(eCommType)
{
    connect(&m_retryTimer, &QTimer::timeout, this, &CHOIDev::slotConnectToDev);
}

CHOIDev::~CHOIDev()
{
    CloseChannel();
    if (m_pIrComm)
        m_pIrComm->Close();
}

void CHOIDev::SetConnectRetryIntervalMs(int nMs)
{
    g_nConnectRetryMs = nMs;
}

void CHOIDev::SetChannelReplyTimeoutMs(int nMs)
{
    g_nChannelReplyTimeoutMs = nMs;
}

void CHOIDev::SetTelnetPort(quint16 nPort)
{
    g_nTelnetPort = nPort;
}

void CHOIDev::SetIfDiffers(QString& strField, const QString& strValue)
{
    if (strField != strValue)
        strField = strValue;
}

QString CHOIDev::GetName() const
{
    if (m_strName.isEmpty() || m_strName == m_strHostName)
        return GetDisplayHostName();
    return m_strName;
}

QString CHOIDev::GetDisplayHostName() const
{
    // Every log line names the device; the catalogue look-up is redone only when the host name changed.
    if (m_strDisplayHostNameOf != m_strHostName || m_strDisplayHostName.isEmpty()) {
        m_strDisplayHostNameOf = m_strHostName;
        m_strDisplayHostName = m_pDevMgr ? m_pDevMgr->GetDisplayHostName(m_strHostName) : m_strHostName;
    }
    return m_strDisplayHostName;
}

int CHOIDev::GetIfIndex() const
{
    const int nColon = m_strHostName.indexOf(':');
    if (nColon <= 0)
        return 1;
    return qMax(1, m_strHostName.mid(nColon + 1).toInt());
}

// Other devices' shells are told the id as it is (video input selections name their sources by it), so
// wherever it came from (a device report, the project file, the MAC address) only plain text counts; a
// device with anything else has no id.
QString CHOIDev::GetHostNameId()
{
    if (m_strHostNameId.isEmpty())
        m_strHostNameId = QString(m_strEthAddr).remove(':');
    return IsPlainName(m_strHostNameId) ? m_strHostNameId : QString();
}

void CHOIDev::SetAlias(const QString& strName)
{
    if (m_strName == strName)
        return;
    m_strName = strName;
    emit OnNameChanged(this);
}

void CHOIDev::SetHostName(const QString& strHostName, bool bUpdateId)
{
    SetIfDiffers(m_strHostName, strHostName);
    const int nDash = strHostName.indexOf('-');
    if (bUpdateId && nDash >= 0)
        m_strHostNameId = strHostName.mid(nDash + 1, kHostNameIdMaxLen);
}

void CHOIDev::SetIpAddr(const QString& strIpAddr)
{
    if (strIpAddr != m_strIpAddr && !QHostAddress(strIpAddr).isNull())
        m_strIpAddr = strIpAddr;
}

void CHOIDev::SetNetmask(const QString& strNetmask)
{
    if (strNetmask != m_strNetmask && !QHostAddress(strNetmask).isNull())
        m_strNetmask = strNetmask;
}

void CHOIDev::Log(const QString& strText)
{
    emit OnProgressLog(strText);
}

// ---- connect and retry -------------------------------------------------------------------------

bool CHOIDev::ConnectToDev()
{
    if (m_pComm && m_pComm->IsConnecting())
        return true;
    m_nConnectCount = 0;
    m_retryTimer.stop();
    if (OpenChannel())
        return true;
    if (m_nConnectCount < m_nMaxConnectCount) {
        m_retryTimer.start(g_nConnectRetryMs);
        return true;
    }
    return false;
}

void CHOIDev::CreateChannel()
{
    const QString strIfIndex = m_bOldApi ? QString() : QString::number(GetIfIndex());
    m_pComm = new CTelnetComm(m_strParamPrefix, strIfIndex, m_strIpAddr, g_nTelnetPort, this);
    if (g_nChannelReplyTimeoutMs > 0)
        m_pComm->SetReplyTimeout(g_nChannelReplyTimeoutMs);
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
        if (m_eCommType != E_CT_TELNET)
            return false;
        CreateChannel();
    }
    if (m_pComm->IsConnecting())
        return false;
    if (m_pComm->IsConnected())
        return true;
    m_pComm->SetHost(m_strIpAddr);
    m_pComm->SetPort(g_nTelnetPort);
    ++m_nConnectCount;
    m_pComm->Connect();
    Log(QString("[%1]Device('%2') connecting...").arg(QString::number(m_nConnectCount), GetName()));
    return m_pComm->IsConnected();
}

bool CHOIDev::EnsureConnected()
{
    return (m_pComm && m_pComm->IsConnected()) || ConnectToDev();
}

bool CHOIDev::CloseChannel()
{
    if (m_pComm && m_pComm->IsConnected()) {
        const QSignalBlocker blocker(m_pComm);
        m_pComm->Reset();
    }
    return true;
}

void CHOIDev::slotOnDevConnect()
{
    m_retryTimer.stop();
    Log(QString("Device('%1') connected.").arg(GetName()));
}

void CHOIDev::slotOnDevDisconnect()
{
    Log(QString("Device('%1') disconnected.").arg(GetName()));
}

void CHOIDev::slotConnectToDev()
{
    if (sender() == &m_retryTimer)
        Log(QString("Device('%1') operation time out.").arg(GetName()));
    if (m_pComm)
        m_pComm->AbortConnect();
    if (m_nConnectCount >= m_nMaxConnectCount) {
        m_retryTimer.stop();
        if (m_pComm)
            m_pComm->ClearSendQueue();
        emit OnCmdCompleted(this, E_CO_COMMAND, E_CR_CONNECT_TIMEOUT);
        return;
    }
    if (OpenChannel())
        m_retryTimer.stop();
}

void CHOIDev::slotOnSendQueueReturn(E_CommResult eResult)
{
    // The same commands would fail again after a reconnect.
    if (eResult != E_CR_SUCCEED && m_nConnectCount < m_nMaxConnectCount && !m_bCmdUnknown) {
        Log(QString("Device('%1') operation time out.").arg(GetName()));
        m_retryTimer.start(g_nConnectRetryMs);
        slotConnectToDev();
        return;
    }
    // A retry timer left running by an earlier failed attempt would otherwise report the operation a
    // second time when it fires.
    m_retryTimer.stop();
    m_bCmdUnknown = false;
    emit OnCmdCompleted(this, E_CO_COMMAND, eResult);
}

void CHOIDev::slotOnVertifyDevId(bool bSucceed, E_CommResult eResult)
{
    m_bVerified = bSucceed;
    if (!bSucceed) {
        qCDebug(lcHoiDev) << "CHOIDev::slotOnVertifyDevId"
                          << "failed, stop retry timer.";
        m_retryTimer.stop();
        m_nConnectCount = m_nMaxConnectCount;
    }
    emit OnVertifyDevId(this, bSucceed, eResult);
}

void CHOIDev::slotOnLoginRefused()
{
    Log(QString("Device('%1') refuses the login.").arg(GetName()));
}

// The operation ends with this try, once the rest of its commands have run.
void CHOIDev::slotOnCommandUnknown(QByteArray strCmd)
{
    Log(QString("Device('%1') does not know the command '%2'.").arg(GetName(), QString::fromUtf8(strCmd)));
    m_bCmdUnknown = true;
}

// ---- values read from the device -----------------------------------------------------------------

void CHOIDev::slotOnReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult)
{
    Log(QString("'%1' read param name='%2', value='%3'")
            .arg(GetDisplayHostName(), QString::fromUtf8(strParamName), QString::fromUtf8(strParamValue)));
    if (eResult == E_CR_SUCCEED)
        StoreReadValue(strParamName, strParamValue);
    else
        ClearFailedRead(strParamName);
    emit OnReadParam(this, strParamName, strParamValue, eResult);
}

void CHOIDev::StoreReadValue(const QByteArray& name, const QByteArray& value)
{
    const QString strText = QString::fromUtf8(value);
    if (name == "name")
        SetAlias(QUrl::fromPercentEncoding(value));
    else if (name == "sinkinfo")
        m_strSinkInfo = strText;
    else if (name == "ip_mode")
        m_eIpMode = IpModeFromText(value);
    else if (name == "ipaddr")
        m_strIpAddr = strText;
    else if (name == "netmask")
        m_strNetmask = strText;
    else if (name == "ethaddr" || name == "hostname_id")
        StorePlainName(name == "ethaddr" ? m_strEthAddr : m_strHostNameId, strText);
    else if (name == "hostname")
        m_strHostName = strText;
    else if (name == "ch_select")
        m_strChSelect = strText;
    else if (name == "multicast_ip")
        m_strMulticastIp = strText;
    else if (name == "scene")
        m_strScene = QUrl::fromPercentEncoding(value);
    else if (name == "vi")
        m_strVi = strText;
    else if (name == "ai")
        m_strAi = strText;
    else if (name == "vo")
        m_strVo = strText;
    else if (name == "fvo")
        m_strFvo = strText;
    else {
        const QVariant v = T_ProdIdInfo::OptionText2Value(name, value.trimmed());
        if (!v.isNull())
            m_mapParams[QString::fromUtf8(name)] = v;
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
    if (name == "scene")
        m_strScene.clear();
    else if (name == "name")
        SetAlias(QString());
    else if (name == "sinkinfo")
        m_strSinkInfo.clear();
}

// ---- operations --------------------------------------------------------------------------------

bool CHOIDev::UpdateFromDev()
{
    if (!ConnectToDev())
        return false;
    m_strVi.clear();
    m_strChSelect.clear();
    QueueReadBack();
    QueueAudioReads();
    QueueVideoReads();
    m_strSinkInfo.clear();
    m_pComm->ReadMonitorInfo();
    return true;
}

void CHOIDev::QueueReadBack()
{
    m_pComm->ReadParam("name", CBaseComm::kReadValue);
    m_pComm->VerifyDevId(m_eType == E_DT_TX);
    m_pComm->ReadParam("ethaddr", CBaseComm::kReadRaw);
    for (const char* szName : kCommonParams)
        m_pComm->ReadParam(szName, CBaseComm::kReadValue);
    const bool bVideoWall = m_pDevMgr && m_pDevMgr->IsVideoWallEnable(this);
    if (m_eType == E_DT_RX) {
        m_pComm->GetOption("vi");
        m_pComm->GetOption("fvo");
        m_pComm->ReadParam("s_row", CBaseComm::kReadValue);
        m_pComm->ReadParam("s_col", CBaseComm::kReadValue);
        if (bVideoWall) {
            for (const char* szName : kRxWallParams)
                m_pComm->ReadParam(szName, CBaseComm::kReadValue);
        }
        return;
    }
    if (m_pDevMgr && m_pDevMgr->IsVideoSettingEnable(this)) {
        m_pComm->GetOption("vi");
        m_pComm->GetOption("vo");
        m_pComm->GetOption("fvo");
    }
    if (bVideoWall) {
        for (const char* szName : kTxWallParams)
            m_pComm->ReadParam(szName, CBaseComm::kReadValue);
    }
}

void CHOIDev::QueueAudioReads()
{
    const T_ProdIdInfo* pInfo = m_pDevMgr ? m_pDevMgr->FindProductByHostName(m_strHostName) : nullptr;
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
    if (!m_pDevMgr || !m_pDevMgr->IsVideoSettingEnable(this))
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
    SetParam("name", m_strName, false);
    m_pComm->WriteParam("ip_mode", strMode);
    m_pComm->WriteParam("ipaddr", strNewIPAddr);
    m_pComm->WriteParam("netmask", strNewNetmask);
    m_pComm->SaveParam();
    m_eIpMode = emNewIPMode;
    m_strIpAddr = strNewIPAddr;
    m_strNetmask = strNewNetmask;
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
    const bool bReset = QueueRaw("reset_to_default.sh");
    const bool bReboot = QueueRaw("reboot");
    return bReset && bReboot;
}

bool CHOIDev::ResetEdid()
{
    return EnsureConnected() && QueueRaw(kEdidResetCmd);
}

bool CHOIDev::Reboot()
{
    return EnsureConnected() && QueueRaw("reboot");
}

bool CHOIDev::SetOsd(bool bOn)
{
    return ConnectToDev() && m_pComm->SetOsd(bOn);
}

bool CHOIDev::SendSerialMsg(const QString& strMsg, bool bCrLf, int nBaudRate, int nDataBits,
                            ParityType eParity, int nStopBits)
{
    // The parity letter is typed into the shell as it is.
    if (eParity != PAR_NONE && eParity != PAR_ODD && eParity != PAR_EVEN)
        return false;
    const QString strLine =
        QString("soip2 -f /dev/ttyS0 -b %1-%2%3%4%5 -s \"%6\"")
            .arg(QString::number(nBaudRate), QString::number(nDataBits), QChar(char(eParity)),
                 QString::number(nStopBits), bCrLf ? " -r" : "", EscapeForDoubleQuotes(strMsg));
    return ConnectToDev() && QueueRaw(strLine.toUtf8());
}

bool CHOIDev::SendCec(bool bOn)
{
    const QByteArray line = bOn ? "e e_cec_one_touch_play" : "e e_cec_system_standby";
    return ConnectToDev() && QueueRaw(line);
}

bool CHOIDev::OpenIrLink()
{
    if (!m_pIrComm) {
        m_pIrComm = new CIrComm(m_strIpAddr, kIrPort, this);
        connect(m_pIrComm, &CIrComm::OnSendQueueReturn, this, &CHOIDev::slotOnIrSendQueueReturn);
    }
    if (m_pIrComm->IsConnecting())
        return false;
    if (m_pIrComm->IsConnected())
        return true;
    m_pIrComm->SetHost(m_strIpAddr);
    m_pIrComm->Connect();
    Log(QString("Device('%2') ir comm connecting...").arg(GetDisplayHostName()));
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
    return m_pIrComm->PushFrame(frame);
}

void CHOIDev::slotOnIrSendQueueReturn(E_CommResult eResult)
{
    m_pIrComm->Close();
    if (eResult != E_CR_SUCCEED)
        Log(QString("Device('%1') fails to send ir code.").arg(GetName()));
    else
        Log(QString("Device('%1') succeed to send ir code.").arg(GetName()));
    emit OnCmdCompleted(this, E_CO_IR, eResult);
}

bool CHOIDev::SetParam(const QString& strName, const QString& strValue, bool bConnect)
{
    // Every byte outside the unreserved URL characters is encoded, so that no value can act on the
    // device's shell; the reading side percent-decodes it back. The tilde is unreserved but would be
    // expanded by the shell at the start of a word.
    const QString strEncoded = QString::fromLatin1(strValue.toUtf8().toPercentEncoding(QByteArray(), "~"));
    if (bConnect && !ConnectToDev())
        return false;
    return m_pComm && m_pComm->WriteParam(strName, strEncoded);
}

bool CHOIDev::SetParam(const QString& strName, int nValue, bool bConnect)
{
    if (bConnect && !ConnectToDev())
        return false;
    return m_pComm && m_pComm->WriteParam(strName, QString::number(nValue));
}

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
    const QVariant v = m_mapParams.value(strKey);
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
    T_VolParam stored;
    GetVolParam(nKind, nIndex, &stored);
    QString strOptions;
    if (value.nMask & T_VolParam::E_VM_GAIN) {
        stored.nGain = value.nGain;
        strOptions += QString(" --gain=%1").arg(value.nGain);
    }
    if (value.nMask & T_VolParam::E_VM_PHANTOM_POWER) {
        stored.bPhantomPower = value.bPhantomPower;
        strOptions += QString(" --phantom-power=%1").arg(FlagText(value.bPhantomPower));
    }
    if (value.nMask & T_VolParam::E_VM_LEVEL) {
        stored.nLevel = value.nLevel;
        strOptions += QString(" --level-control=%1").arg(value.nLevel);
    }
    if (value.nMask & T_VolParam::E_VM_MUTE) {
        stored.bMute = value.bMute;
        strOptions += QString(" --mute=%1").arg(FlagText(value.bMute));
    }
    if (strOptions.isEmpty())
        return false;
    stored.nMask |= value.nMask & (T_VolParam::E_VM_GAIN | T_VolParam::E_VM_PHANTOM_POWER |
                                   T_VolParam::E_VM_LEVEL | T_VolParam::E_VM_MUTE);
    m_mapParams[strKey] = QVariant::fromValue(stored);
    return SendConfig(strKey + strOptions, bConnect);
}

bool CHOIDev::SetVideoParam(int nOption, const QVariant& value, bool bConnect)
{
    const QString strName = T_ProdIdInfo::OptionKey(nOption);
    if (strName.isEmpty() || value.isNull())
        return false;
    QString strText;
    switch (nOption) {
    case T_ProdIdInfo::E_OPT_HDCP_ENABLE:
    case T_ProdIdInfo::E_OPT_SUPPRESSOR_BYPASS:
    case T_ProdIdInfo::E_OPT_SUPPRESSOR_FIX:
        strText = QString("%1=%2").arg(strName, FlagText(value.toBool()));
        break;
    case T_ProdIdInfo::E_OPT_ENC_RC_MODE:
        strText = QString("%1=%2").arg(strName, T_ProdIdInfo::FPSModeType2Name(value.value<E_FPSMode>()));
        break;
    case T_ProdIdInfo::E_OPT_TRANSPORT_TYPE:
        strText =
            QString("%1=%2").arg(strName, T_ProdIdInfo::TrasportType2Name(value.value<E_TrasportType>()));
        break;
    case T_ProdIdInfo::E_OPT_SUPPRESSOR_RESET:
        strText = strName;
        break;
    default:
        strText = QString("%1=%2").arg(strName, QString::number(value.toInt()));
        break;
    }
    m_mapParams[strName] = value;
    return SendConfig(strText, bConnect);
}

bool CHOIDev::SetHdcp(bool bEnable, bool bConnect)
{
    if (!SetVideoParam(T_ProdIdInfo::E_OPT_HDCP_ENABLE, bEnable, bConnect))
        return false;
    m_bHdcpApplied = true;
    return true;
}

bool CHOIDev::SetVideoInput(const QString& strInput, const QString& strPlaceholder, const QString& strProfile,
                            bool bConnect)
{
    // The selection is typed into the device's shell as it is.
    const T_ProdIdInfo* pInfo = m_pDevMgr ? m_pDevMgr->GetDevProduct(this) : nullptr;
    const bool bOldApi = pInfo && pInfo->old_api;
    const QString strId = bOldApi ? QString() : GetHostNameId();
    if (!IsPlainName(strInput) || !IsPlainName(strPlaceholder) || !IsPlainName(strProfile) ||
        (!bOldApi && strId.isEmpty()))
        return false;
    if (bConnect && !ConnectToDev())
        return false;
    if (!m_pComm)
        return false;
    m_strVi = QString("%1:%2:%3").arg(strInput, strPlaceholder, strProfile);
    const QString strValue = bOldApi ? m_strVi : QString::number(GetIfIndex()) + ' ' + strId + ':' + m_strVi;
    return m_pComm->SetOption("vi", strValue);
}
