#include "fakecomm.h"

namespace HoiTest {

namespace {
const QByteArray kCrLf("\r\n");
}

CFakeComm::CFakeComm(const QString& strPrefix, const QString& strIfIndex, QObject* pParent,
                     const QString& strAppIni)
    : CBaseComm(strPrefix, strIfIndex, pParent, CAppSettings(strAppIni))
{
}

bool CFakeComm::Connect()
{
    if (m_eState != E_FS_IDLE)
        return false;
    ++m_nConnects;
    CBaseComm::Reset();
    m_eState = E_FS_CONNECTING;
    return true;
}

void CFakeComm::SetAddress(const QString& strHost, quint16 nPort)
{
    m_strHost = strHost;
    m_nPort = nPort;
}

bool CFakeComm::Reset()
{
    AbortConnect();
    return CBaseComm::Reset();
}

void CFakeComm::Accept()
{
    m_eState = E_FS_CONNECTED;
    StartLoginDeadline();
    emit OnConnected();
}

void CFakeComm::Open()
{
    Connect();
    Accept();
}

void CFakeComm::Answer(const QByteArray& output)
{
    Feed(m_lastLine + kCrLf + (output.isEmpty() ? QByteArray() : output + kCrLf) + "/ # ");
}

QList<QByteArray> CFakeComm::WrittenLines() const
{
    QList<QByteArray> lines;
    int nStart = 0;
    for (int nEnd = 0; (nEnd = m_written.indexOf(kCrLf, nStart)) >= 0; nStart = nEnd + kCrLf.size())
        lines << m_written.mid(nStart, nEnd - nStart);
    return lines;
}

bool CFakeComm::WriteData(const QByteArray& data, bool bAppendCrlf)
{
    if (!m_bWriteSucceeds || m_eState != E_FS_CONNECTED)
        return false;
    const QByteArray bytes = bAppendCrlf ? data + kCrLf : data;
    m_written += bytes;
    if (bytes.endsWith(kCrLf))
        m_lastLine = bytes.chopped(kCrLf.size());
    StartTimeOutChecker(ReplyTimeoutMs());
    return true;
}

} // namespace HoiTest
