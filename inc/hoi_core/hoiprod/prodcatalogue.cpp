/*
 * Turns the catalogue and HDCP files into lookup tables and answers questions about device models
 * from them. Load reads the entries into m_listProducts, which owns them, and Index then builds
 * the id and model tables, the display names and the partner sets. Those tables and sets hold
 * plain pointers into the list, so a pointer handed out earlier is dead after the next Load or
 * Clear. The HDCP list is loaded and cleared on its own and shares nothing with the entries.
 */
#include "prodcatalogue.h"

#include "hoiprod/xmlpathreader.h"
#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"

#include <QFile>

#include <algorithm>

namespace {
const char* const kTypeTx = "tx";
const char* const kTypeRx = "rx";

// The comparison is exact, so "TX" does not count. An entry of another type can still be found by
// id, but not by host name.
bool IsUsableType(const QString& strType)
{
    return strType == kTypeTx || strType == kTypeRx;
}

// Decimal integer of an attribute; 0 when it is not one.
int IntAttr(const QXmlStreamAttributes& attrs, const char* szName)
{
    return attrs.value(szName).toInt();
}

// Decimal integer of an attribute, or nDefault when the text is not an integer.
int IntAttrOr(const QXmlStreamAttributes& attrs, const char* szName, int nDefault)
{
    bool bOk = false;
    const int nValue = attrs.value(szName).toInt(&bOk);
    return bOk ? nValue : nDefault;
}

bool BoolAttr(const QXmlStreamAttributes& attrs, const char* szName, bool bDefault)
{
    return ParseBool(attrs.value(szName).toString(), bDefault);
}

// Fills a per-kind flag array from a comma-separated list of audio port kind names.
void ParseVolKinds(const QString& strList, bool* pFlags)
{
    // An empty list splits into one empty name, which matches no kind and so sets no flag.
    // "line-in, mic" sets the flags at 1 and 3 and leaves the others as they were.
    const QStringList names = strList.split(',');
    for (const QString& strName : names) {
        const int nKind = T_ProdIdInfo::VolName2Type(strName.trimmed());
        if (nKind != T_ProdIdInfo::E_VOL_NONE)
            pFlags[nKind] = true;
    }
}

// The caller owns the returned entry. Its partner sets are still empty, as only the id texts are
// known at this point.
T_ProdIdInfo* ReadProduct(const QXmlStreamAttributes& attrs)
{
    auto* pInfo = new T_ProdIdInfo;
    pInfo->id = attrs.value("id").toString();
    pInfo->name = attrs.value("name").toString();
    pInfo->type = attrs.value("type").toString();
    pInfo->tx = attrs.value("tx").toString();
    pInfo->param_prefix = attrs.value("param_prefix").toString();
    pInfo->tx_video_input = attrs.value("tx_video_input").toString();
    pInfo->force_resolution = attrs.value("force_resolution").toString();
    pInfo->video_wall = attrs.value("video_wall").toString();
    ParseVolKinds(attrs.value("vol_gain").toString(), pInfo->bGainEnable);
    ParseVolKinds(attrs.value("vol_phantom_power").toString(), pInfo->bPhantomPowerEnable);
    pInfo->nPortCount[T_ProdIdInfo::E_VOL_LINE_IN] = IntAttr(attrs, "vol_line_in_count");
    pInfo->nPortCount[T_ProdIdInfo::E_VOL_LINE_OUT] = IntAttr(attrs, "vol_line_out_count");
    pInfo->nPortCount[T_ProdIdInfo::E_VOL_MIC] = IntAttr(attrs, "vol_mic_count");
    // The struct's initial value serves as the default, so an entry without these attributes keeps
    // a gain range of 6 to 24.
    pInfo->min_gain = IntAttrOr(attrs, "min_gain", pInfo->min_gain);
    pInfo->max_gain = IntAttrOr(attrs, "max_gain", pInfo->max_gain);
    // A missing, unreadable, zero or negative step keeps the initial 6, so the step stays above
    // zero.
    const int nStep = IntAttrOr(attrs, "gain_step", 0);
    if (nStep > 0)
        pInfo->gain_step = nStep;
    pInfo->cec_enable = BoolAttr(attrs, "cec_enable", false);
    pInfo->old_api = BoolAttr(attrs, "old_api", false);
    // For an entry read from the file, the default given in the call counts and not the struct's
    // initial value; the two differ for old_api and osd_enable.
    pInfo->osd_enable = BoolAttr(attrs, "osd_enable", true);
    pInfo->rs232_enable = BoolAttr(attrs, "rs232_enable", false);
    pInfo->ir_enable = BoolAttr(attrs, "ir_enable", false);
    pInfo->rx_monitor = BoolAttr(attrs, "rx_monitor", false);
    pInfo->vw_multi_tx = BoolAttr(attrs, "vw_multi_tx", false);
    pInfo->vw_advance = BoolAttr(attrs, "vw_advance", false);
    pInfo->tx_edid_reset_enable = BoolAttr(attrs, "tx_edid_reset_enable", true);
    // A missing or unreadable count reads as 0 and is lifted to 1.
    pInfo->tx_if_count = qMax(1, IntAttr(attrs, "tx_if_count"));
    return pInfo;
}
} // namespace

CProdCatalogue::~CProdCatalogue()
{
    Clear();
}

bool CProdCatalogue::Load(QIODevice* pFile)
{
    // Makes a repeated Load start from nothing, with the three switches back at true.
    Clear();
    bool bRootOk = true;
    CXmlPathReader reader(pFile);
    while (reader.ReadNextStart()) {
        const QString& strPath = reader.Path();
        // Depth 1 is the root element. A wrong one stops the reading before any product is taken,
        // so the catalogue stays empty.
        if (reader.Depth() == 1 && strPath != "/hoiprod") {
            bRootOk = false;
            break;
        }
        const QXmlStreamAttributes attrs = reader.Attributes();
        if (strPath == "/hoiprod") {
            m_bIrEnable = BoolAttr(attrs, "ir_enable", true);
            m_bRs232Enable = BoolAttr(attrs, "rs232_enable", true);
            m_bCecEnable = BoolAttr(attrs, "cec_enable", true);
        } else if (strPath == "/hoiprod/product" && BoolAttr(attrs, "show", true)) {
            // A product with show set to false is left out altogether, so other entries that name
            // it as a partner find nothing.
            m_listProducts.append(ReadProduct(attrs));
        }
    }
    // A document that merely ends too early is not logged, since HasSyntaxError leaves that case
    // out.
    if (reader.HasSyntaxError())
        qCDebug(lcHoiProd) << "config.xml read up to an error:" << reader.ErrorString();
    // Runs after an error as well, so that the entries read before it can be looked up.
    Index();
    return bRootOk;
}

// Partners may be named before they appear in the file, so they are resolved once all entries are read.
void CProdCatalogue::Index()
{
    for (T_ProdIdInfo* pInfo : qAsConst(m_listProducts)) {
        // The first entry wins when an id occurs twice; later ones remain in m_listProducts and
        // still count in AnyHas.
        if (!m_hashById.contains(pInfo->id))
            m_hashById.insert(pInfo->id, pInfo);
        // Kept apart from m_hashById because the first entry of an id may be neither TX nor RX.
        // Leaving out empty ids means that a host name with nothing before its "-" finds no
        // product.
        if (!pInfo->id.isEmpty() && IsUsableType(pInfo->type) && !m_hashByModel.contains(pInfo->id))
            m_hashByModel.insert(pInfo->id, pInfo);
        // An empty id would give the search text "-", and WithDisplayNames would then replace
        // every dash.
        if (!pInfo->id.isEmpty())
            m_listDisplayNames.append(qMakePair(pInfo->id + "-", pInfo->name + "-"));
    }
    for (T_ProdIdInfo* pInfo : qAsConst(m_listProducts)) {
        // "A|B" names two partners, and empty parts are skipped. An id with no entry is passed
        // over, and one named twice is held once by the set.
        for (const QString& strId : pInfo->tx.split('|', Qt::SkipEmptyParts)) {
            if (T_ProdIdInfo* pPartner = FindById(strId))
                pInfo->setTxProducts.insert(pPartner);
        }
        for (const QString& strId : pInfo->video_wall.split('|', Qt::SkipEmptyParts)) {
            if (T_ProdIdInfo* pPartner = FindById(strId))
                pInfo->setVideoWallProducts.insert(pPartner);
        }
    }
}

void CProdCatalogue::Clear()
{
    // The entries are deleted while the list still holds them; the tables emptied below only
    // borrowed the pointers.
    qDeleteAll(m_listProducts);
    m_listProducts.clear();
    m_hashById.clear();
    m_hashByModel.clear();
    m_listDisplayNames.clear();
    m_bIrEnable = m_bRs232Enable = m_bCecEnable = true;
}

bool CProdCatalogue::LoadHdcpList(const QString& strFile)
{
    // Emptied before the file is opened, so a file that cannot be read leaves no list rather than
    // the previous one.
    m_mapHdcp.clear();
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    CXmlPathReader reader(&file);
    while (reader.ReadNextStart()) {
        if (reader.Depth() == 1 && reader.Path() != "/hdcp") {
            m_mapHdcp.clear();
            return false;
        }
        if (reader.Path() == "/hdcp/product") {
            const QXmlStreamAttributes attrs = reader.Attributes();
            // Keys are stored in upper case to match the lookup in FindHdcp. A host name listed
            // twice gets the later setting, and one without hdcp_enable is listed as off.
            m_mapHdcp[attrs.value("host_name").toString().toUpper()] = BoolAttr(attrs, "hdcp_enable", false);
        }
    }
    return true;
}

T_ProdIdInfo* CProdCatalogue::FindByHostName(const QString& strHostName) const
{
    if (!IsPlainName(strHostName))
        return nullptr;
    // "ABC-01-X" is looked up as "ABC", and a name without a dash is looked up whole. An unknown
    // model gives a null pointer.
    const int nDash = strHostName.indexOf('-');
    return m_hashByModel.value(nDash < 0 ? strHostName : strHostName.left(nDash));
}

T_ProdIdInfo* CProdCatalogue::FindById(const QString& strId) const
{
    return m_hashById.value(strId);
}

bool CProdCatalogue::IsTxEntry(const T_ProdIdInfo& info)
{
    return info.type == kTypeTx;
}

bool CProdCatalogue::HasFlag(const T_ProdIdInfo& info, E_Capability eCap) const
{
    switch (eCap) {
    case E_CAP_IR:
        return m_bIrEnable && info.ir_enable;
    case E_CAP_RS232:
        return m_bRs232Enable && info.rs232_enable;
    case E_CAP_CEC:
        return m_bCecEnable && info.cec_enable;
    case E_CAP_RX_MONITOR:
        return info.rx_monitor;
    case E_CAP_TX_EDID_RESET:
        return info.tx_edid_reset_enable;
    case E_CAP_VW_ADVANCE:
        return info.vw_advance;
    // Either attribute is enough. This case and the video wall case go by the attribute's text,
    // not by whether its ids were found in the catalogue.
    case E_CAP_VIDEO_SETTING:
        return !info.tx_video_input.isEmpty() || !info.force_resolution.isEmpty();
    case E_CAP_AUDIO_SETTING:
        return info.HasAudioPorts();
    case E_CAP_VIDEO_WALL:
        return !info.video_wall.isEmpty();
    case E_CAP_MULTI_HOST:
        return info.vw_multi_tx;
    case E_CAP_OSD:
        return info.osd_enable;
    }
    // Reached only with a value outside the enum. A new capability needs its own case above, or it
    // reads as absent.
    return false;
}

bool CProdCatalogue::Has(const T_ProdIdInfo* pInfo, E_Capability eCap) const
{
    return pInfo && HasFlag(*pInfo, eCap);
}

bool CProdCatalogue::AnyHas(E_Capability eCap) const
{
    return std::any_of(m_listProducts.cbegin(), m_listProducts.cend(),
                       [this, eCap](const T_ProdIdInfo* pInfo) { return HasFlag(*pInfo, eCap); });
}

// Entries are compared by address, so both must come from the loaded catalogue; the default
// product is in no set and links with nothing. The const_cast only meets the set's key type and
// changes nothing.
bool CProdCatalogue::CanLink(const T_ProdIdInfo* pTx, const T_ProdIdInfo* pRx)
{
    return pTx && pRx && pRx->setTxProducts.contains(const_cast<T_ProdIdInfo*>(pTx));
}

bool CProdCatalogue::CanMakeVideoWall(const T_ProdIdInfo* pTx, const T_ProdIdInfo* pRx)
{
    return pTx && pRx && pTx->setVideoWallProducts.contains(const_cast<T_ProdIdInfo*>(pRx)) &&
           pRx->setVideoWallProducts.contains(const_cast<T_ProdIdInfo*>(pTx));
}

// With id "ABC" and name "Demo", "ABC-01" becomes "Demo-01". A name without a dash or without a
// known product comes back unchanged.
QString CProdCatalogue::DisplayHostName(const QString& strHostName) const
{
    const T_ProdIdInfo* pInfo = FindByHostName(strHostName);
    const int nDash = strHostName.indexOf('-');
    if (!pInfo || nDash < 0)
        return strHostName;
    return pInfo->name + strHostName.mid(nDash);
}

QString CProdCatalogue::WithDisplayNames(const QString& strText) const
{
    QString strOut = strText;
    // The pairs are applied in catalogue order, each on the text the earlier ones left. The dash
    // on both sides keeps an id that is not followed by one from being replaced.
    for (const QPair<QString, QString>& names : m_listDisplayNames)
        strOut.replace(names.first, names.second);
    return strOut;
}

// *pEnable is written only when the name is listed, so a value the caller put there survives a
// miss.
bool CProdCatalogue::FindHdcp(const QString& strHostName, bool* pEnable) const
{
    const auto it = m_mapHdcp.constFind(strHostName.toUpper());
    if (it == m_mapHdcp.constEnd())
        return false;
    *pEnable = it.value();
    return true;
}
