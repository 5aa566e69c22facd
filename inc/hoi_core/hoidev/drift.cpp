#include "drift.h"

#include "hoidev/hoidev.h"

namespace {
QString RouteText(const CHOIDev* pTx, const QString& strWall)
{
    if (!pTx)
        return "none";
    return strWall.isEmpty() ? pTx->GetName() : QString("%1 in wall '%2'").arg(pTx->GetName(), strWall);
}
} // namespace

QString T_Drift::ExpectedText() const
{
    return RouteText(pExpectedTx, strExpectedWall);
}

QString T_Drift::ReportedText() const
{
    if (bUnreachable)
        return "unreachable";
    if (!reported.IsKnown())
        return "unknown";
    return RouteText(reported.pTx, reported.bInWall ? reported.strWall : QString());
}
