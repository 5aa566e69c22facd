#include "largeproject.h"

namespace {
constexpr int kTxCount = 333;
constexpr int kRxCount = HoiTest::kLargeProjectDevices - kTxCount;
constexpr int kSceneSide = 16;

QString RxName(int i)
{
    return QString("ZRX200-0e%1").arg(i, 10, 16, QChar('0'));
}

QString TxName(int i)
{
    return QString("ZTX100-0f%1").arg(i, 10, 16, QChar('0'));
}

QString Address(int i)
{
    return QString("10.78.%1.%2").arg(i / 250).arg(i % 250 + 1);
}
} // namespace

namespace HoiTest {

QString LargeProjectScene(int nScene)
{
    return QString("Scene %1").arg(nScene);
}

QByteArray LargeProject()
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hoi ver=\"1.0\"><devices>\n";
    for (int i = 0; i < kLargeProjectDevices; ++i) {
        const bool bTx = i < kTxCount;
        const QString strHost = bTx ? TxName(i) : RxName(i - kTxCount);
        text += QString("<item name=\"Device %1\" comm_type=\"E_CT_TELNET\" ip_mode=\"E_IM_STATIC\" "
                        "hostname=\"%2\" ipaddr=\"%3\" netmask=\"255.255.0.0\"/>\n")
                    .arg(i)
                    .arg(strHost, Address(i))
                    .toUtf8();
    }
    text += "</devices><scenes>\n";
    for (int s = 0; s < kLargeProjectScenes; ++s) {
        text += QString("<item name=\"%1\" auto_apply=\"0\" row_count=\"%2\" col_count=\"%2\"><devices>\n")
                    .arg(LargeProjectScene(s))
                    .arg(kSceneSide)
                    .toUtf8();
        for (int c = 0; c < kSceneSide * kSceneSide; ++c) {
            text += QString("<item pos_row=\"%1\" pos_col=\"%2\" rx=\"%3\" tx=\"%4|\"/>\n")
                        .arg(c / kSceneSide)
                        .arg(c % kSceneSide)
                        .arg(RxName((s * 17 + c) % kRxCount), TxName((s + c) % kTxCount))
                        .toUtf8();
        }
        text += "</devices></item>\n";
    }
    text += "</scenes></hoi>\n";
    return text;
}

} // namespace HoiTest
