#include "devices/DriveImage.h"

#include <QByteArray>
#include <QFileInfo>
#include <algorithm>

QString DriveImage(PFN_GetASPI32DeviceImage query, uint8_t ha, uint8_t target, uint8_t lun)
{
    if (!query)
        return QString();
    QByteArray text(512, '\0');
    uint32_t n = query(ha, target, lun, text.data(), static_cast<uint32_t>(text.size()));
    if (n >= static_cast<uint32_t>(text.size())) {   // a long path: ask again with room for it
        text.resize(static_cast<qsizetype>(n) + 1);
        n = query(ha, target, lun, text.data(), static_cast<uint32_t>(text.size()));
    }
    text.truncate(static_cast<qsizetype>(std::min<uint32_t>(n, static_cast<uint32_t>(text.size()) - 1)));
    return QString::fromUtf8(text);
}

QString ImageLabel(const QString& image)
{
    return image.contains(QLatin1Char('/')) ? QFileInfo(image).fileName() : image;
}
