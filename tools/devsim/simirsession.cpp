/*
 * Collects the bytes an infrared connection delivers, cuts them into frames and journals each with
 * its verdict. Reads append to m_buffer and the scan loop takes whole frames off its front, so
 * between reads the buffer holds just an unfinished tail. A closed and an aborted connection both
 * end in slotOnDisconnected, whose body m_bFinished lets run once.
 */
#include "simirsession.h"

#include "simdevice.h"
#include "simirframe.h"

#include <QJsonObject>
#include <QTcpSocket>

CSimIrSession::CSimIrSession(CSimDevice* pDev, QTcpSocket* pSocket)
    : QObject(pDev), m_pDev(pDev), m_pSocket(pSocket)
{
    m_pSocket->setParent(this);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CSimIrSession::slotOnReadyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CSimIrSession::slotOnDisconnected);
    m_pDev->Journal(QStringLiteral("connect"),
                    QJsonObject{{QStringLiteral("service"), QStringLiteral("ir")},
                                {QStringLiteral("peer"), m_pSocket->peerAddress().toString()},
                                {QStringLiteral("peer_port"), m_pSocket->peerPort()}});
}

void CSimIrSession::Abort()
{
    // If abort() emits disconnected, the slot has already run and the direct call returns at
    // m_bFinished; if no signal comes, the direct call does the ending.
    m_pSocket->abort();
    slotOnDisconnected();
}

void CSimIrSession::slotOnReadyRead()
{
    if (m_bFinished)
        return;
    m_buffer += m_pSocket->readAll();
    for (;;) {
        // One read may hold several frames or part of one: with a 74-byte frame at the front of
        // 100 bytes, 74 are recorded and 26 are scanned again.
        int nLength = 0;
        const CSimIrFrame::E_Scan eScan = CSimIrFrame::Scan(m_buffer, &nLength);
        if (eScan == CSimIrFrame::E_Scan::NeedMore)
            return;
        if (eScan == CSimIrFrame::E_Scan::Garbage) {
            // nothing after an impossible length can be framed again: record all of it and start afresh
            Record(m_buffer, QJsonObject{{QStringLiteral("valid"), false},
                                         {QStringLiteral("error"),
                                          QStringLiteral("no frame has total length %1")
                                              .arg(QString::fromLatin1(m_buffer.left(4).toHex()))}});
            m_buffer.clear();
            return;
        }
        const QByteArray frame = m_buffer.left(nLength);
        m_buffer.remove(0, nLength);
        Record(frame, CSimIrFrame::Check(frame));
    }
}

void CSimIrSession::slotOnDisconnected()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    if (!m_buffer.isEmpty())
        Record(m_buffer,
               QJsonObject{{QStringLiteral("valid"), false},
                           {QStringLiteral("error"), QStringLiteral("connection closed inside a frame")}});
    m_buffer.clear();
    m_pDev->Journal(QStringLiteral("disconnect"),
                    QJsonObject{{QStringLiteral("service"), QStringLiteral("ir")}});
    // This may run inside a signal of the socket, a child of this object, so deletion waits for
    // the event loop.
    deleteLater();
}

void CSimIrSession::Record(const QByteArray& bytes, const QJsonObject& verdict)
{
    // Limits only the hex text, to 8192 digits; "bytes" keeps the full size, which shows when an
    // entry was cut.
    constexpr int kMaxRecordedBytes = 4096;
    QJsonObject o = verdict;
    o.insert(QStringLiteral("bytes"), bytes.size());
    o.insert(QStringLiteral("hex"), QString::fromLatin1(bytes.left(kMaxRecordedBytes).toHex()));
    m_pDev->Journal(QStringLiteral("ir_frame"), o);
}
