#pragma once
// Whether a recording can save in a folder, tried once before it starts.
#include <QString>

// Empty when a file can be made in folder; otherwise the message that tells
// the user which folder and why, in words.
QString SaveFolderProblem(const QString& folder);
