#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>

// Rate control of a TX's H.264 encoder.
enum E_FPSMode
{
    E_FPSM_VBR = 0,
    E_FPSM_CBR = 1,
    E_FPSM_FIXQP = 2,
};

// Stream transport of a TX.
enum E_TrasportType
{
    E_TT_RAW = 0,
    E_TT_TS = 1,
};

Q_DECLARE_METATYPE(E_FPSMode)
Q_DECLARE_METATYPE(E_TrasportType)

// One device model of the product catalogue, plus the vocabulary of the audio and video options
// that travel in the devices' configuration commands.
struct T_ProdIdInfo
{
    // Audio port kinds; index 0 of the per-kind arrays is not used.
    enum
    {
        E_VOL_NONE = 0,
        E_VOL_LINE_IN = 1,
        E_VOL_LINE_OUT = 2,
        E_VOL_MIC = 3,
        E_VOL_KIND_COUNT = 4
    };
    // Video options are numbered 1 to kOptionCount; the named ones are written in a form of their own.
    enum
    {
        E_OPT_HDCP_ENABLE = 1,
        E_OPT_ENC_RC_MODE = 2,
        E_OPT_TRANSPORT_TYPE = 11,
        E_OPT_SUPPRESSOR_BYPASS = 12,
        E_OPT_SUPPRESSOR_FIX = 13,
        E_OPT_SUPPRESSOR_RESET = 14,
        kOptionCount = 14
    };

    QString id;
    QString name;
    QString type;
    QString tx;
    QString param_prefix;
    QString tx_video_input;
    QString force_resolution;
    QString video_wall;
    bool bGainEnable[E_VOL_KIND_COUNT] = {false, false, false, false};
    bool bPhantomPowerEnable[E_VOL_KIND_COUNT] = {false, false, false, false};
    int nPortCount[E_VOL_KIND_COUNT] = {0, 0, 0, 0};
    int min_gain = 6;
    int max_gain = 24;
    int gain_step = 6;
    bool cec_enable = false;
    bool old_api = true;
    bool osd_enable = false;
    bool rs232_enable = false;
    bool ir_enable = false;
    bool rx_monitor = false;
    bool vw_multi_tx = false;
    bool vw_advance = false;
    bool tx_edid_reset_enable = true;
    int tx_if_count = 1;
    QSet<T_ProdIdInfo*> setTxProducts;
    QSet<T_ProdIdInfo*> setVideoWallProducts;

    bool HasAudioPorts() const;

    static int FirstVolType();
    static int NextVolType(int nKind);
    static QString VolType2Name(int nKind);
    static int VolName2Type(const QString& strName);
    static QString VolChannelTitle(int nKind, int nIndex);
    static QString VolOptionKey(int nKind, int nIndex);

    static int NextOptionId(int nId);
    static QString OptionId2Name(int nId);
    static int OptionName2Id(const QString& strName);
    static QString OptionKey(int nId);
    static bool IsReadableOption(int nId);

    static QString FPSModeType2Name(E_FPSMode eMode);
    static E_FPSMode FPSModeName2Type(const QString& strName);
    static QString TrasportType2Name(E_TrasportType eType);
    static E_TrasportType TrasportName2Type(const QString& strName);

    static QVariant OptionText2Value(const QByteArray& key, const QByteArray& value);
    static QString OptionValue2Text(const QVariant& v);

    // Registers the vocabulary's types with the meta-type system under their own names.
    static void RegisterMetaTypes();
};
