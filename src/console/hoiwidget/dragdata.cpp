/*
 * Carries devices through drag and drop as numbers instead of pointers. MakeDevData picks the
 * format from the device's type, gets a number from DevHandle and packs it with Encode; on the
 * receiving side Decode unpacks the payload and DevOfHandle turns the number back into a device.
 * Both directions share one table that lives as long as the program.
 */
#include "dragdata.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoiwidget/gpcellitem.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QMimeData>
#include <QPointer>

const QString CDragData::kTxFormat = QStringLiteral("application/qm-dev-tx-item");
const QString CDragData::kRxFormat = QStringLiteral("application/qm-dev-rx-item");
const QString CDragData::kCellFormat = QStringLiteral("application/qm-cell-item");

namespace {
// Handles are numbers given out in turn; the device behind one is watched, so an address that a new
// device reuses never resolves to the old handle.
struct T_HandleTable
{
    QHash<const CHOIDev*, qint32> mapHandles;
    QHash<qint32, QPointer<CHOIDev>> mapDevs;
    qint32 nLast = 0;
};

T_HandleTable& Handles()
{
    static T_HandleTable table;
    return table;
}

bool IsRegistered(const CHOIDev* pDev)
{
    if (!g_pDevMgr)
        return false;
    for (int i = 0; i < g_pDevMgr->DevCount(); ++i) {
        if (g_pDevMgr->DevAt(i) == pDev)
            return true;
    }
    return false;
}
} // namespace

QByteArray CDragData::Encode(const T_Payload& payload)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << payload.nHandle << payload.nFirst << payload.nSecond;
    return data;
}

bool CDragData::Decode(const QMimeData* pData, const QString& strFormat, T_Payload& payload)
{
    if (!pData || !pData->hasFormat(strFormat))
        return false;
    QDataStream stream(pData->data(strFormat));
    stream >> payload.nHandle >> payload.nFirst >> payload.nSecond;
    // Reading past the end sets the status, so a short payload fails here; extra bytes go
    // unnoticed. Use the payload only after true.
    return stream.status() == QDataStream::Ok;
}

qint32 CDragData::DevHandle(CHOIDev* pDev)
{
    T_HandleTable& table = Handles();
    // Zero means no handle yet, since numbering starts at 1.
    const qint32 nKnown = table.mapHandles.value(pDev, 0);
    // If a device with handle 1 dies and another takes its address, the watched pointer is null,
    // the test fails and the newcomer gets a fresh number.
    if (nKnown != 0 && table.mapDevs.value(nKnown) == pDev)
        return nKnown;
    table.mapDevs.remove(nKnown);
    const qint32 nHandle = ++table.nLast;
    table.mapHandles.insert(pDev, nHandle);
    table.mapDevs.insert(nHandle, pDev);
    return nHandle;
}

CHOIDev* CDragData::DevOfHandle(qint32 nHandle)
{
    CHOIDev* pDev = Handles().mapDevs.value(nHandle);
    // A device can leave the registry and still exist, so a live pointer alone is not enough.
    return pDev && IsRegistered(pDev) ? pDev : nullptr;
}

QMimeData* CDragData::MakeDevData(CHOIDev* pDev)
{
    QString strFormat;
    switch (pDev->GetType()) {
    case CHOIDev::E_DT_TX:
        strFormat = kTxFormat;
        break;
    case CHOIDev::E_DT_RX:
        strFormat = kRxFormat;
        break;
    default:
        return nullptr;
    }
    const QPoint ptHot = CGpCellItem::kDragHotSpot;
    auto* pData = new QMimeData;
    pData->setData(strFormat, Encode({DevHandle(pDev), ptHot.x(), ptHot.y()}));
    // The caller takes ownership of the returned object.
    return pData;
}
