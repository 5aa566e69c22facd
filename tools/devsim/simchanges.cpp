#include "simchanges.h"

#include "simdevice.h"
#include "simjournal.h"

namespace {

// Puts a value read back under strKey, or null when fnRead found none.
template <typename FnRead> void PutValue(QJsonObject& obj, const QString& strKey, FnRead fnRead)
{
    QByteArray value;
    if (fnRead(&value))
        CSimJournal::PutBytes(obj, strKey, value);
    else
        obj.insert(strKey, QJsonValue::Null);
}

} // namespace

template <typename FnRead, typename FnWrite>
void CSimChanges::Record(QJsonObject& group, const QByteArray& name, FnRead fnRead, FnWrite fnWrite)
{
    QJsonObject change;
    PutValue(change, QStringLiteral("old"), fnRead);
    fnWrite();
    PutValue(change, QStringLiteral("new"), fnRead);
    group.insert(QString::fromUtf8(name), change);
}

void CSimChanges::WriteParam(int nIf, const QByteArray& name, const QByteArray& value)
{
    Record(
        m_params, name, [&](QByteArray* pValue) { return m_pDevice->ReadParam(nIf, name, false, pValue); },
        [&] { m_pDevice->WriteParam(nIf, name, value); });
}

void CSimChanges::WriteOption(const QByteArray& name, const QByteArray& value)
{
    Record(
        m_options, name, [&](QByteArray* pValue) { return m_pDevice->ReadOption(name, pValue); },
        [&] { m_pDevice->WriteOption(name, value); });
}

void CSimChanges::WriteConfig(const QByteArray& key, const QByteArray& value)
{
    Record(
        m_config, key, [&](QByteArray* pValue) { return m_pDevice->ReadConfig(key, pValue); },
        [&] { m_pDevice->WriteConfig(key, value); });
}

QJsonObject CSimChanges::ToJson() const
{
    QJsonObject obj;
    const auto put = [&obj](const char* pKey, const QJsonObject& group) {
        if (!group.isEmpty())
            obj.insert(QLatin1String(pKey), group);
    };
    put("params", m_params);
    put("options", m_options);
    put("config", m_config);
    return obj;
}
