#pragma once
// Icons of the resource script by number.
#include <QIcon>
#include <QString>

// Resource path of icon `id` (":/icons/..."); empty when there is none.
QString IconPath(int id);
QIcon LoadIconResource(int id);

// The help page and its contents anchor.
inline constexpr const char* kHelpPage = "qrc:/help/kalvo.html";
inline constexpr const char* kHelpContentsAnchor = "contents";
