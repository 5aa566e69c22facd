#pragma once

#include <QObject>
#include <QString>

class CHOIDevMgr;

// One TX (encoder) or RX (decoder) device as the console knows it.
class CHOIDev : public QObject
{
    Q_OBJECT

public:
    enum DevType { E_DT_UNKNOWN = 0, E_DT_TX = 1, E_DT_RX = 2, E_DT_ALL = 3 };
    Q_ENUM(DevType)
    enum CommType { E_CT_TELNET = 0 };
    Q_ENUM(CommType)
    enum IPMode { E_IM_AUTOIP = 0, E_IM_DHCP = 1, E_IM_STATIC = 2 };
    Q_ENUM(IPMode)
    enum BaudRateType {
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
    enum ParityType { PAR_NONE = 'n', PAR_ODD = 'o', PAR_EVEN = 'e' };
    Q_ENUM(ParityType)

    CHOIDev(CHOIDevMgr* pDevMgr, DevType eType, const QString& strParamPrefix, bool bOldApi, CommType eCommType,
            QObject* pParent = nullptr);

    DevType GetType() const { return m_eType; }
    const QString& GetParamPrefix() const { return m_strParamPrefix; }
    bool IsOldApi() const { return m_bOldApi; }
    CommType GetCommType() const { return m_eCommType; }

    const QString& GetHostName() const { return m_strHostName; }
    // The name messages show; only the host name as long as devices carry no alias.
    QString GetName() const { return m_strHostName; }
    // With bUpdateId set and a "-" in the name, the host name id becomes the (at most 12) characters after it.
    void SetHostName(const QString& strHostName, bool bUpdateId);
    const QString& GetHostNameIdField() const { return m_strHostNameId; }

private:
    CHOIDevMgr* m_pDevMgr = nullptr;
    QString m_strParamPrefix;
    bool m_bOldApi = false;
    DevType m_eType = E_DT_UNKNOWN;
    CommType m_eCommType = E_CT_TELNET;
    QString m_strHostName;
    QString m_strHostNameId;
};
