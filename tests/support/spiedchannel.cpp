#include "spiedchannel.h"

#include "testsupport.h"

namespace HoiTest {

CSpiedChannel::CSpiedChannel(const QString& strAddress, quint16 nPort, const QString& strPrefix,
                             const QString& strIfIndex, const QByteArray& iniContent)
    : m_comm(strPrefix, strIfIndex, strAddress, nPort, nullptr,
             CAppSettings(WriteTempFile(m_dir, "app.ini", iniContent)))
{
}

} // namespace HoiTest
