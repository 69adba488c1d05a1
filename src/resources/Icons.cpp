#include "resources/Icons.h"

#include "resources/resource.h"

QString IconPath(int id)
{
    switch (id) {
    case IDR_MAINFRAME: return ":/icons/kalvo-48.png";
    case IDI_DATA_TRACK: return ":/icons/data_track.png";
    case IDI_AUDIO_TRACK: return ":/icons/audio_track.png";
    case IDI_WHOLE_CD: return ":/icons/whole_cd.png";
    default: return QString();
    }
}

QIcon LoadIconResource(int id)
{
    if (id == IDR_MAINFRAME) {
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/kalvo-48.png"));
        icon.addFile(QStringLiteral(":/icons/kalvo-128.png"));
        return icon;
    }
    const QString path = IconPath(id);
    return path.isEmpty() ? QIcon() : QIcon(path);
}
